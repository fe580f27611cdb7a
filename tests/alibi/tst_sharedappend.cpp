// Monthly record files shared by programs that store at the same time, and
// files left torn: every record stored stays whole, and nothing another
// program stored is cut out. The programs are this executable run again as
// child processes storing with the real storeRecord.
#include "alibirecord.h"
#include "errors.h"
#include "faultfs.h"
#include "filelock.h"
#include "samplerecords.h"
#include "testfiles.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sample;

namespace {

// A record of one program: its tag, its number, and filler to a record's length.
QByteArray numbered(char tag, int i)
{
    return tag + QByteArray::number(i).rightJustified(6, '0') + QByteArray(40, 'r');
}

// Child: stores numbered records until count is reached or the stop file
// appears, under a file-size limit when one is given; prints the number of
// every record whose storing reported success.
int storeMany(const QStringList &args)
{
    const QString file = args.value(0);
    const char tag = args.value(1).at(0).toLatin1();
    const int count = args.value(2).toInt();
    const qint64 limit = args.value(3).toLongLong();
    const QString stop = file + QLatin1String(".stop");
    std::optional<faultfs::FileSizeLimit> fsize;
    if (limit > 0)
        fsize.emplace(limit);
    for (int i = 0; i < count && !QFile::exists(stop); ++i) {
        try {
            storeRecord(file, numbered(tag, i));
            std::printf("%d\n", i);
        } catch (const InOutError &) {
        }
    }
    std::fflush(stdout);
    return 0;
}

// Child: says it is ready, waits for the end of its input, then stores one record.
int storeOnSignal(const QStringList &args)
{
    std::puts("ready");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    try {
        storeRecord(args.value(0), numbered(args.value(1).at(0).toLatin1(), 0));
    } catch (const InOutError &) {
        return 1;
    }
    return 0;
}

QProcess *startChild(QObject *parent, const QString &mode, const QStringList &args)
{
    auto *child = new QProcess(parent);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), QStringList{mode} + args);
    return child;
}

QList<int> printedNumbers(QProcess *child)
{
    QList<int> out;
    for (const QByteArray &line : child->readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out << line.toInt();
    return out;
}

// The file's lines, each one whole: a line end missing at the end shows as a
// last line "<torn>".
QByteArrayList recordLines(const QByteArray &bytes)
{
    QByteArrayList out = bytes.split('\n');
    const QByteArray last = out.takeLast();
    for (QByteArray &line : out)
        line.chop(line.endsWith('\r') ? 1 : 0);
    if (!last.isEmpty())
        out << "<torn>" + last;
    return out;
}

QStringList shownLines(const QString &file)
{
    QString text;
    readRecordFile(file, &text);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Makes the file append-only; false where the file system or the rights do not allow it.
bool makeAppendOnly(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= FS_APPEND_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

void clearAppendOnly(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_APPEND_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        ::close(fd);
}

// How many descriptors of this process name the file with that inode.
int openDescriptorsOf(ino_t inode)
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        struct stat st {};
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && st.st_ino == inode)
            ++n;
    }
    return n;
}

} // namespace

class TestSharedAppend : public QObject {
    Q_OBJECT
private slots:
    void twoProgramsStoreAtOnce();
    void monthsFirstRecordFromTwoPrograms();
    void tornEndGetsALineEnd_data();
    void tornEndGetsALineEnd();
    void cutBackThatFailsLeavesALineOfItsOwn();
    void appendToAFileThatMayOnlyBeWritten();
    void lockWaitIsBounded();
    void lockMovesToAFileRenamedIntoPlace();
};

