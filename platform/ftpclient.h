#pragma once

#include "ftpreply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class FtpActivity;
class FtpControl;
class FtpDataChannel;
class FtpReceiver;
class QIODevice;

// The programs' FTP client: active-mode transfers, plain USER/PASS log-in,
// no TYPE and no CWD. Every operation waits in a nested event loop, so the
// program keeps running meanwhile, and every wait is bounded by TimeOut.
// Every failure raises PlatformError carrying the server's reply where there
// is one; the events below and the failure handler come first, on this (the
// caller's) thread.
//
// One operation runs at a time: an operation started while another waits
// (a click handled inside the wait) raises "FTP client busy" and leaves the
// running one alone. The windows run their operations inside exchange().
class FtpClient : public QObject {
    Q_OBJECT
public:
    enum class CmdType { Connect, NameList, Download, Upload, Delete, Rename, Quit };
    Q_ENUM(CmdType)

    // What TimeOut 0 (or less) stands for: long, but not for ever.
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    explicit FtpClient(QObject *parent = nullptr);
    ~FtpClient() override;

    QString Host;
    int Port = 21;
    // Bounds each wait afresh: the connection (look-up included), each reply
    // line, each pause of a transfer.
    std::chrono::milliseconds TimeOut{0};
    QString UserID;
    QString Password;

    // What an exchange assigns to the five settings above, in their order.
    struct Settings {
        QString host;
        int port = 21;
        std::chrono::milliseconds timeOut{0};
        QString userId;
        QString password;
    };

    bool isConnected() const;
    // An operation or an exchange is running.
    bool isBusy() const { return m_busy || m_exchanging; }

    // One exchange as the windows run it: the settings are assigned, then
    // log-in and the steps run; the first PlatformError raised there ends
    // them and is dropped (the client's own were reported through the
    // events). quit() follows in every case, and an error of its own reaches
    // the caller. Any other error (out of memory) ends the steps too, and
    // reaches the caller once the connection is closed. While the client is
    // busy it does nothing and returns false.
    bool exchange(const Settings &settings, const std::function<void()> &steps);

    // Connects, reads the greeting, sends USER and, on 331, PASS. Does
    // nothing when connected already.
    void connectAndLogin();
    // NLST without argument; listItem fires once per line before it returns.
    void nameList();
    // RETR into the local file (filenames::plainName(remote) in the working
    // folder when empty). The local file is replaced only once the whole file has
    // arrived and is written; on any failure an existing file stays as it was.
    void download(const QString &remote, const QString &local);
    // STOR of the local file's bytes (under the local file's name when remote
    // is empty).
    void upload(const QString &local, const QString &remote);
    void deleteFile(const QString &remote);
    // RNFR, and RNTO only after 350 or 351.
    void rename(const QString &from, const QString &to);
    // QUIT and close; nothing when not connected. A reply from 301 to 599
    // raises, after the connection is closed.
    void quit();

    // Called when an operation failed, after the events above: true handles
    // the failure, and the operation returns as if it had succeeded; false,
    // or no handler, lets it raise. Called directly, so its answer counts
    // whatever thread or connection a window would use for a signal.
    using FailureHandler = std::function<bool(CmdType type)>;
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

signals:
    // The connection was refused, broke or was not made in time, or the
    // server refused the log-in (a reply from 401 to 599 to USER or PASS).
    void connectionFailed();
    // A socket error on the control connection, just before the raise.
    void error(int socketErrno, const QString &message);
    // One line of a name listing, without CR and LF.
    void listItem(const QByteArray &line);

private:
    void run(CmdType type, const std::function<void()> &operation);
    std::optional<FtpReply> login();
    QHostAddress resolveHost(const QString &host);
    void requireConnected() const;
    void command(const QByteArray &verb, const QString *argument = nullptr);
    FtpReply readReply();
    FtpReply readFinalReply();
    void transfer(const QByteArray &verb, const QString *argument, FtpReceiver *receiver,
                  QIODevice *source);
    void abortTransfer(FtpDataChannel &data, bool finalReplySeen);
    void quitQuietly();
    [[noreturn]] void failFromControl();
    [[noreturn]] void failConnection(const QString &message, int code, bool sayGoodbye);
    void closeConnection();
    bool waitForActivity(std::initializer_list<FtpActivity *> sources);
    std::chrono::milliseconds timeout() const;

    FtpControl *m_control = nullptr;
    bool m_loggedIn = false;
    bool m_busy = false;
    bool m_exchanging = false;
    FailureHandler m_failureHandler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
