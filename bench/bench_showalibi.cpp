// Showing a record file of 65,535 records (ShowAlibi: read, verify, format,
// show) beside filling the same display with the same finished text in one
// call, which is as fast as the widget itself allows; and the record rules
// alone (read, verify, format, no widget), where a change to them shows
// undiluted. Each run is a process of its own so that its peak memory is its own.
//   bench_showalibi [runs]
#include "alibireader.h"
#include "alibirecord.h"
#include "benchstats.h"
#include "main.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace alibi;

namespace {

constexpr int kRecords = 65535;

QByteArray makeRecordFile()
{
    QByteArray out;
    out.reserve(kRecords * 61);
    for (int i = 1; i <= kRecords; ++i) {
        QByteArray r = QByteArray::number(i).rightJustified(6, '0');
        r += QByteArray::number(i % 28 + 1).rightJustified(2, '0');
        r += QByteArray::number(i % 12 + 1).rightJustified(2, '0');
        r += QByteArray::number(2000 + i % 30);
        r += QByteArray::number(i % 86400 / 3600 * 10000 + i % 3600 / 60 * 100 + i % 60)
                 .rightJustified(6, '0');
        r += QByteArray::number((i % 100000) / 100.0, 'f', 2).rightJustified(7, ' ') + "kg";
        r += QByteArray::number((i % 500) / 100.0, 'f', 2).rightJustified(7, ' ');
        r += i % 3 == 0 ? "  " : (i % 3 == 1 ? "T " : "PT");
        if (i % 4 == 0)
            r += "Artikel " + QByteArray::number(i % 9999999).rightJustified(7, '0');
        if (i % 1000 == 0)
            r[7] = 'x'; // a few records fail their checksum
        out += r + QByteArray::number(Crc_Line(r)).rightJustified(5, '0') + "\r\n";
    }
    return out;
}

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One timed run in this process; prints "milliseconds peak-increase-kB lines
// rules-milliseconds" (the last 0 but for a fill, which reads the file first).
int child(const QString &mode, const QString &file, int argc, char **argv)
{
    // The window's serial set-up must touch no real port; its complaint goes unanswered.
    qputenv("T47_COM1", "/nonexistent/T47_COM1");
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;
    AlibiReader reader({QStringLiteral("T47_mem")});
    TForm1 &form = reader.Form1();
    form.show();
    QCoreApplication::processEvents();

    QString text;
    double rulesMs = 0;
    if (mode == QLatin1String("fill")) {
        QElapsedTimer rules;
        rules.start();
        readRecordFile(file, &text);
        rulesMs = rules.nsecsElapsed() / 1e6;
    }
    QCoreApplication::processEvents();
    const qint64 before = statusKb("VmRSS:");
    resetPeak();

    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("fill")) {
        form.Memo->clear();
        form.Memo->appendPlainText(text);
    } else {
        form.ShowAlibi(file);
    }
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;

    std::printf("%.2f %lld %d %.2f\n", ms, statusKb("VmHWM:") - before,
                form.Memo->document()->blockCount(), rulesMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 11;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("T47_ALL.MEM"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeRecordFile()) < 0)
            return 1;
    }

    QMap<QString, QList<double>> ms, kb;
    QList<double> rulesMs;
    for (int i = 0; i < runs; ++i) {
        for (const QString &mode : {QStringLiteral("showalibi"), QStringLiteral("fill")}) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), mode, file});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(mode));
                return 1;
            }
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 4 || f[2].toInt() != kRecords) {
                std::fprintf(stderr, "%s run showed %s lines\n", qPrintable(mode),
                             f.value(2).constData());
                return 1;
            }
            ms[mode] << f[0].toDouble();
            kb[mode] << f[1].toDouble() / 1024.0;
            if (mode == QLatin1String("fill"))
                rulesMs << f[3].toDouble();
        }
    }
    using namespace benchstats;
    const Summary showMs = summarize(ms[QStringLiteral("showalibi")]);
    const Summary fillMs = summarize(ms[QStringLiteral("fill")]);
    const Summary showMb = summarize(kb[QStringLiteral("showalibi")]);
    const Summary fillMb = summarize(kb[QStringLiteral("fill")]);
    printRow("ShowAlibi, 65535 records", showMs, "ms");
    printRow("one-call fill, same text", fillMs, "ms");
    printRow("records read, verified, formatted", summarize(rulesMs), "ms");
    printRow("ShowAlibi peak increase", showMb, "MB");
    printRow("one-call fill peak increase", fillMb, "MB");
    printRatio("ShowAlibi / fill, time", showMs.median / fillMs.median, "<= 1.15");
    printRatio("ShowAlibi / fill, peak memory", showMb.median / fillMb.median, "<= 1.5");
    return 0;
}
