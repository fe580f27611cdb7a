/*
 * Checks TextFile, a line-oriented text file opened by reset for reading, append for adding and
 * rewrite for replacing, whose lines end in CR LF and whose failures raise InOutError with a
 * number and a German text followed by the file's name. It also checks pascalVal and the scanner
 * scanVal. Most slots write a fixture with writeFile into one temporary folder, open it through
 * TextFile, and compare what is read, raised or left on disk. The fault slots mount a small
 * filesystem through faultfs, may act as another user or cap the file size, and then require that
 * a failed opening or write leaves the old content and the folder's entries exactly as they were.
 */
#include "errors.h"
#include "faultfs.h"
#include "testfiles.h"
#include "textfile.h"
#include "valscan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record line; with its CR LF it takes 45 bytes of a file.
const QByteArray kLine = "00012317122026143005  12.50kg   0.00  23392";
// kLine has 43 characters, and the CR LF that writeLine adds makes 45.
constexpr int kLineBytes = 45;
// A file whose last 4 KiB block has room for one such line but not two.
const QByteArray kNearlyFullBlock = QByteArray(4096 - 60 - 2, 'x') + "\r\n";

// The file holds the content, with the rights given; false when it can't.
[[nodiscard]] bool put(const QString &path, const QByteArray &content,
                       QFile::Permissions rights = {})
{
    // writeFile comes from testfiles.h. Empty rights leave the permissions writeFile gave, and the
    // result is false if either step fails.
    return writeFile(path, content) && (!rights || QFile::setPermissions(path, rights));
}

// Everything a folder holds, hidden names too: a failed write leaves nothing behind.
QStringList entries(const QString &folder)
{
    // The list is sorted by name and includes hidden and system entries, so any temporary file a
    // failed write leaves behind changes it.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A fresh folder that an ordinary user may look into.
std::unique_ptr<QTemporaryDir> openFolder()
{
    // QTemporaryDir folders are created readable by their owner only. Mode 0755 lets the user that
    // AsUser switches to enter the folder. An invalid folder is returned as it is, and callers
    // check isValid.
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid())
        ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
    return dir;
}

// Any step other than reset or append is taken as rewrite.
void runStep(TextFile &f, const QString &step)
{
    if (step == QLatin1String("reset"))
        f.reset();
    else if (step == QLatin1String("append"))
        f.append();
    else
        f.rewrite();
}

} // namespace

// m_dir lives as long as the test object, so f.txt is shared by the slots, and each slot writes
// its own content first.
class TstTextFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The test file, holding the content; false when it can't be written.
    [[nodiscard]] bool write(const QByteArray &content) { return writeFile(file(), content); }
    QString file() const { return m_dir.filePath(QStringLiteral("f.txt")); }

