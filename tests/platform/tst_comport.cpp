#include "comport.h"
#include "comportfixture.h"
#include "errors.h"
#include "scripteddialogs.h"
#include "simscale.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A bare pty whose master side nobody reads unless the test does: a device
// that takes characters only as far as its queue has room.
struct DeafDevice {
    int master = -1;
    int slave = -1;
    QString path;
    DeafDevice()
    {
        char name[128] = {};
        struct termios raw {};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) == 0) {
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
            path = QString::fromLocal8Bit(name);
        }
    }
    ~DeafDevice()
    {
        ::close(slave);
        ::close(master);
    }
    // Everything the device has queued so far.
    QByteArray take() const
    {
        QByteArray got;
        char buf[4096];
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
            got.append(buf, n);
        return got;
    }
};

bool writeRaises(ComPort &port, char c)
{
    try {
        port.writeChar(c);
        return false;
    } catch (const PlatformError &) {
        return true;
    }
}

} // namespace

class TstComPort : public QObject {
    Q_OBJECT

private slots:
    void init() { qunsetenv("T47_COM7"); }

    void deviceNames_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("device");
        QTest::newRow("environment wins") << 7 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
#ifdef Q_OS_WIN
        QTest::newRow("COM1") << 1 << QByteArray() << "COM1";
#else
        QTest::newRow("port 1 is ttyS0") << 1 << QByteArray() << "/dev/ttyS0";
        QTest::newRow("port 7 is ttyS6") << 7 << QByteArray() << "/dev/ttyS6";
#endif
    }
    void deviceNames()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, env);
        QFETCH(QString, device);
        if (!env.isEmpty())
            qputenv("T47_COM" + QByteArray::number(number), env);
        QCOMPARE(ComPort::deviceForNumber(number), device);
    }

    // Settings reach the line; a refused one raises, names the device and
    // leaves the port closed.
    void lineSettings_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("refused"); // empty: opens
        QTest::newRow("19200 8 none 1") << 19200 << 8 << int(ComPort::NoParity) << 1 << "";
        QTest::newRow("9600 8 odd 2") << 9600 << 8 << int(ComPort::OddParity) << 2 << "";
        QTest::newRow("49664 baud") << 49664 << 8 << int(ComPort::NoParity) << 1 << "";
        QTest::newRow("0 baud") << 0 << 8 << int(ComPort::NoParity) << 1 << "0 Baud";
        QTest::newRow("9 data bits") << 9600 << 9 << int(ComPort::NoParity) << 1 << "9 Datenbits";
        QTest::newRow("0 data bits") << 9600 << 0 << int(ComPort::NoParity) << 1 << "0 Datenbits";
        QTest::newRow("3 stop bits") << 9600 << 8 << int(ComPort::NoParity) << 3 << "3 Stoppbits";
        // A pty keeps 8 data bits and no parity-enable flag.
        QTest::newRow("7 data bits on a pty")
            << 9600 << 7 << int(ComPort::NoParity) << 1 << "7 Datenbits";
        QTest::newRow("even parity on a pty")
            << 9600 << 8 << int(ComPort::EvenParity) << 1 << "gerade Parität";
    }
    void lineSettings()
    {
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(QString, refused);
        SimScale scale(0);
        qputenv("T47_COM7", scale.slavePath().toLocal8Bit());
        ComPort port;
        port.ComNumber = 7;
        port.Baud = baud;
        port.DataBits = quint16(dataBits);
        port.Parity = ComPort::ParityMode(parity);
        port.StopBits = quint16(stopBits);
        try {
            port.open();
            QVERIFY2(refused.isEmpty(), "opened in spite of a refused setting");
        } catch (const PlatformError &e) {
            QVERIFY2(!refused.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(scale.slavePath()) && e.message().contains(refused),
                     qPrintable(e.message()));
            QVERIFY(!port.isOpen());
            return;
        }
        const PtyLineSettings s = scale.currentSettings();
        QCOMPARE(s.baud, baud);
        QCOMPARE(s.dataBits, dataBits);
        QCOMPARE(s.parityOdd, parity == ComPort::OddParity);
        QCOMPARE(s.stopBits, stopBits);
    }

    void missingDeviceNamesIt()
    {
        qputenv("T47_COM7", "/dev/vqd-no-such-port");
        ComPort port;
        port.ComNumber = 7;
        try {
            port.open();
            QFAIL("opened a missing device");
        } catch (const PlatformError &e) {
            QVERIFY2(e.message().contains(QLatin1String("/dev/vqd-no-such-port")),
                     qPrintable(e.message()));
        }
        QVERIFY(!port.isOpen());
    }

    // A port another program holds: a clear refusal, and the next opening
    // tries again.
    void heldPortRefused()
    {
        SimScale scale(0);
        ComPort holder;
        openPortOn(holder, 7, scale.slavePath());
        ComPort port;
        port.ComNumber = 7;
        port.Parity = ComPort::NoParity;
        try {
            port.open();
            QFAIL("a held port opened twice");
        } catch (const PlatformError &e) {
            QVERIFY2(e.message().contains(scale.slavePath()) &&
                         e.message().contains(QStringLiteral("anderen Programm")),
                     qPrintable(e.message()));
        }
        QVERIFY(!port.isOpen());
        holder.close();
        port.writeChar('x'); // opens by itself now
        QVERIFY(port.isOpen());
    }

    // A device the user may not open: the message says what the technician
    // can do. Run as an unprivileged user, since root opens everything.
    void accessDeniedNamesTheGroup()
    {
        if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs root and setpriv to run the probe as another user");
        SimScale scale(0);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VQD_COMPORT_PROBE"), scale.slavePath());
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
        QVERIFY(probe.waitForFinished(10000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(out.contains(scale.slavePath()) &&
                     out.contains(QStringLiteral("Zugriff verweigert")) &&
                     out.contains(QStringLiteral("Gruppe")),
                 qPrintable(out + QString::fromUtf8(probe.readAllStandardError())));
    }

    void portZeroAsksTheUser()
    {
        SimScale scale(0);
        ScriptedDialogs dialogs;
        ComPort port;
        port.ComNumber = 0;
        port.Parity = ComPort::NoParity;
        dialogs.portAnswers << QString(); // cancelled
        try {
            port.open();
            QFAIL("no error for a cancelled port choice");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("Keine serielle Schnittstelle ausgewählt"));
        }
        QVERIFY(!port.isOpen());
        dialogs.portAnswers << scale.slavePath();
        port.open();
        QVERIFY(port.isOpen());
        QCOMPARE(port.deviceName(), scale.slavePath());
        QCOMPARE(dialogs.portRequests.size(), 2);
        QCOMPARE(port.ComNumber, quint16(0)); // chosen for this opening only
    }

    // While the user is asked for a port, another opening (a timer tick's
    // write) raises instead of asking again.
    void portQuestionIsNotStacked()
    {
        SimScale scale(0);
        ComPort port;
        port.ComNumber = 0;
        port.Parity = ComPort::NoParity;
        struct Nested : ScriptedDialogs {
            ComPort *port = nullptr;
            QString inner;
            bool choosePort(QWidget *w, const QStringList &ports, QString *chosen) override
            {
                try {
                    port->writeChar('x');
                    inner = QStringLiteral("opened");
                } catch (const PlatformError &e) {
                    inner = e.message();
                }
                return ScriptedDialogs::choosePort(w, ports, chosen);
            }
        } dialogs;
        dialogs.port = &port;
        dialogs.portAnswers << scale.slavePath();
        port.open();
        QVERIFY(port.isOpen());
        QCOMPARE(dialogs.portRequests.size(), 1);
        QVERIFY2(dialogs.inner.contains(QStringLiteral("läuft noch")), qPrintable(dialogs.inner));
    }

    // Characters both ways; data-available on this thread; a write while
    // closed opens again; closing hands on everything written.
    void traffic()
    {
        SimScale scale(0);
        ComPort port;
        openPortOn(port, 7, scale.slavePath());
        QSignalSpy avail(&port, &ComPort::triggerAvail);
        scale.sendRaw(QByteArray("\x02"
                                 "40\xff",
                                 4));
        QTRY_VERIFY(!avail.isEmpty());
        QTRY_COMPARE(port.available(), 4);
        QByteArray got;
        for (int i = 0; i < 4; ++i)
            got.append(port.readChar());
        QCOMPARE(got, QByteArray("\x02"
                                 "40\xff",
                                 4));
        QVERIFY_THROWS_EXCEPTION(PlatformError, port.readChar());

        // A handler that stops part-way gets the rest in a later notification,
        // without new data.
        QList<int> counts;
        QByteArray taken;
        connect(&port, &ComPort::triggerAvail, this, [&](int count) {
            counts << count;
            taken.append(port.readChar());
        });
        scale.sendRaw("abc");
        QTRY_COMPARE(taken, QByteArray("abc"));
        QCOMPARE(counts.size(), 3); // one character taken per notification
        QCOMPARE(counts.last(), 1);
        disconnect(&port, &ComPort::triggerAvail, this, nullptr);

        port.close();
        QVERIFY(!port.isOpen());
        QByteArray burst(2000, 'x');
        for (char c : burst)
            port.writeChar(c); // the first write opens the port again
        QVERIFY(port.isOpen());
        port.close(); // at once: nothing may be lost
        QTRY_COMPARE(scale.received().size(), burst.size());

        port.AutoOpen = false;
        QVERIFY_THROWS_EXCEPTION(PlatformError, port.writeChar('x'));
    }

    // The device goes away under the open port (an adapter pulled out), and
    // comes back at the same path. The first write after the loss raises,
    // whether the port has noticed the loss by then or not, so the link can
    // close and repeat its step; while the device is away every write raises;
    // once it is back the next write opens it and goes through.
    void lostDeviceRaisesAtTheWrite_data()
    {
        QTest::addColumn<bool>("noticedFirst");
        QTest::newRow("write before the loss is noticed") << false;
        QTest::newRow("loss noticed first") << true;
    }
    void lostDeviceRaisesAtTheWrite()
    {
        QFETCH(bool, noticedFirst);
        QTemporaryDir dir;
        SimScale scale(0);
        scale.setLinkPath(dir.filePath(QStringLiteral("ttyScale")));
        ComPort port;
        openPortOn(port, 7, scale.linkPath());
        port.writeChar('a');
        QTRY_COMPARE(scale.received(), QByteArray("a"));
        scale.clearLog();

        for (int round = 0; round < 3; ++round) {
            scale.unplug();
            if (noticedFirst)
                QTRY_VERIFY(!port.isOpen()); // and no longer busy with a dead descriptor
            QVERIFY2(writeRaises(port, 'x'), "a write into a device that is gone went unnoticed");
            QVERIFY(!port.isOpen());
            QVERIFY(writeRaises(port, 'x')); // opening fails while it is away
            scale.plugIn();
            port.writeChar('b');
            QVERIFY(port.isOpen());
            QTRY_COMPARE(scale.received(), QByteArray("b"));
            scale.clearLog();
        }
    }

    // A device that takes no more characters: writes go on only until it has
    // taken nothing for a while, then raise instead of queueing without end;
    // closing then does not wait for it. The next write opens the port again.
    void stalledDeviceRaises()
    {
        DeafDevice device;
        QVERIFY(!device.path.isEmpty());
        ComPort port;
        openPortOn(port, 7, device.path);
        // More than any pty holds: the rest waits in the port.
        const int burst = 256 * 1024;
        for (int i = 0; i < burst; ++i)
            port.writeChar('x');
        QTRY_VERIFY_WITH_TIMEOUT(writeRaises(port, 'y'), 10000);
        QVERIFY(port.isOpen()); // still there, only stalled
        port.close();
        QVERIFY(!port.isOpen());
        const qsizetype taken = device.take().size();
        QVERIFY2(taken > 0 && taken < burst, qPrintable(QString::number(taken)));
        port.writeChar('z');
        QVERIFY(port.isOpen());
        QByteArray got;
        QTRY_COMPARE(got += device.take(), QByteArray("z"));
    }

    // A device that takes characters only slowly, with much still queued in
    // the port: closing keeps to its one deadline however long the trickle
    // would last. The close runs in a probe process, so the wait for it has a
    // bound of its own.
    void closeKeepsOneDeadline()
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VQD_COMPORT_TRICKLE"), QStringLiteral("1"));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationFilePath());
        QVERIFY(probe.waitForStarted());
        const bool ended = probe.waitForFinished(20000);
        if (!ended) {
            probe.kill();
            probe.waitForFinished(5000);
        }
        QVERIFY2(ended, "closing waited for as long as the device kept taking characters");
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                 QStringLiteral("closed"));
    }
};

