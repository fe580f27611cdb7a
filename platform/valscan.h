#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <QtNumeric>

// A number as Pascal's Val reads it: an optional sign, then decimal digits, or
// hexadecimal ones after "$", "x", "X", "0x" or "0X". The scan takes digits as
// far as they go and says where it stopped; what a stop before the end means,
// and which values fit, is for the rule built on it.
struct ValScan {
    quint64 magnitude = 0; // the digits' value, wrapped at 64 bits
    qsizetype stop = 0;    // the first character not taken; the text's size when all were
    bool negative = false;
    bool hex = false;
    bool digits = false;   // at least one digit was taken
    bool overflow = false; // the digits' value went beyond 64 bits
};

// Inline: the record display reads a checksum field per line with it.
inline ValScan scanVal(QByteArrayView text)
{
    const auto digitValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 16;
    };
    ValScan s;
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        s.negative = text[i++] == '-';
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        s.hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        s.hex = true;
        i += 2;
    }
    const quint64 base = s.hex ? 16 : 10;
    const qsizetype first = i;
    quint64 value = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const int d = digitValue(text[i]);
        if (quint64(d) >= base)
            break;
        // Below 2^59 no digit can carry the value past 64 bits.
        if (Q_LIKELY(value < (quint64(1) << 59))) {
            value = value * base + quint64(d);
        } else {
            quint64 shifted;
            overflow |= qMulOverflow(value, base, &shifted);
            overflow |= qAddOverflow(shifted, quint64(d), &value);
        }
    }
    s.magnitude = value;
    s.stop = i;
    s.digits = i > first;
    s.overflow = overflow;
    return s;
}
