// The UDP component on a technician's desktop PC: a look-up that gave up does
// not hold the program at its exit.
#include "eventwait.h"
#include "hostlookup.h"
#include "loopbackonly.h"
#include "silentresolver.h"
#include "udpcomponent.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

class TestLocalAddress : public QObject {
    Q_OBJECT
private slots:
    void lookupThatGaveUpDoesNotHoldTheExit();
};

// Closing the program right after a look-up that ran into its bound: the
// resolver would keep its question open for 30 s, and the program is gone
// long before.
void TestLocalAddress::lookupThatGaveUpDoesNotHoldTheExit()
{
    if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs root and unshare for a resolver configuration of its own");
    if (!onlyLoopbackIsUp())
        QSKIP("needs the loopback-only test namespace: the queries must stay on this machine");
    SilentResolver resolver;
    QVERIFY(resolver.start());
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VQD_EXIT_PROBE"), QStringLiteral("module.lan"));
    env.remove(QStringLiteral("VQD_LOCAL_IP"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral("unshare"),
                resolver.isolate(QCoreApplication::applicationFilePath()));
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
    if (!qEnvironmentVariableIsEmpty("VQD_EXIT_PROBE"))
        return exitProbe(qEnvironmentVariable("VQD_EXIT_PROBE"));
    TestLocalAddress test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_localaddress.moc"
