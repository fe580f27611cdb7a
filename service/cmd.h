#pragma once

#include "form.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class ServiceTool;

// The configuration-file window: the module's "VQD.INI" as editable text.
class TFcmd : public Form {
    Q_OBJECT
public:
    explicit TFcmd(ServiceTool &app);

    QLineEdit *EditCmd;
    QToolButton *SpeedButton1;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

private:
    ServiceTool &m_app;
};
