// The service tool's windows driven in-process against simulated modules on loopback.
#include "Info.h"
#include "Main.h"
#include "cmd.h"
#include "designedlook.h"
#include "faultfs.h"
#include "ftp.h"
#include "ipchg.h"
#include "loopbackonly.h"
#include "mac.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "simmodule.h"
#include "spinedit.h"
#include "testfiles.h"
#include "wholetexts.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUdpSocket>
#include <QtTest>

#include <optional>

using namespace service;

namespace {

const QHostAddress kLocal(QStringLiteral("127.0.0.1"));
// A datagram that no module answers and the tool drops.
const QByteArray kMarker("marker");

// Module i gets loopback host number 2 + i, so with the default two modules the first is .2 and
// the second .3; the discovery address .255 stays clear of them for up to 253 modules.
QHostAddress moduleAddress(int i)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i));
}

// A program object, its simulated modules and a scripted answerer, fresh per case.
struct Rig {
    // Modules are bound and the discovery listener opened before the tool is built, so the tool's
    // first discovery datagram already has something to answer it; with zero modules nothing
    // listens on the discovery address. Any bind failure aborts the whole test run, not just one
    // case.
    explicit Rig(int modules = 2, const QStringList &args = {QStringLiteral("VQD_en")},
                 ServiceSettings settings = {}, Edition edition = Edition::English)
    {
        for (int i = 0; i < modules; ++i) {
            SimModuleSet::Module m;
            m.address = moduleAddress(i);
            if (!sim.addModule(m))
                qFatal("cannot bind a simulated module");
        }
        if (modules > 0 && !sim.listenDiscovery())
            qFatal("cannot bind the discovery address");
        // The tool takes the argument list, edition and settings at construction. The clock is
        // replaced right after, before start(), so every time stamp the tool writes is the same in
        // each run, such as the date-and-time command's yymmddhhmmss digits.
        tool = std::make_unique<ServiceTool>(args, edition, settings);
        tool->clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)); };
    }

    TForm1 &main() { return tool->Form1(); }
    // Reads the address list item by item, so a test can compare the whole list, order included,
    // in one comparison.
    QStringList ipList() const
    {
        QStringList items;
        for (int i = 0; i < tool->Form1().ComboBoxIP->count(); ++i)
            items << tool->Form1().ComboBoxIP->itemText(i);
        return items;
    }
    // Starts the tool and waits until every module has answered the discovery.
    void startAndDiscover(int expected)
    {
        // start() only sends; the answers arrive later through the event loop, so the item count
        // is polled. A QTRY failure here returns from this helper only and marks the calling test
        // as failed.
        tool->start();
        QTRY_COMPARE(tool->Form1().ComboBoxIP->count(), expected);
    }
    // The datagrams a module got, oldest first.
    QList<QByteArray> receivedBy(const QHostAddress &module) const
    {
        // The simulator keeps one log for all modules in arrival order. Filtering by address keeps
        // that order per module, so index 0 is the first datagram the module got since the log was
        // last cleared.
        QList<QByteArray> out;
        for (const auto &r : sim.log())
            if (r.module == module)
                out << r.data;
        return out;
    }
    QByteArray lastReceivedBy(const QHostAddress &module) const
    {
        const QList<QByteArray> all = receivedBy(module);
        // An empty result means nothing has been received yet, which QTRY comparisons keep polling
        // past.
        return all.isEmpty() ? QByteArray() : all.last();
    }
    // Sends a datagram to the tool's bound port, as a module would.
    void reply(const QByteArray &data, quint16 toPort = 187)
    {
        // The default 187 is the port the tool sends its commands from, as the fromPort check in
        // the execute test shows; 186 reaches it while it binds the discovery port.
        peer.writeDatagram(data, kLocal, toPort);
    }
    // Sent now, the marker reaches the module after whatever the tool sent it
    // before: once the module has it, it has all of that.
    void sendMarker(const QHostAddress &module)
    {
        // The marker goes to the module's command port, the same port the tool's commands reach,
        // so it is logged like any command.
        peer.writeDatagram(kMarker, module, SimModuleSet::kCommandPort);
    }
    QStringList responses() const
    {
        const QString text = tool->Form1().DispMemo->toPlainText();
        // QString::split on an empty text gives one empty item, so an empty display is mapped to
        // an empty list; "nothing shown" then compares equal to QStringList().
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order, so the tool goes first while the modules, the peer
    // socket and the scripted answerer still exist. dialogs is built first and destroyed last, so
    // it outlives everything the tool does.
    ScriptedDialogs dialogs;
    SimModuleSet sim;
    // Sends the replies whose text a test chooses itself, and the markers.
    QUdpSocket peer;
    // Held by pointer so the constructor can set up the modules first and build the tool
    // afterwards.
    std::unique_ptr<ServiceTool> tool;
};

void selectAction(TForm1 &f, int index)
{
    // The index is the button id in the main window's action group. The test data use 0 for date
    // and time, 1 for reading the version, 5 for pretare and 6 for reading a value. Checking the
    // button in code selects the action without a mouse click.
    f.RadioGroup1Items->button(index)->setChecked(true);
}

// Shows the MAC window of a started rig and reads the address its pool file,
// holding 00A0B1 and 000123, proposes.
void readPoolProposal(Rig &rig)
{
    // Expects exactly one module. The rigs that call this pass tolvu as the second argument, which
    // makes the MAC entry visible.
    rig.startAndDiscover(1);
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    QTRY_VERIFY(mac.isVisible());
    mac.ButtonMAC1->click();
    // The proposal puts the first line's vendor part before the second line's number and writes
    // six colon-separated octets: 00A0B1 and 000123 become 00:A0:B1:00:01:23. A failed QCOMPARE
    // here returns only from this helper, so callers check QTest::currentTestFailed() afterwards.
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("00:A0:B1:00:01:23"));
}

} // namespace

