/*
 * Drives the FTP client against a local test server and checks what it sends, raises, signals and
 * leaves on disk. Before every test function and every data row, init gives the process a fresh
 * temporary folder as its working folder, so relative local names such as "up.bin" land there and
 * each case starts empty. A typical case starts an FtpServerFixture with an option list, points a
 * FtpClient at it with aim, and attaches an EventLog to record the client's signals in order. The
 * case then wraps the call under test in raised, which turns a thrown PlatformError into its
 * message. Results are read from the server's recorded commands, its files and the local folder.
 */
#include "errors.h"
#include "ftpclient.h"
#include "ftpdata.h"
#include "ftpreply.h"
#include "ftpserverfixture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using CmdType = FtpClient::CmdType;

namespace {

// Passed after "--user" when starting the server fixture; its two parts match the UserID "A" and
// Password "RUR" that aim sets, so a log-in through aim is accepted, while rows that give the
// password "wrong" are refused.
const QString kAccount = QStringLiteral("A:RUR");

// The events a client fired, in order, as short words.
class EventLog {
public:
    // Each connection uses m_context as its context object, so the connections end when the log is
    // destroyed. In the tests the log is declared after the client and so is destroyed first,
    // which means signals fired while the client is torn down never reach a dead log.
    explicit EventLog(FtpClient &client)
    {
        QObject::connect(&client, &FtpClient::connectionFailed, &m_context,
                         [this] { events << QStringLiteral("connectionFailed"); });
        // Only the errno is kept; the text is dropped, because the tests compare raised messages
        // instead.
        QObject::connect(&client, &FtpClient::error, &m_context,
                         [this](int errnum, const QString &) {
                             events << QStringLiteral("error");
                             lastErrno = errnum;
                         });
        // Checks that the client hands over a non-null flag that is still false; the log never
        // sets it, so the client's own handling stays in force. A QVERIFY inside this lambda
        // records a test failure and returns from the lambda only.
        QObject::connect(&client, &FtpClient::failure, &m_context,
                         [this](bool *handled, CmdType type) {
                             events << QStringLiteral("failure:") + typeName(type);
                             QVERIFY(handled && !*handled);
                         });
        // Listed names go into items rather than events, so a successful listing still leaves
        // events empty.
        QObject::connect(&client, &FtpClient::listItem, &m_context,
                         [this](const QByteArray &line) { items << line; });
    }
    // Relies on CmdType being registered with the meta-object system; the key name, e.g.
    // "NameList", makes the logged event read "failure:NameList".
    static QString typeName(CmdType type)
    {
        return QString::fromLatin1(QMetaEnum::fromType<CmdType>().valueToKey(int(type)));
    }

    // Events in the order they were fired, e.g. {"connectionFailed", "failure:Connect"} for a
    // refused log-in.
    QStringList events;
    QList<QByteArray> items;
    // Stays 0 until an error signal arrives; the socket error test checks that it holds a positive
    // code.
    int lastErrno = 0;

private:
    // Context object only; it is never a sender or receiver of anything itself.
    QObject m_context;
};

// The message the call raised; a null string when it raised nothing.
QString raised(const std::function<void()> &call)
{
    // Only PlatformError is caught. Any other exception, such as the std::runtime_error thrown in
    // the exchange test, passes through unchanged.
    try {
        call();
    } catch (const PlatformError &e) {
        // A PlatformError with a null message is turned into "(raised)". Callers test isNull() to
        // mean "nothing raised", so an empty raise must never look like success.
        return e.message().isNull() ? QStringLiteral("(raised)") : e.message();
    }
    // A null QString, so isNull() tells "no exception" apart from any real message.
    return QString();
}

// The default of 2000 ms leaves slow machines room; the time-out tests pass 300 or 500 ms so that
// the expected "within N ms" text matches.
void aim(FtpClient &client, const FtpServerFixture &server, int timeoutMs = 2000)
{
    client.Host = server.address();
    client.Port = server.port();
    client.TimeOut = timeoutMs;
    client.UserID = QStringLiteral("A");
    client.Password = QStringLiteral("RUR");
}

// Each byte value 0 to 255 in order, repeated; repeat 4 gives 1024 bytes.
QByteArray allByteValues(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes;
}

// The fixed seed makes every call with the same size return the same bytes, so a failing transfer
// can be repeated exactly.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// The files in the working folder, hidden ones (a temporary file) included.
QStringList filesHere()
{
    // Relative to the working folder that init sets. Hidden and system entries are included so
    // that a leftover dot-named temporary file still counts, and names are sorted so lists compare
    // directly.
    return QDir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A free loopback port with nobody listening on it.
quint16 deadPort()
{
    // Port 0 lets the system choose a free port. The probe closes when it goes out of scope on
    // return, so nothing is listening on that port afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestFtpClient : public QObject {
    Q_OBJECT

private slots:
    void init();

    void replyParser_data();
    void replyParser();

    void login_data();
    void login();
    void connectFailures_data();
    void connectFailures();

    void nameList_data();
    void nameList();
    void transferBytesExact_data();
    void transferBytesExact();
    void transferFailures_data();
    void transferFailures();
    void localFileFailures_data();
    void localFileFailures();
    void shortLocalWriteKeepsLocalFile_data();
    void shortLocalWriteKeepsLocalFile();
    void localNameForRemoteName_data();
    void localNameForRemoteName();
    void downloadWithoutLocalNameRefusesUnusableName();

    void deleteAndRename_data();
    void deleteAndRename();
    void quit_data();
    void quit();
    void socketErrorOnControl_data();
    void socketErrorOnControl();

    void exchange_data();
    void exchange();
    void exchangeRefusedWhileBusy_data();
    void exchangeRefusedWhileBusy();
    void clientDeletedDuringExchange();

    void exchangeOnPort21WithTenthOfASecond();
    void unansweredCommandEndsInTime();
    void uploadToStalledServerEndsInTime();
    void lineBreakInArgumentNeverSent();
    void waitKeepsTimersRunningAndBoundsEachPause();
    void secondExchangeDuringWaitIsRefused();
    void clientDeletedDuringWait();
    void dataConnectionOnlyFromServer();

private:
    // Replaced in each init; assigning a new one destroys the previous QTemporaryDir, which
    // removes the previous case's folder.
    std::unique_ptr<QTemporaryDir> m_local;
};

// Runs before every test function and before each of its data rows, so no case sees files written
// by another.
void TestFtpClient::init()
{
    // A fresh working folder for every case and row.
    m_local = std::make_unique<QTemporaryDir>();
    // Without a valid folder, every relative file name in the case would point somewhere
    // unintended, so the case stops here.
    QVERIFY(m_local->isValid());
    QDir::setCurrent(m_local->path());
}

// ---- reply grammar ---------------------------------------------------------

void TestFtpClient::replyParser_data()
{
    // Each row feeds its chunks in order and expects the listed reply codes and line counts, in
    // order, plus whether every feed was accepted.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<int>>("lineCounts");
    QTest::addColumn<bool>("ok");

    QTest::newRow("single") << QList<QByteArray>{"220 Ready\r\n"} << QList<int>{220}
                            << QList<int>{1} << true;
    // The code itself is split across reads, and so is the CR from its LF; the parser must join
    // the pieces into two complete one-line replies.
    QTest::newRow("split across reads")
        << QList<QByteArray>{"22", "0 Rea", "dy\r", "\n331 Pass\r\n"} << QList<int>{220, 331}
        << QList<int>{1, 1} << true;
    // Only a line that starts with the opening code followed by a space ends the reply. A dash
    // continuation, a different code, or an indented "220 " line does not, so all five lines
    // belong to the single 220 reply.
    QTest::newRow("multi-line with look-alike lines")
        << QList<QByteArray>{"220-Welcome\r\n220-still going\r\n123 other code\r\n 220 indented\r\n"
                             "220 Ready\r\n"}
        << QList<int>{220} << QList<int>{5} << true;
    // A lone LF ends a line, and a bare three-digit code with no text is already a full reply.
    QTest::newRow("bare LF and bare code")
        << QList<QByteArray>{"250 ok\n226\n"} << QList<int>{250, 226} << QList<int>{1, 1} << true;
    // A multi-line reply that has not reached its final line yields nothing yet, but the feed is
    // still accepted.
    QTest::newRow("incomplete reply waits")
        << QList<QByteArray>{"230-Hello\r\n", "more"} << QList<int>{} << QList<int>{} << true;
    QTest::newRow("not a reply") << QList<QByteArray>{"hello\r\n"} << QList<int>{} << QList<int>{}
                                 << false;
    QTest::newRow("code out of range")
        << QList<QByteArray>{"600 x\r\n"} << QList<int>{} << QList<int>{} << false;
    // "220 " (4 bytes) plus kMaxLineLength - 4 bytes is exactly kMaxLineLength bytes before the
    // line end. The CR and LF come in separate chunks, so the limit must not count the terminator,
    // nor fail while the CR waits for its LF.
    const QByteArray longest = "220 " + QByteArray(FtpReplyParser::kMaxLineLength - 4, 'x');
    QTest::newRow("longest line, its CR LF split")
        << QList<QByteArray>{longest + "\r", "\n"} << QList<int>{220} << QList<int>{1} << true;
    // kMaxLineLength + 2 bytes without any line end is longer than the longest line plus its CR
    // LF, so the parser refuses it rather than buffering without end.
    QTest::newRow("endless line") << QList<QByteArray>{QByteArray(
                                         FtpReplyParser::kMaxLineLength + 2, 'x')}
                                  << QList<int>{} << QList<int>{} << false;
}

void TestFtpClient::replyParser()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, lineCounts);
    QFETCH(bool, ok);

