/*
 * End-to-end tests of the reader's main window (`TForm1`) against a simulated scale on a pty. Each
 * test gets a fresh temporary working folder with the settings file `KORAB.SYS`, and the pty's
 * path is exported in `T47_COM1` before the reader starts. Dialogs go through `PdfDialogs`, which
 * records message boxes and open requests and sends printouts to a PDF file. Some tests feed
 * replies straight into `handleReply` or single characters into the link. Others click a button
 * and watch the requests the scale receives, the display, and the monthly files on disk. `faultfs`
 * supplies a full disk, a read-only folder, a file size limit or another user.
 */
#include "alibireader.h"
#include "alibirecord.h"
#include "errors.h"
#include "faultfs.h"
#include "guard.h"
#include "link.h"
#include "main.h"
#include "pdfwords.h"
#include "samplerecords.h"
#include "scripteddialogs.h"
#include "simscale.h"
#include "spinedit.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <optional>

using namespace alibi;

using namespace sample;

namespace {

using Files = QMap<QString, QByteArray>;

// Prints to a PDF file instead of asking for a printer.
class PdfDialogs : public ScriptedDialogs {
public:
    // Where every printout goes; the test reads this file back.
    QString pdfFile;
    // The layout and resolution are kept from the last print call so that `readPdf` can place the
    // words once the printer object is gone.
    QPageLayout layout;
    int resolution = 0;
    bool print(QWidget *parent, QPrinter *printer) override
    {
        // The scripted answer decides the outcome, so a cancelled print still returns false; only
        // the output target is changed.
        const bool ok = ScriptedDialogs::print(parent, printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
        layout = printer->pageLayout();
        resolution = printer->resolution();
        return ok;
    }
};

// A monthly file whose last 4 KiB block has room for one more record but not two.
QByteArray nearlyFullBlock()
{
    // 4034 'x' plus CR LF are 4036 bytes, leaving 60 bytes free in the block.
    return QByteArray(4096 - 60 - 2, 'x') + "\r\n";
}

} // namespace

// The record side of the main window: storing what the scale sends, the
// record display, and its printout; the whole read-out against the simulated
// scale on a pty, by the button and unattended.
class TestAlibiRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replies_data();
    void replies();
    void unattendedEnd_data();
    void unattendedEnd();
    void dataWithoutAStartJoinsWhatIsLeft_data();
    void dataWithoutAStartJoinsWhatIsLeft();
    void recordThatCannotBeStored();
    void storingFailsWithItsCause_data();
    void storingFailsWithItsCause();

    void showFile_data();
    void showFile();
    void emptyFileName();
    void monthOfTheWindow();
    void openFileButton();
    void openDialogTakesATypedName();

    void printDisplay();
    void printNothingWhenEmpty();

    void readOut_data();
    void readOut();
    void readOutStopsWhenARecordCannotBeStored();
    void readOutGoesOnCleanlyAfterAFullDisk();
    void unattendedRun();

private:
    [[nodiscard]] bool writeSettings(int mode);
    [[nodiscard]] bool mountWorkFolder(std::optional<faultfs::TinyFs> &fs,
                                       const QByteArray &options);
    void startReader(const QStringList &arguments = {QStringLiteral("T47_mem")});
    TForm1 &form() { return m_reader->Form1(); }
    QStringList display() const;
    void waitForRequests(int count);
    void waitForQuietLink();
    QStringList requests() const;
    QString work(const QString &name) const { return m_work->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<SimScale> m_scale;
    std::unique_ptr<PdfDialogs> m_dialogs;
    std::unique_ptr<AlibiReader> m_reader;
    QString m_oldCurrent;
};

void TestAlibiRecords::init()
{
    // The reader resolves file names against the current folder, so each test makes its temporary
    // folder current and puts the old one back in `cleanup`.
    m_oldCurrent = QDir::currentPath();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir::setCurrent(m_work->path()));
    m_scale = std::make_unique<SimScale>(0);
    // The reader opens port 1 through this variable, so it must be set before `startReader`.
    qputenv("T47_COM1", m_scale->slavePath().toLocal8Bit());
    m_dialogs = std::make_unique<PdfDialogs>();
    m_dialogs->pdfFile = work(QStringLiteral("print.pdf"));
    QVERIFY(writeSettings(0));
}

void TestAlibiRecords::cleanup()
{
    // The reader goes first, so it lets go of the dialogs, the pty and its files before they
    // vanish. The old current folder is restored before `m_work` deletes the folder.
    m_reader.reset();
    m_dialogs.reset();
    m_scale.reset();
    QDir::setCurrent(m_oldCurrent);
    m_work.reset();
}

