#include "ftpclient.h"

#include "errors.h"
#include "eventwait.h"
#include "ftpcontrol.h"
#include "ftpdata.h"
#include "text8.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <cerrno>
#include <utility>

namespace {

// How one step failed. The client turns it into its events and a raise.
struct Fault {
    enum class Kind { Failed, SocketError };
    Kind kind = Kind::Failed;
    QString message;
    int code = 0;         // the server's reply code, when the server said no
    int socketError = -1; // QAbstractSocket::SocketError, for Kind::SocketError
};

Fault refused(const FtpReply &reply)
{
    return Fault{Fault::Kind::Failed, reply.text(), reply.code};
}

Fault failed(const QString &message)
{
    return Fault{Fault::Kind::Failed, message};
}

// The socket's error as the number the error event carries.
int socketErrno(int error)
{
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    default: return EIO;
    }
}

// While connecting, these mean "no connection to that server", reported as a
// failed connection; anything else is a socket error of our own side.
bool isConnectionLoss(int error)
{
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::HostNotFoundError: return true;
    default: return false;
    }
}

void requireAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw PlatformError(QStringLiteral("FTP client deleted while waiting"));
}

// The file name part of a remote name, for storing it in the working folder.
QString baseName(const QString &remote)
{
    const int cut = std::max(remote.lastIndexOf(QLatin1Char('/')), remote.lastIndexOf(QLatin1Char('\\')));
    return remote.mid(cut + 1);
}

} // namespace

// Where the bytes of a transfer from the server go.
class FtpClient::Receiver {
public:
    virtual ~Receiver() = default;
    virtual void take(const QByteArray &bytes) = 0;
    // The transfer completed.
    virtual void finish() = 0;
};

// A download's local file, created or emptied only once the first bytes
// are there (or at the end, for an empty file): a refused RETR must leave an
// existing file as it was, and a broken one leaves what arrived.
class FtpClient::FileReceiver : public Receiver {
public:
    explicit FileReceiver(const QString &path) : m_file(path) {}

    void take(const QByteArray &bytes) override
    {
        if (bytes.isEmpty())
            return;
        open();
        if (m_file.write(bytes) != bytes.size())
            throw failed(QStringLiteral("Cannot write the local file \"%1\": %2")
                             .arg(m_file.fileName(), m_file.errorString()));
    }

    void finish() override
    {
        open();
        if (!m_file.flush())
            throw failed(QStringLiteral("Cannot write the local file \"%1\": %2")
                             .arg(m_file.fileName(), m_file.errorString()));
        m_file.close();
    }

private:
    void open()
    {
        if (m_file.isOpen())
            return;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw failed(QStringLiteral("Cannot create the local file \"%1\": %2")
                             .arg(m_file.fileName(), m_file.errorString()));
    }

    QFile m_file;
};

// A name listing: each complete line goes to listItem as soon as it is
// there, without its CR and LF.
class FtpClient::LineReceiver : public Receiver {
public:
    static constexpr int kMaxLine = 64 * 1024;

    explicit LineReceiver(FtpClient *client) : m_client(client), m_alive(client->m_alive) {}

    void take(const QByteArray &bytes) override
    {
        m_pending += bytes;
        int start = 0;
        for (int lf; (lf = m_pending.indexOf('\n', start)) >= 0; start = lf + 1)
            hand(m_pending.mid(start, lf - start));
        m_pending.remove(0, start);
        if (m_pending.size() > kMaxLine)
            throw failed(QStringLiteral("FTP listing line too long"));
    }

    void finish() override
    {
        // A last name without a line end is a name all the same.
        if (!m_pending.isEmpty())
            hand(std::exchange(m_pending, QByteArray()));
    }

private:
    void hand(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        emit m_client->listItem(line);
        requireAlive(m_alive);
    }

    FtpClient *m_client;
    std::shared_ptr<bool> m_alive;
    QByteArray m_pending;
};

FtpClient::FtpClient(QObject *parent) : QObject(parent) {}

FtpClient::~FtpClient()
{
    *m_alive = false;
}

bool FtpClient::isConnected() const
{
    return m_loggedIn && m_control && m_control->isOpen();
}

int FtpClient::timeout() const
{
    return TimeOut > 0 ? TimeOut : kDefaultTimeoutMs;
}

void FtpClient::run(CmdType type, const std::function<void()> &operation)
{
    if (m_busy)
        throw PlatformError(QStringLiteral("FTP client busy"));
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    struct Release {
        FtpClient *client;
        std::shared_ptr<bool> alive;
        ~Release()
        {
            if (*alive)
                client->m_busy = false;
        }
    } release{this, alive};

    try {
        operation();
    } catch (const Fault &fault) {
        requireAlive(alive);
        if (fault.kind == Fault::Kind::SocketError) {
            emit error(socketErrno(fault.socketError), fault.message);
            requireAlive(alive);
        }
        // A socket error while deleting or quitting is raised without a
        // failure event, and a refused QUIT never has one.
        const bool failureEvent = type != CmdType::Disconnect &&
                                  !(type == CmdType::Delete && fault.kind == Fault::Kind::SocketError);
        if (failureEvent) {
            bool handled = false;
            emit failure(&handled, type);
            requireAlive(alive);
            if (handled)
                return;
        }
        throw PlatformError(fault.message, fault.code);
    }
}

