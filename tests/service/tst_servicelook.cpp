// How the service tool's windows are drawn: captions, whole texts, colours,
// fonts, icons, places and the tab order, in both editions.
#include "Info.h"
#include "cmd.h"
#include "designedlook.h"
#include "ftp.h"
#include "ipchg.h"
#include "mac.h"
#include "servicerig.h"
#include "wholetexts.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QtTest>

using namespace service;

namespace {

// The tool's windows in the order of their creation.
Form *windowNo(const ServiceTool &t, int i)
{
    // Indices 0 to 5 follow the order of creation. The data rows of the caption, place and look
    // tests depend on this order.
    Form *const forms[] = {&t.Form1(),    &t.FormIP(), &t.fftp(),
                           &t.FormInfo(), &t.Fcmd(),   &t.FormMAC()};
    return forms[i];
}

} // namespace

// Every slot starts a rig with no modules, so only the windows as built are checked and no
// datagram exchange takes part.
class TestServiceLook : public QObject {
    Q_OBJECT
private slots:
    void ftpAccountFieldsShowStars();
    void controlsKeepTheirDesignedLook_data();
    void controlsKeepTheirDesignedLook();
    void windowsCarryTheirIcons();
    void windowsShowCaptionAndWholeTexts_data();
    void windowsShowCaptionAndWholeTexts();
    void windowsOpenWhereDesigned_data();
    void windowsOpenWhereDesigned();
    void tabWalksTheListedControls_data();
    void tabWalksTheListedControls();
};

void TestServiceLook::ftpAccountFieldsShowStars()
{
    Rig rig(0);
    QVERIFY(rig.ready());
    const Tfftp &ftp = rig.tool->fftp();
    // Both account fields echo stars, one per character, while text() still holds the real
    // password. The password's text colour is navy, (0, 0, 128).
    QCOMPARE(ftp.Edit1->displayText(), QStringLiteral("*"));
    QCOMPARE(ftp.Edit2->displayText(), QStringLiteral("***"));
    QCOMPARE(ftp.Edit2->text(), QStringLiteral("RUR"));
    QCOMPARE(ftp.Edit2->palette().color(QPalette::Text), QColor(0, 0, 128));
}

void TestServiceLook::controlsKeepTheirDesignedLook_data()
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
void TestServiceLook::controlsKeepTheirDesignedLook()
{
    QFETCH(QString, control);
    QFETCH(DesignedLook, look);
    Rig rig(0);
    QVERIFY(rig.ready());
    ServiceTool &t = *rig.tool;
    // Maps the row names to their widgets. A row naming a control that is not listed gets a null
    // pointer and fails the QVERIFY below.
    const QHash<QString, QWidget *> controls{
        {"EditSW", t.fftp().EditSW},       {"Edit1", t.fftp().Edit1},
        {"Edit2", t.fftp().Edit2},         {"Label3", t.fftp().Label3},
        {"EditIP", t.FormIP().EditIP},     {"EditGate", t.FormIP().EditGate},
        {"ipMemo", t.FormIP().Memo1},      {"EditCmd", t.Fcmd().EditCmd},
        {"cmdMemo", t.Fcmd().Memo1},       {"EditMACa", t.FormMAC().EditMACa},
        {"EditMACn", t.FormMAC().EditMACn}};
    QWidget *w = controls.value(control);
    QVERIFY(w);
    const QStringList faults = lookFaultsWhenShown(w, look);
    // All mismatches are joined with semicolons into the failure message, so one run reports every
    // wrong property of the control.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestServiceLook::windowsCarryTheirIcons()
{
    Rig rig(0);
    QVERIFY(rig.ready());
    const ServiceTool &t = *rig.tool;
    // Icons are compared by cache key, which copies of one QIcon share. An equal key therefore
    // means the same icon, not just a similar picture.
    const qint64 program = t.Form1().windowIcon().cacheKey();
    QVERIFY(!t.Form1().windowIcon().isNull());
    // The about box and the configuration-file window show the program's icon.
    QCOMPARE(t.FormInfo().windowIcon().cacheKey(), program);
    QCOMPARE(t.Fcmd().windowIcon().cacheKey(), program);
    // The FTP and MAC-address windows have icons of their own.
    for (const QWidget *w :
         {static_cast<const QWidget *>(&t.fftp()), static_cast<const QWidget *>(&t.FormMAC())}) {
        QVERIFY(!w->windowIcon().isNull());
        QVERIFY(w->windowIcon().cacheKey() != program);
    }
}

void TestServiceLook::windowsShowCaptionAndWholeTexts_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("window"); // in the order of creation
    QTest::addColumn<QString>("caption");
    // The names, english and german arrays are indexed in windowNo's order. The loop gives each
    // window an English and a German row, twelve rows in all.
    const char *const names[] = {"main window", "IP settings",        "FTP window",
                                 "about box",   "configuration file", "MAC address"};
    const char *const english[] = {"Velquard Config", "change IP-address",
                                   "Upload Firmware", "Info",
                                   "Edit INI-File",   "Ostrel.5 MAC-address"};
    const char *const german[] = {"Velquard Config",       "IP-Adresse in Baugruppe ändern",
                                  "Upload Firmware",       "Info",
                                  "Init-Datei bearbeiten", "Ostrel.5 MAC-address"};
    for (int i = 0; i < 6; ++i) {
        QTest::addRow("English, %s", names[i]) << false << i << QString::fromUtf8(english[i]);
        QTest::addRow("German, %s", names[i]) << true << i << QString::fromUtf8(german[i]);
    }
}

