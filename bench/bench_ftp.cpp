// FTP client: whole exchanges (connect, log in, one transfer, QUIT answered),
// timed inside this process, beside curl's whole run in active mode against the
// same server; then raw throughput beside a bare QTcpSocket copy of the same
// bytes. Each kind alternates with its yardstick, so both see the same load.
// Last, how long the client takes to give up on a server that stops answering,
// beside the time-out it was given.
//   bench_ftp [--runs N] [--only TEXT] [--megabytes N] [--throughput-runs N] [--curl PATH]
// Run inside scripts/netns: curl talks only to the fixture on 127.0.0.1.
#include "benchstats.h"
#include "errors.h"
#include "ftpclient.h"
#include "ftpserverfixture.h"
#include "testfiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kListingNames = 10000;
constexpr int kGiveUpTimeoutMs = 300;

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "bench_ftp: %s\n", qPrintable(what));
    std::exit(1);
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(1);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

void put(const QString &path, const QByteArray &bytes)
{
    if (!writeFile(path, bytes))
        die(QStringLiteral("cannot write %1").arg(path));
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// curl's whole run, from spawn to exit, with its output to a file or nowhere.
double curlMs(const QString &curl, const QStringList &args, const QString &out = QString())
{
    QList<QByteArray> storage{curl.toLocal8Bit()};
    for (const QString &a : args)
        storage << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray target = out.isEmpty() ? QByteArray("/dev/null") : out.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, target.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        die(QStringLiteral("cannot start %1").arg(curl));
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(clock);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(QStringLiteral("curl %1 failed (status %2)").arg(args.join(' ')).arg(status));
    return ms;
}

// Milliseconds to write bytes into a new file and force them to disk, as a
// download kept safe on disk must before it replaces the old copy: the disk's
// own floor for that download (curl neither syncs nor overlaps the two).
double diskWriteMs(const QByteArray &bytes, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        die(QStringLiteral("cannot write %1").arg(path));
    const double ms = msSince(clock);
    QFile::remove(path);
    return ms;
}

// One exchange as a window runs it: connect and log in, the operation, QUIT.
double exchangeMs(const FtpServerFixture &server, const std::function<void(FtpClient &)> &op)
{
    FtpClient client;
    client.Host = server.address();
    client.Port = server.port();
    client.TimeOut = 5000;
    client.UserID = QStringLiteral("A");
    client.Password = QStringLiteral("RUR");
    QElapsedTimer clock;
    clock.start();
    client.connectAndLogin();
    op(client);
    client.quit();
    return msSince(clock);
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

double mbPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

void exchanges(const QString &curl, int runs, const QString &only)
{
    const QByteArray small = randomBytes(1 << 20);
    const QByteArray big = randomBytes(64 << 20);
    FtpServerFixture files;
    FtpServerFixture names;
    // A server that leaves Nagle's algorithm on for its replies, as an
    // embedded one may.
    FtpServerFixture nagle;
    if (!files.start({"--user", "A:RUR"}) || !names.start({"--user", "A:RUR"}) ||
        !nagle.start({"--user", "A:RUR", "--nagle"}))
        die(files.errorString() + names.errorString() + nagle.errorString());
    files.putFile(QStringLiteral("ONE.MEM"), small);
    nagle.putFile(QStringLiteral("ONE.MEM"), small);
    files.putFile(QStringLiteral("BIG.MEM"), big);
    for (int i = 0; i < kListingNames; ++i)
        names.putFile(QStringLiteral("T47_%1.MEM").arg(i, 5, 10, QLatin1Char('0')), {});
    QTemporaryDir local;
    const QString up = local.filePath(QStringLiteral("up.bin"));
    put(up, big);
    const QString down = local.filePath(QStringLiteral("down.bin"));

    const auto url = [](const FtpServerFixture &s, const QString &name) {
        return QStringLiteral("ftp://%1:%2/%3").arg(s.address()).arg(s.port()).arg(name);
    };
    const QStringList common{"-s", "-S", "-P", "127.0.0.1", "-u", "A:RUR"};

    // Each kind: our exchange, curl's run, and a check of what arrived. Before
    // each run the last run's copy goes (untimed), so every run makes its file
    // afresh and none pays for emptying a big one.
    struct Row {
        const char *label;
        const char *curlLabel;
        const char *ratioLabel;
        std::function<double()> ours;
        std::function<double()> theirs;
        std::function<bool()> check;
        // A download's bytes: our client has them on disk before the file
        // takes the place of the old one, so the disk's time for them is a
        // floor of its own beside curl's run.
        const QByteArray *stored = nullptr;
    };
    const QString upName = QStringLiteral("UP.MEM");
    int listed = 0;
    QList<Row> rows{
        {"ftp exchange: 1 MiB get", "curl -P: 1 MiB get", "1 MiB get, exchange / curl",
         [&] { return exchangeMs(files, [&](FtpClient &c) { c.download("ONE.MEM", down); }); },
         [&] {
             return curlMs(curl, common + QStringList{"-o", down, url(files, "ONE.MEM")});
         },
         [&] { return readAll(down) == small; }, &small},
        {"ftp exchange: 1 MiB get, Nagle server", "curl -P: 1 MiB get, Nagle server",
         "1 MiB get, Nagle server, exchange / curl",
         [&] { return exchangeMs(nagle, [&](FtpClient &c) { c.download("ONE.MEM", down); }); },
         [&] {
             return curlMs(curl, common + QStringList{"-o", down, url(nagle, "ONE.MEM")});
         },
         [&] { return readAll(down) == small; }, &small},
        {"ftp exchange: 64 MiB get", "curl -P: 64 MiB get", "64 MiB get, exchange / curl",
         [&] { return exchangeMs(files, [&](FtpClient &c) { c.download("BIG.MEM", down); }); },
         [&] {
             return curlMs(curl, common + QStringList{"-o", down, url(files, "BIG.MEM")});
         },
         [&] { return readAll(down) == big; }, &big},
        {"ftp exchange: 64 MiB put", "curl -P: 64 MiB put", "64 MiB put, exchange / curl",
         [&] { return exchangeMs(files, [&](FtpClient &c) { c.upload(up, upName); }); },
         [&] {
             return curlMs(curl, common + QStringList{"-T", up, url(files, upName)});
         },
         [&] { return files.fileBytes(upName) == big; }},
        {"ftp exchange: 10,000-name NLST", "curl -P: 10,000-name NLST",
         "10,000-name NLST, exchange / curl",
         [&] {
             listed = 0;
             return exchangeMs(names, [&](FtpClient &c) {
                 QObject::connect(&c, &FtpClient::listItem, [&] { ++listed; });
                 c.nameList();
             });
         },
         [&] {
             const double ms = curlMs(curl, common + QStringList{"-l", url(names, "")}, down);
             listed = int(readAll(down).count('\n'));
             return ms;
         },
         [&] { return listed == kListingNames; }},
    };
    rows.removeIf([&](const Row &row) { return !QString::fromUtf8(row.label).contains(only); });

    const auto fresh = [&] {
        QFile::remove(down);
        QFile::remove(files.filePath(upName));
    };
    QList<double> login;
    QList<QList<double>> oursMs(rows.size()), theirsMs(rows.size()), diskMs(rows.size());
    // One untimed round first: the server's and the file cache's start.
    for (int i = -1; i < runs; ++i) {
        const double loginMs = exchangeMs(files, [](FtpClient &) {});
        if (i >= 0)
            login << loginMs;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const Row &row = rows.at(r);
            fresh();
            const double ours = row.ours();
            if (!row.check())
                die(QStringLiteral("%1: wrong result").arg(row.label));
            fresh();
            const double theirs = row.theirs();
            if (!row.check())
                die(QStringLiteral("%1: wrong result").arg(row.curlLabel));
            const double disk = row.stored ? diskWriteMs(*row.stored, down + ".disk") : 0;
            if (i >= 0) {
                oursMs[r] << ours;
                theirsMs[r] << theirs;
                diskMs[r] << disk;
            }
        }
    }
    benchstats::printRow("ftp log-in alone (connect to QUIT answered)",
                         benchstats::summarize(login), "ms");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        const auto o = benchstats::summarize(oursMs.at(r));
        const auto c = benchstats::summarize(theirsMs.at(r));
        benchstats::printRow(row.label, o, "ms");
        benchstats::printRow(row.curlLabel, c, "ms");
        benchstats::printRatio(row.ratioLabel, o.median / c.median, "<= 1.0");
        if (row.stored) {
            const auto d = benchstats::summarize(diskMs.at(r));
            const QByteArray label =
                QByteArray(row.label).replace("ftp exchange", "disk write + sync");
            benchstats::printRow(label.constData(), d, "ms");
            benchstats::printRatio(
                (QByteArray(row.ratioLabel) + " or disk, whichever is slower").constData(),
                o.median / std::max(c.median, d.median), "<= 1.0 (a download kept safe on disk)");
        }
    }
}