    FtpReplyParser parser;
    bool fed = true;
    // feed is called before && is evaluated, so every chunk is fed even after one is refused,
    // while fed remembers any refusal. Example: feeds returning false, then true, leave fed false.
    for (const QByteArray &chunk : chunks)
        fed = parser.feed(chunk) && fed;
    QCOMPARE(fed, ok);
    QList<int> gotCodes, gotCounts;
    // Replies are drained in arrival order; a reply still waiting for lines is not counted.
    while (parser.hasReply()) {
        const FtpReply reply = parser.takeReply();
        gotCodes << reply.code;
        gotCounts << int(reply.lines.size());
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotCounts, lineCounts);
}

// ---- connect and log in ----------------------------------------------------

void TestFtpClient::login_data()
{
    // "sent" holds the commands the server recorded, with the password shown masked as "***". An
    // empty "error" means the log-in must succeed.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("error");

    const QStringList account{QStringLiteral("--user"), kAccount};
    QTest::newRow("password accepted")
        << account << QString() << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    QTest::newRow("host name resolved")
        << account << "localhost"
        << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    // In this row the server answers USER with 230, so the client must not send PASS at all.
    QTest::newRow("USER answered 230: no PASS")
        << QStringList{"--user", "B:*"} << QString() << "B"
        << "RUR" << true << QStringList{"USER B"} << QString();
    // The escaped "\\n" separates greeting lines for the fixture. "220-220 not yet" and " 220 nor
    // this" must not end the greeting early; only "220 Ready" does.
    QTest::newRow("multi-line greeting")
        << (account +
            QStringList{"--greeting", "220-Welcome\\n220-220 not yet\\n 220 nor this\\n220 Ready"})
        << QString() << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    // After a refused PASS the client still sends QUIT, and the raised message carries the
    // server's 530.
    QTest::newRow("PASS refused") << account << QString() << "A"
                                  << "wrong" << false << QStringList{"USER A", "PASS ***", "QUIT"}
                                  << "530";
    QTest::newRow("USER refused") << (account + QStringList{"--reply", "USER=530 Not you."})
                                  << QString() << "A"
                                  << "RUR" << false << QStringList{"USER A", "QUIT"}
                                  << "530 Not you.";
    // A greeting of 421 ends the attempt before USER, so no command is recorded at all.
    QTest::newRow("greeting refuses")
        << (account + QStringList{"--greeting", "421 Too many users."}) << QString() << "A"
        << "RUR" << false << QStringList{} << "421 Too many users.";
}

void TestFtpClient::login()
{
    QFETCH(QStringList, options);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, sent);
    QFETCH(QString, error);

    FtpServerFixture server;
    // A server that fails to start reports why, instead of every later check failing for an
    // unclear reason.
    QVERIFY2(server.start(options), qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    // An empty host row keeps the loopback address that aim set; the "localhost" row checks that a
    // host name is resolved.
    if (!host.isEmpty())
        client.Host = host;
    client.UserID = user;
    client.Password = password;

    // connectAndLogin raises on failure, so the outcome is checked through isConnected and the
    // returned message, not through a return value.
    const QString message = raised([&] { client.connectAndLogin(); });
    QCOMPARE(client.isConnected(), loggedIn);
    QCOMPARE(server.commands(), sent);
    // On success no signal fires. A second connectAndLogin on a live session raises nothing and
    // adds no command to the server's record.
    if (loggedIn) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(log.events.isEmpty());
        // Connected already: nothing more goes out.
        QVERIFY(raised([&] { client.connectAndLogin(); }).isNull());
        QCOMPARE(server.commands(), sent);
    } else {
        // A failure message includes the server's reply but must never echo the password that was
        // typed.
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(!message.contains(password));
        QCOMPARE(log.events, (QStringList{"connectionFailed", "failure:Connect"}));
    }
}

