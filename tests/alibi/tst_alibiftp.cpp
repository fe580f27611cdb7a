// The alibi reader's FTP download window against a real FTP server on the
// module's address, port 21.
#include "alibireader.h"
#include "ftp.h"
#include "ftpserverfixture.h"
#include "guard.h"
#include "loopbackonly.h"
#include "main.h"
#include "samplerecords.h"
#include "scripteddialogs.h"
#include "simscale.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <chrono>

using namespace alibi;

using namespace sample;
using namespace std::chrono_literals;

namespace {

const QString kModule = QStringLiteral("127.0.0.22");
const QByteArray kFileBytes = kPlain + "\r\n" + kTare + "\r\n";

// A case checks ready() (or serve()) before it goes on.
struct Rig {
    enum class Waits { Generous, Designed };

    explicit Rig(Waits waits = Waits::Generous)
    {
        old = QDir::currentPath();
        QDir::setCurrent(work.path());
        qputenv("T47_COM1", scale.slavePath().toLocal8Bit());
        // Port 1 without parity: a pty takes none.
        if (!writeFile(work.filePath(QStringLiteral("KORAB.SYS")),
                       lines({"x", "x", "1", "9600", "8", "0", "0"}))) {
            m_setUpError = QStringLiteral("cannot write the settings file");
            return;
        }
        reader = std::make_unique<AlibiReader>(QStringList{QStringLiteral("T47_mem")});
        reader->start();
        if (!QTest::qWaitFor([this] { return !reader->Form1().ExeDir.isEmpty(); })) {
            m_setUpError = QStringLiteral("the main window was not activated");
            return;
        }
        main().BFtp->click();
        // The window the user works in has the focus.
        if (!QTest::qWaitFor([this] { return ftp().isActiveWindow(); })) {
            m_setUpError = QStringLiteral("the FTP window did not take the focus");
            return;
        }
        ftp().Edit3->setText(kModule);
        // The server here is a process beside others on a busy machine, not
        // the module: a scheduling pause must not end an exchange.
        if (waits == Waits::Generous)
            ftp().setExchangeTimeout(FtpSessionFixture::kGenerousTimeout);
    }
    // Whether the program and its FTP window are up; says why not.
    [[nodiscard]] bool ready() const
    {
        if (!m_setUpError.isEmpty())
            qWarning("%s", qPrintable(m_setUpError));
        return m_setUpError.isEmpty();
    }
    ~Rig()
    {
        reader.reset();
        QDir::setCurrent(old);
    }
    [[nodiscard]] bool serve(const QStringList &options = {QStringLiteral("--user"),
                                                           QStringLiteral("B:RUR")})
    {
        if (!ready())
            return false;
        const bool ok = server.start(options, kModule, 21);
        if (!ok)
            qWarning() << server.errorString();
        return ok;
    }
    TForm1 &main() { return reader->Form1(); }
    Tfftp &ftp() { return reader->fftp(); }
    QStringList listed()
    {
        QStringList out;
        for (int i = 0; i < ftp().ListBox1->count(); ++i)
            out << ftp().ListBox1->item(i)->text();
        return out;
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &m : dialogs.messages)
            out << m.title + QLatin1String(": ") + m.text;
        return out;
    }
    QStringList display() const
    {
        const QString text = reader->Form1().Memo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    QString old;
    QTemporaryDir work;
    ScriptedDialogs dialogs;
    SimScale scale{0};
    FtpServerFixture server;
    std::unique_ptr<AlibiReader> reader;

private:
    QString m_setUpError;
};

} // namespace

class TestAlibiFtp : public QObject {
    Q_OBJECT
private slots:
    void refreshListsRecordFilesInOrder_data();
    void refreshListsRecordFilesInOrder();
    void refreshFailures_data();
    void refreshFailures();
    void brokenListingKeepsWhatCame();
    void selectionSetsNameAndTarget();
    void focusWithoutSelectionTakesNoName();
    void downloadShowsFileAndDeletesWhenAsked_data();
    void downloadShowsFileAndDeletesWhenAsked();
    void refusedDownloadKeepsWindowAndFile_data();
    void refusedDownloadKeepsWindowAndFile();
    void refusedDeleteKeepsBothCopies();
    void refusedQuitAfterTheExchange_data();
    void refusedQuitAfterTheExchange();
    void downloadWithoutNameDoesNothing();
    void moduleNamesStayInTheWorkingFolder_data();
    void moduleNamesStayInTheWorkingFolder();
    void saveDialogProposesThePlainName_data();
    void saveDialogProposesThePlainName();
    void cancelHandsBackToMainWindow();
    void accountFieldsMaskWithStars();
    void exchangeWaitsATenthOfASecond();
    void textTheProgramSetsIsUsedWhole();
};