// Port 1 without parity (a pty takes no parity) in the given framing mode.
bool TestAlibiRecords::writeSettings(int mode)
{
    // The framing mode is the last line; `readOut` and `dataWithoutAStartJoinsWhatIsLeft` rewrite
    // the file with another mode before the reader starts.
    return writeFile(work(QStringLiteral("KORAB.SYS")),
                     "Tarnet\r\nSerielle Schnittstelle\r\n1\r\n9600\r\n8\r\n0\r\n" +
                         QByteArray::number(mode) + "\r\n");
}

void TestAlibiRecords::startReader(const QStringList &arguments)
{
    m_reader = std::make_unique<AlibiReader>(arguments);
    m_reader->start();
    // A set `ExeDir` is taken as the sign that the window has finished starting up.
    QTRY_VERIFY(!form().ExeDir.isEmpty());
    // Startup must raise no message box; if one appears, its text is the failure message.
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messages.value(0).text));
}

QStringList TestAlibiRecords::display() const
{
    const QString text = m_reader->Form1().Memo->toPlainText();
    // An empty memo would split into one empty string, so it is mapped to an empty list to compare
    // equal to `QStringList{}`.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// ----------------------------------------------------------------- replies

void TestAlibiRecords::replies_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<Files>("after");
    QTest::addColumn<QByteArray>("queued");
    QTest::addColumn<QString>("name");

    const QString dec = QStringLiteral("T47_1226.MEM");
    const QString mar = QStringLiteral("T47_0307.MEM");
    const QString err = QString::fromLatin1(kChecksumErrorLine);

    // "400" asks the scale for the next record, and `AlibiName` becomes the month file of the last
    // record stored.
    QTest::newRow("record stored, shown, next asked for")
        << Files{} << QByteArrayList{"40" + kPlain} << QStringList{kPlainShown}
        << Files{{dec, lines({kPlain})}} << QByteArray("400") << dec;
    QTest::newRow("each record to the file of its own month")
        << Files{} << QByteArrayList{"40" + kPlain, "40" + kTare, "40" + kPlain}
        << QStringList{kPlainShown, kTareShown, kPlainShown}
        << Files{{dec, lines({kPlain, kPlain})}, {mar, lines({kTare})}} << QByteArray("400") << dec;
    QTest::newRow("appended to what the file holds")
        << Files{{mar, "earlier\r\n"}} << QByteArrayList{"40" + kTare} << QStringList{kTareShown}
        << Files{{mar, "earlier\r\n" + lines({kTare})}} << QByteArray("400") << mar;
    QTest::newRow("bad checksum stored all the same")
        << Files{} << QByteArrayList{"40" + kBadSum} << QStringList{err}
        << Files{{dec, lines({kBadSum})}} << QByteArray("400") << dec;
    // After the end marker "41" is queued, and the display ends with "Ende".
    QTest::newRow("end marker closes the read-out")
        << Files{} << QByteArrayList{"40" + kPlain, "40E"} << QStringList{kPlainShown, "Ende"}
        << Files{{dec, lines({kPlain})}} << QByteArray("41") << dec;
    // `kText` starts with a letter, so the whole reply is taken as the end marker and nothing is
    // stored.
    QTest::newRow("body beginning with a letter is the end marker")
        << Files{} << QByteArrayList{"40" + kText} << QStringList{"Ende"} << Files{}
        << QByteArray("41") << QString();
    QTest::newRow("bare 40 ends the read-out")
        << Files{} << QByteArrayList{"40"} << QStringList{"Ende"} << Files{} << QByteArray("41")
        << QString();
    // Only 9 characters: the name comes from the one month digit present, and the line is stored
    // even though it fails the checksum.
    QTest::newRow("short body: the name from what it has")
        << Files{} << QByteArrayList{"40000123010"} << QStringList{err}
        << Files{{QStringLiteral("T47_0.MEM"), "000123010\r\n"}} << QByteArray("400")
        << QStringLiteral("T47_0.MEM");
    // These rows queue nothing, change no name and create no file.
    QTest::newRow("41 outside an unattended run")
        << Files{} << QByteArrayList{"41"} << QStringList{} << Files{} << QByteArray() << QString();
    QTest::newRow("neither 40 nor 41") << Files{} << QByteArrayList{"4", "39", "04"}
                                       << QStringList{} << Files{} << QByteArray() << QString();
}