void TestFtpClient::connectFailures_data()
{
    // Negative ports are markers that connectFailures replaces with a prepared listener or with an
    // exhausted descriptor table. An empty "error" matches any message, because every string
    // contains the empty string.
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    // deadPort runs when the data table is built, so the port is already free and closed by the
    // time the row runs.
    QTest::newRow("nobody listening")
        << "127.0.0.1" << int(deadPort()) << QStringList{"connectionFailed", "failure:Connect"}
        << "refused";
    QTest::newRow("connection not made in time")
        << "127.0.0.1" << -1 << QStringList{"connectionFailed", "failure:Connect"}
        << "not made within 300 ms";
    QTest::newRow("greeting never comes")
        << "127.0.0.1" << -2 << QStringList{"connectionFailed", "failure:Connect"}
        << "did not answer within 300 ms";
    // When no socket can be made, the client reports a socket error rather than connectionFailed.
    QTest::newRow("no socket to be had: a socket error")
        << "127.0.0.1" << -3 << QStringList{"error", "failure:Connect"} << "";
    // A name that cannot be resolved, and an empty host, give only the failure event, with no
    // connectionFailed before it.
    QTest::newRow("unresolvable host")
        << "nohost.invalid" << 21 << QStringList{"failure:Connect"} << "not found";
    QTest::newRow("empty host") << "" << 21 << QStringList{"failure:Connect"} << "not found";
}

void TestFtpClient::connectFailures()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    // -1: a listener whose backlog is full, so the handshake never completes;
    // -2: a listener that accepts and then says nothing;
    // -3: every file descriptor taken, so no socket can be made.
    int fullBacklog = -1;
    QList<int> queued;
    QTcpServer silent;
    // A raw socket is bound to a port the system picks on loopback, with a backlog of 0, and
    // getsockname reads back the chosen port. The three non-blocking connects stay open until the
    // end of the case and occupy the queue before the client tries.
    if (port == -1) {
        fullBacklog = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        QVERIFY(::bind(fullBacklog, reinterpret_cast<sockaddr *>(&addr), len) == 0);
        QVERIFY(::listen(fullBacklog, 0) == 0);
        QVERIFY(::getsockname(fullBacklog, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
        port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(s, reinterpret_cast<sockaddr *>(&addr), len);
            queued << s;
        }
    } else if (port == -2) {
        // This server listens but never reads or writes, so the TCP connection succeeds while the
        // greeting never comes.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
    }

    FtpClient client;
    EventLog log(client);
    client.Host = host;
    // The -3 marker is not a port; 21 is given instead because in this row no socket can be
    // created before any connection is tried.
    client.Port = port == -3 ? 21 : port;
    client.TimeOut = 300;
    // The soft limit is lowered to 256, and dup(0) is repeated until it fails, so every descriptor
    // is in use when the client asks for a socket.
    rlimit limit{};
    QList<int> hoard;
    if (port == -3) {
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        rlimit low = limit;
        low.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        for (int fd; (fd = ::dup(0)) >= 0;)
            hoard << fd;
    }
    // The message tells how the wait ended: by the refusal, or by the
    // client's own time-out.
    const QString message = raised([&] { client.connectAndLogin(); });
    // Descriptors are closed and the limit restored right after the call and before any check. A
    // failing QVERIFY returns at once and would otherwise leave the process without descriptors
    // for the cases that follow.
    for (int fd : hoard)
        ::close(fd);
    if (port == -3)
        ::setrlimit(RLIMIT_NOFILE, &limit);
    QVERIFY2(message.contains(error, Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(log.events, events);
    QVERIFY(!client.isConnected());

    // The queued connections and the listener are closed only here, so the backlog stays full for
    // the whole connection attempt.
    for (int s : queued)
        ::close(s);
    if (fullBacklog >= 0)
        ::close(fullBacklog);
}

// ---- transfers -------------------------------------------------------------

void TestFtpClient::nameList_data()
{
    // With a null listing the server lists its own files; otherwise the bytes of the listing file
    // are served unchanged as the NLST data.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QList<QByteArray>>("items");

    // Names arrive in the server's order, and names that differ only in letter case stay separate
    // items.
    QTest::newRow("folder") << QStringList{"T47_0307.MEM", "X.MEMO", "t47_0307.mem"} << QByteArray()
                            << QList<QByteArray>{"T47_0307.MEM", "X.MEMO", "t47_0307.mem"};
    QTest::newRow("empty folder") << QStringList{} << QByteArray() << QList<QByteArray>{};
    // A last line with no line end still becomes an item.
    QTest::newRow("CR LF, LF, and no line end at the end")
        << QStringList{} << QByteArray("B.MEM\r\nA.MEM\nC.MEM")
        << QList<QByteArray>{"B.MEM", "A.MEM", "C.MEM"};
    // Bytes above 127 and a tab pass through unchanged, and an empty line is kept as an empty
    // item.
    QTest::newRow("8-bit bytes and empty lines kept")
        << QStringList{} << QByteArray("\xe4\xf6\xfc.MEM\r\n\r\nZ\tY.MEM\r\n")
        << QList<QByteArray>{"\xe4\xf6\xfc.MEM", "", "Z\tY.MEM"};
}

void TestFtpClient::nameList()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, listing);
    QFETCH(QList<QByteArray>, items);

    QTemporaryDir work;
    QStringList options{"--user", kAccount};
    // QByteArray() is null, while the listing rows carry content, so only those rows write and
    // pass a listing file.
    if (!listing.isNull()) {
        QVERIFY(writeFile(work.filePath("listing"), listing));
        options << "--listing" << work.filePath("listing");
    }
    FtpServerFixture server;
    QVERIFY2(server.start(options), qPrintable(server.errorString()));
    for (const QString &name : files)
        QVERIFY(server.putFile(name, "x"));

    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();
    client.nameList();
    QCOMPARE(log.items, items);
    QVERIFY(log.events.isEmpty());
    // Active mode, no TYPE, NLST without argument.
    QCOMPARE(server.commands().mid(2).size(), 2);
    QVERIFY(server.commands().at(2).startsWith("PORT 127,0,0,1,"));
    QCOMPARE(server.commands().at(3), QStringLiteral("NLST"));
}

void TestFtpClient::transferBytesExact_data()
{
    QTest::addColumn<QByteArray>("content");

    // allByteValues(4) gives 1024 bytes, covering every byte value four times over.
    QTest::newRow("every byte value") << allByteValues(4);
    // Every kind of line end, in one file; the bytes must arrive as written, with no line-end
    // conversion in either direction.
    QTest::newRow("line ends of every kind") << QByteArray("a\r\nb\nc\rd\r\n\r\n\x1a");
    // An empty file must still be transferred and created on the other side.
    QTest::newRow("empty file") << QByteArray("");
    // 17 bytes past 3 MB keeps the size off a multiple of 1024, so the last piece read is a
    // partial one.
    QTest::newRow("3 MB") << randomBytes(3 * 1024 * 1024 + 17);
}

