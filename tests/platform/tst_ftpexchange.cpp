// The FTP client's command and reply exchange against a real server: the
// reply grammar and thresholds, delete, rename and quit, the exchange frame
// the windows run, and what happens while the client waits.
#include "errors.h"
#include "ftpclient.h"
#include "ftpreply.h"
#include "ftpserverfixture.h"
#include "testfiles.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;
using CmdType = FtpClient::CmdType;
using Login = FtpSessionFixture::Login;

// The cases share one piece of state: the working folder that init makes for each of them.
// Relative local names such as "r.mem" resolve against that folder.
class TestFtpExchange : public QObject {
    Q_OBJECT

private slots:
    void init();

    void replyParser_data();
    void replyParser();
    void replyThresholds_data();
    void replyThresholds();

    void deleteAndRename_data();
    void deleteAndRename();
    void quit_data();
    void quit();
    void socketErrorOnControl_data();
    void socketErrorOnControl();
    void failureHandlerDecides_data();
    void failureHandlerDecides();

    void exchange_data();
    void exchange();
    void exchangeRefusedWhileBusy_data();
    void exchangeRefusedWhileBusy();
    void clientDeletedDuringExchange();

    void exchangeOnPort21();
    void unansweredCommandEndsInTime();
    void lineBreakInArgumentNeverSent();
    void secondExchangeDuringWaitIsRefused();
    void clientDeletedDuringWait();

private:
    // Owned here so the folder lasts through a whole case; replacing it in the next init deletes
    // the old QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_local;
};

// QtTest calls init before every test function and before every row of a data-driven one.
void TestFtpExchange::init()
{
    // A fresh working folder for every case and row.
    m_local = std::make_unique<QTemporaryDir>();
    QVERIFY(m_local->isValid());
    // Downloads named by relative path land here, which is what readAll, QFile::exists and
    // filesHere inspect.
    QDir::setCurrent(m_local->path());
}

// ---- replies ---------------------------------------------------------------

void TestFtpExchange::replyParser_data()
{
    // chunks are fed in order as separate reads; codes and lineCounts describe each complete reply
    // taken out afterwards, in order; ok is whether every feed succeeded.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<int>>("lineCounts");
    QTest::addColumn<bool>("ok");

    QTest::newRow("single") << QList<QByteArray>{"220 Ready\r\n"} << QList<int>{220}
                            << QList<int>{1} << true;
    // A reply is put together across feeds, even with its CR and LF split between two reads, and a
    // second reply in the same chunk is queued behind it.
    QTest::newRow("split across reads")
        << QList<QByteArray>{"22", "0 Rea", "dy\r", "\n331 Pass\r\n"} << QList<int>{220, 331}
        << QList<int>{1, 1} << true;
    // Everything up to the "220 Ready" line belongs to one reply: a line with another code, an
    // indented one and the "220-" lines all count, five lines in all.
    QTest::newRow("multi-line with look-alike lines")
        << QList<QByteArray>{"220-Welcome\r\n220-still going\r\n123 other code\r\n 220 indented\r\n"
                             "220 Ready\r\n"}
        << QList<int>{220} << QList<int>{5} << true;
    // A bare LF ends a line as CR LF does, and a code with no text after it is a whole reply.
    QTest::newRow("bare LF and bare code")
        << QList<QByteArray>{"250 ok\n226\n"} << QList<int>{250, 226} << QList<int>{1, 1} << true;
    // A reply not yet ended is held back without error, so no reply comes out.
    QTest::newRow("incomplete reply waits")
        << QList<QByteArray>{"230-Hello\r\n", "more"} << QList<int>{} << QList<int>{} << true;
    // A line that does not start with a code makes feed return false.
    QTest::newRow("not a reply") << QList<QByteArray>{"hello\r\n"} << QList<int>{} << QList<int>{}
                                 << false;
    // Codes end at 599, so 600 is refused.
    QTest::newRow("code out of range")
        << QList<QByteArray>{"600 x\r\n"} << QList<int>{} << QList<int>{} << false;
    // "220 " and kMaxLineLength - 4 x's make a line of exactly kMaxLineLength bytes before its CR
    // LF, and it is still accepted.
    const QByteArray longest = "220 " + QByteArray(FtpReplyParser::kMaxLineLength - 4, 'x');
    QTest::newRow("longest line, its CR LF split")
        << QList<QByteArray>{longest + "\r", "\n"} << QList<int>{220} << QList<int>{1} << true;
    // Two bytes past the limit with no line end is refused without waiting for the end.
    QTest::newRow("endless line") << QList<QByteArray>{QByteArray(
                                         FtpReplyParser::kMaxLineLength + 2, 'x')}
                                  << QList<int>{} << QList<int>{} << false;
}

