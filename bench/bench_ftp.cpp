// FTP client throughput: download and upload of one file against the
// fixture's server on loopback, each repeated, beside a bare QTcpSocket copy
// of the same bytes (same machine, same loopback) as the yardstick; and how
// long the client takes to give up on a server that stops answering, beside
// the time-out it was given.
//   bench_ftp [--megabytes N] [--runs N]
// Run inside scripts/netns.
#include "benchstats.h"
#include "errors.h"
#include "ftpclient.h"
#include "ftpserverfixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kGiveUpTimeoutMs = 300;

double mbPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

// The same bytes over one plain TCP connection on loopback, read in the
// same event-driven way: what the line itself gives.
qint64 bareCopyNs(const QByteArray &bytes)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket sender;
    QEventLoop loop;
    qint64 received = 0;
    QElapsedTimer clock;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *in = server.nextPendingConnection();
        QObject::connect(in, &QTcpSocket::readyRead, [&, in] {
            received += in->readAll().size();
            if (received >= bytes.size())
                loop.quit();
        });
    });
    clock.start();
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    sender.write(bytes);
    loop.exec();
    return clock.nsecsElapsed();
}

// Milliseconds from a command to the failure, against a server that takes the
// command and never answers it; -1 when the command did not fail.
double giveUpMs(FtpClient &client)
{
    client.connectAndLogin(); // the failure closes the session
    QElapsedTimer clock;
    clock.start();
    try {
        client.deleteFile("X");
    } catch (const PlatformError &) {
        return double(clock.nsecsElapsed()) / 1e6;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"megabytes", "file size", "N", "10"});
    parser.addOption({"runs", "repetitions", "N", "5"});
    parser.process(app);
    const int size = parser.value("megabytes").toInt() * 1024 * 1024;
    const int runs = parser.value("runs").toInt();

    QByteArray content(size, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (char &c : content)
        c = char(generator.bounded(256));

    FtpServerFixture server;
    if (!server.start({"--user", "A:RUR"})) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.putFile("BIG.MEM", content);
    QTemporaryDir local;
    {
        QFile up(local.filePath("up.bin"));
        up.open(QIODevice::WriteOnly);
        up.write(content);
    }

    FtpClient client;
    client.Host = server.address();
    client.Port = server.port();
    client.TimeOut = 5000;
    client.UserID = "A";
    client.Password = "RUR";
    client.connectAndLogin();

    QList<double> down, up, bare;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        client.download("BIG.MEM", local.filePath("down.bin"));
        down << mbPerSecond(size, clock.nsecsElapsed());
        clock.restart();
        client.upload(local.filePath("up.bin"), "UP.MEM");
        up << mbPerSecond(size, clock.nsecsElapsed());
        bare << mbPerSecond(size, bareCopyNs(content));
    }
    client.disconnect();

    QFile check(local.filePath("down.bin"));
    check.open(QIODevice::ReadOnly);
    if (check.readAll() != content || server.fileBytes("UP.MEM") != content) {
        std::fprintf(stderr, "transferred bytes differ\n");
        return 1;
    }
    const auto d = benchstats::summarize(down), u = benchstats::summarize(up),
               b = benchstats::summarize(bare);
    benchstats::printRow("ftp download (MB/s)", d, "MB/s");
    benchstats::printRow("ftp upload (MB/s)", u, "MB/s");
    benchstats::printRow("bare loopback copy (MB/s)", b, "MB/s");
    benchstats::printRatio("download / bare copy", d.median / b.median, "informational");

    FtpServerFixture silent;
    if (!silent.start({"--user", "A:RUR", "--silent", "DELE"})) {
        std::fprintf(stderr, "%s\n", qPrintable(silent.errorString()));
        return 1;
    }
    FtpClient waiting;
    waiting.Host = silent.address();
    waiting.Port = silent.port();
    waiting.TimeOut = kGiveUpTimeoutMs;
    waiting.UserID = "A";
    waiting.Password = "RUR";
    QList<double> giveUp;
    for (int i = 0; i < runs; ++i) {
        const double ms = giveUpMs(waiting);
        if (ms < 0) {
            std::fprintf(stderr, "the silent server's command did not fail\n");
            return 1;
        }
        giveUp << ms;
    }
    const auto g = benchstats::summarize(giveUp);
    benchstats::printRow("ftp gives up on a silent server (ms)", g, "ms");
    benchstats::printRatio("give-up time / time-out", g.median / kGiveUpTimeoutMs,
                           "at least 1, about 1");
    return 0;
}
