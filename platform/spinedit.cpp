/*
 * Keeps the value only in the line edit's text: value() parses it and setValue() clamps it and
 * writes it back. Arrow steps, the enabling of the arrows and the focus-out correction all go
 * through these two. validate() lets through any mix of ASCII digits and signs, so range checks
 * wait until the field loses focus.
 */
#include "spinedit.h"

#include <QLineEdit>

SpinEdit::SpinEdit(int minimum, int maximum, int maxLength, int value, QWidget *parent)
    : QAbstractSpinBox(parent)
    , m_min(minimum)
    , m_max(maximum)
{
    lineEdit()->setMaxLength(maxLength);
    setKeyboardTracking(true);
    setAccelerated(false);
    setValue(value);
    // Connected after the initial value, which the windows must not see as a change.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::changed);
}

int SpinEdit::value() const
{
    bool ok = false;
    const int v = lineEdit()->text().toInt(&ok);
    return ok ? v : m_min;
}

int SpinEdit::clamp(int value) const
{
    // With equal bounds no range is enforced: for SpinEdit(0, 0, ...), setValue(42) writes "42".
    if (m_max == m_min)
        return value;
    return value < m_min ? m_min : value > m_max ? m_max : value;
}

void SpinEdit::setValue(int value)
{
    lineEdit()->setText(QString::number(clamp(value)));
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void SpinEdit::stepBy(int steps)
{
    // A non-integer text reads as m_min, so an up arrow on "abc" with range 1..10 gives "2".
    setValue(value() + steps);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value() < m_max)
        e |= StepUpEnabled;
    if (value() > m_min)
        e |= StepDownEnabled;
    return e;
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    for (QChar c : input) {
        // isDigit alone would also accept non-ASCII digits, so the code point must also be below
        // 128.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-'))
            return QValidator::Invalid;
    }
    // Empty text and signs in any position are accepted here; value() reads such text as m_min.
    return QValidator::Acceptable;
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Only a value outside the range is corrected; a text that is no integer stays.
    const int v = value();
    // With range 0..99, "150" becomes "99". A non-integer text reads as m_min, which clamp leaves
    // as it is, so that text stays.
    if (clamp(v) != v)
        setValue(v);
    QAbstractSpinBox::focusOutEvent(event);
}
