/*
 * Table-driven tests of the record routines: the line checksum `Crc_Line`, the lenient reading of
 * a checksum field, the display line built from one stored record, and the monthly file name taken
 * from a record or from a month and year. Each test method fetches the columns of its data rows
 * and compares the result of a single call. Sample records and their expected display lines come
 * from the `sample` namespace. The tests share no state, and none needs a window.
 */
#include "alibirecord.h"
#include "samplerecords.h"

#include <QTest>

using namespace sample;

namespace {

// 45 characters: the 38-character body of `kPlain` (fields up to the tare), then "QR", then the
// five checksum digits; the display test expects all of its last seven characters in front of the
// plain record.
const QByteArray kTextOf45 = "00012317122026143005  12.50kg   0.00  QR64629";

// 250 characters: the longest kind of line whose every character counts.
QByteArray longLine()
{
    // The first 245 bytes use the same formula as `pattern`, so every byte value from 3 up to 0xff
    // appears, control bytes included; "33888" is the checksum field the display test must accept
    // for them.
    QByteArray body;
    for (int i = 0; i < 245; ++i)
        body += char((i * 7 + 3) % 256);
    return body + "33888";
}

// Byte i is (7i + 3) mod 256: 3, 10, 17, … up to 255 at i = 36, then 6 at i = 37. Because 7 is
// odd, any 256 consecutive bytes hold each value once. Every pattern is also a prefix of each
// longer one, so `pattern(44)` is the start of `pattern(300)`.
QByteArray pattern(int n)
{
    QByteArray s;
    for (int i = 0; i < n; ++i)
        s += char((i * 7 + 3) % 256);
    return s;
}

} // namespace

class TestAlibiRecord : public QObject {
    Q_OBJECT
private slots:
    void checksum_data();
    void checksum();
    void checksumField_data();
    void checksumField();
    void displayLine_data();
    void displayLine();
    void anySingleChangeIsCaught_data();
    void anySingleChangeIsCaught();
    void monthlyName_data();
    void monthlyName();
    void monthlyNameOfWindowMonth_data();
    void monthlyNameOfWindowMonth();
};

void TestAlibiRecord::checksum_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    // These rows expect only the first (length mod 256) characters to count: 256 gives the start
    // value again, 257 gives the value of the first character alone, and 300 gives the same 41751
    // as the first 44.
    QTest::newRow("empty is the start value") << QByteArray() << int(kChecksumStart);
    QTest::newRow("256 characters wrap to none") << pattern(256) << int(kChecksumStart);
    QTest::newRow("256 blanks") << QByteArray(256, ' ') << int(kChecksumStart);
    QTest::newRow("255 characters all count") << pattern(255) << 45751;
    QTest::newRow("257 count as one") << pattern(257) << 3;
    QTest::newRow("300 sum their first 44") << pattern(300) << 41751;
    QTest::newRow("first 44 alone") << pattern(44) << 41751;
    QTest::newRow("one character") << QByteArray("A") << 65;
    QTest::newRow("previous character into high byte") << QByteArray("AB") << 16832;
    QTest::newRow("high bytes, polynomial taken") << QByteArray(10, '\xff') << 33452;
    // `kPlain` without its checksum field; 23392 is the value its field must hold, and the "wrong
    // checksum" display row uses 23393, one off.
    QTest::newRow("plain record") << kPlain.left(38) << 23392;
    QTest::newRow("record with text") << kText.left(53) << 27775;
}

void TestAlibiRecord::checksum()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // The `int()` cast lets the result be compared with the int column, whatever its own type is.
    QCOMPARE(int(Crc_Line(text)), expected);
}

// The checksum field read leniently: a clean field gives its signed number, a
// field that stops early the digits before the stop, unsigned; wide fields wrap.
void TestAlibiRecord::checksumField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("value");
    QTest::newRow("blanks before the digits") << QByteArray("  468") << qint64(468);
    QTest::newRow("clean negative keeps its sign") << QByteArray("-12") << qint64(-12);
    QTest::newRow("stop drops the sign") << QByteArray("-12a") << qint64(12);
    QTest::newRow("blank after the digits stops") << QByteArray("12 34") << qint64(12);
    QTest::newRow("x hexadecimal") << QByteArray("x1F") << qint64(31);
    QTest::newRow("0x hexadecimal") << QByteArray("0x1d4") << qint64(468);
    QTest::newRow("hex letter ends a decimal field") << QByteArray("12a") << qint64(12);
    QTest::newRow("0x without digits") << QByteArray("0x") << qint64(0);
    QTest::newRow("dollar without digits") << QByteArray("$") << qint64(0);
    QTest::newRow("sign without digits") << QByteArray("-") << qint64(0);
    QTest::newRow("blanks only") << QByteArray("     ") << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("letters only") << QByteArray("abcde") << qint64(0);
    // The digits are taken modulo 2^64: 99999999999999999999 − 5 × 18446744073709551616 =
    // 7766279631452241919.
    QTest::newRow("beyond 64 bits wraps")
        << QByteArray("99999999999999999999") << qint64(7766279631452241919);
    // 2^64 + 1 wraps to 1, and the sign then applies to the wrapped value, giving −1 in the next
    // row.
    QTest::newRow("2^64 + 1 is 1") << QByteArray("18446744073709551617") << qint64(1);
    QTest::newRow("negative 2^64 + 1 is -1") << QByteArray("-18446744073709551617") << qint64(-1);
    // The wrap also happens when a stop character follows, and the stop drops no digit already
    // read.
    QTest::newRow("wrapped digits before a stop")
        << QByteArray("18446744073709551617z") << qint64(1);
}