void TestFtpClient::transferBytesExact()
{
    QFETCH(QByteArray, content);

    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();

    // A relative name, so the file lands in the working folder that init set.
    QVERIFY(writeFile("up.bin", content));
    client.upload("up.bin", "VQD.TMP");
    QCOMPARE(server.fileBytes("VQD.TMP"), content);

    // An existing, longer local file is replaced, not patched.
    QVERIFY(writeFile("down.bin", QByteArray(20000, 'J')));
    client.download("VQD.TMP", "down.bin");
    QCOMPARE(readAll("down.bin"), content);

    // Empty names: the other side's file name.
    client.upload(m_local->filePath("up.bin"), QString());
    QCOMPARE(server.fileBytes("up.bin"), content);
    // With an empty local name the download is written under the remote name in the working
    // folder.
    client.download("VQD.TMP", QString());
    QCOMPARE(readAll("VQD.TMP"), content);

    client.quit();
    QVERIFY(log.events.isEmpty());
    // Exact bytes without any TYPE command, and no CWD; a single QUIT ends the session.
    QCOMPARE(server.commands("TYPE").size(), 0);
    QCOMPARE(server.commands("CWD").size(), 0);
    QCOMPARE(server.commands("QUIT").size(), 1);
}

void TestFtpClient::transferFailures_data()
{
    // "localAfter" is what local.mem must hold afterwards; each row expects the old content.
    // "stillConnected" tells whether the control session survives the failure.
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("localAfter");
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<bool>("stillConnected");

    const QByteArray old("old local file");
    const QList<QByteArray> none;
    QTest::newRow("NLST refused") << CmdType::NameList
                                  << QStringList{"--reply", "NLST=550 No files."} << "550 No files."
                                  << old << none << true;
    QTest::newRow("NLST answered 450")
        << CmdType::NameList << QStringList{"--reply", "NLST=450 Busy."} << "450 Busy." << old
        << none << true;
    // The listing arrives paced by the fixture and then stops. The first name comes through and is
    // reported, then the client's 500 ms wait runs out and the session is closed.
    QTest::newRow("listing stalls")
        << CmdType::NameList << QStringList{"--pace", "13:30"} << "stalled: nothing for 500 ms"
        << old << QList<QByteArray>{"A.MEM"} << false;
    QTest::newRow("PORT refused") << CmdType::Download
                                  << QStringList{"--reply", "PORT=500 No PORT."} << "500 No PORT."
                                  << old << none << true;
    QTest::newRow("RETR of a missing file")
        << CmdType::Download << QStringList{"--reply", "RETR=550 No such file."}
        << "550 No such file." << old << none << true;
    QTest::newRow("RETR answered 450")
        << CmdType::Download << QStringList{"--reply", "RETR=450 File busy."} << "450 File busy."
        << old << none << true;
    // What arrived of a broken transfer never replaces the local file.
    QTest::newRow("transfer cut short")
        << CmdType::Download << QStringList{"--cut", "1000"} << "426" << old << none << true;
    // A download that stops arriving ends the session, just as a stalled listing does.
    QTest::newRow("transfer stalls") << CmdType::Download << QStringList{"--pace", "1000:30"}
                                     << "stalled: nothing for 500 ms" << old << none << false;
    QTest::newRow("STOR refused") << CmdType::Upload
                                  << QStringList{"--reply", "STOR=553 Not allowed."}
                                  << "553 Not allowed." << old << none << true;
    QTest::newRow("STOR answered 452")
        << CmdType::Upload << QStringList{"--reply", "STOR=452 Disk full."} << "452 Disk full."
        << old << none << true;
}

void TestFtpClient::transferFailures()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    QFETCH(QByteArray, localAfter);
    QFETCH(QList<QByteArray>, items);
    QFETCH(bool, stillConnected);

    QTemporaryDir work;
    // Three names served as the listing, for the NLST rows.
    QVERIFY(writeFile(work.filePath("listing"), "A.MEM\r\nB.MEM\r\nC.MEM\r\n"));
    FtpServerFixture server;
    QVERIFY2(server.start(options +
                          QStringList{"--user", kAccount, "--listing", work.filePath("listing")}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("REMOTE.MEM", randomBytes(5000)));
    // The same text as the rows' "old", so a broken download can be seen to leave the local file
    // untouched.
    QVERIFY(writeFile("local.mem", "old local file"));

    FtpClient client;
    EventLog log(client);
    // A 500 ms time-out keeps the stall rows short and matches the "500 ms" in their expected
    // message.
    aim(client, server, 500);
    client.connectAndLogin();

    const QString message = raised([&] {
        if (type == CmdType::NameList)
            client.nameList();
        else if (type == CmdType::Download)
            client.download("REMOTE.MEM", "local.mem");
        else
            client.upload("local.mem", "NEW.MEM");
    });
    QVERIFY2(message.contains(error), qPrintable(message));
    // Exactly one event: the failure of the operation type, with no error or connectionFailed
    // before it.
    QCOMPARE(log.events, QStringList{"failure:" + EventLog::typeName(type)});
    QCOMPARE(log.items, items);
    QCOMPARE(readAll("local.mem"), localAfter);
    // Only the old file remains; a partial download leaves no temporary file beside it.
    QCOMPARE(filesHere(), QStringList{"local.mem"});
    // A failed upload creates nothing on the server.
    QVERIFY(!QFile::exists(server.filePath("NEW.MEM")));

    // The session is still in step (or was closed, when the server went
    // silent): the next command is answered by its own reply.
    QCOMPARE(client.isConnected(), stillConnected);
    // With the session alive, the missing file gets the server's own 550 and the existing file is
    // deleted without error. After a stall both calls raise "Not connected", and quit raises
    // nothing in either case.
    const QString next = raised([&] { client.deleteFile("MISSING.MEM"); });
    QVERIFY2(next.contains(stillConnected ? "550" : "Not connected"), qPrintable(next));
    QVERIFY(raised([&] { client.deleteFile("REMOTE.MEM"); }).isNull() == stillConnected);
    QVERIFY(raised([&] { client.quit(); }).isNull());
    // QUIT reaches the server only when the session was still open.
    QCOMPARE(server.commands("QUIT").size(), stillConnected ? 1 : 0);
}

void TestFtpClient::localFileFailures_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("sentAfterLogin");

    // A missing upload source is found before any command goes out after the log-in.
    QTest::newRow("upload of a missing file") << CmdType::Upload << "missing.bin"
                                              << "Cannot open" << QStringList{};
    // For a download, PORT and RETR are sent before the local file is created, so the create error
    // comes after the server was asked.
    QTest::newRow("download into a missing folder")
        << CmdType::Download << "no/such/folder/x.mem"
        << "Cannot create" << QStringList{"PORT", "RETR"};
}

void TestFtpClient::localFileFailures()
{
    QFETCH(CmdType, type);
    QFETCH(QString, local);
    QFETCH(QString, error);
    QFETCH(QStringList, sentAfterLogin);

    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    QVERIFY(server.putFile("R.MEM", "data"));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();

    const QString message = raised([&] {
        if (type == CmdType::Upload)
            client.upload(local, "R2.MEM");
        else
            client.download("R.MEM", local);
    });
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(log.events, QStringList{"failure:" + EventLog::typeName(type)});
    QStringList verbs;
    // The first two commands are USER and PASS; only the verb of each later command is compared.
    for (const QString &line : server.commands().mid(2))
        verbs << line.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(verbs, sentAfterLogin);
    QVERIFY(raised([&] { client.quit(); }).isNull());
}

