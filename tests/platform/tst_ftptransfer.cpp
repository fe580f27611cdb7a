// The FTP client's transfers against a real server: listings, downloads and
// uploads, byte for byte, and how each fails on the server's side and on ours.
#include "errors.h"
#include "filenames.h"
#include "ftpclient.h"
#include "ftpdata.h"
#include "ftpserverfixture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using CmdType = FtpClient::CmdType;
using Login = FtpSessionFixture::Login;

namespace {

// Builds repeat runs of the 256 byte values 0 to 255 in order; for example, repeat 4 gives 1024
// bytes, and repeat 0 gives an empty array.
QByteArray allByteValues(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a case, once per row of its _data slot, and calls init before
// each row.
class TestFtpTransfer : public QObject {
    Q_OBJECT

private slots:
    void init();

    void nameList_data();
    void nameList();
    void transferBytesExact_data();
    void transferBytesExact();
    void transferFailures_data();
    void transferFailures();
    void localFileFailures_data();
    void localFileFailures();
    void shortLocalWriteKeepsLocalFile_data();
    void shortLocalWriteKeepsLocalFile();
    void localNameForRemoteName_data();
    void localNameForRemoteName();
    void downloadWithoutLocalNameRefusesUnusableName();
    void uploadToStalledServerEndsInTime();
    void waitKeepsTimersRunningAndBoundsEachPause();
    void dataConnectionOnlyFromServer();

private:
    // The working folder of the current row; resetting it in init drops the previous row's folder.
    std::unique_ptr<QTemporaryDir> m_local;
};

void TestFtpTransfer::init()
{
    // A fresh working folder for every case and row.
    m_local = std::make_unique<QTemporaryDir>();
    QVERIFY(m_local->isValid());
    // Relative local names in the cases, such as "up.bin" or "local.mem", resolve inside this
    // fresh folder, so rows never see each other's files.
    QDir::setCurrent(m_local->path());
}

void TestFtpTransfer::nameList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QList<QByteArray>>("items");

    // A null listing makes the server list its real folder; names differing only in case stay two
    // items, in the order shown.
    QTest::newRow("folder") << QStringList{"T47_0307.MEM", "X.MEMO", "t47_0307.mem"} << QByteArray()
                            << QList<QByteArray>{"T47_0307.MEM", "X.MEMO", "t47_0307.mem"};
    QTest::newRow("empty folder") << QStringList{} << QByteArray() << QList<QByteArray>{};
    // The listing splits at CR LF and at a lone LF, keeps a last line with no line end, and keeps
    // the server's order (B before A).
    QTest::newRow("CR LF, LF, and no line end at the end")
        << QStringList{} << QByteArray("B.MEM\r\nA.MEM\nC.MEM")
        << QList<QByteArray>{"B.MEM", "A.MEM", "C.MEM"};
    // Bytes above 127 pass through unchanged, a tab inside a name stays, and an empty line yields
    // an empty item.
    QTest::newRow("8-bit bytes and empty lines kept")
        << QStringList{} << QByteArray("\xe4\xf6\xfc.MEM\r\n\r\nZ\tY.MEM\r\n")
        << QList<QByteArray>{"\xe4\xf6\xfc.MEM", "", "Z\tY.MEM"};
}

void TestFtpTransfer::nameList()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, listing);
    QFETCH(QList<QByteArray>, items);

    QTemporaryDir work;
    QStringList options;
    // Only a non-null listing replaces the server's folder; the rows pass QByteArray() when the
    // real files should be listed.
    if (!listing.isNull()) {
        QVERIFY(writeFile(work.filePath("listing"), listing));
        options << "--listing" << work.filePath("listing");
    }
    FtpSessionFixture s;
    QVERIFY2(s.open(options), qPrintable(s.errorString()));
    for (const QString &name : files)
        QVERIFY(s.server.putFile(name, "x"));

    s.client.nameList();
    QCOMPARE(s.log.items, items);
    QVERIFY(s.log.events.isEmpty());
    // Active mode, no TYPE, NLST without argument.
    QCOMPARE(s.verbsAfterLogin(), (QStringList{"PORT", "NLST"}));
    // Command 2 is the first after login here (verbsAfterLogin starts with PORT), and its argument
    // must start with the loopback host 127,0,0,1.
    QVERIFY(s.server.commands().at(2).startsWith("PORT 127,0,0,1,"));
    QCOMPARE(s.server.commands().at(3), QStringLiteral("NLST"));
}

