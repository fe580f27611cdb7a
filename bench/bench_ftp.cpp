// FTP client: whole exchanges (connect, log in, one transfer, QUIT answered)
// beside curl's runs in active mode against the same server, like for like:
// our exchange timed inside this process against curl's own time_total, and
// the ftpexchange program's whole run against curl's whole run; downloads
// also against curl followed by an fsync, the durability our client gives.
// Then raw throughput beside a bare QTcpSocket copy of the same bytes. Each
// kind alternates with its yardstick, so both see the same load. Last, how
// long the client takes to give up on a server that stops answering, beside
// the time-out it was given.
//   bench_ftp [--runs N] [--only TEXT] [--megabytes N] [--throughput-runs N]
//             [--curl PATH] [--exchange-program PATH]
// Run inside scripts/netns: curl talks only to the fixture on 127.0.0.1.
#include "benchstats.h"
#include "errors.h"
#include "ftpclient.h"
#include "ftpexchange.h"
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
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kListingNames = 10000;
constexpr std::chrono::milliseconds kGiveUpTimeout{300};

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

// A program's whole run, from spawn to exit, with its standard output to a
// file (or nowhere); dies when it fails.
double processMs(const QStringList &command, const QString &out)
{
    QList<QByteArray> storage;
    for (const QString &a : command)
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
        die(QStringLiteral("cannot start %1").arg(command.first()));
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(clock);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(QStringLiteral("%1 failed (status %2)").arg(command.join(' ')).arg(status));
    return ms;
}

struct CurlRun {
    // curl's own time_total: from the name look-up to the transfer's last
    // reply; its QUIT comes after it, where our exchange counts its own.
    double transferMs;
    double processMs; // its whole process
};

// curl with its body to a file given in args; its time_total comes back on
// standard output, by way of the report file.
CurlRun curlRun(const QString &curl, const QStringList &args, const QString &report)
{
    const double process = processMs(
        QStringList{curl, QStringLiteral("-w"), QStringLiteral("%{time_total}")} + args, report);
    bool ok = false;
    const double seconds = readAll(report).trimmed().toDouble(&ok);
    if (!ok)
        die(QStringLiteral("no time_total from curl %1").arg(args.join(' ')));
    return {seconds * 1000, process};
}

// Milliseconds to force a file just written to disk: what a download kept
// safe on disk pays beyond curl's run, which leaves its file to the cache.
double fsyncMs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        die(QStringLiteral("cannot sync %1").arg(path));
    return msSince(clock);
}

