// The platform pieces under the service tool: spin field, error box, 8-bit
// text, typing limits, the UDP component, host look-ups, the forms' activation,
// captions widened to their text, the standard icons and fonts set when shown.
#include "controllook.h"
#include "eventwait.h"
#include "form.h"
#include "ftpclient.h"
#include "guard.h"
#include "hostlookup.h"
#include "icons.h"
#include "loopbackonly.h"
#include "scripteddialogs.h"
#include "silentresolver.h"
#include "spinedit.h"
#include "text8.h"
#include "typinglimit.h"
#include "udpcomponent.h"
#include "wholetexts.h"

#include <QApplication>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

// Qt Test runs the private slots in the order declared here, and each slot that has a _data
// partner runs once per row that partner adds, reading the row's columns through QFETCH.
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
    void captionsWidenToTheirText_data();
    void captionsWidenToTheirText();
    void dottedQuad_data();
    void dottedQuad();
    void lookupsEndWhenTheResolverIsSilent();
    void formActivation_data();
    void formActivation();
    void waitLastsItsWholeTimeOut_data();
    void waitLastsItsWholeTimeOut();
    void standardIconsAsTheStyleDrawsThem_data();
    void standardIconsAsTheStyleDrawsThem();
    void fontWhenShownIsThereForTheFirstPaint_data();
    void fontWhenShownIsThereForTheFirstPaint();
};

// The rows show that value() reads the text as it stands, without clamping. "50" gives 50 although
// the upper bound is 28, and "-3" gives -3 below the lower bound 1. Only a text with no digits,
// empty or a lone sign, falls back to the minimum.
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
    // As the other spin slots bear out, the arguments are the lower bound 1, the upper bound 28,
    // room for two characters, and the start value.
    SpinEdit spin(1, 28, 2, 1);
    spin.setText(text);
    QCOMPARE(spin.value(), value);
}

void TestPlatformCore::spinArrowsAndFocusLoss()
{
    // Starting at 27, the first step reaches the bound 28 and the second stays there. Then
    // setValue clamps -100 to 1, and a step down from the minimum keeps 1.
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
    // The focus-out is sent straight to the widget, so the field is clamped as if the user had
    // left it, without a shown window: 99 becomes the upper bound 28.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&spin, &out);
    QCOMPARE(spin.text(), QStringLiteral("28"));
    // A text that is no integer stays as it is.
    spin.setText(QStringLiteral("-"));
    QApplication::sendEvent(&spin, &out);
    QCOMPARE(spin.text(), QStringLiteral("-"));
    // Typing is held to the field's length and to digits and signs.
    spin.setText(QString());
    // keyClicks sends one key event per character. '1' is taken, 'a' is refused as neither digit
    // nor sign, '2' fills the second place, and '3' is refused for length.
    QTest::keyClicks(&spin, QStringLiteral("1a23"));
    QCOMPARE(spin.text(), QStringLiteral("12"));
}

void TestPlatformCore::spinReportsEveryTextChange()
{
    SpinEdit spin(1, 28, 2, 1);
    // QSignalSpy counts every emission of changed from here on.
    QSignalSpy changes(&spin, &SpinEdit::changed);
    // Three changes are expected, one each for the typed digit, the arrow step and setValue(3),
    // since each alters the text.
    QTest::keyClicks(&spin, QStringLiteral("5"));
    spin.stepBy(1);
    spin.setValue(3);
    QCOMPARE(changes.size(), 3);
    // Setting the text it already holds is no change.
    spin.setValue(3);
    QCOMPARE(changes.size(), 3);
}

