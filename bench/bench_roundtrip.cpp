// Command round trip: from "Execute" to the reply's line in the response list,
// beside two floors on the same loopback, all three against one echo socket
// that answers every datagram with the simulated module's reply, so the peer
// costs each the same and as little as it can:
//  (c) what the command rule itself costs: a QUdpSocket closed and bound again
//      before each send of the same command, and the reply appended to the
//      same response list;
//  a bare QUdpSocket ping-pong.
// The three are interleaved, so all see the same machine load. The simulated
// module in this process only answers the tool's discovery.
//   bench_roundtrip [--commands N] [--warmup N] [--no-system-proxy]
// --no-system-proxy turns off Qt's system proxy look-up for the whole process,
// to show what the tool's per-command socket set-up costs through it.
// Run inside scripts/netns with QT_QPA_PLATFORM=offscreen, VQD_LOCAL_IP=127.0.0.1.
#include "Main.h"
#include "benchstats.h"
#include "eventwait.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "simmodule.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUdpSocket>
#include <cstdio>
#include <functional>

using namespace service;

namespace {

constexpr int kTimeoutMs = 5000;
const QHostAddress kModule(QStringLiteral("127.0.0.2"));
const QHostAddress kEcho(QStringLiteral("127.0.0.3"));
// The floor's own command port: beside the tool's 187, bound the same way.
constexpr quint16 kFloorPort = 40188;
// "Read value (norm.)": the module answers with a line for the response list.
constexpr int kReadValue = 6;

// Times one round trip: `begin` sends, the wait ends when `arrived` is called.
class RoundTrip {
public:
    struct Times {
        double totalUs = -1; // send to arrival; negative when nothing came back in time
        double sendUs = 0;   // of which `begin` itself took
    };

    Times run(const std::function<void()> &begin)
    {
        EventWait wait(kTimeoutMs);
        m_wait = &wait;
        m_elapsedNs = -1;
        m_timer.start();
        begin();
        const qint64 sentNs = m_timer.nsecsElapsed();
        if (m_elapsedNs < 0)
            wait.exec();
        m_wait = nullptr;
        // What the arrival left behind (repaints, old sockets) is not the next one's cost.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (m_elapsedNs < 0)
            return {};
        return {double(m_elapsedNs) / 1000.0, double(sentNs) / 1000.0};
    }

