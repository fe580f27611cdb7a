#include "udpcomponent.h"

#include "errors.h"
#include "guard.h"
#include "hostlookup.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QUdpSocket>
#include <cerrno>

UdpComponent::UdpComponent(QObject *parent)
    : QObject(parent)
{
}

UdpComponent::~UdpComponent() = default;

namespace {

// Ports below 1024 need a right an ordinary user lacks: the replies to the
// port never arrive, so the user is told once, with what grants the right.
void reportRefusedPort(int port)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    guard::showError(
        QStringLiteral("UDP port %1 cannot be used: this user may not bind ports below 1024, so "
                       "replies to the port do not arrive. An administrator grants the program "
                       "the right with \"setcap cap_net_bind_service=+ep %2\"")
            .arg(port)
            .arg(QCoreApplication::applicationFilePath()));
}

} // namespace

void UdpComponent::setLocalPort(int port)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    auto *socket = new QUdpSocket(this);
    // Datagrams never go through a proxy; without this every bind asks the
    // system's proxy settings, which costs more than the whole send.
    socket->setProxy(QNetworkProxy::NoProxy);
    m_localPort = port;
    if (!socket->bind(QHostAddress::AnyIPv4, quint16(port),
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const int err = errno;
        const QAbstractSocket::SocketError error = socket->error();
        if (error == QAbstractSocket::SocketResourceError) {
            delete socket;
            throw PlatformError(QStringLiteral("Unknown Error No. %1").arg(err), err);
        }
        // Qt names EACCES; EPERM (a security module's refusal) it leaves unnamed.
        if (error == QAbstractSocket::SocketAccessError ||
            (error == QAbstractSocket::UnknownSocketError && (err == EACCES || err == EPERM)))
            reportRefusedPort(port);
        // A port in use is not reported: the socket stays, unbound, as the tool expects,
        // and sends from a port of the system's choosing.
    }
    m_socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, &UdpComponent::readPending);
}

QHostAddress UdpComponent::resolve(const QString &host)
{
    QHostAddress address = hostlookup::lookupIPv4(host);
    // A failed look-up is tried once more.
    if (address.isNull())
        address = hostlookup::lookupIPv4(host);
    if (address.isNull())
        throw PlatformError(QStringLiteral("Host Lookup Canceled"));
    return address;
}

void UdpComponent::send(const QByteArray &datagram)
{
    if (datagram.isEmpty())
        throw PlatformError(QStringLiteral("Invalid stream"));
    const QHostAddress address = resolve(RemoteHost);
    if (address.toIPv4Address() == 0)
        throw PlatformError(QStringLiteral("Null Remote Address"));
    if (!m_socket)
        setLocalPort(m_localPort);
    // The send's result is not looked at: an unreachable network is not reported.
    m_socket->writeDatagram(datagram, address, quint16(RemotePort));
}

namespace {

// "%d.%d.%d.%d", written straight into one string: this runs for every datagram.
QString dottedQuad(quint32 v4)
{
    char text[16];
    char *p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (v4 >> shift) & 0xFF;
        if (octet >= 100)
            *p++ = char('0' + octet / 100);
        if (octet >= 10)
            *p++ = char('0' + octet / 10 % 10);
        *p++ = char('0' + octet % 10);
        if (shift > 0)
            *p++ = '.';
    }
    return QString::fromLatin1(text, p - text);
}

} // namespace

void UdpComponent::readPending()
{
    QPointer<QUdpSocket> socket = m_socket;
    while (socket && socket == m_socket && socket->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n =
            socket->readDatagram(m_receiveBuffer.data(), kMaxReceive, &from, &fromPort);
        m_last = n > 0 ? QByteArray(m_receiveBuffer.data(), n) : QByteArray();
        bool ok = false;
        const quint32 v4 = from.toIPv4Address(&ok);
        emit dataReceived(int(n), ok ? dottedQuad(v4) : QStringLiteral("0.0.0.0"), fromPort);
    }
}

namespace {

// The first IPv4 address of an interface that is up, not loopback and can
// broadcast, in the order the system lists them.
QHostAddress firstNetworkAddress()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack) ||
            !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
        }
    }
    return {};
}

} // namespace

QString localHostAddress()
{
    const QByteArray pinned = qgetenv("VQD_LOCAL_IP");
    if (!pinned.isEmpty())
        return QString::fromLatin1(pinned);
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty())
        return QStringLiteral("0.0.0.0");
    const QList<QHostAddress> named = hostlookup::lookupAllIPv4(name);
    for (const QHostAddress &a : named) {
        if (!a.isLoopback())
            return a.toString();
    }
    // Desktop systems map the host name to a loopback address (127.0.1.1),
    // where no module hears the discovery: the network card's address serves.
    const QHostAddress network = firstNetworkAddress();
    if (!network.isNull())
        return network.toString();
    return named.isEmpty() ? QString() : named.first().toString();
}