void TestFtpExchange::replyParser()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, lineCounts);
    QFETCH(bool, ok);

    FtpReplyParser parser;
    bool fed = true;
    for (const QByteArray &chunk : chunks)
        fed = parser.feed(chunk) && fed;
    QCOMPARE(fed, ok);
    QList<int> gotCodes, gotCounts;
    // Drains every queued reply in arrival order.
    while (parser.hasReply()) {
        const FtpReply reply = parser.takeReply();
        gotCodes << reply.code;
        gotCounts << int(reply.lines.size());
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotCounts, lineCounts);
}

// Each threshold at its edges. The columns, in order: preliminary, positive,
// asks for the password, refuses the log-in, a refusal (greeting, DELE,
// RNTO), lets RNTO follow, refuses QUIT.
void TestFtpExchange::replyThresholds_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("answers");

    // 1xx is preliminary only, from 100 to 199.
    QTest::newRow("100") << 100 << "P......";
    QTest::newRow("199") << 199 << "P......";
    QTest::newRow("200") << 200 << ".+.....";
    QTest::newRow("221") << 221 << ".+.....";
    QTest::newRow("299") << 299 << ".+.....";
    // 300 is the one 3xx code here that does not refuse QUIT, which is why the quit row for 300
    // expects no error.
    QTest::newRow("300") << 300 << ".......";
    QTest::newRow("301") << 301 << "......Q";
    // 331 alone asks for the password.
    QTest::newRow("331") << 331 << "..W...Q";
    QTest::newRow("349") << 349 << "......Q";
    // Only 350 and 351 let RNTO follow; 352 does not.
    QTest::newRow("350") << 350 << ".....RQ";
    QTest::newRow("351") << 351 << ".....RQ";
    QTest::newRow("352") << 352 << "......Q";
    QTest::newRow("399") << 399 << "......Q";
    // 400 is a refusal but does not refuse the log-in; 401 and up do both.
    QTest::newRow("400") << 400 << "....X.Q";
    QTest::newRow("401") << 401 << "...LX.Q";
    QTest::newRow("530") << 530 << "...LX.Q";
    QTest::newRow("599") << 599 << "...LX.Q";
}

void TestFtpExchange::replyThresholds()
{
    QFETCH(int, code);
    QFETCH(QString, answers);
    // A reply with no lines, so the code alone decides every answer.
    const FtpReply reply{code, {}};
    // One character per predicate in column order, a letter when it holds and a dot when not: 331
    // gives "..W...Q".
    const QString got = QString() + (reply.isPreliminary() ? 'P' : '.') +
                        (reply.isPositive() ? '+' : '.') + (reply.asksForPassword() ? 'W' : '.') +
                        (reply.refusesLogin() ? 'L' : '.') + (reply.isRefusal() ? 'X' : '.') +
                        (reply.letsRenameFollow() ? 'R' : '.') + (reply.refusesQuit() ? 'Q' : '.');
    QCOMPARE(got, answers);
}

// ---- delete, rename, quit --------------------------------------------------

