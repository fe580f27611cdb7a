// The platform pieces under the service tool: spin field, error box, 8-bit
// text, typing limits and the UDP component.
#include "form.h"
#include "guard.h"
#include "icons.h"
#include "loopbackonly.h"
#include "scripteddialogs.h"
#include "spinedit.h"
#include "text8.h"
#include "typinglimit.h"
#include "udpcomponent.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

class TestPlatformCore : public QObject {
    Q_OBJECT
private slots:
    void spinValueFromText_data();
    void spinValueFromText();
    void spinArrowsAndFocusLoss();
    void spinReportsEveryTextChange();
    void fullStopRule_data();
    void fullStopRule();
    void guardShowsErrorAndStopsHandler();
    void text8RoundTrip();
    void text8HighByteAnywhere_data();
    void text8HighByteAnywhere();
    void typingLimitKeepsProgramText();
    void udpSendErrors_data();
    void udpSendErrors();
    void udpReceiveCapAndSender();
    void udpSenderAddressText_data();
    void udpSenderAddressText();
    void localAddressPinned();
    void standardIconsAsTheStyleDrawsThem_data();
    void standardIconsAsTheStyleDrawsThem();
    void fontWhenShownIsThereForTheFirstPaint_data();
    void fontWhenShownIsThereForTheFirstPaint();
};

void TestPlatformCore::spinValueFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "17" << 17;
    QTest::newRow("empty reads the minimum") << "" << 1;
    QTest::newRow("sign only") << "-" << 1;
    QTest::newRow("out of range is read as typed") << "50" << 50;
    QTest::newRow("negative") << "-3" << -3;
}

void TestPlatformCore::spinValueFromText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    SpinEdit spin(1, 28, 2, 1);
    spin.setText(text);
    QCOMPARE(spin.value(), value);
}

void TestPlatformCore::spinArrowsAndFocusLoss()
{
    SpinEdit spin(1, 28, 2, 27);
    spin.stepBy(1);
    spin.stepBy(1);
    QCOMPARE(spin.value(), 28);
    spin.setValue(-100);
    QCOMPARE(spin.value(), 1);
    spin.stepBy(-1);
    QCOMPARE(spin.value(), 1);
    // A typed value outside the range is put back only when the focus goes.
    spin.setText(QStringLiteral("99"));
    QCOMPARE(spin.value(), 99);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&spin, &out);
    QCOMPARE(spin.text(), QStringLiteral("28"));
    // A text that is no integer stays as it is.
    spin.setText(QStringLiteral("-"));
    QApplication::sendEvent(&spin, &out);
    QCOMPARE(spin.text(), QStringLiteral("-"));
    // Typing is held to the field's length and to digits and signs.
    spin.setText(QString());
    QTest::keyClicks(&spin, QStringLiteral("1a23"));
    QCOMPARE(spin.text(), QStringLiteral("12"));
}

void TestPlatformCore::spinReportsEveryTextChange()
{
    SpinEdit spin(1, 28, 2, 1);
    QSignalSpy changes(&spin, &SpinEdit::changed);
    QTest::keyClicks(&spin, QStringLiteral("5"));
    spin.stepBy(1);
    spin.setValue(3);
    QCOMPARE(changes.size(), 3);
    // Setting the text it already holds is no change.
    spin.setValue(3);
    QCOMPARE(changes.size(), 3);
}

void TestPlatformCore::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Host Lookup Canceled" << "Host Lookup Canceled.";
    QTest::newRow("full stop already") << "Done." << "Done.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("closing bracket is below the full stop") << "Error (5)" << "Error (5)";
    QTest::newRow("digit") << "Unknown Error No. 24" << "Unknown Error No. 24.";
    QTest::newRow("blank") << "Trailing " << "Trailing ";
    QTest::newRow("empty") << "" << "";
}

void TestPlatformCore::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(guard::withFullStop(message), shown);
}

void TestPlatformCore::guardShowsErrorAndStopsHandler()
{
    ScriptedDialogs dialogs;
    setApplicationTitle(QStringLiteral("Velquard (en)"));
    bool laterStepRan = false;
    guard::run([&] {
        throw PlatformError(QStringLiteral("Null Remote Address"));
        laterStepRan = true;
    });
    QVERIFY(!laterStepRan);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].title, QStringLiteral("Velquard (en)"));
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Null Remote Address."));
    QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Error);
}