// Program A stores under a file-size limit the shared file soon passes, so
// nearly every record of its fails and is cut back, while program B stores
// its records: each of B's is there, once and whole, and so is each of A's
// that reported success.
void TestSharedAppend::twoProgramsStoreAtOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("T47_1226.MEM"));
    const int bCount = 3000;
    QProcess *a =
        startChild(this, QStringLiteral("--store-many"),
                   {file, QStringLiteral("A"), QStringLiteral("1000000"), QStringLiteral("16384")});
    QProcess *b = startChild(this, QStringLiteral("--store-many"),
                             {file, QStringLiteral("B"), QString::number(bCount), QString()});
    QVERIFY(a->waitForStarted() && b->waitForStarted());
    QVERIFY(b->waitForFinished(120000));
    QVERIFY(writeFile(file + QLatin1String(".stop"), ""));
    QVERIFY(a->waitForFinished(120000));
    QCOMPARE(a->exitCode(), 0);
    QCOMPARE(b->exitCode(), 0);
    const QList<int> aStored = printedNumbers(a);
    const QList<int> bStored = printedNumbers(b);
    QCOMPARE(bStored.size(), bCount);

    QByteArrayList aLines;
    QByteArrayList bLines;
    QByteArrayList others;
    for (const QByteArray &line : recordLines(readAll(file))) {
        if (line.startsWith('A'))
            aLines << line;
        else if (line.startsWith('B'))
            bLines << line;
        else
            others << line;
    }
    QByteArrayList bExpected;
    for (int i : bStored)
        bExpected << numbered('B', i);
    QByteArrayList aExpected;
    for (int i : aStored)
        aExpected << numbered('A', i);
    QCOMPARE(others, QByteArrayList());
    QCOMPARE(bLines, bExpected);
    QCOMPARE(aLines, aExpected);
}

// Two programs store the month's first record at the same moment: the file
// holds both.
void TestSharedAppend::monthsFirstRecordFromTwoPrograms()
{
    QTemporaryDir dir;
    for (int trial = 0; trial < 40; ++trial) {
        const QString file = dir.filePath(QStringLiteral("T47_%1.MEM").arg(trial));
        QProcess *a = startChild(this, QStringLiteral("--store-on-signal"), {file, "A"});
        QProcess *b = startChild(this, QStringLiteral("--store-on-signal"), {file, "B"});
        // Both are past their start-up before either is let go.
        for (QProcess *child : {a, b})
            QVERIFY(child->canReadLine() || child->waitForReadyRead());
        // Nothing is pending, so each end closes at once.
        a->closeWriteChannel();
        b->closeWriteChannel();
        QVERIFY(a->waitForFinished() && b->waitForFinished());
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(b->exitCode(), 0);
        QByteArrayList stored = recordLines(readAll(file));
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, QByteArrayList({numbered('A', 0), numbered('B', 0)}));
        delete a;
        delete b;
    }
}

// A file whose end is not a line end, as a power cut or an older program
// leaves it: the next record starts a line of its own and is read whole,
// the torn piece shows as a checksum error.
void TestSharedAppend::tornEndGetsALineEnd_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("shown");
    const QString err = QString::fromLatin1(kChecksumErrorLine);
    QTest::newRow("torn record") << lines({kPlain}) + kTare.left(20)
                                 << lines({kPlain, kTare.left(20), kText})
                                 << QStringList{kPlainShown, err, kTextShown};
    QTest::newRow("only a piece") << kTare.left(5) << lines({kTare.left(5), kText})
                                  << QStringList{err, kTextShown};
    QTest::newRow("line end torn after its CR")
        << kPlain + "\r" << lines({kPlain, kText}) << QStringList{kPlainShown, kTextShown};
    QTest::newRow("whole lines") << lines({kPlain}) << lines({kPlain, kText})
                                 << QStringList{kPlainShown, kTextShown};
    QTest::newRow("LF line ends") << kPlain + "\n"
                                  << kPlain + "\n" + lines({kText})
                                  << QStringList{kPlainShown, kTextShown};
    QTest::newRow("empty file") << QByteArray() << lines({kText}) << QStringList{kTextShown};
}

void TestSharedAppend::tornEndGetsALineEnd()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, shown);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("T47_0505.MEM"));
    QVERIFY(writeFile(file, before));
    storeRecord(file, kText);
    QCOMPARE(readAll(file), after);
    QCOMPARE(shownLines(file), shown);
}