// Every slot builds its own Rig, so no socket, window or log is shared between cases. Each *_data
// slot feeds the slot of the same name row by row, and the slots that install a translator remove
// it after their rig is gone.
class TestServiceTool : public QObject {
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
    void ipWindowReadsAndChanges();
    void ipWindowChangeWithEmptyFields();
    void ipWindowReadsAgainOnReturnFromOwnWindow_data();
    void ipWindowReadsAgainOnReturnFromOwnWindow();
    void macWindowProgramsFromPool();
    void macWindowWithoutPoolRead();
    void macPoolReadFailureLeavesNoProposal_data();
    void macPoolReadFailureLeavesNoProposal();
    void macPoolWriteFailureKeepsThePool_data();
    void macPoolWriteFailureKeepsThePool();
    void aboutBoxIsOneWindow();
    void ftpAccountFieldsShowStars();
    void textsTakeTheirDesignedColour_data();
    void textsTakeTheirDesignedColour();
    void controlsKeepTheirDesignedLook_data();
    void controlsKeepTheirDesignedLook();
    void windowsCarryTheirIcons();
    void windowsShowCaptionAndWholeTexts_data();
    void windowsShowCaptionAndWholeTexts();
    void windowsOpenWhereDesigned_data();
    void windowsOpenWhereDesigned();
    void tabWalksTheListedControls_data();
    void tabWalksTheListedControls();
    void germanEditionSendsTheSameCommands();
};

void TestServiceTool::discoveryListsModulesInArrivalOrder()
{
    // The default rig has two modules, the English edition and no access code.
    Rig rig;
    rig.startAndDiscover(2);
    // The list holds the answering addresses in arrival order. The last answer becomes the current
    // text, which is where later commands go.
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
    QVERIFY(rig.main().VersionQuery);
    // The default scale number is kept as two digits, the form that execute datagrams carry after
    // 05.
    QCOMPARE(rig.main().WNrStr, QByteArray("01"));
    QVERIFY(rig.responses().isEmpty());
}

void TestServiceTool::discoveryWithoutModulesChangesNothing()
{
    // With zero modules nothing listens on the discovery address, so the discovery goes
    // unanswered.
    Rig rig(0);
    rig.tool->start();
    // Once the tool has dropped a datagram sent after its discovery, it has
    // handled whatever came before.
    rig.reply(kMarker, 186);
    // RecStr holds the last datagram taken off the socket, dropped or not, so its change to the
    // marker proves delivery.
    QTRY_COMPARE(rig.main().RecStr, kMarker);
    QVERIFY(rig.ipList().isEmpty());
    // With no answer, the address field keeps its preset text and the firmware entry and FTP user
    // A stay as the tool built them. No error box appears either.
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QStringLiteral("192.168.0.1"));
    QVERIFY(rig.main().Firmware1->isEnabled());
    QCOMPARE(rig.tool->fftp().Edit1->text(), QStringLiteral("A"));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestServiceTool::executeSendsPrefixedCommand_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pretare");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("shown");
    // Each datagram is 05, then the two-digit scale, a semicolon and the action's code. The
    // expected display line is the simulated module's answer to that command.
    QTest::newRow("read value") << 1 << 6 << 0 << QByteArray("0501;F8")
                                << QStringLiteral("F8 W01    12.345 kg");
    // Scale 12 gives 0512. Pretare 250 follows the action code 04 as a sign and five digits:
    // +00250.
    QTest::newRow("pretare") << 12 << 5 << 250 << QByteArray("0512;04+00250")
                             << QStringLiteral("04 W12 pretare 00250");
    // The digits come from the rig's fixed clock, two each for year, month, day, hour, minute and
    // second.
    QTest::newRow("date and time") << 3 << 0 << 0 << QByteArray("0503;F1240307090502")
                                   << QStringLiteral("F1 W03 clock set 240307090502");
    // A version reply after Execute is listed in the display, unlike the same reply during
    // discovery.
    QTest::newRow("read version is listed")
        << 7 << 1 << 0 << QByteArray("0507;F0") << QStringLiteral("F0VQG V2.10");
}

void TestServiceTool::executeSendsPrefixedCommand()
{
    QFETCH(int, scale);
    QFETCH(int, index);
    QFETCH(int, pretare);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, shown);
    Rig rig;
    // Two modules, so the test can see that the command goes to the second one.
    rig.startAndDiscover(2);
    TForm1 &f = rig.main();
    f.SpinEditWNr->setValue(scale);
    f.SpinEditFTar->setValue(pretare);
    // The fields are set before the click because Execute reads them at the moment of the click.
    selectAction(f, index);
    f.BitBtn1->click();
    // The command goes to the module that answered last, from the command port.
    QTRY_COMPARE(rig.receivedBy(moduleAddress(1)).value(0), datagram);
    QCOMPARE(rig.sim.log().last().fromPort, quint16(187));
    QTRY_COMPARE(rig.responses(), QStringList{shown});
    // After Execute the version query is on only for the date-and-time row (0) and the pretare row
    // (5); for the other rows it is off.
    QCOMPARE(f.VersionQuery, index == 0 || index == 5);
}

void TestServiceTool::menuEntriesSendBareCommands()
{
    // With one module, every bare command goes to it.
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    // "&Firmware": bare "F0", then the reply goes to the version rule ("G": user A).
    f.Firmware1->setEnabled(true);
    f.Firmware1->trigger();
    QTRY_COMPARE(rig.tool->fftp().Edit1->text(), QStringLiteral("A"));
    // After the G answer the entry is enabled again and the query flag is still on.
    QVERIFY(f.Firmware1->isEnabled());
    QVERIFY(f.VersionQuery);
    // "&MAC-Address": bare "F4"; the reply opens the MAC window.
    f.MACAdresse1->trigger();
    QTRY_VERIFY(rig.tool->FormMAC().isVisible());
    // The read-out field shows the module's reply without its F4 code.
    QCOMPARE(rig.tool->FormMAC().EditMACa->text(), QStringLiteral("00:A0:B1:00:00:01"));
    // Menu entries send bare codes, without the 05 and scale prefix. The discovery went to .255,
    // so it is not in this module's list.
    QCOMPARE(rig.receivedBy(moduleAddress(0)), QList<QByteArray>({"F0", "F4"}));
    // None of these replies is listed in the display.
    QVERIFY(rig.responses().isEmpty());
    // Sending the same command twice gives two datagrams.
    f.MACAdresse1->trigger();
    // A third datagram appears, so identical commands in a row are not merged.
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).size(), 3);
}