void TestAlibiFtp::refreshListsRecordFilesInOrder_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("upper-case .MEM anywhere")
        << QByteArray("X.MEMO\r\nT47_0307.TXT\r\nt47_0307.mem\r\nT47_0307.MEM\r\nA.MEM\r\n")
        << QStringList({"A.MEM", "T47_0307.MEM", "X.MEMO"});
    QTest::newRow("letters in order whatever their case")
        << QByteArray("c.MEM\r\nB.MEM\r\na.MEM\r\n") << QStringList({"a.MEM", "B.MEM", "c.MEM"});
    // Names equal but for their case: each comes after those listed before it.
    // Enough of them that an order that is not kept shows.
    QTest::newRow("equal names in the order they came")
        << QByteArray("C.MEM\r\nab.MEM\r\nB.MEM\r\nAB.MEM\r\nc.MEM\r\nAb.MEM\r\nb.MEM\r\n"
                      "aB.MEM\r\nT47_0307.TXT\r\nC.MEM\r\nab.MEM\r\nb.MEM\r\nAB.MEM\r\nc.MEM\r\n"
                      "B.MEM\r\nAb.MEM\r\nC.MEM\r\naB.MEM\r\nb.MEM\r\nab.MEM\r\nc.MEM\r\nAB.MEM\r\n"
                      "t47_0307.mem\r\nB.MEM\r\n")
        << QStringList({"ab.MEM", "AB.MEM", "Ab.MEM", "aB.MEM", "ab.MEM", "AB.MEM",
                        "Ab.MEM", "aB.MEM", "ab.MEM", "AB.MEM", "B.MEM",  "b.MEM",
                        "b.MEM",  "B.MEM",  "b.MEM",  "B.MEM",  "C.MEM",  "c.MEM",
                        "C.MEM",  "c.MEM",  "C.MEM",  "c.MEM"});
}

void TestAlibiFtp::refreshListsRecordFilesInOrder()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, listed);
    Rig rig;
    QVERIFY(rig.ready());
    QTemporaryDir dir;
    const QString listingFile = dir.filePath(QStringLiteral("listing"));
    QVERIFY(writeFile(listingFile, listing));
    QVERIFY(rig.serve({"--user", "B:RUR", "--listing", listingFile}));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed(), listed);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.server.commands().contains(QStringLiteral("USER B")));
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
}

void TestAlibiFtp::refreshFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("boxes");
    const QString refused = QStringLiteral("Fehler: FTP Connection refused");
    const QString error = QStringLiteral("Fehler: FTP download error");
    QTest::newRow("module unreachable") << "unreachable" << QStringList{refused, error};
    QTest::newRow("log-in refused") << "password" << QStringList{refused, error};
    QTest::newRow("listing refused") << "nlst" << QStringList{error};
    // No connection is tried, so the connection-failed report does not come.
    QTest::newRow("address that does not resolve") << "name" << QStringList{error};
}

void TestAlibiFtp::refreshFailures()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    if (fault == QLatin1String("name") && !onlyLoopbackIsUp())
        QSKIP("resolves a name: only inside the loopback-only namespace");
    Rig rig;
    QVERIFY(rig.ready());
    if (fault == QLatin1String("name"))
        rig.ftp().Edit3->setText(QStringLiteral("module.invalid"));
    else if (fault == QLatin1String("password"))
        QVERIFY(rig.serve({"--user", "B:other"}));
    else if (fault == QLatin1String("nlst"))
        QVERIFY(rig.serve({"--user", "B:RUR", "--reply", "NLST=550 No listing."}));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.boxes(), boxes);
    QVERIFY(rig.listed().isEmpty());
    QVERIFY(rig.ftp().isVisible());
}

