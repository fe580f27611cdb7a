// Text files on the working folder's disk: storing one record as the read-out
// does (open for appending, one line, close) beside the same bytes appended
// with a plain QFile; the first record of a month, which makes its file; a
// rewrite of a 1,000-line file (the configuration window's save) beside the
// same through QFile; and reading a 65,535-line record file.
//   bench_textfile [runs]
#include "alibirecord.h"
#include "benchstats.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Times the text-file helpers against plain QFile in a temporary folder: storeRecord appending one
// record line, the first record of a month that creates its file, a TextFile rewrite of 1,000 key
// lines, and reading a 65,535-line file back with TextFile. Each kind of timing is taken once per
// run and collected into a list, which benchstats summarizes into rows, with one ratio comparing
// the record store to the plain append.
const QByteArray kRecord = "00012317122026143005  12.50kg   0.00  23392";
constexpr int kRecordsPerRun = 200;
constexpr int kConfigLines = 1000;
constexpr int kFileLines = 65535;

// Wall time of one call of f in microseconds; callers divide by a batch count for a per-item
// figure, or by 1000 for milliseconds.
template <typename F> double microseconds(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Defaults to 30 runs; a non-numeric argument converts to 0, which leaves every list empty, so
    // the summaries report a count of 0.
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("T47_1226.MEM"));
    const QString plain = dir.filePath(QStringLiteral("plain.MEM"));
    const QString config = dir.filePath(QStringLiteral("CONFIG.INI"));

    QList<double> store, firstOfMonth, storePlain, rewrite, rewritePlain, reset;
    // One store before the loop means the first timed batch appends to an existing file instead of
    // creating it.
    storeRecord(records, kRecord);
    for (int run = 0; run < runs; ++run) {
        store << microseconds([&] {
                     for (int i = 0; i < kRecordsPerRun; ++i)
                         storeRecord(records, kRecord);
                 }) / kRecordsPerRun;
        // Removing the file makes the next storeRecord create it, which is the first-of-month
        // case; the next run's batch then appends to that new file.
        QFile::remove(records);
        firstOfMonth << microseconds([&] { storeRecord(records, kRecord); });
        storePlain << microseconds([&] {
                          for (int i = 0; i < kRecordsPerRun; ++i) {
                              QFile f(plain);
                              f.open(QIODevice::WriteOnly | QIODevice::Append);
                              f.write(kRecord + "\r\n");
                              f.close();
                          }
                      }) / kRecordsPerRun;

        rewrite << microseconds([&] {
                       TextFile f(config);
                       f.rewrite();
                       for (int i = 0; i < kConfigLines; ++i)
                           f.writeLine("Key" + QByteArray::number(i) + "=Value");
                       f.close();
                   }) / 1000.0;
        rewritePlain << microseconds([&] {
                            QFile f(config);
                            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                            for (int i = 0; i < kConfigLines; ++i)
                                f.write("Key" + QByteArray::number(i) + "=Value\r\n");
                            f.close();
                        }) / 1000.0;
    }

    {
        // Replaces the record file with 65,535 copies of kRecord; the enclosing block closes it
        // before TextFile opens the same path.
        QFile f(records);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 0; i < kFileLines; ++i)
            f.write(kRecord + "\r\n");
    }
    for (int run = 0; run < runs; ++run) {
        reset << microseconds([&] {
                     TextFile f(records);
                     f.reset();
                     int n = 0;
                     while (!f.eof()) {
                         f.readLine();
                         ++n;
                     }
                     f.close();
                     // Any other line count aborts the run, so a short read cannot be reported as
                     // a fast one.
                     if (n != kFileLines)
                         qFatal("read %d lines", n);
                 }) / 1000.0;
    }

    using namespace benchstats;
    const Summary s = summarize(store), sp = summarize(storePlain);
    const Summary r = summarize(rewrite), rp = summarize(rewritePlain);
    printRow("store a record (TextFile append)", s, "us");
    printRow("store one record (plain QFile append)", sp, "us");
    printRow("store a month's first record (new file)", summarize(firstOfMonth), "us");
    printRow("rewrite 1,000 lines (TextFile)", r, "ms");
    printRow("rewrite 1,000 lines (plain QFile)", rp, "ms");
    printRow("read 65,535 lines (TextFile)", summarize(reset), "ms");
    // The store median is the only figure given a goal: under twice the plain append.
    printRatio("record store / plain append", s.median / sp.median, "< 2");
    return 0;
}
