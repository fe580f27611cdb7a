#include "ftpcontrol.h"

#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

FtpControl::FtpControl(QObject *parent)
    : FtpActivity(parent)
    , m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &FtpActivity::activity);
    connect(m_socket, &QTcpSocket::readyRead, this, &FtpControl::readAvailable);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &FtpControl::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, &FtpActivity::activity);
}

FtpControl::~FtpControl()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void FtpControl::connectToHost(const QHostAddress &address, quint16 port)
{
    m_parser.clear();
    m_socketError = -1;
    m_socket->connectToHost(address, port);
}

bool FtpControl::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QString FtpControl::errorString() const
{
    return m_parser.failed() ? m_parser.errorString() : m_socketErrorString;
}

bool FtpControl::send(const QByteArray &line)
{
    if (!isOpen())
        return false;
    return m_socket->write(line + "\r\n") == line.size() + 2;
}

void FtpControl::dropReplies()
{
    while (m_parser.hasReply())
        m_parser.takeReply();
}

QHostAddress FtpControl::localAddress() const
{
    return m_socket->localAddress();
}

QHostAddress FtpControl::peerAddress() const
{
    return m_socket->peerAddress();
}

void FtpControl::close()
{
    m_socket->abort();
}

void FtpControl::readAvailable()
{
    acknowledgeNow();
    const qint64 before = m_parser.linesSeen();
    const bool ok = m_parser.feed(m_socket->readAll());
    // A partial line is no progress: the reply wait is bounded per line.
    if (!ok || m_parser.linesSeen() != before)
        emit activity();
}

void FtpControl::onError(QAbstractSocket::SocketError error)
{
    // Bytes that came before the close still count: read them first, so a
    // last reply ("421 ...") is not lost behind the error.
    if (m_socket->bytesAvailable() > 0)
        readAvailable();
    m_socketError = int(error);
    m_socketErrorString = m_socket->errorString();
    emit activity();
}

void FtpControl::acknowledgeNow()
{
#if defined(Q_OS_LINUX) && defined(TCP_QUICKACK)
    // A server that sends a reply in pieces, or a transfer's last reply soon
    // after its first, with Nagle's algorithm on holds the next piece until
    // this one is acknowledged, while our side, having nothing to send back
    // yet, would delay that acknowledgement by up to 40 ms.
    const qintptr fd = m_socket->socketDescriptor();
    const int one = 1;
    if (fd != -1)
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
}