void TestFtpTransfer::transferBytesExact_data()
{
    QTest::addColumn<QByteArray>("content");

    // 4 repeats give 1024 bytes, each byte value four times, so any changed or dropped value shows
    // in the comparison.
    QTest::newRow("every byte value") << allByteValues(4);
    QTest::newRow("line ends of every kind") << QByteArray("a\r\nb\nc\rd\r\n\r\n\x1a");
    QTest::newRow("empty file") << QByteArray("");
    // 3 * 1024 * 1024 + 17 = 3145745 bytes, a size that is not a multiple of any power-of-two
    // buffer.
    QTest::newRow("3 MB") << randomBytes(3 * 1024 * 1024 + 17);
}

void TestFtpTransfer::transferBytesExact()
{
    QFETCH(QByteArray, content);

    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));

    QVERIFY(writeFile("up.bin", content));
    s.client.upload("up.bin", "VQD.TMP");
    // The upload must store exactly the local bytes, with no line-end conversion.
    QCOMPARE(s.server.fileBytes("VQD.TMP"), content);

    // An existing, longer local file is replaced, not patched.
    QVERIFY(writeFile("down.bin", QByteArray(20000, 'J')));
    s.client.download("VQD.TMP", "down.bin");
    // down.bin held 20000 'J' bytes; any leftover tail would make this comparison fail for every
    // shorter row.
    QCOMPARE(readAll("down.bin"), content);

    // Empty names: the other side's file name.
    s.client.upload(m_local->filePath("up.bin"), QString());
    // An absolute local path with an empty remote name stores the file under the path's last part,
    // "up.bin".
    QCOMPARE(s.server.fileBytes("up.bin"), content);
    s.client.download("VQD.TMP", QString());
    // An empty local name writes the download into the current folder under the remote name.
    QCOMPARE(readAll("VQD.TMP"), content);

    s.client.quit();
    QVERIFY(s.log.events.isEmpty());
    // The whole session must send no TYPE and no CWD, and exactly one QUIT.
    QCOMPARE(s.server.commands("TYPE").size(), 0);
    QCOMPARE(s.server.commands("CWD").size(), 0);
    QCOMPARE(s.server.commands("QUIT").size(), 1);
}

void TestFtpTransfer::transferFailures_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("localAfter");
    QTest::addColumn<QList<QByteArray>>("items");
    // Whether the control connection must survive the failure; the stalling rows expect it closed.
    QTest::addColumn<bool>("stillConnected");

    // The contents local.mem gets before each row; every row expects it unchanged afterwards.
    const QByteArray old("old local file");
    const QList<QByteArray> none;
    QTest::newRow("NLST refused") << CmdType::NameList
                                  << QStringList{"--reply", "NLST=550 No files."} << "550 No files."
                                  << old << none << true;
    QTest::newRow("NLST answered 450")
        << CmdType::NameList << QStringList{"--reply", "NLST=450 Busy."} << "450 Busy." << old
        << none << true;
    // The server sends 13 bytes, "A.MEM\r\nB.MEM", then pauses 30 s; only the complete line A.MEM
    // is reported, and the unfinished B.MEM is dropped.
    QTest::newRow("listing stalls")
        << CmdType::NameList << QStringList{"--pace", "13:30"} << "stalled: nothing for 500 ms"
        << old << QList<QByteArray>{"A.MEM"} << false;
    QTest::newRow("PORT refused") << CmdType::Download
                                  << QStringList{"--reply", "PORT=500 No PORT."} << "500 No PORT."
                                  << old << none << true;
    // A 3xx reply to PORT counts as a failure, not as progress.
    QTest::newRow("PORT answered 300: not done")
        << CmdType::Download << QStringList{"--reply", "PORT=300 Odd."} << "300 Odd." << old << none
        << true;
    QTest::newRow("RETR of a missing file")
        << CmdType::Download << QStringList{"--reply", "RETR=550 No such file."}
        << "550 No such file." << old << none << true;
    QTest::newRow("RETR answered 450")
        << CmdType::Download << QStringList{"--reply", "RETR=450 File busy."} << "450 File busy."
        << old << none << true;
    // What arrived of a broken transfer never replaces the local file.
    QTest::newRow("transfer cut short")
        << CmdType::Download << QStringList{"--cut", "1000"} << "426" << old << none << true;
    // 1000 of the 5000 bytes arrive, then a 30 s pause far beyond the 500 ms time-out, so the
    // client gives up and disconnects.
    QTest::newRow("transfer stalls") << CmdType::Download << QStringList{"--pace", "1000:30"}
                                     << "stalled: nothing for 500 ms" << old << none << false;
    QTest::newRow("STOR refused") << CmdType::Upload
                                  << QStringList{"--reply", "STOR=553 Not allowed."}
                                  << "553 Not allowed." << old << none << true;
    QTest::newRow("STOR answered 452")
        << CmdType::Upload << QStringList{"--reply", "STOR=452 Disk full."} << "452 Disk full."
        << old << none << true;
}

