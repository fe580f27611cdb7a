/*
 * A validator attached to the edit refuses any change that would make the text longer than both
 * the limit and the last accepted length. Every textChanged, typed or set by the program, updates
 * that length.
 */
#include "typinglimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {
class TypingLimit final : public QValidator {
public:
    TypingLimit(QLineEdit *edit, int maxLength)
        : QValidator(edit)
        , m_max(maxLength)
    {
        m_accepted = edit->text().size();
        // Every accepted change, the program's setText included, sets the bar for the next.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_accepted = text.size(); });
    }

    State validate(QString &input, int &) const override
    {
        // Example: with limit 5, after the program sets 8 characters, typing a ninth gives 9 > 5
        // and 9 > 8, which is refused. Deleting down to 7 is accepted and lowers the bar to 7.
        if (input.size() <= m_max || input.size() <= m_accepted)
            return Acceptable;
        return Invalid;
    }

private:
    int m_max;
    qsizetype m_accepted = 0;
};
} // namespace

void limitTyping(QLineEdit *edit, int maxLength)
{
    edit->setValidator(new TypingLimit(edit, maxLength));
}
