#pragma once

#include "ftpactivity.h"
#include "ftpreply.h"

#include <QAbstractSocket>
#include <QHostAddress>

class QTcpSocket;

// The control connection: one TCP connection carrying commands out and
// replies in. It never waits; it keeps state and signals activity, and the
// client decides when to wait and for what.
class FtpControl : public FtpActivity {
    Q_OBJECT
public:
    explicit FtpControl(QObject *parent = nullptr);
    ~FtpControl() override;

    void connectToHost(const QHostAddress &address, quint16 port);
    bool isOpen() const;
    // The connection failed or broke: a socket error, or a reply stream
    // that makes no sense.
    bool isBroken() const { return m_socketError != -1 || m_parser.failed(); }
    // QAbstractSocket::SocketError of the failure, or -1 for a bad reply.
    int socketError() const { return m_socketError; }
    QString errorString() const;

    // Sends one command line (CR LF appended); false when the connection is
    // not open.
    bool send(const QByteArray &line);

    bool hasReply() const { return m_parser.hasReply(); }
    FtpReply takeReply() { return m_parser.takeReply(); }
    // Drops replies that arrived unasked, so the next reply read answers the
    // next command.
    void dropReplies();

    QHostAddress localAddress() const;
    QHostAddress peerAddress() const;

    void close();

private:
    void readAvailable();
    // Sends the acknowledgement for what has arrived at once, not delayed.
    void acknowledgeNow();
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket *m_socket;
    FtpReplyParser m_parser;
    int m_socketError = -1;
    QString m_socketErrorString;
};
