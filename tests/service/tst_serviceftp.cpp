// The configuration-file window and the firmware upload against a real FTP
// server on the module's address, port 21.
#include "Main.h"
#include "cmd.h"
#include "ftp.h"
#include "ftpserverfixture.h"
#include "pdfwords.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "simmodule.h"
#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <chrono>

using namespace service;
using namespace std::chrono_literals;

namespace {

const QString kModule = QStringLiteral("127.0.0.21");
const QStringList kAccount{QStringLiteral("--user"), QStringLiteral("A:RUR")};

// A service tool aimed at the module's address, working in a fresh folder.
// A case checks ready() (or serve()) before it goes on.
struct Rig {
    enum class Waits { Generous, Designed };

    explicit Rig(Waits waits = Waits::Generous)
    {
        QDir::setCurrent(work.path());
        SimModuleSet::Module m;
        m.address = QHostAddress(kModule);
        m.silent = true;
        if (!sim.addModule(m))
            m_setUpError = QStringLiteral("cannot bind the simulated module");
        tool = std::make_unique<ServiceTool>(QStringList{"VQD_en"}, Edition::English);
        tool->Form1().ComboBoxIP->setEditText(kModule);
        // The server here is a process beside others on a busy machine, not
        // the module: a scheduling pause must not end an exchange.
        if (waits == Waits::Generous)
            tool->fftp().setExchangeTimeout(FtpSessionFixture::kGenerousTimeout);
    }
    // Whether the simulated module is in place; says why not.
    [[nodiscard]] bool ready() const
    {
        if (!m_setUpError.isEmpty())
            qWarning("%s", qPrintable(m_setUpError));
        return m_setUpError.isEmpty();
    }
    [[nodiscard]] bool serve(const QStringList &options = kAccount)
    {
        if (!ready())
            return false;
        const bool ok = server.start(options, kModule, 21);
        if (!ok)
            qWarning() << server.errorString();
        return ok;
    }
    QString local(const QString &name) const { return work.filePath(name); }
    QStringList datagrams() const
    {
        QStringList out;
        for (const auto &r : sim.log())
            out << QString::fromLatin1(r.data);
        return out;
    }

    QTemporaryDir work;
    ScriptedDialogs dialogs;
    SimModuleSet sim;
    FtpServerFixture server;
    std::unique_ptr<ServiceTool> tool;

private:
    QString m_setUpError;
};

} // namespace

class TestServiceFtp : public QObject {
    Q_OBJECT
private slots:
    void showingFetchesTheModulesFile();
    void failedFetchShowsLocalCopyOrNothing_data();
    void failedFetchShowsLocalCopyOrNothing();
    void sendWritesAndUploadsAsVqdIni_data();
    void sendWritesAndUploadsAsVqdIni();
    void moduleFileGoesBackUnchanged_data();
    void moduleFileGoesBackUnchanged();
    void sendWithEmptyTextUploadsFileUnchanged();
    void openLocalFileThenSend();
    void printsOneLinePerLine();
    void firmwareUploadReplacesFirmware();
    void firmwareUploadStopsAtFirstFailure_data();
    void firmwareUploadStopsAtFirstFailure();
    void refusedQuitAfterTheExchange_data();
    void refusedQuitAfterTheExchange();
    void exchangeWaitsTwoSeconds();
};