void FtpClient::connectAndLogin()
{
    run(CmdType::Connect, [this] {
        if (isConnected())
            return;
        closeConnection();
        // Both go on the wire as typed; a line break would start a command of its own.
        if (UserID.contains(QLatin1Char('\r')) || UserID.contains(QLatin1Char('\n')) ||
            Password.contains(QLatin1Char('\r')) || Password.contains(QLatin1Char('\n')))
            throw failed(QStringLiteral("The FTP user name or password holds a line break"));
        if (Port < 1 || Port > 65535)
            throw failed(QStringLiteral("Invalid FTP port %1").arg(Port));

        const QHostAddress address = resolveHost(Host);
        m_control = new FtpControl(this);
        m_control->connectToHost(address, quint16(Port));
        while (!m_control->isOpen() && !m_control->isBroken()) {
            if (!waitForActivity({m_control}))
                failConnection(QStringLiteral("FTP connection to %1:%2 not made within %3 ms")
                                   .arg(address.toString())
                                   .arg(Port)
                                   .arg(timeout()),
                               0, false);
        }
        std::optional<FtpReply> refusal;
        try {
            if (m_control->isBroken())
                failFromControl();
            refusal = login();
        } catch (const Fault &fault) {
            if (fault.kind == Fault::Kind::SocketError && !isConnectionLoss(fault.socketError)) {
                closeConnection();
                throw;
            }
            failConnection(fault.message, fault.code, false);
        }
        if (refusal)
            failConnection(refusal->text(), refusal->code, true);
        m_loggedIn = true;
    });
}

// Greeting, USER and, on 331, PASS. Returns the reply that refused the log-in.
std::optional<FtpReply> FtpClient::login()
{
    const FtpReply greeting = readFinalReply();
    if (greeting.code >= 400)
        throw refused(greeting);
    command("USER", &UserID);
    FtpReply reply = readFinalReply();
    if (reply.code == 331) {
        command("PASS", &Password);
        reply = readFinalReply();
    }
    if (reply.code >= 401)
        return reply;
    return std::nullopt;
}

void FtpClient::failConnection(const QString &message, int code, bool sayGoodbye)
{
    const std::shared_ptr<bool> alive = m_alive;
    emit connectionFailed();
    requireAlive(alive);
    if (sayGoodbye)
        quitQuietly();
    closeConnection();
    throw Fault{Fault::Kind::Failed, message, code};
}

QHostAddress FtpClient::resolveHost(const QString &host)
{
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol)
        return address;
    address.clear();
    if (!host.isEmpty()) {
        const std::shared_ptr<bool> alive = m_alive;
        EventWait wait(timeout());
        auto context = std::make_unique<QObject>();
        const int id = QHostInfo::lookupHost(host, context.get(), [&](const QHostInfo &info) {
            for (const QHostAddress &a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    address = a;
                    break;
                }
            }
            wait.done();
        });
        if (!wait.exec())
            QHostInfo::abortHostLookup(id);
        // Without its context a late answer goes nowhere.
        context.reset();
        requireAlive(alive);
    }
    if (address.isNull())
        throw failed(QStringLiteral("FTP host \"%1\" not found").arg(host));
    return address;
}

void FtpClient::requireConnected() const
{
    if (!isConnected())
        throw failed(QStringLiteral("Not connected to an FTP server"));
}

void FtpClient::command(const QByteArray &verb, const QString *argument)
{
    QByteArray line = verb;
    if (argument) {
        // Never sent, and never shown: the argument may be a password.
        if (argument->contains(QLatin1Char('\r')) || argument->contains(QLatin1Char('\n')))
            throw failed(QStringLiteral("FTP command %1 refused: its argument holds a line break")
                             .arg(QString::fromLatin1(verb)));
        line += ' ' + text8::fromQString(*argument);
    }
    m_control->dropReplies();
    if (!m_control->send(line))
        failFromControl();
}

FtpReply FtpClient::readReply()
{
    while (!m_control->hasReply()) {
        if (m_control->isBroken() || !m_control->isOpen())
            failFromControl();
        if (!waitForActivity({m_control})) {
            // A reply coming after this would answer the wrong command.
            closeConnection();
            throw failed(QStringLiteral("The FTP server did not answer within %1 ms").arg(timeout()));
        }
    }
    return m_control->takeReply();
}

FtpReply FtpClient::readFinalReply()
{
    FtpReply reply = readReply();
    while (reply.isPreliminary())
        reply = readReply();
    return reply;
}

void FtpClient::failFromControl()
{
    Fault fault = failed(QStringLiteral("Not connected to an FTP server"));
    if (m_control && m_control->isBroken()) {
        fault.message = m_control->errorString();
        if (m_control->socketError() != -1) {
            fault.kind = Fault::Kind::SocketError;
            fault.socketError = m_control->socketError();
        }
    }
    closeConnection();
    throw fault;
}

