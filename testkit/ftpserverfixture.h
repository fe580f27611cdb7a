#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server (testkit/ftpserver.py) for a test: serves a fresh
// temporary folder on a loopback address, is configured (accounts, faults)
// by the script's options, and keeps a log of the command lines it received.
// The server stops when the fixture goes.
class FtpServerFixture {
public:
    FtpServerFixture();
    ~FtpServerFixture();
    FtpServerFixture(const FtpServerFixture &) = delete;
    FtpServerFixture &operator=(const FtpServerFixture &) = delete;

    // Starts the server with the script's options ("--user", "A:RUR", ...)
    // and waits (bounded) for it to listen. Port 0 takes a free port.
    bool start(const QStringList &options, const QString &address = QStringLiteral("127.0.0.1"),
               quint16 port = 0);
    void stop();
    QString errorString() const { return m_error; }

    QString address() const { return m_address; }
    quint16 port() const { return m_port; }

    // The served folder, and files in it.
    QString rootPath() const { return m_root.path(); }
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    bool putFile(const QString &name, const QByteArray &bytes) const;
    QByteArray fileBytes(const QString &name) const;

    // Every command line received so far, in order (PASS arguments masked).
    QStringList commands() const;
    // The received command lines that start with the verb ("DELE", "QUIT").
    QStringList commands(const QString &verb) const;

private:
    QTemporaryDir m_root;
    QTemporaryDir m_work;
    QProcess m_process;
    QString m_address;
    quint16 m_port = 0;
    QString m_error;
};
