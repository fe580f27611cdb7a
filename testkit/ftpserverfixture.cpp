/*
 * Runs the Python FTP server script as a child process and works with it through files and its
 * output. start() takes the port from the script's ready line on stdout. Served files are read and
 * written in one temporary folder, and the received commands are read from a log in a second one.
 * FtpEventLog turns a client's signals and failure callbacks into short words. FtpSessionFixture
 * chains the server's start, the client's settings and the log-in, and turns each failure into
 * error text. start() stops any earlier run first, and the destructor stops the server.
 */
#include "ftpserverfixture.h"

#include "errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QRandomGenerator>

namespace {
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 3000;
} // namespace

FtpServerFixture::FtpServerFixture()
{
    // Separate channels keep stderr out of the stdout lines searched for "ready", and save it for
    // the error message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
}

FtpServerFixture::~FtpServerFixture()
{
    stop();
}

bool FtpServerFixture::start(const QStringList &options, const QString &address, quint16 port)
{
    stop();
    // Without both temporary folders there is nowhere to serve from or log to.
    if (!m_root.isValid() || !m_work.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_address = address;
    QStringList args{QStringLiteral(VQD_FTPSERVER_SCRIPT),
                     QStringLiteral("--address"),
                     address,
                     QStringLiteral("--port"),
                     QString::number(port),
                     QStringLiteral("--root"),
                     m_root.path(),
                     QStringLiteral("--log"),
                     m_work.filePath(QStringLiteral("commands.log"))};
    args += options;
    // Debian's interpreter: the first python3 on PATH may lack pyftpdlib.
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Reads line by line until the ready line, the end of the process or the 15 s deadline. Lines
    // before the ready line are skipped.
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("ready ")) {
                // mid(6) skips "ready ", so "ready 40123" gives port 40123. This matters when port
                // 0 let the server choose its port.
                m_port = quint16(line.mid(6).toUInt());
                return true;
            }
            continue;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
        // Waits at most the remaining time but at least 1 ms, so the argument is never 0, nor the
        // -1 that would wait without end.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // The stderr written so far goes into the message.
    m_error = QStringLiteral("FTP server did not start: %1")
                  .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
    stop();
    return false;
}

void FtpServerFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the server to end, and kills it only when it hasn't finished within 3 s.
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}

bool FtpServerFixture::putFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(filePath(name));
    // True only when the file opened and every byte was written. An existing file is emptied
    // first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray FtpServerFixture::fileBytes(const QString &name) const
{
    QFile file(filePath(name));
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FtpServerFixture::commands() const
{
    QFile log(m_work.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps every byte to one character, so any log content splits without loss. The empty
    // piece after the final newline is dropped.
    QStringList lines = QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList FtpServerFixture::commands(const QString &verb) const
{
    QStringList found;
    for (const QString &line : commands()) {
        // Matches the whole verb, so "DELE" finds "DELE a.txt" but not "DELEX".
        if (line == verb || line.startsWith(verb + QLatin1Char(' ')))
            found << line;
    }
    return found;
}

FtpEventLog::FtpEventLog(FtpClient &client)
{
    // m_context is the receiver, so these connections end when the log is destroyed and the
    // lambdas never touch a log that is gone.
    QObject::connect(&client, &FtpClient::connectionFailed, &m_context,
                     [this] { events << QStringLiteral("connectionFailed"); });
    QObject::connect(&client, &FtpClient::error, &m_context, [this](int errnum, const QString &) {
        events << QStringLiteral("error");
        lastErrno = errnum;
    });
    QObject::connect(&client, &FtpClient::listItem, &m_context,
                     [this](const QByteArray &line) { items << line; });
    // handleFailures is read at each call, so a test can change the answer after construction.
    client.setFailureHandler([this](FtpClient::CmdType type) {
        events << QStringLiteral("failure:") + typeName(type);
        return handleFailures;
    });
}

QString FtpEventLog::typeName(FtpClient::CmdType type)
{
    // A value that has no enumerator gives an empty name, since valueToKey returns null for it.
    return QString::fromLatin1(QMetaEnum::fromType<FtpClient::CmdType>().valueToKey(int(type)));
}

QString raisedBy(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PlatformError &e) {
        // A PlatformError with a null message still gives non-null text, so isNull() on the result
        // tells only whether anything was raised.
        return e.message().isNull() ? QStringLiteral("(raised)") : e.message();
    }
    return QString();
}

bool FtpSessionFixture::open(const QStringList &options, Login login,
                             std::chrono::milliseconds timeOut)
{
    // The account A:RUR comes before the caller's options.
    if (!server.start(QStringList{QStringLiteral("--user"), QStringLiteral("A:RUR")} + options)) {
        m_error = server.errorString();
        return false;
    }
    client.Host = server.address();
    client.Port = server.port();
    client.TimeOut = timeOut;
    client.UserID = QStringLiteral("A");
    client.Password = QStringLiteral("RUR");
    if (login == Login::Later)
        return true;
    m_error = raisedBy([this] { client.connectAndLogin(); });
    if (!m_error.isNull())
        return false;
    // A log-in that returned normally but reported an error or failure still counts as failed.
    if (!log.events.isEmpty()) {
        m_error = QStringLiteral("log-in reported ") + log.events.join(QLatin1Char(' '));
        return false;
    }
    return true;
}

QStringList FtpSessionFixture::verbsAfterLogin() const
{
    QStringList verbs;
    // mid(2) skips the log-in's USER and PASS lines, and section keeps the text before the first
    // space, so "RETR a.bin" gives "RETR".
    for (const QString &line : server.commands().mid(2))
        verbs << line.section(QLatin1Char(' '), 0, 0);
    return verbs;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed makes every call with the same size return the same bytes; bounded(256) gives
    // values 0 to 255.
    QRandomGenerator generator(4711);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QStringList filesHere()
{
    // Names in the process's current folder, sorted by name. Folders are left out.
    return QDir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
