#pragma once

#include "ftpclient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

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

// What a client reported, in order, as short words ("connectionFailed",
// "error", "failure:Download"), and the lines it listed.
class FtpEventLog {
public:
    explicit FtpEventLog(FtpClient &client);
    FtpEventLog(const FtpEventLog &) = delete;
    FtpEventLog &operator=(const FtpEventLog &) = delete;

    static QString typeName(FtpClient::CmdType type);

    QStringList events;
    QList<QByteArray> items;
    int lastErrno = 0;
    // The failure handler's answer.
    bool handleFailures = false;

private:
    QObject m_context;
};

// Bytes of every value in a fixed random order, the same in every run.
QByteArray randomBytes(int size);

// The files in the working folder, hidden ones (a temporary file) included.
QStringList filesHere();

// The message the call raised (PlatformError); a null string when it raised
// nothing.
QString raisedBy(const std::function<void()> &call);

// A server and a client aimed at it, its events logged: what a client test
// starts with.
class FtpSessionFixture {
public:
    // Long enough that only a fault set up on purpose ever reaches it.
    static constexpr std::chrono::milliseconds kGenerousTimeout{20000};

    enum class Login { Now, Later };

    // Starts the server with the account A:RUR and the options, aims the
    // client at it (user "A", password "RUR", the time-out) and logs in,
    // unless asked to wait. False, with errorString(), when any of it failed.
    bool open(const QStringList &options = {}, Login login = Login::Now,
              std::chrono::milliseconds timeOut = kGenerousTimeout);
    QString errorString() const { return m_error; }

    // The verbs the server received after the log-in's USER and PASS.
    QStringList verbsAfterLogin() const;

    FtpServerFixture server;
    FtpClient client;
    FtpEventLog log{client};

private:
    QString m_error;
};
