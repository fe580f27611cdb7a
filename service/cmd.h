#pragma once

#include "form.h"

#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace service {

class ServiceTool;

// The configuration-file window: the module's "VQD.INI" as editable text,
// fetched at every showing, sent back, printed, or replaced by a local file.
class TFcmd : public Form {
    Q_OBJECT
public:
    explicit TFcmd(ServiceTool &app);

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void SpeedButton1Click();

    QLineEdit *EditCmd;
    QToolButton *SpeedButton1;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

    // The text area's lines; an empty area has none, and the empty line after
    // a final line break is not counted.
    QStringList lines() const;

private:
    // Replaces the text area with the file's lines; a file that can't be read
    // leaves it empty, without a word.
    void loadFile(const QString &name);

    ServiceTool &m_app;
};

} // namespace service