// The rows fit one rule on the last character: a full stop is added only when its code lies above
// '.', as letters and digits do. '.', '!', ')' and the blank are at or below it, and an empty
// message stays empty.
void TestPlatformCore::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Host Lookup Canceled"
                            << "Host Lookup Canceled.";
    QTest::newRow("full stop already") << "Done."
                                       << "Done.";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("closing bracket is below the full stop") << "Error (5)"
                                                            << "Error (5)";
    QTest::newRow("digit") << "Unknown Error No. 24"
                           << "Unknown Error No. 24.";
    QTest::newRow("blank") << "Trailing "
                           << "Trailing ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPlatformCore::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(guard::withFullStop(message), shown);
}

void TestPlatformCore::guardShowsErrorAndStopsHandler()
{
    // ScriptedDialogs records each message box the guard asks for, so the slot can read its title,
    // text and icon afterwards.
    ScriptedDialogs dialogs;
    setApplicationTitle(QStringLiteral("Velquard (en)"));
    bool laterStepRan = false;
    // guard::run catches the PlatformError thrown inside the callable, so the statement after the
    // throw never runs and no exception reaches this slot. The error becomes exactly one error
    // box, titled with the application title set above, whose text has gone through the full-stop
    // rule.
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
    // Every byte value from 0 to 255 once and in order, so the byte at index n is n.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString shown = text8::toQString(all);
    // One character per byte, and converting back reproduces every byte, so the mapping is
    // one-to-one across all 256 values.
    QCOMPARE(shown.size(), 256);
    QCOMPARE(shown.at(0x80), QChar(0x20AC)); // euro sign
    QCOMPARE(shown.at(0xE4), QChar(0xE4));   // ä
    QCOMPARE(text8::fromQString(shown), all);
    QCOMPARE(text8::fromQString(QStringLiteral("Meßwert ä")), QByteArray("Me\xdfwert \xe4"));
    // A character that has no byte in the 8-bit set becomes a single '?'.
    QCOMPARE(text8::fromQString(QString(QChar(0x4E2D))), QByteArray("?"));
}

void TestPlatformCore::text8HighByteAnywhere_data()
{
    // A lone byte of 0x80..0x9F in plain text, wherever it falls among the
    // eight-byte steps the conversion takes, is still converted.
    QTest::addColumn<int>("position");
    // With 17 bytes, these positions cover the start, inside and end of the first eight-byte step,
    // both ends of the second, and index 16, the one byte left over after two whole steps.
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
    // Each of the 32 bytes 0x80..0x9F takes its turn at the row's position in a buffer that is
    // otherwise all 'a'.
    for (int b = 0x80; b < 0xA0; ++b) {
        QByteArray bytes(17, 'a');
        bytes[position] = char(b);
        const QString shown = text8::toQString(bytes);
        // Equal sizes show that no byte was dropped or merged at a step boundary, and the round
        // trip shows it comes back unchanged.
        QCOMPARE(shown.size(), bytes.size());
        QCOMPARE(text8::fromQString(shown), bytes);
    }
}

void TestPlatformCore::typingLimitKeepsProgramText()
{
    QLineEdit edit;
    // The limit applies only to what the user types. The program's own setText keeps its whole
    // text, Backspace still works on an over-long text, and new keys are refused while the text
    // stays above five characters.
    limitTyping(&edit, 5);
    QTest::keyClicks(&edit, QStringLiteral("1234567"));
    QCOMPARE(edit.text(), QStringLiteral("12345"));
    edit.setText(QStringLiteral("a text longer than five"));
    QCOMPARE(edit.text(), QStringLiteral("a text longer than five"));
    // The cursor goes to the end so that the backspace removes the last character.
    edit.setCursorPosition(int(edit.text().size()));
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
    QTest::newRow("unresolvable") << "nothing.invalid" << QByteArray("F0")
                                  << "Host Lookup Canceled";
    QTest::newRow("empty host") << "" << QByteArray("F0") << "Host Lookup Canceled";
    QTest::newRow("bad dotted text") << "1.2.3.999" << QByteArray("F0") << "Host Lookup Canceled";
    QTest::newRow("loopback works") << "127.0.0.1" << QByteArray("F0") << "";
}