void TestAlibiRecords::replies()
{
    QFETCH(Files, before);
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, shown);
    QFETCH(Files, after);
    QFETCH(QByteArray, queued);
    QFETCH(QString, name);

    // Files are in place before the reader starts, so the append case finds existing content.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(writeFile(work(it.key()), it.value()));
    startReader();
    const QString title = applicationTitle();
    for (const QByteArray &reply : replies) {
        form().handleReply(reply);
    }
    QCOMPARE(display(), shown);
    QCOMPARE(form().link().TxRequest, queued);
    QCOMPARE(form().AlibiName, name);
    QCOMPARE(applicationTitle(), title); // only an unattended run names the record

    // Only the expected `.MEM` files may exist, so a record never creates a file in the wrong
    // month.
    const QStringList present =
        QDir(m_work->path()).entryList({QStringLiteral("*.MEM")}, QDir::Files);
    QCOMPARE(present, QStringList(after.keys()));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(readAll(work(it.key())), it.value());
}

void TestAlibiRecords::unattendedEnd_data()
{
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("autoMode");

    // `AutoMode` 1 is an unattended run before the end marker and 2 after it; only a "41" in mode
    // 2 closes the window.
    QTest::newRow("41 after the end marker ends the program")
        << QByteArrayList{"40" + kPlain, "40E", "41"} << true << 2;
    // `kTare.mid(0, 0)` adds nothing, so the second reply is "40" followed by a body beginning
    // "41"; the row expects it to close the program like a bare "41".
    QTest::newRow("a record beginning 41 after the end marker, too")
        << QByteArrayList{"40E", "40" + kTare.mid(0, 0) + "41" + kPlain.mid(2)} << true << 2;
    QTest::newRow("41 before the end marker does not")
        << QByteArrayList{"40" + kPlain, "41"} << false << 1;
    QTest::newRow("end marker alone waits for the 41") << QByteArrayList{"40E"} << false << 2;
}

void TestAlibiRecords::unattendedEnd()
{
    QFETCH(QByteArrayList, replies);
    QFETCH(bool, closed);
    QFETCH(int, autoMode);

    startReader();
    form().AutoMode = 1;
    for (const QByteArray &reply : replies) {
        form().handleReply(reply);
    }
    QCOMPARE(int(form().AutoMode), autoMode);
    QCOMPARE(form().isVisible(), !closed);
    // Only rows whose first reply carries a record (more than "40E") expect the record's number in
    // the title.
    if (replies.first().size() > 3)
        QCOMPARE(applicationTitle(), QStringLiteral("T47_MEM 000123"));
}

// The read-out takes the reply code off the received frame. Data the scale
// sends on without a start character joins what is left, so its frame end
// does not evaluate the same reply a second time.
void TestAlibiRecords::dataWithoutAStartJoinsWhatIsLeft_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("after a record") << "40" + kPlain << QStringList{kPlainShown} << lines({kPlain});
    QTest::newRow("after the end marker")
        << QByteArray("40E") << QStringList{"Ende"} << QByteArray();
}

void TestAlibiRecords::dataWithoutAStartJoinsWhatIsLeft()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, shown);
    QFETCH(QByteArray, stored);

    writeSettings(2); // bare STX/ETX: the frame ends are not answered
    startReader();
    Link &link = form().link();
    // STX, the frame, ETX, then "1" and another ETX with no STX before it.
    for (const char c : ctl::STX + frame + ctl::ETX + "1" + ctl::ETX)
        link.receive(c);
    QCOMPARE(display(), shown);
    // The reply code "40" was taken off at the first ETX, and the "1" was joined to the rest.
    // Evaluating that buffer again at the second ETX does not repeat the display or the stored
    // line.
    QCOMPARE(link.RxBuf, frame.mid(2) + "1");
    const QString dec = work(QStringLiteral("T47_1226.MEM"));
    // A file that was never created counts as empty, as expected for the end marker row.
    QCOMPARE(QFile::exists(dec) ? readAll(dec) : QByteArray(), stored);
}

void TestAlibiRecords::recordThatCannotBeStored()
{
    // A folder in the way of the monthly file.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("T47_1226.MEM")));
    startReader();
    // The pending request is cleared first, so a request queued by the reply would show in
    // `TxRequest`.
    form().queueRequest(QByteArray());
    guard::run([&] { form().handleReply("40" + kPlain); });

    // One error box naming the file; the record is neither shown nor followed by a request.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().icon, Dialogs::Icon::Error);
    QVERIFY(m_dialogs->messages.first().text.contains(QStringLiteral("T47_1226.MEM")));
    QCOMPARE(display(), QStringList());
    QCOMPARE(form().link().TxRequest, QByteArray());
}