// An append-only file on a full disk: the part of the record that fitted
// can't be cut back. The error is the write error, and the next record,
// once there is room, starts a line after the torn piece.
void TestSharedAppend::cutBackThatFailsLeavesALineOfItsOwn()
{
    QTemporaryDir dir;
    faultfs::TinyFs fs(dir.path(), "size=16k");
    QVERIFY2(fs.isValid(), qPrintable(fs.error()));
    const QString file = dir.filePath(QStringLiteral("T47_1226.MEM"));
    // 20 bytes short of a full block: a record's first 20 bytes fit.
    const QByteArray before = QByteArray(4096 - 20 - 2, 'x') + "\r\n";
    QVERIFY(writeFile(file, before));
    if (!makeAppendOnly(file))
        QSKIP("this file system or these rights allow no append-only file");
    const auto cleanup = qScopeGuard([&] { clearAppendOnly(file); });
    QVERIFY(fs.fill());
    int code = 0;
    try {
        storeRecord(file, kPlain);
    } catch (const InOutError &e) {
        code = e.code();
    }
    QCOMPARE(code, 101);
    QCOMPARE(readAll(file), before + kPlain.left(20));
    fs.freeSpace();
    storeRecord(file, kTare);
    QCOMPARE(readAll(file), before + lines({kPlain.left(20), kTare}));
    const QString err = QString::fromLatin1(kChecksumErrorLine);
    QCOMPARE(shownLines(file), QStringList({err, err, kTareShown}));
}

// An ordinary user who may write the shared file but not read it: the record
// is appended all the same, without the look at the file's end.
void TestSharedAppend::appendToAFileThatMayOnlyBeWritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("T47_1226.MEM"));
    QVERIFY(writeFile(file, lines({kPlain})));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther));
    {
        faultfs::AsUser user;
        storeRecord(file, kTare);
    }
    QCOMPARE(readAll(file), lines({kPlain, kTare}));
}

// A lock another opening holds is waited for only as long as the bound
// says; then the opening fails with EWOULDBLOCK, and once the lock is given
// up it is taken at once.
void TestSharedAppend::lockWaitIsBounded()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("held")));
    QVERIFY(writeFile(QFile::decodeName(path), "x"));
    const int holder = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    errno = 0;
    QCOMPARE(fileio::openLocked(path, O_RDWR, 0666, std::chrono::milliseconds(50)), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    ::close(holder);
    fileio::LockedFile lock;
    QCOMPARE(lock.open(path, O_RDWR, 0666, std::chrono::milliseconds(50)), 0);
    // The lock excludes other openings of the same file.
    const int other = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
    lock.close();
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

// One program waits for the lock on a file while another replaces the
// file by a rename and then lets go: the waiting one ends up holding the
// lock of the file that now has the name, not of the one replaced.
void TestSharedAppend::lockMovesToAFileRenamedIntoPlace()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("MAC.TXT"));
    const QByteArray path = QFile::encodeName(name);
    QVERIFY(writeFile(name, "old"));
    const int holder = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);
    struct stat old {};
    QCOMPARE(::fstat(holder, &old), 0);

    int waited = -1;
    std::thread waiter([&] { waited = fileio::openLocked(path, O_RDWR); });
    // The waiter has opened the old file once two descriptors name it.
    QTRY_COMPARE(openDescriptorsOf(old.st_ino), 2);
    const QString replacement = dir.filePath(QStringLiteral("new"));
    QVERIFY(writeFile(replacement, "new"));
    QCOMPARE(::rename(QFile::encodeName(replacement).constData(), path.constData()), 0);
    ::close(holder);
    waiter.join();
    QVERIFY(waited >= 0);
    struct stat held {};
    struct stat named {};
    QCOMPARE(::fstat(waited, &held), 0);
    QCOMPARE(::stat(path.constData(), &named), 0);
    QCOMPARE(held.st_ino, named.st_ino);
    QVERIFY(held.st_ino != old.st_ino);
    ::close(waited);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--store-many"))
        return storeMany(args);
    if (mode == QLatin1String("--store-on-signal"))
        return storeOnSignal(args);
    TestSharedAppend test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedappend.moc"