double exchangeMs(const ftpexchange::Request &request,
                  const std::function<void(const QByteArray &)> &onName = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    ftpexchange::run(request, onName);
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

// Each kind three ways, one after the other so all see the same load: our
// exchange inside this warm process, the ftpexchange program's whole run, and
// curl's run (its own time_total and its whole process); after a download
// curl's file is also synced, as our client syncs its own.
void exchanges(const QString &curl, const QString &program, int runs, const QString &only)
{
    using ftpexchange::Kind;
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
    const QString report = local.filePath(QStringLiteral("curl.out"));

    const auto request = [](const FtpServerFixture &s, Kind kind, const QString &remote = {},
                            const QString &file = {}) {
        return ftpexchange::Request{s.address(), s.port(), kind, remote, file};
    };
    const auto url = [](const FtpServerFixture &s, const QString &name) {
        return QStringLiteral("ftp://%1:%2/%3").arg(s.address()).arg(s.port()).arg(name);
    };
    const QStringList common{"-s", "-S", "-P", "127.0.0.1", "-u", "A:RUR"};
    const QString upName = QStringLiteral("UP.MEM");

    struct Row {
        const char *name;
        ftpexchange::Request ours;
        QStringList curlArgs;
        // A download's bytes (curl's file gets synced too); else the check
        // reads the server's copy or counts the names.
        const QByteArray *fetched = nullptr;
        // Of the exchange against curl's time_total alone (a download of
        // ours also syncs).
        const char *goal = "<= 1.0";
    };
    QList<Row> rows{
        {"1 MiB get", request(files, Kind::Get, "ONE.MEM", down),
         common + QStringList{"-o", down, url(files, "ONE.MEM")}, &small},
        {"1 MiB get, Nagle server", request(nagle, Kind::Get, "ONE.MEM", down),
         common + QStringList{"-o", down, url(nagle, "ONE.MEM")}, &small},
        {"64 MiB get", request(files, Kind::Get, "BIG.MEM", down),
         common + QStringList{"-o", down, url(files, "BIG.MEM")}, &big,
         "informational: curl leaves 64 MiB unsynced"},
        {"64 MiB put", request(files, Kind::Put, upName, up),
         common + QStringList{"-T", up, url(files, upName)}},
        {"10,000-name NLST", request(names, Kind::List),
         common + QStringList{"-l", "-o", down, url(names, "")}},
    };
    rows.removeIf([&](const Row &row) { return !QString::fromUtf8(row.name).contains(only); });

    // Before each run the last run's copy goes (untimed), so every run makes
    // its file afresh and none pays for emptying a big one.
    const auto fresh = [&] {
        QFile::remove(down);
        QFile::remove(files.filePath(upName));
    };
    int listed = 0;
    const auto check = [&](const Row &row, const char *who) {
        bool right = false;
        if (row.fetched)
            right = readAll(down) == *row.fetched;
        else if (row.ours.kind == Kind::Put)
            right = files.fileBytes(upName) == big;
        else
            right = listed == kListingNames;
        if (!right)
            die(QStringLiteral("%1, %2: wrong result").arg(row.name, who));
    };
    const auto linesIn = [](const QString &path) { return int(readAll(path).count('\n')); };

    struct Series {
        QList<double> exchange, process, curlTransfer, curlProcess, curlTransferSync,
            curlProcessSync;
    };
    QList<double> login;
    QList<Series> series(rows.size());
    // One untimed round first: the server's and the file cache's start.
    for (int i = -1; i < runs; ++i) {
        const double loginMs = exchangeMs(request(files, Kind::LogIn));
        if (i >= 0)
            login << loginMs;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const Row &row = rows.at(r);
            const bool listing = row.ours.kind == Kind::List;

            double exchange = 0, process = 0, sync = 0;
            CurlRun theirs{};
            const std::function<void()> sides[] = {
                [&] {
                    listed = 0;
                    exchange = exchangeMs(row.ours, [&](const QByteArray &) { ++listed; });
                    check(row, "exchange");
                },
                [&] {
                    process = processMs(QStringList{program} + ftpexchange::arguments(row.ours),
                                        listing ? down : QString());
                    listed = listing ? linesIn(down) : 0;
                    check(row, "ftpexchange");
                },
                [&] {
                    theirs = curlRun(curl, row.curlArgs, report);
                    listed = listing ? linesIn(down) : 0;
                    check(row, "curl");
                    sync = row.fetched ? fsyncMs(down) : 0;
                },
            };
            // Each side goes first in turn: whoever follows a big transfer
            // meets the disk still writing it out.
            for (int k = 0; k < 3; ++k) {
                fresh();
                sides[(k + i + 1) % 3]();
            }

            if (i >= 0) {
                Series &s = series[r];
                s.exchange << exchange;
                s.process << process;
                s.curlTransfer << theirs.transferMs;
                s.curlProcess << theirs.processMs;
                s.curlTransferSync << theirs.transferMs + sync;
                s.curlProcessSync << theirs.processMs + sync;
            }
        }
    }
    benchstats::printRow("ftp log-in alone (connect to QUIT answered)",
                         benchstats::summarize(login), "ms");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        const Series &s = series.at(r);
        const auto line = [&](const char *what, const QList<double> &values) {
            benchstats::printRow(QByteArray(what).append(": ").append(row.name).constData(),
                                 benchstats::summarize(values), "ms");
        };
        // The median of each run's own ratio: the two sides of a run ran
        // back to back, under the same load, which the load of other runs
        // does not share.
        const auto ratio = [&](const char *what, const QList<double> &ours,
                               const QList<double> &theirs, const char *goal) {
            QList<double> each;
            for (qsizetype i = 0; i < ours.size(); ++i)
                each << ours.at(i) / theirs.at(i);
            benchstats::printRatio(QByteArray(row.name).append(", ").append(what).constData(),
                                   benchstats::summarize(each).median, goal);
        };
        line("ftp exchange", s.exchange);
        line("curl time_total", s.curlTransfer);
        line("ftpexchange process", s.process);
        line("curl process", s.curlProcess);
        ratio("exchange / curl time_total", s.exchange, s.curlTransfer, row.goal);
        // Whole processes add each program's own start, which no client
        // change moves: for information.
        ratio("process / curl process", s.process, s.curlProcess, "informational");
        if (row.fetched) {
            line("curl time_total + fsync", s.curlTransferSync);
            line("curl process + fsync", s.curlProcessSync);
            ratio("exchange / curl time_total + fsync", s.exchange, s.curlTransferSync, "<= 1.0");
            ratio("process / curl process + fsync", s.process, s.curlProcessSync, "informational");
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
    client.TimeOut = std::chrono::milliseconds(5000);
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
    waiting.TimeOut = kGiveUpTimeout;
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
    benchstats::printRatio("give-up time / time-out", g.median / double(kGiveUpTimeout.count()),
                           "at least 1, about 1");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"runs", "timed exchanges of each kind", "N", "11"});
    parser.addOption({"megabytes", "throughput file size", "N", "10"});
    parser.addOption({"throughput-runs", "throughput repetitions", "N", "5"});
    parser.addOption({"curl", "curl, the yardstick", "path", "/usr/bin/curl"});
    parser.addOption({"exchange-program", "one exchange as a whole process", "path",
                      QDir(QCoreApplication::applicationDirPath()).filePath("ftpexchange")});
    parser.addOption({"only", "only the exchanges whose label holds this", "text"});
    parser.process(app);
    exchanges(parser.value("curl"), parser.value("exchange-program"), parser.value("runs").toInt(),
              parser.value("only"));
    if (const int runs = parser.value("throughput-runs").toInt(); runs > 0)
        throughput(parser.value("megabytes").toInt(), runs);
    giveUp(parser.value("runs").toInt());
    return 0;
}
