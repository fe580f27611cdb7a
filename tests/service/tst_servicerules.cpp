// The service tool's pure rules: command texts, reply routing, MAC pool,
// the configuration text's lines.
#include "commands.h"
#include "configtext.h"
#include "dispatch.h"
#include "macpool.h"

#include <QtTest>

using dispatch::Route;

// QTEST_APPLESS_MAIN runs these tests without a QApplication, so only the functions without
// widgets are tested here.
class TestServiceRules : public QObject {
    Q_OBJECT
private slots:
    void actionCommand_data();
    void actionCommand();
    void twoDigitText_data();
    void twoDigitText();
    void splitIpReply_data();
    void splitIpReply();
    void route_data();
    void route();
    void versionLetter_data();
    void versionLetter();
    void macPoolLine_data();
    void macPoolLine();
    void macPoolAddressAndFile();
    void configLines_data();
    void configLines();
};

namespace {

// The text area's raw text separates paragraphs with U+2029 and Shift+Enter breaks with U+2028;
// both must end a line.
const QChar kParagraph = QChar::ParagraphSeparator;
const QChar kLine = QChar::LineSeparator;

// Characters from..to, without LF and CR (line breaks in the text area; CR LF
// ends every line of the file) and Ctrl-Z (which ends a text file when read).
QString textChars(char16_t from, char16_t to)
{
    QString chars;
    // The bounds are inclusive; each call below passes a range inside 0x01 to 0xff.
    for (char16_t c = from; c <= to; ++c) {
        if (c != u'\n' && c != u'\r' && c != 0x1a)
            chars += QChar(c);
    }
    return chars;
}

// A configuration file's lines holding each character at the start, inside
// and at the end of a line of its own, and all of them in one line.
QStringList linesWithChars(const QString &chars)
{
    // For each character c the line is c + "K=" + c + "x" + c, so 'a' gives "aK=axa"; the last
    // line starts with a TAB and holds every character of the set.
    QStringList lines{QStringLiteral("[CHARS]")};
    for (const QChar c : chars)
        lines << c + QStringLiteral("K=") + c + QStringLiteral("x") + c;
    return lines << QStringLiteral("\tAll=") + chars;
}

} // namespace

// Rows map scale, action index and pretare value to the full datagram, and tell whether the action
// clears the version-query flag.
void TestServiceRules::actionCommand_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pretare");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("clearsVersionQuery");
    QTest::newRow("scale 1 read value") << 1 << 6 << 0 << QByteArray("0501;F8") << true;
    QTest::newRow("scale 12 pretare 250") << 12 << 5 << 250 << QByteArray("0512;04+00250") << false;
    QTest::newRow("scale 3 date/time") << 3 << 0 << 0 << QByteArray("0503;F1240307090502") << false;
    QTest::newRow("scale 7 set zero") << 7 << 3 << 0 << QByteArray("0507;01") << true;
    QTest::newRow("scale 36 scale test") << 36 << 2 << 0 << QByteArray("0536;F2") << true;
    QTest::newRow("pretare 0") << 1 << 5 << 0 << QByteArray("0501;04+00000") << false;
    QTest::newRow("pretare 99999") << 1 << 5 << 99999 << QByteArray("0501;04+99999") << false;
    // The pretare value is padded to five characters, with zeros placed in front of its sign, so
    // -1 becomes "000-1".
    QTest::newRow("pretare -1 keeps its sign")
        << 1 << 5 << -1 << QByteArray("0501;04+000-1") << false;
    QTest::newRow("read version") << 1 << 1 << 0 << QByteArray("0501;F0") << true;
    QTest::newRow("set/clear tare") << 1 << 4 << 0 << QByteArray("0501;02") << true;
    QTest::newRow("read once") << 1 << 7 << 0 << QByteArray("0501;F9") << true;
    QTest::newRow("register network") << 1 << 8 << 0 << QByteArray("0501;10") << true;
    QTest::newRow("register manual") << 1 << 9 << 0 << QByteArray("0501;12") << true;
}

