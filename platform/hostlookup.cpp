#include "hostlookup.h"

#include "eventwait.h"

#include <QMetaObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

// What a look-up thread and its caller share. The thread owns its half: when
// the caller has given up, an answer that comes later goes nowhere, and
// nothing of the program waits for the thread, not even its exit.
struct Pending {
    std::mutex mutex;
    // The waiting frame's object; null once the caller has left.
    QObject *caller = nullptr;
    std::vector<quint32> addresses;
};

// The system resolver on a thread of its own, detached: a resolver that never
// answers keeps that thread, not the program.
void resolveDetached(const std::shared_ptr<Pending> &pending, const QByteArray &name,
                     std::function<void()> whenDone)
{
    std::thread([pending, name, whenDone = std::move(whenDone)] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *list = nullptr;
        std::vector<quint32> found;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &list) == 0) {
            for (const addrinfo *a = list; a; a = a->ai_next) {
                if (a->ai_family == AF_INET && a->ai_addr)
                    found.push_back(
                        ntohl(reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr));
            }
            ::freeaddrinfo(list);
        }
        const std::lock_guard<std::mutex> lock(pending->mutex);
        pending->addresses = std::move(found);
        // Posted while the caller can't leave; a caller that leaves later
        // takes the posted call with it.
        if (pending->caller)
            QMetaObject::invokeMethod(pending->caller, whenDone, Qt::QueuedConnection);
    }).detach();
}

} // namespace

QList<QHostAddress> lookupAllIPv4(const QString &host, int timeoutMs)
{
    quint32 dotted = 0;
    if (parseDottedQuad(host, &dotted))
        return {QHostAddress(dotted)};
    const QByteArray name = QUrl::toAce(host.trimmed());
    if (name.isEmpty())
        return {};
    EventWait wait(timeoutMs);
    // Goes with this frame: an answer that comes after the time-out goes nowhere.
    QObject caller;
    auto pending = std::make_shared<Pending>();
    pending->caller = &caller;
    try {
        resolveDetached(pending, name, [&wait] { wait.done(); });
    } catch (const std::system_error &) {
        return {}; // no thread to be had: as a look-up that found nothing
    }
    const bool answered = wait.exec();
    const std::lock_guard<std::mutex> lock(pending->mutex);
    pending->caller = nullptr;
    QList<QHostAddress> found;
    if (answered) {
        for (const quint32 a : pending->addresses)
            found << QHostAddress(a);
    }
    return found;
}

QHostAddress lookupIPv4(const QString &host, int timeoutMs)
{
    const QList<QHostAddress> found = lookupAllIPv4(host, timeoutMs);
    return found.isEmpty() ? QHostAddress() : found.first();
}

} // namespace hostlookup