void TestPlatformCore::text8RoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString shown = text8::toQString(all);
    QCOMPARE(shown.size(), 256);
    QCOMPARE(shown.at(0x80), QChar(0x20AC)); // euro sign
    QCOMPARE(shown.at(0xE4), QChar(0xE4));   // ä
    QCOMPARE(text8::fromQString(shown), all);
    QCOMPARE(text8::fromQString(QStringLiteral("Meßwert ä")), QByteArray("Me\xdfwert \xe4"));
    QCOMPARE(text8::fromQString(QString(QChar(0x4E2D))), QByteArray("?"));
}

void TestPlatformCore::text8HighByteAnywhere_data()
{
    // A lone byte of 0x80..0x9F in plain text, wherever it falls among the
    // eight-byte steps the conversion takes, is still converted.
    QTest::addColumn<int>("position");
    QTest::newRow("first") << 0;
    QTest::newRow("inside the first eight") << 5;
    QTest::newRow("last of the first eight") << 7;
    QTest::newRow("first of the next eight") << 8;
    QTest::newRow("last of the next eight") << 15;
    QTest::newRow("in the tail") << 16;
}

void TestPlatformCore::text8HighByteAnywhere()
{
    QFETCH(int, position);
    for (int b = 0x80; b < 0xA0; ++b) {
        QByteArray bytes(17, 'a');
        bytes[position] = char(b);
        const QString shown = text8::toQString(bytes);
        QCOMPARE(shown.size(), bytes.size());
        QCOMPARE(text8::fromQString(shown), bytes);
    }
}

void TestPlatformCore::typingLimitKeepsProgramText()
{
    QLineEdit edit;
    limitTyping(&edit, 5);
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    QCOMPARE(edit.text(), QStringLiteral("12345"));
    edit.setText(QStringLiteral("a text longer than five"));
    QCOMPARE(edit.text(), QStringLiteral("a text longer than five"));
    edit.setCursorPosition(edit.text().size());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("a text longer than fiv"));
    QTest::keyClicks(&edit, QStringLiteral("x"));
    QCOMPARE(edit.text(), QStringLiteral("a text longer than fiv"));
}

void TestPlatformCore::udpSendErrors_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty datagram") << "127.0.0.1" << QByteArray() << "Invalid stream";
    QTest::newRow("null address") << "0.0.0.0" << QByteArray("F0") << "Null Remote Address";
    QTest::newRow("unresolvable") << "nothing.invalid" << QByteArray("F0") << "Host Lookup Canceled";
    QTest::newRow("empty host") << "" << QByteArray("F0") << "Host Lookup Canceled";
    QTest::newRow("bad dotted text") << "1.2.3.999" << QByteArray("F0") << "Host Lookup Canceled";
    QTest::newRow("loopback works") << "127.0.0.1" << QByteArray("F0") << "";
}

void TestPlatformCore::udpSendErrors()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, error);
    if (!onlyLoopbackIsUp())
        QSKIP("needs the loopback-only test namespace: a name lookup would leave the machine");
    UdpComponent udp;
    udp.setLocalPort(0);
    udp.RemoteHost = host;
    udp.RemotePort = 9;
    QString raised;
    try {
        udp.send(datagram);
    } catch (const PlatformError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    // A dotted address is taken as it stands, the all-ones broadcast included (resolved, not sent).
    QCOMPARE(UdpComponent::resolve(QStringLiteral("255.255.255.255")),
             QHostAddress(QStringLiteral("255.255.255.255")));
}

void TestPlatformCore::udpReceiveCapAndSender()
{
    UdpComponent udp;
    udp.setLocalPort(40187);
    QList<QPair<int, QByteArray>> got;
    QString fromIp;
    connect(&udp, &UdpComponent::dataReceived, this, [&](int n, const QString &from, int) {
        got.append({n, udp.readStream()});
        fromIp = from;
    });
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.7")), 0));
    peer.writeDatagram(QByteArray(3000, 'a'), QHostAddress::LocalHost, 40187);
    peer.writeDatagram(QByteArray("F6x"), QHostAddress::LocalHost, 40187);
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got[0].first, UdpComponent::kMaxReceive);
    QCOMPARE(got[0].second.size(), UdpComponent::kMaxReceive);
    QCOMPARE(got[1].first, 3);
    QCOMPARE(got[1].second, QByteArray("F6x"));
    QCOMPARE(fromIp, QStringLiteral("127.0.0.7"));
}

void TestPlatformCore::udpSenderAddressText_data()
{
    // Every octet width, and the zeros inside a number, as the dotted text shows them.
    QTest::addColumn<QString>("sender");
    QTest::newRow("one digit") << "127.0.0.7";
    QTest::newRow("two and three digits") << "127.10.200.1";
    QTest::newRow("zero inside a number") << "127.105.100.90";
    QTest::newRow("highest octets") << "127.255.255.254";
}

