#include "typinglimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {
class TypingLimit final : public QValidator {
public:
    TypingLimit(QLineEdit *edit, int maxLength) : QValidator(edit), m_edit(edit), m_max(maxLength) {}

    State validate(QString &input, int &) const override
    {
        // The edit still holds the old text while the new one is validated.
        if (input.size() <= m_max || input.size() <= m_edit->text().size())
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit *m_edit;
    int m_max;
};
} // namespace

void limitTyping(QLineEdit *edit, int maxLength) { edit->setValidator(new TypingLimit(edit, maxLength)); }
