#pragma once

#include "form.h"

class QGroupBox;
class QLabel;

namespace alibi {

// The about box: shown modeless, hidden by its close box.
class TFormInfo : public Form {
    Q_OBJECT
public:
    explicit TFormInfo(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *Image1 = nullptr;
};

} // namespace alibi
