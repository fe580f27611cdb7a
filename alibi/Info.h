#pragma once

#include "form.h"

class QGroupBox;
class QLabel;

// The about box: shown modeless, hidden by its close box.
class TFormInfo : public Form {
    Q_OBJECT
public:
    explicit TFormInfo(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label12;
    QLabel *Label15;
    QLabel *Image1;
};
