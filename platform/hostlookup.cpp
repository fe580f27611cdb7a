#include "hostlookup.h"

#include "eventwait.h"

#include <QHostInfo>

namespace hostlookup {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

} // namespace

bool parseDottedQuad(QStringView text, quint32 *address)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    quint32 value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i == end || text[i] != QLatin1Char('.'))
                return false;
            ++i;
        }
        const qsizetype digitsFrom = i;
        uint number = 0;
        while (i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            number = number * 10 + uint(text[i].unicode() - u'0');
            if (number > 255)
                return false;
            ++i;
        }
        if (i == digitsFrom)
            return false;
        value = (value << 8) | number;
    }
    if (i != end)
        return false;
    *address = value;
    return true;
}

QHostAddress lookupIPv4(const QString &host, int timeoutMs)
{
    quint32 dotted = 0;
    if (parseDottedQuad(host, &dotted))
        return QHostAddress(dotted);
    QHostAddress found;
    if (host.trimmed().isEmpty())
        return found;
    EventWait wait(timeoutMs);
    // Goes with this frame: an answer that comes after the time-out goes nowhere.
    QObject context;
    const int id = QHostInfo::lookupHost(host, &context, [&found, &wait](const QHostInfo &info) {
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                found = a;
                break;
            }
        }
        wait.done();
    });
    if (!wait.exec())
        QHostInfo::abortHostLookup(id);
    return found;
}

} // namespace hostlookup