void throughput(int megabytes, int runs)
{
    const int size = megabytes * 1024 * 1024;
    const QByteArray content = randomBytes(size);
    FtpServerFixture server;
    if (!server.start({"--user", "A:RUR"}))
        die(server.errorString());
    server.putFile("BIG.MEM", content);
    QTemporaryDir local;
    put(local.filePath("up.bin"), content);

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
    client.quit();

    if (readAll(local.filePath("down.bin")) != content || server.fileBytes("UP.MEM") != content)
        die(QStringLiteral("transferred bytes differ"));
    const auto d = benchstats::summarize(down), u = benchstats::summarize(up),
               b = benchstats::summarize(bare);
    benchstats::printRow("ftp download (MB/s)", d, "MB/s");
    benchstats::printRow("ftp upload (MB/s)", u, "MB/s");
    benchstats::printRow("bare loopback copy (MB/s)", b, "MB/s");
    benchstats::printRatio("download / bare copy", d.median / b.median, "informational");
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
        return msSince(clock);
    }
    return -1;
}

void giveUp(int runs)
{
    FtpServerFixture silent;
    if (!silent.start({"--user", "A:RUR", "--silent", "DELE"}))
        die(silent.errorString());
    FtpClient waiting;
    waiting.Host = silent.address();
    waiting.Port = silent.port();
    waiting.TimeOut = kGiveUpTimeoutMs;
    waiting.UserID = "A";
    waiting.Password = "RUR";
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = giveUpMs(waiting);
        if (ms < 0)
            die(QStringLiteral("the silent server's command did not fail"));
        times << ms;
    }
    const auto g = benchstats::summarize(times);
    benchstats::printRow("ftp gives up on a silent server (ms)", g, "ms");
    benchstats::printRatio("give-up time / time-out", g.median / kGiveUpTimeoutMs,
                           "at least 1, about 1");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"runs", "timed exchanges of each kind", "N", "7"});
    parser.addOption({"megabytes", "throughput file size", "N", "10"});
    parser.addOption({"throughput-runs", "throughput repetitions", "N", "5"});
    parser.addOption({"curl", "curl, the yardstick", "path", "/usr/bin/curl"});
    parser.addOption({"only", "only the exchanges whose label holds this", "text"});
    parser.process(app);
    exchanges(parser.value("curl"), parser.value("runs").toInt(), parser.value("only"));
    if (const int runs = parser.value("throughput-runs").toInt(); runs > 0)
        throughput(parser.value("megabytes").toInt(), runs);
    giveUp(parser.value("runs").toInt());
    return 0;
}
