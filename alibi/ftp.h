#pragma once

#include "form.h"

class AlibiReader;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The FTP download window: lists the module's record files and fetches one.
// Shown modeless by the main window; its cancel button (or Esc) hides it.
class Tfftp : public Form {
    Q_OBJECT
public:
    explicit Tfftp(AlibiReader &program, QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QToolButton *SpeedButton1;
    QLineEdit *EditSW;
    QGroupBox *GroupBox2;
    QLabel *Label4;
    QLineEdit *Edit3;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QGroupBox *GroupBox3;
    QCheckBox *CheckBoxDel;
    QGroupBox *GroupBox4;
    QListWidget *ListBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtnOK;
    QPushButton *BitBtnEsc;

    void FormShow();
    void BitBtnEscClick();

protected:
    AlibiReader &m_program;
};
