#include "ftpdata.h"

#include <QIODevice>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Kept in the socket's queue while sending: enough to keep the line busy,
// little enough that a stalled peer shows up as a pause instead of a file
// swallowed by a buffer.
constexpr qint64 kSendChunk = 64 * 1024;
constexpr qint64 kSendHighWater = 256 * 1024;
// Taken from the socket ahead of the receiver: bounded, the socket's buffer
// is reused from read to read; unbounded, every read of a fast transfer
// lands in memory fresh from the system, and faulting those pages in costs
// more than the copy itself.
constexpr qint64 kReceiveBuffer = 256 * 1024;
} // namespace

FtpDataChannel::FtpDataChannel(const QHostAddress &server, QObject *parent)
    : FtpActivity(parent)
    , m_server(server)
    , m_listener(new QTcpServer(this))
{
    m_listener->setMaxPendingConnections(4);
    connect(m_listener, &QTcpServer::newConnection, this, &FtpDataChannel::accept);
}

FtpDataChannel::~FtpDataChannel()
{
    close();
}

bool FtpDataChannel::listen(const QHostAddress &local)
{
    if (m_listener->listen(local, 0))
        return true;
    m_error = m_listener->errorString();
    return false;
}

QByteArray FtpDataChannel::portArgument() const
{
    const quint32 ip = m_listener->serverAddress().toIPv4Address();
    const quint16 port = m_listener->serverPort();
    return QByteArray::number(ip >> 24) + ',' + QByteArray::number((ip >> 16) & 0xFF) + ',' +
           QByteArray::number((ip >> 8) & 0xFF) + ',' + QByteArray::number(ip & 0xFF) + ',' +
           QByteArray::number(port >> 8) + ',' + QByteArray::number(port & 0xFF);
}

bool FtpDataChannel::atEnd() const
{
    return m_closed && (!m_socket || m_socket->bytesAvailable() == 0);
}

QByteArray FtpDataChannel::readAll()
{
    return m_socket ? m_socket->readAll() : QByteArray();
}

void FtpDataChannel::startSending(QIODevice *source)
{
    m_source = source;
    pump();
}

bool FtpDataChannel::sendFinished() const
{
    return m_sourceDone && m_closed;
}

void FtpDataChannel::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_listener->close();
}

void FtpDataChannel::accept()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Only the server we talk to may deliver the data; anyone else
        // knocking on the announced port is turned away.
        if (m_socket || !socket->peerAddress().isEqual(m_server)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_socket = socket;
        socket->setReadBufferSize(kReceiveBuffer);
        connect(socket, &QTcpSocket::readyRead, this, &FtpActivity::activity);
        connect(socket, &QTcpSocket::bytesWritten, this, &FtpDataChannel::pump);
        connect(socket, &QTcpSocket::errorOccurred, this, &FtpDataChannel::onError);
        connect(socket, &QTcpSocket::disconnected, this, &FtpDataChannel::onDisconnected);
    }
    if (m_socket) {
        m_listener->close();
        pump();
        emit activity();
    }
}

void FtpDataChannel::pump()
{
    if (!m_source || !m_socket || m_sourceDone || isBroken())
        return;
    while (m_socket->bytesToWrite() < kSendHighWater) {
        const QByteArray chunk = m_source->read(kSendChunk);
        if (chunk.isEmpty()) {
            if (!m_source->atEnd()) {
                m_error =
                    QStringLiteral("Cannot read the local file: %1").arg(m_source->errorString());
            } else {
                m_sourceDone = true;
                m_socket->disconnectFromHost();
            }
            break;
        }
        m_socket->write(chunk);
    }
    emit activity();
}

void FtpDataChannel::onError()
{
    // The server closing its end is how a transfer from it ends; only other
    // errors break the transfer.
    if (m_socket->error() != QAbstractSocket::RemoteHostClosedError && !isBroken())
        m_error = m_socket->errorString();
    emit activity();
}

void FtpDataChannel::onDisconnected()
{
    m_closed = true;
    if (m_source && !m_sourceDone && !isBroken())
        m_error = QStringLiteral(
            "The FTP server closed the data connection before the whole file was sent");
    emit activity();
}