void TestFtpClient::shortLocalWriteKeepsLocalFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");

    // The file is written through a 16 KB buffer: a short write of a small
    // file shows only when that is flushed at the end.
    QTest::newRow("disk full in the last buffer") << 5000 << 1000;
    // 100000 bytes against 50000: the limit is hit while buffers are still being written.
    QTest::newRow("disk full midway") << 100000 << 50000;
}

// A local file that cannot take the whole download (here the file size
// limit, as a full disk) stays as it was, and no temporary file is left.
void TestFtpClient::shortLocalWriteKeepsLocalFile()
{
    QFETCH(int, size);
    QFETCH(int, limit);

    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    QVERIFY(server.putFile("R.MEM", randomBytes(size)));
    QVERIFY(writeFile("local.mem", "old local file"));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();

    // The file size limit is lowered only around the download. SIGXFSZ is ignored so that
    // exceeding the limit makes the write fail instead of ending the process. Both are restored
    // before any check, so a failing check leaves neither changed.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(limit);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &low) == 0);
    const QString message = raised([&] { client.download("R.MEM", "local.mem"); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY2(message.contains("Cannot write"), qPrintable(message));
    QCOMPARE(log.events, QStringList{"failure:Download"});
    // The old content and no temporary file: the download never replaced local.mem.
    QCOMPARE(readAll("local.mem"), QByteArray("old local file"));
    QCOMPARE(filesHere(), QStringList{"local.mem"});
    QVERIFY(raised([&] { client.quit(); }).isNull());
}

void TestFtpClient::localNameForRemoteName_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");

    // Rows show the rule: only the part after the last "/" or "\" is kept, and the result is empty
    // when that part is empty, "." or "..", or holds a control character. Control characters
    // include tab, escape, DEL and U+0081.
    QTest::newRow("plain name") << "T47_0307.MEM"
                                << "T47_0307.MEM";
    QTest::newRow("8-bit letters and blanks") << QStringLiteral("Caf\u00e9 \u00a0\u20ac.MEM")
                                              << QStringLiteral("Caf\u00e9 \u00a0\u20ac.MEM");
    // Dots that begin a longer name are not a folder reference, so "..MEM" is kept whole.
    QTest::newRow("dots that are part of a name") << "..MEM"
                                                  << "..MEM";
    QTest::newRow("parent folder") << "../EVIL.MEM"
                                   << "EVIL.MEM";
    QTest::newRow("absolute path") << "/tmp/x/ABS.MEM"
                                   << "ABS.MEM";
    QTest::newRow("up through a sub-folder") << "sub/../../EVIL2.MEM"
                                             << "EVIL2.MEM";
    QTest::newRow("backslashes") << "a\\..\\..\\B.MEM"
                                 << "B.MEM";
    QTest::newRow("both separators") << "a/b\\c/D.MEM"
                                     << "D.MEM";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends in a separator") << "x.MEM/"
                                         << "";
    QTest::newRow("ends in a backslash") << "x.MEM\\"
                                         << "";
    QTest::newRow("ends in ..") << "x.MEM/.."
                                << "";
    QTest::newRow("ends in .") << "x.MEM\\."
                               << "";
    QTest::newRow("control character") << "A\x01.MEM"
                                       << "";
    QTest::newRow("tab") << "A\t.MEM"
                         << "";
    QTest::newRow("escape sequence") << "\x1b[2JA.MEM"
                                     << "";
    QTest::newRow("delete") << "A\x7f.MEM"
                            << "";
    QTest::newRow("C1 control (an undefined code page byte)")
        << QStringLiteral("A\u0081.MEM") << "";
    // Only the last part is judged, so a control character in a discarded folder part does not
    // matter.
    QTest::newRow("control character before the last separator") << "a\x01/B.MEM"
                                                                 << "B.MEM";
}

// A static function; it needs neither client nor server.
void TestFtpClient::localNameForRemoteName()
{
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QCOMPARE(FtpClient::localNameFor(remote), local);
}

// Without a local name, a remote name that gives none is refused before
// anything is asked of the server or written.
void TestFtpClient::downloadWithoutLocalNameRefusesUnusableName()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();
    // "R.MEM/.." ends in "..", which gives an empty local name per the rows above.
    const QString message = raised([&] { client.download("R.MEM/..", QString()); });
    QVERIFY2(message.contains("No local file name"), qPrintable(message));
    QCOMPARE(log.events, QStringList{"failure:Download"});
    // Nothing is sent after USER and PASS, and nothing is written locally.
    QCOMPARE(server.commands().mid(2), QStringList());
    QCOMPARE(filesHere(), QStringList());
    QVERIFY(raised([&] { client.quit(); }).isNull());
}

// ---- delete, rename, quit --------------------------------------------------

void TestFtpClient::deleteAndRename_data()
{
    // Each row gives the server's files before and after, the commands sent after the log-in, and
    // the expected error; an empty error means success.
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("filesBefore");
    QTest::addColumn<QStringList>("filesAfter");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("error");

    QTest::newRow("delete") << CmdType::Delete << QStringList{} << QStringList{"VQD_G1.EXE"}
                            << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << QString();
    // Deleting a file the server does not have gets its 550.
    QTest::newRow("delete refused") << CmdType::Delete << QStringList{} << QStringList{}
                                    << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << "550";
    QTest::newRow("rename") << CmdType::Rename << QStringList{} << QStringList{"VQD.TMP"}
                            << QStringList{"VQD_G1.EXE"}
                            << QStringList{"RNFR VQD.TMP", "RNTO VQD_G1.EXE"} << QString();
    // With RNFR refused, RNTO is never sent.
    QTest::newRow("RNFR refused: no RNTO") << CmdType::Rename << QStringList{} << QStringList{}
                                           << QStringList{} << QStringList{"RNFR VQD.TMP"} << "550";
    // A refused RNTO leaves the file under its old name.
    QTest::newRow("RNTO refused") << CmdType::Rename
                                  << QStringList{"--reply", "RNTO=553 Name not allowed."}
                                  << QStringList{"VQD.TMP"} << QStringList{"VQD.TMP"}
                                  << QStringList{"RNFR VQD.TMP", "RNTO VQD_G1.EXE"}
                                  << "553 Name not allowed.";
}

