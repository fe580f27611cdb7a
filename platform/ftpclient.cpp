/*
 * Runs an FTP session over a control channel and, for each transfer, a data channel that the
 * server connects back to after a PORT command. Each public operation passes through run, which
 * lets only one operation go at a time and turns an FtpFault into the error event, the failure
 * handler and a PlatformError. Waiting is a nested event loop that either channel's activity
 * signal wakes, bounded by the time-out. Because events run during a wait, a shared alive flag is
 * checked after every wait and every emitted signal before the client's members are touched again.
 * exchange wraps a whole session: settings, connect and log in, the caller's steps, then QUIT.
 */
#include "ftpclient.h"

#include "errors.h"
#include "eventwait.h"
#include "filenames.h"
#include "ftpcontrol.h"
#include "ftpdata.h"
#include "ftpfault.h"
#include "ftpreceivers.h"
#include "hostlookup.h"
#include "text8.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace {

using Fault = FtpFault;

// The socket's error as the number the error event carries.
int socketErrno(int error)
{
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EOPNOTSUPP;
    // Any other socket error, an unknown one included, becomes the generic EIO.
    default:
        return EIO;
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
    case QAbstractSocket::HostNotFoundError:
        return true;
    default:
        return false;
    }
}

// Every argument goes on the wire as typed; a line break would start a
// command of its own. Refused before anything is sent, and never shown: the
// argument may be a password.
void requireOneLine(const char *verb, const QString &argument)
{
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')))
        throw Fault::failed(
            QStringLiteral("FTP command %1 refused: its argument holds a line break")
                .arg(QLatin1String(verb)));
}

// A wait's bound for the nested loop, which counts in int milliseconds.
int loopMs(std::chrono::milliseconds timeout)
{
    // A time-out past INT_MAX is clamped: 3000000000 ms becomes 2147483647.
    return int(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
}

// alive is shared with the client and outlives it, because the destructor only sets it false; a
// caller that copied the pointer before a wait can see the deletion afterwards without reading
// freed members.
void requireAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw PlatformError(QStringLiteral("FTP client deleted while waiting"));
}

// Holds one of the client's flags up while it lives; a client deleted
// meanwhile is left alone.
class FlagUp {
public:
    FlagUp(bool &flag, std::shared_ptr<bool> alive)
        : m_flag(flag)
        , m_alive(std::move(alive))
    {
        m_flag = true;
    }
    // m_flag refers into the client, so it is written only while the client still exists.
    ~FlagUp()
    {
        if (*m_alive)
            m_flag = false;
    }
    FlagUp(const FlagUp &) = delete;
    FlagUp &operator=(const FlagUp &) = delete;

private:
    bool &m_flag;
    std::shared_ptr<bool> m_alive;
};

} // namespace

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
{
}

// Every wait, handler and FlagUp still on the stack below sees this and stops using the client.
FtpClient::~FtpClient()
{
    *m_alive = false;
}

bool FtpClient::isConnected() const
{
    // Logged in and with an open control socket; a refused log-in never sets m_loggedIn.
    return m_loggedIn && m_control && m_control->isOpen();
}

std::chrono::milliseconds FtpClient::timeout() const
{
    // A zero or negative TimeOut falls back to kDefaultTimeout.
    return TimeOut > std::chrono::milliseconds::zero() ? TimeOut : kDefaultTimeout;
}

void FtpClient::run(CmdType type, const std::function<void()> &operation)
{
    // An operation started from one of the client's events while another is still running is
    // refused, not nested.
    if (m_busy)
        throw PlatformError(QStringLiteral("FTP client busy"));
    const std::shared_ptr<bool> alive = m_alive;
    const FlagUp busy(m_busy, alive);

    try {
        operation();
    } catch (const Fault &fault) {
        // Each emit can run code that deletes the client, so the flag is checked after every one.
        requireAlive(alive);
        if (fault.kind == Fault::Kind::SocketError) {
            emit error(socketErrno(fault.socketError), fault.message);
            requireAlive(alive);
        }
        // A socket error while deleting or quitting is raised without a
        // failure event, and a refused QUIT never has one.
        const bool failureEvent =
            type != CmdType::Quit &&
            !(type == CmdType::Delete && fault.kind == Fault::Kind::SocketError);
        // A handler returning true ends the operation quietly, as if it had succeeded; a false
        // return, or no handler, raises the fault as a PlatformError.
        if (failureEvent && m_failureHandler) {
            const bool handled = m_failureHandler(type);
            requireAlive(alive);
            if (handled)
                return;
        }
        throw PlatformError(fault.message, fault.code);
    }
}