void TestPlatformCore::udpSendErrors()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, error);
    // The slot is skipped outside the namespace because the failing rows would send name queries
    // off the machine.
    if (!onlyLoopbackIsUp())
        QSKIP("needs the loopback-only test namespace: a name lookup would leave the machine");
    UdpComponent udp;
    udp.setLocalPort(0);
    udp.RemoteHost = host;
    udp.RemotePort = 9;
    // raised stays empty when send succeeds, which is what the success row compares against.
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
    // The first datagram is longer than kMaxReceive. It is expected cut to kMaxReceive bytes, both
    // in the count the signal reports and in what readStream returns, and the next datagram is
    // expected on its own with its own length.
    UdpComponent udp;
    udp.setLocalPort(40187);
    QList<QPair<int, QByteArray>> got;
    QString fromIp;
    // readStream is called inside the slot, so each datagram's bytes are taken while its own
    // signal is handled. The third argument is not used here.
    connect(&udp, &UdpComponent::dataReceived, this, [&](int n, const QString &from, int) {
        got.append({n, udp.readStream()});
        fromIp = from;
    });
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.7")), 0));
    peer.writeDatagram(QByteArray(3000, 'a'), QHostAddress::LocalHost, 40187);
    peer.writeDatagram(QByteArray("F6x"), QHostAddress::LocalHost, 40187);
    // QTRY_COMPARE keeps the event loop running until both signals have arrived or its default
    // timeout passes.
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
    // Binding to the row's address makes it the datagram's source address.
    QVERIFY(peer.bind(QHostAddress(sender), 0));
    peer.writeDatagram(QByteArray("F8"), QHostAddress::LocalHost, 40188);
    QTRY_COMPARE(from.size(), 1);
    QCOMPARE(from.first(), sender);
}

void TestPlatformCore::localAddressPinned()
{
    // The variable is set before the call, and the address it names is the one localHostAddress
    // must return.
    qputenv("VQD_LOCAL_IP", "127.0.0.1");
    QCOMPARE(localHostAddress(), QStringLiteral("127.0.0.1"));
}

void TestPlatformCore::captionsWidenToTheirText_data()
{
    QTest::addColumn<QString>("kind"); // label, button (with a picture), radio (laid out), title
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // the control's designed width
    QTest::addColumn<bool>("fixedWindow");
    QTest::addColumn<bool>("resized"); // whether the control's width changes
    // As the row names say, wide is wider than the 120-pixel group box and, in the label and title
    // rows, than the 160-pixel window.
    const QString wide = QStringLiteral("A caption far wider than its group box");
    QTest::newRow("label that fits keeps its width")
        << "label" << QStringLiteral("Port") << 100 << false << false;
    QTest::newRow("label a little narrow")
        << "label" << QStringLiteral("IP-Address") << 40 << false << true;
    QTest::newRow("label past its group and window") << "label" << wide << 60 << false << true;
    QTest::newRow("same in a window of fixed size") << "label" << wide << 60 << true << true;
    QTest::newRow("button with a picture")
        << "button" << QStringLiteral("Abbrechen") << 50 << false << true;
    QTest::newRow("short button keeps its width")
        << "button" << QStringLiteral("OK") << 40 << false << false;
    // Here the layout places the control, so width 0 leaves its geometry alone, and the position
    // and width checks are skipped for it.
    QTest::newRow("radio button in a laid-out group") << "radio" << wide << 0 << false << false;
    // Here the caption is the group box's own title, so the control checked is the group itself.
    QTest::newRow("group title past the window") << "title" << wide << 0 << true << true;
}