void TestServiceFtp::showingFetchesTheModulesFile()
{
    Rig rig;
    QVERIFY(rig.serve());
    const QByteArray longLine(300, 'L');
    const QByteArray ini = "[NET]\r\nIP=127.0.0.21\r\n" + longLine + "\r\n; \xe4nderung\r\n";
    QVERIFY(rig.server.putFile(QStringLiteral("VQD.INI"), ini));
    TFcmd &cmd = rig.tool->Fcmd();
    rig.tool->Form1().INIDatei1->trigger();
    QVERIFY(cmd.isVisible());
    QCOMPARE(cmd.lines(), QStringList({"[NET]", "IP=127.0.0.21", QString::fromLatin1(longLine),
                                       QString::fromUtf8("; änderung")}));
    QCOMPARE(cmd.EditCmd->text(), QStringLiteral("VQD.INI"));
    QCOMPARE(readAll(rig.local("VQD.INI")), ini);
    // The account fields of the FTP window: user "A", password from the settings.
    QVERIFY(rig.server.commands().contains(QStringLiteral("USER A")));
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
    QVERIFY(rig.dialogs.messages.isEmpty());
    // Showing the window again only brings it to the front: nothing is fetched.
    rig.tool->Form1().INIDatei1->trigger();
    QCOMPARE(rig.server.commands(QStringLiteral("RETR")).size(), 1);
}

void TestServiceFtp::failedFetchShowsLocalCopyOrNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("localCopy");
    QTest::addColumn<QString>("status");
    QTest::newRow("unreachable, no copy") << "unreachable" << false << "FTP Connection refused";
    QTest::newRow("unreachable, older copy") << "unreachable" << true << "FTP Connection refused";
    QTest::newRow("login refused") << "user B" << false << "FTP Connection refused";
    QTest::newRow("file missing on module") << "no file" << true << "Select Software-Module";
    // What arrived of a broken transfer is never taken for the module's file.
    QTest::newRow("stalls after 100,000 bytes, older copy")
        << "stall" << true << "Select Software-Module";
    QTest::newRow("stalls after 100,000 bytes, no copy")
        << "stall" << false << "Select Software-Module";
    QTest::newRow("cut after 100,000 bytes, older copy")
        << "cut" << true << "Select Software-Module";
}

void TestServiceFtp::failedFetchShowsLocalCopyOrNothing()
{
    QFETCH(QString, fault);
    QFETCH(bool, localCopy);
    QFETCH(QString, status);
    Rig rig;
    QVERIFY(rig.ready());
    if (fault == QLatin1String("user B"))
        QVERIFY(rig.serve({"--user", "B:RUR"}));
    else if (fault == QLatin1String("no file"))
        QVERIFY(rig.serve());
    // The stall is far longer than this bound.
    if (fault == QLatin1String("stall"))
        rig.tool->fftp().setExchangeTimeout(500ms);
    if (fault == QLatin1String("stall") || fault == QLatin1String("cut")) {
        QVERIFY(rig.serve(kAccount + (fault == QLatin1String("stall")
                                          ? QStringList{"--pace", "100000:30"}
                                          : QStringList{"--cut", "100000"})));
        QVERIFY(rig.server.putFile(QStringLiteral("VQD.INI"), QByteArray(200000, 'm')));
    }
    const QByteArray old("old=1\r\n");
    if (localCopy)
        QVERIFY(writeFile(rig.local("VQD.INI"), old));
    TFcmd &cmd = rig.tool->Fcmd();
    cmd.showForm();
    QCOMPARE(cmd.lines(), localCopy ? QStringList{"old=1"} : QStringList{"; no data"});
    QCOMPARE(cmd.EditCmd->text(), QStringLiteral("VQD.INI"));
    QCOMPARE(readAll(rig.local("VQD.INI")), localCopy ? old : QByteArray("<missing>"));
    QCOMPARE(QDir(rig.work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             localCopy ? QStringList{"VQD.INI"} : QStringList());
    QCOMPARE(rig.tool->fftp().Label3->text(), status);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.tool->fftp().isVisible());
}

void TestServiceFtp::sendWritesAndUploadsAsVqdIni_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("two lines") << "a=2\nb=3" << QByteArray("a=2\r\nb=3\r\n");
    // The caret's empty line after a final line break is no line of the file.
    QTest::newRow("final line break") << "a=2\nb=3\n" << QByteArray("a=2\r\nb=3\r\n");
    QTest::newRow("blank line at the end") << "a=2\n\n" << QByteArray("a=2\r\n\r\n");
    QTest::newRow("one empty line") << "\n" << QByteArray("\r\n");
}

