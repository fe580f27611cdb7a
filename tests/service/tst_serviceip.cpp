// The IP settings window: reading the module's settings and changing them.
#include "cmd.h"
#include "ipchg.h"
#include "servicerig.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace service;

// Each slot builds its own rig with one simulated module and discovers it before touching the IP
// window, so no state carries over between slots.
class TestServiceIp : public QObject {
    Q_OBJECT
private slots:
    void ipWindowReadsAndChanges();
    void ipWindowChangeWithEmptyFields();
    void ipWindowReadsAgainOnReturnFromOwnWindow_data();
    void ipWindowReadsAgainOnReturnFromOwnWindow();
};

void TestServiceIp::ipWindowReadsAndChanges()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TFormIP &ip = rig.tool->FormIP();
    rig.main().IPAdresse1->trigger();
    QVERIFY(ip.isVisible());
    // Activation sends "F6"; the reply fills the edits.
    QTRY_COMPARE(ip.EditIP->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(ip.EditMask->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(ip.EditGate->text(), QStringLiteral("127.0.0.1"));
    ip.EditIP->setText(QStringLiteral("127.0.0.9"));
    // The OK button sends "F7" followed by the address, mask and gateway joined by underscores and
    // ended by ";FF". It puts the new address into the main window's combo box, the rig's list
    // keeps the discovered address, and the window closes.
    ip.BitBtn1->click();
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)),
                 QByteArray("F7127.0.0.9_255.255.255.0_127.0.0.1;FF"));
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QStringLiteral("127.0.0.9"));
    QCOMPARE(rig.ipList(), QStringList{"127.0.0.2"});
    QVERIFY(!ip.isVisible());
    // "Quit" sends nothing.
    ip.showForm();
    // Counts the logged datagrams before Quit. Only the marker may follow, so the log must grow by
    // exactly one.
    const int before = int(rig.sim.log().size());
    ip.BitBtn2->click();
    QVERIFY(!ip.isVisible());
    // The marker goes out after the click and is waited for, so any datagram Quit had sent would
    // arrive first and show up in the count.
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    QCOMPARE(rig.sim.log().size(), before + 1);
}

void TestServiceIp::ipWindowChangeWithEmptyFields()
{
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    TFormIP &ip = rig.tool->FormIP();
    ip.EditIP->clear();
    ip.EditMask->clear();
    ip.EditGate->clear();
    // Calls the handler directly, without showing the window. Empty fields still keep both
    // separators, giving "F7__;FF" and an empty combo text.
    ip.BitBtn1Click();
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F7__;FF"));
    QCOMPARE(rig.main().ComboBoxIP->currentText(), QString());
}

void TestServiceIp::ipWindowReadsAgainOnReturnFromOwnWindow_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("readsAgain");
    QTest::newRow("main window") << "main" << true;
    QTest::newRow("configuration window") << "cmd" << true;
    QTest::newRow("a message box") << "box" << false;
    QTest::newRow("another program") << "none" << false;
}

void TestServiceIp::ipWindowReadsAgainOnReturnFromOwnWindow()
{
    QFETCH(QString, from);
    QFETCH(bool, readsAgain);
    Rig rig(1);
    QVERIFY(rig.startAndDiscover(1));
    // The silent module sends no reply that could refill the fields, and the cleared log holds
    // only what the window sends from here on.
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
    // Activating the other window first makes the IP window's activation a return from it. With a
    // null pointer, no window of the program is active in between.
    QApplication::setActiveWindow(other);
    QApplication::setActiveWindow(&ip);
    QVERIFY(ip.isActiveWindow());
    rig.sendMarker(moduleAddress(0));
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), kMarker);
    // The first datagram is the request sent on opening and the last is the marker. A read on
    // return adds one more, giving 3 instead of 2.
    QCOMPARE(rig.receivedBy(moduleAddress(0)).size(), readsAgain ? 3 : 2);
    // Lifts the block set in the "cmd" row; for the other rows it changes nothing.
    rig.tool->Fcmd().blockSignals(false);
}

QTEST_MAIN(TestServiceIp)
#include "tst_serviceip.moc"
