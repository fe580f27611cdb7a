#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>

class QUdpSocket;

// The service tool's UDP endpoint: plain RemoteHost/RemotePort settings read
// by the next send, and a LocalPort whose every assignment closes the socket
// and binds a new one on all addresses, so a reply still queued on the old
// socket is dropped with it.
class UdpComponent : public QObject {
    Q_OBJECT
public:
    // The component receives at most this many bytes of a datagram.
    static constexpr int kMaxReceive = 2048;

    explicit UdpComponent(QObject *parent = nullptr);
    ~UdpComponent() override;

    QString RemoteHost;
    int RemotePort = 0;

    int localPort() const { return m_localPort; }
    // Closes the socket, opens a new one, binds it to the port on all local
    // addresses and listens for datagrams. A port in use is not reported; a
    // port this user lacks the right to bind is, in the error box, once per
    // run. Either way datagrams still go out, from a port the system picks.
    // Raises "Unknown Error No. <n>" when no socket can be made.
    void setLocalPort(int port);

    // Sends the whole buffer as one datagram to RemoteHost:RemotePort.
    // Raises "Invalid stream", "Host Lookup Canceled" or "Null Remote Address".
    void send(const QByteArray &datagram);

    // The datagram of the current dataReceived event (at most kMaxReceive bytes).
    QByteArray readStream() const { return m_last; }

    // Resolves a dotted IPv4 text directly, anything else by two look-ups,
    // each bounded (hostlookup.h).
    static QHostAddress resolve(const QString &host);

signals:
    // Fired once per datagram; numberBytes is -1 when the receive failed.
    void dataReceived(int numberBytes, const QString &fromIp, int port);

private:
    void readPending();

    QUdpSocket *m_socket = nullptr;
    int m_localPort = 0;
    QByteArray m_last;
    // Each datagram is read into this, so only its own bytes are allocated.
    std::array<char, kMaxReceive> m_receiveBuffer;
};

// The PC's own IPv4 address: the first address its host name gives that is not
// loopback; failing that, the first IPv4 address of an interface that is up,
// not loopback and can broadcast; failing that, the host name's first address
// (empty when it gives none). "0.0.0.0" when the host name can't be read.
// VQD_LOCAL_IP, when set, replaces all this (several networks, tests).
QString localHostAddress();