void TestFtpTransfer::transferFailures()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    QFETCH(QByteArray, localAfter);
    QFETCH(QList<QByteArray>, items);
    QFETCH(bool, stillConnected);

    QTemporaryDir work;
    // Every row gets the same three-line listing, so the NameList rows have known content.
    QVERIFY(writeFile(work.filePath("listing"), "A.MEM\r\nB.MEM\r\nC.MEM\r\n"));
    FtpSessionFixture s;
    // Short: the stalling rows' server pauses far longer.
    QVERIFY2(
        s.open(options + QStringList{"--listing", work.filePath("listing")}, Login::Now, 500ms),
        qPrintable(s.errorString()));
    // The download rows fetch this 5000-byte file; the checks after the failure also delete it.
    QVERIFY(s.server.putFile("REMOTE.MEM", randomBytes(5000)));
    QVERIFY(writeFile("local.mem", "old local file"));

    // raisedBy yields the failure's message; the checks below treat a null result as no failure.
    const QString message = raisedBy([&] {
        if (type == CmdType::NameList)
            s.client.nameList();
        else if (type == CmdType::Download)
            s.client.download("REMOTE.MEM", "local.mem");
        else
            s.client.upload("local.mem", "NEW.MEM");
    });
    QVERIFY2(message.contains(error), qPrintable(message));
    // Exactly one event is expected: the failure of the command that was tried.
    QCOMPARE(s.log.events, QStringList{"failure:" + FtpEventLog::typeName(type)});
    QCOMPARE(s.log.items, items);
    QCOMPARE(readAll("local.mem"), localAfter);
    // Only local.mem may be present, so a broken download leaves no partial or temporary file
    // behind.
    QCOMPARE(filesHere(), QStringList{"local.mem"});
    // A refused or broken upload must not leave NEW.MEM on the server.
    QVERIFY(!QFile::exists(s.server.filePath("NEW.MEM")));

    // The session is still in step (or was closed, when the server went
    // silent): the next command is answered by its own reply.
    QCOMPARE(s.client.isConnected(), stillConnected);
    // If the session is in step, this DELE gets its own 550 reply rather than a late reply to the
    // failed transfer.
    const QString next = raisedBy([&] { s.client.deleteFile("MISSING.MEM"); });
    QVERIFY2(next.contains(stillConnected ? "550" : "Not connected"), qPrintable(next));
    // Deleting the existing file succeeds only while connected.
    QVERIFY(raisedBy([&] { s.client.deleteFile("REMOTE.MEM"); }).isNull() == stillConnected);
    // quit raises nothing in either case, but QUIT is sent only on a live connection.
    QVERIFY(raisedBy([&] { s.client.quit(); }).isNull());
    QCOMPARE(s.server.commands("QUIT").size(), stillConnected ? 1 : 0);
}

void TestFtpTransfer::localFileFailures_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("sentAfterLogin");

    // The missing local file is found before any command is sent.
    QTest::newRow("upload of a missing file") << CmdType::Upload << "missing.bin"
                                              << "Cannot open" << QStringList{};
    // For a download the commands PORT and RETR go out first, and only then does creating the
    // local file fail.
    QTest::newRow("download into a missing folder")
        << CmdType::Download << "no/such/folder/x.mem"
        << "Cannot create" << QStringList{"PORT", "RETR"};
}

void TestFtpTransfer::localFileFailures()
{
    QFETCH(CmdType, type);
    QFETCH(QString, local);
    QFETCH(QString, error);
    QFETCH(QStringList, sentAfterLogin);

    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));
    QVERIFY(s.server.putFile("R.MEM", "data"));

    const QString message = raisedBy([&] {
        if (type == CmdType::Upload)
            s.client.upload(local, "R2.MEM");
        else
            s.client.download("R.MEM", local);
    });
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(s.log.events, QStringList{"failure:" + FtpEventLog::typeName(type)});
    // These are the only verbs the server may have seen after login.
    QCOMPARE(s.verbsAfterLogin(), sentAfterLogin);
    QVERIFY(raisedBy([&] { s.client.quit(); }).isNull());
}

