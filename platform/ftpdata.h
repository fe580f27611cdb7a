#pragma once

#include "ftpactivity.h"

#include <QHostAddress>

class QIODevice;
class QTcpServer;
class QTcpSocket;

// The data connection of one active-mode transfer: listens on a free port,
// takes the one connection the server opens (from the server's own address
// only), then receives bytes or sends a file. Like the control connection it
// never waits; it signals activity.
class FtpDataChannel : public FtpActivity {
    Q_OBJECT
public:
    explicit FtpDataChannel(const QHostAddress &server, QObject *parent = nullptr);
    ~FtpDataChannel() override;

    // Listens on a free port of the given local address.
    bool listen(const QHostAddress &local);
    // "h1,h2,h3,h4,p1,p2" for the PORT command.
    QByteArray portArgument() const;

    bool isConnected() const { return m_socket != nullptr; }
    // The server closed the connection and every byte has been read.
    bool atEnd() const;
    bool isBroken() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Everything received so far.
    QByteArray readAll();

    // Starts sending the source's bytes; the connection closes after the last.
    void startSending(QIODevice *source);
    bool isSending() const { return m_source != nullptr; }
    // Every byte handed over and the connection closed.
    bool sendFinished() const;

    void close();

private:
    void accept();
    void pump();
    void onError();
    void onDisconnected();

    QHostAddress m_server;
    QTcpServer *m_listener;
    QTcpSocket *m_socket = nullptr;
    QIODevice *m_source = nullptr;
    bool m_closed = false;
    bool m_sourceDone = false;
    QString m_error;
};