private slots:
    void val_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << QByteArray("9600") << true << 9600;
        QTest::newRow("plus") << QByteArray("+7") << true << 7;
        QTest::newRow("minus") << QByteArray("-1") << true << -1;
        // $2580 is hex: 2*4096 + 5*256 + 8*16 + 0 = 9600.
        QTest::newRow("dollar") << QByteArray("$2580") << true << 9600;
        QTest::newRow("x") << QByteArray("x1f") << true << 31;
        QTest::newRow("X") << QByteArray("XFF") << true << 255;
        QTest::newRow("0x") << QByteArray("0x10") << true << 16;
        QTest::newRow("0X") << QByteArray("0X10") << true << 16;
        QTest::newRow("negative hex") << QByteArray("-$10") << true << -16;
        QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
        // int(0x80000000u) is the lowest int, -2147483648, which decimal reaches only with the
        // minus sign.
        QTest::newRow("min") << QByteArray("-2147483648") << true << int(0x80000000u);
        // In hex the full 32-bit pattern is taken as two's complement, so $FFFFFFFF gives -1,
        // while decimal 2147483648 is refused in the row below.
        QTest::newRow("full hex pattern") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("leading zeros")
            << QByteArray("0000000000000000000000000000019") << true << 19;
        QTest::newRow("above max") << QByteArray("2147483648") << false << 0;
        QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << false << 0;
        QTest::newRow("word after digits") << QByteArray("9600baud") << false << 0;
        QTest::newRow("letters") << QByteArray("COM1") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        QTest::newRow("dollar only") << QByteArray("$") << false << 0;
        QTest::newRow("bad hex digit") << QByteArray("$12G") << false << 0;
        QTest::newRow("double sign") << QByteArray("+-1") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
    }
    void val()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // v starts at a value no row expects, so a success row cannot pass on a leftover value.
        // After a failure, v is not checked.
        qint32 v = 12345;
        QCOMPARE(pascalVal(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // The one scanner under both Val rules: where it stops, and a value beyond
    // 64 bits marked as such while it wraps.
    void scanVal_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("digits");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<quint64>("magnitude");
        QTest::addColumn<bool>("overflow");
        // stop is the index of the first character not consumed. In "+0xAfg" the sign, the prefix
        // and two hex digits take indexes 0 to 4, and 'g' stops the scan at 5.
        QTest::newRow("all digits")
            << QByteArray("-9600") << 5 << true << true << quint64(9600) << false;
        QTest::newRow("stops at a letter")
            << QByteArray("96k0") << 2 << true << false << quint64(96) << false;
        QTest::newRow("hex stops at g")
            << QByteArray("+0xAfg") << 5 << true << false << quint64(0xAF) << false;
        // The prefix is consumed but no digit follows, so digits is false and the scan stops at
        // the blank, index 1.
        QTest::newRow("prefix without digits")
            << QByteArray("$ 1") << 1 << false << false << quint64(0) << false;
        QTest::newRow("blank is no digit")
            << QByteArray(" 1") << 0 << false << false << quint64(0) << false;
        QTest::newRow("64 bits full") << QByteArray("18446744073709551615") << 20 << true << false
                                      << quint64(18446744073709551615ull) << false;
        // One above 2^64 - 1 wraps to 0 with overflow set.
        QTest::newRow("one more wraps")
            << QByteArray("18446744073709551616") << 20 << true << false << quint64(0) << true;
        // Seventeen hex digits after '$' stop the scan at index 18. Shifting in the sixteen
        // trailing F digits leaves the low 64 bits all ones, while the leading 1 is pushed out and
        // marks the overflow.
        QTest::newRow("17 hex digits") << QByteArray("$1FFFFFFFFFFFFFFFF") << 18 << true << false
                                       << quint64(0xFFFFFFFFFFFFFFFFull) << true;
    }
    void scanVal()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, stop);
        QFETCH(bool, digits);
        QFETCH(bool, negative);
        QFETCH(quint64, magnitude);
        QFETCH(bool, overflow);
        const ValScan s = ::scanVal(text);
        QCOMPARE(s.stop, qsizetype(stop));
        QCOMPARE(s.digits, digits);
        QCOMPARE(s.negative, negative);
        QCOMPARE(s.magnitude, magnitude);
        QCOMPARE(s.overflow, overflow);
    }

    // Integers read from a file: skipping, end of file, the 32-character cap,
    // and what readLn leaves behind.
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<int>>("values"); // read with readInteger + readLn each
        QTest::addColumn<int>("failsAt");       // index that raises 106, or -1
        QTest::newRow("lines") << QByteArray("1\r\n2\n3") << QList<int>{1, 2, 3} << -1;
        QTest::newRow("blank lines and tabs")
            << QByteArray("\r\n\r\n \t5\r\n\n\n6  trailing words\r\n") << QList<int>{5, 6} << -1;
        // After the last line, every further readInteger gives 0 without an error.
        QTest::newRow("end of file reads 0") << QByteArray("4\r\n") << QList<int>{4, 0, 0} << -1;
        // 0x1A ends the file where it stands, so the "5" after it is never read, and the second
        // value is the end-of-file 0.
        QTest::newRow("ctrl-z ends the file") << QByteArray("4\r\n\x1a"
                                                            "5\r\n")
                                              << QList<int>{4, 0} << -1;
        QTest::newRow("control chars skipped") << QByteArray("\x01\x02 8") << QList<int>{8} << -1;
        // The second value, "COM1", raises 106; the 0 listed for it is never compared.
        QTest::newRow("non-number") << QByteArray("1\r\nCOM1\r\n") << QList<int>{1, 0} << 1;
        QTest::newRow("number glued to word") << QByteArray("9600baud\r\n") << QList<int>{0} << 0;
        // Only the first 32 of the 33 characters are taken. Thirty-one zeros and '1' give 1, and
        // the readLn after it drops the '7'.
        QTest::newRow("33 characters are cut to 32")
            << QByteArray("000000000000000000000000000000017\r\n") << QList<int>{1} << -1;
    }
    void readInteger()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<int>, values);
        QFETCH(int, failsAt);
        QVERIFY(write(content));
        TextFile f(file());
        f.reset();
        for (int i = 0; i < values.size(); ++i) {
            // At the failing index the slot checks the code and text, then returns and leaves the
            // rest of the row unread.
            if (i == failsAt) {
                try {
                    f.readInteger();
                    QFAIL("no error raised");
                } catch (const InOutError &e) {
                    QCOMPARE(e.code(), 106);
                    QCOMPARE(e.message(), QStringLiteral("Ungültige numerische Eingabe"));
                }
                return;
            }
            QCOMPARE(f.readInteger(), values[i]);
            // readLn drops what is left of the line, such as "  trailing words", before the next
            // read.
            f.readLn();
        }
        f.close();
    }

    void readLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Rows use maxLen -1 for no cap.
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("crlf and lf")
            << QByteArray("ab\r\ncd\nef") << -1 << QList<QByteArray>{"ab", "cd", "ef"};
        QTest::newRow("empty lines count")
            << QByteArray("\r\n\nx\r\n") << -1 << QList<QByteArray>{"", "", "x"};
        // A cap of 16 returns the first 16 characters and drops "XYZ", yet the next line still
        // starts after the CR LF.
        QTest::newRow("cap skips the rest") << QByteArray("0123456789abcdefXYZ\r\nnext\r\n") << 16
                                            << QList<QByteArray>{"0123456789abcdef", "next"};
        // Only LF ends a line, and a CR just before it is dropped; a CR anywhere else is kept as
        // text.
        QTest::newRow("bare cr is text")
            << QByteArray("a\rb\r\n") << -1 << QList<QByteArray>{"a\rb"};
        QTest::newRow("8-bit bytes kept")
            << QByteArray("\xe4\xfc\x7f\r\n") << -1 << QList<QByteArray>{"\xe4\xfc\x7f"};
        // Ctrl-Z ends the file in the middle of a line, so "ab" is the last line and eof is
        // reached before "cd".
        QTest::newRow("ctrl-z in a line") << QByteArray("ab\x1a"
                                                        "cd\r\nef\r\n")
                                          << -1 << QList<QByteArray>{"ab"};
    }
    void readLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, maxLen);
        QFETCH(QList<QByteArray>, lines);
        QVERIFY(write(content));
        TextFile f(file());
        f.reset();
        QList<QByteArray> got;
        // eof is checked before each read, so a file that ends without a line break still yields
        // its last line, as "ef" shows.
        while (!f.eof())
            got << f.readLine(maxLen);
        QCOMPARE(got, lines);
        QCOMPARE(f.readLine(), QByteArray()); // at the end: empty, no error
        f.close();
    }

    void writeAndAppend()
    {
        const QString path = m_dir.filePath(QStringLiteral("w.MEM"));
        // The file must be missing for the first append.
        QFile::remove(path);
        TextFile f(path);
        try {
            // Appending needs an existing file, so a missing one raises 2.
            f.append();
            QFAIL("append to a missing file must raise");
        } catch (const InOutError &e) {
            QCOMPARE(e.code(), 2);
        }
        // rewrite creates the file, and each writeLine adds CR LF. The following append writes
        // after the existing content and keeps the byte 0xE4 as given.
        f.rewrite();
        f.writeLine("one");
        f.close();
        f.append();
        f.writeLine("two\xe4");
        f.close();
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("one\r\ntwo\xe4\r\n"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("code");
        QTest::newRow("reset missing") << "reset missing" << 2;
        QTest::newRow("reset folder") << "reset folder" << 5;
        QTest::newRow("read closed") << "read closed" << 103;
        QTest::newRow("close closed") << "close closed" << 103;
        QTest::newRow("read output") << "read output" << 104;
        QTest::newRow("write input") << "write input" << 105;
        QTest::newRow("rewrite in missing folder") << "rewrite nofolder" << 3;
    }
    void errors()
    {
        QFETCH(QString, step);
        QFETCH(int, code);
        // f.txt must exist for the steps that open or read it, so that their error comes from the
        // state of the file object, not from a missing file.
        QVERIFY(write("1\r\n"));
        const QString existing = file();
        // assign only sets the name. As the "read closed" row shows, the file is not open until
        // reset, append or rewrite.
        TextFile f;
        try {
            if (step == "reset missing") {
                f.assign(m_dir.filePath("none.txt"));
                f.reset();
            } else if (step == "reset folder") {
                f.assign(m_dir.path());
                f.reset();
            } else if (step == "read closed") {
                f.assign(existing);
                f.readLine();
            } else if (step == "close closed") {
                f.assign(existing);
                f.close();
            } else if (step == "read output") {
                f.assign(m_dir.filePath("out.txt"));
                f.rewrite();
                f.readInteger();
            } else if (step == "write input") {
                f.assign(existing);
                f.reset();
                f.writeLine("x");
            } else if (step == "rewrite nofolder") {
                f.assign(m_dir.filePath("no/such/dir/x.txt"));
                f.rewrite();
            }
            // Reached only if the step raised nothing.
            QFAIL("no error raised");
        } catch (const InOutError &e) {
            QCOMPARE(e.code(), code);
        }
    }

    // The error number and its text follow the system's cause of a failed opening.
    void openingFailsWithItsCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("target"); // within the folder that holds "f.txt"
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString missing = QStringLiteral("Datei nicht gefunden");
        const QString noPath = QStringLiteral("Pfad nicht gefunden");
        const QString denied = QStringLiteral("Zugriff verweigert");
        // Each cause is paired with a number and text: 2 with "Datei nicht gefunden" for a missing
        // file, 3 with "Pfad nicht gefunden" for a missing folder on the way, and 5 with "Zugriff
        // verweigert" for refused access.
        QTest::newRow("reset, no such file") << ""
                                             << "reset"
                                             << "new.txt" << 2 << missing;
        QTest::newRow("append, no such file") << ""
                                              << "append"
                                              << "new.txt" << 2 << missing;
        QTest::newRow("reset, no such folder") << ""
                                               << "reset"
                                               << "no/x.txt" << 3 << noPath;
        QTest::newRow("append, no such folder") << ""
                                                << "append"
                                                << "no/x.txt" << 3 << noPath;
        QTest::newRow("rewrite, no such folder") << ""
                                                 << "rewrite"
                                                 << "no/x.txt" << 3 << noPath;
        // A plain file where a folder should be counts as a missing path, 3, not as a missing
        // file.
        QTest::newRow("rewrite, a file where the folder should be") << ""
                                                                    << "rewrite"
                                                                    << "f.txt/x.txt" << 3 << noPath;
        // "." names the folder itself, and rewriting it is refused as access, 5.
        QTest::newRow("rewrite a folder") << ""
                                          << "rewrite"
                                          << "." << 5 << denied;
        // On the read-only mount, writing is refused as access, whether the file is new or already
        // exists.
        QTest::newRow("rewrite a new file, read-only mount") << "read-only"
                                                             << "rewrite"
                                                             << "new.txt" << 5 << denied;
        QTest::newRow("rewrite a file, read-only mount") << "read-only"
                                                         << "rewrite"
                                                         << "f.txt" << 5 << denied;
        QTest::newRow("append, read-only mount") << "read-only"
                                                 << "append"
                                                 << "f.txt" << 5 << denied;
        // As the other user, the root-owned 0755 folder allows no new entry, and f.txt gives
        // others no rights, so even reset is refused with 5.
        QTest::newRow("rewrite a new file, folder without rights") << "user"
                                                                   << "rewrite"
                                                                   << "new.txt" << 5 << denied;
        QTest::newRow("rewrite a file without rights") << "user"
                                                       << "rewrite"
                                                       << "f.txt" << 5 << denied;
        QTest::newRow("append without rights") << "user"
                                               << "append"
                                               << "f.txt" << 5 << denied;
        QTest::newRow("reset without rights") << "user"
                                              << "reset"
                                              << "f.txt" << 5 << denied;
        QTest::newRow("rewrite a new file, no file left to make")
            << "no inode"
            << "rewrite"
            << "new.txt" << 101 << QStringLiteral("Schreibfehler");
    }
    void openingFailsWithItsCause()
    {
        QFETCH(QString, cause);
        QFETCH(QString, step);
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(QString, text);
        const auto dir = openFolder();
        QVERIFY(dir->isValid());
        // The folder is root's and open to look into; the file only to root and its group.
        faultfs::TinyFs fs(dir->path(), cause == QLatin1String("no inode")
                                            ? QByteArray("size=64k,mode=755,nr_inodes=2")
                                            : QByteArray("size=64k,mode=755"));
        // The mount must work, and its error text says why if it does not.
        QVERIFY2(fs.isValid(), qPrintable(fs.error()));
        const QString existing = dir->filePath(QStringLiteral("f.txt"));
        // f.txt gets read and write for owner and group only, so the other user has no right to it
        // at all.
        QVERIFY(put(existing, "old\r\n",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
        // The mount is made read-only after f.txt is in place, so the file exists for the
        // read-only rows.
        if (cause == QLatin1String("read-only"))
            QVERIFY(fs.setReadOnly(true));
        // The listing is taken after the setup, so any entry a failed step adds or removes shows
        // as a difference.
        const QStringList before = entries(dir->path());

        const QString name = dir->filePath(target);
        TextFile f(name);
        // raised outlives the block, so the checks run after the AsUser switch has ended, as the
        // original user, who can still read f.txt.
        std::optional<InOutError> raised;
        {
            std::optional<faultfs::AsUser> user;
            if (cause == QLatin1String("user"))
                user.emplace();
            try {
                runStep(f, step);
            } catch (const InOutError &e) {
                raised = e;
            }
        }
        QVERIFY2(raised, "no error raised");
        QCOMPARE(raised->code(), code);
        // The message is the cause's text, then ": ", then the full name as given to TextFile.
        QCOMPARE(raised->message(), text + QStringLiteral(": ") + name);
        // f.txt keeps its content even in the rows where it was the target itself.
        QCOMPARE(readAll(existing), QByteArray("old\r\n"));
        QCOMPARE(entries(dir->path()), before);
    }

    // A line that does not fit (a full disk, a file-size limit) is not in the
    // file: appending leaves the lines before it, a rewrite the old file. Once
    // the fault is gone, writing goes on from a clean file.
    void failedWriteLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QByteArray>("before"); // "<missing>": no file
        QTest::addColumn<int>("failsAt");       // of two lines written
        QTest::addColumn<QByteArray>("after");
        const QByteArray line = kLine + "\r\n";
        const QByteArray none = "<missing>";
        // kNearlyFullBlock is 4034 'x' plus CR LF, 4036 bytes, which leaves 60 bytes of its 4 KiB
        // block. One 45-byte line fits there, but a second would need 90. After fill, the rewrite
        // rows on the full disk expect even their first line to fail.
        QTest::newRow("disk full, append: line 1 fits, line 2 does not")
            << "disk full"
            << "append" << kNearlyFullBlock << 1 << kNearlyFullBlock + line;
        QTest::newRow("disk full, rewrite of a file")
            << "disk full"
            << "rewrite" << kNearlyFullBlock << 0 << kNearlyFullBlock;
        QTest::newRow("disk full, rewrite of a new file") << "disk full"
                                                          << "rewrite" << none << 0 << none;
        QTest::newRow("size limit, append")
            << "size limit"
            << "append" << kNearlyFullBlock << 1 << kNearlyFullBlock + line;
        QTest::newRow("size limit, rewrite of a file")
            << "size limit"
            << "rewrite" << kNearlyFullBlock << 1 << kNearlyFullBlock;
        QTest::newRow("size limit, rewrite of a new file") << "size limit"
                                                           << "rewrite" << none << 1 << none;
    }
    void failedWriteLeavesTheFileAsItWas()
    {
        QFETCH(QString, cause);
        QFETCH(QString, step);
        QFETCH(QByteArray, before);
        QFETCH(int, failsAt);
        QFETCH(QByteArray, after);
        const auto dir = openFolder();
        QVERIFY(dir->isValid());
        // Only the disk-full rows mount a filesystem. The others work in the plain temporary
        // folder under a file-size limit.
        std::optional<faultfs::TinyFs> fs;
        if (cause == QLatin1String("disk full")) {
            fs.emplace(dir->path(), "size=16k");
            QVERIFY2(fs->isValid(), qPrintable(fs->error()));
        }
        const QString name = dir->filePath(QStringLiteral("T47_1226.MEM"));
        if (before != "<missing>")
            QVERIFY(put(name, before));
        // fill takes up the free space after the fixture is written, leaving only the unused end
        // of the file's last block.
        if (fs)
            QVERIFY(fs->fill());
        const QStringList entriesBefore = entries(dir->path());

        std::optional<InOutError> raised;
        int written = 0;
        {
            std::optional<faultfs::FileSizeLimit> limit;
            if (!fs) // room for one line and a third of the next
                limit.emplace((step == QLatin1String("append") ? before.size() : 0) + kLineBytes +
                              15);
            TextFile f(name);
            try {
                runStep(f, step);
                // written counts only calls that returned, so it equals the index of the line that
                // raised.
                for (; written < 2; ++written)
                    f.writeLine(kLine);
                f.close();
            } catch (const InOutError &e) {
                raised = e;
            }
            QVERIFY2(raised, "no error raised");
            QCOMPARE(written, failsAt);
            // Both a full disk and a size limit raise 101 with "Schreibfehler" and the name.
            QCOMPARE(raised->code(), 101);
            QCOMPARE(raised->message(), QStringLiteral("Schreibfehler: ") + name);
            // Closing after the failure puts no half-written content in place.
            bool closeRaised = false;
            try {
                // The test expects a second close to raise 101 again after a rewrite and to return
                // quietly after an append.
                f.close();
            } catch (const InOutError &e) {
                closeRaised = true;
                QCOMPARE(e.code(), 101);
            }
            QCOMPARE(closeRaised, step == QLatin1String("rewrite"));
        }
        // after holds the old file, or, after an append, the old content plus the one whole line,
        // with no part of the failed line.
        QCOMPARE(readAll(name), after);
        QCOMPARE(entries(dir->path()), entriesBefore);

        // The fault gone, the next line follows the last whole one.
        if (fs)
            fs->freeSpace();
        // A fresh file object on the same name, now that the fault is gone.
        TextFile again(name);
        if (step == QLatin1String("append"))
            again.append();
        else
            again.rewrite();
        again.writeLine(kLine);
        again.close();
        // An append lands right after the last whole line, while a rewrite leaves only the new
        // line.
        QCOMPARE(readAll(name),
                 (step == QLatin1String("append") ? after : QByteArray()) + kLine + "\r\n");
    }

    // A rewrite replaces the content of the file the name stands for, and only that.
    void rewriteReplacesTheContent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a file with rights of its own") << "rights";
        QTest::newRow("through a link") << "link";
        // The file goes to uid and gid 65534 in a root-owned 0755 folder, so that user may write
        // the file but may make no new entry beside it.
        QTest::newRow("a user's file in a folder the user may not write") << "user";
    }
    void rewriteReplacesTheContent()
    {
        QFETCH(QString, how);
        const auto dir = openFolder();
        QVERIFY(dir->isValid());
        const QString file = dir->filePath(QStringLiteral("f.txt"));
        // Owner read and write plus group read, so the check can tell whether the rewrite kept the
        // file's own rights.
        const QFile::Permissions rights = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(put(file, "old line\r\nsecond\r\n", rights));
        QString name = file;
        if (how == QLatin1String("link")) {
            name = dir->filePath(QStringLiteral("link.txt"));
            // The link target is the relative "f.txt", and symLinkTarget reports it as the
            // absolute path of the file in the same folder.
            QVERIFY(QFile::link(QStringLiteral("f.txt"), name));
        }
        if (how == QLatin1String("user"))
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        const QStringList before = entries(dir->path());
        {
            std::optional<faultfs::AsUser> user;
            if (how == QLatin1String("user"))
                user.emplace();
            TextFile f(name);
            f.rewrite();
            // The two old lines must be gone, leaving only "new" with its CR LF.
            f.writeLine("new");
            f.close();
        }
        QCOMPARE(readAll(file), QByteArray("new\r\n"));
        // Qt makes the meaning of ReadUser and WriteUser platform-dependent, so they are masked
        // out and only the owner, group and other bits are compared.
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
                 rights & ~(QFile::ReadUser | QFile::WriteUser));
        // The owner is kept: 65534 in the user row, and 0 where the test created the file as root.
        QCOMPARE(QFileInfo(file).ownerId(), how == QLatin1String("user") ? 65534u : 0u);
        // No entry appears or vanishes, and the link stays a link to the same file.
        QCOMPARE(entries(dir->path()), before);
        if (how == QLatin1String("link"))
            QCOMPARE(QFileInfo(name).symLinkTarget(), file);
    }

    void existsIsForFilesOnly()
    {
        QVERIFY(write("x"));
        // exists is true only for a file; a folder and a missing name both give false.
        QVERIFY(TextFile::exists(file()));
        QVERIFY(!TextFile::exists(m_dir.path()));
        QVERIFY(!TextFile::exists(m_dir.filePath("nothing")));
    }

    // A record file of 65,535 lines reads back line for line.
    void manyLines()
    {
        QByteArray content;
        // Each line is the index zero-padded to six digits plus a fixed 21-character tail, 27
        // characters before the CR LF. The last line, index 65534, starts with "065534".
        for (int i = 0; i < 65535; ++i)
            content += QByteArray::number(i).rightJustified(6, '0') + "0107202612000012345kg\r\n";
        QVERIFY(write(content));
        TextFile f(file());
        f.reset();
        int n = 0;
        QByteArray last;
        while (!f.eof()) {
            last = f.readLine();
            ++n;
        }
        f.close();
        QCOMPARE(n, 65535);
        QCOMPARE(last, QByteArray("0655340107202612000012345kg"));
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