void TestFtpClient::deleteAndRename()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, options);
    QFETCH(QStringList, filesBefore);
    QFETCH(QStringList, filesAfter);
    QFETCH(QStringList, sent);
    QFETCH(QString, error);

    FtpServerFixture server;
    QVERIFY2(server.start(options + QStringList{"--user", kAccount}),
             qPrintable(server.errorString()));
    for (const QString &name : filesBefore)
        QVERIFY(server.putFile(name, "x"));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();

    const QString message = raised([&] {
        if (type == CmdType::Delete)
            client.deleteFile("VQD_G1.EXE");
        else
            client.rename("VQD.TMP", "VQD_G1.EXE");
    });
    // The commands after USER and PASS, in order, against the server's folder contents.
    QCOMPARE(server.commands().mid(2), sent);
    QCOMPARE(QDir(server.rootPath()).entryList(QDir::Files), filesAfter);
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(log.events.isEmpty());
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(log.events, QStringList{"failure:" + EventLog::typeName(type)});
    }
    // Every row, refused ones included, leaves the session connected.
    QVERIFY(client.isConnected());
}

void TestFtpClient::quit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<int>("quitsSent");
    QTest::addColumn<QString>("error");

    QTest::newRow("QUIT answered 221") << QStringList{} << true << 1 << QString();
    // A 500 reply to QUIT still closes the connection, then the error is raised.
    QTest::newRow("QUIT answered 500: closed, then raised")
        << QStringList{"--reply", "QUIT=500 Bye, badly."} << true << 1 << "500 Bye, badly.";
    // A 301 reply is not a 2xx completion, so it is raised as well.
    QTest::newRow("QUIT answered 301: raised")
        << QStringList{"--reply", "QUIT=301 Odd."} << true << 1 << "301 Odd.";
    // Quit without a session sends nothing and raises nothing.
    QTest::newRow("not connected: nothing") << QStringList{} << false << 0 << QString();
}

void TestFtpClient::quit()
{
    QFETCH(QStringList, options);
    QFETCH(bool, connectFirst);
    QFETCH(int, quitsSent);
    QFETCH(QString, error);

    FtpServerFixture server;
    QVERIFY2(server.start(options + QStringList{"--user", kAccount}),
             qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    if (connectFirst)
        client.connectAndLogin();

    // Whatever QUIT is answered, the client ends disconnected and fires no signal, even in the
    // rows where quit raises.
    const QString message = raised([&] { client.quit(); });
    QVERIFY(!client.isConnected());
    QVERIFY(log.events.isEmpty());
    if (error.isEmpty())
        QVERIFY2(message.isNull(), qPrintable(message));
    else
        QVERIFY2(message.contains(error), qPrintable(message));
    // Quitting again finds nothing to close.
    QVERIFY(raised([&] { client.quit(); }).isNull());
    // A second quit sends nothing, so each row counts at most the one QUIT from the first call.
    QCOMPARE(server.commands("QUIT").size(), quitsSent);
}

void TestFtpClient::socketErrorOnControl_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("events");

    // A listing or download reports the socket error and then its failure event; delete and quit
    // report only the error.
    QTest::newRow("listing") << CmdType::NameList << QStringList{"error", "failure:NameList"};
    QTest::newRow("download") << CmdType::Download << QStringList{"error", "failure:Download"};
    QTest::newRow("delete: no failure event") << CmdType::Delete << QStringList{"error"};
    QTest::newRow("quit: no failure event") << CmdType::Quit << QStringList{"error"};
}

void TestFtpClient::socketErrorOnControl()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, events);

    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();
    // Closing the server under a logged-in client breaks the control connection before the call.
    server.stop();

    const QString message = raised([&] {
        switch (type) {
        case CmdType::NameList:
            client.nameList();
            break;
        case CmdType::Download:
            client.download("R.MEM", "r.mem");
            break;
        case CmdType::Delete:
            client.deleteFile("R.MEM");
            break;
        default:
            client.quit();
            break;
        }
    });
    QVERIFY(!message.isNull());
    QCOMPARE(log.events, events);
    // The error signal carries a positive errno-style code below 65536.
    QVERIFY(log.lastErrno > 0 && log.lastErrno < 65536);
    QVERIFY(!client.isConnected());
    // A download that fails on the control connection creates no local file.
    QVERIFY(!QFile::exists("r.mem"));
}

// ---- the exchange frame ----------------------------------------------------