bool FtpClient::exchange(const Settings &settings, const std::function<void()> &steps)
{
    if (isBusy())
        return false;
    const std::shared_ptr<bool> alive = m_alive;
    const FlagUp exchanging(m_exchanging, alive);
    // The settings become the client's properties, which connectAndLogin and the time-out read.
    Host = settings.host;
    Port = settings.port;
    TimeOut = settings.timeOut;
    UserID = settings.userId;
    Password = settings.password;
    try {
        connectAndLogin();
        steps();
    } catch (const PlatformError &) {
        // The first error ends the steps; the client's own have been reported
        // through its events.
    } catch (...) {
        // Not the client's nor a file's: it is the program's to show. No
        // connection outlives the exchange, and the first error is the one
        // worth telling.
        if (*alive) {
            try {
                // An error from quit is dropped, so the exception that ended the steps is the one
                // rethrown.
                quit();
            } catch (const PlatformError &) {
            }
        }
        throw;
    }
    // Deleted meanwhile: there is no connection left to close, nor a caller
    // to go on with.
    requireAlive(alive);
    // Also reached after a PlatformError, so the connection is closed either way, and true means
    // the exchange ran, not that every step succeeded; a failing QUIT throws out of here.
    quit();
    return true;
}

void FtpClient::connectAndLogin()
{
    run(CmdType::Connect, [this] {
        // A live logged-in session is reused; anything else is torn down and made anew.
        if (isConnected())
            return;
        closeConnection();
        // Checked before connecting, so a user name or password with a line break never reaches
        // the network.
        requireOneLine("USER", UserID);
        requireOneLine("PASS", Password);
        if (Port < 1 || Port > 65535)
            throw Fault::failed(QStringLiteral("Invalid FTP port %1").arg(Port));

        const QHostAddress address = resolveHost(Host);
        m_control = new FtpControl(this);
        m_control->connectToHost(address, quint16(Port));
        // A wait that runs out ends the loop through failConnection, which throws; a wait woken by
        // activity comes back to look at the socket again.
        while (!m_control->isOpen() && !m_control->isBroken()) {
            if (!waitForActivity({m_control}))
                failConnection(QStringLiteral("FTP connection to %1:%2 not made within %3 ms")
                                   .arg(address.toString())
                                   .arg(Port)
                                   .arg(timeout().count()),
                               0, false);
        }
        std::optional<FtpReply> refusal;
        try {
            if (m_control->isBroken())
                failFromControl();
            refusal = login();
        } catch (const Fault &fault) {
            // Loss of the server becomes a failed connection with the connectionFailed event; a
            // socket error of our own side keeps its kind, so run reports it through the error
            // event.
            if (fault.kind == Fault::Kind::SocketError && !isConnectionLoss(fault.socketError)) {
                closeConnection();
                throw;
            }
            failConnection(fault.message, fault.code, false);
        }
        // A refused log-in still has a working connection, so QUIT is sent before it is closed.
        if (refusal)
            failConnection(refusal->text(), refusal->code, true);
        m_loggedIn = true;
    });
}

// Greeting, USER and, on 331, PASS. Returns the reply that refused the log-in.
std::optional<FtpReply> FtpClient::login()
{
    const FtpReply greeting = readFinalReply();
    // Thrown as a refusal, which connectAndLogin turns into a failed connection without QUIT; a
    // refused USER or PASS is returned instead.
    if (greeting.isRefusal())
        throw Fault::refused(greeting);
    command("USER", &UserID);
    FtpReply reply = readFinalReply();
    if (reply.asksForPassword()) {
        command("PASS", &Password);
        reply = readFinalReply();
    }
    if (reply.refusesLogin())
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
    // Kind Failed, so run emits no error event for it and only the failure handler hears of it.
    throw Fault{Fault::Kind::Failed, message, code};
}

