#pragma once

#include "form.h"

class QLineEdit;
class QPushButton;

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
    ServiceTool &m_app;
    // The pool is rewritten only from values read from it in this run.
    bool m_poolRead = false;
};

} // namespace service
