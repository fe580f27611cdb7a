#pragma once

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>

// A resolver that takes every query on 127.0.0.1:53 and never answers, and a
// resolver configuration pointing at it that waits 30 s for an answer. A
// program started with the arguments of isolate() (through unshare, as root)
// runs in mount and host-name namespaces of its own, with that configuration
// and a host name that no hosts file knows, so looking its own name up asks
// the silent server too.
class SilentResolver : public QObject {
public:
    // False when port 53 or the configuration can't be had.
    bool start()
    {
        if (!m_socket.bind(QHostAddress::LocalHost, 53))
            return false;
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                m_socket.receiveDatagram();
                ++m_queries;
            }
        });
        QFile conf(m_dir.filePath(QStringLiteral("resolv.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        return true;
    }

    int queries() const { return m_queries; }

    // unshare's arguments that run the program under the silent resolver.
    QStringList isolate(const QString &program) const
    {
        return {QStringLiteral("--mount"),
                QStringLiteral("--uts"),
                QStringLiteral("--propagation"),
                QStringLiteral("private"),
                QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && hostname vqd-service-pc "
                               "&& exec \"$1\""),
                m_dir.filePath(QStringLiteral("resolv.conf")),
                program};
    }

private:
    QUdpSocket m_socket;
    QTemporaryDir m_dir;
    int m_queries = 0;
};