void TestServiceTool::frequencyChannelSendsEveryChange()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    // The window must be active for focus and key clicks to reach the spin field.
    f.activateWindow();
    f.SpinEditFreq->setFocus();
    // Each step sends F3 and the new value in two digits: two steps give F302 and F303. A step of
    // 30 stops at the maximum 28, giving F328.
    f.SpinEditFreq->stepBy(1);
    f.SpinEditFreq->stepBy(1);
    f.SpinEditFreq->stepBy(30); // the arrows stop at the top
    f.SpinEditFreq->selectAll();
    // Typing after selectAll sends on each key: "5" gives F305 and "50" gives F350. The value is
    // past the maximum because the typed text is not fixed up yet.
    QTest::keyClicks(f.SpinEditFreq, QStringLiteral("50"));
    // Leaving the field puts the typed value back into the range: one more datagram.
    f.ComboBoxIP->setFocus();
    // The explicit focus-out makes the spin field fix up its text now: 50 becomes 28, which sends
    // F328.
    QApplication::sendEvent(f.SpinEditFreq, new QFocusEvent(QEvent::FocusOut));
    QCOMPARE(f.SpinEditFreq->value(), 28);
    const QList<QByteArray> expected{"F302", "F303", "F328", "F305", "F350", "F328"};
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)), expected);
}

void TestServiceTool::enterInASpinFieldRunsExecute()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    f.activateWindow();
    f.SpinEditWNr->setFocus();
    f.SpinEditWNr->setValue(9);
    QTest::keyClick(f.SpinEditWNr, Qt::Key_Return);
    // Return in the scale field acts like the Execute button. With scale 9 and the action selected
    // at start, it sends 0509;F8, the read-value command.
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).value(0), QByteArray("0509;F8"));
}

void TestServiceTool::repliesAreDispatched_data()
{
    QTest::addColumn<bool>("afterExecute"); // "Execute" of a table action clears the version query
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("ipFields");
    QTest::addColumn<bool>("macShown");
    // With the query still on, a version reply is not listed, and its character after VQ picks the
    // FTP user. Upper-case G gives A; lower-case g, or a reply too short to have it, gives B.
    QTest::newRow("version reply G") << false << QByteArray("F0VQG") << ""
                                     << "A"
                                     << "" << false;
    QTest::newRow("version reply g") << false << QByteArray("F0VQg") << ""
                                     << "B"
                                     << "" << false;
    QTest::newRow("short version reply") << false << QByteArray("F0") << ""
                                         << "B"
                                         << "" << false;
    // After Execute the same reply is listed, and the FTP user stays B.
    QTest::newRow("F0 after Execute is listed") << true << QByteArray("F0VQG") << "F0VQG"
                                                << "B"
                                                << "" << false;
    // The F6 reply is split at underscores into address, mask and gateway.
    QTest::newRow("F6 fills the IP window")
        << true << QByteArray("F6127.1.2.3_255.0.0.0_127.0.0.9") << ""
        << "B"
        << "127.1.2.3|255.0.0.0|127.0.0.9" << false;
    QTest::newRow("F4 shows the MAC window") << true << QByteArray("F412:34:56:78:9A:BC") << ""
                                             << "B"
                                             << "" << true;
    // Any reply without a handled code is listed as received.
    QTest::newRow("other text is listed") << true << QByteArray("hello module") << "hello module"
                                          << "B"
                                          << "" << false;
    // Lengths 1 and 254 are the ends of the accepted sizes; the size test covers 0 and 255.
    QTest::newRow("one byte is listed") << true << QByteArray("x") << "x"
                                        << "B"
                                        << "" << false;
    QTest::newRow("254 bytes listed whole")
        << true << QByteArray(254, 'z') << QString(254, 'z') << "B"
        << "" << false;
}

void TestServiceTool::repliesAreDispatched()
{
    QFETCH(bool, afterExecute);
    QFETCH(QByteArray, reply);
    QFETCH(QString, listed);
    QFETCH(QString, user);
    QFETCH(QString, ipFields);
    QFETCH(bool, macShown);
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    // The module logs commands but stays quiet, so the only reply the tool sees is the one sent
    // below.
    rig.sim.module(0).silent = true;
    if (afterExecute)
        f.BitBtn1->click();
    else
        f.MACAdresse1Click(); // any send ends discovery mode; the version query stays on
    // Waits until a command has left the command port. The tool is then bound on 187 and out of
    // discovery mode before the reply is sent.
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    rig.reply(reply);
    // The MAC window's show handler drops the reply code from the received text.
    QTRY_COMPARE(f.RecStr, macShown ? reply.mid(2) : reply);
    // An empty listed value means no display line at all.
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

void TestServiceTool::wrongSizesAreDropped_data()
{
    QTest::addColumn<int>("size");
    // Sizes 0 and 255 are the nearest values outside the accepted range of 1 to 254 bytes; 3000
    // exceeds the receive limit.
    QTest::newRow("empty") << 0;
    QTest::newRow("255 bytes") << 255;
    QTest::newRow("beyond the receive cap") << 3000;
}

void TestServiceTool::wrongSizesAreDropped()
{
    QFETCH(int, size);
    Rig rig(1);
    rig.startAndDiscover(1);
    rig.sim.module(0).silent = true;
    // Execute ends discovery mode, so the replies below arrive at the command port.
    rig.main().BitBtn1->click();
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    // "before" and "after" bracket the datagram under test, and the test relies on loopback
    // keeping their order. Once "after" is received, the middle one has been handled too, and only
    // the two brackets reach the display.
    rig.reply("before");
    QTRY_COMPARE(rig.main().RecStr, QByteArray("before"));
    rig.reply(QByteArray(size, 'y'));
    rig.reply("after");
    QTRY_COMPARE(rig.main().RecStr, QByteArray("after"));
    QCOMPARE(rig.responses(), QStringList({"before", "after"}));
}

void TestServiceTool::portField186KeepsDiscoveryMode()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    // With the remote port field at 186, each later send binds the discovery port.
    f.SpinEditPRem->setValue(186);
    // Every send now binds 186 again: only replies with the token count.
    f.DataSend("F6", 0);
    // The F6 reply does not fill the IP window. The F0 reply is taken as a discovery answer and
    // adds the peer's loopback address as a second list item.
    rig.reply("F6a_b_c", 186);
    rig.reply("F0VQD again", 186);
    QTRY_COMPARE(rig.ipList().size(), 2);
    QCOMPARE(rig.ipList().last(), QStringLiteral("127.0.0.1"));
    QCOMPARE(rig.tool->FormIP().EditIP->text(), QStringLiteral("192.168.0.1"));
    QVERIFY(rig.responses().isEmpty());
}

