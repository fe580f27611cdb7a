// Serial read-out pacing: the alibi reader's main window downloads 200 records
// from the simulated scale, which answers at once, in each framing mode. The
// rate is set beside the protocol's own limit: request and reply at the line's
// baud rate plus the ten ticks of quiet time after each reply; and beside the
// tick-exact limit of the pacing rules on the pty.
#include "alibireader.h"
#include "benchstats.h"
#include "guard.h"
#include "main.h"
#include "simscale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace alibi;

namespace {

constexpr int kRecords = 200;
constexpr int kBaud = 19200;
constexpr double kBitsPerChar = 10; // start, 8 data, stop
constexpr double kQuietMs = 10 * 20;
const QByteArray kRecord = "00012317122026143005  12.50kg   0.00  23392";

// Characters on the critical path of one "400" exchange: those the next step
// waits for. Answers the other side sends meanwhile are not counted.
int criticalChars(int mode)
{
    const int reply = 1 + 2 + int(kRecord.size()) + 1; // start, "40", record, end
    switch (mode) {
    case 0:
        return 1 + 1 + 3 + 2 + 1 + reply + 1; // STX, DLE, text, DLE ETX, DLE; DLE before ETX
    case 1:
        return 1 + 1 + 3 + 1 + 1 + reply; // SOH, ENQ, text, EOT, ACK
    default:
        return 1 + 3 + 1 + reply; // STX, text, ETX
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    for (int mode = 0; mode <= 2; ++mode) {
        SimScale scale(mode);
        for (int i = 0; i < kRecords; ++i)
            scale.records << kRecord;
        qputenv("T47_COM1", scale.slavePath().toLocal8Bit());
        QFile sys(QStringLiteral("KORAB.SYS"));
        sys.open(QIODevice::WriteOnly | QIODevice::Truncate);
        sys.write("Bench\r\nReadout\r\n1\r\n" + QByteArray::number(kBaud) + "\r\n8\r\n0\r\n" +
                  QByteArray::number(mode) + "\r\n");
        sys.close();
        QFile::remove(QStringLiteral("T47_1226.MEM"));

        AlibiReader reader({QCoreApplication::applicationFilePath()});
        guard::run([&] { reader.Form1().FormActivate(); });

        QElapsedTimer clock;
        QList<qint64> at; // when each request arrived
        QObject::connect(&scale, &SimScale::requestReceived, &app, [&](const QByteArray &r) {
            at << clock.nsecsElapsed();
            if (r == "41")
                app.quit();
        });
        QTimer::singleShot(kRecords * 1000, &app, &QCoreApplication::quit); // never for ever
        clock.start();
        reader.Form1().BSerClick();
        app.exec();

        if (at.size() < kRecords + 1) {
            std::fprintf(stderr, "mode %d: only %d requests arrived\n", mode, int(at.size()));
            return 1;
        }
        // From "401" to the request after the 200th record: 200 record intervals.
        QList<double> intervals;
        for (int i = 1; i <= kRecords; ++i)
            intervals << double(at[i] - at[i - 1]) / 1e6;
        const double seconds = double(at[kRecords] - at[0]) / 1e9;
        const double rate = kRecords / seconds;
        const double limitMs = criticalChars(mode) * kBitsPerChar * 1000.0 / kBaud + kQuietMs;
        const double limitRate = 1000.0 / limitMs;
        const QByteArray label = "readout mode " + QByteArray::number(mode) + " (ms per record)";
        benchstats::printRow(label.constData(), benchstats::summarize(intervals), "ms");
        std::printf("mode %d: %d records in %.2f s: %.2f records/s; limit %.2f records/s "
                    "(%d chars at %d baud + %.0f ms quiet = %.1f ms)\n",
                    mode, kRecords, seconds, rate, limitRate, criticalChars(mode), kBaud, kQuietMs,
                    limitMs);
        const QByteArray ratioLabel = "readout mode " + QByteArray::number(mode) + " rate / limit";
        benchstats::printRatio(ratioLabel.constData(), rate / limitRate, ">= 0.97");
        // The pacing rules themselves add whole ticks the limit above leaves
        // out: the text leaves on the tick after the go-ahead (mode 2: after
        // the start character), and the next request is taken on the eleventh
        // tick after the reply's last character. On the pty the line takes no
        // time, so the tick-exact limit is 12 ticks.
        const double tickExactMs = 12 * 20;
        const QByteArray tickLabel =
            "readout mode " + QByteArray::number(mode) + " rate / tick-exact limit";
        benchstats::printRatio(tickLabel.constData(), rate / (1000.0 / tickExactMs), ">= 0.97");
    }
    return 0;
}