// The trickle probe of closeKeepsOneDeadline: 1 MiB written towards a device
// that takes about 5 KiB a second, then the port closed.
int trickleProbe()
{
    DeafDevice device;
    if (device.path.isEmpty())
        return 1;
    ComPort port;
    openPortOn(port, 9, device.path);
    // The trickle runs from the first write: a device that took nothing while
    // a slow machine queued the megabyte would count as stalled and raise.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buf[256];
        while (!stop) {
            (void)::read(device.master, buf, sizeof buf);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (int i = 0; i < 1024 * 1024; ++i)
        port.writeChar('x');
    port.close();
    stop = true;
    reader.join();
    std::printf("%s\n", port.isOpen() ? "open" : "closed");
    return 0;
}

// With VQD_COMPORT_PROBE set, the binary only tries to open that device and
// prints the outcome (see accessDeniedNamesTheGroup).
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray probe = qgetenv("VQD_COMPORT_PROBE");
    if (!probe.isEmpty()) {
        qputenv("T47_COM9", probe);
        ComPort port;
        port.ComNumber = 9;
        port.Parity = ComPort::NoParity;
        try {
            port.open();
            std::printf("opened\n");
        } catch (const PlatformError &e) {
            std::printf("%s\n", e.message().toUtf8().constData());
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet("VQD_COMPORT_TRICKLE"))
        return trickleProbe();
    TstComPort test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_comport.moc"