void TestServiceTool::replyOnOldSocketIsLostAfterNewSend()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    // The module stays quiet, so only the test's replies reach the tool's socket.
    rig.sim.module(0).silent = true;
    TForm1 &f = rig.main();
    f.DataSend("F6", 0);
    QTRY_VERIFY(!rig.sim.log().isEmpty() && rig.sim.log().last().fromPort == 187);
    // The reply lands on the socket; a new command re-creates it before delivery.
    rig.reply("lost reply");
    // Sleeping blocks the event loop, so the first reply sits unread in the socket when the next
    // DataSend replaces that socket. Without the sleep the reply could be read first.
    QTest::qSleep(50);
    f.DataSend("F6", 0);
    rig.reply("kept reply");
    QTRY_COMPARE(f.RecStr, QByteArray("kept reply"));
    QCOMPARE(rig.responses(), QStringList{"kept reply"});
}

void TestServiceTool::sendErrorsShowTheErrorBox_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    // Each host makes the send fail before anything leaves the tool; the box text names the
    // failure.
    QTest::newRow("null address") << "0.0.0.0"
                                  << "Null Remote Address.";
    QTest::newRow("unresolvable name") << "no-such-module.invalid"
                                       << "Host Lookup Canceled.";
    QTest::newRow("empty field") << ""
                                 << "Host Lookup Canceled.";
}

void TestServiceTool::sendErrorsShowTheErrorBox()
{
    QFETCH(QString, host);
    QFETCH(QString, message);
    // Without the loopback-only namespace, the unresolvable name would be looked up over the real
    // network.
    if (!onlyLoopbackIsUp())
        QSKIP("needs the loopback-only test namespace: a name lookup would leave the machine");
    Rig rig(1);
    rig.startAndDiscover(1);
    TForm1 &f = rig.main();
    // The log is cleared so it ends up holding only the marker, which proves the failed sends put
    // nothing on the wire.
    rig.sim.clearLog();
    f.ComboBoxIP->setEditText(host);
    // "Execute" clears the version query before the send, so it stays cleared.
    f.BitBtn1->click();
    // Checked without QTRY, because the box is recorded before click() returns.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    // The title is the edition's program title; the German test expects a different one.
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("Velquard (en)"));
    QCOMPARE(rig.dialogs.messages[0].text, message);
    QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
    QVERIFY(!f.VersionQuery);
    // "&Firmware": the failed send leaves the flag as it was; later steps don't run.
    f.Firmware1->setEnabled(true);
    f.Firmware1->trigger();
    QCOMPARE(rig.dialogs.messages.size(), 2);
    QVERIFY(!f.VersionQuery);
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    // The single entry is the marker.
    QCOMPARE(rig.sim.log().size(), 1);
}

void TestServiceTool::accessCode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("shown");
    // Only the second argument counts, and only an exact tolvu. A different case, extra
    // characters, an empty text or the code in a later position all leave the MAC entry hidden;
    // arguments after a match are ignored.
    QTest::newRow("none") << QStringList{"VQD_en"} << false;
    QTest::newRow("other case") << QStringList{"VQD_en", "Tolvu"} << false;
    QTest::newRow("longer") << QStringList{"VQD_en", "tolvux"} << false;
    QTest::newRow("empty") << QStringList{"VQD_en", ""} << false;
    QTest::newRow("exact") << QStringList{"VQD_en", "tolvu"} << true;
    QTest::newRow("exact, more parameters") << QStringList{"VQD_en", "tolvu", "x"} << true;
    QTest::newRow("second parameter only") << QStringList{"VQD_en", "x", "tolvu"} << false;
}

void TestServiceTool::accessCode()
{
    QFETCH(QStringList, args);
    QFETCH(bool, shown);
    // No modules are needed, since the check depends on the arguments alone.
    Rig rig(0, args);
    rig.tool->start();
    QCOMPARE(rig.main().MACAdresse1->isVisible(), shown);
}

void TestServiceTool::ipWindowReadsAndChanges()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    TFormIP &ip = rig.tool->FormIP();
    rig.main().IPAdresse1->trigger();
    QVERIFY(ip.isVisible());
    // Activation sends "F6"; the reply fills the edits.
    QTRY_COMPARE(ip.EditIP->text(), QStringLiteral("127.0.0.2"));
    // The simulated module answers with its own address, mask and gateway.
    QCOMPARE(ip.EditMask->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(ip.EditGate->text(), QStringLiteral("127.0.0.1"));
    ip.EditIP->setText(QStringLiteral("127.0.0.9"));
    // Change sends F7, the three fields joined by underscores, then ;FF. The main window's address
    // field follows the new address, the list keeps the discovered one, and the window closes.
    ip.BitBtn1->click();
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)),
                 QByteArray("F7127.0.0.9_255.255.255.0_127.0.0.1;FF"));
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QStringLiteral("127.0.0.9"));
    QCOMPARE(rig.ipList(), QStringList{"127.0.0.2"});
    QVERIFY(!ip.isVisible());
    // "Quit" sends nothing.
    ip.showForm();
    const int before = int(rig.sim.log().size());
    // Quit closes the window. The marker being the only new log entry then shows that no change
    // was sent.
    ip.BitBtn2->click();
    QVERIFY(!ip.isVisible());
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    QCOMPARE(rig.sim.log().size(), before + 1);
}

void TestServiceTool::ipWindowChangeWithEmptyFields()
{
    Rig rig(1);
    rig.startAndDiscover(1);
    TFormIP &ip = rig.tool->FormIP();
    // The fields are cleared without showing the window, and the click handler is called directly.
    ip.EditIP->clear();
    ip.EditMask->clear();
    ip.EditGate->clear();
    ip.BitBtn1Click();
    // Three empty fields give two underscores and nothing else, F7__;FF, and the main address
    // field becomes empty too.
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F7__;FF"));
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QString());
}

void TestServiceTool::ipWindowReadsAgainOnReturnFromOwnWindow_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("readsAgain");
    // Returning from the main window or the configuration window reads the settings again;
    // returning from a message box or from no window of the program does not.
    QTest::newRow("main window") << "main" << true;
    QTest::newRow("configuration window") << "cmd" << true;
    QTest::newRow("a message box") << "box" << false;
    QTest::newRow("another program") << "none" << false;
}