void TestFtpTransfer::shortLocalWriteKeepsLocalFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");

    // The limit cuts a small file in its last piece of data, a large one
    // midway.
    QTest::newRow("disk full in the last buffer") << 5000 << 1000;
    QTest::newRow("disk full midway") << 100000 << 50000;
}

// A local file that cannot take the whole download (here the file size
// limit, as a full disk) stays as it was, and no temporary file is left.
void TestFtpTransfer::shortLocalWriteKeepsLocalFile()
{
    QFETCH(int, size);
    QFETCH(int, limit);

    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));
    QVERIFY(s.server.putFile("R.MEM", randomBytes(size)));
    QVERIFY(writeFile("local.mem", "old local file"));

    // The soft file size limit applies to every file this process writes; the saved value is
    // restored after the download.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit low = saved;
    // Only the soft limit drops; the hard limit stays, so the saved limit can be set again.
    low.rlim_cur = rlim_t(limit);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &low) == 0);
    // The limit and the signal are restored before any check, so a failing check never leaves them
    // in force for later cases.
    const QString message = raisedBy([&] { s.client.download("R.MEM", "local.mem"); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY2(message.contains("Cannot write"), qPrintable(message));
    QCOMPARE(s.log.events, QStringList{"failure:Download"});
    // The old contents must survive even though the download got partway.
    QCOMPARE(readAll("local.mem"), QByteArray("old local file"));
    QCOMPARE(filesHere(), QStringList{"local.mem"});
    QVERIFY(raisedBy([&] { s.client.quit(); }).isNull());
}

void TestFtpTransfer::localNameForRemoteName_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");

    QTest::newRow("plain name") << "T47_0307.MEM"
                                << "T47_0307.MEM";
    QTest::newRow("8-bit letters and blanks") << QStringLiteral("Caf\u00e9 \u00a0\u20ac.MEM")
                                              << QStringLiteral("Caf\u00e9 \u00a0\u20ac.MEM");
    // Dots inside a name are allowed; only a last part that is exactly "." or ".." is refused.
    QTest::newRow("dots that are part of a name") << "..MEM"
                                                  << "..MEM";
    QTest::newRow("parent folder") << "../EVIL.MEM"
                                   << "EVIL.MEM";
    QTest::newRow("absolute path") << "/tmp/x/ABS.MEM"
                                   << "ABS.MEM";
    QTest::newRow("up through a sub-folder") << "sub/../../EVIL2.MEM"
                                             << "EVIL2.MEM";
    QTest::newRow("backslashes") << "a\\..\\..\\B.MEM"
                                 << "B.MEM";
    QTest::newRow("both separators") << "a/b\\c/D.MEM"
                                     << "D.MEM";
    // An empty remote name gives an empty local name.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends in a separator") << "x.MEM/"
                                         << "";
    QTest::newRow("ends in a backslash") << "x.MEM\\"
                                         << "";
    QTest::newRow("ends in ..") << "x.MEM/.."
                                << "";
    QTest::newRow("ends in .") << "x.MEM\\."
                               << "";
    // A drive: on Windows "C:EVIL.MEM" lands in drive C's current folder.
    QTest::newRow("drive colon") << "C:EVIL.MEM"
                                 << "";
    // Wildcards, reserved characters and any control character, including tab, DEL and C1 codes,
    // make the name unusable.
    QTest::newRow("wildcard") << "T47_*.MEM"
                              << "";
    QTest::newRow("reserved characters") << "A<B>|\"?.MEM"
                                         << "";
    QTest::newRow("control character") << "A\x01.MEM"
                                       << "";
    QTest::newRow("tab") << "A\t.MEM"
                         << "";
    QTest::newRow("escape sequence") << "\x1b[2JA.MEM"
                                     << "";
    QTest::newRow("delete") << "A\x7f.MEM"
                            << "";
    QTest::newRow("C1 control (an undefined code page byte)")
        << QStringLiteral("A\u0081.MEM") << "";
    // Only the last part is checked, so a control character before the last separator does not
    // matter.
    QTest::newRow("control character before the last separator") << "a\x01/B.MEM"
                                                                 << "B.MEM";
}

void TestFtpTransfer::localNameForRemoteName()
{
    QFETCH(QString, remote);
    QFETCH(QString, local);
    // plainName is checked directly, with no server involved.
    QCOMPARE(filenames::plainName(remote), local);
}