void TestPlatformCore::captionsWidenToTheirText()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, fixedWindow);
    QFETCH(bool, resized);
    Form window;
    window.resize(160, 100);
    if (fixedWindow)
        window.setFixedSize(160, 100);
    // Only the title kind gives the group a title; the other kinds leave it empty so that their
    // own control carries the text.
    auto *group = new QGroupBox(kind == QLatin1String("title") ? text : QString(), &window);
    group->setGeometry(8, 8, 120, 80);
    QWidget *control = group;
    if (kind == QLatin1String("label")) {
        control = new QLabel(text, group);
    } else if (kind == QLatin1String("button")) {
        control = new QPushButton(window.style()->standardIcon(QStyle::SP_DialogCancelButton), text,
                                  group);
    } else if (kind == QLatin1String("radio")) {
        auto *layout = new QVBoxLayout(group);
        control = new QRadioButton(text, group);
        layout->addWidget(control);
    }
    // A positive width sets the control's designed place inside the group. With 0, the control
    // keeps what its group or layout gives it.
    if (width > 0)
        control->setGeometry(16, 24, width, 20);
    const QRect before = control->geometry();

    // The widening runs on the whole window before it is shown. cutTexts then lists every caption
    // that is still clipped, and the QVERIFY2 message joins them so that a failure names each one.
    widenToWholeTexts(&window);
    window.show();
    const QStringList cut = cutTexts(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    if (kind != QLatin1String("radio")) {
        // The control keeps its top-left corner. Only its width may change, and it changes exactly
        // in the rows marked resized.
        QCOMPARE(control->pos(), before.topLeft());
        QCOMPARE(control->width() != before.width(), resized);
    }
    // What a control sticks out of grows with it; a fixed size stays fixed.
    if (control != group)
        QVERIFY(group->contentsRect().contains(control->geometry()));
    // The group box must still lie wholly inside the window's rectangle after the widening.
    QVERIFY(window.rect().contains(group->geometry()));
    // Equal minimum and maximum widths mean a fixed width, so widening must neither fix a
    // resizable window nor free a fixed one.
    QCOMPARE(window.minimumWidth() == window.maximumWidth(), fixedWindow);
}

void TestPlatformCore::dottedQuad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dotted");
    QTest::addColumn<quint32>("value");
    QTest::newRow("address") << "192.168.0.1" << true << 0xC0A80001u;
    QTest::newRow("all-ones broadcast") << "255.255.255.255" << true << 0xFFFFFFFFu;
    QTest::newRow("null address") << "0.0.0.0" << true << 0u;
    QTest::newRow("blanks around it") << " 127.1.2.3\t" << true << 0x7F010203u;
    // Each part is read in decimal. "010" gives 10, and "009", which has no octal reading, gives
    // 9, so the value is 0x0A010009.
    QTest::newRow("leading zeros stay decimal") << "010.001.000.009" << true << 0x0A010009u;
    QTest::newRow("number above 255") << "1.2.3.256" << false << 0u;
    QTest::newRow("number past 32 bits") << "4294967297.0.0.1" << false << 0u;
    QTest::newRow("three numbers") << "1.2.3" << false << 0u;
    QTest::newRow("five numbers") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("empty number") << "1..3.4" << false << 0u;
    QTest::newRow("trailing dot") << "1.2.3.4." << false << 0u;
    QTest::newRow("letters after it") << "1.2.3.4x" << false << 0u;
    QTest::newRow("host name") << "module.lan" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestPlatformCore::dottedQuad()
{
    QFETCH(QString, text);
    QFETCH(bool, dotted);
    QFETCH(quint32, value);
    // parsed is compared only in the dotted rows, so what the parser leaves in it after a failure
    // is not checked.
    quint32 parsed = 0;
    QCOMPARE(hostlookup::parseDottedQuad(text, &parsed), dotted);
    if (dotted)
        QCOMPARE(parsed, value);
}

