#include "errors.h"
#include "testfiles.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstTextFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("f.txt"));
        writeFile(path, content);
        return path;
    }

private slots:
    void val_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << QByteArray("9600") << true << 9600;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        QTest::newRow("minus") << QByteArray("-1") << true << -1;
        QTest::newRow("dollar") << QByteArray("$2580") << true << 9600;
        QTest::newRow("x") << QByteArray("x1f") << true << 31;
        QTest::newRow("X") << QByteArray("XFF") << true << 255;
        QTest::newRow("0x") << QByteArray("0x10") << true << 16;
        QTest::newRow("0X") << QByteArray("0X10") << true << 16;
        QTest::newRow("negative hex") << QByteArray("-$10") << true << -16;
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(0x80000000u);
        QTest::newRow("full hex pattern") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("leading zeros")
            << QByteArray("0000000000000000000000000000019") << true << 19;
        QTest::newRow("above max") << QByteArray("2147483648") << false << 0;
        QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << false << 0;
        QTest::newRow("word after digits") << QByteArray("9600baud") << false << 0;
        QTest::newRow("letters") << QByteArray("COM1") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        QTest::newRow("dollar only") << QByteArray("$") << false << 0;
        QTest::newRow("bad hex digit") << QByteArray("$12G") << false << 0;
        QTest::newRow("double sign") << QByteArray("+-1") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
    }
    void val()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 v = 12345;
        QCOMPARE(pascalVal(text, &v), ok);
        if (ok) QCOMPARE(v, value);
    }

    // Integers read from a file: skipping, end of file, the 32-character cap,
    // and what readLn leaves behind.
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<int>>("values"); // read with readInteger + readLn each
        QTest::addColumn<int>("failsAt");       // index that raises 106, or -1
        QTest::newRow("lines") << QByteArray("1\r\n2\n3") << QList<int>{1, 2, 3} << -1;
        QTest::newRow("blank lines and tabs")
            << QByteArray("\r\n\r\n \t5\r\n\n\n6  trailing words\r\n") << QList<int>{5, 6} << -1;
        QTest::newRow("end of file reads 0") << QByteArray("4\r\n") << QList<int>{4, 0, 0} << -1;
        QTest::newRow("ctrl-z ends the file") << QByteArray("4\r\n\x1a"
                                                            "5\r\n")
                                              << QList<int>{4, 0} << -1;
        QTest::newRow("control chars skipped") << QByteArray("\x01\x02 8") << QList<int>{8} << -1;
        QTest::newRow("non-number") << QByteArray("1\r\nCOM1\r\n") << QList<int>{1, 0} << 1;
        QTest::newRow("number glued to word") << QByteArray("9600baud\r\n") << QList<int>{0} << 0;
        QTest::newRow("33 characters are cut to 32")
            << QByteArray("000000000000000000000000000000017\r\n") << QList<int>{1} << -1;
    }
    void readInteger()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, values);
        QFETCH(int, failsAt);
        TextFile f(write(content));
        f.reset();
        for (int i = 0; i < values.size(); ++i) {
            if (i == failsAt) {
                try {
                    f.readInteger();
                    QFAIL("no error raised");
                } catch (const InOutError &e) {
                    QCOMPARE(e.code(), 106);
                    QCOMPARE(e.message(), QStringLiteral("Ungültige numerische Eingabe"));
                }
                return;
            }
            QCOMPARE(f.readInteger(), values[i]);
            f.readLn();
        }
        f.close();
    }

    void readLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("crlf and lf")
            << QByteArray("ab\r\ncd\nef") << -1 << QList<QByteArray>{"ab", "cd", "ef"};
        QTest::newRow("empty lines count")
            << QByteArray("\r\n\nx\r\n") << -1 << QList<QByteArray>{"", "", "x"};
        QTest::newRow("cap skips the rest") << QByteArray("0123456789abcdefXYZ\r\nnext\r\n") << 16
                                            << QList<QByteArray>{"0123456789abcdef", "next"};
        QTest::newRow("bare cr is text")
            << QByteArray("a\rb\r\n") << -1 << QList<QByteArray>{"a\rb"};
        QTest::newRow("8-bit bytes kept")
            << QByteArray("\xe4\xfc\x7f\r\n") << -1 << QList<QByteArray>{"\xe4\xfc\x7f"};
        QTest::newRow("ctrl-z in a line") << QByteArray("ab\x1a"
                                                        "cd\r\nef\r\n")
                                          << -1 << QList<QByteArray>{"ab"};
    }
    void readLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, maxLen);
        QFETCH(QList<QByteArray>, lines);
        TextFile f(write(content));
        f.reset();
        QList<QByteArray> got;
        while (!f.eof())
            got << f.readLine(maxLen);
        QCOMPARE(got, lines);
        QCOMPARE(f.readLine(), QByteArray()); // at the end: empty, no error
        f.close();
    }

    void writeAndAppend()
    {
        const QString path = m_dir.filePath(QStringLiteral("w.MEM"));
        QFile::remove(path);
        TextFile f(path);
        try {
            f.append();
            QFAIL("append to a missing file must raise");
        } catch (const InOutError &e) {
            QCOMPARE(e.code(), 2);
        }
        f.rewrite();
        f.writeLine("one");
        f.close();
        f.append();
        f.writeLine("two\xe4");
        f.close();
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("one\r\ntwo\xe4\r\n"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("code");
        QTest::newRow("reset missing") << "reset missing" << 2;
        QTest::newRow("reset folder") << "reset folder" << 5;
        QTest::newRow("read closed") << "read closed" << 103;
        QTest::newRow("close closed") << "close closed" << 103;
        QTest::newRow("read output") << "read output" << 104;
        QTest::newRow("write input") << "write input" << 105;
        QTest::newRow("rewrite in missing folder") << "rewrite nofolder" << 2;
    }
    void errors()
    {
        QFETCH(QString, step);
        QFETCH(int, code);
        const QString existing = write("1\r\n");
        TextFile f;
        try {
            if (step == "reset missing") {
                f.assign(m_dir.filePath("none.txt"));
                f.reset();
            } else if (step == "reset folder") {
                f.assign(m_dir.path());
                f.reset();
            } else if (step == "read closed") {
                f.assign(existing);
                f.readLine();
            } else if (step == "close closed") {
                f.assign(existing);
                f.close();
            } else if (step == "read output") {
                f.assign(m_dir.filePath("out.txt"));
                f.rewrite();
                f.readInteger();
            } else if (step == "write input") {
                f.assign(existing);
                f.reset();
                f.writeLine("x");
            } else if (step == "rewrite nofolder") {
                f.assign(m_dir.filePath("no/such/dir/x.txt"));
                f.rewrite();
            }
            QFAIL("no error raised");
        } catch (const InOutError &e) {
            QCOMPARE(e.code(), code);
        }
    }

    void existsIsForFilesOnly()
    {
        QVERIFY(TextFile::exists(write("x")));
        QVERIFY(!TextFile::exists(m_dir.path()));
        QVERIFY(!TextFile::exists(m_dir.filePath("nothing")));
    }

    // A record file of 65,535 lines reads back line for line.
    void manyLines()
    {
        QByteArray content;
        for (int i = 0; i < 65535; ++i)
            content += QByteArray::number(i).rightJustified(6, '0') + "0107202612000012345kg\r\n";
        TextFile f(write(content));
        f.reset();
        int n = 0;
        QByteArray last;
        while (!f.eof()) {
            last = f.readLine();
            ++n;
        }
        f.close();
        QCOMPARE(n, 65535);
        QCOMPARE(last, QByteArray("0655340107202612000012345kg"));
    }
};

QTEST_GUILESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