// Without a local name, a remote name that gives none is refused before
// anything is asked of the server or written.
void TestFtpTransfer::downloadWithoutLocalNameRefusesUnusableName()
{
    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));
    // "R.MEM/.." gives an empty plain name (see the "ends in .." row), so the download is refused.
    const QString message = raisedBy([&] { s.client.download("R.MEM/..", QString()); });
    QVERIFY2(message.contains("No local file name"), qPrintable(message));
    QCOMPARE(s.log.events, QStringList{"failure:Download"});
    // The refusal comes before PORT, so the server sees no command after login.
    QCOMPARE(s.verbsAfterLogin(), QStringList());
    QCOMPARE(filesHere(), QStringList());
    QVERIFY(raisedBy([&] { s.client.quit(); }).isNull());
}

void TestFtpTransfer::uploadToStalledServerEndsInTime()
{
    // The server takes the first kilobyte and then stops reading for far
    // longer than the time-out.
    FtpSessionFixture s;
    // The time-out here is 300 ms; the server takes 1000 bytes, then pauses 30 s.
    QVERIFY2(s.open({"--pace", "1000:30"}, Login::Now, 300ms), qPrintable(s.errorString()));
    QVERIFY(writeFile("big.bin", randomBytes(16 * 1024 * 1024)));

    const QString message = raisedBy([&] { s.client.upload("big.bin", "BIG.BIN"); });
    QVERIFY2(message.contains("stalled: nothing for 300 ms"), qPrintable(message));
    QCOMPARE(s.log.events, QStringList{"failure:Upload"});
    // The 16 MB file cannot have arrived whole before the stall.
    QVERIFY(QFileInfo(s.server.filePath("BIG.BIN")).size() < 16 * 1024 * 1024);
}

void TestFtpTransfer::waitKeepsTimersRunningAndBoundsEachPause()
{
    // Twenty-five pieces, 100 ms apart: the whole transfer takes longer than
    // the time-out, each pause a fifteenth of it.
    FtpSessionFixture s;
    // 25000 bytes at 1000 per piece make 25 pieces with 24 pauses of 100 ms, about 2.4 s in all;
    // that outlasts the 1500 ms time-out, so it must bound each pause, not the whole download.
    QVERIFY2(s.open({"--pace", "1000:0.1"}, Login::Now, 1500ms), qPrintable(s.errorString()));
    const QByteArray content = randomBytes(25000);
    QVERIFY(s.server.putFile("SLOW.MEM", content));

    int ticks = 0;
    // Ticks every 20 ms count only while the event loop runs, so they prove the download's wait
    // keeps processing timers.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // A time-out's worth of time passes inside the download.
    bool outlasted = false;
    // Fires only if events run during the download; with &timer as context it dies with the timer.
    QTimer::singleShot(1500, &timer, [&] { outlasted = true; });
    s.client.download("SLOW.MEM", "slow.mem");
    timer.stop();
    QVERIFY(outlasted);
    QCOMPARE(readAll("slow.mem"), content);
    // Over at least 1.5 s of download, 20 ms ticks should come about 75 times; 10 leaves room for
    // a slow machine.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void TestFtpTransfer::dataConnectionOnlyFromServer()
{
    FtpDataChannel data(QHostAddress(QStringLiteral("127.0.0.21")));
    QVERIFY(data.listen(QHostAddress::LocalHost));
    const QByteArray port = data.portArgument();
    QVERIFY(port.startsWith("127,0,0,1,"));
    const QList<QByteArray> parts = port.split(',');
    // The PORT argument ends in p1,p2; the port is p1 * 256 + p2, so "195,80" gives 50000.
    const quint16 number = quint16(parts[4].toUInt() * 256 + parts[5].toUInt());

    // Binding before connecting sets the source address the channel sees; each socket is a child
    // of data and goes with it.
    const auto knock = [&](const char *from) {
        auto *socket = new QTcpSocket(&data);
        socket->bind(QHostAddress(QString::fromLatin1(from)));
        socket->connectToHost(QHostAddress::LocalHost, number);
        return socket;
    };
    QTcpSocket *stranger = knock("127.0.0.9");
    QTRY_COMPARE(stranger->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!data.isConnected());

    QTcpSocket *server = knock("127.0.0.21");
    QTRY_VERIFY(data.isConnected());
    server->write("bytes");
    server->disconnectFromHost();
    QByteArray got;
    // Each retry adds what has arrived to got, and the wait ends only once the channel reports its
    // end.
    QTRY_VERIFY((got += data.readAll(), data.atEnd()));
    QCOMPARE(got, QByteArray("bytes"));
}

QTEST_MAIN(TestFtpTransfer)
#include "tst_ftptransfer.moc"