void TestServiceRules::actionCommand()
{
    QFETCH(int, scale);
    QFETCH(int, index);
    QFETCH(int, pretare);
    QFETCH(QByteArray, datagram);
    QFETCH(bool, clearsVersionQuery);
    // A fixed moment makes the date/time command's digits the same on every run.
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 2));
    const QByteArray command = commands::actionCommand(index, pretare, now);
    // prefixed() with twoDigitText() builds the whole datagram the same way the window's Execute
    // does.
    QCOMPARE(commands::prefixed(commands::twoDigitText(scale), command), datagram);
    QCOMPARE(commands::actionClearsVersionQuery(index), clearsVersionQuery);
}

void TestServiceRules::twoDigitText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("frequency"); // the frequency-channel command
    QTest::newRow("1") << 1 << QByteArray("01") << QByteArray("F301");
    QTest::newRow("9") << 9 << QByteArray("09") << QByteArray("F309");
    QTest::newRow("10") << 10 << QByteArray("10") << QByteArray("F310");
    QTest::newRow("36") << 36 << QByteArray("36") << QByteArray("F336");
    // The text is cut to two characters, not clamped: 123 gives "12" and -5 keeps its sign as
    // "-5"; the frequency command reuses the same text.
    QTest::newRow("three digits keep the first two")
        << 123 << QByteArray("12") << QByteArray("F312");
    QTest::newRow("negative") << -5 << QByteArray("-5") << QByteArray("F3-5");
}

void TestServiceRules::twoDigitText()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, frequency);
    QCOMPARE(commands::twoDigitText(value), text);
    QCOMPARE(commands::frequencyCommand(value), frequency);
}

void TestServiceRules::splitIpReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("ip");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QByteArray>("gate");
    QTest::addColumn<QByteArray>("change"); // what "Change" sends for these fields
    QTest::newRow("three fields") << QByteArray("F6127.0.0.7_255.255.0.0_127.0.0.1")
                                  << QByteArray("127.0.0.7") << QByteArray("255.255.0.0")
                                  << QByteArray("127.0.0.1")
                                  << QByteArray("F7127.0.0.7_255.255.0.0_127.0.0.1;FF");
    QTest::newRow("code only") << QByteArray("F6") << QByteArray() << QByteArray() << QByteArray()
                               << QByteArray("F7__;FF");
    // Splitting stops at the first two underscores: no underscore puts everything in the gateway,
    // one underscore leaves the mask empty, and further underscores stay in the gateway.
    QTest::newRow("no underscore") << QByteArray("F6abc") << QByteArray() << QByteArray()
                                   << QByteArray("abc") << QByteArray("F7__abc;FF");
    QTest::newRow("one underscore") << QByteArray("F6a_b") << QByteArray("a") << QByteArray()
                                    << QByteArray("b") << QByteArray("F7a__b;FF");
    QTest::newRow("more underscores stay in the gateway")
        << QByteArray("F6a_b_c_d_e") << QByteArray("a") << QByteArray("b") << QByteArray("c_d_e")
        << QByteArray("F7a_b_c_d_e;FF");
    QTest::newRow("leading underscore") << QByteArray("F6_m_g") << QByteArray() << QByteArray("m")
                                        << QByteArray("g") << QByteArray("F7_m_g;FF");
    // No field has a length limit.
    QTest::newRow("long fields kept whole")
        << QByteArray("F6123456789012345678_m_g") << QByteArray("123456789012345678")
        << QByteArray("m") << QByteArray("g") << QByteArray("F7123456789012345678_m_g;FF");
}

void TestServiceRules::splitIpReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, ip);
    QFETCH(QByteArray, mask);
    QFETCH(QByteArray, gate);
    QFETCH(QByteArray, change);
    const commands::IpSettings s = commands::splitIpReply(reply);
    QCOMPARE(s.ip, ip);
    QCOMPARE(s.mask, mask);
    QCOMPARE(s.gate, gate);
    // The change command is "F7" + ip + "_" + mask + "_" + gate + ";FF", so empty fields give
    // "F7__;FF" and the split round-trips whenever the address and mask contain no underscore.
    QCOMPARE(commands::ipChangeCommand(s.ip, s.mask, s.gate), change);
}

