// The main window and its menu: discovery, commands, reply dispatch and the
// error box, driven in-process against simulated modules on loopback.
#include "Info.h"
#include "ftp.h"
#include "ipchg.h"
#include "loopbackonly.h"
#include "mac.h"
#include "servicerig.h"
#include "spinedit.h"
#include "udpcomponent.h"

#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QUdpSocket>
#include <QtTest>

#include <poll.h>

using namespace service;

namespace {

// Waits, without handling any event, until a datagram lies unread on the
// bound socket of the window's UDP endpoint.
bool datagramWaitsUnread(const TForm1 &f)
{
    // Keeps the last child socket found in the bound state; with none bound the check returns
    // false at once instead of polling a missing descriptor.
    QUdpSocket *bound = nullptr;
    for (QUdpSocket *s : f.NMUDP1->findChildren<QUdpSocket *>())
        if (s->state() == QAbstractSocket::BoundState)
            bound = s;
    if (!bound)
        return false;
    // poll() looks only at the kernel's queue and runs no Qt event loop, so the tool's read
    // handler cannot take the datagram during the check; the 5000 ms timeout keeps a datagram that
    // never arrives from hanging the test.
    pollfd fd{int(bound->socketDescriptor()), POLLIN, 0};
    return ::poll(&fd, 1, 5000) == 1;
}

// Checks the action table's radio button at that index; button(index) is used without a null
// check, so the index must exist in the group.
void selectAction(TForm1 &f, int index)
{
    f.RadioGroup1Items->button(index)->setChecked(true);
}

} // namespace

// Each test slot builds a Rig of its own, so sockets, windows, logs and captured message boxes
// never carry over between cases; every _data slot feeds the table-driven slot of the same name.
class TestServiceMain : public QObject {
    Q_OBJECT
private slots:
    void discoveryListsModulesInArrivalOrder();
    void discoveryWithoutModulesChangesNothing();
    void executeSendsPrefixedCommand_data();
    void executeSendsPrefixedCommand();
    void menuEntriesSendBareCommands();
    void frequencyChannelSendsEveryChange();
    void enterInASpinFieldRunsExecute();
    void repliesAreDispatched_data();
    void repliesAreDispatched();
    void wrongSizesAreDropped_data();
    void wrongSizesAreDropped();
    void portField186KeepsDiscoveryMode();
    void replyOnOldSocketIsLostAfterNewSend();
    void sendErrorsShowTheErrorBox_data();
    void sendErrorsShowTheErrorBox();
    void accessCode_data();
    void accessCode();
    void aboutBoxIsOneWindow();
    void germanEditionSendsTheSameCommands();
};

// Two simulated modules answer; the list keeps their reply order, and the combo box ends on the
// later one, which later commands go to.
void TestServiceMain::discoveryListsModulesInArrivalOrder()
{
    Rig rig;
    QVERIFY(rig.startAndDiscover(2));
    QCOMPARE(rig.ipList(), QStringList({"127.0.0.2", "127.0.0.3"}));
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QStringLiteral("127.0.0.3"));
    // The discovery went from port 186 to the .255 address as one bare "F0".
    const auto &first = rig.sim.log().first();
    QCOMPARE(first.module, QHostAddress(QStringLiteral("127.0.0.255")));
    QCOMPARE(first.fromPort, quint16(186));
    QCOMPARE(first.data, QByteArray("F0"));
    // Every discovery reply goes through the version rule: never "G".
    QVERIFY(!rig.main().Firmware1->isEnabled());
    QCOMPARE(rig.tool->fftp().Edit1->text(), QStringLiteral("B"));
    // Discovery leaves the version-query flag on and the scale text at "01", and none of its
    // replies reaches the response list.
    QVERIFY(rig.main().VersionQuery);
    QCOMPARE(rig.main().WNrStr, QByteArray("01"));
    QVERIFY(rig.responses().isEmpty());
}