void TestFtpClient::exchange_data()
{
    // "stepsBegun" marks how far the step function got; "sent" is the verbs the server saw from
    // the very first command.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ownError");
    QTest::addColumn<QStringList>("stepsBegun");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    const QStringList none;
    const QStringList refusedRetr{"--reply", "RETR=550 No such file."};
    const QStringList refusedQuit{"--reply", "QUIT=500 Bye, badly."};
    QTest::newRow("every step, then QUIT")
        << none << "RUR" << false << QStringList{"download", "delete"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "DELE", "QUIT"} << none << QString();
    // A refused step skips the remaining steps and still sends QUIT. The step's failure shows only
    // as its event; nothing is raised and the exchange reports it started.
    QTest::newRow("step refused: the rest skipped, QUIT sent")
        << refusedRetr << "RUR" << false << QStringList{"download"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << QStringList{"failure:Download"}
        << QString();
    // An exception of the step's own kind also skips the rest and sends QUIT. The exchange returns
    // normally and nothing escapes to the caller.
    QTest::newRow("an error of the caller's own: the rest skipped, QUIT sent")
        << none << "RUR" << true << QStringList{"download", "own"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << none << QString();
    // A refused log-in runs no step; the only QUIT is the one the log-in itself sends.
    QTest::newRow("log-in refused: no step, only the log-in's QUIT")
        << none << "wrong" << false << none << QStringList{"USER", "PASS", "QUIT"}
        << QStringList{"connectionFailed", "failure:Connect"} << QString();
    // A refused QUIT is raised only after every step has run.
    QTest::newRow("QUIT refused: raised after every step")
        << refusedQuit << "RUR" << false << QStringList{"download", "delete"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "DELE", "QUIT"} << none << "500 Bye, badly.";
    // When both fail, the QUIT's error is the one raised, after the step's failure event.
    QTest::newRow("step and QUIT refused: the QUIT's error raised")
        << (refusedRetr + refusedQuit) << "RUR" << false << QStringList{"download"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << QStringList{"failure:Download"}
        << "500 Bye, badly.";
}

void TestFtpClient::exchange()
{
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(bool, ownError);
    QFETCH(QStringList, stepsBegun);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    FtpServerFixture server;
    QVERIFY2(server.start(options + QStringList{"--user", kAccount}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("R.MEM", "record\r\n"));
    FtpClient client;
    EventLog log(client);
    // Aimed elsewhere: the exchange's own settings are the ones used.
    client.Host = QStringLiteral("127.0.0.9");
    client.UserID = QStringLiteral("Z");
    // Field order is host, port, time-out, user ID and password, as the checks at the end compare
    // them one by one.
    const FtpClient::Settings settings{server.address(), server.port(), 1500, "A", password};

    QStringList begun;
    bool started = false;
    // started stays false if exchange raises.
    const QString message = raised([&] {
        started = client.exchange(settings, [&] {
            begun << "download";
            client.download("R.MEM", "r.mem");
            if (ownError) {
                begun << "own";
                throw std::runtime_error("the window's own");
            }
            begun << "delete";
            client.deleteFile("R.MEM");
        });
    });
    QCOMPARE(begun, stepsBegun);
    QStringList verbs;
    for (const QString &line : server.commands())
        verbs << line.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(verbs, sent);
    QCOMPARE(log.events, events);
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(started);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
    }
    // Afterwards the client is disconnected and idle, and its properties hold the exchange's
    // settings.
    QVERIFY(!client.isConnected());
    QVERIFY(!client.isBusy());
    QCOMPARE(client.Host, settings.host);
    QCOMPARE(client.Port, int(settings.port));
    QCOMPARE(client.TimeOut, settings.timeOut);
    QCOMPARE(client.UserID, settings.userId);
    QCOMPARE(client.Password, settings.password);
}

void TestFtpClient::exchangeRefusedWhileBusy_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("during a step's wait") << "wait";
    QTest::newRow("between two steps") << "between";
    QTest::newRow("during a lone operation's wait") << "lone";
}

// A second exchange asked for while one runs (a click handled inside a wait)
// does nothing: no settings taken, no step run, nothing sent.
void TestFtpClient::exchangeRefusedWhileBusy()
{
    QFETCH(QString, when);

    FtpServerFixture server;
    // With the fixture's pacing of 1000 bytes per 0.1 s, the 5000-byte file takes about half a
    // second, so a timer at 150 ms fires inside the download's wait.
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    const QByteArray content = randomBytes(5000);
    QVERIFY(server.putFile("SLOW.MEM", content));
    FtpClient client;
    EventLog log(client);

    std::optional<bool> secondStarted;
    bool secondRan = false;
    const auto second = [&] {
        secondStarted = client.exchange({server.address(), server.port(), 2000, "B", "other"},
                                        [&] { secondRan = true; });
    };
    // For "wait" and "lone", the second exchange is started by a timer inside the download's wait;
    // for "between" it is called directly after the download finishes.
    if (when != QLatin1String("between"))
        QTimer::singleShot(150, &client, second);
    const auto steps = [&] {
        client.download("SLOW.MEM", "slow.mem");
        if (when == QLatin1String("between"))
            second();
    };
    // "lone" uses plain calls without exchange, to show that a single operation's wait also marks
    // the client busy.
    if (when == QLatin1String("lone")) {
        aim(client, server);
        client.connectAndLogin();
        steps();
        client.quit();
    } else {
        QVERIFY(client.exchange({server.address(), server.port(), 2000, "A", "RUR"}, steps));
    }
    // The second exchange returns false rather than raising, and its steps never run.
    QCOMPARE(secondStarted, std::optional<bool>(false));
    QVERIFY(!secondRan);
    // UserID is still "A": the refused exchange took none of its settings.
    QCOMPARE(client.UserID, QStringLiteral("A"));
    QCOMPARE(readAll("slow.mem"), content);
    // Only the first exchange logged in, and one QUIT ended the session.
    QCOMPARE(server.commands("USER"), QStringList{"USER A"});
    QCOMPARE(server.commands("QUIT").size(), 1);
    QVERIFY(log.events.isEmpty());
    QVERIFY(!client.isBusy());
}

// The window that owns the client goes while a step waits: the exchange
// touches nothing of it afterwards, and tells its caller so.
void TestFtpClient::clientDeletedDuringExchange()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("SLOW.MEM", randomBytes(5000)));
    // The QPointer becomes null when the client is deleted, so the checks can see that the
    // deletion happened.
    QPointer<FtpClient> client = new FtpClient;

    // Deleted at 150 ms, in the middle of the paced download's wait.
    QTimer::singleShot(150, [&] { delete client.data(); });
    bool rest = false;
    const QString message = raised([&] {
        client->exchange({server.address(), server.port(), 2000, "A", "RUR"}, [&] {
            client->download("SLOW.MEM", "slow.mem");
            rest = true;
        });
    });
    // The exchange raises a message about the deletion, runs no further step, sends no QUIT, and
    // leaves no file behind.
    QVERIFY(client.isNull());
    QVERIFY2(message.contains("deleted"), qPrintable(message));
    QVERIFY(!rest);
    QVERIFY(server.commands("QUIT").isEmpty());
    QCOMPARE(filesHere(), QStringList());
}

// ---- waiting ---------------------------------------------------------------

void TestFtpClient::exchangeOnPort21WithTenthOfASecond()
{
    // As the alibi reader talks to a module: port 21 of its own address,
    // 100 ms for each wait.
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", "B:RUR"}, "127.0.0.21", 21), qPrintable(server.errorString()));
    QCOMPARE(server.port(), quint16(21));
    QVERIFY(server.putFile("T47_0307.MEM", "record\r\n"));
    FtpClient client;
    EventLog log(client);
    client.Host = QStringLiteral("127.0.0.21");
    client.Port = 21;
    // 100 ms is the whole budget for each wait in this session, from the greeting to the QUIT.
    client.TimeOut = 100;
    client.UserID = QStringLiteral("B");
    client.Password = QStringLiteral("RUR");

    client.connectAndLogin();
    client.nameList();
    // An empty local name stores the download as T47_0307.MEM in the working folder.
    client.download("T47_0307.MEM", QString());
    client.deleteFile("T47_0307.MEM");
    client.quit();
    QCOMPARE(log.items, QList<QByteArray>{"T47_0307.MEM"});
    QCOMPARE(readAll("T47_0307.MEM"), QByteArray("record\r\n"));
    QVERIFY(!QFile::exists(server.filePath("T47_0307.MEM")));
    QVERIFY(log.events.isEmpty());
}

void TestFtpClient::unansweredCommandEndsInTime()
{
    FtpServerFixture server;
    // The fixture is told never to answer DELE.
    QVERIFY2(server.start({"--user", kAccount, "--silent", "DELE"}),
             qPrintable(server.errorString()));
    FtpClient client;
    EventLog log(client);
    aim(client, server, 300);
    client.connectAndLogin();

    // Only the DELE goes unanswered; the log-in before it completed normally.
    const QString message = raised([&] { client.deleteFile("X"); });
    // The wait for the reply to the command sent ended by its time-out.
    QCOMPARE(server.commands("DELE"), QStringList{"DELE X"});
    QVERIFY2(message.contains("did not answer within 300 ms"), qPrintable(message));
    QCOMPARE(log.events, QStringList{"failure:Delete"});
    // A late reply would answer the wrong command: the session is given up.
    QVERIFY(!client.isConnected());
}

