// The MAC address window: the address pool file, its faults and programming
// a module's address.
#include "faultfs.h"
#include "mac.h"
#include "servicerig.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace service;

namespace {

// Shows the MAC window of a started rig and reads the address its pool file,
// holding 00A0B1 and 000123, proposes; false, saying why, when it does not.
bool readPoolProposal(Rig &rig)
{
    if (!rig.startAndDiscover(1))
        return false;
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    if (!QTest::qWaitFor([&] { return mac.isVisible(); })) {
        qWarning("the MAC window did not show");
        return false;
    }
    mac.ButtonMAC1->click();
    if (mac.EditMACn->text() != QStringLiteral("00:A0:B1:00:01:23")) {
        qWarning("proposed: %s", qPrintable(mac.EditMACn->text()));
        return false;
    }
    return true;
}

} // namespace

class TestServiceMac : public QObject {
    Q_OBJECT
private slots:
    void macWindowProgramsFromPool();
    void macWindowWithoutPoolRead();
    void macPoolReadFailureLeavesNoProposal_data();
    void macPoolReadFailureLeavesNoProposal();
    void macPoolWriteFailureKeepsThePool_data();
    void macPoolWriteFailureKeepsThePool();
};

void TestServiceMac::macWindowProgramsFromPool()
{
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    QVERIFY(writeFile(settings.macPoolFile, "00A0B1\r\n000123\r\n"));
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    QVERIFY(rig.startAndDiscover(1));
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    QTRY_VERIFY(mac.isVisible());
    QVERIFY(mac.ButtonMAC1->isEnabled());
    QVERIFY(!mac.BitBtnMAC->isEnabled());
    mac.ButtonMAC1->click();
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("00:A0:B1:00:01:23"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F400:A0:B1:00:01:23"));
    QCOMPARE(readAll(settings.macPoolFile), QByteArray("00A0B1\r\n000124\r\n"));
    QVERIFY(rig.main().MACAdresse1->isChecked());
    QVERIFY(!mac.isVisible());
    // A click on the entry keeps its check mark.
    rig.main().MACAdresse1->trigger();
    QVERIFY(rig.main().MACAdresse1->isChecked());
}

void TestServiceMac::macWindowWithoutPoolRead()
{
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    QVERIFY(rig.startAndDiscover(1));
    rig.main().MACAdresse1->trigger();
    TFormMAC &mac = rig.tool->FormMAC();
    QTRY_VERIFY(mac.isVisible());
    QVERIFY(!mac.ButtonMAC1->isEnabled()); // no pool file
    // A typed address is sent cut to 24 characters; with no pool read the pool stays untouched.
    mac.EditMACn->setText(QStringLiteral("123456789012345678901234567890"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F4123456789012345678901234"));
    QVERIFY(!QFile::exists(settings.macPoolFile));
    // A pool with a bad line proposes nothing and says why.
    QVERIFY(writeFile(settings.macPoolFile, "00a0b1\r\n000001\r\n"));
    mac.close();
    rig.main().MACAdresse1->trigger();
    QTRY_VERIFY(mac.isVisible());
    QVERIFY(mac.ButtonMAC1->isEnabled());
    mac.ButtonMAC1->click();
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("--:--:--:--:--:--"));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].text.contains(QStringLiteral("no valid address")));
}

// A read that gives no address leaves none in the field: the proposal of an
// earlier read, handed out already, can't go to the module once more. An
// address typed by hand is programmed as ever, and the pool is left alone.
void TestServiceMac::macPoolReadFailureLeavesNoProposal_data()
{
    QTest::addColumn<QByteArray>("pool"); // "<folder>": a folder in the file's place
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("The MAC address pool file %1 holds no valid address.");
    QTest::newRow("empty first line") << QByteArray("\r\n000124\r\n") << invalid;
    QTest::newRow("empty file") << QByteArray() << invalid;
    QTest::newRow("lower-case vendor part") << QByteArray("00a0b1\r\n000124\r\n") << invalid;
    QTest::newRow("vendor part past 24 bits") << QByteArray("1000000\r\n000124\r\n") << invalid;
    QTest::newRow("used up") << QByteArray("00A0B1\r\n1000000\r\n")
                             << QStringLiteral("The MAC address pool %1 is used up.");
    QTest::newRow("a folder in the file's place")
        << QByteArray("<folder>")
        << QStringLiteral("The MAC address pool file %1 cannot be read (I/O error 5)");
}