void TestFtpExchange::deleteAndRename_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("filesBefore");
    QTest::addColumn<QStringList>("filesAfter");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("error");

    // filesBefore are put on the server first; filesAfter are the files expected in the server's
    // root afterwards.
    QTest::newRow("delete") << CmdType::Delete << QStringList{} << QStringList{"VQD_G1.EXE"}
                            << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << QString();
    // With no file to delete, the server's own 550 is the refusal.
    QTest::newRow("delete refused") << CmdType::Delete << QStringList{} << QStringList{}
                                    << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << "550";
    // DELE counts as done for any code below 400, so 399 passes although no file was there.
    QTest::newRow("DELE answered 399: done")
        << CmdType::Delete << QStringList{"--reply", "DELE=399 Odd."} << QStringList{}
        << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << QString();
    QTest::newRow("DELE answered 400: refused")
        << CmdType::Delete << QStringList{"--reply", "DELE=400 Odd."} << QStringList{}
        << QStringList{} << QStringList{"DELE VQD_G1.EXE"} << "400 Odd.";
    // The rename moves VQD.TMP to VQD_G1.EXE, so only the new name remains.
    QTest::newRow("rename") << CmdType::Rename << QStringList{} << QStringList{"VQD.TMP"}
                            << QStringList{"VQD_G1.EXE"}
                            << QStringList{"RNFR VQD.TMP", "RNTO VQD_G1.EXE"} << QString();
    // A refused RNFR ends the rename before RNTO.
    QTest::newRow("RNFR refused: no RNTO") << CmdType::Rename << QStringList{} << QStringList{}
                                           << QStringList{} << QStringList{"RNFR VQD.TMP"} << "550";
    // The server ran no RNFR of its own here, so it refuses the RNTO (503).
    QTest::newRow("RNFR answered 351: RNTO follows")
        << CmdType::Rename << QStringList{"--reply", "RNFR=351 Go on."} << QStringList{"VQD.TMP"}
        << QStringList{"VQD.TMP"} << QStringList{"RNFR VQD.TMP", "RNTO VQD_G1.EXE"} << "503";
    // 352 does not let RNTO follow, so the rename stops and raises with its text.
    QTest::newRow("RNFR answered 352: no RNTO")
        << CmdType::Rename << QStringList{"--reply", "RNFR=352 Odd."} << QStringList{"VQD.TMP"}
        << QStringList{"VQD.TMP"} << QStringList{"RNFR VQD.TMP"} << "352 Odd.";
    // The refused RNTO leaves VQD.TMP in place.
    QTest::newRow("RNTO refused") << CmdType::Rename
                                  << QStringList{"--reply", "RNTO=553 Name not allowed."}
                                  << QStringList{"VQD.TMP"} << QStringList{"VQD.TMP"}
                                  << QStringList{"RNFR VQD.TMP", "RNTO VQD_G1.EXE"}
                                  << "553 Name not allowed.";
}

void TestFtpExchange::deleteAndRename()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, options);
    QFETCH(QStringList, filesBefore);
    QFETCH(QStringList, filesAfter);
    QFETCH(QStringList, sent);
    QFETCH(QString, error);

    FtpSessionFixture s;
    // Logged in by default, so the server's first two commands are USER and PASS.
    QVERIFY2(s.open(options), qPrintable(s.errorString()));
    for (const QString &name : filesBefore)
        QVERIFY(s.server.putFile(name, "x"));

    const QString message = raisedBy([&] {
        if (type == CmdType::Delete)
            s.client.deleteFile("VQD_G1.EXE");
        else
            s.client.rename("VQD.TMP", "VQD_G1.EXE");
    });
    // mid(2) skips the log-in's USER and PASS.
    QCOMPARE(s.server.commands().mid(2), sent);
    QCOMPARE(QDir(s.server.rootPath()).entryList(QDir::Files), filesAfter);
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(s.log.events.isEmpty());
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
        // A refused command logs one failure event named after its type, such as "failure:Delete".
        QCOMPARE(s.log.events, QStringList{"failure:" + FtpEventLog::typeName(type)});
    }
    // A refused command leaves the session connected.
    QVERIFY(s.client.isConnected());
}