void TestAlibiRecord::checksumField()
{
    QFETCH(QByteArray, field);
    QFETCH(qint64, value);
    QCOMPARE(checksumFieldValue(field), value);
}

void TestAlibiRecord::displayLine_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("shown");

    // The first 36 characters of the record, up to the tare marker columns; the rows below add two
    // marker characters and a checksum field.
    const QByteArray base = kPlain.left(36);
    const QByteArray err = kChecksumErrorLine;

    QTest::newRow("number form, no tare") << kPlain << kPlainShown;
    QTest::newRow("tare") << kTare << kTareShown;
    QTest::newRow("preset tare") << kPreset << kPresetShown;
    // Only a 'P' in column 37 turns the marker into " PT"; any other pair of characters shows the
    // default "  T" tare field.
    QTest::newRow("P in 37, other in 38") << base + "PX11256" << kPlainShown + " PT   0.00kg";
    QTest::newRow("P in 38 alone") << base + " P23312" << kPlainShown + "  T   0.00kg";
    QTest::newRow("other marker") << base + "X 09104" << kPlainShown + "  T   0.00kg";

    QTest::newRow("letter A, text of 15 in front") << kText << kTextShown;
    // The expected scale number is the code less 64: 'z' (122) gives 58 and '[' (91) gives 27. The
    // codes 64 and 123, just outside that range, stay part of the number.
    QTest::newRow("letter z is scale 58")
        << "z" + kPlain.mid(1, 37) + "60339"
        << QByteArray(" W58 #00123 17.12.2026 14:30:05     12.50kg");
    QTest::newRow("code 91 is scale 27")
        << "[" + kPlain.mid(1, 37) + "31174"
        << QByteArray(" W27 #00123 17.12.2026 14:30:05     12.50kg");
    QTest::newRow("code 64 is a number") << "@" + kPlain.mid(1, 37) + "33288"
                                         << QByteArray(" #@00123  17.12.2026 14:30:05     12.50kg");
    QTest::newRow("code 123 is a number")
        << "{" + kPlain.mid(1, 37) + "10550"
        << QByteArray(" #{00123  17.12.2026 14:30:05     12.50kg");
    // Bytes at or above 0x7f are copied into the display line byte for byte.
    QTest::newRow("8-bit characters pass unchanged")
        << QByteArray("0\xe4\xff\x80\x7f"
                      "109092009090909   9.99lb   0.00  35838")
        << QByteArray(" #0\xe4\xff\x80\x7f"
                      "1  09.09.2009 09:09:09      9.99lb");

    // 38 characters, one more ('Q') and the checksum make 44, which shows nothing in front; at 45
    // the seven characters after the body are shown in front.
    QTest::newRow("44 characters: no text") << kPlain.left(38) + "Q38545" << kPlainShown;
    QTest::newRow("45 characters: 7 in front") << kTextOf45 << "QR64629" + kPlainShown;

    const QByteArray small = "00001817122026143005  12.50kg   0.00  ";
    const QByteArray smallShown = " #000018  17.12.2026 14:30:05     12.50kg";
    // All five forms of the field read as 468, whether with blanks, zeros, a sign, "$" hexadecimal
    // (0x1D4) or digits followed by junk.
    QTest::newRow("checksum with leading blanks") << small + "  468" << smallShown;
    QTest::newRow("checksum with leading zeros") << small + "00468" << smallShown;
    QTest::newRow("checksum with a sign") << small + "+0468" << smallShown;
    QTest::newRow("checksum in hexadecimal") << small + "$01D4" << smallShown;
    QTest::newRow("trailing junk keeps the digits before it") << small + "468 x" << smallShown;
    // −5197 + 65536 = 60339, the same field value that the "letter z" row above carries.
    QTest::newRow("negative wraps to 16 bits")
        << "z" + kPlain.mid(1, 37) + "-5197"
        << QByteArray(" W58 #00123 17.12.2026 14:30:05     12.50kg");
    const QByteArray big = "54228506062024181930  48.78 g   0.00  ";
    const QByteArray bigShown = " #542285  06.06.2024 18:19:30     48.78 g";
    // 70000 − 65536 = 4464, so the field is compared in 16 bits.
    QTest::newRow("70000 compares as 4464") << big + "70000" << bigShown;
    QTest::newRow("4464 itself") << big + "04464" << bigShown;

    QTest::newRow("wrong checksum") << kPlain.left(38) + "23393" << err;
    QTest::newRow("checksum missing") << kPlain.left(38) << err;
    QTest::newRow("blank checksum") << kPlain.left(38) + "     " << err;

    QTest::newRow("empty line") << QByteArray() << err;
    QTest::newRow("one character") << QByteArray("A") << err;
    QTest::newRow("start value alone") << QByteArray("00000") << err;
    QTest::newRow("blanks alone") << QByteArray("     ") << err;
    QTest::newRow("short record") << QByteArray("00000717032056974")
                                  << QByteArray(" #000007  17.03.2056 97:4:   ");
    QTest::newRow("37 characters: checksum digit as tare marker")
        << kPlain.left(32) + "55992" << kPlainShown + "  T   5599kg";
}

