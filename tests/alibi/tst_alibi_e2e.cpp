/*
 * Runs the built program with "/a" against a simulated scale on a pty and checks, for each data
 * row, the requests the scale saw, the exact bytes it received, the line settings last applied,
 * and the record files written in the working folder. The program finds the scale through T47_COM1
 * and its settings through KORAB.SYS in its working folder, so both are in place before it starts.
 * The rows vary the framing mode, the faults the scale adds, and how often and how long its
 * adapter disappears.
 */
#include "simscale.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The real program against the simulated scale over a pty: an unattended
// read-out ("/a") in each framing mode, from the first request to the end of
// the program; also with the scale's adapter pulled out between records and
// plugged back in at the same path.
class TstAlibiEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void readOut_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("faults");
        QTest::addColumn<int>("replugEvery"); // records; 0: the adapter stays
        // How long, in milliseconds, the adapter stays away before it comes back at the same path.
        QTest::addColumn<int>("downMs");
        QTest::newRow("mode 0") << 0 << int(SimScale::NoFault) << 0 << 0;
        QTest::newRow("mode 1") << 1 << int(SimScale::NoFault) << 0 << 0;
        QTest::newRow("mode 2") << 2 << int(SimScale::NoFault) << 0 << 0;
        QTest::newRow("mode 0, noise on the line") << 0 << int(SimScale::Noise) << 0 << 0;
        QTest::newRow("mode 1, noise, no acknowledgements")
            << 1 << int(SimScale::Noise | SimScale::NoAck) << 0 << 0;
        QTest::newRow("mode 0, pulled out after two records, back 1.5 s later")
            << 0 << int(SimScale::NoFault) << 2 << 1500;
        QTest::newRow("mode 1, pulled out after every record")
            << 1 << int(SimScale::NoFault) << 1 << 300;
        QTest::newRow("mode 0, pulled out after every record, back at once")
            << 0 << int(SimScale::NoFault) << 1 << 0;
    }
    void readOut()
    {
        QFETCH(int, mode);
        QFETCH(int, faults);
        QFETCH(int, replugEvery);
        QFETCH(int, downMs);
        QTemporaryDir work;
        SimScale scale(mode);
        scale.setFaults(SimScale::Faults(faults));
        scale.setLinkPath(work.filePath(QStringLiteral("ttyScale")));
        scale.setReplug(replugEvery, downMs);
        // The date fields after the six-digit numbers put the first two records in December 2026
        // and the third in November, which the file checks at the end rely on.
        scale.records = {"000001171220261015000012.50kg0000.00  12345",
                         "000002171220261016000013.50kg0000.00 TEXT   54321",
                         "000003301120261017000001.00kg0000.00  00042"};
        // The last line is the framing mode and must match the scale's; 19200, 8 and 2 come back
        // below as the baud rate, data bits and odd parity.
        QVERIFY(
            writeFile(work.filePath(QStringLiteral("KORAB.SYS")),
                      lines({"Tarnet", "E2E", "1", "19200", "8", "2", QByteArray::number(mode)})));

        QProcess program;
        program.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("T47_COM1"), scale.linkPath());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // The program's error output goes to the test log, so a failed run can be read there.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(qEnvironmentVariable("VQD_BIN_DIR") + QStringLiteral("/T47_mem"),
                      {QStringLiteral("/a")});
        QVERIFY(program.waitForStarted());
        // Twenty seconds covers the slowest row, whose adapter is away for 1.5 s.
        QVERIFY2(finished.wait(20000), "the program did not end after the read-out");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The same list for every row: noise, missing acknowledgements and replugs must neither
        // add nor lose a request.
        const QList<QByteArray> requests{"401", "400", "400", "400", "41"};
        QCOMPARE(scale.requests(), requests);
        QByteArray expected;
        for (const QByteArray &r : requests) {
            switch (mode) {
            case 0:
                expected += "\x02" + r +
                            "\x10\x03"
                            "\x10"
                            "\x10";
                break;
            case 1:
                expected += "\x01" + r +
                            "\x04"
                            "\x05"
                            "\x06";
                break;
            default:
                expected += "\x02" + r + "\x03";
                break;
            }
        }
        QCOMPARE(scale.received(), expected);

        // The last settings the scale saw, so each reopen after a replug must set the line again.
        const PtyLineSettings line = scale.lastSettings();
        QCOMPARE(line.baud, 19200);
        QCOMPARE(line.dataBits, 8);
        QVERIFY(line.parityOdd);
        QCOMPARE(line.stopBits, 1);

        // The records are split into one file per month, in the order they came.
        QCOMPARE(readAll(work.filePath(QStringLiteral("T47_1226.MEM"))),
                 lines({scale.records[0], scale.records[1]}));
        QCOMPARE(readAll(work.filePath(QStringLiteral("T47_1126.MEM"))), lines({scale.records[2]}));
    }
};

QTEST_GUILESS_MAIN(TstAlibiEndToEnd)
#include "tst_alibi_e2e.moc"
