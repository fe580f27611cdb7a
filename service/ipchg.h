#pragma once

#include "form.h"

#include <QByteArray>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceTool;

// Reads the module's IP address, netmask and gateway, and writes new ones.
class TFormIP : public Form {
    Q_OBJECT
public:
    explicit TFormIP(ServiceTool &app);
    ~TFormIP() override;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated();

    ServiceTool &m_app;
    // The window active before the current one, and whether this window was
    // just shown: only a showing or a return from another of the program's
    // windows reads the settings again, not a closed message box or a
    // return from another program.
    QPointer<QObject> m_active;
    QPointer<QObject> m_previousActive;
    bool m_justShown = false;
};
