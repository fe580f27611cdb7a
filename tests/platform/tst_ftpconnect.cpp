// The FTP client's connect and log-in against a real server, and how it
// fails when there is no server to be had.
#include "errors.h"
#include "ftpclient.h"
#include "ftpserverfixture.h"

#include <QTcpServer>
#include <QtTest>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A free loopback port with nobody listening on it.
quint16 deadPort()
{
    // The listener takes any free port and closes when probe goes out of scope on return, so the
    // number handed back names a loopback port where nothing listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Each _data slot builds rows, and QtTest runs the slot of the same name once per row, fetching
// that row's columns with QFETCH.
class TestFtpConnect : public QObject {
    Q_OBJECT

private slots:
    void login_data();
    void login();
    void connectFailures_data();
    void connectFailures();
    void lineBreakInAccountNeverSent_data();
    void lineBreakInAccountNeverSent();
};

void TestFtpConnect::login_data()
{
    // The options go to the fixture's server; sent lists the commands the server recorded, in
    // order, with the password shown masked as "PASS ***".
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("error");

    const QStringList none;
    // An empty host leaves the fixture's own host in place; the next row names localhost instead,
    // so the client must look it up.
    QTest::newRow("password accepted")
        << none << QString() << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    QTest::newRow("host name resolved")
        << none << "localhost"
        << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    // Per the row, the server answers USER with 230, and the client takes that as logged in
    // without sending PASS.
    QTest::newRow("USER answered 230: no PASS")
        << QStringList{"--user", "B:*"} << QString() << "B"
        << "RUR" << true << QStringList{"USER B"} << QString();
    // Only "220 Ready", with the code at the start of a line and a space after it, ends the
    // greeting; "220-220 not yet" and the indented " 220 nor this" count as more lines of it.
    QTest::newRow("multi-line greeting")
        << QStringList{"--greeting", "220-Welcome\\n220-220 not yet\\n 220 nor this\\n220 Ready"}
        << QString() << "A"
        << "RUR" << true << QStringList{"USER A", "PASS ***"} << QString();
    // A wrong password draws the server's 530; the client sends QUIT before raising.
    QTest::newRow("PASS refused") << none << QString() << "A"
                                  << "wrong" << false << QStringList{"USER A", "PASS ***", "QUIT"}
                                  << "530";
    QTest::newRow("USER refused") << QStringList{"--reply", "USER=530 Not you."} << QString() << "A"
                                  << "RUR" << false << QStringList{"USER A", "QUIT"}
                                  << "530 Not you.";
    // 400 neither asks for a password nor refuses the log-in, so the client counts itself logged
    // in with USER alone.
    QTest::newRow("USER answered 400: no refusal, no PASS")
        << QStringList{"--reply", "USER=400 Odd."} << QString() << "A"
        << "RUR" << true << QStringList{"USER A"} << QString();
    // From 401 up, a USER reply refuses the log-in, and QUIT follows.
    QTest::newRow("USER answered 401: refused")
        << QStringList{"--reply", "USER=401 Not now."} << QString() << "A"
        << "RUR" << false << QStringList{"USER A", "QUIT"} << "401 Not now.";
    // A refused greeting sends nothing at all, not even QUIT.
    QTest::newRow("greeting refuses")
        << QStringList{"--greeting", "421 Too many users."} << QString() << "A"
        << "RUR" << false << QStringList{} << "421 Too many users.";
}

void TestFtpConnect::login()
{
    QFETCH(QStringList, options);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, sent);
    QFETCH(QString, error);

    FtpSessionFixture s;
    // Login::Later starts the server and sets up the client without logging in, so the
    // connectAndLogin below is the first.
    QVERIFY2(s.open(options, FtpSessionFixture::Login::Later), qPrintable(s.errorString()));
    if (!host.isEmpty())
        s.client.Host = host;
    s.client.UserID = user;
    s.client.Password = password;

    // raisedBy gives a null string when the call raises nothing, and the error's message
    // otherwise.
    const QString message = raisedBy([&] { s.client.connectAndLogin(); });
    QCOMPARE(s.client.isConnected(), loggedIn);
    QCOMPARE(s.server.commands(), sent);
    if (loggedIn) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(s.log.events.isEmpty());
        // Connected already: nothing more goes out.
        QVERIFY(raisedBy([&] { s.client.connectAndLogin(); }).isNull());
        QCOMPARE(s.server.commands(), sent);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
        // The refusal's message never carries the password, such as "wrong" in the PASS-refused
        // row.
        QVERIFY(!message.contains(password));
        // A failed log-in reports the lost connection first, then the failed Connect operation.
        QCOMPARE(s.log.events, (QStringList{"connectionFailed", "failure:Connect"}));
    }
}

