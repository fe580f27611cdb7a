#pragma once

#include "loopbackonly.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <unistd.h>

// A resolver that takes every query on 127.0.0.1:53 and never answers, and a
// resolver configuration pointing at it that waits 30 s for an answer. A
// probe it starts runs in mount and host-name namespaces of its own, with that
// configuration and a host name that no hosts file knows, so looking its own
// name up asks the silent server too.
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

    // Why the fixture can't run here, or empty: it needs root and unshare for
    // namespaces of the probe's own, and the loopback-only test namespace, so
    // the queries stay on this machine.
    static QString unavailable()
    {
        if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            return QStringLiteral("needs root and unshare for a resolver configuration of its own");
        if (!onlyLoopbackIsUp())
            return QStringLiteral(
                "needs the loopback-only test namespace: the queries must stay on this machine");
        return {};
    }

    // Starts this test program again, as the probe that the environment
    // variable names, under the silent resolver; the variable carries the name
    // to look up. Without VQD_LOCAL_IP, so the PC's own name is looked up too.
    void startProbe(QProcess &probe, const QString &variable, const QString &name) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(variable, name);
        env.remove(QStringLiteral("VQD_LOCAL_IP"));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--uts"),
                     QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && "
                                    "hostname vqd-service-pc && exec \"$1\""),
                     m_dir.filePath(QStringLiteral("resolv.conf")),
                     QCoreApplication::applicationFilePath()});
    }

private:
    QUdpSocket m_socket;
    QTemporaryDir m_dir;
    int m_queries = 0;
};