void TestServiceMain::discoveryWithoutModulesChangesNothing()
{
    // Rig(0) starts no module, so nothing answers the discovery; start() is called by hand because
    // startAndDiscover would wait for replies that never come.
    Rig rig(0);
    QVERIFY(rig.ready());
    rig.tool->start();
    // Once the tool has dropped a datagram sent after its discovery, it has
    // handled whatever came before.
    rig.reply(kMarker, 186);
    // RecStr equal to the marker proves the receive handler saw the marker, yet it lacks the
    // discovery token, so it adds nothing to the list.
    QTRY_COMPARE(rig.main().RecStr, kMarker);
    QVERIFY(rig.ipList().isEmpty());
    // The default address, the enabled Firmware entry and user "A" are the start state, and an
    // unanswered discovery keeps all of them.
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QStringLiteral("192.168.0.1"));
    QVERIFY(rig.main().Firmware1->isEnabled());
    QCOMPARE(rig.tool->fftp().Edit1->text(), QStringLiteral("A"));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// Each row pairs scale number, action index and pretare value with the exact datagram sent and the
// single line the response list shows afterwards.
void TestServiceMain::executeSendsPrefixedCommand_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pretare");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("shown");
    // Datagram layout: "05", the scale as two digits, ";", then the action's command; for example
    // scale 12, action 5, pretare 250 gives "05" + "12" + ";" + "04+00250".
    QTest::newRow("read value") << 1 << 6 << 0 << QByteArray("0501;F8")
                                << QStringLiteral("F8 W01    12.345 kg");
    QTest::newRow("pretare") << 12 << 5 << 250 << QByteArray("0512;04+00250")
                             << QStringLiteral("04 W12 pretare 00250");
    QTest::newRow("date and time") << 3 << 0 << 0 << QByteArray("0503;F1240307090502")
                                   << QStringLiteral("F1 W03 clock set 240307090502");
    // The read-version action clears the version query, so its F0 reply is listed as plain text
    // instead of going to the version rule.
    QTest::newRow("read version is listed")
        << 7 << 1 << 0 << QByteArray("0507;F0") << QStringLiteral("F0VQG V2.10");
}

void TestServiceMain::executeSendsPrefixedCommand()
{
    QFETCH(int, scale);
    QFETCH(int, index);
    QFETCH(int, pretare);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, shown);
    Rig rig;
    QVERIFY(rig.startAndDiscover(2));
    TForm1 &f = rig.main();
    f.SpinEditWNr->setValue(scale);
    f.SpinEditFTar->setValue(pretare);
    selectAction(f, index);
    f.BitBtn1->click();
    // The command goes to the module that answered last, from the command port.
    QTRY_COMPARE(rig.receivedBy(moduleAddress(1)).value(0), datagram);
    QCOMPARE(rig.sim.log().last().fromPort, quint16(187));
    QTRY_COMPARE(rig.responses(), QStringList{shown});
    // In these rows only the date/time and pretare actions (indexes 0 and 5) leave the
    // version-query flag on.
    QCOMPARE(f.VersionQuery, index == 0 || index == 5);
}

void TestServiceMain::menuEntriesSendBareCommands()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    // "&Firmware": bare "F0", then the reply goes to the version rule ("G": user A).
    f.Firmware1->setEnabled(true);
    f.Firmware1->trigger();
    QTRY_COMPARE(rig.tool->fftp().Edit1->text(), QStringLiteral("A"));
    QVERIFY(f.Firmware1->isEnabled());
    QVERIFY(f.VersionQuery);
    // "&MAC-Address": bare "F4"; the reply opens the MAC window.
    f.MACAdresse1->trigger();
    QTRY_VERIFY(rig.tool->FormMAC().isVisible());
    QCOMPARE(rig.tool->FormMAC().EditMACa->text(), QStringLiteral("00:A0:B1:00:00:01"));
    // Both menu commands go out bare, without the "05" scale prefix; the MAC reply opens the
    // window and is not listed.
    QCOMPARE(rig.receivedBy(moduleAddress(0)), QList<QByteArray>({"F0", "F4"}));
    QVERIFY(rig.responses().isEmpty());
    // Sending the same command twice gives two datagrams.
    f.MACAdresse1->trigger();
    // Nothing merges repeated commands: the third trigger adds a third datagram.
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).size(), 3);
}

