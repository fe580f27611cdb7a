/*
 * Checks readSerialSettings against a serial settings file written into a temporary directory. The
 * file's first two lines are skipped, then one number is read from each of the next five lines:
 * port, baud, data bits, parity and framing. A missing file gives the defaults 1, 9600, 8, 1, 0. A
 * line whose number is not readable raises InOutError 106, and the values read before it stay.
 */
#include "errors.h"
#include "serialsettings.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Values = QList<int>; // port, baud, data bits, parity index, framing

class TstSerialSettings : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("error"); // I/O error code, 0 for none

        // The defaults are only for a missing file; a file of two lines leaves every value at 0
        // without an error.
        QTest::newRow("no file: defaults") << QByteArray() << Values{1, 9600, 8, 1, 0} << 0;
        QTest::newRow("2/19200/7/2/1")
            << QByteArray("Tarnet\r\nWaage 3\r\n2\r\n19200\r\n7\r\n2\r\n1\r\n")
            << Values{2, 19200, 7, 2, 1} << 0;
        QTest::newRow("empty lines in front of numbers")
            << QByteArray("a\r\nb\r\n\r\n\r\n2\r\n\r\n19200\r\n7\r\n\n2\r\n1\r\n")
            << Values{2, 19200, 7, 2, 1} << 0;
        QTest::newRow("first two lines empty")
            << QByteArray("\r\n\r\n2\r\n19200\r\n7\r\n2\r\n1\r\n") << Values{2, 19200, 7, 2, 1}
            << 0;
        QTest::newRow("first two lines long")
            << QByteArray("12345678901234567890 "
                          "99\r\n0123456789012345678\r\n2\r\n19200\r\n7\r\n2\r\n1\r\n")
            << Values{2, 19200, 7, 2, 1} << 0;
        QTest::newRow("LF line ends")
            << QByteArray("a\nb\n2\n19200\n7\n2\n1\n") << Values{2, 19200, 7, 2, 1} << 0;
        QTest::newRow("9600 Baud") << QByteArray("a\r\nb\r\n1\r\n9600   Baud\r\n8\r\n0\r\n0\r\n")
                                   << Values{1, 9600, 8, 0, 0} << 0;
        // Letters joined to the number make the line fail, so baud keeps the 0 of the zeroed
        // struct.
        QTest::newRow("9600baud") << QByteArray("a\r\nb\r\n1\r\n9600baud\r\n8\r\n0\r\n0\r\n")
                                  << Values{1, 0, 0, 0, 0} << 106;
        // A leading "$" is read as hex: 0x2580 is 9600.
        QTest::newRow("$2580") << QByteArray("a\r\nb\r\n1\r\n$2580\r\n8\r\n0\r\n0\r\n")
                               << Values{1, 9600, 8, 0, 0} << 0;
        QTest::newRow("two-line file") << QByteArray("a\r\nb\r\n") << Values{0, 0, 0, 0, 0} << 0;
        // Only the low 16 bits are kept: 115200 − 65536 = 49664.
        QTest::newRow("115200 keeps its low 16 bits")
            << QByteArray("a\r\nb\r\n1\r\n115200\r\n8\r\n0\r\n0\r\n") << Values{1, 49664, 8, 0, 0}
            << 0;
        // As 16 bits, -1 wraps to 65535.
        QTest::newRow("-1 is port 65535") << QByteArray("a\r\nb\r\n-1\r\n9600\r\n8\r\n0\r\n0\r\n")
                                          << Values{65535, 9600, 8, 0, 0} << 0;
        // Framing keeps only its low 8 bits, so 256 becomes 0; 3 shows that no range check
        // follows.
        QTest::newRow("framing 256 is 0") << QByteArray("a\r\nb\r\n1\r\n9600\r\n8\r\n0\r\n256\r\n")
                                          << Values{1, 9600, 8, 0, 0} << 0;
        QTest::newRow("framing 3 stays 3") << QByteArray("a\r\nb\r\n1\r\n9600\r\n8\r\n0\r\n3\r\n")
                                           << Values{1, 9600, 8, 0, 3} << 0;
        QTest::newRow("second number on a line never read")
            << QByteArray("a\r\nb\r\n1 2\r\n9600\t7\r\n8\r\n0\r\n2\r\n") << Values{1, 9600, 8, 0, 2}
            << 0;
        QTest::newRow("lines after the fifth number never read")
            << QByteArray("a\r\nb\r\n1\r\n9600\r\n8\r\n0\r\n2\r\nCOM1\r\n")
            << Values{1, 9600, 8, 0, 2} << 0;
        // The Ctrl-Z byte ends reading without an error, so the baud and every value after it stay
        // 0.
        QTest::newRow("Ctrl-Z ends the file") << QByteArray("a\r\nb\r\n4\r\n\x1a"
                                                            "9600\r\n8\r\n")
                                              << Values{4, 0, 0, 0, 0} << 0;
        QTest::newRow("COM1 on the port line: earlier values stay")
            << QByteArray("a\r\nb\r\nCOM1\r\n9600\r\n8\r\n0\r\n2\r\n") << Values{0, 0, 0, 0, 0}
            << 106;
        // The failed fifth line leaves framing at the 0 it had before, while the first four values
        // are kept.
        QTest::newRow("failure on the framing line keeps the old framing")
            << QByteArray("a\r\nb\r\n3\r\n4800\r\n8\r\n2\r\nzwei\r\n") << Values{3, 4800, 8, 2, 0}
            << 106;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(Values, values);
        QFETCH(int, error);
        // Each row gets its own empty directory, so a row without content really has no file.
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("KORAB.SYS"));
        if (!content.isEmpty())
            QVERIFY(writeFile(name, content));
        SerialSettings s; // all 0, as before the first activation
        int raised = 0;
        try {
            readSerialSettings(name, s);
        } catch (const InOutError &e) {
            raised = e.code();
        }
        QCOMPARE(raised, error);
        QCOMPARE((Values{s.ComNr, s.ComBaud, s.ComBits, s.ComParity, s.ComMode}), values);
        // The read never creates the file, not even when it was missing.
        QCOMPARE(QFile::exists(name), !content.isEmpty()); // never written
    }
};

QTEST_GUILESS_MAIN(TstSerialSettings)
#include "tst_serialsettings.moc"
