#pragma once

#include "form.h"

#include <QByteArray>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace service {

class ServiceTool;

// Reads the module's IP address, netmask and gateway, and writes new ones.
class TFormIP : public Form {
    Q_OBJECT
public:
    explicit TFormIP(ServiceTool &app);

    void FormActivate();
    // Fills the three edits from an "F6" reply.
    void Actual(const QByteArray &reply);
    void BitBtn1Click();
    void BitBtn2Click();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *EditIP;
    QLineEdit *EditMask;
    QLineEdit *EditGate;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    ServiceTool &m_app;
};

} // namespace service