// A small file system over the working folder, which the program then finds
// as its working folder, with the settings in it.
bool TestAlibiRecords::mountWorkFolder(std::optional<faultfs::TinyFs> &fs,
                                       const QByteArray &options)
{
    fs.emplace(m_work->path(), options);
    // When the mount fails, its error is logged and the caller's `QVERIFY` fails.
    if (!fs->isValid()) {
        qWarning("%s", qPrintable(fs->error()));
        return false;
    }
    // The working folder is the one under the mount until it is entered again.
    return QDir::setCurrent(m_work->path()) && writeSettings(0);
}

// A record that cannot be stored is not in its file, not even in part: the
// file holds what it held before that record. The error box names the cause
// and the file, and the next record is not asked for.
void TestAlibiRecords::storingFailsWithItsCause_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<Files>("before");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<Files>("after");
    QTest::addColumn<QString>("message");

    const QString dec = QStringLiteral("T47_1226.MEM");
    const QByteArray block = nearlyFullBlock();

    // The first record fills the 60 free bytes; the second (also December) finds no room.
    QTest::newRow("disk full: record 1 stored, record 2 does not fit")
        << "disk full" << Files{{dec, block}} << QByteArrayList{"40" + kPlain, "40" + kBadSum}
        << QStringList{kPlainShown} << Files{{dec, block + lines({kPlain})}}
        << "Schreibfehler: T47_1226.MEM.";
    // The second record belongs to March, and the full disk leaves no room to create its file.
    QTest::newRow("disk full: no room for a new monthly file")
        << "disk full" << Files{{dec, block}} << QByteArrayList{"40" + kPlain, "40" + kTare}
        << QStringList{kPlainShown} << Files{{dec, block + lines({kPlain})}}
        << "Schreibfehler: T47_0307.MEM.";
    // The limit allows the first record's line with CR LF plus 15 bytes of the next, so the second
    // write breaks off part-way.
    QTest::newRow("size limit: record 2 cut short")
        << "size limit" << Files{{dec, block}} << QByteArrayList{"40" + kPlain, "40" + kBadSum}
        << QStringList{kPlainShown} << Files{{dec, block + lines({kPlain})}}
        << "Schreibfehler: T47_1226.MEM.";
    QTest::newRow("read-only working folder")
        << "read-only" << Files{{dec, block}} << QByteArrayList{"40" + kPlain} << QStringList{}
        << Files{{dec, block}} << "Zugriff verweigert: T47_1226.MEM.";
    QTest::newRow("read-only working folder: a new monthly file")
        << "read-only" << Files{} << QByteArrayList{"40" + kTare} << QStringList{} << Files{}
        << "Zugriff verweigert: T47_0307.MEM.";
    QTest::newRow("no right to make a new monthly file")
        << "user" << Files{} << QByteArrayList{"40" + kTare} << QStringList{} << Files{}
        << "Zugriff verweigert: T47_0307.MEM.";
}

void TestAlibiRecords::storingFailsWithItsCause()
{
    QFETCH(QString, cause);
    QFETCH(Files, before);
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, shown);
    QFETCH(Files, after);
    QFETCH(QString, message);

    std::optional<faultfs::TinyFs> fs;
    // The size limit needs no mount and works on the plain temporary folder; the others mount 16
    // KiB for the full disk, or 64 KiB with mode 755 for the read-only and user cases.
    if (cause == QLatin1String("size limit"))
        QVERIFY(QDir::setCurrent(m_work->path()));
    else
        QVERIFY(mountWorkFolder(fs, cause == QLatin1String("disk full") ? "size=16k"
                                                                        : "size=64k,mode=755"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(writeFile(work(it.key()), it.value()));
    startReader();

    {
        // These live only inside this block, so the size limit and the other user end before the
        // checks below read files and list the folder.
        std::optional<faultfs::FileSizeLimit> limit;
        std::optional<faultfs::AsUser> user;
        if (cause == QLatin1String("disk full"))
            QVERIFY(fs->fill());
        else if (cause == QLatin1String("read-only"))
            QVERIFY(fs->setReadOnly(true));
        else if (cause == QLatin1String("user"))
            user.emplace();
        else // room for one more record and a third of the next
            limit.emplace(before.first().size() + kPlain.size() + 2 + 15);
        for (const QByteArray &reply : replies) {
            form().queueRequest(QByteArray()); // the link has taken what was asked for
            guard::run([&] { form().handleReply(reply); });
        }
    }

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().icon, Dialogs::Icon::Error);
    QCOMPARE(m_dialogs->messages.first().text, message);
    QCOMPARE(display(), shown);
    QCOMPARE(form().link().TxRequest, QByteArray());
    // Hidden files are listed too; the settings file and `.filler` are removed from the list
    // because neither is a record file.
    QStringList present = QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden);
    present.removeAll(QStringLiteral("KORAB.SYS"));
    present.removeAll(QStringLiteral(".filler"));
    QCOMPARE(present, QStringList(after.keys()));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(readAll(work(it.key())), it.value());
}