void TestServiceFtp::sendWritesAndUploadsAsVqdIni()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, file);
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("VQD.INI"), "a=1\r\n"));
    TFcmd &cmd = rig.tool->Fcmd();
    cmd.showForm();
    cmd.Memo1->setPlainText(text);
    cmd.BitBtn2->click();
    QCOMPARE(readAll(rig.local("VQD.INI")), file);
    QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD.INI")), file);
}

namespace {

// Bytes from..to of code page 1252, without LF and CR (the text area's line
// breaks; CR LF ends every line of the file) and Ctrl-Z (which ends a text
// file when it is read).
QByteArray textBytes(int from, int to)
{
    QByteArray bytes;
    for (int b = from; b <= to; ++b) {
        if (b != '\n' && b != '\r' && b != 0x1a)
            bytes += char(b);
    }
    return bytes;
}

// A configuration file holding each of the bytes at the start, inside and at
// the end of a line of its own, and all of them in one line.
QByteArray iniWithBytes(const QByteArray &bytes)
{
    QByteArray ini = "[BYTES]\r\n";
    for (const char b : bytes) {
        const QByteArray one(1, b);
        ini += one + "K" + QByteArray::number(uchar(b), 16) + "=" + one + "x" + one + "\r\n";
    }
    return ini + "\tAll=" + bytes + "\r\n";
}

} // namespace

void TestServiceFtp::moduleFileGoesBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("edit");
    QTest::newRow("plain") << QByteArray("[NET]\r\nIP=1\r\n") << "none";
    QTest::newRow("blank line at the end") << QByteArray("a=1\r\n\r\n") << "none";
    QTest::newRow("blank lines inside") << QByteArray("a\r\n\r\n\r\nb\r\n") << "none";
    QTest::newRow("one empty line") << QByteArray("\r\n") << "none";
    QTest::newRow("no-break spaces in a name, a line added")
        << QByteArray("[OWNER]\r\nOwner=Caf\xe9\xa0Ordavin\xa0GmbH\r\n") << "add";
    QTest::newRow("every byte, unchanged") << iniWithBytes(textBytes(0x01, 0xff)) << "none";
    QTest::newRow("every byte, a line typed in between")
        << iniWithBytes(textBytes(0x01, 0xff)) << "insert";
    // Shift+Enter breaks the line as Enter does.
    QTest::newRow("every byte, a line added after Shift+Enter")
        << iniWithBytes(textBytes(0x01, 0xff)) << "shift add";
}

// Read from the module, edited by typing and sent back, the file keeps every
// line and every byte the user did not touch.
void TestServiceFtp::moduleFileGoesBackUnchanged()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, edit);
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("VQD.INI"), file));
    TFcmd &cmd = rig.tool->Fcmd();
    cmd.showForm();
    QCOMPARE(readAll(rig.local("VQD.INI")), file);

    QByteArray expected = file;
    if (edit.endsWith(QLatin1String("add"))) {
        cmd.Memo1->moveCursor(QTextCursor::End);
        QTest::keyClick(cmd.Memo1, Qt::Key_Return,
                        edit.startsWith(QLatin1String("shift")) ? Qt::ShiftModifier
                                                                : Qt::NoModifier);
        QTest::keyClicks(cmd.Memo1, QStringLiteral("Added=1"));
        expected += "Added=1\r\n";
    } else if (edit == QLatin1String("insert")) {
        cmd.Memo1->setTextCursor(QTextCursor(cmd.Memo1->document()->findBlockByNumber(1)));
        QTest::keyClicks(cmd.Memo1, QStringLiteral("New=1"));
        QTest::keyClick(cmd.Memo1, Qt::Key_Return);
        expected.insert(expected.indexOf('\n') + 1, "New=1\r\n");
    }
    QVERIFY(QFile::remove(rig.server.filePath(QStringLiteral("VQD.INI"))));
    cmd.BitBtn2->click();
    // Line by line, so that a failure names the line that changed.
    QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD.INI")).split('\n'), expected.split('\n'));
    QCOMPARE(readAll(rig.local("VQD.INI")), expected);
}

