#pragma once

#include "form.h"

class QPushButton;

namespace service {

// The about box.
class TFormInfo : public Form {
    Q_OBJECT
public:
    TFormInfo();

    void BitBtn1Click();

    QPushButton *BitBtn1;
};

} // namespace service