// ----------------------------------------------------------------- display

void TestAlibiRecords::showFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file at all
    QTest::addColumn<QStringList>("shown");

    const QString err = QString::fromLatin1(kChecksumErrorLine);
    QTest::newRow("missing file") << QByteArray("<none>") << QStringList{"Keine Daten vorhanden!"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("records, CR LF")
        << lines({kPlain, kText, kBadSum}) << QStringList{kPlainShown, kTextShown, err};
    QTest::newRow("LF alone, no end after the last")
        << kPlain + "\n" + kTare << QStringList{kPlainShown, kTareShown};
    QTest::newRow("Ctrl-Z ends the file")
        << kPlain + "\r\n\x1a" + kTare << QStringList{kPlainShown};
    // Each empty line is a line that fails the checksum; the final CR LF opens no third line.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList{err, err};
    // One line of 1 MiB with no line end still gives exactly one error line.
    QTest::newRow("one very long line") << QByteArray(1 << 20, '7') << QStringList{err};
    // Records whose text column (15 characters) carries code page 1252 and
    // control characters, each at another place in the line.
    const auto withText = [](const QByteArray &text) {
        // 38 body characters plus 15 of text make 53, and the five-digit zero-padded checksum
        // makes the record pass.
        const QByteArray body = kPlain.left(38) + text;
        return body + QByteArray::number(Crc_Line(body)).rightJustified(5, '0');
    };
    const QChar bad = QChar::ReplacementCharacter;
    // 0x80 is expected as the euro sign and 0x9f as Ÿ, and 0x81 and 0x8d as U+0081 and U+008D.
    // 0x01, tab and 0x1f each become U+FFFD.
    QTest::newRow("code page 1252 and control characters in the text")
        << lines({withText("Preis \x80 5,00 EU"), kPlain, withText("\x01Tab\tEnde\x1f  ok!"),
                  withText("\x9f\x81\x8d\xe4\xff rest 1234")})
        << QStringList{QString::fromUtf16(u"Preis \u20ac 5,00 EU") + kPlainShown, kPlainShown,
                       QString(bad) + "Tab" + bad + "Ende" + bad + "  ok!" + kPlainShown,
                       QString::fromUtf16(u"\u0178\u0081\u008d\u00e4\u00ff rest 1234") +
                           kPlainShown};
    // A lone control character, wherever it falls among the eight-byte steps
    // the check takes, is still marked.
    for (const int place : {0, 7, 8, 14}) {
        QByteArray text(15, 'x');
        text[place] = '\x02';
        QString text16(15, QLatin1Char('x'));
        text16[place] = bad;
        QTest::addRow("lone control character at %d", place)
            << lines({kPlain, withText(text)}) << QStringList{kPlainShown, text16 + kPlainShown};
    }
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 17) % 256 == 0x1a ? 0 : (i * 131 + 17) % 256);
    QTest::newRow("binary garbage") << garbage << QStringList();
}

void TestAlibiRecords::showFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, shown);

    startReader();
    const QString file = work(QStringLiteral("some.mem"));
    if (content != "<none>")
        QVERIFY(writeFile(file, content));
    // The leftover line must disappear, because showing a file replaces the display.
    form().Memo->appendPlainText(QStringLiteral("left from before"));
    form().ShowAlibi(file);

    QCOMPARE(form().PanFile->text(), file);
    if (QTest::currentDataTag() == QLatin1String("binary garbage")) {
        // One display line for every line of the file, whatever it holds.
        QCOMPARE(display().size(), int(content.count('\n')) + (content.endsWith('\n') ? 0 : 1));
        return;
    }
    QCOMPARE(display(), shown);
}

