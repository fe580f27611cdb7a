#pragma once

#include <QAbstractSpinBox>

// A spin field as the windows expect it: the value is the integer written in
// the text (a text that is no integer reads as the minimum), the arrows step by
// one within the range, a typed value outside the range is put back into it
// when the field loses the focus, and every change of the text is reported.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinEdit(int minimum, int maximum, int maxLength, int value, QWidget *parent = nullptr);

    int value() const;
    // Puts the value, brought into the range, into the text.
    void setValue(int value);
    QString text() const;
    void setText(const QString &text);

    void stepBy(int steps) override;

signals:
    // Fired on every change of the text: typing, arrows, corrections.
    void changed();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &) const override {}
    void focusOutEvent(QFocusEvent *event) override;

private:
    int clamp(int value) const;

    int m_min;
    int m_max;
};
