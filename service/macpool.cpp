#include "macpool.h"

namespace macpool {

std::optional<quint32> parseLine(const QByteArray &line)
{
    quint32 value = 0;
    for (char c : line.left(kMaxDigits)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Held at one past the pool: wrapping in 32 bits would turn a long
        // line back into a value inside it.
        value = qMin(value * 16 + quint32(digit), kMaxPart + 1);
    }
    return value;
}

static QByteArray hex6(quint32 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(6, '0');
}

QByteArray address(quint32 oui, quint32 count)
{
    const QByteArray t = hex6(oui) + hex6(count);
    QByteArray out;
    for (int i = 0; i < t.size(); i += 2) {
        if (i)
            out += ':';
        out += t.mid(i, 2);
    }
    return out;
}

QByteArrayList fileLines(quint32 oui, quint32 count)
{
    return {hex6(oui), hex6(count)};
}

} // namespace macpool