void TestServiceTool::ipWindowReadsAgainOnReturnFromOwnWindow()
{
    QFETCH(QString, from);
    QFETCH(bool, readsAgain);
    Rig rig(1);
    rig.startAndDiscover(1);
    // The module stays quiet and the log is cleared, so the log holds only the tool's F6 reads and
    // the marker.
    rig.sim.module(0).silent = true;
    rig.sim.clearLog();
    TFormIP &ip = rig.tool->FormIP();
    rig.main().IPAdresse1->trigger();
    QTRY_COMPARE(rig.receivedBy(moduleAddress(0)), QList<QByteArray>{"F6"});
    QMessageBox box;
    QWidget *other = nullptr;
    if (from == QLatin1String("main")) {
        other = &rig.tool->Form1();
    } else if (from == QLatin1String("cmd")) {
        other = &rig.tool->Fcmd();
        other->blockSignals(true); // its showing would start an FTP exchange
        other->show();
    } else if (from == QLatin1String("box")) {
        other = &box;
        box.show();
    }
    // other is null for "another program", so no window of the program is active before the IP
    // window gets activation back.
    QApplication::setActiveWindow(other);
    QApplication::setActiveWindow(&ip);
    QVERIFY(ip.isActiveWindow());
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    // Three entries are the first F6, a second F6 and the marker; two entries mean there was no
    // second read.
    QCOMPARE(rig.receivedBy(moduleAddress(0)).size(), readsAgain ? 3 : 2);
    // Restores the configuration window's signals before the rig is destroyed.
    rig.tool->Fcmd().blockSignals(false);
}

void TestServiceTool::macWindowProgramsFromPool()
{
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    QFile pool(settings.macPoolFile);
    QVERIFY(pool.open(QIODevice::WriteOnly));
    // Two CRLF lines: the vendor part, then the next number to hand out.
    pool.write("00A0B1\r\n000123\r\n");
    pool.close();
    // tolvu as the second argument makes the MAC entry visible.
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    rig.startAndDiscover(1);
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    QTRY_VERIFY(mac.isVisible());
    // The program button stays disabled until the proposal field holds an address.
    QVERIFY(mac.ButtonMAC1->isEnabled());
    QVERIFY(!mac.BitBtnMAC->isEnabled());
    mac.ButtonMAC1->click();
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("00:A0:B1:00:01:23"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    // The programming datagram is F4 followed by the proposed address exactly as shown.
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F400:A0:B1:00:01:23"));
    QVERIFY(pool.open(QIODevice::ReadOnly));
    // After programming, the second line goes up by one, from 000123 to 000124. The vendor line
    // and the CRLF line ends are kept.
    QCOMPARE(pool.readAll(), QByteArray("00A0B1\r\n000124\r\n"));
    pool.close();
    // The menu entry is checked once an address is programmed, and a further trigger does not
    // uncheck it.
    QVERIFY(rig.main().MACAdresse1->isChecked());
    QVERIFY(!mac.isVisible());
    // A click on the entry keeps its check mark.
    rig.main().MACAdresse1->trigger();
    QVERIFY(rig.main().MACAdresse1->isChecked());
}

void TestServiceTool::macWindowWithoutPoolRead()
{
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    rig.startAndDiscover(1);
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    QTRY_VERIFY(mac.isVisible());
    QVERIFY(!mac.ButtonMAC1->isEnabled()); // no pool file
    // A typed address is sent cut to 24 characters; with no pool read the pool stays untouched.
    mac.EditMACn->setText(QStringLiteral("123456789012345678901234567890"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    // The 30 typed digits are cut to the first 24.
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F4123456789012345678901234"));
    // Without a pool read, the tool creates no pool file.
    QVERIFY(!QFile::exists(settings.macPoolFile));
    // A pool with a bad line proposes nothing and says why.
    QFile pool(settings.macPoolFile);
    QVERIFY(pool.open(QIODevice::WriteOnly));
    pool.write("00a0b1\r\n000001\r\n");
    pool.close();
    // Closing and reopening makes the window check for the pool file again, so the pool button
    // becomes enabled.
    mac.close();
    rig.main().MACAdresse1->trigger();
    QTRY_VERIFY(mac.isVisible());
    QVERIFY(mac.ButtonMAC1->isEnabled());
    mac.ButtonMAC1->click();
    // A lower-case vendor part is rejected. The field shows dashes in place of the octets, and one
    // box names the reason.
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("--:--:--:--:--:--"));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].text.contains(QStringLiteral("no valid address")));
}

// A read that gives no address leaves none in the field: the proposal of an
// earlier read, handed out already, can't go to the module once more. An
// address typed by hand is programmed as ever, and the pool is left alone.
void TestServiceTool::macPoolReadFailureLeavesNoProposal_data()
{
    QTest::addColumn<QByteArray>("pool"); // "<folder>": a folder in the file's place
    QTest::addColumn<QString>("message");
    // In each message, %1 takes the pool path.
    const QString invalid = QStringLiteral("The MAC address pool file %1 holds no valid address.");
    QTest::newRow("empty first line") << QByteArray("\r\n000124\r\n") << invalid;
    QTest::newRow("empty file") << QByteArray() << invalid;
    QTest::newRow("lower-case vendor part") << QByteArray("00a0b1\r\n000124\r\n") << invalid;
    QTest::newRow("vendor part past 24 bits") << QByteArray("1000000\r\n000124\r\n") << invalid;
    // A number line like this counts as a used-up pool rather than an invalid file, so it gets its
    // own message.
    QTest::newRow("used up") << QByteArray("00A0B1\r\n1000000\r\n")
                             << QStringLiteral("The MAC address pool %1 is used up.");
    QTest::newRow("a folder in the file's place")
        << QByteArray("<folder>")
        << QStringLiteral("The MAC address pool file %1 cannot be read (I/O error 5)");
}