// The listing's data connection breaks after two whole names and part of a
// third: the two are listed, in order, and the failure is reported.
void TestAlibiFtp::brokenListingKeepsWhatCame()
{
    Rig rig;
    QVERIFY(rig.ready());
    QTemporaryDir dir;
    const QString listingFile = dir.filePath(QStringLiteral("listing"));
    QVERIFY(writeFile(listingFile, "c.MEM\r\nA.MEM\r\nb.MEM\r\nD.MEM\r\n"));
    QVERIFY(rig.serve({"--user", "B:RUR", "--listing", listingFile, "--cut", "16"}));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed(), QStringList({"A.MEM", "c.MEM"}));
    QCOMPARE(rig.boxes(), QStringList{"Fehler: FTP download error"});
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
}

void TestAlibiFtp::selectionSetsNameAndTarget()
{
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("A.MEM"), kFileBytes));
    QVERIFY(rig.server.putFile(QStringLiteral("B.MEM"), kFileBytes));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed(), QStringList({"A.MEM", "B.MEM"}));
    rig.ftp().ListBox1->setCurrentRow(0);
    QCOMPARE(rig.main().AlibiName, QStringLiteral("A.MEM"));
    QCOMPARE(rig.ftp().EditSW->text(), QStringLiteral("A.MEM"));
    rig.ftp().ListBox1->setCurrentRow(1);
    QCOMPARE(rig.main().AlibiName, QStringLiteral("B.MEM"));
    QCOMPARE(rig.ftp().EditSW->text(), QStringLiteral("A.MEM"));
    // A refresh leaves the name alone.
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.main().AlibiName, QStringLiteral("B.MEM"));
}

// Tabbing into the list marks an entry as current without selecting it: no
// name is taken, so "Download" still does nothing.
void TestAlibiFtp::focusWithoutSelectionTakesNoName()
{
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("A.MEM"), kFileBytes));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed(), QStringList({"A.MEM"}));
    rig.ftp().ListBox1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(rig.ftp().ListBox1->hasFocus());
    QVERIFY(rig.main().AlibiName.isEmpty());
    QVERIFY(rig.ftp().EditSW->text().isEmpty());
    rig.ftp().BitBtnOK->click();
    QVERIFY(rig.server.commands(QStringLiteral("RETR")).isEmpty());
    QVERIFY(rig.ftp().isVisible());
}

void TestAlibiFtp::downloadShowsFileAndDeletesWhenAsked_data()
{
    QTest::addColumn<bool>("deleteBox");
    QTest::addColumn<QString>("target");
    QTest::newRow("keep on module") << false << "copy.mem";
    QTest::newRow("delete on module") << true << "copy.mem";
    QTest::newRow("empty target: module name, nothing shown") << false << "";
}

void TestAlibiFtp::downloadShowsFileAndDeletesWhenAsked()
{
    QFETCH(bool, deleteBox);
    QFETCH(QString, target);
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.server.putFile(QStringLiteral("T47_1226.MEM"), kFileBytes));
    rig.ftp().BitBtn1->click();
    rig.ftp().ListBox1->setCurrentRow(0);
    rig.ftp().EditSW->setText(target);
    rig.ftp().CheckBoxDel->setChecked(deleteBox);
    rig.ftp().BitBtnOK->click();
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.ftp().isVisible());
    const QString local = target.isEmpty() ? QStringLiteral("T47_1226.MEM") : target;
    QFile copy(rig.work.filePath(local));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), kFileBytes);
    QCOMPARE(QFile::exists(rig.server.filePath(QStringLiteral("T47_1226.MEM"))), !deleteBox);
    QCOMPARE(rig.server.commands(QStringLiteral("DELE")).size(), deleteBox ? 1 : 0);
    // The main window's set-up ran first; the downloaded file is what stays shown.
    QCOMPARE(rig.main().PanFile->text(), target);
    QCOMPARE(rig.display(), target.isEmpty() ? QStringList{"Keine Daten vorhanden!"}
                                             : QStringList({kPlainShown, kTareShown}));
    QCOMPARE(rig.main().AlibiName, QStringLiteral("T47_1226.MEM"));
    // The platform's own activation of the main window, arriving later,
    // leaves what is shown.
    QTRY_COMPARE(QGuiApplication::focusWindow(), rig.main().windowHandle());
    QCOMPARE(rig.display().size(), target.isEmpty() ? 1 : 2);
}