void TestFtpConnect::connectFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    // deadPort() runs when the row is built; the int cast matches the column type.
    QTest::newRow("nobody listening")
        << "127.0.0.1" << int(deadPort()) << QStringList{"connectionFailed", "failure:Connect"}
        << "refused";
    QTest::newRow("connection not made in time")
        << "127.0.0.1" << -1 << QStringList{"connectionFailed", "failure:Connect"}
        << "not made within 300 ms";
    QTest::newRow("greeting never comes")
        << "127.0.0.1" << -2 << QStringList{"connectionFailed", "failure:Connect"}
        << "did not answer within 300 ms";
    // An empty expected error matches any message, since every string contains the empty one; the
    // event here is "error" rather than "connectionFailed".
    QTest::newRow("no socket to be had: a socket error")
        << "127.0.0.1" << -3 << QStringList{"error", "failure:Connect"} << "";
    // The .invalid top-level domain is reserved and never resolves, so only the Connect failure is
    // logged.
    QTest::newRow("unresolvable host")
        << "nohost.invalid" << 21 << QStringList{"failure:Connect"} << "not found";
    // An empty host fails the same way as a host that cannot be found.
    QTest::newRow("empty host") << "" << 21 << QStringList{"failure:Connect"} << "not found";
}

void TestFtpConnect::connectFailures()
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
    if (port == -1) {
        // Binding to port 0 lets the system pick a free port, which getsockname then reads back
        // into addr.
        fullBacklog = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        QVERIFY(::bind(fullBacklog, reinterpret_cast<sockaddr *>(&addr), len) == 0);
        // With a backlog of 0, the three connects below fill the queue, so the client's own
        // handshake is left pending.
        QVERIFY(::listen(fullBacklog, 0) == 0);
        QVERIFY(::getsockname(fullBacklog, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
        port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, so each connect returns at once instead of holding the test while its
            // handshake stays unfinished.
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(s, reinterpret_cast<sockaddr *>(&addr), len);
            queued << s;
        }
    } else if (port == -2) {
        // This listener never sends a greeting, so the client's wait for one runs into the
        // time-out.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
    }

    FtpClient client;
    FtpEventLog log(client);
    client.Host = host;
    // -3 is no port: the client is aimed at 21 and fails before it has a socket.
    client.Port = port == -3 ? 21 : port;
    // Short: these servers never answer, so the time-out is what ends the wait.
    client.TimeOut = 300ms;
    // The old limit is kept so it can be restored once the call is over.
    rlimit limit{};
    QList<int> hoard;
    if (port == -3) {
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        rlimit low = limit;
        // A soft limit of 256 keeps the dup loop short; the loop ends when dup fails with no
        // descriptor left.
        low.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        for (int fd; (fd = ::dup(0)) >= 0;)
            hoard << fd;
    }
    // The message tells how the wait ended: by the refusal, or by the
    // client's own time-out.
    const QString message = raisedBy([&] { client.connectAndLogin(); });
    // The hoard is freed and the limit restored before any check, so a failing QVERIFY cannot
    // return and leave the process without descriptors.
    for (int fd : hoard)
        ::close(fd);
    if (port == -3)
        ::setrlimit(RLIMIT_NOFILE, &limit);
    // Compared without regard to case, so "Refused" in the message matches "refused".
    QVERIFY2(message.contains(error, Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(log.events, events);
    QVERIFY(!client.isConnected());

    for (int s : queued)
        ::close(s);
    if (fullBacklog >= 0)
        ::close(fullBacklog);
}

void TestFtpConnect::lineBreakInAccountNeverSent_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("in the password") << "A"
                                     << "RUR\r\nDELE B";
    QTest::newRow("line feed alone in the password") << "A"
                                                     << "RUR\nDELE B";
    QTest::newRow("in the user name") << "A\r\nDELE B"
                                      << "RUR";
}

// Neither reaches the wire, not even the USER before a bad password, and the
// message does not show it: it may be a password.
void TestFtpConnect::lineBreakInAccountNeverSent()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    FtpSessionFixture s;
    QVERIFY2(s.open({}, FtpSessionFixture::Login::Later), qPrintable(s.errorString()));
    // With B on the server, a DELE B smuggled into the command stream would show up as B gone.
    QVERIFY(s.server.putFile("B", "keep"));
    s.client.UserID = user;
    s.client.Password = password;
    const QString message = raisedBy([&] { s.client.connectAndLogin(); });
    QVERIFY2(message.contains("line break") && !message.contains("DELE B"), qPrintable(message));
    // Not even USER reaches the server.
    QVERIFY(s.server.commands().isEmpty());
    // Unlike a refused log-in, no connectionFailed event comes before the Connect failure.
    QCOMPARE(s.log.events, QStringList{"failure:Connect"});
    QVERIFY(!s.client.isConnected());
    QCOMPARE(s.server.fileBytes("B"), QByteArray("keep"));
}

// QTEST_MAIN builds a main that creates the application object and runs every private slot of the
// class, each data-driven one once per row.
QTEST_MAIN(TestFtpConnect)
#include "tst_ftpconnect.moc"