void TestServiceRules::route_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<bool>("versionQuery");
    QTest::addColumn<Route>("route");
    // In discovery mode only "VQD" at bytes 2 to 4, after any first two bytes, counts; the version
    // flag does not matter, and F6 and F4 replies without the token are dropped.
    QTest::newRow("discovery token") << QByteArray("F0VQD V2") << true << true << Route::Discovered;
    QTest::newRow("discovery token, any first two")
        << QByteArray("xxVQD") << true << false << Route::Discovered;
    QTest::newRow("discovery token too short") << QByteArray("F0VQ") << true << true << Route::Drop;
    QTest::newRow("discovery lower-case token")
        << QByteArray("F0vqd") << true << true << Route::Drop;
    QTest::newRow("discovery F6 without token")
        << QByteArray("F6a_b_c") << true << true << Route::Drop;
    QTest::newRow("discovery F4 without token")
        << QByteArray("F4mac") << true << true << Route::Drop;
    // Outside discovery, "F0" goes to the version rule only while the flag is on, "F6" and "F4"
    // get their own routes, and codes are matched case-sensitively.
    QTest::newRow("F0 with version query")
        << QByteArray("F0VQG") << false << true << Route::Version;
    QTest::newRow("F0 without version query")
        << QByteArray("F0VQG") << false << false << Route::Response;
    QTest::newRow("F6") << QByteArray("F6a_b_c") << false << true << Route::IpSettings;
    QTest::newRow("F4") << QByteArray("F4mac") << false << false << Route::MacAddress;
    QTest::newRow("lower-case f6 is a response")
        << QByteArray("f6x") << false << false << Route::Response;
    QTest::newRow("one byte") << QByteArray("F") << false << true << Route::Response;
    // Empty and 255-byte replies are dropped; one to 254 bytes are kept, whatever bytes they hold.
    QTest::newRow("empty") << QByteArray() << false << true << Route::Drop;
    QTest::newRow("254 bytes") << QByteArray(254, 'x') << false << false << Route::Response;
    QTest::newRow("255 bytes") << QByteArray(255, 'x') << false << false << Route::Drop;
    QTest::newRow("binary") << QByteArray("\x00\xff\x80", 3) << false << false << Route::Response;
}

void TestServiceRules::route()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, discovery);
    QFETCH(bool, versionQuery);
    QFETCH(Route, route);
    QCOMPARE(dispatch::route(reply, discovery, versionQuery), route);
}

void TestServiceRules::versionLetter_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("isG");
    // Only an upper-case 'G' right after "F0VQ" counts; a reply too short to hold that byte is not
    // G.
    QTest::newRow("G") << QByteArray("F0VQG 1") << true;
    QTest::newRow("g") << QByteArray("F0VQg 1") << false;
    QTest::newRow("discovery reply") << QByteArray("F0VQD") << false;
    QTest::newRow("too short") << QByteArray("F0VQ") << false;
}

void TestServiceRules::versionLetter()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, isG);
    QCOMPARE(dispatch::versionLetterIsG(reply), isG);
}

void TestServiceRules::macPoolLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");
    // Lines are upper-case hex read as a number; an empty line is valid and gives 0, while
    // lower-case letters or a blank make it invalid.
    QTest::newRow("six digits") << QByteArray("00A0B1") << true << quint32(0x00A0B1);
    QTest::newRow("fewer digits") << QByteArray("A0B1") << true << quint32(0xA0B1);
    QTest::newRow("empty") << QByteArray() << true << quint32(0);
    QTest::newRow("lower case") << QByteArray("a0b1") << false << quint32(0);
    QTest::newRow("blank") << QByteArray("A0 B1") << false << quint32(0);
    // Only the first 20 characters are read, so the trailing "zz" is ignored and never makes the
    // line invalid.
    QTest::newRow("only the first 20 characters")
        << QByteArray("00000000000000000123zz") << true << quint32(0x123);
    // Values past the pool's 24 bits must stay past them, however many digits.
    QTest::newRow("seven digits") << QByteArray("1000000") << true << macpool::kMaxPart + 1;
    // Twelve digits would wrap past 32 bits; the result is held at kMaxPart + 1 instead, which
    // stays outside the pool.
    QTest::newRow("beyond 32 bits does not wrap into the pool")
        << QByteArray("10000000A0B1") << true << macpool::kMaxPart + 1;
    QTest::newRow("twenty digits")
        << QByteArray("FFFFFFFFFFFFFFFFFFFF") << true << macpool::kMaxPart + 1;
}