// A resolver that takes every query and never answers: each look-up comes
// back within its bound with the failure the caller reports, instead of
// holding the program for as long as the system resolver waits (30 s here).
// The probe runs in a mount and host-name namespace of its own, with its
// resolver configuration pointing at the silent server and a host name that
// no hosts file knows.
void TestPlatformCore::lookupsEndWhenTheResolverIsSilent()
{
    // The C++17 if-initializer keeps the reason string local to the check. An empty reason means
    // the namespace and the resolver can be set up here.
    if (const QString why = SilentResolver::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SilentResolver resolver;
    // start must succeed before the probe runs, so that the probe's queries meet a server that
    // takes them.
    QVERIFY(resolver.start());

    QProcess probe;
    // The probe gets VQD_LOOKUP_PROBE naming the host module.lan, which sends this binary's main
    // down its probe branch instead of running the tests.
    resolver.startProbe(probe, QStringLiteral("VQD_LOOKUP_PROBE"), QStringLiteral("module.lan"));
    QVERIFY(probe.waitForStarted());
    QStringList lines;
    // Output may arrive in pieces. Only whole lines are taken, and a partial line waits in the
    // buffer for the next readyRead.
    connect(&probe, &QProcess::readyReadStandardOutput, this, [&] {
        while (probe.canReadLine())
            lines << QString::fromUtf8(probe.readLine()).trimmed();
    });
    // Two tries of the UDP component, the PC's own address, the FTP client:
    // well within this wait when each keeps its bound.
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 3, 20000);
    // The probe returns after its third line, so the kill only ends it if it has not, and the wait
    // reaps it.
    probe.kill();
    probe.waitForFinished(5000);
    // The own-address line is empty after trimming: the look-up gave no address, and
    // localHostAddress returned empty text.
    QCOMPARE(lines, (QStringList{QStringLiteral("send: Host Lookup Canceled"),
                                 QStringLiteral("own address:"),
                                 QStringLiteral("ftp: FTP host \"module.lan\" not found")}));
    // A positive query count shows that the failures came from the silent server, not from
    // look-ups that never left the probe.
    QVERIFY2(resolver.queries() > 0, "the probe's look-ups never reached the silent resolver");
}

void TestPlatformCore::formActivation_data()
{
    // Steps: "show x" shows form x (or the box) and waits for the platform to
    // activate it; "x" activates x as a click into it does; "away" is the user
    // switching to another program; "close x" closes x; "flash x" shows x and
    // closes it before the platform's activation comes. The box stands for a
    // modal message box or a file dialog: a window that is not a form.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("activated"); // the forms that report it at the last step

    // By the rows, a form reports formActivate when it is first shown, when it is shown while
    // another program is active, when the user moves to it from another form, and when it takes
    // over as the active form closes. Coming back from a box or from another program, or closing a
    // form that was not active, reports nothing.
    QTest::newRow("first show") << QStringList{"show a"} << "a";
    QTest::newRow("from another form") << QStringList{"show a", "show b", "a"} << "a";
    QTest::newRow("back from a box") << QStringList{"show a", "show box", "a"} << "";
    QTest::newRow("back from another program") << QStringList{"show a", "away", "a"} << "";
    QTest::newRow("another program in between")
        << QStringList{"show a", "show b", "away", "a"} << "";
    QTest::newRow("shown while another program is active")
        << QStringList{"show a", "away", "show b"} << "b";
    QTest::newRow("an active form closes: the one used before takes over at once")
        << QStringList{"show a", "show b", "close b"} << "a";
    QTest::newRow("the form used last takes over, not the one shown last")
        << QStringList{"show a", "show c", "show b", "a", "b", "close b"} << "a";
    QTest::newRow("a form that is not active closes")
        << QStringList{"show a", "show b", "a", "close b"} << "";
    QTest::newRow("a closed box hands nothing on")
        << QStringList{"show a", "show box", "close box"} << "";
    QTest::newRow("a form closed before its activation came")
        << QStringList{"show a", "flash b"} << "";
}