void TestAlibiFtp::refusedDownloadKeepsWindowAndFile_data()
{
    QTest::addColumn<QStringList>("fault");
    // Each wait's bound, where the fault is a stall far longer (0: the rig's).
    QTest::addColumn<int>("stallBoundMs");
    QTest::newRow("file missing on module") << QStringList() << 0;
    // What arrived of a broken transfer never replaces the older copy.
    QTest::newRow("stalls after 100,000 bytes") << QStringList{"--pace", "100000:30"} << 500;
    QTest::newRow("cut after 100,000 bytes") << QStringList{"--cut", "100000"} << 0;
}

void TestAlibiFtp::refusedDownloadKeepsWindowAndFile()
{
    QFETCH(QStringList, fault);
    QFETCH(int, stallBoundMs);
    Rig rig;
    if (stallBoundMs > 0)
        rig.ftp().setExchangeTimeout(std::chrono::milliseconds(stallBoundMs));
    QVERIFY(rig.serve(QStringList{"--user", "B:RUR"} + fault));
    if (!fault.isEmpty())
        QVERIFY(rig.server.putFile(QStringLiteral("GONE.MEM"), QByteArray(200000, 'r')));
    QFile old(rig.work.filePath(QStringLiteral("copy.mem")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older copy\r\n");
    old.close();
    rig.main().Memo->setPlainText(QStringLiteral("shown before"));
    rig.main().AlibiName = QStringLiteral("GONE.MEM");
    rig.ftp().EditSW->setText(QStringLiteral("copy.mem"));
    rig.ftp().CheckBoxDel->setChecked(true);
    rig.ftp().BitBtnOK->click();
    QCOMPARE(rig.boxes(), QStringList{"Fehler: FTP download error"});
    QVERIFY(rig.ftp().isVisible());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("older copy\r\n"));
    QCOMPARE(QDir(rig.work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"copy.mem", "KORAB.SYS"}));
    QCOMPARE(rig.display(), QStringList{"shown before"});
    QVERIFY(rig.server.commands(QStringLiteral("DELE")).isEmpty());
}

// The copy is on the PC, but the module keeps its file: the window stays
// open and the copy is not shown.
void TestAlibiFtp::refusedDeleteKeepsBothCopies()
{
    Rig rig;
    QVERIFY(rig.serve({"--user", "B:RUR", "--reply", "DELE=550 Not allowed."}));
    QVERIFY(rig.server.putFile(QStringLiteral("T47_1226.MEM"), kFileBytes));
    rig.ftp().BitBtn1->click();
    rig.ftp().ListBox1->setCurrentRow(0);
    rig.ftp().EditSW->setText(QStringLiteral("copy.mem"));
    rig.ftp().CheckBoxDel->setChecked(true);
    rig.main().Memo->setPlainText(QStringLiteral("shown before"));
    rig.ftp().BitBtnOK->click();
    QCOMPARE(rig.boxes(), QStringList{"Fehler: FTP download error"});
    QVERIFY(rig.ftp().isVisible());
    QCOMPARE(rig.server.fileBytes(QStringLiteral("T47_1226.MEM")), kFileBytes);
    QFile copy(rig.work.filePath(QStringLiteral("copy.mem")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), kFileBytes);
    QCOMPARE(rig.display(), QStringList{"shown before"});
    QVERIFY(rig.main().PanFile->text().isEmpty());
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 2);
}

void TestAlibiFtp::refusedQuitAfterTheExchange_data()
{
    QTest::addColumn<bool>("download");
    // The closing QUIT runs outside the caught steps, after all of them:
    // its refusal reaches the program's error box, with no box of the window's.
    QTest::newRow("refresh: listed, then the box") << false;
    QTest::newRow("download: shown, then the box") << true;
}