void TestFtpExchange::quit_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<int>("quitsSent");
    QTest::addColumn<QString>("error");

    QTest::newRow("QUIT answered 221") << QStringList{} << true << 1 << QString();
    // The connection is closed first, and the 500 is raised after.
    QTest::newRow("QUIT answered 500: closed, then raised")
        << QStringList{"--reply", "QUIT=500 Bye, badly."} << true << 1 << "500 Bye, badly.";
    QTest::newRow("QUIT answered 300: no error")
        << QStringList{"--reply", "QUIT=300 Odd."} << true << 1 << QString();
    // 301 refuses QUIT, so it is raised.
    QTest::newRow("QUIT answered 301: raised")
        << QStringList{"--reply", "QUIT=301 Odd."} << true << 1 << "301 Odd.";
    // With no session open, quit sends nothing and raises nothing.
    QTest::newRow("not connected: nothing") << QStringList{} << false << 0 << QString();
}

void TestFtpExchange::quit()
{
    QFETCH(QStringList, options);
    QFETCH(bool, connectFirst);
    QFETCH(int, quitsSent);
    QFETCH(QString, error);

    FtpSessionFixture s;
    // Login::Now logs in while opening; Login::Later leaves the client unconnected.
    QVERIFY2(s.open(options, connectFirst ? Login::Now : Login::Later),
             qPrintable(s.errorString()));

    const QString message = raisedBy([&] { s.client.quit(); });
    // Disconnected whether or not QUIT raised.
    QVERIFY(!s.client.isConnected());
    // No failure event for QUIT, even when it is refused.
    QVERIFY(s.log.events.isEmpty());
    if (error.isEmpty())
        QVERIFY2(message.isNull(), qPrintable(message));
    else
        QVERIFY2(message.contains(error), qPrintable(message));
    // Quitting again finds nothing to close.
    QVERIFY(raisedBy([&] { s.client.quit(); }).isNull());
    // The second quit adds no QUIT to the server's record.
    QCOMPARE(s.server.commands("QUIT").size(), quitsSent);
}

void TestFtpExchange::socketErrorOnControl_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("listing") << CmdType::NameList << QStringList{"error", "failure:NameList"};
    QTest::newRow("download") << CmdType::Download << QStringList{"error", "failure:Download"};
    // Delete and quit log only the socket error, with no failure event after it.
    QTest::newRow("delete: no failure event") << CmdType::Delete << QStringList{"error"};
    QTest::newRow("quit: no failure event") << CmdType::Quit << QStringList{"error"};
}

void TestFtpExchange::socketErrorOnControl()
{
    QFETCH(CmdType, type);
    QFETCH(QStringList, events);

    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));
    // Stopping the server after the log-in makes the next command fail on the control connection.
    s.server.stop();

    const QString message = raisedBy([&] {
        switch (type) {
        case CmdType::NameList:
            s.client.nameList();
            break;
        case CmdType::Download:
            s.client.download("R.MEM", "r.mem");
            break;
        case CmdType::Delete:
            s.client.deleteFile("R.MEM");
            break;
        // Every other type is quit here; the rows use Quit.
        default:
            s.client.quit();
            break;
        }
    });
    QVERIFY(!message.isNull());
    QCOMPARE(s.log.events, events);
    // The error event carries a positive error number below 65536.
    QVERIFY(s.log.lastErrno > 0 && s.log.lastErrno < 65536);
    QVERIFY(!s.client.isConnected());
    // A download cut off this way leaves no local file.
    QVERIFY(!QFile::exists("r.mem"));
}

void TestFtpExchange::failureHandlerDecides_data()
{
    QTest::addColumn<CmdType>("type");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("raises");

    QTest::newRow("delete refused, not handled: raised") << CmdType::Delete << false << true;
    QTest::newRow("delete refused, handled: returns") << CmdType::Delete << true << false;
    QTest::newRow("download refused, handled: returns") << CmdType::Download << true << false;
    // A refused QUIT goes to no failure handler: it raises whatever one says.
    QTest::newRow("QUIT refused, handler would handle: raised") << CmdType::Quit << true << true;
}