void TestServiceMac::macPoolReadFailureLeavesNoProposal()
{
    QFETCH(QByteArray, pool);
    QFETCH(QString, message);
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.macPoolFile = dir.filePath(QStringLiteral("MAC.TXT"));
    const QString path = settings.macPoolFile;
    QVERIFY(writeFile(path, "00A0B1\r\n000123\r\n"));
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    QVERIFY(readPoolProposal(rig));
    TFormMAC &mac = rig.tool->FormMAC();

    if (pool == "<folder>") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(writeFile(path, pool));
    }
    mac.ButtonMAC1->click();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].text, message.arg(path));
    QCOMPARE(mac.EditMACn->text(), QStringLiteral("--:--:--:--:--:--"));
    QVERIFY(!mac.BitBtnMAC->isEnabled());

    // Neither Enter nor a click sends anything: the next datagram is the typed address.
    const QHostAddress module = moduleAddress(0);
    const qsizetype sent = rig.receivedBy(module).size();
    QTest::keyClick(mac.EditMACn, Qt::Key_Return);
    mac.BitBtnMAC->click();
    QVERIFY(mac.isVisible());
    mac.EditMACn->setText(QStringLiteral("02:00:00:00:00:07"));
    QVERIFY(mac.BitBtnMAC->isEnabled());
    mac.BitBtnMAC->click();
    QTRY_COMPARE(rig.receivedBy(module).mid(sent), QList<QByteArray>{"F402:00:00:00:00:07"});
    QVERIFY(!mac.isVisible());
    if (pool != "<folder>")
        QCOMPARE(readAll(path), pool);
}

// Programming while the pool file can't be written: the address goes out,
// the check mark and the closing follow, and the pool stays byte for byte
// as it was, while the user learns that the address just sent is not in it.
void TestServiceMac::macPoolWriteFailureKeepsThePool_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("code");
    QTest::newRow("disk full") << "disk full" << 101;
    QTest::newRow("read-only file system") << "read-only" << 5;
    QTest::newRow("a pool file the user may not write") << "user" << 5;
}

void TestServiceMac::macPoolWriteFailureKeepsThePool()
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
    QVERIFY(writeFile(path, pool));
    Rig rig(1, {"VQD_en", "tolvu"}, settings);
    QVERIFY(readPoolProposal(rig));
    TFormMAC &mac = rig.tool->FormMAC();

    {
        std::optional<faultfs::AsUser> user;
        if (cause == QLatin1String("disk full"))
            QVERIFY(fs.fill());
        else if (cause == QLatin1String("read-only"))
            QVERIFY(fs.setReadOnly(true));
        else
            user.emplace();
        mac.BitBtnMAC->click();
    }
    QTRY_COMPARE(rig.lastReceivedBy(moduleAddress(0)), QByteArray("F400:A0:B1:00:01:23"));
    QVERIFY(rig.main().MACAdresse1->isChecked());
    QVERIFY(!mac.isVisible());
    QCOMPARE(readAll(path), pool);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("MAC.TXT")});
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].icon, Dialogs::Icon::Error);
    QCOMPARE(rig.dialogs.messages[0].text,
             QStringLiteral("The MAC address pool file %1 could not be written (I/O error %2): the "
                            "address 00:A0:B1:00:01:23 just sent is not recorded in it.")
                 .arg(path)
                 .arg(code));
}

QTEST_MAIN(TestServiceMac)
#include "tst_servicemac.moc"