void TestFtpClient::uploadToStalledServerEndsInTime()
{
    // The server takes the first kilobyte and then stops reading.
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:30"}),
             qPrintable(server.errorString()));
    // 16 MB is far more than the server takes before it stops reading, so the upload is still
    // sending when the stall starts.
    QVERIFY(writeFile("big.bin", randomBytes(16 * 1024 * 1024)));
    FtpClient client;
    EventLog log(client);
    aim(client, server, 300);
    client.connectAndLogin();

    const QString message = raised([&] { client.upload("big.bin", "BIG.BIN"); });
    QVERIFY2(message.contains("stalled: nothing for 300 ms"), qPrintable(message));
    QCOMPARE(log.events, QStringList{"failure:Upload"});
    // Only part of the file reached the server.
    QVERIFY(QFileInfo(server.filePath("BIG.BIN")).size() < 16 * 1024 * 1024);
}

void TestFtpClient::lineBreakInArgumentNeverSent()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount}), qPrintable(server.errorString()));
    QVERIFY(server.putFile("B", "keep"));
    FtpClient client;
    EventLog log(client);
    aim(client, server);

    // A CR LF in the password is refused before anything is sent, not even USER. The log-in raises
    // with "line break" and fires only failure:Connect, with no connectionFailed.
    client.Password = QStringLiteral("RUR\r\nDELE B");
    QVERIFY(raised([&] { client.connectAndLogin(); }).contains("line break"));
    QVERIFY(server.commands().isEmpty());

    client.Password = QStringLiteral("RUR");
    client.connectAndLogin();
    // The same check applies to command arguments. The message does not repeat the text after the
    // line break, and no DELE reaches the server.
    const QString message = raised([&] { client.deleteFile("A\r\nDELE B"); });
    QVERIFY2(message.contains("line break") && !message.contains("DELE B"), qPrintable(message));
    QCOMPARE(server.commands("DELE").size(), 0);
    QCOMPARE(log.events, (QStringList{"failure:Connect", "failure:Delete"}));
    // The session stays usable: an ordinary delete right afterwards goes through.
    QVERIFY(server.putFile("C", "x"));
    client.deleteFile("C");
    QCOMPARE(server.commands("DELE"), QStringList{"DELE C"});
}

void TestFtpClient::waitKeepsTimersRunningAndBoundsEachPause()
{
    // Twelve pieces, 100 ms apart: the whole transfer takes longer than the
    // time-out, each pause does not.
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    const QByteArray content = randomBytes(12000);
    QVERIFY(server.putFile("SLOW.MEM", content));
    FtpClient client;
    // 12000 bytes at the pace of 1000 bytes per 0.1 s take about 1.2 s. That is twice the 600 ms
    // time-out, yet each gap is far shorter.
    aim(client, server, 600);
    client.connectAndLogin();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer ticks about 30 times in 600 ms. Requiring at least 10 shows that the
    // download's wait lets the event loop run timers.
    timer.start(20);
    // A time-out's worth of time passes inside the download.
    bool outlasted = false;
    // Becomes true only if 600 ms pass while download is still running; the timer object is its
    // context.
    QTimer::singleShot(600, &timer, [&] { outlasted = true; });
    client.download("SLOW.MEM", "slow.mem");
    timer.stop();
    QVERIFY(outlasted);
    QCOMPARE(readAll("slow.mem"), content);
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void TestFtpClient::secondExchangeDuringWaitIsRefused()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    const QByteArray content = randomBytes(5000);
    QVERIFY(server.putFile("SLOW.MEM", content));
    FtpClient client;
    EventLog log(client);
    aim(client, server);
    client.connectAndLogin();

    // Clicks handled while the download waits.
    QStringList nested;
    // At 150 ms, inside the download's wait, each of the five calls raises "FTP client busy" and
    // does nothing.
    QTimer::singleShot(150, [&] {
        QVERIFY(client.isBusy());
        nested << raised([&] { client.connectAndLogin(); }) << raised([&] { client.nameList(); })
               << raised([&] { client.download("SLOW.MEM", "other.mem"); })
               << raised([&] { client.deleteFile("SLOW.MEM"); }) << raised([&] { client.quit(); });
    });
    client.download("SLOW.MEM", "slow.mem");
    QCOMPARE(nested, QStringList(5, QStringLiteral("FTP client busy")));
    QCOMPARE(readAll("slow.mem"), content);
    QVERIFY(!QFile::exists("other.mem"));
    QVERIFY(log.events.isEmpty());
    // Only the first download's PORT and RETR reached the server after the log-in.
    QCOMPARE(server.commands().mid(2).size(), 2); // PORT, RETR
    QVERIFY(client.isConnected());
    QVERIFY(!client.isBusy());
    client.quit();
}

void TestFtpClient::clientDeletedDuringWait()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", kAccount, "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("SLOW.MEM", randomBytes(5000)));
    QPointer<FtpClient> client = new FtpClient;
    aim(*client, server);
    client->connectAndLogin();

    // The client is deleted while download waits; the raised message reports the deletion, and
    // neither slow.mem nor any temporary file stays.
    QTimer::singleShot(150, [&] { delete client.data(); });
    const QString message = raised([&] { client->download("SLOW.MEM", "slow.mem"); });
    QVERIFY(client.isNull());
    QVERIFY2(message.contains("deleted"), qPrintable(message));
    // Nothing of the broken-off download stays behind.
    QCOMPARE(filesHere(), QStringList());
}

void TestFtpClient::dataConnectionOnlyFromServer()
{
    FtpDataChannel data(QHostAddress(QStringLiteral("127.0.0.21")));
    QVERIFY(data.listen(QHostAddress::LocalHost));
    // A PORT argument of six numbers: four address bytes, then the port as high byte and low byte.
    // For example "127,0,0,1,4,1" gives 4 * 256 + 1 = 1025.
    const QByteArray port = data.portArgument();
    QVERIFY(port.startsWith("127,0,0,1,"));
    const QList<QByteArray> parts = port.split(',');
    const quint16 number = quint16(parts[4].toUInt() * 256 + parts[5].toUInt());

    // Each socket is parented to the channel so it is deleted with it; binding a source address
    // lets the test choose where the connection appears to come from.
    const auto knock = [&](const char *from) {
        auto *socket = new QTcpSocket(&data);
        socket->bind(QHostAddress(QString::fromLatin1(from)));
        socket->connectToHost(QHostAddress::LocalHost, number);
        return socket;
    };
    // A connection from any address but the server's is closed by the channel, which stays
    // unconnected.
    QTcpSocket *stranger = knock("127.0.0.9");
    QTRY_COMPARE(stranger->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!data.isConnected());

    // The same connection from the server's address is kept.
    QTcpSocket *server = knock("127.0.0.21");
    QTRY_VERIFY(data.isConnected());
    server->write("bytes");
    server->disconnectFromHost();
    QByteArray got;
    // The comma expression reads whatever has arrived, then tests atEnd, so QTRY_VERIFY keeps
    // collecting until the peer has closed and every byte has been read.
    QTRY_VERIFY((got += data.readAll(), data.atEnd()));
    QCOMPARE(got, QByteArray("bytes"));
}

QTEST_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