void TestAlibiRecord::displayLine()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, shown);
    QCOMPARE(recordDisplayLine(record), shown);
}

void TestAlibiRecord::anySingleChangeIsCaught_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("plain") << kPlain;
    QTest::newRow("tare") << kTare;
    QTest::newRow("text") << kText;
    QTest::newRow("45 characters") << kTextOf45;
    QTest::newRow("250 characters") << longLine();
}

void TestAlibiRecord::anySingleChangeIsCaught()
{
    QFETCH(QByteArray, record);
    QVERIFY(recordDisplayLine(record) != kChecksumErrorLine);
    // The last five characters are the checksum field itself and are left alone; `pos + 1` reports
    // the column counted from 1.
    for (int pos = 0; pos < record.size() - 5; ++pos) {
        // Single low bits, single high bits and the whole byte, so both ASCII and 8-bit damage are
        // tried at each column.
        for (const int flip : {0x01, 0x02, 0x10, 0x20, 0x80, 0xff}) {
            QByteArray changed = record;
            changed[pos] = char(uchar(changed[pos]) ^ flip);
            if (recordDisplayLine(changed) != kChecksumErrorLine)
                QFAIL(qPrintable(QStringLiteral("change at column %1 (xor %2) went unnoticed")
                                     .arg(pos + 1)
                                     .arg(flip, 2, 16)));
        }
    }
}

void TestAlibiRecord::monthlyName_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("name");

    // The name takes characters 8–9 and 12–13 of the record, the month and the last two year
    // digits: kPlain's "17122026" gives "1226".
    QTest::newRow("December 2026") << kPlain << QByteArray("T47_1226.MEM");
    QTest::newRow("March 2007") << kTare << QByteArray("T47_0307.MEM");
    // A record that stops short gives only the characters it has: 8 characters give none, 9 give
    // one, 13 give three.
    QTest::newRow("record of 8 characters") << QByteArray("00012301") << QByteArray("T47_.MEM");
    QTest::newRow("record of 9 characters") << QByteArray("000123010") << QByteArray("T47_0.MEM");
    QTest::newRow("record of 13 characters")
        << QByteArray("0001230103200") << QByteArray("T47_030.MEM");
    // Characters that a file name cannot hold (separators, colon, wildcards, the undefined byte)
    // each become an underscore, while '.' is kept.
    QTest::newRow("separators stay in the folder")
        << QByteArray("00012301/.20.\\") << QByteArray("T47__.._.MEM");
    QTest::newRow("drive or stream colon")
        << QByteArray("00012301:32007") << QByteArray("T47__307.MEM");
    QTest::newRow("wildcards") << QByteArray("00012301*3200?") << QByteArray("T47__30_.MEM");
    // A byte code page 1252 leaves undefined reads as a control character.
    QTest::newRow("undefined code page byte") << QByteArray("00012301\x81"
                                                            "3200")
                                              << QByteArray("T47__30.MEM");
}

void TestAlibiRecord::monthlyName()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, name);
    QCOMPARE(monthlyFileName(record), name);
}

void TestAlibiRecord::monthlyNameOfWindowMonth_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("3/2007") << 3 << 2007 << QByteArray("T47_0307.MEM");
    QTest::newRow("12/2099") << 12 << 2099 << QByteArray("T47_1299.MEM");
    // The year is cut to its last two digits and the month padded to two, so 1/2000 gives "0100".
    QTest::newRow("1/2000") << 1 << 2000 << QByteArray("T47_0100.MEM");
}

void TestAlibiRecord::monthlyNameOfWindowMonth()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QByteArray, name);
    QCOMPARE(monthlyFileName(month, year), name);
}

// No application object is created, since only free functions are called.
QTEST_APPLESS_MAIN(TestAlibiRecord)
#include "tst_alibirecord.moc"
