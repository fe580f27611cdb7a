#include "errors.h"
#include "faultfs.h"
#include "fileio.h"
#include "ftpfault.h"
#include "ftpreceivers.h"
#include "testfiles.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A file replaced by a rewrite or a download stays the same file for everyone
// who shares it: its owner, group, rights and other names; and a failure or a
// crash on the way leaves the old bytes and nothing else. Each case runs the
// writer as a user of its own in a child process, as technicians on one PC do.
namespace {

constexpr gid_t kTechs = 2000;

struct Person {
    uid_t uid = 0;
    std::vector<gid_t> groups; // supplementary
};

const Person kRoot{0, {}};
const Person kOwner{1000, {kTechs}};
const Person kTech{1001, {kTechs}};
const Person kColleague{1002, {kTechs}};
const Person kStranger{1003, {}};

// Runs what in a child process as who (own group = own uid); its exit code,
// or 128 + the signal that ended it.
int runAs(const Person &who, const std::function<int()> &what)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (who.uid != 0 && (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
                             ::setresgid(who.uid, who.uid, who.uid) != 0 ||
                             ::setresuid(who.uid, who.uid, who.uid) != 0))
            ::_exit(250);
        ::_exit(what());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A download's failure, as a child's exit code.
constexpr int kDownloadFailed = 1;

// A rewrite through TextFile or a download's local file; 0, the runtime
// error number, or kDownloadFailed. After each line ready(), when given.
int replaceContent(const QString &via, const QString &name, const QList<QByteArray> &content,
                   const std::function<void()> &ready = {})
{
    try {
        if (via == QLatin1String("rewrite")) {
            TextFile f(name);
            f.rewrite();
            for (const QByteArray &line : content) {
                f.writeLine(line);
                if (ready)
                    ready();
            }
            f.close();
        } else {
            FtpFileReceiver file(name);
            for (const QByteArray &line : content) {
                file.take(line + "\r\n");
                if (ready)
                    ready();
            }
            file.finish();
        }
    } catch (const InOutError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return e.code();
    } catch (const FtpFault &f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.message));
        return kDownloadFailed;
    }
    return 0;
}

void setOwner(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    QCOMPARE(::lchown(p.constData(), uid, gid), 0);
    QCOMPARE(::chmod(p.constData(), mode), 0);
}

struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    nlink_t links;
    bool operator==(const Owner &o) const
    {
        return uid == o.uid && gid == o.gid && mode == o.mode && links == o.links;
    }
};

Owner ownerOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

char *toString(const Owner &o)
{
    return QTest::toString(QStringLiteral("%1:%2 %3 links %4")
                               .arg(o.uid)
                               .arg(o.gid)
                               .arg(o.mode, 4, 8, QLatin1Char('0'))
                               .arg(o.links));
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// 0 when who may open the file for reading and writing, else the cause.
int accessFor(const Person &who, const QString &path)
{
    return runAs(who, [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    });
}

const QList<QByteArray> kOldPool{"0000A0", "17"};
const QList<QByteArray> kNewPool{"0000A1", "18", "programmed 17.12.2026"};

// A folder and a file in it, set up as a situation asks; the writer is given
// the name, the check looks at the file.
struct Place {
    QString folder;
    QString name;      // what the writer is given
    QString file;      // the file behind it
    QString other;     // a second name of the file (hard link or symlink)
    bool ready = true; // the old content was written
};

Place makePlace(const QString &base, const QString &situation)
{
    Place p;
    p.folder = base + QStringLiteral("/share");
    QDir().mkpath(p.folder);
    p.file = p.folder + QStringLiteral("/MACPOOL.TXT");
    p.name = p.file;
    if (situation == QLatin1String("group share")) {
        setOwner(p.folder, kOwner.uid, kTechs, 0775);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kOwner.uid, kTechs, 0660);
    } else if (situation == QLatin1String("sticky folder")) {
        setOwner(p.folder, 0, 0, 01777);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kColleague.uid, kColleague.uid, 0666);
    } else if (situation == QLatin1String("read-only folder")) {
        setOwner(p.folder, 0, 0, 0755);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kTech.uid, kTech.uid, 0664);
    } else if (situation == QLatin1String("hard link")) {
        setOwner(p.folder, kTech.uid, kTech.uid, 0755);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kTech.uid, kTech.uid, 0644);
        p.other = p.folder + QStringLiteral("/POOL2.TXT");
        ::link(QFile::encodeName(p.file).constData(), QFile::encodeName(p.other).constData());
    } else if (situation == QLatin1String("symlink")) {
        setOwner(p.folder, kTech.uid, kTech.uid, 0755);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kTech.uid, kTech.uid, 0644);
        p.other = p.folder + QStringLiteral("/LINK.TXT");
        QFile::link(QStringLiteral("MACPOOL.TXT"), p.other);
        p.name = p.other;
    } else if (situation == QLatin1String("255-byte name")) {
        setOwner(p.folder, kTech.uid, kTech.uid, 0755);
        p.file = p.name =
            p.folder + QLatin1Char('/') + QString(251, QLatin1Char('P')) + QStringLiteral(".TXT");
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kTech.uid, kTech.uid, 0644);
    } else { // "own file"
        setOwner(p.folder, kTech.uid, kTech.uid, 0755);
        p.ready = writeFile(p.file, lines(kOldPool));
        setOwner(p.file, kTech.uid, kTech.uid, 0640);
    }
    return p;
}