void TestServiceMain::frequencyChannelSendsEveryChange()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    f.activateWindow();
    f.SpinEditFreq->setFocus();
    // Every value change sends at once: the two arrow steps send 2 and 3, and stepBy(30) is
    // clamped to the maximum 28.
    f.SpinEditFreq->stepBy(1);
    f.SpinEditFreq->stepBy(1);
    f.SpinEditFreq->stepBy(30); // the arrows stop at the top
    f.SpinEditFreq->selectAll();
    // Typing after selectAll sends each intermediate text: "5" gives F305 and "50" gives F350,
    // though 50 lies above the range.
    QTest::keyClicks(f.SpinEditFreq, QStringLiteral("50"));
    // Leaving the field puts the typed value back into the range: one more datagram.
    f.ComboBoxIP->setFocus();
    // The focus-out is sent straight to the spin box, so it fixes up the typed text without
    // relying on the window manager's focus handling.
    QApplication::sendEvent(f.SpinEditFreq, new QFocusEvent(QEvent::FocusOut));
    QCOMPARE(f.SpinEditFreq->value(), 28);
    // Trace: 2, 3, 28 from the arrows, 5 and 50 from typing, then 28 again when the out-of-range
    // 50 is clamped on leaving the field.
    const QList<QByteArray> expected{"F302", "F303", "F328", "F305", "F350", "F328"};
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)), expected);
}

void TestServiceMain::enterInASpinFieldRunsExecute()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    f.activateWindow();
    f.SpinEditWNr->setFocus();
    f.SpinEditWNr->setValue(9);
    // Return in the scale field acts as Execute; with no action selected by the test, the default
    // action sends F8, so scale 9 gives "0509;F8".
    QTest::keyClick(f.SpinEditWNr, Qt::Key_Return);
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).value(0), QByteArray("0509;F8"));
}

void TestServiceMain::repliesAreDispatched_data()
{
    QTest::addColumn<bool>("afterExecute"); // "Execute" of a table action clears the version query
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("ipFields");
    QTest::addColumn<bool>("macShown");
    // The MAC command leaves the version query on, so these F0 replies go to the version rule:
    // only an upper-case "G" sets user "A"; "g" and a bare "F0" leave "B".
    QTest::newRow("version reply G") << false << QByteArray("F0VQG") << ""
                                     << "A"
                                     << "" << false;
    QTest::newRow("version reply g") << false << QByteArray("F0VQg") << ""
                                     << "B"
                                     << "" << false;
    QTest::newRow("short version reply") << false << QByteArray("F0") << ""
                                         << "B"
                                         << "" << false;
    // After Execute the flag is off, so the same "F0VQG" is only listed.
    QTest::newRow("F0 after Execute is listed") << true << QByteArray("F0VQG") << "F0VQG"
                                                << "B"
                                                << "" << false;
    // The F6 reply's text after the code splits at underscores into the IP window's address, mask
    // and gateway fields.
    QTest::newRow("F6 fills the IP window")
        << true << QByteArray("F6127.1.2.3_255.0.0.0_127.0.0.9") << ""
        << "B"
        << "127.1.2.3|255.0.0.0|127.0.0.9" << false;
    QTest::newRow("F4 shows the MAC window") << true << QByteArray("F412:34:56:78:9A:BC") << ""
                                             << "B"
                                             << "" << true;
    QTest::newRow("other text is listed") << true << QByteArray("hello module") << "hello module"
                                          << "B"
                                          << "" << false;
    QTest::newRow("one byte is listed") << true << QByteArray("x") << "x"
                                        << "B"
                                        << "" << false;
    // 254 bytes is the largest reply still handled; wrongSizesAreDropped shows that 255 is
    // dropped.
    QTest::newRow("254 bytes listed whole")
        << true << QByteArray(254, 'z') << QString(254, 'z') << "B"
        << "" << false;
}

void TestServiceMain::repliesAreDispatched()
{
    QFETCH(bool, afterExecute);
    QFETCH(QByteArray, reply);
    QFETCH(QString, listed);
    QFETCH(QString, user);
    QFETCH(QString, ipFields);
    QFETCH(bool, macShown);
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    // The silenced module no longer answers by itself, so only the texts sent with rig.reply
    // arrive.
    rig.sim.module(0).silent = true;
    if (afterExecute)
        f.BitBtn1->click();
    else
        f.MACAdresse1Click(); // any send ends discovery mode; the version query stays on
    // Waiting until the command has left port 187 makes sure the following reply targets the
    // socket bound for that command.
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    rig.reply(reply);
    // The MAC window's show handler drops the reply code from the received text.
    QTRY_COMPARE(f.RecStr, macShown ? reply.mid(2) : reply);
    QCOMPARE(rig.responses(), listed.isEmpty() ? QStringList() : QStringList{listed});
    QCOMPARE(rig.tool->fftp().Edit1->text(), user);
    if (!ipFields.isEmpty()) {
        const TFormIP &ip = rig.tool->FormIP();
        QCOMPARE(
            QStringList({ip.EditIP->text(), ip.EditMask->text(), ip.EditGate->text()}).join('|'),
            ipFields);
        QVERIFY(!ip.isVisible()); // filled while hidden
    }
    QCOMPARE(rig.tool->FormMAC().isVisible(), macShown);
    if (macShown) {
        QCOMPARE(rig.tool->FormMAC().EditMACa->text(), QStringLiteral("12:34:56:78:9A:BC"));
        // A second "F4" while the window shows changes none of its fields.
        rig.reply("F4AA:BB");
        QTRY_COMPARE(f.RecStr, QByteArray("F4AA:BB"));
        QCOMPARE(rig.tool->FormMAC().EditMACa->text(), QStringLiteral("12:34:56:78:9A:BC"));
    }
}