void TestServiceTool::macPoolReadFailureLeavesNoProposal()
{
    QFETCH(QByteArray, pool);
    QFETCH(QString, message);
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    const QString path = settings.macPoolFile;
    // A good pool is read first, so the failing read below has an earlier proposal to clear.
    writeFile(path, "00A0B1\r\n000123\r\n");
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    readPoolProposal(rig);
    // Checks inside the helper return only from the helper, so a failure there is caught here to
    // stop the case.
    if (QTest::currentTestFailed())
        return;
    TFormMAC &mac = rig.tool->FormMAC();

    // The folder replaces the file after the first read, so the next read fails on I/O rather than
    // on content.
    if (pool == "<folder>") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else {
        writeFile(path, pool);
    }
    mac.ButtonMAC1->click();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].text, message.arg(path));
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("--:--:--:--:--:--"));
    // With the proposal gone, the program button is disabled.
    QVERIFY(!mac.BitBtnMAC->isEnabled());

    // Neither Enter nor a click sends anything: the next datagram is the typed address.
    const QHostAddress module = moduleAddress(0);
    const qsizetype sent = rig.receivedBy(module).size();
    // Return in the proposal field and a click on the disabled button send nothing and leave the
    // window open.
    QTest::keyClick(mac.EditMACn, Qt::Key_Return);
    mac.BitBtnMAC->click();
    QVERIFY(mac.isVisible());
    mac.EditMACn->setText(QStringLiteral("02:00:00:00:00:07"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    QTRY_COMPARE(rig.receivedBy(module).mid(sent), QList<QByteArray>{"F402:00:00:00:00:07"});
    QVERIFY(!mac.isVisible());
    // The folder row has no file content to compare.
    if (pool != "<folder>")
        QCOMPARE(readAll(path), pool);
}

// Programming while the pool file can't be written: the address goes out,
// the check mark and the closing follow, and the pool stays byte for byte
// as it was, while the user learns that the address just sent is not in it.
void TestServiceTool::macPoolWriteFailureKeepsThePool_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("code");
    QTest::newRow("disk full") << "disk full" << 101;
    QTest::newRow("read-only file system") << "read-only" << 5;
    QTest::newRow("a pool file the user may not write") << "user" << 5;
}

void TestServiceTool::macPoolWriteFailureKeepsThePool()
{
    QFETCH(QString, cause);
    QFETCH(int, code);
    QTemporaryDir dir;
    // A folder anyone may write in, holding root's pool file.
    faultfs::TinyFs fs(dir.path(), "size=16k,mode=777");
    QVERIFY2(fs.isValid(), qPrintable(fs.error()));
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    const QString path = settings.macPoolFile;
    const QByteArray pool = "00A0B1\r\n000123\r\n";
    writeFile(path, pool);
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    readPoolProposal(rig);
    if (QTest::currentTestFailed())
        return;
    TFormMAC &mac = rig.tool->FormMAC();

    {
        // The optional confines AsUser to this block. For the user row it is emplaced before the
        // click, and its destructor runs when the block ends, so the checks below run as before.
        // The fill and read-only setups are asserted, since a failed setup would not test the
        // write.
        std::optional<faultfs::AsUser> user;
        if (cause == QLatin1String("disk full"))
            QVERIFY(fs.fill());
        else if (cause == QLatin1String("read-only"))
            QVERIFY(fs.setReadOnly(true));
        else
            user.emplace();
        // Only the click runs under the fault; the address still goes out and the window still
        // closes.
        mac.BitBtnMAC->click();
    }
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F400:A0:B1:00:01:23"));
    QVERIFY(rig.main().MACAdresse1->isChecked());
    QVERIFY(!mac.isVisible());
    // The pool keeps its two lines exactly.
    QCOMPARE(readAll(path), pool);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Apart from .filler, the folder must hold only the pool file, so no temporary or partly
    // written file is left beside it.
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("MAC.TXT")});
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
    // The code from the data row follows the path in the message.
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("The MAC address pool file %1 could not be written (I/O error %2): the "
                            "address 00:A0:B1:00:01:23 just sent is not recorded in it.")
                 .arg(path)
                 .arg(code));
}

void TestServiceTool::aboutBoxIsOneWindow()
{
    Rig rig(0);
    rig.tool->start();
    rig.main().Info1->trigger();
    // Two triggers must still give a single visible about box.
    rig.main().Info1->trigger();
    QVERIFY(rig.tool->FormInfo().isVisible());
    int boxes = 0;
    // Counts the visible top-level about boxes.
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += qobject_cast<TFormInfo *>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    rig.tool->FormInfo().BitBtn1->click();
    QVERIFY(!rig.tool->FormInfo().isVisible());
}

void TestServiceTool::ftpAccountFieldsShowStars()
{
    Rig rig(0);
    const Tfftp &ftp = rig.tool->fftp();
    // The echo shows one star per character for both account fields; the text underneath is
    // unchanged.
    QCOMPARE(ftp.Edit1->displayText(), QStringLiteral("*"));
    QCOMPARE(ftp.Edit2->displayText(), QStringLiteral("***"));
    QCOMPARE(ftp.Edit2->text(), QStringLiteral("RUR"));
    QCOMPARE(ftp.Edit2->palette().color(QPalette::Text), QColor(0, 0, 128));
}

void TestServiceTool::textsTakeTheirDesignedColour_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("colour");
    const QColor navy(0, 0, 128);
    QTest::newRow("file-name field") << "EditCmd" << navy;
    QTest::newRow("configuration text") << "cmdMemo" << navy;
    QTest::newRow("FTP status line") << "Label3" << navy;
    QTest::newRow("IP address field") << "EditIP" << navy;
    QTest::newRow("IP warning") << "ipMemo" << QColor(Qt::red);
}

void TestServiceTool::textsTakeTheirDesignedColour()
{
    QFETCH(QString, control);
    QFETCH(QColor, colour);
    Rig rig(0);
    ServiceTool &t = *rig.tool;
    QHash<QString, QWidget *> controls;
    controls.insert("EditCmd", t.Fcmd().EditCmd);
    controls.insert("cmdMemo", t.Fcmd().Memo1);
    controls.insert("Label3", t.fftp().Label3);
    controls.insert("EditIP", t.FormIP().EditIP);
    controls.insert("ipMemo", t.FormIP().Memo1);
    QWidget *w = controls.value(control);
    // Labels draw their text with WindowText, while edits and memos use Text, so the role is
    // picked by widget type.
    const QPalette::ColorRole role =
        qobject_cast<QLabel *>(w) ? QPalette::WindowText : QPalette::Text;
    QCOMPARE(w->palette().color(role), colour);
}

