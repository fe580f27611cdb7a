#include "Info.h"
#include "alibireader.h"
#include "comport.h"
#include "designedlook.h"
#include "ftp.h"
#include "guard.h"
#include "main.h"
#include "scripteddialogs.h"
#include "simscale.h"
#include "spinedit.h"
#include "testfiles.h"
#include "wholetexts.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace alibi;

namespace {

using Recorded = QList<int>; // port number, baud, data bits, parity, stop bits

Recorded recorded(const ComPort &p)
{
    return {p.ComNumber, p.Baud, p.DataBits, int(p.Parity), p.StopBits};
}

const QByteArray kPtyFriendly = lines({"Tarnet", "COM", "1", "9600", "8", "0", "0"});

} // namespace

// The main window's set-up against a simulated scale on a pty, in a working
// folder of its own. Each case builds a fresh program object.
class TstMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<SimScale> m_scale;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<AlibiReader> m_reader;
    QString m_oldDir;

    TForm1 &form() { return m_reader->Form1(); }

    // The program "lies" in a folder of its own, so its icon and settings
    // files never meet another suite's.
    QString programDir() const { return m_work->filePath(QStringLiteral("prog")); }
    void makeReader(const QStringList &args)
    {
        const QString program = programDir() + QStringLiteral("/T47_mem");
        m_reader = std::make_unique<AlibiReader>(QStringList{program} + args, program);
    }
    [[nodiscard]] bool writeSys(const QByteArray &content)
    {
        return writeFile(QDir::current().filePath(QStringLiteral("KORAB.SYS")), content);
    }
    // The activation handler as the platform runs it: an error ends it and
    // shows the error box.
    void activate()
    {
        guard::run([this] { form().FormActivate(); });
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const auto &m : m_dialogs->messages)
            texts << m.text;
        return texts;
    }