void FtpClient::closeConnection()
{
    m_loggedIn = false;
    delete m_control;
    m_control = nullptr;
}

void FtpClient::quitQuietly()
{
    try {
        command("QUIT");
        readFinalReply();
    } catch (const Fault &) {
        // The session ends here anyway.
    }
}

bool FtpClient::waitForActivity(std::initializer_list<FtpActivity *> sources)
{
    const std::shared_ptr<bool> alive = m_alive;
    EventWait wait(timeout());
    QObject context;
    for (FtpActivity *source : sources)
        connect(source, &FtpActivity::activity, &context, [&wait] { wait.done(); });
    const bool woke = wait.exec();
    requireAlive(alive);
    return woke;
}

void FtpClient::transfer(const QByteArray &verb, const QString *argument, Receiver *receiver,
                         QIODevice *source)
{
    requireConnected();
    FtpDataChannel data(m_control->peerAddress());
    if (!data.listen(m_control->localAddress()))
        throw failed(QStringLiteral("Cannot open a port for the FTP data connection: %1")
                         .arg(data.errorString()));
    const QString port = QString::fromLatin1(data.portArgument());
    command("PORT", &port);
    const FtpReply portReply = readFinalReply();
    if (!portReply.isPositive())
        throw refused(portReply);
    command(verb, argument);

    bool started = false;
    std::optional<FtpReply> final;
    try {
        for (;;) {
            while (!final && m_control->hasReply()) {
                FtpReply reply = m_control->takeReply();
                if (reply.isPreliminary())
                    started = true;
                else
                    final = std::move(reply);
            }
            if (final && !final->isPositive() && !started)
                throw refused(*final); // refused before it began: nothing touched
            if (receiver)
                receiver->take(data.readAll());
            if (final && !final->isPositive()) {
                // Broke after it began: keep what is still on its way, then fail.
                while (receiver && data.isConnected() && !data.atEnd() && !data.isBroken() &&
                       waitForActivity({&data}))
                    receiver->take(data.readAll());
                throw refused(*final);
            }
            if (source && (started || final) && data.isConnected() && !data.isSending())
                data.startSending(source);
            if (data.isBroken())
                throw failed(QStringLiteral("FTP data connection failed: %1").arg(data.errorString()));
            if (m_control->isBroken())
                failFromControl();
            if (final && (receiver ? data.atEnd() : data.sendFinished()))
                break;
            if (!waitForActivity({m_control, &data}))
                throw failed(QStringLiteral("FTP transfer stalled: nothing for %1 ms").arg(timeout()));
        }
        if (receiver)
            receiver->finish();
    } catch (const Fault &) {
        abortTransfer(data, final.has_value());
        throw;
    }
}

void FtpClient::abortTransfer(FtpDataChannel &data, bool finalReplySeen)
{
    data.close();
    if (finalReplySeen || !m_control)
        return;
    // The server still owes the transfer's last reply; take it now, so it
    // is not read as the answer to the next command.
    try {
        readFinalReply();
    } catch (const Fault &) {
        // readReply has closed the connection: out of step, it can't be used.
    }
}

void FtpClient::nameList()
{
    run(CmdType::NameList, [this] {
        LineReceiver lines(this);
        transfer("NLST", nullptr, &lines, nullptr);
    });
}

void FtpClient::download(const QString &remote, const QString &local)
{
    run(CmdType::Download, [&] {
        FileReceiver file(local.isEmpty() ? baseName(remote) : local);
        transfer("RETR", &remote, &file, nullptr);
    });
}

void FtpClient::upload(const QString &local, const QString &remote)
{
    run(CmdType::Upload, [&] {
        requireConnected();
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            throw failed(QStringLiteral("Cannot open the local file \"%1\": %2")
                             .arg(local, file.errorString()));
        const QString name = remote.isEmpty() ? QFileInfo(local).fileName() : remote;
        transfer("STOR", &name, nullptr, &file);
    });
}

void FtpClient::deleteFile(const QString &remote)
{
    run(CmdType::Delete, [&] {
        requireConnected();
        command("DELE", &remote);
        const FtpReply reply = readFinalReply();
        if (reply.code >= 400)
            throw refused(reply);
    });
}

void FtpClient::rename(const QString &from, const QString &to)
{
    run(CmdType::Rename, [&] {
        requireConnected();
        command("RNFR", &from);
        const FtpReply ready = readFinalReply();
        if (ready.code != 350 && ready.code != 351)
            throw refused(ready);
        command("RNTO", &to);
        const FtpReply done = readFinalReply();
        if (done.code >= 400)
            throw refused(done);
    });
}

void FtpClient::disconnect()
{
    run(CmdType::Disconnect, [this] {
        if (!isConnected()) {
            closeConnection();
            return;
        }
        FtpReply reply;
        try {
            command("QUIT");
            reply = readFinalReply();
        } catch (const Fault &) {
            closeConnection();
            throw;
        }
        closeConnection();
        if (reply.code >= 301)
            throw refused(reply);
    });
}