void TestServiceTool::controlsKeepTheirDesignedLook_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<DesignedLook>("look");
    const QString arial = QStringLiteral("Arial");
    const auto text = QPalette::Text;
    QTest::newRow("firmware file")
        << "EditSW" << DesignedLook(text, kNavy, arial, 9, 0, false, 200);
    QTest::newRow("user name") << "Edit1" << DesignedLook(text, kNavy, arial, 9, 0, false, 10);
    QTest::newRow("password") << "Edit2" << DesignedLook(text, kNavy, arial, 9, 0, false, 10);
    QTest::newRow("FTP status line")
        << "Label3" << DesignedLook(QPalette::WindowText, kNavy, arial, 12, 0, true);
    QTest::newRow("IP address") << "EditIP" << DesignedLook(text, kNavy, arial, 0, 0, false, 15);
    QTest::newRow("gateway") << "EditGate" << DesignedLook(text, kNavy, arial, 0, 0, false, 15);
    QTest::newRow("IP warning") << "ipMemo" << DesignedLook(text, Qt::red, arial, 0, 0, true);
    QTest::newRow("file name") << "EditCmd" << DesignedLook(text, kNavy, arial, 0, 12, false);
    QTest::newRow("configuration text") << "cmdMemo" << DesignedLook(text, kNavy, {}, 0, 13, true);
    QTest::newRow("MAC address read")
        << "EditMACa" << DesignedLook(QPalette::Base, QColor(0xA6, 0xCA, 0xF0), {}, 0, 0, true);
    QTest::newRow("MAC address proposed")
        << "EditMACn" << DesignedLook(QPalette::Base, QColor(0xC0, 0xDC, 0xC0), {}, 0, 0, true);
}

// Colour, font and typing limit of the fields, as their windows show them.
void TestServiceTool::controlsKeepTheirDesignedLook()
{
    QFETCH(QString, control);
    QFETCH(DesignedLook, look);
    Rig rig(0);
    ServiceTool &t = *rig.tool;
    // The names map to widgets of several windows, all built by the rig without start().
    const QHash<QString, QWidget *> controls{
        {"EditSW", t.fftp().EditSW},       {"Edit1", t.fftp().Edit1},
        {"Edit2", t.fftp().Edit2},         {"Label3", t.fftp().Label3},
        {"EditIP", t.FormIP().EditIP},     {"EditGate", t.FormIP().EditGate},
        {"ipMemo", t.FormIP().Memo1},      {"EditCmd", t.Fcmd().EditCmd},
        {"cmdMemo", t.Fcmd().Memo1},       {"EditMACa", t.FormMAC().EditMACa},
        {"EditMACn", t.FormMAC().EditMACn}};
    QWidget *w = controls.value(control);
    QVERIFY(w);
    // An empty fault list passes; otherwise its entries, joined by semicolons, form the failure
    // message.
    const QStringList faults = lookFaultsWhenShown(w, look);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestServiceTool::windowsCarryTheirIcons()
{
    Rig rig(0);
    const ServiceTool &t = *rig.tool;
    // Icons are compared by cacheKey. Copies of one QIcon share it, so equal keys show that the
    // same icon is used.
    const qint64 program = t.Form1().windowIcon().cacheKey();
    QVERIFY(!t.Form1().windowIcon().isNull());
    // The about box and the configuration-file window show the program's icon.
    QCOMPARE(t.FormInfo().windowIcon().cacheKey(), program);
    QCOMPARE(t.Fcmd().windowIcon().cacheKey(), program);
    // The FTP and MAC-address windows have icons of their own.
    for (const QWidget *w :
         {static_cast<const QWidget *>(&t.fftp()), static_cast<const QWidget *>(&t.FormMAC())}) {
        // A non-null icon with a different key shows that the window carries an icon of its own.
        QVERIFY(!w->windowIcon().isNull());
        QVERIFY(w->windowIcon().cacheKey() != program);
    }
}

void TestServiceTool::windowsShowCaptionAndWholeTexts_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("window"); // in the order of creation
    QTest::addColumn<QString>("caption");
    const char *const names[] = {"main window", "IP settings",        "FTP window",
                                 "about box",   "configuration file", "MAC address"};
    const char *const english[] = {"Velquard Config", "change IP-address",
                                   "Upload Firmware", "Info",
                                   "Edit INI-File",   "Ostrel.5 MAC-address"};
    const char *const german[] = {"Velquard Config",       "IP-Adresse in Baugruppe ändern",
                                  "Upload Firmware",       "Info",
                                  "Init-Datei bearbeiten", "Ostrel.5 MAC-address"};
    // Each of the six windows gets one row per edition, named after names[].
    for (int i = 0; i < 6; ++i) {
        QTest::addRow("English, %s", names[i]) << false << i << QString::fromUtf8(english[i]);
        QTest::addRow("German, %s", names[i]) << true << i << QString::fromUtf8(german[i]);
    }
}

void TestServiceTool::windowsShowCaptionAndWholeTexts()
{
    QFETCH(bool, german);
    QFETCH(int, window);
    QFETCH(QString, caption);
    // The translator is installed before the rig is built, so the windows are created with German
    // texts. It is removed only after the rig's block has ended.
    QTranslator texts;
    if (german) {
        QVERIFY(texts.load(QStringLiteral(":/i18n/velquard_de.qm")));
        QCoreApplication::installTranslator(&texts);
    }
    {
        // The argument list is empty, so the access code is absent.
        Rig rig(0, {}, {}, german ? Edition::German : Edition::English);
        ServiceTool &t = *rig.tool;
        Form *const forms[] = {&t.Form1(),    &t.FormIP(), &t.fftp(),
                               &t.FormInfo(), &t.Fcmd(),   &t.FormMAC()};
        Form *form = forms[window];
        QCOMPARE(form->windowTitle(), caption);
        // An empty list passes; otherwise its entries, joined by semicolons, form the failure
        // message.
        const QStringList faults = textFaultsWhenShown(form);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
    QCoreApplication::removeTranslator(&texts);
}

void TestServiceTool::windowsOpenWhereDesigned_data()
{
    QTest::addColumn<int>("window");     // in the order of creation
    QTest::addColumn<QPoint>("topLeft"); // the designed place; none means the screen's centre
    QTest::newRow("main window") << 0 << QPoint();
    QTest::newRow("IP settings") << 1 << QPoint();
    QTest::newRow("FTP window") << 2 << QPoint();
    QTest::newRow("about box") << 3 << QPoint();
    QTest::newRow("configuration file") << 4 << QPoint();
    // Only the MAC window has a designed place.
    QTest::newRow("MAC address") << 5 << QPoint(193, 114);
}

void TestServiceTool::windowsOpenWhereDesigned()
{
    QFETCH(int, window);
    QFETCH(QPoint, topLeft);
    Rig rig(0);
    ServiceTool &t = *rig.tool;
    Form *const forms[] = {&t.Form1(),    &t.FormIP(), &t.fftp(),
                           &t.FormInfo(), &t.Fcmd(),   &t.FormMAC()};
    Form *form = forms[window];
    // Shown without the show handlers: only the place matters here.
    form->blockSignals(true);
    form->show();
    // A null point is the marker for "centred", so a designed place at the screen's top-left
    // corner could not be expressed in this table.
    if (topLeft.isNull()) {
        // Within a frame's width: the frame is not known before the first showing.
        const QPoint off = form->frameGeometry().center() -
                           QGuiApplication::primaryScreen()->availableGeometry().center();
        // Up to 3 pixels either way is allowed.
        QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3,
                 qPrintable(QStringLiteral("centre at %1,%2")
                                .arg(form->frameGeometry().center().x())
                                .arg(form->frameGeometry().center().y())));
    } else {
        QCOMPARE(form->frameGeometry().topLeft(), topLeft);
    }
    // Hidden and unblocked again before the rig is destroyed.
    form->hide();
    form->blockSignals(false);
}