    void arrived()
    {
        if (!m_wait || m_elapsedNs >= 0)
            return;
        m_elapsedNs = m_timer.nsecsElapsed();
        m_wait->done();
    }

private:
    QElapsedTimer m_timer;
    EventWait *m_wait = nullptr;
    qint64 m_elapsedNs = -1;
};

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "bench_roundtrip: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    // The tool's discovery goes to the local address's .255: keep it on loopback.
    if (qEnvironmentVariableIsEmpty("VQD_LOCAL_IP"))
        qputenv("VQD_LOCAL_IP", "127.0.0.1");
    if (!qEnvironmentVariable("VQD_LOCAL_IP").startsWith(QLatin1String("127.")))
        die("VQD_LOCAL_IP must be a loopback address");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"commands", "Timed commands (each kind).", "n", "1000"});
    parser.addOption({"warmup", "Untimed commands first.", "n", "50"});
    parser.addOption({"no-system-proxy", "Skip Qt's system proxy look-up."});
    parser.process(app);
    if (parser.isSet("no-system-proxy"))
        QNetworkProxyFactory::setUseSystemConfiguration(false);
    const int commands = parser.value("commands").toInt();
    const int warmup = parser.value("warmup").toInt();

    ScriptedDialogs dialogs;
    SimModuleSet sim;
    SimModuleSet::Module module;
    module.address = kModule;
    if (!sim.addModule(module) || !sim.listenDiscovery())
        die("cannot bind the simulated module (run inside scripts/netns)");

    ServiceTool tool({QStringLiteral("VQD_en")}, Edition::English, ServiceSettings{});
    TForm1 &form = tool.Form1();
    tool.start();
    {
        EventWait found(kTimeoutMs);
        const auto connection = QObject::connect(form.ComboBoxIP, &QComboBox::currentTextChanged,
                                                 [&] { found.done(); });
        if (form.ComboBoxIP->count() == 0 && !found.exec())
            die("the simulated module did not answer the discovery");
        QObject::disconnect(connection);
    }
    form.RadioGroup1Items->button(kReadValue)->setChecked(true);

    // The peer of all three: an echo on its own loopback address, at the
    // command port, that answers with the module's reply to the command.
    const QByteArray command = "0501;F8";
    const QByteArray reply = SimModuleSet::answer(module, command, false);
    QUdpSocket echo;
    if (!echo.bind(kEcho, SimModuleSet::kCommandPort,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        die("cannot bind the echo socket");
    QObject::connect(&echo, &QUdpSocket::readyRead, [&] {
        while (echo.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            char buffer[2048];
            echo.readDatagram(buffer, sizeof buffer, &from, &port);
            echo.writeDatagram(reply, from, port);
        }
    });
    form.ComboBoxIP->setEditText(kEcho.toString());

    // The bare pair's client: on all addresses, like the tool.
    QUdpSocket client;
    if (!client.bind(QHostAddress::AnyIPv4, 0))
        die("cannot bind the bare client");

    // Floor (c): the same command from a socket bound anew for each send, its
    // reply appended to the same response list.
    QUdpSocket rebound;
    const auto bindRebound = [&] {
        rebound.close();
        rebound.setProxy(QNetworkProxy::NoProxy);
        return rebound.bind(QHostAddress::AnyIPv4, kFloorPort,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    };
    if (!bindRebound())
        die("cannot bind the floor's socket");
    QObject::connect(&rebound, &QUdpSocket::readyRead, [&] {
        while (rebound.hasPendingDatagrams()) {
            char buffer[2048];
            const qint64 n = rebound.readDatagram(buffer, sizeof buffer);
            if (n > 0)
                form.DispMemo->appendPlainText(QString::fromLatin1(buffer, n));
        }
    });

    RoundTrip trip;
    QObject::connect(form.DispMemo, &QPlainTextEdit::textChanged, [&] { trip.arrived(); });
    QObject::connect(&client, &QUdpSocket::readyRead, [&] {
        while (client.hasPendingDatagrams()) {
            char buffer[2048];
            client.readDatagram(buffer, sizeof buffer);
        }
        trip.arrived();
    });

    QList<double> toolTimes;
    QList<double> toolSendTimes;
    QList<double> floorTimes;
    QList<double> bareTimes;
    const int lines = form.DispMemo->document()->blockCount();
    for (int i = 0; i < warmup + commands; ++i) {
        const RoundTrip::Times t = trip.run([&] { form.BitBtn1->click(); });
        const RoundTrip::Times c = trip.run([&] {
            bindRebound();
            rebound.writeDatagram(command, kEcho, SimModuleSet::kCommandPort);
        });
        const RoundTrip::Times b =
            trip.run([&] { client.writeDatagram(command, kEcho, SimModuleSet::kCommandPort); });
        if (t.totalUs < 0 || c.totalUs < 0 || b.totalUs < 0)
            die("a round trip timed out");
        if (i >= warmup) {
            toolTimes << t.totalUs;
            toolSendTimes << t.sendUs;
            floorTimes << c.totalUs;
            bareTimes << b.totalUs;
        }
    }
    if (!dialogs.messages.isEmpty())
        die(qPrintable(QStringLiteral("error box: ") + dialogs.messages.first().text));
    if (form.DispMemo->document()->blockCount() - lines < 2 * (warmup + commands) - 1)
        die("replies went missing from the response list");

    const benchstats::Summary toolStats = benchstats::summarize(toolTimes);
    const benchstats::Summary floorStats = benchstats::summarize(floorTimes);
    const benchstats::Summary bareStats = benchstats::summarize(bareTimes);
    benchstats::printRow("round trip: Execute to response line", toolStats, "us");
    // Where the difference goes: the handler's own send (a fresh socket per command).
    benchstats::printRow("  of which the Execute handler", benchstats::summarize(toolSendTimes),
                         "us");
    benchstats::printRow("round trip: (c) re-bind, send, append", floorStats, "us");
    benchstats::printRow("round trip: bare QUdpSocket ping-pong", bareStats, "us");
    benchstats::printRatio("round trip median, tool / (c)", toolStats.median / floorStats.median,
                           "<= 1.15");
    benchstats::printRatio("round trip median, tool / bare", toolStats.median / bareStats.median,
                           "");
    benchstats::printRatio("round trip p90, tool / (c)", toolStats.p90 / floorStats.p90, "");
    return 0;
}
