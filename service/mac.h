#pragma once

#include "form.h"

#include <optional>
#include <utility>

class QLineEdit;
class QPushButton;
namespace fileio {
class LockedFile;
}

namespace service {

class ServiceTool;

// Shows the module's MAC address and programs a new one, from the address
// pool file or typed by hand.
class TFormMAC : public Form {
    Q_OBJECT
public:
    explicit TFormMAC(ServiceTool &app);

    void FormShow();
    void ButtonMAC1Click();
    void BitBtnMACClick();
    void EditMACnChange();

    QLineEdit *EditMACa;
    QPushButton *ButtonMAC1;
    QLineEdit *EditMACn;
    QPushButton *BitBtnMAC;

    qint32 MacOUI = 0;
    qint32 MacCount = 0;

private:
    // The pool's vendor part and counter (none where a line holds no value),
    // read with its lock, which stays held in lock.
    std::pair<std::optional<quint32>, std::optional<quint32>> readPool(fileio::LockedFile &lock,
                                                                       const QString &path) const;
    // The check mark, and the window goes.
    void programmed();

    ServiceTool &m_app;
    // The pool is rewritten only from values read from it in this run.
    bool m_poolRead = false;
};

} // namespace service