void TestServiceFtp::sendWithEmptyTextUploadsFileUnchanged()
{
    Rig rig;
    QVERIFY(rig.serve());
    TFcmd &cmd = rig.tool->Fcmd();
    cmd.Memo1->clear();
    QVERIFY(writeFile(rig.local("VQD.INI"), "kept\r\n"));
    cmd.BitBtn2->click();
    QCOMPARE(readAll(rig.local("VQD.INI")), QByteArray("kept\r\n"));
    QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD.INI")), QByteArray("kept\r\n"));
}

void TestServiceFtp::openLocalFileThenSend()
{
    Rig rig;
    QVERIFY(rig.serve());
    const QString other = rig.local("elsewhere.ini");
    QVERIFY(writeFile(other, "x=1\r\ny=2\r\n"));
    TFcmd &cmd = rig.tool->Fcmd();
    rig.dialogs.openAnswers << QString(); // cancelled: nothing changes
    cmd.SpeedButton1->click();
    QCOMPARE(cmd.EditCmd->text(), QStringLiteral("VQD.INI"));
    rig.dialogs.openAnswers << other;
    cmd.SpeedButton1->click();
    const FileDialogRequest &asked = rig.dialogs.openRequests.last();
    QCOMPARE(asked.filter, QStringLiteral("INI-File (*.ini)|*.INI"));
    QCOMPARE(asked.title, QStringLiteral("Select INI-File"));
    QCOMPARE(asked.fileName, QStringLiteral("*.INI"));
    QCOMPARE(asked.defaultExt, QStringLiteral("INI"));
    QCOMPARE(cmd.EditCmd->text(), other);
    QCOMPARE(cmd.lines(), QStringList({"x=1", "y=2"}));
    cmd.Memo1->appendPlainText(QStringLiteral("z=3"));
    cmd.BitBtn2->click();
    QCOMPARE(readAll(other), QByteArray("x=1\r\ny=2\r\nz=3\r\n"));
    QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD.INI")), QByteArray("x=1\r\ny=2\r\nz=3\r\n"));
    // A chosen file that can't be read: its name is taken, the text area is empty.
    rig.dialogs.openAnswers << rig.local("missing.ini");
    cmd.SpeedButton1->click();
    QCOMPARE(cmd.EditCmd->text(), rig.local("missing.ini"));
    QVERIFY(cmd.lines().isEmpty());
}

void TestServiceFtp::printsOneLinePerLine()
{
    Rig rig;
    QVERIFY(rig.ready());
    TFcmd &cmd = rig.tool->Fcmd();
    rig.dialogs.pdfFile = rig.local("out.pdf");
    cmd.Memo1->clear();
    cmd.BitBtn3->click();
    QCOMPARE(rig.dialogs.printRequests, 0); // nothing to print: no dialog
    cmd.Memo1->setPlainText(QStringLiteral("alpha line\nbeta line"));
    rig.dialogs.printAnswers << false;
    cmd.BitBtn3->click();
    QVERIFY(!QFile::exists(rig.dialogs.pdfFile));
    rig.dialogs.printAnswers << true;
    cmd.BitBtn3->click();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {rig.dialogs.pdfFile, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("alpha line")) &&
                 out.contains(QStringLiteral("beta line")),
             qPrintable(out));
    QCOMPARE(out.count(QLatin1Char('\f')), 1); // one page

    // Titled with the file-name field, no header: the first line at (100, 50),
    // the next one a line height below it.
    QPrinter reference;
    reference.setOutputFormat(QPrinter::PdfFormat);
    const PdfContent pdf = readPdf(rig.dialogs.pdfFile, reference);
    QCOMPARE(pdf.title, cmd.EditCmd->text());
    QCOMPARE(pdf.words.size(), 4);
    const PdfWord *alpha = pdf.find(QStringLiteral("alpha"));
    const PdfWord *beta = pdf.find(QStringLiteral("beta"));
    QVERIFY(alpha && beta);
    QVERIFY2(qAbs(alpha->x - 100) < 2 && qAbs(alpha->y - 50) < 3,
             qPrintable(QStringLiteral("%1,%2").arg(alpha->x).arg(alpha->y)));
    const int lineHeight = QFontMetrics(QFont(), &reference).height();
    QVERIFY2(qAbs(beta->y - (50 + lineHeight)) < 3, qPrintable(QString::number(beta->y)));
}

