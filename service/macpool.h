#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <optional>

// The MAC address pool file: two lines of hexadecimal digits, the vendor part
// (upper 24 bits) and the next free lower 24 bits.
namespace macpool {

inline constexpr quint32 kMaxPart = 0xFFFFFF;
// Of a longer line only this many characters are read.
inline constexpr int kMaxDigits = 20;

// The value of a pool line (its first 20 characters): digits 0-9 and A-F only;
// an empty line is 0. Anything else is no value. A value above kMaxPart reads
// as kMaxPart + 1, however many digits it has.
std::optional<quint32> parseLine(const QByteArray &line);

// "00:A0:B1:00:01:23" from the vendor part and the counter.
QByteArray address(quint32 oui, quint32 count);

// The file's two lines: each value upper-case, at least six digits.
QByteArrayList fileLines(quint32 oui, quint32 count);

} // namespace macpool