void TestAlibiRecords::emptyFileName()
{
    // The FTP window passes an empty name when its target field is empty.
    startReader();
    // An empty name clears the path panel and shows the no-data line.
    form().PanFile->setText(QStringLiteral("before"));
    form().ShowAlibi(QString());
    QCOMPARE(form().PanFile->text(), QString());
    QCOMPARE(display(), QStringList{QStringLiteral("Keine Daten vorhanden!")});
}

void TestAlibiRecords::monthOfTheWindow()
{
    startReader();
    QCOMPARE(form().ExeDir, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The month's file is looked for in the program folder, not the working folder.
    QTemporaryDir programDir;
    // March exists only in the program folder and December 2099 only in the working folder, so the
    // second case must find nothing.
    form().ExeDir = programDir.path() + QLatin1Char('/');
    QVERIFY(writeFile(programDir.filePath(QStringLiteral("T47_0307.MEM")), lines({kTare})));
    QVERIFY(writeFile(work(QStringLiteral("T47_1299.MEM")), lines({kPlain})));

    struct Case {
        int month, year;
        QString file;
        QStringList shown;
    };
    const QList<Case> cases{
        {3, 2007, QStringLiteral("T47_0307.MEM"), {kTareShown}},
        {12, 2099, QStringLiteral("T47_1299.MEM"), {QStringLiteral("Keine Daten vorhanden!")}},
    };
    for (const Case &c : cases) {
        form().SpinEdit1->setValue(c.month);
        form().SpinEdit2->setValue(c.year);
        form().BShow->click();
        // The name shown is the program folder plus the month file, whether or not the file
        // exists.
        QCOMPARE(form().AlibiName, form().ExeDir + c.file);
        QCOMPARE(form().PanFile->text(), form().AlibiName);
        QCOMPARE(display(), c.shown);
    }
}

void TestAlibiRecords::openFileButton()
{
    startReader();
    const QString file = work(QStringLiteral("chosen.mem"));
    QVERIFY(writeFile(file, lines({kPreset})));
    // The first click gets the file; the second gets an empty answer, which acts as a cancel.
    m_dialogs->openAnswers << file << QString();

    form().SpeedButton1->click();
    QCOMPARE(m_dialogs->openRequests.size(), 1);
    const FileDialogRequest &asked = m_dialogs->openRequests.first();
    QCOMPARE(asked.filter, QStringLiteral("Alibispeicher (*.mem)|*.MEM"));
    QCOMPARE(asked.title, QStringLiteral("Alibispeicher-Datei wählen"));
    QCOMPARE(asked.fileName, QStringLiteral("*.MEM"));
    QCOMPARE(asked.defaultExt, QStringLiteral("MEM"));
    QCOMPARE(form().AlibiName, file);
    QCOMPARE(display(), QStringList{kPresetShown});

    // Cancelled: nothing changes.
    form().SpeedButton1->click();
    QCOMPARE(m_dialogs->openRequests.size(), 2);
    QCOMPARE(form().AlibiName, file);
    QCOMPARE(display(), QStringList{kPresetShown});
}

// The platform's own open dialog: a name typed there that names no file is
// taken like any other, and the display says there is nothing to show.
void TestAlibiRecords::openDialogTakesATypedName()
{
    startReader();
    // With no scripted dialogs installed, the real modal `QFileDialog` opens, so a timer drives it
    // from inside its event loop.
    Dialogs::install(nullptr);
    const QString typed = work(QStringLiteral("missing.MEM"));
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->accept(); // the dialog would not take the name
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The property marks a dialog already filled in. Finding it again means the name was
            // refused, so the dialog is closed to end the test.
            if (dialog->property("typed").toBool()) {
                dialog->reject(); // still open: give up
            } else {
                dialog->setProperty("typed", true);
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(typed);
                // As the OK button does; queued, so a complaint box it may
                // raise meets this timer again.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        }
    });
    driver.start();
    form().SpeedButton1->click();
    driver.stop();
    // The scripted dialogs are put back for the checks and for `cleanup`.
    Dialogs::install(m_dialogs.get());
    QCOMPARE(form().AlibiName, typed);
    QCOMPARE(form().PanFile->text(), typed);
    QCOMPARE(display(), QStringList{QStringLiteral("Keine Daten vorhanden!")});
}

// ----------------------------------------------------------------- printing