void TestServiceLook::windowsShowCaptionAndWholeTexts()
{
    QFETCH(bool, german);
    QFETCH(int, window);
    QFETCH(QString, caption);
    // The translator is installed before the rig is built, so texts set while the windows are
    // created are translated. The inner braces destroy the rig before the translator is removed;
    // for English rows, removing a translator that was never installed changes nothing.
    QTranslator texts;
    if (german) {
        QVERIFY(texts.load(QStringLiteral(":/i18n/velquard_de.qm")));
        QCoreApplication::installTranslator(&texts);
    }
    {
        Rig rig(0, {}, {}, german ? Edition::German : Edition::English);
        QVERIFY(rig.ready());
        ServiceTool &t = *rig.tool;
        Form *form = windowNo(t, window);
        QCOMPARE(form->windowTitle(), caption);
        const QStringList faults = textFaultsWhenShown(form);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
    QCoreApplication::removeTranslator(&texts);
}

void TestServiceLook::windowsOpenWhereDesigned_data()
{
    QTest::addColumn<int>("window");     // in the order of creation
    QTest::addColumn<QPoint>("topLeft"); // the designed place; none means the screen's centre
    // Only the MAC window has a fixed place. A null point means the frame must be centred on the
    // primary screen's available area.
    QTest::newRow("main window") << 0 << QPoint();
    QTest::newRow("IP settings") << 1 << QPoint();
    QTest::newRow("FTP window") << 2 << QPoint();
    QTest::newRow("about box") << 3 << QPoint();
    QTest::newRow("configuration file") << 4 << QPoint();
    QTest::newRow("MAC address") << 5 << QPoint(193, 114);
}

void TestServiceLook::windowsOpenWhereDesigned()
{
    QFETCH(int, window);
    QFETCH(QPoint, topLeft);
    Rig rig(0);
    QVERIFY(rig.ready());
    ServiceTool &t = *rig.tool;
    Form *form = windowNo(t, window);
    // Shown without the show handlers: only the place matters here.
    form->blockSignals(true);
    form->show();
    if (topLeft.isNull()) {
        // Within a frame's width: the frame is not known before the first showing.
        const QPoint off = form->frameGeometry().center() -
                           QGuiApplication::primaryScreen()->availableGeometry().center();
        // Each axis may be off by up to 3 pixels: an offset of (2, -1) passes, (4, 0) fails, and
        // the message gives the actual centre.
        QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3,
                 qPrintable(QStringLiteral("centre at %1,%2")
                                .arg(form->frameGeometry().center().x())
                                .arg(form->frameGeometry().center().y())));
    } else {
        // Compared on the frame geometry, so the designed place includes the title bar and border.
        QCOMPARE(form->frameGeometry().topLeft(), topLeft);
    }
    form->hide();
    form->blockSignals(false);
}

void TestServiceLook::tabWalksTheListedControls_data()
{
    QTest::addColumn<QString>("window");
    // A non-negative value is the index of a radio button in RadioGroup1Items that gets clicked
    // before the walk.
    QTest::addColumn<int>("pickedAction"); // main window: the action the user clicks first, or -1
    QTest::newRow("main window as started") << "main" << -1;
    QTest::newRow("main window, other action picked") << "main" << 2;
    QTest::newRow("IP settings") << "ip" << -1;
    QTest::newRow("FTP window") << "ftp" << -1;
    QTest::newRow("configuration file") << "cmd" << -1;
    QTest::newRow("MAC address") << "mac" << -1;
}

void TestServiceLook::tabWalksTheListedControls()
{
    QFETCH(QString, window);
    QFETCH(int, pickedAction);
    Rig rig(0);
    QVERIFY(rig.ready());
    ServiceTool &t = *rig.tool;
    Form *form = nullptr;
    QList<QWidget *> chain;
    if (window == QLatin1String("main")) {
        form = &t.Form1();
        // The action group is one stop, on the selected action.
        if (pickedAction >= 0) {
            t.Form1().show();
            // The window is shown so the click reaches the button. The button checked afterwards
            // becomes the group's only stop in the chain.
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
        // The programming button starts disabled, and a disabled widget takes no tab focus, so it
        // is enabled by hand to be part of the walk.
        t.FormMAC().BitBtnMAC->setEnabled(true);
        chain = {t.FormMAC().EditMACa, t.FormMAC().ButtonMAC1, t.FormMAC().EditMACn,
                 t.FormMAC().BitBtnMAC};
    }
    // Shown without the show handlers: only the focus chain matters here.
    form->blockSignals(true);
    form->show();
    QApplication::setActiveWindow(form);
    // TabFocusReason makes the first stop behave as if it had been reached with the tab key.
    chain.first()->setFocus(Qt::TabFocusReason);
    // Reduces the focus widget to the chain entry that is it or contains it, so a composite
    // control counts as one stop. A widget outside the chain is returned as it is and makes the
    // comparison fail on it.
    const auto current = [&chain] {
        for (QWidget *w : chain)
            if (w == QApplication::focusWidget() || w->isAncestorOf(QApplication::focusWidget()))
                return w;
        return static_cast<QWidget *>(QApplication::focusWidget());
    };
    QList<QWidget *> walked{current()};
    // One tab per chain entry: with four controls A, B, C, D, four tabs give A, B, C, D, A, so the
    // walk must end where it began.
    for (int i = 0; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << current();
    }
    QCOMPARE(walked, chain + QList<QWidget *>{chain.first()});
    form->hide();
    // Lifts the block, so later showings of the same window run their handlers again.
    form->blockSignals(false);
}

QTEST_MAIN(TestServiceLook)
#include "tst_servicelook.moc"