// The handler's answer decides whether the failed operation raises.
void TestFtpExchange::failureHandlerDecides()
{
    QFETCH(CmdType, type);
    QFETCH(bool, handled);
    QFETCH(bool, raises);

    FtpSessionFixture s;
    // The refused QUIT is set for every row, but only the Quit row sends it.
    QVERIFY2(s.open({"--reply", "QUIT=500 Bye, badly."}), qPrintable(s.errorString()));
    // The failure handler's answer, which decides whether a refused delete or download raises.
    s.log.handleFailures = handled;
    const QString message = raisedBy([&] {
        if (type == CmdType::Delete)
            s.client.deleteFile("MISSING.MEM");
        else if (type == CmdType::Download)
            s.client.download("MISSING.MEM", "m.mem");
        else
            s.client.quit();
    });
    QCOMPARE(!message.isNull(), raises);
    // Quit logs no failure event, so the handler is never asked.
    QCOMPARE(s.log.events, type == CmdType::Quit
                               ? QStringList()
                               : QStringList{"failure:" + FtpEventLog::typeName(type)});
    // A refused download leaves no local file, handled or not.
    QVERIFY(!QFile::exists("m.mem"));
}

// ---- the exchange frame ----------------------------------------------------

void TestFtpExchange::exchange_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    // ownError names what the step throws after its download: "platform" an InOutError, "runtime"
    // a std::runtime_error, anything else a std::bad_alloc.
    QTest::addColumn<QString>("ownError");
    // stepsBegun lists the parts of the step that started; sent lists the verbs the server
    // recorded.
    QTest::addColumn<QStringList>("stepsBegun");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    const QStringList none;
    const QStringList refusedRetr{"--reply", "RETR=550 No such file."};
    const QStringList refusedQuit{"--reply", "QUIT=500 Bye, badly."};
    QTest::newRow("every step, then QUIT")
        << none << "RUR" << QString() << QStringList{"download", "delete"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "DELE", "QUIT"} << none << QString();
    QTest::newRow("step refused: the rest skipped, QUIT sent")
        << refusedRetr << "RUR" << QString() << QStringList{"download"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << QStringList{"failure:Download"}
        << QString();
    // The caller's platform error is swallowed: nothing is raised, no event is logged, and the
    // delete after it never runs.
    QTest::newRow("a platform error of the caller's own: dropped, the rest skipped, QUIT sent")
        << none << "RUR"
        << "platform" << QStringList{"download", "own"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << none << QString();
    QTest::newRow("any other error of the caller's: QUIT sent, then raised to the caller")
        << none << "RUR"
        << "runtime" << QStringList{"download", "own"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << none << "the window's own";
    QTest::newRow("out of memory: QUIT sent, then raised to the caller")
        << none << "RUR"
        << "memory" << QStringList{"download", "own"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << none << "bad_alloc";
    // When QUIT is refused after an out-of-memory error, the first error is the one raised.
    QTest::newRow("out of memory and QUIT refused: the first error raised")
        << refusedQuit << "RUR"
        << "memory" << QStringList{"download", "own"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << none << "bad_alloc";
    // A refused log-in runs no step and raises nothing; only the events show it, and exchange
    // still returns true.
    QTest::newRow("log-in refused: no step, only the log-in's QUIT")
        << none << "wrong" << QString() << none << QStringList{"USER", "PASS", "QUIT"}
        << QStringList{"connectionFailed", "failure:Connect"} << QString();
    QTest::newRow("QUIT refused: raised after every step")
        << refusedQuit << "RUR" << QString() << QStringList{"download", "delete"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "DELE", "QUIT"} << none << "500 Bye, badly.";
    // When both fail, the refused step is logged as an event and the QUIT's error is raised.
    QTest::newRow("step and QUIT refused: the QUIT's error raised")
        << (refusedRetr + refusedQuit) << "RUR" << QString() << QStringList{"download"}
        << QStringList{"USER", "PASS", "PORT", "RETR", "QUIT"} << QStringList{"failure:Download"}
        << "500 Bye, badly.";
}

void TestFtpExchange::exchange()
{
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(QString, ownError);
    QFETCH(QStringList, stepsBegun);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    FtpSessionFixture s;
    QVERIFY2(s.open(options, Login::Later), qPrintable(s.errorString()));
    QVERIFY(s.server.putFile("R.MEM", "record\r\n"));
    FtpClient &client = s.client;
    // Aimed elsewhere: the exchange's own settings are the ones used.
    client.Host = QStringLiteral("127.0.0.9");
    client.UserID = QStringLiteral("Z");
    // Host, port, time-out, user and password, in that order, for the exchange to use in place of
    // the client's own.
    const FtpClient::Settings settings{s.server.address(), s.server.port(),
                                       FtpSessionFixture::kGenerousTimeout, "A", password};

    QStringList begun;
    bool started = false;
    QString message;
    // bad_alloc is caught before std::exception, which it derives from, so its row gets
    // "bad_alloc" and not what() text.
    try {
        started = client.exchange(settings, [&] {
            begun << "download";
            client.download("R.MEM", "r.mem");
            if (!ownError.isEmpty()) {
                begun << "own";
                if (ownError == QLatin1String("platform"))
                    throw InOutError(5, QStringLiteral("the window's own file"));
                if (ownError == QLatin1String("runtime"))
                    throw std::runtime_error("the window's own");
                throw std::bad_alloc();
            }
            begun << "delete";
            client.deleteFile("R.MEM");
        });
    } catch (const PlatformError &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("bad_alloc");
    } catch (const std::exception &e) {
        message = QString::fromLatin1(e.what());
    }
    QCOMPARE(begun, stepsBegun);
    QStringList verbs;
    // Only the verb of each line is kept, so arguments and the masked password play no part.
    for (const QString &line : s.server.commands())
        verbs << line.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(verbs, sent);
    QCOMPARE(s.log.events, events);
    if (error.isEmpty()) {
        QVERIFY2(message.isNull(), qPrintable(message));
        QVERIFY(started);
    } else {
        QCOMPARE(message, error);
    }
    // Afterwards the client is disconnected and idle, and still holds the exchange's settings.
    QVERIFY(!client.isConnected());
    QVERIFY(!client.isBusy());
    QCOMPARE(client.Host, settings.host);
    QCOMPARE(client.Port, int(settings.port));
    QCOMPARE(client.TimeOut, settings.timeOut);
    QCOMPARE(client.UserID, settings.userId);
    QCOMPARE(client.Password, settings.password);
}

void TestFtpExchange::exchangeRefusedWhileBusy_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("during a step's wait") << "wait";
    QTest::newRow("between two steps") << "between";
    QTest::newRow("during a lone operation's wait") << "lone";
}

// A second exchange asked for while one runs (a click handled inside a wait)
// does nothing: no settings taken, no step run, nothing sent.
void TestFtpExchange::exchangeRefusedWhileBusy()
{
    QFETCH(QString, when);

    FtpSessionFixture s;
    // The paced server keeps the 5000-byte download waiting long enough for the 150 ms timer to
    // fire inside it.
    QVERIFY2(s.open({"--pace", "1000:0.1"}, Login::Later), qPrintable(s.errorString()));
    const QByteArray content = randomBytes(5000);
    QVERIFY(s.server.putFile("SLOW.MEM", content));
    FtpClient &client = s.client;
    const auto generous = FtpSessionFixture::kGenerousTimeout;

    // Stays empty unless second ran, so comparing with false checks both that it ran and that it
    // was refused.
    std::optional<bool> secondStarted;
    bool secondRan = false;
    const auto second = [&] {
        secondStarted =
            client.exchange({s.server.address(), s.server.port(), generous, "B", "other"},
                            [&] { secondRan = true; });
    };
    // The timer puts second inside the download's wait; "between" calls it straight after the
    // download instead.
    if (when != QLatin1String("between"))
        QTimer::singleShot(150, &client, second);
    const auto steps = [&] {
        client.download("SLOW.MEM", "slow.mem");
        if (when == QLatin1String("between"))
            second();
    };
    // Operations run one by one, outside any exchange, make the client just as busy.
    if (when == QLatin1String("lone")) {
        client.connectAndLogin();
        steps();
        client.quit();
    } else {
        QVERIFY(
            client.exchange({s.server.address(), s.server.port(), generous, "A", "RUR"}, steps));
    }
    // The second exchange returned false and never ran its step.
    QCOMPARE(secondStarted, std::optional<bool>(false));
    QVERIFY(!secondRan);
    // Still A: the second exchange took none of its settings.
    QCOMPARE(client.UserID, QStringLiteral("A"));
    QCOMPARE(readAll("slow.mem"), content);
    // One USER and one QUIT: the second exchange sent nothing.
    QCOMPARE(s.server.commands("USER"), QStringList{"USER A"});
    QCOMPARE(s.server.commands("QUIT").size(), 1);
    QVERIFY(s.log.events.isEmpty());
    QVERIFY(!client.isBusy());
}

// The window that owns the client goes while a step waits: the exchange
// touches nothing of it afterwards, and tells its caller so.
void TestFtpExchange::clientDeletedDuringExchange()
{
    // A bare server and a heap client here, so the test can delete the client itself.
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", "A:RUR", "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("SLOW.MEM", randomBytes(5000)));
    // QPointer turns null once the client is deleted, which lets the test check that.
    QPointer<FtpClient> client = new FtpClient;

    // Fires during the paced download and deletes the client out from under the exchange.
    QTimer::singleShot(150, [&] { delete client.data(); });
    bool rest = false;
    const QString message = raisedBy([&] {
        client->exchange(
            {server.address(), server.port(), FtpSessionFixture::kGenerousTimeout, "A", "RUR"},
            [&] {
                client->download("SLOW.MEM", "slow.mem");
                rest = true;
            });
    });
    QVERIFY(client.isNull());
    // The exchange raises to say the client was deleted.
    QVERIFY2(message.contains("deleted"), qPrintable(message));
    QVERIFY(!rest);
    // No QUIT goes out for a deleted client.
    QVERIFY(server.commands("QUIT").isEmpty());
    // The cut-off download leaves nothing in the working folder.
    QCOMPARE(filesHere(), QStringList());
}

// ---- waiting ---------------------------------------------------------------

void TestFtpExchange::exchangeOnPort21()
{
    // As the alibi reader talks to a module: port 21 of its own address.
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", "B:RUR"}, "127.0.0.21", 21), qPrintable(server.errorString()));
    QCOMPARE(server.port(), quint16(21));
    QVERIFY(server.putFile("T47_0307.MEM", "record\r\n"));
    FtpClient client;
    FtpEventLog log(client);
    client.Host = QStringLiteral("127.0.0.21");
    client.Port = 21;
    client.TimeOut = FtpSessionFixture::kGenerousTimeout;
    client.UserID = QStringLiteral("B");
    client.Password = QStringLiteral("RUR");

    client.connectAndLogin();
    client.nameList();
    // An empty local name saves the file under its remote name in the working folder.
    client.download("T47_0307.MEM", QString());
    client.deleteFile("T47_0307.MEM");
    client.quit();
    // The listing reported one name, the file put on the server.
    QCOMPARE(log.items, QList<QByteArray>{"T47_0307.MEM"});
    QCOMPARE(readAll("T47_0307.MEM"), QByteArray("record\r\n"));
    // The delete removed the file from the server.
    QVERIFY(!QFile::exists(server.filePath("T47_0307.MEM")));
    QVERIFY(log.events.isEmpty());
}

void TestFtpExchange::unansweredCommandEndsInTime()
{
    // The server never answers DELE: the time-out is what ends the wait.
    FtpSessionFixture s;
    // The third argument sets the client's time-out to 300 ms.
    QVERIFY2(s.open({"--silent", "DELE"}, Login::Now, 300ms), qPrintable(s.errorString()));

    const QString message = raisedBy([&] { s.client.deleteFile("X"); });
    // The wait for the reply to the command sent ended by its time-out.
    QCOMPARE(s.server.commands("DELE"), QStringList{"DELE X"});
    QVERIFY2(message.contains("did not answer within 300 ms"), qPrintable(message));
    // The time-out is reported as a failed delete.
    QCOMPARE(s.log.events, QStringList{"failure:Delete"});
    // A late reply would answer the wrong command: the session is given up.
    QVERIFY(!s.client.isConnected());
}

// A line break would start a command of its own: the command is refused,
// and the session goes on.
void TestFtpExchange::lineBreakInArgumentNeverSent()
{
    FtpSessionFixture s;
    QVERIFY2(s.open(), qPrintable(s.errorString()));
    QVERIFY(s.server.putFile("B", "keep"));

    // The line break is found before anything is sent.
    const QString message = raisedBy([&] { s.client.deleteFile("A\r\nDELE B"); });
    QVERIFY2(message.contains("line break") && !message.contains("DELE B"), qPrintable(message));
    // No DELE reached the server, neither this one nor the smuggled one.
    QCOMPARE(s.server.commands("DELE").size(), 0);
    QCOMPARE(s.log.events, QStringList{"failure:Delete"});
    QCOMPARE(s.server.fileBytes("B"), QByteArray("keep"));
    // The session is still open: a plain delete goes through right after.
    QVERIFY(s.server.putFile("C", "x"));
    s.client.deleteFile("C");
    QCOMPARE(s.server.commands("DELE"), QStringList{"DELE C"});
}

void TestFtpExchange::secondExchangeDuringWaitIsRefused()
{
    FtpSessionFixture s;
    QVERIFY2(s.open({"--pace", "1000:0.1"}), qPrintable(s.errorString()));
    const QByteArray content = randomBytes(5000);
    QVERIFY(s.server.putFile("SLOW.MEM", content));
    FtpClient &client = s.client;

    // Clicks handled while the download waits.
    QStringList nested;
    // Runs during the paced download, standing in for clicks that arrive while the client waits.
    QTimer::singleShot(150, [&] {
        QVERIFY(client.isBusy());
        // Each nested call is refused at once with the same message.
        nested << raisedBy([&] { client.connectAndLogin(); })
               << raisedBy([&] { client.nameList(); })
               << raisedBy([&] { client.download("SLOW.MEM", "other.mem"); })
               << raisedBy([&] { client.deleteFile("SLOW.MEM"); })
               << raisedBy([&] { client.quit(); });
    });
    client.download("SLOW.MEM", "slow.mem");
    // Five calls, five "FTP client busy" messages.
    QCOMPARE(nested, QStringList(5, QStringLiteral("FTP client busy")));
    QCOMPARE(readAll("slow.mem"), content);
    QVERIFY(!QFile::exists("other.mem"));
    QVERIFY(s.log.events.isEmpty());
    // Only the download's PORT and RETR came after the log-in, so the nested calls sent nothing.
    QCOMPARE(s.verbsAfterLogin(), (QStringList{"PORT", "RETR"}));
    QVERIFY(client.isConnected());
    QVERIFY(!client.isBusy());
    // The session stays usable once the download ends.
    client.quit();
}

void TestFtpExchange::clientDeletedDuringWait()
{
    FtpServerFixture server;
    QVERIFY2(server.start({"--user", "A:RUR", "--pace", "1000:0.1"}),
             qPrintable(server.errorString()));
    QVERIFY(server.putFile("SLOW.MEM", randomBytes(5000)));
    QPointer<FtpClient> client = new FtpClient;
    client->Host = server.address();
    client->Port = server.port();
    client->TimeOut = FtpSessionFixture::kGenerousTimeout;
    client->UserID = QStringLiteral("A");
    client->Password = QStringLiteral("RUR");
    // Logged in first, so only the download is under way when the timer fires.
    client->connectAndLogin();

    // Deletes the client while the download waits.
    QTimer::singleShot(150, [&] { delete client.data(); });
    const QString message = raisedBy([&] { client->download("SLOW.MEM", "slow.mem"); });
    QVERIFY(client.isNull());
    // The download raises to say the client was deleted.
    QVERIFY2(message.contains("deleted"), qPrintable(message));
    // Nothing of the broken-off download stays behind.
    QCOMPARE(filesHere(), QStringList());
}

// QTEST_MAIN builds a main that creates the application object and runs every private slot of the
// class, calling init before each case and row.
QTEST_MAIN(TestFtpExchange)
#include "tst_ftpexchange.moc"