void TestAlibiRecords::printDisplay()
{
    startReader();
    const QString file = work(QStringLiteral("T47_0307.MEM"));
    QVERIFY(writeFile(file, lines({kTare, kBadSum})));
    form().ShowAlibi(file);
    // Set after showing the file, so the printout's title and bracketed header must come from
    // `AlibiName` and not from the file shown.
    form().AlibiName = QStringLiteral("MODUL.MEM"); // as after a download from the module

    // The first print is cancelled and must write no PDF; the second is accepted.
    m_dialogs->printAnswers << false << true;
    form().BPrint->click();
    QCOMPARE(m_dialogs->printRequests, 1);
    QVERIFY(!QFile::exists(m_dialogs->pdfFile));

    form().BPrint->click();
    QCOMPARE(m_dialogs->printRequests, 2);
    const PdfContent pdf = readPdf(m_dialogs->pdfFile, m_dialogs->layout, m_dialogs->resolution);
    QCOMPARE(pdf.pages, 1);
    QCOMPARE(pdf.title, QStringLiteral("MODUL.MEM"));
    QVERIFY(pdf.find(QStringLiteral("[MODUL.MEM]")));
    const PdfWord *first = pdf.find(QStringLiteral("#000124"));
    const PdfWord *second = pdf.find(QStringLiteral("Checksum-Error"));
    QVERIFY(first && second);
    // The first record line sits 150 units down, as in the printout tests.
    QVERIFY(qAbs(first->y - 150) < 3);
    QVERIFY(second->y > first->y + 5);
}

void TestAlibiRecords::printNothingWhenEmpty()
{
    startReader();
    m_dialogs->printAnswers << true;
    form().BPrint->click();
    // With an empty display the print dialog is never asked for, so the queued answer stays
    // unused.
    QCOMPARE(m_dialogs->printRequests, 0);
    QVERIFY(!QFile::exists(m_dialogs->pdfFile));
}

// ----------------------------------------------------------------- read-out

void TestAlibiRecords::waitForRequests(int count)
{
    // The read-out runs over a real pty and timers, so the wait is up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_scale->requests().size() >= count, 20000);
}

// The link has counted down the quiet time after the last character it
// received and had a tick more in which to take a queued request.
void TestAlibiRecords::waitForQuietLink()
{
    QSignalSpy ticks(form().Timer1, &QTimer::timeout);
    // More than `kQuietAfterData` + 1 ticks of the window's timer: the quiet count has run out,
    // and one more tick has passed in which a queued request would have gone out.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > Link::kQuietAfterData + 1, 20000);
}

QStringList TestAlibiRecords::requests() const
{
    QStringList got;
    for (const QByteArray &r : m_scale->requests())
        got << QString::fromLatin1(r);
    return got;
}

void TestAlibiRecords::readOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("STX/ETX with DLE") << 0;
    QTest::newRow("SOH/EOT with ENQ/ACK") << 1;
    QTest::newRow("bare STX/ETX") << 2;
}

void TestAlibiRecords::readOut()
{
    QFETCH(int, mode);
    QVERIFY(writeSettings(mode));
    // The scale and the reader must frame in the same mode.
    m_scale->setMode(mode);
    m_scale->records = {kPlain, kTare, kBadSum, kPlain};
    startReader();

    // Every record is on disk by the time the next one is asked for.
    QList<int> storedAtRequest;
    // At each "400" the lines in all month files are counted. {1, 2, 3, 4} means each record was
    // on disk before the next one was asked for.
    connect(m_scale.get(), &SimScale::requestReceived, this, [&](const QByteArray &request) {
        if (request != "400")
            return;
        int stored = 0;
        for (const QString &f : QDir(m_work->path()).entryList({QStringLiteral("*.MEM")}))
            stored += int(readAll(work(f)).count('\n'));
        storedAtRequest << stored;
    });

    form().Memo->appendPlainText(QStringLiteral("left from before"));
    form().BSer->click();
    waitForRequests(6);
    QCOMPARE(storedAtRequest, (QList<int>{1, 2, 3, 4}));
    // "401" starts the read-out, a "400" follows each of the four records, and "41" answers the
    // end marker.
    QCOMPARE(requests(), (QStringList{"401", "400", "400", "400", "400", "41"}));
    QTRY_COMPARE(display(),
                 (QStringList{kPlainShown, kTareShown, QString::fromLatin1(kChecksumErrorLine),
                              kPlainShown, QStringLiteral("Ende")}));
    QCOMPARE(readAll(work(QStringLiteral("T47_1226.MEM"))), lines({kPlain, kBadSum, kPlain}));
    QCOMPARE(readAll(work(QStringLiteral("T47_0307.MEM"))), lines({kTare}));
    // The scale's answer to "41" has been evaluated, and nothing follows it.
    QTRY_COMPARE(form().rxBuf(), QByteArray("41"));
    waitForQuietLink();
    QVERIFY(form().isVisible()); // a read-out by the button leaves the program open
    // A `ComState` of 0 and an empty request mean the link is idle after the read-out.
    QCOMPARE(int(form().link().ComState), 0);
    QCOMPARE(form().link().TxRequest, QByteArray());
    QCOMPARE(m_scale->requests().size(), 6);
}

