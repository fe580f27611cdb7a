/*
 * Builds the command texts sent to the module and takes apart the IP-settings reply, as plain byte
 * rules with no window state.
 */
#include "commands.h"

namespace commands {

QByteArray twoDigitText(int value)
{
    // Negative values keep their sign: -5 gives "-5".
    QByteArray text = QByteArray::number(value).left(2);
    if (text.size() == 1)
        text.prepend('0');
    return text;
}

QByteArray prefixed(const QByteArray &scaleNumberText, const QByteArray &command)
{
    QByteArray text;
    text.reserve(3 + scaleNumberText.size() + command.size());
    text.append("05").append(scaleNumberText).append(';').append(command);
    return text;
}

QByteArray actionCommand(int index, int pretare, const QDateTime &now)
{
    if (index == kActionSetDateTime)
        return "F1" + now.toString(QStringLiteral("yyMMddHHmmss")).toLatin1();
    if (index == kActionSetPretare) {
        // Right-aligned in five characters, blanks become zeros; a sign stays
        // where it falls (-1 gives "000-1").
        QByteArray field = QByteArray::number(pretare).rightJustified(5, ' ');
        field.replace(' ', '0');
        return "04+" + field;
    }
    // Any other index takes two characters from ActionCodes at offset 2*index, so index 3 gives
    // "01"; the index must lie from 0 to 9 to stay inside the table.
    return QByteArray(ActionCodes + 2 * index, 2);
}

QByteArray frequencyCommand(int channel)
{
    return "F3" + twoDigitText(channel);
}

QByteArray ipChangeCommand(const QByteArray &ip, const QByteArray &mask, const QByteArray &gate)
{
    return "F7" + ip + '_' + mask + '_' + gate + ";FF";
}

IpSettings splitIpReply(const QByteArray &reply)
{
    QByteArray rest = reply.mid(2);
    IpSettings s;
    // With no "_" p is -1: ip stays empty and mid(0) keeps rest whole; likewise, with no second
    // "_" the mask stays empty and the gateway takes all that remains.
    const qsizetype p = rest.indexOf('_');
    s.ip = p < 0 ? QByteArray() : rest.left(p);
    rest = rest.mid(p + 1);
    const qsizetype q = rest.indexOf('_');
    s.mask = q < 0 ? QByteArray() : rest.left(q);
    s.gate = rest.mid(q + 1);
    return s;
}

} // namespace commands
