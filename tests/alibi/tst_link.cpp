/*
 * Drives the serial link's state machine through scripted steps, with no port and no window. A
 * harness pairs a Link with a RecordingIo, which records what is sent, counts port closes, can
 * fail writes after a set number and collects the frames the link hands on. Each step is either a
 * timer tick or a run of received characters, and it returns only the bytes sent during that step,
 * so the tables can check the link step by step. The tables cover framing in modes 0 to 3, the
 * quiet time between transmissions, every received character in every state, retries after a
 * failed write, and reset.
 */
#include "linkscript.h"

#include <QtTest>

// One step of a script: "T" is a tick, anything else is received as it stands.
struct Harness {
    RecordingIo io;
    // Declared after io on purpose: members are initialised in declaration order, so io already
    // exists when the link is built on it.
    Link link{io};
    Harness(int mode)
    {
        // The link and the recording side refer to each other, so this back pointer can only be
        // set once both exist.
        io.link = &link;
        // The mode chooses the framing. Mode 0 uses STX and DLE ETX and waits for a go-ahead and
        // an acknowledgement, mode 1 uses SOH and EOT and waits the same way, mode 2 uses STX and
        // ETX and waits for neither, and mode 3 sends nothing.
        link.ComMode = quint8(mode);
    }

    QByteArray step(const QString &s)
    {
        // Cleared on every step so the returned bytes are only those this tick or run of
        // characters caused.
        io.sent.clear();
        if (s == QLatin1String("T"))
            link.Timer1Timer();
        else
            for (char c : wire(s))
                link.receive(c);
        return io.sent;
    }
    // Ticks until something is sent; returns the tick number (1-based) or 0.
    int ticksUntilSent(int limit)
    {
        // Counting from 1 makes the result include the sending tick. Returning 0 means the limit
        // passed in silence.
        for (int i = 1; i <= limit; ++i)
            if (!step("T").isEmpty())
                return i;
        return 0;
    }
};

class TstLink : public QObject {
    Q_OBJECT

private slots:
    // Each framing both ways, character by character: what the PC sends at
    // each step, the state it is in afterwards, and the frames handed on.
    void framing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        // One digit per step, giving the link's state after that step, read with digitValue().
        QTest::addColumn<QString>("states");
        // Every frame handed on over the whole script, compared once at the end.
        QTest::addColumn<QStringList>("frames");