void TestPlatformCore::formActivation()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, activated);
    Form a, b, c;
    // box is a plain QWidget with no formActivate signal, so it stands for any window that is not
    // a form.
    QWidget box;
    const QMap<QString, QWidget *> windows{{"a", &a}, {"b", &b}, {"c", &c}, {"box", &box}};
    QString reported;
    for (Form *form : {&a, &b, &c})
        connect(form, &Form::formActivate, this, [&, form] { reported += windows.key(form); });

    for (const QString &step : steps) {
        // reported is cleared at each step, so only the last step's reports reach the final
        // comparison.
        reported.clear();
        const QStringList words = step.split(QLatin1Char(' '));
        // For "away" the word is not a key, so window is null and only the away branch runs, which
        // does not use it. For a bare name, the first and last words are the same.
        QWidget *window = windows.value(words.last());
        if (words.first() == QLatin1String("show")) {
            window->show();
            window->activateWindow();
            // Waiting for the activation keeps the platform's own activation from landing during a
            // later step.
            QVERIFY(QTest::qWaitForWindowActive(window));
        } else if (words.first() == QLatin1String("close")) {
            window->close();
        } else if (words.first() == QLatin1String("flash")) {
            window->show();
            window->activateWindow();
            window->close();
            // The platform's activation still comes, to the hidden window.
            QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
        } else if (step == QLatin1String("away")) {
            // Clearing the active window stands for the user switching to another program.
            QApplication::setActiveWindow(nullptr);
        } else {
            // setActiveWindow activates the window at once, as a click into it does.
            QApplication::setActiveWindow(window);
        }
    }
    QCOMPARE(reported, activated);

    // Only a close row that hands activation to a successor reaches these checks.
    if (steps.last().startsWith(QLatin1String("close")) && !activated.isEmpty()) {
        // The form took over inside the close; the platform's own activation
        // of it, arriving later, reports nothing more.
        QWidget *successor = windows.value(activated);
        // The successor is already active right after close, before the event loop has run, so the
        // hand-over happens inside close itself.
        QVERIFY(successor->isActiveWindow());
        QTRY_COMPARE(QGuiApplication::focusWindow(), successor->windowHandle());
        // Once the platform's activation has arrived, reported still holds only the successor's
        // single report.
        QCOMPARE(reported, activated);
    }
}

void TestPlatformCore::waitLastsItsWholeTimeOut_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("the alibi reader's FTP time-out") << 100;
    QTest::newRow("a third of a second") << 300;
    QTest::newRow("the service tool's FTP time-out") << 2000;
}

// What comes a millisecond before the time-out still ends the wait as a
// success: the time-out does not fire early.
void TestPlatformCore::waitLastsItsWholeTimeOut()
{
    QFETCH(int, timeoutMs);
    QTimer justBefore;
    justBefore.setSingleShot(true);
    // A precise timer keeps the one-millisecond gap. A coarse timer may fire up to 5% of its
    // interval late, which at 2000 ms would land after the time-out.
    justBefore.setTimerType(Qt::PreciseTimer);
    // exec runs until done() is called or the time-out passes, and this slot expects true when
    // done() comes first.
    EventWait wait(timeoutMs);
    connect(&justBefore, &QTimer::timeout, [&wait] { wait.done(); });
    // justBefore is started after the wait is created, so it fires at least one millisecond before
    // the time-out, whether the wait counts from construction or from exec; for example, 99 ms
    // into a 100 ms wait.
    justBefore.start(timeoutMs - 1);
    QVERIFY(wait.exec());
}