// The base folder: root's, open to everyone for looking into.
std::unique_ptr<QTemporaryDir> openBase()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid())
        ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
    return dir;
}

Person personCalled(const QString &who)
{
    if (who == QLatin1String("owner"))
        return kOwner;
    if (who == QLatin1String("tech"))
        return kTech;
    if (who == QLatin1String("colleague"))
        return kColleague;
    if (who == QLatin1String("stranger"))
        return kStranger;
    return kRoot;
}

} // namespace

class TstFileReplace : public QObject {
    Q_OBJECT

private slots:
    // The new content is in the file, which keeps its owner, group, rights and
    // other names, and whoever could use it before still can.
    void replacedFileStaysTheSameForEveryone_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("user"); // who must still read and write it
        for (const char *via : {"rewrite", "download"}) {
            // A pool in a group folder without the setgid bit: a new file would
            // take the writer's own group.
            QTest::addRow("group share, a member, %s", via) << "group share" << via << "tech"
                                                            << "colleague";
            QTest::addRow("group share, the owner, %s", via) << "group share" << via << "owner"
                                                             << "colleague";
            QTest::addRow("group share, root, %s", via) << "group share" << via << "root"
                                                        << "colleague";
            QTest::addRow("sticky folder, another user's 0666 file, %s", via)
                << "sticky folder" << via << "tech"
                << "stranger";
            QTest::addRow("read-only folder, a writable file, %s", via)
                << "read-only folder" << via << "tech"
                << "tech";
            QTest::addRow("hard link, %s", via) << "hard link" << via << "tech"
                                                << "tech";
            QTest::addRow("symlink, %s", via) << "symlink" << via << "tech"
                                              << "tech";
            QTest::addRow("255-byte name, %s", via) << "255-byte name" << via << "tech"
                                                    << "tech";
            QTest::addRow("own file in own folder, %s", via) << "own file" << via << "tech"
                                                             << "tech";
        }
    }
    void replacedFileStaysTheSameForEveryone()
    {
        QFETCH(QString, situation);
        QFETCH(QString, via);
        QFETCH(QString, writer);
        QFETCH(QString, user);
        const auto base = openBase();
        QVERIFY(base->isValid());
        const Place place = makePlace(base->path(), situation);
        QVERIFY(place.ready);
        const Owner before = ownerOf(place.file);
        const QStringList entriesBefore = entries(place.folder);
        QCOMPARE(accessFor(personCalled(user), place.file), 0);

        QCOMPARE(
            runAs(personCalled(writer), [&] { return replaceContent(via, place.name, kNewPool); }),
            0);

        QCOMPARE(readAll(place.file), lines(kNewPool));
        QCOMPARE(ownerOf(place.file), before);
        QCOMPARE(accessFor(personCalled(user), place.file), 0);
        QCOMPARE(entries(place.folder), entriesBefore);
        if (situation == QLatin1String("hard link"))
            QCOMPARE(readAll(place.other), lines(kNewPool));
        if (situation == QLatin1String("symlink")) {
            QVERIFY(QFileInfo(place.other).isSymLink());
            QCOMPARE(QFileInfo(place.other).symLinkTarget(), place.file);
        }
    }

    // Written in place (the folder takes no new file) on a disk that fills up
    // on the way: the file goes back to its old bytes, and the writer is told.
    void failedWriteInPlaceBringsTheOldBytesBack_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("code");
        QTest::newRow("rewrite") << "rewrite" << int(fileio::kWriteError);
        QTest::newRow("download") << "download" << kDownloadFailed;
    }
    void failedWriteInPlaceBringsTheOldBytesBack()
    {
        QFETCH(QString, via);
        QFETCH(int, code);
        const auto base = openBase();
        QVERIFY(base->isValid());
        const QString folder = base->filePath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(folder));
        faultfs::TinyFs fs(folder, "size=64k,mode=755");
        QVERIFY2(fs.isValid(), qPrintable(fs.error()));
        // Two blocks and a bit of old content; the new one needs blocks the disk no longer has.
        QList<QByteArray> old;
        for (int i = 0; i < 200; ++i)
            old << QByteArray::number(i).rightJustified(40, '0');
        const QString file = folder + QStringLiteral("/T47_1226.MEM");
        QVERIFY(writeFile(file, lines(old)));
        setOwner(file, kTech.uid, kTech.uid, 0644);
        QVERIFY(fs.fill());
        const QStringList entriesBefore = entries(folder);
        QList<QByteArray> longer = old;
        for (int i = 0; i < 600; ++i)
            longer << QByteArray(40, 'n');

        QCOMPARE(runAs(kTech, [&] { return replaceContent(via, file, longer); }), code);

        QCOMPARE(readAll(file), lines(old));
        QCOMPARE(ownerOf(file), (Owner{kTech.uid, kTech.uid, 0644, 1}));
        QCOMPARE(entries(folder), entriesBefore);
    }

    // A writer killed half-way leaves the old file whole and no temporary file.
    // The new content reaches the disk before the file is under its name, for
    // a new file as for one replaced: a record file fetched may be deleted on
    // the module next. Seen from outside: the writer, run under strace.
    void contentIsOnDiskBeforeItHasItsName_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("existing");
        for (const char *via : {"rewrite", "download"}) {
            QTest::addRow("%s, new file", via) << via << false;
            QTest::addRow("%s, replaced file", via) << via << true;
        }
    }
    void contentIsOnDiskBeforeItHasItsName()
    {
        QFETCH(QString, via);
        QFETCH(bool, existing);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("T47_1226.MEM"));
        if (existing)
            QVERIFY(writeFile(file, lines(kOldPool)));
        const QString trace = dir.filePath(QStringLiteral("trace"));
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VQD_REPLACE_PROBE"), via + QLatin1Char(':') + file);
        writer.setProcessEnvironment(env);
        writer.start(strace,
                     {QStringLiteral("-f"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                      QStringLiteral("trace=fsync,fdatasync,link,linkat,rename,"
                                     "renameat,renameat2"),
                      QCoreApplication::applicationFilePath()});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(readAll(file), lines(kNewPool));
        // The first call that names the file comes after a sync.
        const QList<QByteArray> calls = readAll(trace).split('\n');
        const QByteArray named = "/T47_1226.MEM\"";
        const auto naming = std::find_if(calls.begin(), calls.end(), [&](const QByteArray &c) {
            return c.contains(named) && !c.contains(" = -1 ");
        });
        QVERIFY2(naming != calls.end(), readAll(trace).constData());
        QVERIFY2(std::any_of(calls.begin(), naming,
                             [](const QByteArray &c) {
                                 return (c.contains("fsync(") || c.contains("fdatasync(")) &&
                                        c.contains(" = 0");
                             }),
                 readAll(trace).constData());
    }

    void killedWriterLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("via");
        for (const char *via : {"rewrite", "download"}) {
            QTest::addRow("own file, %s", via) << "own file" << via;
            QTest::addRow("group share, %s", via) << "group share" << via;
            QTest::addRow("read-only folder, %s", via) << "read-only folder" << via;
        }
    }
    void killedWriterLeavesNothingBehind()
    {
        QFETCH(QString, situation);
        QFETCH(QString, via);
        const auto base = openBase();
        QVERIFY(base->isValid());
        const Place place = makePlace(base->path(), situation);
        QVERIFY(place.ready);
        const QStringList entriesBefore = entries(place.folder);
        QList<QByteArray> content;
        for (int i = 0; i < 2000; ++i)
            content << QByteArray(60, 'k');

        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (::setgroups(kTech.groups.size(), kTech.groups.data()) != 0 ||
                ::setresgid(kTech.uid, kTech.uid, kTech.uid) != 0 ||
                ::setresuid(kTech.uid, kTech.uid, kTech.uid) != 0)
                ::_exit(250);
            int written = 0;
            // Half-way through, it says so and waits for its end.
            replaceContent(via, place.name, content, [&] {
                if (++written == 1000) {
                    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
                    for (;;)
                        ::pause();
                }
            });
            ::_exit(0);
        }
        ::close(ready[1]);
        char got = 0;
        QCOMPARE(::read(ready[0], &got, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(::kill(pid, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFSIGNALED(status));

        QCOMPARE(readAll(place.file), lines(kOldPool));
        QCOMPARE(entries(place.folder), entriesBefore);
    }

    // Under a file-size limit, with SIGXFSZ at its default as a shell's
    // "ulimit -f" leaves it, a write past the limit is the write error the
    // programs handle, not the end of the program.
    void sizeLimitIsAWriteError_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("code");
        QTest::newRow("append") << "append" << int(fileio::kWriteError);
        QTest::newRow("rewrite") << "rewrite" << int(fileio::kWriteError);
        QTest::newRow("download") << "download" << kDownloadFailed;
    }
    void sizeLimitIsAWriteError()
    {
        QFETCH(QString, via);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("T47_1226.MEM"));
        QVERIFY(writeFile(file, lines(kOldPool)));
        QList<QByteArray> many;
        for (int i = 0; i < 200; ++i)
            many << QByteArray(40, 's');

        const int exit = runAs(kRoot, [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            fileio::keepFileSizeLimitAWriteError();
            const rlimit limit{1024, 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 251;
            if (via != QLatin1String("append"))
                return replaceContent(via, file, many);
            try {
                TextFile f(file);
                f.append();
                for (const QByteArray &line : many)
                    f.writeLine(line);
                f.close();
            } catch (const InOutError &e) {
                return e.code();
            }
            return 0;
        });
        QCOMPARE(exit, code);
        if (via != QLatin1String("append"))
            QCOMPARE(readAll(file), lines(kOldPool));
    }

    // Each program itself keeps a file-size limit a write error: started with
    // SIGXFSZ at its default and a limit set, it ignores the signal.
    void programsIgnoreTheSizeLimitSignal_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("VQD_en") << "VQD_en";
        QTest::newRow("Velquard") << "Velquard";
        QTest::newRow("T47_mem") << "T47_mem";
    }
    void programsIgnoreTheSizeLimitSignal()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProgram(qEnvironmentVariable("VQD_BIN_DIR") + QLatin1Char('/') + program);
        process.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start();
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
        const auto ignored = [&] {
            const QByteArray text = readAll(status);
            const qsizetype at = text.indexOf("\nSigIgn:");
            return at >= 0 && (text.mid(at + 8, text.indexOf('\n', at + 1) - at - 8)
                                   .trimmed()
                                   .toULongLong(nullptr, 16) >>
                               (SIGXFSZ - 1)) &
                                  1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ignored() || process.state() != QProcess::Running, 20000);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }
};

// With VQD_REPLACE_PROBE set to "rewrite:FILE" or "download:FILE", the binary
// only writes the new pool there (see contentIsOnDiskBeforeItHasItsName).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString probe = qEnvironmentVariable("VQD_REPLACE_PROBE");
    if (!probe.isEmpty()) {
        const qsizetype colon = probe.indexOf(QLatin1Char(':'));
        return replaceContent(probe.left(colon), probe.mid(colon + 1), kNewPool);
    }
    TstFileReplace test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filereplace.moc"