        // The tick sends STX and moves to state 2, and DLE as go-ahead moves it to 3. The next
        // tick sends the text closed by DLE ETX and waits in 4, and the second DLE returns it to
        // 0. An incoming STX and DLE ETX each get a DLE answer, and the data between them becomes
        // one frame.
        QTest::newRow("mode 0") << 0 << "401" << QStringList{"T",     "<DLE>", "T",     "<DLE>",
                                                             "<STX>", "40123", "<DLE>", "<ETX>"}
                                << QStringList{"<STX>", "", "401<DLE><ETX>", "", "<DLE>",
                                               "",      "", "<DLE>"}
                                << "23400000" << QStringList{"40123"};
        QTest::newRow("mode 0, ENQ and ACK accepted")
            << 0 << "400" << QStringList{"T", "<ENQ>", "T", "<ACK>", "<STX>4E<DLE><ETX>"}
            << QStringList{"<STX>", "", "400<DLE><ETX>", "", "<DLE><DLE>"} << "23400"
            << QStringList{"4E"};
        // Mode 0 sends a DLE inside the text twice, so it cannot be taken for the start of DLE
        // ETX. Modes 1 and 2 send it once.
        QTest::newRow("mode 0, DLE in the request doubled")
            << 0 << "4<DLE>1" << QStringList{"T", "<DLE>", "T"}
            << QStringList{"<STX>", "", "4<DLE><DLE>1<DLE><ETX>"} << "234" << QStringList{};
        QTest::newRow("mode 1") << 1 << "401" << QStringList{"T",     "<ENQ>", "T",    "<ACK>",
                                                             "<SOH>", "40123", "<EOT>"}
                                << QStringList{"<SOH>", "", "401<EOT>", "", "<ENQ>", "", "<ACK>"}
                                << "2340000" << QStringList{"40123"};
        QTest::newRow("mode 1, DLE accepted both times")
            << 1 << "41" << QStringList{"T", "<DLE>", "T", "<DLE>"}
            << QStringList{"<SOH>", "", "41<EOT>", ""} << "2340" << QStringList{};
        QTest::newRow("mode 1, DLE in the request once")
            << 1 << "4<DLE>" << QStringList{"T", "<ENQ>", "T"}
            << QStringList{"<SOH>", "", "4<DLE><EOT>"} << "234" << QStringList{};
        QTest::newRow("mode 2") << 2 << "401" << QStringList{"T", "T", "<STX>", "40123", "<ETX>"}
                                << QStringList{"<STX>", "401<ETX>", "", "", ""} << "30000"
                                << QStringList{"40123"};
        QTest::newRow("mode 2, DLE in the request once")
            << 2 << "<DLE>1" << QStringList{"T", "T"} << QStringList{"<STX>", "<DLE>1<ETX>"} << "30"
            << QStringList{};
        // An SOH..EOT frame draws ENQ and ACK even in mode 0. An STX..ETX frame in mode 1 draws no
        // answer, unlike the DLE answers it gets in mode 0.
        QTest::newRow("SOH..EOT frame in mode 0 gets ENQ and ACK")
            << 0 << "" << QStringList{"<SOH>", "41", "<EOT>"} << QStringList{"<ENQ>", "", "<ACK>"}
            << "000" << QStringList{"41"};
        QTest::newRow("STX..ETX frame in mode 1 gets no answers")
            << 1 << "" << QStringList{"<STX>", "41", "<ETX>"} << QStringList{"", "", ""} << "000"
            << QStringList{"41"};
        // The doubled DLE in the data is dropped outright, so 4 DLE DLE 0 arrives as 40. The two
        // DLEs sent answer the STX and the DLE ETX.
        QTest::newRow("DLE pair in the data leaves no trace")
            << 0 << "" << QStringList{"<STX>4<DLE><DLE>0<DLE><ETX>"} << QStringList{"<DLE><DLE>"}
            << "0" << QStringList{"40"};
        QTest::newRow("unframed data joins the previous frame")
            << 2 << "" << QStringList{"<STX>ab<ETX>", "cd<EOT>"} << QStringList{"", "<ACK>"} << "00"
            << QStringList{"ab", "abcd"};
        // The incoming frame's end takes the link from state 3 back to 0 before the next tick, so
        // the queued text is never sent.
        QTest::newRow("frame end while the text is due: text never sent")
            << 0 << "401" << QStringList{"T", "<DLE>", "<STX>x<DLE><ETX>", "T", "T"}
            << QStringList{"<STX>", "", "<DLE><DLE>", "", ""} << "23000" << QStringList{"x"};
        QTest::newRow("no go-ahead: waits in state 2, nothing repeated")
            << 0 << "401" << QStringList{"T", "T", "T", "T"} << QStringList{"<STX>", "", "", ""}
            << "2222" << QStringList{};
        QTest::newRow("wrong go-ahead and ack ignored")
            << 1 << "401" << QStringList{"T", "<ACK>", "<ENQ>", "T", "<ENQ>", "<ACK>"}
            << QStringList{"<SOH>", "", "", "401<EOT>", "", ""} << "223440" << QStringList{};
        QTest::newRow("go-ahead and ack while idle change nothing")
            << 0 << "" << QStringList{"<ENQ>", "<ACK>", "<DLE>", "T"} << QStringList{"", "", "", ""}
            << "0000" << QStringList{};
        // Mode 3 moves to state 1 on the first tick and stays there, even after a DLE.
        QTest::newRow("mode 3 sends nothing")
            << 3 << "401" << QStringList{"T", "T", "T", "<DLE>", "T"}
            << QStringList{"", "", "", "", ""} << "11111" << QStringList{};
    }
    void framing()
    {
        QFETCH(int, mode);
        QFETCH(QString, request);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        QFETCH(QString, states);
        QFETCH(QStringList, frames);
        Harness h(mode);
        h.link.TxRequest = wire(request);
        for (int i = 0; i < steps.size(); ++i) {
            const QByteArray out = h.step(steps[i]);
            // On a mismatch the message gives the step index, the step itself and the bytes
            // actually sent, in hex.
            QVERIFY2(out == wire(sent[i]),
                     qPrintable(QStringLiteral("step %1 (%2): sent %3")
                                    .arg(i)
                                    .arg(steps[i], QString::fromLatin1(out.toHex()))));
            QCOMPARE(int(h.link.ComState), states[i].digitValue());
        }
        QList<QByteArray> expected;
        for (const QString &f : frames)
            expected << wire(f);
        QCOMPARE(h.io.frames, expected);
    }

    // Which tick the next start character leaves on, counted from the event
    // that set the quiet time.
    void pacing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("setup"); // steps before the request is queued
        QTest::addColumn<int>("tick");
        // With no setup nothing has set a quiet time yet, so the first tick already sends.
        QTest::newRow("idle and quiet: the first tick") << 0 << QStringList{} << 1;
        QTest::newRow("mode 2: 100 ticks of quiet after the text")
            << 2 << QStringList{"T", "T"} << 101;
        QTest::newRow("mode 0: 100 ticks after the text, acknowledged")
            << 0 << QStringList{"T", "<DLE>", "T", "<DLE>"} << 101;
        // Received data sets the quiet time to 10, replacing the 100 left after sending. Ten ticks
        // run it down and the eleventh sends.
        QTest::newRow("data shortens the wait to 10")
            << 2 << QStringList{"T", "T", "<STX>40"} << 11;
        QTest::newRow("each data character restarts it")
            << 2 << QStringList{"T", "T", "<STX>4", "T", "T", "T", "0<ETX>"} << 11;
        // The data character 0 sets the quiet time to 10, and three ticks leave 7. CR, LF, NUL and
        // ETX leave it alone, so seven more ticks run it out and the eighth sends.
        QTest::newRow("control characters do not restart it")
            << 2 << QStringList{"T", "T", "<STX>40", "T", "T", "T", "<CR><LF><NUL><ETX>"} << 8;
        // After T, ENQ, T the link waits in state 4 for an acknowledgement, so no tick sends
        // within the limit and the result is 0.
        QTest::newRow("mode 1: waits for the frame end, not the quiet time")
            << 1 << QStringList{"T", "<ENQ>", "T"} << 0;
    }
    void pacing()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, setup);
        QFETCH(int, tick);
        Harness h(mode);
        // The setup steps work on 401. The request 400 is queued only afterwards, so the count
        // starts from the state the setup left behind.
        h.link.TxRequest = "401";
        for (const QString &s : setup)
            h.step(s);
        h.link.TxRequest = "400";
        // The limit of 200 is above the longest wait of 101 ticks, so 0 can only mean the link is
        // waiting on something other than time.
        QCOMPARE(h.ticksUntilSent(200), tick);
    }

    void modeTwoTextFollowsOneTickLater()
    {
        Harness h(2);
        h.link.TxRequest = "401";
        QCOMPARE(h.step("T"), wire("<STX>"));
        // The start character sets a quiet time of 10, yet the text still goes out on the very
        // next tick.
        QCOMPARE(int(h.link.TxDelay), 10);
        QCOMPARE(h.step("T"), wire("401<ETX>"));
        QCOMPARE(int(h.link.TxDelay), 100);
    }

    void laterRequestReplacesQueuedOne()
    {
        Harness h(2);
        h.link.TxRequest = "401";
        // The second assignment replaces 401 before any tick, so the text sent after the start
        // character is 41.
        h.link.TxRequest = "41";
        h.step("T");
        QCOMPARE(h.step("T"), wire("41<ETX>"));
    }

    // Every received character in every state: data is stored and restarts
    // the quiet time, controls without a role leave everything alone.
    void receivedCharacters_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<int>("stateBefore");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("quietRestarted");
        QTest::addColumn<QString>("sent");
        // Controls with no role in any framing: none of them is stored or restarts the quiet time.
        const QList<QPair<QString, QString>> ignored = {{"NUL", "<NUL>"}, {"BEL", "<BEL>"},
                                                        {"LF", "<LF>"},   {"CR", "<CR>"},
                                                        {"DC1", "<DC1>"}, {"US", "<US>"}};
        // States 0 to 4 are all the states the framing tables reach.
        for (int st = 0; st <= 4; ++st) {
            for (const auto &c : ignored)
                QTest::addRow("%s in state %d", qPrintable(c.first), st)
                    << c.second << st << st << false << false << "";
            QTest::addRow("DEL in state %d", st) << "<DEL>" << st << st << true << true << "";
            QTest::addRow("0x80 in state %d", st) << "<x80>" << st << st << true << true << "";
            QTest::addRow("0xFF in state %d", st) << "<xFF>" << st << st << true << true << "";
            QTest::addRow("blank in state %d", st) << " " << st << st << true << true << "";
            // ENQ acts only as a go-ahead in state 2, ACK only as an acknowledgement in state 4,
            // and DLE serves as both. In any other state each is dropped.
            QTest::addRow("ENQ in state %d", st)
                << "<ENQ>" << st << (st == 2 ? 3 : st) << false << false << "";
            QTest::addRow("ACK in state %d", st)
                << "<ACK>" << st << (st == 4 ? 0 : st) << false << false << "";
            QTest::addRow("DLE in state %d", st) << "<DLE>" << st
                                                 << (st == 2   ? 3
                                                     : st == 4 ? 0
                                                               : st)
                                                 << false << false << "";
        }
    }
    void receivedCharacters()
    {
        QFETCH(QString, ch);
        QFETCH(int, stateBefore);
        QFETCH(int, stateAfter);
        QFETCH(bool, stored);
        QFETCH(bool, quietRestarted);
        QFETCH(QString, sent);
        Harness h(0);
        h.link.ComState = LinkState(stateBefore);
        // These are marker values. 55 tells an untouched quiet time from the 10 that data sets. ab
        // shows whether the receive buffer grew, and 401 shows whether the request being sent was
        // dropped.
        h.link.TxDelay = 55;
        h.link.RxBuf = "ab";
        h.link.TxBuf = "401";
        QCOMPARE(h.step(ch), wire(sent));
        QCOMPARE(int(h.link.ComState), stateAfter);
        QCOMPARE(h.link.RxBuf, stored ? QByteArray("ab") + wire(ch) : QByteArray("ab"));
        QCOMPARE(int(h.link.TxDelay), quietRestarted ? 10 : 55);
        // Only the acknowledgement empties the request being sent.
        QCOMPARE(h.link.TxBuf.isEmpty(), stateBefore == 4 && stateAfter == 0);
    }

    // A failing write closes the port and leaves the step to be run again
    // whole on the next tick, without a new start character.
    void failedSendRetriesNextTick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("before"); // steps before the failing tick
        QTest::addColumn<int>("goodWrites");     // writes that pass on the failing tick
        QTest::addColumn<QString>("retry");      // sent on the next tick
        QTest::newRow("start character") << 0 << QStringList{} << 0 << "<STX>";
        QTest::newRow("text part-way, mode 0")
            << 0 << QStringList{"T", "<DLE>"} << 2 << "401<DLE><ETX>";
        QTest::newRow("text part-way, mode 2") << 2 << QStringList{"T"} << 3 << "401<ETX>";
    }
    void failedSendRetriesNextTick()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, before);
        QFETCH(int, goodWrites);
        QFETCH(QString, retry);
        Harness h(mode);
        h.link.TxRequest = "401";
        for (const QString &s : before)
            h.step(s);
        // A failure on the start character leaves the link in state 1, the state mode 3 also stays
        // in. A failure during the text leaves the state as it was.
        const int state = h.link.ComState == LinkState::Idle ? 1 : int(h.link.ComState);
        // This many writes succeed on the failing tick and the next one fails. For example, 2 in
        // mode 0 fails partway through the text, yet the retry sends 401 DLE ETX again in full.
        h.io.failAfter = goodWrites;
        h.step("T");
        QCOMPARE(h.io.closes, 1);
        QCOMPARE(int(h.link.ComState), state);
        // Only the first row retries the start character. The text rows send the text alone, with
        // no new start character.
        QCOMPARE(h.step("T"), wire(retry));
    }

    void resetDropsEverything()
    {
        Harness h(0);
        h.link.TxRequest = "400";
        // The tick sends STX, and the received STX40 draws a DLE, fills the receive buffer and
        // sets the quiet time. Reset therefore has a request, a state, data and a delay to clear.
        h.step("T");
        h.step("<STX>40");
        h.link.reset();
        QCOMPARE(int(h.link.ComState), 0);
        QCOMPARE(int(h.link.TxDelay), 0);
        QVERIFY(h.link.TxRequest.isEmpty() && h.link.TxBuf.isEmpty() && h.link.RxBuf.isEmpty());
        // With the request gone, the next tick sends nothing.
        QCOMPARE(h.step("T"), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstLink)
#include "tst_link.moc"
