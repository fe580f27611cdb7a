// The UDP component on a technician's desktop PC: the discovery goes to the
// PC's network even where the host name maps to a loopback address, a port the
// user may not bind is reported once, and a look-up that gave up does not hold
// the program at its exit.
#include "eventwait.h"
#include "guard.h"
#include "hostlookup.h"
#include "scripteddialogs.h"
#include "silentresolver.h"
#include "udpcomponent.h"

#include <QApplication>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <cstdio>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Takes CAP_NET_BIND_SERVICE out of this thread's effective set while it
// lives, so a bind below 1024 meets the kernel's refusal an ordinary user
// meets. Nothing to take when the process never had it.
class WithoutPortRight {
public:
    WithoutPortRight()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
        dropped[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
        m_ok = ::syscall(SYS_capset, &m_header, dropped) == 0;
    }
    ~WithoutPortRight()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok || ::getuid() != 0; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

} // namespace

class TestLocalAddress : public QObject {
    Q_OBJECT
private slots:
    void discoveryReachesThePcsNetwork_data();
    void discoveryReachesThePcsNetwork();
    void refusedPortIsReportedOnce();
    void lookupThatGaveUpDoesNotHoldTheExit();
};

void TestLocalAddress::discoveryReachesThePcsNetwork_data()
{
    // Each row runs the real service tool in a network, mount and host-name
    // namespace of its own: "links" sets up its interfaces (lo is up), "hosts"
    // is its hosts file, its host name is vqd-pc, and its resolver has no
    // server. "F0" is caught on port 187 on every address.
    QTest::addColumn<QString>("links");
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("pinned"); // VQD_LOCAL_IP, when not empty
    QTest::addColumn<QString>("arrived");

    const QString card = QStringLiteral("ip link add v0 type veth peer name v1 && "
                                        "ip addr add 10.77.0.1/24 brd + dev v0 && "
                                        "ip link set v0 up && ip link set v1 up");
    const QString secondCard = QStringLiteral(" && ip link add v2 type veth peer name v3 && "
                                              "ip addr add 10.88.0.5/24 brd + dev v2 && "
                                              "ip link set v2 up && ip link set v3 up");
    const QString loopbackName = QStringLiteral("127.0.1.1 vqd-pc\n");

    QTest::newRow("name on loopback: the network card's address")
        << card << loopbackName << ""
        << "F0 to 10.77.0.255 from port 186";
    QTest::newRow("name on a network: it stands, not the first card")
        << card + secondCard << "10.88.0.5 vqd-pc\n"
        << ""
        << "F0 to 10.88.0.255 from port 186";
    QTest::newRow("name on loopback and on a network: the network one")
        << card + secondCard << loopbackName + "10.88.0.5 vqd-pc\n"
        << ""
        << "F0 to 10.88.0.255 from port 186";
    QTest::newRow("name on loopback, no network card: the name's address")
        << "true" << loopbackName << ""
        << "F0 to 127.0.1.255 from port 186";
    QTest::newRow("a card that is down does not count")
        << card + " && ip link set v0 down" << loopbackName << ""
        << "F0 to 127.0.1.255 from port 186";
    QTest::newRow("a card that cannot broadcast does not count")
        << "ip tuntap add tun0 mode tun && ip addr add 10.99.0.1/24 dev tun0 && "
           "ip link set tun0 up && " +
               card
        << loopbackName << ""
        << "F0 to 10.77.0.255 from port 186";
    QTest::newRow("name unknown: the network card's address") << card << "127.0.0.1 localhost\n"
                                                              << ""
                                                              << "F0 to 10.77.0.255 from port 186";
    QTest::newRow("the pinned address wins") << card << loopbackName << "127.0.0.1"
                                             << "F0 to 127.0.0.255 from port 186";
}

void TestLocalAddress::discoveryReachesThePcsNetwork()
{
    QFETCH(QString, links);
    QFETCH(QString, hosts);
    QFETCH(QString, pinned);
    QFETCH(QString, arrived);
    if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs root and unshare for namespaces of its own");
    QTemporaryDir dir;
    QFile hostsFile(dir.filePath(QStringLiteral("hosts")));
    QVERIFY(hostsFile.open(QIODevice::WriteOnly));
    hostsFile.write(hosts.toLatin1());
    hostsFile.close();
    QFile resolvConf(dir.filePath(QStringLiteral("resolv.conf")));
    QVERIFY(resolvConf.open(QIODevice::WriteOnly));
    resolvConf.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    resolvConf.close();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VQD_DISCOVERY_PROBE"), QStringLiteral("1"));
    if (pinned.isEmpty())
        env.remove(QStringLiteral("VQD_LOCAL_IP"));
    else
        env.insert(QStringLiteral("VQD_LOCAL_IP"), pinned);
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A network namespace of the row's own: its links go with it, and nothing
    // sent in it can leave the machine.
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("--uts"),
                 QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                 QStringLiteral("-c"),
                 QStringLiteral("set -e; ip link set lo up; %1; "
                                "mount --bind \"$0\" /etc/hosts; "
                                "mount --bind \"$1\" /etc/resolv.conf; hostname vqd-pc; "
                                "exec \"$2\"")
                     .arg(links),
                 hostsFile.fileName(), resolvConf.fileName(),
                 QCoreApplication::applicationFilePath()});
    QVERIFY(probe.waitForStarted());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), arrived);
}