void TestServiceMain::wrongSizesAreDropped_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("255 bytes") << 255;
    // 3000 bytes lies past the receive cap as well as past the 254-byte limit.
    QTest::newRow("beyond the receive cap") << 3000;
}

void TestServiceMain::wrongSizesAreDropped()
{
    QFETCH(int, size);
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    rig.sim.module(0).silent = true;
    rig.main().BitBtn1->click();
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    // "before" and "after" frame the bad datagram: once "after" shows, the bad one has been
    // handled in between, and the list must hold only the two framing texts.
    rig.reply("before");
    QTRY_COMPARE(rig.main().RecStr, QByteArray("before"));
    rig.reply(QByteArray(size, 'y'));
    rig.reply("after");
    QTRY_COMPARE(rig.main().RecStr, QByteArray("after"));
    QCOMPARE(rig.responses(), QStringList({"before", "after"}));
}

void TestServiceMain::portField186KeepsDiscoveryMode()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    // With the remote port at 186, sends keep the tool in discovery mode, so replies face the
    // token check instead of normal dispatch.
    f.SpinEditPRem->setValue(186);
    // Every send now binds 186 again: only replies with the token count.
    f.DataSend("F6", 0);
    // The F6 reply lacks the token and is dropped, leaving the IP window at its default; the token
    // reply adds its sender as a second list entry.
    rig.reply("F6a_b_c", 186);
    rig.reply("F0VQD again", 186);
    QTRY_COMPARE(rig.ipList().size(), 2);
    QCOMPARE(rig.ipList().last(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.tool->FormIP().EditIP->text(), QStringLiteral("192.168.0.1"));
    QVERIFY(rig.responses().isEmpty());
}

void TestServiceMain::replyOnOldSocketIsLostAfterNewSend()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    rig.sim.module(0).silent = true;
    TForm1 &f = rig.main();
    // The silent module only logs the command; the wait below confirms it left port 187 before the
    // reply is sent back.
    f.DataSend("F6", 0);
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    // The reply waits on the socket; a new command re-creates it before delivery.
    rig.reply("lost reply");
    // The first reply is confirmed queued on the old socket; the next DataSend replaces that
    // socket, so only "kept reply" reaches RecStr and the list.
    QVERIFY(datagramWaitsUnread(f));
    f.DataSend("F6", 0);
    rig.reply("kept reply");
    QTRY_COMPARE(f.RecStr, QByteArray("kept reply"));
    QCOMPARE(rig.responses(), QStringList{"kept reply"});
}

void TestServiceMain::sendErrorsShowTheErrorBox_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    // A null address fails before any lookup; an unresolvable name and an empty field both end as
    // a canceled host lookup.
    QTest::newRow("null address") << "0.0.0.0"
                                  << "Null Remote Address.";
    QTest::newRow("unresolvable name") << "no-such-module.invalid"
                                       << "Host Lookup Canceled.";
    QTest::newRow("empty field") << ""
                                 << "Host Lookup Canceled.";
}