void TestServiceRules::macPoolLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    // An invalid line yields an empty optional, so its value is read only for valid rows.
    const std::optional<quint32> v = macpool::parseLine(line);
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, value);
}

void TestServiceRules::macPoolAddressAndFile()
{
    // The first part fills the first three bytes and the second part the last three, each padded
    // to six upper-case hex digits; fileLines writes the same two parts as lines of their own.
    QCOMPARE(macpool::address(0x00A0B1, 0x000123), QByteArray("00:A0:B1:00:01:23"));
    QCOMPARE(macpool::address(0xA0B1, 0), QByteArray("00:A0:B1:00:00:00"));
    QCOMPARE(macpool::fileLines(0xA0B1, 0x124), (QByteArrayList{"00A0B1", "000124"}));
}

// The text area's raw text as the lines of the configuration file: its
// separators break lines, every other character stays where it is.
void TestServiceRules::configLines_data()
{
    QTest::addColumn<QString>("rawText");
    QTest::addColumn<QStringList>("lines");

    // Empty text gives no lines at all.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line") << QStringLiteral("a=1") << QStringList{"a=1"};
    QTest::newRow("paragraphs") << QStringLiteral("a=1") + kParagraph + QStringLiteral("b=2")
                                << QStringList{"a=1", "b=2"};
    QTest::newRow("Shift+Enter's line separator")
        << QStringLiteral("a=1") + kLine + QStringLiteral("b=2") << QStringList{"a=1", "b=2"};
    QTest::newRow("line feed") << QStringLiteral("a=1\nb=2") << QStringList{"a=1", "b=2"};
    // A trailing separator ends the last line instead of opening a new one, so one separator alone
    // gives one empty line and two give a line plus an empty one.
    QTest::newRow("final break adds no line")
        << QStringLiteral("a=1") + kParagraph << QStringList{"a=1"};
    QTest::newRow("blank line at the end")
        << QStringLiteral("a=1") + kParagraph + kParagraph << QStringList{"a=1", ""};
    QTest::newRow("one empty line") << QString(kParagraph) << QStringList{""};
    QTest::newRow("blank lines inside")
        << QStringLiteral("a") + kParagraph + kParagraph + kParagraph + QStringLiteral("b")
        << QStringList{"a", "", "", "b"};
    // No-break spaces and accented letters are ordinary characters and must survive unchanged.
    QTest::newRow("no-break spaces in a name")
        << QStringLiteral("[OWNER]") + kParagraph +
               QStringLiteral("Owner=Caf\u00e9\u00a0Ordavin\u00a0GmbH")
        << QStringList{"[OWNER]", QStringLiteral("Owner=Caf\u00e9\u00a0Ordavin\u00a0GmbH")};
    // Each generated row joins the expected lines with paragraph separators, so every tested
    // character must come back in its place.
    const auto chars = [](const char *name, const QString &set) {
        const QStringList lines = linesWithChars(set);
        QTest::newRow(name) << lines.join(kParagraph) << lines;
    };
    chars("controls and TAB", textChars(0x01, 0x1f));
    chars("ASCII", textChars(0x20, 0x7f));
    // This range includes U+0085, the next-line control, which must not break a line here.
    chars("C1 controls, next line among them", textChars(0x80, 0x9f));
    chars("0xA0-0xFF", textChars(0xa0, 0xff));
    // These are the Unicode characters that code page 1252 maps to its bytes above 0x7F, other
    // than 0xA0 to 0xFF.
    chars("code page 1252's letters above 0x7F",
          QStringLiteral("\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152"
                         "\u017d\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161"
                         "\u203a\u0153\u017e\u0178"));
}

void TestServiceRules::configLines()
{
    QFETCH(QString, rawText);
    QFETCH(QStringList, lines);
    QCOMPARE(configtext::lines(rawText), lines);
}

QTEST_APPLESS_MAIN(TestServiceRules)
#include "tst_servicerules.moc"