private slots:
    void init()
    {
        m_oldDir = QDir::currentPath();
        m_work = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_work->path());
        QDir(m_work->path()).mkdir(QStringLiteral("prog"));
        m_scale = std::make_unique<SimScale>(0);
        for (int n : {1, 2})
            qputenv("T47_COM" + QByteArray::number(n), m_scale->slavePath().toLocal8Bit());
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        m_reader.reset();
        m_dialogs.reset();
        m_scale.reset();
        QDir::setCurrent(m_oldDir);
        m_work.reset();
    }

    // The settings file through the set-up: what the port was asked for, the
    // framing, the error box, and whether the letters ("/fa") were applied.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>(
            "content"); // "-" no file, "exe:..." in the program folder only
        QTest::addColumn<Recorded>("asked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("box"); // part of the error box text; empty: none
        QTest::addColumn<QStringList>("portChoice");

        const int none = ComPort::NoParity, even = ComPort::EvenParity, odd = ComPort::OddParity;
        // The design-time settings stay when the file cannot be read.
        const Recorded designTime{1, 9600, 8, even, 1};
        QTest::newRow("no file: defaults") << QByteArray("-") << Recorded{1, 9600, 8, even, 1} << 0
                                           << "gerade Parität" << QStringList{};
        QTest::newRow("file only in the program folder")
            << ("exe:" + lines({"a", "b", "2", "4800", "8", "0", "2"}))
            << Recorded{1, 9600, 8, even, 1} << 0 << "gerade Parität" << QStringList{};
        QTest::newRow("2/19200/7/2/1")
            << lines({"Tarnet", "Waage", "2", "19200", "7", "2", "1"})
            << Recorded{2, 19200, 7, odd, 1} << 1 << "7 Datenbits" << QStringList{};
        QTest::newRow("empty lines") << lines({"", "", "", "2", "", "19200", "8", "", "2", "1"})
                                     << Recorded{2, 19200, 8, odd, 1} << 1 << "" << QStringList{};
        QTest::newRow("9600 Baud") << lines({"a", "b", "1", "9600 Baud", "8", "0", "2"})
                                   << Recorded{1, 9600, 8, none, 1} << 2 << "" << QStringList{};
        QTest::newRow("9600baud") << lines({"a", "b", "1", "9600baud", "8", "0", "2"}) << designTime
                                  << 0 << "Ungültige numerische Eingabe." << QStringList{};
        QTest::newRow("$2580") << lines({"a", "b", "1", "$2580", "8", "0", "0"})
                               << Recorded{1, 9600, 8, none, 1} << 0 << "" << QStringList{};
        QTest::newRow("two lines: port chosen, baud 0 refused")
            << lines({"a", "b"}) << Recorded{0, 0, 0, none, 1} << 0 << "0 Baud"
            << QStringList{"pty"};
        QTest::newRow("115200 reaches the port as 49664")
            << lines({"a", "b", "1", "115200", "8", "0", "0"}) << Recorded{1, 49664, 8, none, 1}
            << 0 << "" << QStringList{};
        QTest::newRow("framing 256 is 0")
            << lines({"a", "b", "1", "9600", "8", "0", "256"}) << Recorded{1, 9600, 8, none, 1} << 0
            << "" << QStringList{};
        QTest::newRow("framing 3") << lines({"a", "b", "1", "9600", "8", "0", "3"})
                                   << Recorded{1, 9600, 8, none, 1} << 3 << "" << QStringList{};
        QTest::newRow("COM1") << lines({"a", "b", "COM1", "9600", "8", "0", "0"}) << designTime << 0
                              << "Ungültige numerische Eingabe." << QStringList{};
        QTest::newRow("parity index 3") << lines({"a", "b", "1", "9600", "8", "3", "0"})
                                        << designTime << 0 << "Paritätsindex 3" << QStringList{};
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(Recorded, asked);
        QFETCH(int, mode);
        QFETCH(QString, box);
        QFETCH(QStringList, portChoice);
        if (content.startsWith("exe:")) {
            QVERIFY(writeFile(programDir() + QStringLiteral("/KORAB.SYS"), content.mid(4)));
        } else if (content != "-") {
            QVERIFY(writeSys(content));
        }
        for (const QString &p : portChoice)
            m_dialogs->portAnswers << (p == QLatin1String("pty") ? m_scale->slavePath() : p);
        makeReader({QStringLiteral("/fa")});
        form().link().TxRequest = "400"; // dropped by the reset only
        activate();

        QCOMPARE(recorded(*form().ComPort), asked);
        QCOMPARE(int(form().link().ComMode), mode);
        QCOMPARE(m_dialogs->portRequests.size(), portChoice.size());
        QCOMPARE(QFile::exists(QStringLiteral("KORAB.SYS")),
                 content != "-" && !content.startsWith("exe:"));
        if (box.isEmpty()) {
            QCOMPARE(boxes(), QStringList{});
            QVERIFY(form().ComPort->isOpen());
            QCOMPARE(m_scale->currentSettings().baud, asked[1]);
            QCOMPARE(m_scale->currentSettings().parityOdd, asked[3] == ComPort::OddParity);
            // Letters applied after the reset: "401" queued, FTP button hidden.
            QCOMPARE(form().link().TxRequest, QByteArray("401"));
            QCOMPARE(int(form().AutoMode), 1);
            QVERIFY(form().BFtp->isHidden());
            QVERIFY(form().isMinimized());
        } else {
            QCOMPARE(boxes().size(), 1);
            QVERIFY2(boxes().first().contains(box), qPrintable(boxes().first()));
            QCOMPARE(m_dialogs->messages.first().title, applicationTitle());
            QVERIFY(!form().ComPort->isOpen());
            // The set-up stopped: no reset, no letters.
            QCOMPARE(form().link().TxRequest, QByteArray("400"));
            QCOMPARE(int(form().AutoMode), 0);
            QVERIFY(!form().BFtp->isHidden());
            QVERIFY(!form().isMinimized());
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("hidden"); // letters of the hidden buttons
        QTest::addColumn<bool>("download");
        QTest::newRow("none") << QStringList{} << "" << false;
        QTest::newRow("/a") << QStringList{"/a"} << "" << true;
        QTest::newRow("/A") << QStringList{"/A"} << "" << false;
        QTest::newRow("a") << QStringList{"a"} << "" << false;
        QTest::newRow("x/a") << QStringList{"x/a"} << "" << true;
        QTest::newRow("a/") << QStringList{"a/"} << "" << false;
        QTest::newRow("/fis") << QStringList{"/fis"} << "fis" << false;
        QTest::newRow("/sa") << QStringList{"/sa"} << "s" << true;
        QTest::newRow("x, /a") << QStringList{"x", "/a"} << "" << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, hidden);
        QFETCH(bool, download);
        QVERIFY(writeSys(kPtyFriendly));
        makeReader(args);
        form().Memo->appendPlainText(QStringLiteral("old"));
        activate();
        QCOMPARE(boxes(), QStringList{});
        QCOMPARE(form().BFtp->isHidden(), hidden.contains(QLatin1Char('f')));
        QCOMPARE(form().BitBtn1->isHidden(), hidden.contains(QLatin1Char('i')));
        QCOMPARE(form().BSer->isHidden(), hidden.contains(QLatin1Char('s')));
        QCOMPARE(int(form().AutoMode), download ? 1 : 0);
        QCOMPARE(form().link().TxRequest, download ? QByteArray("401") : QByteArray());
        QCOMPARE(form().isMinimized(), download);
        QVERIFY(form().Memo->document()->isEmpty());
    }

    // Every activation returns the fields to today and empties the display.
    void activationResetsTheWindow()
    {
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        form().SpinEdit1->setValue(3);
        form().SpinEdit2->setValue(2006);
        form().Memo->appendPlainText(QStringLiteral("x"));
        activate();
        const QDate today = QDate::currentDate();
        QCOMPARE(form().SpinEdit1->value(), today.month());
        QCOMPARE(form().SpinEdit2->value(), qMin(today.year(), 2099));
        QVERIFY(form().Memo->document()->isEmpty());
        QVERIFY(form().ExeDir.endsWith(QLatin1Char('/')));
        QCOMPARE(form().ExeDir, programDir() + QLatin1Char('/'));
    }

    void ftpButtonClearsTheDeleteBox()
    {
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        Tfftp &ftp = m_reader->fftp();
        ftp.CheckBoxDel->setChecked(true);
        form().AlibiName = QStringLiteral("T47_0126.MEM");
        form().BFtpClick();
        QVERIFY(ftp.isVisible());
        QVERIFY(!ftp.CheckBoxDel->isChecked());
        QVERIFY(form().AlibiName.isEmpty()); // the window's show handler
        ftp.CheckBoxDel->setChecked(true);
        form().AlibiName = QStringLiteral("x");
        form().BFtpClick(); // already shown: box cleared, no show handler
        QVERIFY(!ftp.CheckBoxDel->isChecked());
        QCOMPARE(form().AlibiName, QStringLiteral("x"));
        ftp.BitBtnEscClick();
        QVERIFY(!ftp.isVisible());
    }

    // A failing write closes the port; the next tick opens it again by itself
    // and sends the start character it could not send before.
    void failedWriteReopensOnLaterTick()
    {
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        // The ticks come from here alone: the scale's go-ahead must not let
        // a tick of the running timer send the request text meanwhile.
        form().Timer1->stop();
        activate();
        QVERIFY(form().ComPort->isOpen());
        form().ComPort->close();
        qputenv("T47_COM1", "/dev/vqd-no-such-port");
        form().queueRequest("401");
        form().Timer1Timer();
        QVERIFY(!form().ComPort->isOpen());
        QCOMPARE(int(form().link().ComState), 1);
        QCOMPARE(boxes(), QStringList{}); // nothing shown
        qputenv("T47_COM1", m_scale->slavePath().toLocal8Bit());
        form().Timer1Timer();
        QVERIFY(form().ComPort->isOpen());
        QCOMPARE(int(form().link().ComState), 2);
        QTRY_COMPARE(m_scale->received(), QByteArray("\x02"));
    }

    // A scale that misbehaves never crashes or hangs the program; what it
    // gets out of the read-out depends on the fault.
    void misbehavingScale_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("faults");
        QTest::addColumn<int>("stored");    // records on disk once the line is quiet
        QTest::addColumn<int>("linkState"); // where the link waits then
        QTest::newRow("no go-ahead: waits after the start character")
            << 0 << int(SimScale::NoGoAhead) << 0 << 2;
        QTest::newRow("no acknowledgement: the frame end moves on")
            << 0 << int(SimScale::NoAck) << 3 << 0;
        QTest::newRow("noise inside the frames") << 1 << int(SimScale::Noise) << 3 << 0;
        QTest::newRow("frames without start: stops after the first")
            << 2 << int(SimScale::Unframed) << 1 << 0;
    }
    void misbehavingScale()
    {
        QFETCH(int, mode);
        QFETCH(int, faults);
        QFETCH(int, stored);
        QFETCH(int, linkState);
        m_scale->setMode(mode);
        m_scale->setFaults(SimScale::Faults(faults));
        m_scale->records = {"000001171220261015000012.50kg0000.00  12345",
                            "000002171220261016000013.50kg0000.00  54321",
                            "000003171220261017000001.00kg0000.00  00042"};
        QVERIFY(writeSys(lines({"a", "b", "1", "9600", "8", "0", QByteArray::number(mode)})));
        makeReader({});
        activate();
        form().BSerClick();
        // Nothing from the program for 40 ticks of the link: the read-out
        // has gone as far as it will (a reply ends the quiet time after a
        // request; the one after data is 10 ticks).
        int quietTicks = 0;
        qsizetype seen = 0;
        QObject ticks;
        connect(form().Timer1, &QTimer::timeout, &ticks, [&] {
            const qsizetype now = m_scale->received().size();
            quietTicks = now == seen ? quietTicks + 1 : 0;
            seen = now;
        });
        QTRY_VERIFY_WITH_TIMEOUT(quietTicks >= 40, 30000);
        QCOMPARE(int(readAll(QStringLiteral("T47_1226.MEM")).count("\r\n")), stored);
        QCOMPARE(int(form().link().ComState), linkState);
        QCOMPARE(boxes(), QStringList{});
    }

    // Unframed data of any length, then a normal read-out still works.
    void longFrameThenReadOut()
    {
        m_scale->records = {"000001171220261015000012.50kg0000.00  12345"};
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        activate();
        QByteArray junk(1 << 20, 'x');
        for (int i = 0; i < junk.size(); i += 97)
            junk[i] = char(i % 32); // control characters of every kind among the data
        m_scale->sendRaw("\x02" + junk + "\x10\x03");
        QTRY_VERIFY_WITH_TIMEOUT(m_scale->received().endsWith("\x10"), 10000);
        QCOMPARE(boxes(), QStringList{});
        form().BSerClick();
        QTRY_VERIFY_WITH_TIMEOUT(m_scale->requests().contains("41"), 5000);
        QVERIFY(QFile::exists(QStringLiteral("T47_1226.MEM")));
    }

    // "Scale.ico" in the program folder: a real icon is taken; anything else
    // stops the set-up with the error box before the fields and the port.
    void iconFile_data()
    {
        QTest::addColumn<QByteArray>("icon"); // empty: no file
        QTest::addColumn<bool>("setUp");
        QTest::newRow("no icon file") << QByteArray() << true;
        QTest::newRow("not an icon") << QByteArray("no picture here") << false;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(16, 16, QImage::Format_ARGB32).save(&buffer, "PNG");
        QTest::newRow("a picture") << png << true;
    }
    void iconFile()
    {
        QFETCH(QByteArray, icon);
        QFETCH(bool, setUp);
        const QString path = programDir() + QStringLiteral("/Scale.ico");
        if (!icon.isEmpty())
            QVERIFY(writeFile(path, icon));
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({QStringLiteral("/f")});
        form().SpinEdit1->setValue(QDate::currentDate().month() == 3 ? 4 : 3);
        const int before = form().SpinEdit1->value();
        activate();
        QCOMPARE(boxes().isEmpty(), setUp);
        QCOMPARE(form().ComPort->isOpen(), setUp);
        QCOMPARE(form().BFtp->isHidden(), setUp);
        QCOMPARE(form().SpinEdit1->value(), setUp ? QDate::currentDate().month() : before);
    }

    // The windows' own activations: the first one, and coming back from the
    // about box, redo the set-up; a closed message box does not.
    void activationFromOwnWindows()
    {
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        m_reader->start();
        QTRY_VERIFY(form().ComPort->isOpen());
        QTRY_VERIFY(form().isActiveWindow());
        form().SpinEdit1->setValue(form().SpinEdit1->value() == 3 ? 4 : 3);
        const int changed = form().SpinEdit1->value();
        form().BitBtn1Click();
        QTRY_VERIFY(m_reader->FormInfo().isActiveWindow());
        QCOMPARE(form().SpinEdit1->value(), changed);
        // Closing the box hands the focus back at once: the set-up has run
        // when close() returns, and nothing runs it again afterwards.
        m_reader->FormInfo().close();
        QCOMPARE(form().SpinEdit1->value(), QDate::currentDate().month());
        form().Memo->appendPlainText(QStringLiteral("shown after the close"));
        QVERIFY(form().isActiveWindow());
        // The platform's own activation of the window, arriving later.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form().windowHandle());
        QCOMPARE(form().Memo->toPlainText(), QStringLiteral("shown after the close"));

        form().SpinEdit1->setValue(changed);
        QWidget box;
        box.show();
        box.activateWindow();
        QTRY_VERIFY(box.isActiveWindow());
        box.close();
        form().activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), form().windowHandle());
        QVERIFY(form().isActiveWindow());
        QCOMPARE(form().SpinEdit1->value(), changed);
    }

    // Each window carries its caption and shows the whole text of every
    // label, button, check box and group box title.
    void windowsShowCaptionAndWholeTexts_data()
    {
        QTest::addColumn<int>("window"); // in the order of creation
        QTest::addColumn<QString>("caption");
        QTest::newRow("main window") << 0 << QStringLiteral(" Tarnet [54]");
        QTest::newRow("FTP download") << 1 << QStringLiteral("Download Alibispeicher");
        QTest::newRow("about box") << 2 << QStringLiteral("Info");
    }
    void windowsShowCaptionAndWholeTexts()
    {
        QFETCH(int, window);
        QFETCH(QString, caption);
        makeReader({});
        Form *const forms[] = {&form(), &m_reader->fftp(), &m_reader->FormInfo()};
        Form *shown = forms[window];
        QCOMPARE(shown->windowTitle(), caption);
        const QStringList faults = textFaultsWhenShown(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Colour, font and typing limit of the controls, as their windows show them.
    void controlsKeepTheirDesignedLook_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<DesignedLook>("look");
        const QString arial = QStringLiteral("Arial");
        const auto text = QPalette::Text;
        QTest::newRow("month") << "SpinEdit1" << DesignedLook(text, kNavy, {}, 0, 0, true);
        QTest::newRow("year") << "SpinEdit2" << DesignedLook(text, kNavy, {}, 0, 0, true);
        QTest::newRow("record display") << "Memo" << DesignedLook(text, kNavy, {}, 9, 0, false);
        QTest::newRow("file panel")
            << "PanFile" << DesignedLook(QPalette::WindowText, Qt::gray, arial, 8, 0, false);
        QTest::newRow("target") << "EditSW" << DesignedLook(text, kNavy, arial, 0, 12, false, 200);
        QTest::newRow("user name") << "Edit1" << DesignedLook(text, kNavy, arial, 0, 12, false, 15);
        QTest::newRow("password") << "Edit2" << DesignedLook(text, kNavy, arial, 0, 12, false, 15);
        QTest::newRow("IP address")
            << "Edit3" << DesignedLook(text, kNavy, arial, 0, 12, false, 15);
        QTest::newRow("module's files")
            << "ListBox1" << DesignedLook(text, kNavy, arial, 0, 12, false);
    }
    void controlsKeepTheirDesignedLook()
    {
        QFETCH(QString, control);
        QFETCH(DesignedLook, look);
        makeReader({});
        Tfftp &ftp = m_reader->fftp();
        const QHash<QString, QWidget *> controls{{"SpinEdit1", form().SpinEdit1},
                                                 {"SpinEdit2", form().SpinEdit2},
                                                 {"Memo", form().Memo},
                                                 {"PanFile", form().PanFile},
                                                 {"EditSW", ftp.EditSW},
                                                 {"Edit1", ftp.Edit1},
                                                 {"Edit2", ftp.Edit2},
                                                 {"Edit3", ftp.Edit3},
                                                 {"ListBox1", ftp.ListBox1}};
        QWidget *w = controls.value(control);
        QVERIFY(w);
        const QStringList faults = lookFaultsWhenShown(w, look);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A click into the main window while one of the program's windows has the
    // focus redoes the set-up; coming back from another program does not,
    // whichever window the program was left from.
    void activationByClick_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("away"); // the user went to another program first
        QTest::addColumn<bool>("setUp");
        QTest::newRow("from the about box") << "info" << false << true;
        QTest::newRow("from the FTP window") << "ftp" << false << true;
        QTest::newRow("back from another program, left from the about box")
            << "info" << true << false;
    }
    void activationByClick()
    {
        QFETCH(QString, from);
        QFETCH(bool, away);
        QFETCH(bool, setUp);
        QVERIFY(writeSys(kPtyFriendly));
        makeReader({});
        m_reader->start();
        QTRY_VERIFY(form().isActiveWindow());
        QWidget *other = &m_reader->FormInfo();
        if (from == QLatin1String("ftp")) {
            other = &m_reader->fftp();
            form().BFtpClick();
        } else {
            form().BitBtn1Click();
        }
        QTRY_VERIFY(other->isActiveWindow());
        if (away)
            QApplication::setActiveWindow(nullptr);
        const int month = QDate::currentDate().month();
        form().SpinEdit1->setValue(month == 3 ? 4 : 3);
        form().Memo->appendPlainText(QStringLiteral("shown before"));
        QApplication::setActiveWindow(&form());
        QCOMPARE(form().SpinEdit1->value(), setUp ? month : (month == 3 ? 4 : 3));
        QCOMPARE(form().Memo->document()->isEmpty(), setUp);
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