void TestAlibiRecords::readOutStopsWhenARecordCannotBeStored()
{
    // A folder blocks the March file, so the second record (`kTare`) cannot be stored.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("T47_0307.MEM")));
    m_scale->records = {kPlain, kTare, kPlain};
    startReader();
    form().BSer->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 1, 20000);
    waitForQuietLink();
    QCOMPARE(int(form().link().ComState), 0);
    QCOMPARE(form().link().TxRequest, QByteArray());
    // No "400" follows the failed record.
    QCOMPARE(requests(), (QStringList{"401", "400"}));
    QCOMPARE(display(), QStringList{kPlainShown});
    QCOMPARE(readAll(work(QStringLiteral("T47_1226.MEM"))), lines({kPlain}));
}

// The disk fills up part-way through a read-out: the record that does not fit
// leaves no trace in its file and the read-out stops there. Once there is room
// again, the next read-out stores every record as a line of its own.
void TestAlibiRecords::readOutGoesOnCleanlyAfterAFullDisk()
{
    std::optional<faultfs::TinyFs> fs;
    QVERIFY(mountWorkFolder(fs, "size=16k"));
    const QString dec = work(QStringLiteral("T47_1226.MEM"));
    const QByteArray block = nearlyFullBlock();
    QVERIFY(writeFile(dec, block));
    QVERIFY(fs->fill());
    // `kPlain` fits in the block's 60 free bytes; `kBadSum`, also December, then finds the disk
    // full.
    m_scale->records = {kPlain, kBadSum, kTare};
    startReader();

    form().BSer->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 1, 20000);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("Schreibfehler: T47_1226.MEM."));
    QCOMPARE(form().link().TxRequest, QByteArray()); // the read-out stops: nothing asked for
    QCOMPARE(requests(), (QStringList{"401", "400"}));
    QCOMPARE(display(), QStringList{kPlainShown});
    QCOMPARE(readAll(dec), block + lines({kPlain}));

    fs->freeSpace();
    m_dialogs->messages.clear();
    // "401" starts the scale's records from the beginning again, so `kPlain` is stored a second
    // time, after `block`.
    form().BSer->click();
    waitForRequests(7);
    QCOMPARE(requests(), (QStringList{"401", "400", "401", "400", "400", "400", "41"}));
    QTRY_COMPARE(display(), (QStringList{kPlainShown, QString::fromLatin1(kChecksumErrorLine),
                                         kTareShown, QStringLiteral("Ende")}));
    // `kPlain` appears twice: once from each read-out.
    QCOMPARE(readAll(dec), block + lines({kPlain, kPlain, kBadSum}));
    QCOMPARE(readAll(work(QStringLiteral("T47_0307.MEM"))), lines({kTare}));
    // After the space is freed, the second read-out raises no message.
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestAlibiRecords::unattendedRun()
{
    m_scale->records = {kPlain, kTare, kPreset};
    // The program runs as its own process with "/a". It inherits `T47_COM1` from `init` and the
    // working folder holding the settings, and must end by itself with exit code 0.
    QProcess program;
    program.setWorkingDirectory(m_work->path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("VQD_BIN_DIR") + QStringLiteral("/T47_mem"),
                  {QStringLiteral("/a")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 30000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QCOMPARE(requests(), (QStringList{"401", "400", "400", "400", "41"}));
    QCOMPARE(readAll(work(QStringLiteral("T47_1226.MEM"))), lines({kPlain}));
    QCOMPARE(readAll(work(QStringLiteral("T47_0307.MEM"))), lines({kTare}));
    // `kPreset` belongs to a third month, so each of the three records lands in a file of its own.
    QCOMPARE(readAll(work(QStringLiteral("T47_0106.MEM"))), lines({kPreset}));
}

QTEST_MAIN(TestAlibiRecords)
#include "tst_alibirecords.moc"