void TestPlatformCore::udpSenderAddressText()
{
    QFETCH(QString, sender);
    UdpComponent udp;
    udp.setLocalPort(40188);
    QStringList from;
    connect(&udp, &UdpComponent::dataReceived, this,
            [&](int, const QString &ip, int) { from.append(ip); });
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(sender), 0));
    peer.writeDatagram(QByteArray("F8"), QHostAddress::LocalHost, 40188);
    QTRY_COMPARE(from.size(), 1);
    QCOMPARE(from.first(), sender);
}

void TestPlatformCore::localAddressPinned()
{
    qputenv("VQD_LOCAL_IP", "127.0.0.1");
    QCOMPARE(localHostAddress(), QStringLiteral("127.0.0.1"));
}

void TestPlatformCore::standardIconsAsTheStyleDrawsThem_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("mode");
    QTest::newRow("OK glyph, button size")
        << int(QStyle::SP_DialogOkButton) << 16 << int(QIcon::Normal);
    QTest::newRow("OK glyph, disabled")
        << int(QStyle::SP_DialogOkButton) << 16 << int(QIcon::Disabled);
    QTest::newRow("cancel glyph, between sizes")
        << int(QStyle::SP_DialogCancelButton) << 24 << int(QIcon::Normal);
    QTest::newRow("arrow, large") << int(QStyle::SP_ArrowUp) << 64 << int(QIcon::Active);
    QTest::newRow("folder, smaller than any")
        << int(QStyle::SP_DirOpenIcon) << 10 << int(QIcon::Normal);
    QTest::newRow("window icon") << int(QStyle::SP_ComputerIcon) << 32 << int(QIcon::Normal);
}

void TestPlatformCore::standardIconsAsTheStyleDrawsThem()
{
    QFETCH(int, which);
    QFETCH(int, extent);
    QFETCH(int, mode);
    const auto sp = QStyle::StandardPixmap(which);
    const auto m = QIcon::Mode(mode);
    const QSize size(extent, extent);
    // Asked twice, the program's icon is one and the same.
    const QIcon icon = standardIcon(sp);
    QCOMPARE(standardIcon(sp).cacheKey(), icon.cacheKey());
    const QIcon style = QApplication::style()->standardIcon(sp);

    QCOMPARE(icon.isNull(), style.isNull());
    QCOMPARE(icon.availableSizes(m), style.availableSizes(m));
    QCOMPARE(icon.actualSize(size, m), style.actualSize(size, m));
    QCOMPARE(icon.pixmap(size, m).toImage(), style.pixmap(size, m).toImage());
    // Painted into a cell larger than the glyph, as a button does.
    const auto painted = [&](const QIcon &i) {
        QImage image(extent + 7, extent + 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        i.paint(&painter, image.rect(), Qt::AlignCenter, m);
        return image;
    };
    QCOMPARE(painted(icon), painted(style));
}

namespace {
// Notes the font a control has each time it paints.
class PaintFonts : public QObject {
public:
    QList<QFont> fonts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            fonts.append(static_cast<QWidget *>(watched)->font());
        return false;
    }
};
} // namespace

void TestPlatformCore::fontWhenShownIsThereForTheFirstPaint_data()
{
    QTest::addColumn<bool>("inForm");
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("window built hidden") << true << false;
    QTest::newRow("window already shown") << true << true;
    QTest::newRow("control of no form") << false << false;
}

void TestPlatformCore::fontWhenShownIsThereForTheFirstPaint()
{
    QFETCH(bool, inForm);
    QFETCH(bool, shownBefore);
    Form form;
    QWidget plain;
    QWidget *window = inForm ? static_cast<QWidget *>(&form) : &plain;
    window->resize(200, 60);
    auto *edit = new QLineEdit(QStringLiteral("192.168.0.1"), window);
    edit->setGeometry(8, 8, 150, 24);
    PaintFonts painted;
    edit->installEventFilter(&painted);
    if (shownBefore) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    arial.setBold(true);
    QFont first(QStringLiteral("Arial"), 9);
    setFontWhenShown(edit, first);
    setFontWhenShown(edit, arial); // the later call wins
    if (shownBefore || !inForm)
        QCOMPARE(edit->font(), arial);
    painted.fonts.clear();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    edit->update();
    QTRY_VERIFY(!painted.fonts.isEmpty());
    for (const QFont &f : painted.fonts)
        QCOMPARE(f, arial);
    QCOMPARE(edit->font(), arial);
}

QTEST_MAIN(TestPlatformCore)
#include "tst_platformcore.moc"