void TestServiceFtp::firmwareUploadReplacesFirmware()
{
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("VQD_G1.EXE"), "old firmware"));
    QByteArray firmware;
    for (int i = 0; i < 70000; ++i)
        firmware.append(char(i * 7));
    QVERIFY(writeFile(rig.local("VQD_G2.EXE"), firmware));
    Tfftp &ftp = rig.tool->fftp();
    rig.dialogs.openAnswers << rig.local("VQD_G2.EXE");
    ftp.SpeedButton1->click();
    QCOMPARE(rig.dialogs.openRequests.last().filter,
             QStringLiteral("Software-Module (vqd*.exe)|VQD*.EXE"));
    QCOMPARE(ftp.EditSW->text(), rig.local("VQD_G2.EXE"));
    ftp.show();
    ftp.BitBtnOK->click();
    QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD_G1.EXE")), firmware);
    QVERIFY(!QFile::exists(rig.server.filePath(QStringLiteral("VQD.TMP"))));
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
    QTRY_COMPARE(rig.datagrams(), QStringList{"FF"});
    QVERIFY(!ftp.isVisible());
    QCOMPARE(ftp.Label3->text(), QStringLiteral("FTP Upload in progress"));
}

void TestServiceFtp::firmwareUploadStopsAtFirstFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("firmwareAfter");
    QTest::addColumn<bool>("tmpLeft");
    QTest::newRow("no firmware file to delete") << "no old" << QByteArray("<missing>") << true;
    QTest::newRow("local file missing") << "no local" << QByteArray("old firmware") << false;
    QTest::newRow("rename refused") << "rnfr" << QByteArray("<missing>") << true;
}

void TestServiceFtp::firmwareUploadStopsAtFirstFailure()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, firmwareAfter);
    QFETCH(bool, tmpLeft);
    Rig rig;
    QVERIFY(rig.ready());
    QStringList options = kAccount;
    if (fault == QLatin1String("rnfr"))
        options << "--reply"
                << "RNFR=550 Not allowed.";
    QVERIFY(rig.serve(options));
    if (fault != QLatin1String("no old"))
        QVERIFY(rig.server.putFile(QStringLiteral("VQD_G1.EXE"), "old firmware"));
    if (fault != QLatin1String("no local"))
        QVERIFY(writeFile(rig.local("NEW.EXE"), "new firmware"));
    Tfftp &ftp = rig.tool->fftp();
    ftp.EditSW->setText(rig.local("NEW.EXE"));
    ftp.show();
    ftp.BitBtnOK->click();
    const QString firmware = rig.server.filePath(QStringLiteral("VQD_G1.EXE"));
    QCOMPARE(QFile::exists(firmware) ? rig.server.fileBytes(QStringLiteral("VQD_G1.EXE"))
                                     : QByteArray("<missing>"),
             firmwareAfter);
    QCOMPARE(QFile::exists(rig.server.filePath(QStringLiteral("VQD.TMP"))), tmpLeft);
    QVERIFY(ftp.isVisible());
    QCOMPARE(ftp.Label3->text(), QStringLiteral("FTP Upload in progress"));
    // Sent now, a marker reaches the module after anything the tool sent it.
    QUdpSocket marker;
    marker.writeDatagram("marker", QHostAddress(kModule), SimModuleSet::kCommandPort);
    QTRY_COMPARE(rig.datagrams(), QStringList{"marker"});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
}

