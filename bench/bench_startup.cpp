// Start-up: from starting a program to its main window shown, measured from
// outside as the time until the discovery "F0" that the window sends when it
// is first shown reaches the discovery address. The service tool runs beside
// a minimal widgets program that shows one group box with a label
// (minimalwidget), measured the same way;
// the two alternate, so both see the same machine load and file cache.
//   bench_startup [--runs N] [--warmup N] [--tool PATH] [--baseline PATH]
// Run inside scripts/netns with QT_QPA_PLATFORM=offscreen, VQD_LOCAL_IP=127.0.0.1.
#include "benchstats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace {

constexpr int kTimeoutMs = 15000;

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(what));
    std::exit(1);
}

// Milliseconds from start to the first "F0" on the discovery socket.
double timeToShown(QUdpSocket &discovery, const QString &program)
{
    while (discovery.hasPendingDatagrams())
        discovery.readDatagram(nullptr, 0);

    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    qint64 elapsedNs = -1;
    QElapsedTimer timer;
    const auto connection = QObject::connect(&discovery, &QUdpSocket::readyRead, [&] {
        while (discovery.hasPendingDatagrams()) {
            QByteArray data(64, Qt::Uninitialized);
            data.truncate(qMax<qint64>(0, discovery.readDatagram(data.data(), data.size())));
            if (data == "F0" && elapsedNs < 0) {
                elapsedNs = timer.nsecsElapsed();
                loop.quit();
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start();
    process.start();
    timeout.start(kTimeoutMs);
    loop.exec();
    QObject::disconnect(connection);
    process.kill();
    process.waitForFinished();
    if (elapsedNs < 0)
        die(QStringLiteral("%1 never showed its window").arg(program));
    return double(elapsedNs) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"runs", "Timed starts of each program.", "n", "20"});
    parser.addOption({"warmup", "Untimed starts of each program first.", "n", "2"});
    parser.addOption({"tool", "The service tool.", "path", QDir(bin).filePath("VQD_en")});
    parser.addOption(
        {"baseline", "The minimal widgets program.", "path", QDir(bin).filePath("minimalwidget")});
    parser.process(app);
    const int runs = parser.value("runs").toInt();
    const int warmup = parser.value("warmup").toInt();

    const QString local = qEnvironmentVariable("VQD_LOCAL_IP");
    // The programs under test send their discovery to this address's .255.
    if (!local.startsWith(QLatin1String("127.")))
        die(QStringLiteral("set VQD_LOCAL_IP to a loopback address (127.0.0.1)"));
    QUdpSocket discovery;
    const QHostAddress address(local.left(local.lastIndexOf(QLatin1Char('.')) + 1) +
                               QStringLiteral("255"));
    if (!discovery.bind(address, 187,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        die(QStringLiteral("cannot bind %1:187 (run inside scripts/netns)")
                .arg(address.toString()));

    QList<double> toolTimes;
    QList<double> baseTimes;
    for (int i = 0; i < warmup + runs; ++i) {
        const double t = timeToShown(discovery, parser.value("tool"));
        const double b = timeToShown(discovery, parser.value("baseline"));
        if (i >= warmup) {
            toolTimes << t;
            baseTimes << b;
        }
    }
    const benchstats::Summary toolStats = benchstats::summarize(toolTimes);
    const benchstats::Summary baseStats = benchstats::summarize(baseTimes);
    benchstats::printRow("start-up: VQD_en to main window shown", toolStats, "ms");
    benchstats::printRow("start-up: minimal program with text", baseStats, "ms");
    benchstats::printRatio("start-up median, tool / minimal", toolStats.median / baseStats.median,
                           "<= 1.35");
    return 0;
}