void TestServiceMain::sendErrorsShowTheErrorBox()
{
    QFETCH(QString, host);
    QFETCH(QString, message);
    // Without the loopback-only namespace, resolving the test name could send a query off the
    // machine, so the test is skipped.
    if (!onlyLoopbackIsUp())
        QSKIP("needs the loopback-only test namespace: a name lookup would leave the machine");
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TForm1 &f = rig.main();
    // Clearing the log makes the final size check count the marker alone.
    rig.sim.clearLog();
    f.ComboBoxIP->setEditText(host);
    // "Execute" clears the version query before the send, so it stays cleared.
    f.BitBtn1->click();
    // The error box is captured during the click itself, so no QTRY is needed: one failed send,
    // one message.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("Velquard (en)"));
    QCOMPARE(rig.dialogs.messages[0].text, message);
    QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
    QVERIFY(!f.VersionQuery);
    // "&Firmware": the failed send leaves the flag as it was; later steps don't run.
    f.Firmware1->setEnabled(true);
    // The second failed send adds a second message and stops before the version-query flag is
    // touched.
    f.Firmware1->trigger();
    QCOMPARE(rig.dialogs.messages.size(), 2);
    QVERIFY(!f.VersionQuery);
    // The marker delivered to the module, with a log size of one, proves that neither failed send
    // put a datagram on the wire.
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    QCOMPARE(rig.sim.log().size(), 1);
}

void TestServiceMain::accessCode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("shown");
    // The MAC menu entry shows only when the first parameter after the program name is exactly
    // "tolvu": case matters, no extra characters are allowed, and later parameters are ignored.
    QTest::newRow("none") << QStringList{"VQD_en"} << false;
    QTest::newRow("other case") << QStringList{"VQD_en", "Tolvu"} << false;
    QTest::newRow("longer") << QStringList{"VQD_en", "tolvux"} << false;
    QTest::newRow("empty") << QStringList{"VQD_en", ""} << false;
    QTest::newRow("exact") << QStringList{"VQD_en", "tolvu"} << true;
    QTest::newRow("exact, more parameters") << QStringList{"VQD_en", "tolvu", "x"} << true;
    QTest::newRow("second parameter only") << QStringList{"VQD_en", "x", "tolvu"} << false;
}

void TestServiceMain::accessCode()
{
    QFETCH(QStringList, args);
    QFETCH(bool, shown);
    Rig rig(0, args);
    QVERIFY(rig.ready());
    rig.tool->start();
    QCOMPARE(rig.main().MACAdresse1->isVisible(), shown);
}

void TestServiceMain::aboutBoxIsOneWindow()
{
    Rig rig(0);
    QVERIFY(rig.ready());
    rig.tool->start();
    rig.main().Info1->trigger();
    rig.main().Info1->trigger();
    QVERIFY(rig.tool->FormInfo().isVisible());
    // Counts visible info boxes among all top-level widgets, so a second trigger that opened a
    // second box would fail the check.
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += qobject_cast<TFormInfo *>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    // The box's own button hides it again.
    rig.tool->FormInfo().BitBtn1->click();
    QVERIFY(!rig.tool->FormInfo().isVisible());
}

void TestServiceMain::germanEditionSendsTheSameCommands()
{
    QTranslator texts;
    // The translator is loaded from resources and installed before the Rig exists, so the windows
    // are built with German texts.
    QVERIFY(texts.load(QStringLiteral(":/i18n/velquard_de.qm")));
    QCoreApplication::installTranslator(&texts);
    {
        Rig rig(1, {"Velquard"}, {}, Edition::German);
        QVERIFY(rig.startAndDiscover(1));
        TForm1 &f = rig.main();
        QCOMPARE(f.BitBtn1->text(), QStringLiteral("Ausführen"));
        QCOMPARE(f.RadioGroup1Items->button(6)->text(), QStringLiteral("Meßwert lesen"));
        QCOMPARE(rig.tool->FormIP().BitBtn2->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(rig.tool->FormIP().windowTitle(),
                 QStringLiteral("IP-Adresse in Baugruppe ändern"));
        // The MAC window's button keeps its English text in the German edition.
        QCOMPARE(rig.tool->FormMAC().ButtonMAC1->text(),
                 QStringLiteral("Get address from IEEE list"));
        f.BitBtn1->click();
        // Commands do not depend on the language: the default Execute still sends "0501;F8".
        QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).value(0), QByteArray("0501;F8"));
        f.ComboBoxIP->setEditText(QStringLiteral("0.0.0.0"));
        f.BitBtn1->click();
        // The German edition's error box carries its own title.
        QCOMPARE(rig.dialogs.messages.value(0).title, QStringLiteral("Velquard G.1"));
    }
    // The inner scope destroys the Rig first, and the translator is removed before the local goes
    // out of scope.
    QCoreApplication::removeTranslator(&texts);
}

QTEST_MAIN(TestServiceMain)
#include "tst_servicemain.moc"