void TestServiceFtp::refusedQuitAfterTheExchange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("box");
    // The closing QUIT stands outside the caught steps: its refusal ends the
    // handler in the error box, and what the handler does after it is skipped.
    QTest::newRow("read from VQD: file fetched, not loaded") << "read" << true;
    QTest::newRow("send to VQD: file sent") << "send" << true;
    // The upload's own QUIT among its steps is refused first: caught like any
    // step, so "FF" is not sent, and the closing one finds nothing to close.
    QTest::newRow("firmware upload: replaced, no FF, no box") << "upload" << false;
}

void TestServiceFtp::refusedQuitAfterTheExchange()
{
    QFETCH(QString, action);
    QFETCH(bool, box);
    Rig rig;
    QVERIFY(rig.serve(kAccount + QStringList{"--reply", "QUIT=500 Bye, badly."}));
    QVERIFY(rig.server.putFile(QStringLiteral("VQD.INI"), "a=1\r\n"));
    QVERIFY(rig.server.putFile(QStringLiteral("VQD_G1.EXE"), "old firmware"));
    TFcmd &cmd = rig.tool->Fcmd();
    Tfftp &ftp = rig.tool->fftp();
    if (action == QLatin1String("read")) {
        cmd.showForm();
        QCOMPARE(readAll(rig.local("VQD.INI")), QByteArray("a=1\r\n"));
        QCOMPARE(cmd.lines(), QStringList{"; no data"});
    } else if (action == QLatin1String("send")) {
        cmd.Memo1->setPlainText(QStringLiteral("b=2"));
        cmd.BitBtn2->click();
        QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD.INI")), QByteArray("b=2\r\n"));
    } else {
        QVERIFY(writeFile(rig.local("NEW.EXE"), "new firmware"));
        ftp.EditSW->setText(rig.local("NEW.EXE"));
        ftp.show();
        ftp.BitBtnOK->click();
        QCOMPARE(rig.server.fileBytes(QStringLiteral("VQD_G1.EXE")), QByteArray("new firmware"));
        QVERIFY(ftp.isVisible());
        QUdpSocket marker;
        marker.writeDatagram("marker", QHostAddress(kModule), SimModuleSet::kCommandPort);
        QTRY_COMPARE(rig.datagrams(), QStringList{"marker"});
    }
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
    QCOMPARE(rig.dialogs.messages.size(), box ? 1 : 0);
    if (box) {
        const ScriptedDialogs::Message &shown = rig.dialogs.messages.first();
        QCOMPARE(shown.icon, Dialogs::Icon::Error);
        QCOMPARE(shown.title, QStringLiteral("Velquard (en)"));
        QCOMPARE(shown.text, QStringLiteral("500 Bye, badly."));
    }
}

// Each wait of an exchange is 2000 ms. Pinned as the value the client is
// given; the module's FTP server is not there, so the exchange fails whether
// the refusal or the time-out comes first.
void TestServiceFtp::exchangeWaitsTwoSeconds()
{
    Rig rig(Rig::Waits::Designed);
    QCOMPARE(rig.tool->fftp().exchangeTimeout(), 2000ms);
    rig.tool->Fcmd().showForm();
    QCOMPARE(rig.tool->fftp().Label3->text(), QStringLiteral("FTP Connection refused"));
    QCOMPARE(rig.tool->fftp().NMFTP1->TimeOut, 2000ms);
}

QTEST_MAIN(TestServiceFtp)
#include "tst_serviceftp.moc"