void TestAlibiFtp::refusedQuitAfterTheExchange()
{
    QFETCH(bool, download);
    Rig rig;
    QVERIFY(rig.serve({"--user", "B:RUR", "--reply", "QUIT=500 Bye, badly."}));
    QVERIFY(rig.server.putFile(QStringLiteral("T47_1226.MEM"), kFileBytes));
    if (download) {
        rig.main().AlibiName = QStringLiteral("T47_1226.MEM");
        rig.ftp().EditSW->setText(QStringLiteral("copy.mem"));
        rig.ftp().CheckBoxDel->setChecked(true);
        rig.ftp().BitBtnOK->click();
        QVERIFY(!QFile::exists(rig.server.filePath(QStringLiteral("T47_1226.MEM"))));
        QVERIFY(!rig.ftp().isVisible());
        QCOMPARE(rig.main().PanFile->text(), QStringLiteral("copy.mem"));
        QCOMPARE(rig.display(), QStringList({kPlainShown, kTareShown}));
    } else {
        rig.ftp().BitBtn1->click();
        QCOMPARE(rig.listed(), QStringList{"T47_1226.MEM"});
    }
    QCOMPARE(rig.server.commands(QStringLiteral("QUIT")).size(), 1);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const ScriptedDialogs::Message &shown = rig.dialogs.messages.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
    QCOMPARE(shown.title, applicationTitle());
    QCOMPARE(shown.text, QStringLiteral("500 Bye, badly."));
}

void TestAlibiFtp::downloadWithoutNameDoesNothing()
{
    Rig rig;
    QVERIFY(rig.serve());
    QVERIFY(rig.main().AlibiName.isEmpty());
    rig.ftp().BitBtnOK->click();
    // A few ticks of the main window's timer: nothing starts later either.
    QSignalSpy ticks(rig.main().Timer1, &QTimer::timeout);
    QTRY_VERIFY(ticks.size() >= 3);
    QVERIFY(rig.server.commands().isEmpty());
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.ftp().isVisible());
}