QHostAddress FtpClient::resolveHost(const QString &host)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QHostAddress address = hostlookup::lookupIPv4(host, loopMs(timeout()));
    requireAlive(alive);
    // A null address is taken as no IPv4 address for the host.
    if (address.isNull())
        throw Fault::failed(QStringLiteral("FTP host \"%1\" not found").arg(host));
    return address;
}

void FtpClient::requireConnected() const
{
    if (!isConnected())
        throw Fault::failed(QStringLiteral("Not connected to an FTP server"));
}

void FtpClient::command(const QByteArray &verb, const QString *argument)
{
    QByteArray line = verb;
    if (argument) {
        requireOneLine(verb.constData(), *argument);
        // The argument follows a single space, in text8's encoding.
        line += ' ' + text8::fromQString(*argument);
    }
    m_control->dropReplies();
    if (!m_control->send(line))
        failFromControl();
}

FtpReply FtpClient::readReply()
{
    // Loops until a whole reply is there: a broken or closed channel fails at once, and each wait
    // woken by activity looks again.
    while (!m_control->hasReply()) {
        if (m_control->isBroken() || !m_control->isOpen())
            failFromControl();
        if (!waitForActivity({m_control})) {
            // A reply coming after this would answer the wrong command.
            closeConnection();
            throw Fault::failed(QStringLiteral("The FTP server did not answer within %1 ms")
                                    .arg(timeout().count()));
        }
    }
    return m_control->takeReply();
}

FtpReply FtpClient::readFinalReply()
{
    // Replies for which isPreliminary holds are read past; the first other one is returned.
    FtpReply reply = readReply();
    while (reply.isPreliminary())
        reply = readReply();
    return reply;
}

void FtpClient::failFromControl()
{
    Fault fault = Fault::failed(QStringLiteral("Not connected to an FTP server"));
    if (m_control && m_control->isBroken()) {
        fault.message = m_control->errorString();
        // -1 stands for no socket error, so the fault then stays of kind Failed with the channel's
        // error text.
        if (m_control->socketError() != -1) {
            fault.kind = Fault::Kind::SocketError;
            fault.socketError = m_control->socketError();
        }
    }
    // Closed before throwing, so isConnected is false for whatever handles the fault.
    closeConnection();
    throw fault;
}

void FtpClient::closeConnection()
{
    m_loggedIn = false;
    // Deleting a null pointer does nothing, so this may run when no channel exists.
    delete m_control;
    m_control = nullptr;
}

void FtpClient::quitQuietly()
{
    // Every fault is swallowed; the caller closes the connection afterwards.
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
    // Each wake-up ends this wait and the caller starts a new one, so the time-out counts from the
    // latest activity; the callers read false as the time-out running out.
    EventWait wait(loopMs(timeout()));
    // The connections end with this local object, so no lambda outlives the wait it refers to.
    QObject context;
    for (FtpActivity *source : sources)
        connect(source, &FtpActivity::activity, &context, [&wait] { wait.done(); });
    const bool woke = wait.exec();
    requireAlive(alive);
    return woke;
}