// The probe of discoveryReachesThePcsNetwork: listens on port 187, starts the
// service tool and reports the first datagram.
int discoveryProbe()
{
    QUdpSocket listener;
    if (!listener.bind(QHostAddress::AnyIPv4, 187,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        say(QStringLiteral("cannot listen on port 187"));
        return 1;
    }
    QString bin = qEnvironmentVariable("VQD_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.setStandardOutputFile(QProcess::nullDevice());
    EventWait wait(20000);
    QString heard = QStringLiteral("nothing arrived");
    QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
        const QNetworkDatagram d = listener.receiveDatagram();
        heard = QStringLiteral("%1 to %2 from port %3")
                    .arg(QString::fromLatin1(d.data()), d.destinationAddress().toString())
                    .arg(d.senderPort());
        wait.done();
    });
    tool.start(bin + QStringLiteral("/VQD_en"), {});
    wait.exec();
    tool.kill();
    tool.waitForFinished(5000);
    say(heard);
    return 0;
}

// Ports 186 and 187 are below 1024. A user without the right to bind them
// sends from a port the system picks, where no reply can find the tool: the
// error box says so once per run, naming the port and what grants the right,
// and the datagram still goes out. A port in use is no such matter.
void TestLocalAddress::refusedPortIsReportedOnce()
{
    ScriptedDialogs dialogs;
    UdpComponent udp;
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    udp.setLocalPort(holder.localPort());
    QCOMPARE(dialogs.messages.size(), 0);

    QUdpSocket module;
    QVERIFY(module.bind(QHostAddress::LocalHost, 0));
    {
        WithoutPortRight ordinaryUser;
        QVERIFY2(ordinaryUser.ok(), "cannot take the right to bind low ports away");
        udp.setLocalPort(187);
        udp.setLocalPort(186);
        udp.setLocalPort(187);
    }
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Error);
    QCOMPARE(dialogs.messages[0].title, applicationTitle());
    QCOMPARE(dialogs.messages[0].text,
             QStringLiteral("UDP port 187 cannot be used: this user may not bind ports below "
                            "1024, so replies to the port do not arrive. An administrator grants "
                            "the program the right with \"setcap cap_net_bind_service=+ep ") +
                 QCoreApplication::applicationFilePath() + QStringLiteral("\""));

    udp.RemoteHost = QStringLiteral("127.0.0.1");
    udp.RemotePort = module.localPort();
    udp.send("0501;F8");
    QTRY_VERIFY(module.hasPendingDatagrams());
    const QNetworkDatagram d = module.receiveDatagram();
    QCOMPARE(d.data(), QByteArray("0501;F8"));
    QVERIFY(d.senderPort() != 187);
    QCOMPARE(dialogs.messages.size(), 1);
}

// Closing the program right after a look-up that ran into its bound: the
// resolver would keep its question open for 30 s, and the program is gone
// long before.
void TestLocalAddress::lookupThatGaveUpDoesNotHoldTheExit()
{
    if (const QString why = SilentResolver::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SilentResolver resolver;
    QVERIFY(resolver.start());
    QProcess probe;
    resolver.startProbe(probe, QStringLiteral("VQD_EXIT_PROBE"), QStringLiteral("module.lan"));
    QVERIFY(probe.waitForStarted());
    QString said;
    connect(&probe, &QProcess::readyReadStandardOutput, this,
            [&] { said += QString::fromUtf8(probe.readAllStandardOutput()); });
    QTRY_COMPARE_WITH_TIMEOUT(said, QStringLiteral("gave up: \n"), 20000);
    QVERIFY2(resolver.queries() > 0, "the probe's look-ups never reached the silent resolver");
    // Well short of the resolver's 30 s: the exit waits for no look-up.
    const bool ended = probe.state() == QProcess::NotRunning || probe.waitForFinished(10000);
    if (!ended) {
        probe.kill();
        probe.waitForFinished(5000);
    }
    QVERIFY2(ended, "the program was still there 10 s after its look-up gave up");
    QCOMPARE(probe.exitCode(), 0);
}

// The probe of lookupThatGaveUpDoesNotHoldTheExit: a look-up of the module's
// name and of the PC's own, both giving up, then the program ends as a closed
// window ends it.
int exitProbe(const QString &name)
{
    QTimer::singleShot(0, qApp, [name] {
        const QHostAddress module = hostlookup::lookupIPv4(name);
        say(QStringLiteral("gave up: ") + module.toString() + localHostAddress());
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("VQD_DISCOVERY_PROBE"))
        return discoveryProbe();
    if (!qEnvironmentVariableIsEmpty("VQD_EXIT_PROBE"))
        return exitProbe(qEnvironmentVariable("VQD_EXIT_PROBE"));
    TestLocalAddress test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_localaddress.moc"