void TestAlibiFtp::moduleNamesStayInTheWorkingFolder_data()
{
    // The module's name, as its listing has it ("@": a folder of the test's own,
    // as an absolute path); the target the user typed first; the target field
    // after the selection; where the copy lands (empty: refused); and where the
    // server keeps the file it serves under that name (it takes a backslash as
    // a letter, and no path beyond its root).
    QTest::addColumn<QByteArray>("listed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("served");

    const QString none;
    QTest::newRow("parent folder") << QByteArray("../EVIL.MEM") << none << "EVIL.MEM"
                                   << "inner/EVIL.MEM"
                                   << "EVIL.MEM";
    QTest::newRow("absolute path") << QByteArray("@/abs/ABS.MEM") << none << "ABS.MEM"
                                   << "inner/ABS.MEM"
                                   << "@/abs/ABS.MEM";
    QTest::newRow("up through a sub-folder")
        << QByteArray("sub/../../EVIL2.MEM") << none << "EVIL2.MEM"
        << "inner/EVIL2.MEM"
        << "EVIL2.MEM";
    QTest::newRow("backslashes") << QByteArray("a\\..\\..\\B.MEM") << none << "B.MEM"
                                 << "inner/B.MEM"
                                 << "a\\..\\..\\B.MEM";
    QTest::newRow("ends in ..") << QByteArray("x.MEM/..") << none << none << none << none;
    QTest::newRow("ends in a backslash") << QByteArray("x.MEM\\") << none << none << none << none;
    QTest::newRow("control character") << QByteArray("A\x01.MEM") << none << none << none << none;
    QTest::newRow("escape sequence") << QByteArray("\x1b[2JA.MEM") << none << none << none << none;
    // On Windows a drive: the copy would land in drive C's current folder.
    QTest::newRow("drive colon") << QByteArray("C:EVIL.MEM") << none << none << none << none;
    // What the user typed is the user's choice, path and all.
    QTest::newRow("typed target with a path") << QByteArray("../EVIL.MEM") << "../mine.mem"
                                              << "../mine.mem"
                                              << "mine.mem"
                                              << "EVIL.MEM";
}

// A name from the module's listing never places the copy outside the working
// folder, while the module is still asked for its file by that very name.
void TestAlibiFtp::moduleNamesStayInTheWorkingFolder()
{
    QFETCH(QByteArray, listed);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, written);
    QFETCH(QString, served);
    Rig rig;
    QVERIFY(rig.ready());
    // The working folder is a sub-folder, so that its parent is the test's own.
    const QDir top(rig.work.path());
    QVERIFY(top.mkpath(QStringLiteral("inner")) && top.mkpath(QStringLiteral("abs")));
    QVERIFY(QFile::copy(top.filePath(QStringLiteral("KORAB.SYS")),
                        top.filePath(QStringLiteral("inner/KORAB.SYS"))));
    QVERIFY(QDir::setCurrent(top.filePath(QStringLiteral("inner"))));
    listed.replace('@', QFile::encodeName(top.path()));

    QTemporaryDir dir;
    QFile listing(dir.filePath(QStringLiteral("listing")));
    QVERIFY(listing.open(QIODevice::WriteOnly));
    listing.write(listed + "\r\n");
    listing.close();
    QVERIFY(rig.serve({"--user", "B:RUR", "--listing", listing.fileName()}));
    if (!served.isEmpty()) {
        served.replace(QLatin1Char('@'), top.path().mid(1));
        QVERIFY(QDir(rig.server.rootPath()).mkpath(QFileInfo(served).path()));
        QVERIFY(rig.server.putFile(served, kFileBytes));
    }

    rig.ftp().EditSW->setText(typed);
    rig.ftp().CheckBoxDel->setChecked(true);
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed().size(), 1);
    const qsizetype sentBefore = rig.server.commands().size();
    rig.ftp().ListBox1->setCurrentRow(0);
    QCOMPARE(rig.main().AlibiName, QString::fromLatin1(listed));
    QCOMPARE(rig.ftp().EditSW->text(), field);
    rig.ftp().BitBtnOK->click();

    qWarning() << rig.boxes() << rig.server.commands() << QDir::currentPath();
    QStringList files;
    for (QDirIterator it(top.path(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << top.relativeFilePath(it.next());
    files.sort();
    QStringList expected{"KORAB.SYS", "inner/KORAB.SYS"};
    if (!written.isEmpty())
        expected << written;
    expected.sort();
    QCOMPARE(files, expected);
    if (written.isEmpty()) {
        QCOMPARE(rig.boxes().size(), 1);
        QVERIFY2(rig.boxes().first().startsWith("Fehler: Der Dateiname \"") &&
                     rig.boxes().first().contains("nicht zulässig"),
                 qPrintable(rig.boxes().first()));
        QVERIFY(rig.ftp().isVisible());
        QCOMPARE(rig.server.commands().size(), sentBefore);
    } else {
        QCOMPARE(rig.boxes(), QStringList());
        QCOMPARE(rig.server.commands(QStringLiteral("RETR")),
                 QStringList{"RETR " + QString::fromLatin1(listed)});
        QCOMPARE(rig.server.commands(QStringLiteral("DELE")),
                 QStringList{"DELE " + QString::fromLatin1(listed)});
        QFile copy(top.filePath(written));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), kFileBytes);
        QCOMPARE(rig.main().PanFile->text(), field);
    }
}

void TestAlibiFtp::saveDialogProposesThePlainName_data()
{
    QTest::addColumn<QString>("name");     // the record's name on the module
    QTest::addColumn<QString>("proposed"); // the name the dialog proposes
    QTest::addColumn<QString>("answer");   // in the work folder; empty: cancelled
    // Which remote names give a plain local name: FtpClient::localNameFor's own table.
    QTest::newRow("no name yet, cancelled") << ""
                                            << "*.MEM"
                                            << "";
    QTest::newRow("plain name") << "T47_0307.MEM"
                                << "T47_0307.MEM"
                                << "chosen.mem";
    QTest::newRow("folder part cut off") << "../EVIL.MEM"
                                         << "EVIL.MEM"
                                         << "../chosen.mem";
    QTest::newRow("no plain name in it") << "x.MEM/.."
                                         << "*.MEM"
                                         << "chosen.mem";
}

// The dialog proposes the module's name only as a plain name; what the user
// then confirms is taken as it is, and a cancel leaves the field alone.
void TestAlibiFtp::saveDialogProposesThePlainName()
{
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    QFETCH(QString, answer);
    Rig rig;
    QVERIFY(rig.ready());
    rig.main().AlibiName = name;
    const QString chosen = answer.isEmpty() ? QString() : rig.work.filePath(answer);
    rig.dialogs.saveAnswers << chosen;
    rig.ftp().SpeedButton1->click();
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    const FileDialogRequest &asked = rig.dialogs.saveRequests.last();
    QCOMPARE(asked.fileName, proposed);
    QCOMPARE(asked.filter, QStringLiteral("Alibispeicher (*.mem)|*.MEM"));
    QCOMPARE(asked.title, QStringLiteral("Alibispeicher-Ziel wählen"));
    QCOMPARE(rig.ftp().EditSW->text(), chosen);
}

