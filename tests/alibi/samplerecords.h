#pragma once

#include <QByteArray>

// Record lines as the scale writes them. Their checksums were worked out
// apart from this code base, from the scale's register rule.
namespace sample {

inline const QByteArray kPlain = "00012317122026143005  12.50kg   0.00  23392";
inline const QByteArray kPlainShown = " #000123  17.12.2026 14:30:05     12.50kg";
inline const QByteArray kTare = "00012401032007080000  15.00kg   1.25T 47235";
inline const QByteArray kTareShown = " #000124  01.03.2007 08:00:00     15.00kg  T   1.25kg";
inline const QByteArray kPreset = "00012531012006235959   3.10kg   0.50PT32677";
inline const QByteArray kPresetShown = " #000125  31.01.2006 23:59:59      3.10kg PT   0.50kg";
inline const QByteArray kText = "A0004205052005101010    850 g      0  Kaese Gouda 1kg27775";
inline const QByteArray kTextShown = "Kaese Gouda 1kg W01 #00042 05.05.2005 10:10:10       850 g";
// December 2026 again, with a checksum that does not match.
inline const QByteArray kBadSum = "00012617122026143005  12.50kg   0.00  23392";

} // namespace sample
