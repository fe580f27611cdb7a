// What bounding the waits costs on the two paths that run all the time: the
// target of every command (a dotted quad, parsed without a look-up) beside
// Qt's own address parser, and a serial write, handed to the device at once,
// beside a bare write() on a pty.
//   bench_waits
#include "benchstats.h"
#include "comport.h"
#include "comportfixture.h"
#include "hostlookup.h"
#include "simscale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kSeries = 30;

// Nanoseconds per call of f, over batches of n calls.
template <typename F> QList<double> perCall(int n, F &&f)
{
    QList<double> series;
    for (int s = 0; s < kSeries; ++s) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            f(i);
        series << double(t.nsecsElapsed()) / n;
    }
    return series;
}

void lookups()
{
    const QString target = QStringLiteral("192.168.0.1");
    quint32 sink = 0;
    const auto parse = benchstats::summarize(perCall(100000, [&](int) {
        quint32 v = 0;
        hostlookup::parseDottedQuad(target, &v);
        sink += v;
    }));
    const auto resolved = benchstats::summarize(
        perCall(100000, [&](int) { sink += hostlookup::lookupIPv4(target).toIPv4Address(); }));
    const auto qt = benchstats::summarize(perCall(100000, [&](int) {
        QHostAddress a;
        a.setAddress(target);
        sink += a.toIPv4Address();
    }));
    benchstats::printRow("dotted quad: parseDottedQuad", parse, "ns/call");
    benchstats::printRow("dotted quad: lookupIPv4 (address built)", resolved, "ns/call");
    benchstats::printRow("dotted quad: QHostAddress::setAddress", qt, "ns/call");
    benchstats::printRatio("lookupIPv4 / QHostAddress::setAddress", resolved.median / qt.median,
                           "<= 1");
    if (sink == 42)
        std::printf("\n");
}

void serialWrites()
{
    constexpr int kBatch = 1000;
    SimScale scale(2);
    ComPort port;
    openPortOn(port, 9, scale.slavePath());
    QList<double> viaPort;
    for (int s = 0; s < kSeries; ++s) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBatch; ++i)
            port.writeChar('x');
        viaPort << double(t.nsecsElapsed()) / kBatch;
        QTest::qWait(5); // the scale takes them in
    }

    // The floor: one write() per character on a pty of its own.
    int master = -1, slave = -1;
    struct termios raw {};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QList<double> bare;
    char buf[4096];
    for (int s = 0; s < kSeries; ++s) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBatch; ++i)
            (void)::write(slave, "x", 1);
        bare << double(t.nsecsElapsed()) / kBatch;
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }
    ::close(slave);
    ::close(master);
    const auto p = benchstats::summarize(viaPort);
    const auto b = benchstats::summarize(bare);
    benchstats::printRow("serial: ComPort::writeChar to a pty", p, "ns/char");
    benchstats::printRow("serial: bare write() to a pty", b, "ns/char");
    benchstats::printRatio("writeChar / bare write()", p.median / b.median, "report");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    lookups();
    serialWrites();
    return 0;
}