void TestPlatformCore::standardIconsAsTheStyleDrawsThem_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("mode");
    // The rows mix modes and sizes, including 24, which falls between the style's sizes, and 10,
    // which is smaller than any of them.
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

    // The null state, the listed sizes, the size chosen for a request, the rendered pixmap and the
    // painted result are each compared with the style's own icon in the row's mode.
    QCOMPARE(icon.isNull(), style.isNull());
    QCOMPARE(icon.availableSizes(m), style.availableSizes(m));
    QCOMPARE(icon.actualSize(size, m), style.actualSize(size, m));
    QCOMPARE(icon.pixmap(size, m).toImage(), style.pixmap(size, m).toImage());
    // Painted into a cell larger than the glyph, as a button does.
    const auto painted = [&](const QIcon &i) {
        // The cell is 7 pixels wider and 3 pixels taller than the glyph, so the glyph must be
        // centred with unequal, odd margins, as inside a button.
        QImage image(extent + 7, extent + 3, QImage::Format_ARGB32_Premultiplied);
        // The image is filled transparent first so that pixels the icon leaves untouched compare
        // equal.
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
    // The filter returns false, so each Paint event still reaches the control and is painted; the
    // font is noted as the control holds it at that moment.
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
    // The rows cover a form built hidden, a form already on screen, and a plain widget that is not
    // a form.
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
    // Both windows exist in every row, but only the chosen one gets the edit and is shown.
    QWidget *window = inForm ? static_cast<QWidget *>(&form) : &plain;
    window->resize(200, 60);
    auto *edit = new QLineEdit(QStringLiteral("192.168.0.1"), window);
    edit->setGeometry(8, 8, 150, 24);
    PaintFonts painted;
    // The filter is installed before any show, so every paint of the edit is recorded.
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
    // There are two calls before the show, and only the second font must take effect.
    setFontWhenShown(edit, arial); // the later call wins
    // Where the window is already shown or is not a form, the font is in place at once. For a
    // hidden form, nothing is checked before showing.
    if (shownBefore || !inForm)
        QCOMPARE(edit->font(), arial);
    // Earlier paints, such as those in the shown-before row, are dropped so that only paints after
    // the fonts were set count.
    painted.fonts.clear();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // update asks for a fresh paint in case the exposure painted before the recorded list was
    // cleared.
    edit->update();
    QTRY_VERIFY(!painted.fonts.isEmpty());
    // Every paint after showing, the first included, must use the later font.
    for (const QFont &f : painted.fonts)
        QCOMPARE(f, arial);
    QCOMPARE(edit->font(), arial);
}

// With VQD_LOOKUP_PROBE set, the binary only looks the name up as the UDP
// component, the PC's own address and the FTP client do, and prints each
// outcome as it comes (see lookupsEndWhenTheResolverIsSilent).
int main(int argc, char *argv[])
{
    // The QApplication exists in both modes, because the probe drives the same components the
    // tests use.
    QApplication app(argc, argv);
    // This variable is set only when the test starts this binary as its probe, and its value is
    // the host to look up.
    const QString probe = qEnvironmentVariable("VQD_LOOKUP_PROBE");
    if (!probe.isEmpty()) {
        const auto say = [](const QString &line) {
            std::printf("%s\n", line.toUtf8().constData());
            // stdout to a pipe is fully buffered, so each line is flushed at once; the parent's
            // readyRead then sees it while later look-ups are still running.
            std::fflush(stdout);
        };
        UdpComponent udp;
        udp.setLocalPort(0);
        udp.RemoteHost = probe;
        udp.RemotePort = 9;
        try {
            // The probe takes the same three steps, in the same order as the parent's expected
            // lines. Each failure is printed rather than ending the probe.
            udp.send("F0");
            say(QStringLiteral("send: sent"));
        } catch (const PlatformError &e) {
            say(QStringLiteral("send: ") + e.message());
        }
        say(QStringLiteral("own address: ") + localHostAddress());
        FtpClient ftp;
        ftp.Host = probe;
        // This 500 ms bound for the FTP connection is well inside the parent's 20 s wait.
        ftp.TimeOut = std::chrono::milliseconds(500);
        try {
            ftp.connectAndLogin();
            say(QStringLiteral("ftp: connected"));
        } catch (const PlatformError &e) {
            say(QStringLiteral("ftp: ") + e.message());
        }
        // The probe returns before qExec, so no test runs inside it.
        return 0;
    }
    // Without the variable, this is an ordinary run of every slot.
    TestPlatformCore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platformcore.moc"
