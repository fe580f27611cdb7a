#pragma once

#include <QByteArray>
#include <QDateTime>

// The service tool's command texts: pure rules over bytes, so they can be
// tabled in tests without a window.
namespace commands {

// Two characters per action index of the "Select action" group.
inline constexpr char ActionCodes[] = "F1F0F2010204F8F91012";
inline constexpr int kActionSetDateTime = 0;
inline constexpr int kActionSetPretare = 5;

// The first two characters of the value's decimal text, "0" in front of a
// single one: 7 → "07", 36 → "36", 123 → "12".
QByteArray twoDigitText(int value);

// "05" + scale number text + ";" + command.
QByteArray prefixed(const QByteArray &scaleNumberText, const QByteArray &command);

// The command of "Execute" for an action index, before the prefix:
// "F1" + yymmddhhnnss, "04+" + five-digit pretare, or the table's two characters.
QByteArray actionCommand(int index, int pretare, const QDateTime &now);

// Actions taken from the table end the version query; the two built ones don't.
inline bool actionClearsVersionQuery(int index)
{
    return index != kActionSetDateTime && index != kActionSetPretare;
}

// "F3" + two-digit channel.
QByteArray frequencyCommand(int channel);

// "F7" + address + "_" + netmask + "_" + gateway + ";FF"
QByteArray ipChangeCommand(const QByteArray &ip, const QByteArray &mask, const QByteArray &gate);

struct IpSettings {
    QByteArray ip;
    QByteArray mask;
    QByteArray gate;
};
// Splits an "F6" reply: the code is dropped, the address runs to the first
// "_", the netmask to the next, and the gateway takes everything left.
IpSettings splitIpReply(const QByteArray &reply);

} // namespace commands
