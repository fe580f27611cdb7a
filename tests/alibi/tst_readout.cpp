/*
 * Checks readout::replyStep against a table of scale replies, one row per case. Each row gives the
 * reply bytes and the run's autoMode, and the expected Step: the kind of reply, the stored record,
 * the next request, the title, the new autoMode, whether the program ends, and how many bytes of
 * code were taken. In the table, a reply of 40 whose body starts with an ASCII digit is a record;
 * any other body after 40, or none, is the end marker; everything else is Other. autoMode 0 is a
 * run by the button, 1 an unattended run before the end marker, 2 one past it.
 */
#include "readout.h"

#include <QTest>

namespace {

// A record body that starts with digits; its first six characters are what an unattended run's
// title shows.
const QByteArray kRecord = "00012317122026143005  12.50kg   0.00  33888";

// Turns the enum into text so that a failed QCOMPARE prints a readable kind; Other breaks out of
// the switch and falls through to the last return, so every value gets a name.
QString kindName(readout::Reply reply)
{
    switch (reply) {
    case readout::Reply::Record:
        return QStringLiteral("record");
    case readout::Reply::EndMarker:
        return QStringLiteral("end");
    case readout::Reply::Other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace

// The read-out's rule: for each reply of the scale, what is stored, which
// request follows and when an unattended run ends.
class TestReadOut : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
};

void TestReadOut::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("autoMode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("autoModeAfter");
    QTest::addColumn<bool>("endProgram");
    QTest::addColumn<int>("codeTaken");

    // The empty array stands for a field the step leaves unset.
    const QByteArray none;
    QTest::newRow("record, by the button") << "40" + kRecord << 0 << "record" << kRecord
                                           << QByteArray("400") << none << 0 << false << 2;
    // Only with autoMode above 0 is there a title, "T47_MEM " followed by the first six characters
    // of the record.
    QTest::newRow("record, unattended: the title names it")
        << "40" + kRecord << 1 << "record" << kRecord << QByteArray("400")
        << QByteArray("T47_MEM 000123") << 1 << false << 2;
    QTest::newRow("short record, unattended: the title as far as it reaches")
        << QByteArray("40123") << 1 << "record" << QByteArray("123") << QByteArray("400")
        << QByteArray("T47_MEM 123") << 1 << false << 2;
    QTest::newRow("a body of one digit is a record")
        << QByteArray("400") << 0 << "record" << QByteArray("0") << QByteArray("400") << none << 0
        << false << 2;
    QTest::newRow("end marker, by the button")
        << QByteArray("40E") << 0 << "end" << none << QByteArray("41") << none << 0 << false << 2;
    // The end marker moves autoMode from 1 to 2 but does not end the program: that waits for a 41
    // reply.
    QTest::newRow("end marker, unattended: waits for the 41")
        << QByteArray("40E") << 1 << "end" << none << QByteArray("41") << none << 2 << false << 2;
    QTest::newRow("end marker again past the end marker")
        << QByteArray("40E") << 2 << "end" << none << QByteArray("41") << none << 2 << false << 2;
    QTest::newRow("bare 40 ends the read-out")
        << QByteArray("40") << 1 << "end" << none << QByteArray("41") << none << 2 << false << 2;
    QTest::newRow("body beginning with a scale letter is the end marker")
        << "40A" + kRecord.mid(1) << 0 << "end" << none << QByteArray("41") << none << 0 << false
        << 2;
    QTest::newRow("body beginning with a blank is the end marker")
        << QByteArray("40 123") << 0 << "end" << none << QByteArray("41") << none << 0 << false
        << 2;
    // Byte 0xB9 is no ASCII digit, so the body counts as the end marker.
    QTest::newRow("superscript one is no digit")
        << QByteArray("40\xb9") + "23" << 0 << "end" << none << QByteArray("41") << none << 0
        << false << 2;
    QTest::newRow("41 by the button changes nothing")
        << QByteArray("41") << 0 << "other" << none << none << none << 0 << false << 0;
    QTest::newRow("41 before the end marker changes nothing")
        << QByteArray("41") << 1 << "other" << none << none << none << 1 << false << 0;
    // Only with autoMode 2 does a 41 reply end the program; with 0 or 1 it changes nothing.
    QTest::newRow("41 past the end marker ends the program")
        << QByteArray("41") << 2 << "other" << none << none << none << 2 << true << 0;
    QTest::newRow("a longer answer beginning 41, too")
        << QByteArray("41OK") << 2 << "other" << none << none << none << 2 << true << 0;
    // The reply starts with 40, so the record is stored and two bytes are taken; with autoMode 2
    // the body's leading 41 also ends the program.
    QTest::newRow("record beginning 41 past the end marker: stored, then the end")
        << "4041" + kRecord.mid(2) << 2 << "record"
        << "41" + kRecord.mid(2) << QByteArray("400") << QByteArray("T47_MEM 410123") << 2 << true
        << 2;
    QTest::newRow("record beginning 41 before the end marker")
        << "4041" + kRecord.mid(2) << 1 << "record"
        << "41" + kRecord.mid(2) << QByteArray("400") << QByteArray("T47_MEM 410123") << 1 << false
        << 2;
    QTest::newRow("one character")
        << QByteArray("4") << 2 << "other" << none << none << none << 2 << false << 0;
    QTest::newRow("nothing") << QByteArray() << 2 << "other" << none << none << none << 2 << false
                             << 0;
    QTest::newRow("another code") << QByteArray("39") << 1 << "other" << none << none << none << 1
                                  << false << 0;
    QTest::newRow("the codes the other way round")
        << QByteArray("04") << 0 << "other" << none << none << none << 0 << false << 0;
    // A code is recognised only at the very start of the reply: a leading blank makes it Other
    // with no bytes taken.
    QTest::newRow("a code not at the start")
        << " 40" + kRecord << 0 << "other" << none << none << none << 0 << false << 0;
    QTest::newRow("41 not at the start")
        << QByteArray(" 41") << 2 << "other" << none << none << none << 2 << false << 0;
}

void TestReadOut::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, autoMode);
    QFETCH(QString, kind);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, title);
    QFETCH(int, autoModeAfter);
    QFETCH(bool, endProgram);
    QFETCH(int, codeTaken);

    // autoMode is passed as quint8, the type the step reports it back in.
    const readout::Step step = readout::replyStep(reply, quint8(autoMode));
    QCOMPARE(kindName(step.reply), kind);
    QCOMPARE(step.record, record);
    QCOMPARE(step.request, request);
    QCOMPARE(step.title, title);
    QCOMPARE(int(step.autoMode), autoModeAfter);
    QCOMPARE(step.endProgram, endProgram);
    QCOMPARE(int(step.codeTaken), codeTaken);
}

QTEST_APPLESS_MAIN(TestReadOut)
#include "tst_readout.moc"