void TestAlibiFtp::cancelHandsBackToMainWindow()
{
    Rig rig;
    QVERIFY(rig.ready());
    rig.main().Memo->setPlainText(QStringLiteral("shown before"));
    rig.ftp().CheckBoxDel->setChecked(true);
    rig.ftp().BitBtnEsc->click();
    QVERIFY(!rig.ftp().isVisible());
    // The activation's set-up has run: the display is empty again.
    QCOMPARE(rig.display(), QStringList());
    // Opening it again unticks the box and empties the list.
    rig.main().BFtp->click();
    QVERIFY(!rig.ftp().CheckBoxDel->isChecked());
}

void TestAlibiFtp::accountFieldsMaskWithStars()
{
    Rig rig;
    QVERIFY(rig.ready());
    for (const QLineEdit *masked : {rig.ftp().Edit1, rig.ftp().Edit2}) {
        QVERIFY(!masked->text().isEmpty());
        QCOMPARE(masked->displayText(), QString(masked->text().size(), QLatin1Char('*')));
        QCOMPARE(masked->palette().color(QPalette::Text), QColor(0, 0, 128));
    }
    QCOMPARE(rig.ftp().Edit3->displayText(), rig.ftp().Edit3->text());
}

// The module answers at once: each wait of an exchange is a tenth of a
// second. Pinned as the value the client is given; the module is not there,
// so the exchange fails whether the refusal or the time-out comes first.
void TestAlibiFtp::exchangeWaitsATenthOfASecond()
{
    Rig rig(Rig::Waits::Designed);
    QCOMPARE(rig.ftp().exchangeTimeout(), 100ms);
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.boxes(),
             QStringList({"Fehler: FTP Connection refused", "Fehler: FTP download error"}));
    QCOMPARE(rig.ftp().NMFTP1->TimeOut, 100ms);
}

// The target and password fields limit what is typed; a longer text the
// program puts there (a path from the save dialog, a password from the
// settings) is used whole.
void TestAlibiFtp::textTheProgramSetsIsUsedWhole()
{
    QTemporaryDir config;
    const QString userConfig =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    const auto restore = qScopeGuard(
        [&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userConfig); });
    const QString password = QStringLiteral("a-long-password-of-24-ch");
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velquard"),
                           QStringLiteral("alibi-reader"));
        settings.setValue(QStringLiteral("ftp/password"), password);
    }
    Rig rig;
    QCOMPARE(rig.ftp().Edit2->text(), password);
    QVERIFY(rig.serve({QStringLiteral("--user"), QStringLiteral("B:") + password}));
    QVERIFY(rig.server.putFile(QStringLiteral("T47_1226.MEM"), kFileBytes));
    rig.ftp().BitBtn1->click();
    QCOMPARE(rig.listed(), QStringList{QStringLiteral("T47_1226.MEM")});
    QVERIFY(rig.dialogs.messages.isEmpty());

    const QString folder = rig.work.filePath(QString(120, QLatin1Char('d')) + QLatin1Char('/') +
                                             QString(100, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(folder));
    const QString chosen = folder + QLatin1String("/copy.mem");
    QVERIFY(chosen.size() > 230);
    rig.dialogs.saveAnswers << chosen;
    rig.ftp().SpeedButton1->click();
    QCOMPARE(rig.ftp().EditSW->text(), chosen);
    rig.ftp().ListBox1->setCurrentRow(0);
    rig.ftp().BitBtnOK->click();
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(readAll(chosen), kFileBytes);

    // Typing stops at the limits: 200 for the target, 15 for the password.
    for (const auto &[edit, limit] : {std::pair{rig.ftp().EditSW, 200}, {rig.ftp().Edit2, 15}}) {
        edit->clear();
        QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('k')));
        QCOMPARE(edit->text().size(), limit);
    }
}

QTEST_MAIN(TestAlibiFtp)
#include "tst_alibiftp.moc"