void FtpClient::transfer(const QByteArray &verb, const QString *argument, FtpReceiver *receiver,
                         QIODevice *source)
{
    requireConnected();
    FtpDataChannel data(m_control->peerAddress());
    // The server must reach this port, so the channel listens on the control connection's local
    // address, which PORT then announces.
    if (!data.listen(m_control->localAddress()))
        throw Fault::failed(QStringLiteral("Cannot open a port for the FTP data connection: %1")
                                .arg(data.errorString()));
    const QString port = QString::fromLatin1(data.portArgument());
    command("PORT", &port);
    const FtpReply portReply = readFinalReply();
    if (!portReply.isPositive())
        throw Fault::refused(portReply);
    command(verb, argument);

    bool started = false;
    std::optional<FtpReply> final;
    try {
        for (;;) {
            // Until the final reply is seen, each preliminary reply marks the transfer as begun;
            // the first other reply is kept as final. Example for RETR: 150 sets started, data
            // flows, 226 becomes final.
            while (!final && m_control->hasReply()) {
                FtpReply reply = m_control->takeReply();
                if (reply.isPreliminary())
                    started = true;
                else
                    final = std::move(reply);
            }
            if (final && !final->isPositive() && !started)
                throw Fault::refused(*final); // refused before it began: nothing touched
            // Data is handed on as it arrives, not only at the end.
            if (receiver)
                receiver->take(data.readAll());
            if (final && !final->isPositive()) {
                // Broke after it began: hand on what is still on its way (a
                // listing's lines stay handed on), then fail.
                while (receiver && data.isConnected() && !data.atEnd() && !data.isBroken() &&
                       waitForActivity({&data}))
                    receiver->take(data.readAll());
                throw Fault::refused(*final);
            }
            // An upload starts sending once the server has begun or answered and has connected
            // back, and only once.
            if (source && (started || final) && data.isConnected() && !data.isSending())
                data.startSending(source);
            if (data.isBroken())
                throw Fault::failed(
                    QStringLiteral("FTP data connection failed: %1").arg(data.errorString()));
            if (m_control->isBroken())
                failFromControl();
            // A download is done when the final reply is in and the data stream has ended; an
            // upload when the final reply is in and sending has finished.
            if (final && (receiver ? data.atEnd() : data.sendFinished()))
                break;
            if (!waitForActivity({m_control, &data}))
                throw Fault::failed(QStringLiteral("FTP transfer stalled: nothing for %1 ms")
                                        .arg(timeout().count()));
        }
        if (receiver)
            receiver->finish();
    } catch (const Fault &) {
        // Whether the final reply was already read decides if abortTransfer must still read it.
        abortTransfer(data, final.has_value());
        throw;
    }
}

void FtpClient::abortTransfer(FtpDataChannel &data, bool finalReplySeen)
{
    data.close();
    // With the final reply already read, or the control channel gone after a failure, there is
    // nothing left to read.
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
        const std::shared_ptr<bool> alive = m_alive;
        // A handler deleting the client stops the listing: requireAlive throws out of the
        // receiver.
        FtpLineReceiver lines([this, alive](const QByteArray &line) {
            emit listItem(line);
            requireAlive(alive);
        });
        transfer("NLST", nullptr, &lines, nullptr);
    });
}

void FtpClient::download(const QString &remote, const QString &local)
{
    run(CmdType::Download, [&] {
        // Without a local name, the remote name's last component is used; one ending in a
        // separator, ".", ".." or holding a character that is not allowed has none and fails.
        const QString path = local.isEmpty() ? filenames::plainName(remote) : local;
        if (path.isEmpty())
            throw Fault::failed(
                QStringLiteral("No local file name for the FTP file \"%1\"").arg(remote));
        FtpFileReceiver file(path);
        transfer("RETR", &remote, &file, nullptr);
    });
}

void FtpClient::upload(const QString &local, const QString &remote)
{
    run(CmdType::Upload, [&] {
        // Checked first, so an unconnected upload fails on the connection before the local file is
        // opened.
        requireConnected();
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            throw Fault::failed(QStringLiteral("Cannot open the local file \"%1\": %2")
                                    .arg(local, file.errorString()));
        // An empty remote name stores the file under its local name, without its folders.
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
        // Only a refusal fails; any other final reply counts as deleted.
        if (reply.isRefusal())
            throw Fault::refused(reply);
    });
}

void FtpClient::rename(const QString &from, const QString &to)
{
    run(CmdType::Rename, [&] {
        requireConnected();
        command("RNFR", &from);
        const FtpReply ready = readFinalReply();
        // RNTO is sent only if RNFR's reply lets the rename go on.
        if (!ready.letsRenameFollow())
            throw Fault::refused(ready);
        command("RNTO", &to);
        const FtpReply done = readFinalReply();
        if (done.isRefusal())
            throw Fault::refused(done);
    });
}

void FtpClient::quit()
{
    run(CmdType::Quit, [this] {
        // Without a live session, any half-open channel is simply closed.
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
        // Closed whatever the reply, so a refused QUIT still ends the session, and run gives it no
        // failure event.
        closeConnection();
        if (reply.refusesQuit())
            throw Fault::refused(reply);
    });
}