void TestServiceTool::tabWalksTheListedControls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("pickedAction"); // main window: the action the user clicks first, or -1
    QTest::newRow("main window as started") << "main" << -1;
    QTest::newRow("main window, other action picked") << "main" << 2;
    QTest::newRow("IP settings") << "ip" << -1;
    QTest::newRow("FTP window") << "ftp" << -1;
    QTest::newRow("configuration file") << "cmd" << -1;
    QTest::newRow("MAC address") << "mac" << -1;
}

void TestServiceTool::tabWalksTheListedControls()
{
    QFETCH(QString, window);
    QFETCH(int, pickedAction);
    Rig rig(0);
    ServiceTool &t = *rig.tool;
    Form *form = nullptr;
    QList<QWidget *> chain;
    if (window == QLatin1String("main")) {
        form = &t.Form1();
        // The action group is one stop, on the selected action.
        if (pickedAction >= 0) {
            t.Form1().show();
            QTest::mouseClick(t.Form1().RadioGroup1Items->button(pickedAction), Qt::LeftButton);
        }
        chain = {t.Form1().ComboBoxIP, t.Form1().RadioGroup1Items->checkedButton(),
                 t.Form1().DispMemo, t.Form1().ButClr};
    } else if (window == QLatin1String("ip")) {
        form = &t.FormIP();
        chain = {t.FormIP().EditIP, t.FormIP().EditMask, t.FormIP().EditGate,
                 t.FormIP().Memo1,  t.FormIP().BitBtn1,  t.FormIP().BitBtn2};
    } else if (window == QLatin1String("ftp")) {
        form = &t.fftp();
        chain = {t.fftp().EditSW, t.fftp().Edit1, t.fftp().Edit2, t.fftp().BitBtnOK,
                 t.fftp().BitBtnEsc};
    } else if (window == QLatin1String("cmd")) {
        form = &t.Fcmd();
        chain = {t.Fcmd().Memo1, t.Fcmd().BitBtn1, t.Fcmd().BitBtn2, t.Fcmd().BitBtn3,
                 t.Fcmd().EditCmd};
    } else {
        form = &t.FormMAC();
        // Enabled, because a disabled button takes no tab stop.
        t.FormMAC().BitBtnMAC->setEnabled(true);
        chain = {t.FormMAC().EditMACa, t.FormMAC().ButtonMAC1, t.FormMAC().EditMACn,
                 t.FormMAC().BitBtnMAC};
    }
    // Shown without the show handlers: only the focus chain matters here.
    form->blockSignals(true);
    form->show();
    QApplication::setActiveWindow(form);
    // Focus starts on the first listed control.
    chain.first()->setFocus(Qt::TabFocusReason);
    // Maps the focused widget to the listed control that is or contains it, so an edit inside a
    // composite control counts as that control. Anything else is returned as it is and fails the
    // comparison.
    const auto current = [&chain] {
        for (QWidget *w : chain)
            if (w == QApplication::focusWidget() || w->isAncestorOf(QApplication::focusWidget()))
                return w;
        return static_cast<QWidget *>(QApplication::focusWidget());
    };
    QList<QWidget *> walked{current()};
    // One Tab per listed control walks the whole chain and one step more, which must wrap back to
    // the first control.
    for (int i = 0; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << current();
    }
    QCOMPARE(walked, chain + QList<QWidget *>{chain.first()});
    form->hide();
    form->blockSignals(false);
}

void TestServiceTool::germanEditionSendsTheSameCommands()
{
    QTranslator texts;
    QVERIFY(texts.load(QStringLiteral(":/i18n/velquard_de.qm")));
    QCoreApplication::installTranslator(&texts);
    {
        // German edition, with a different first argument and no access code.
        Rig rig(1, {"Velquard"}, {}, Edition::German);
        rig.startAndDiscover(1);
        TForm1 &f = rig.main();
        QCOMPARE(f.BitBtn1->text(), QStringLiteral("Ausführen"));
        QCOMPARE(f.RadioGroup1Items->button(6)->text(), QStringLiteral("Meßwert lesen"));
        QCOMPARE(rig.tool->FormIP().BitBtn2->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(rig.tool->FormIP().windowTitle(),
                 QStringLiteral("IP-Adresse in Baugruppe ändern"));
        // The German texts cover the buttons, the actions and the IP window's caption, but the MAC
        // window's pool button keeps its English text.
        QCOMPARE(rig.tool->FormMAC().ButtonMAC1->text(),
                 QStringLiteral("Get address from IEEE list"));
        f.BitBtn1->click();
        // The datagram matches the English edition's for the same action.
        QTRY_COMPARE(rig.receivedBy(moduleAddress(0)).value(0), QByteArray("0501;F8"));
        f.ComboBoxIP->setEditText(QStringLiteral("0.0.0.0"));
        f.BitBtn1->click();
        // The edition's own title is used. value(0) gives an empty entry instead of crashing when
        // no box was recorded.
        QCOMPARE(rig.dialogs.messages.value(0).title, QStringLiteral("Velquard G.1"));
    }
    // Removed after the rig's block, so the windows are gone first.
    QCoreApplication::removeTranslator(&texts);
}

QTEST_MAIN(TestServiceTool)
#include "tst_servicetool.moc"
