// Hammers the service tool's reply handling with arbitrary datagrams: the pure
// routing rules, and the main window's receive handler fed through a real
// socket on loopback. Whatever arrives must be dispatched or dropped, never
// crash, and the window must do what the routing rule says.
//
// Input: byte 0 holds the mode (bit 0: discovery mode, bit 1: version query
// on); the rest is the datagram. Run it inside scripts/netns: it binds the
// tool's ports 186/187 on loopback.
#include "Main.h"
#include "commands.h"
#include "dispatch.h"
#include "eventwait.h"
#include "ftp.h"
#include "ipchg.h"
#include "mac.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "text8.h"
#include "udpcomponent.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUdpSocket>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace service;

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &datagram)
{
    std::fprintf(stderr, "fuzz_dispatch: %s (datagram of %d bytes: %s)\n", what,
                 int(datagram.size()), datagram.toHex().constData());
    std::abort();
}

void check(bool ok, const char *what, const QByteArray &datagram)
{
    if (!ok)
        fail(what, datagram);
}

// A module's address: the sender the window must list for a discovery reply.
const QHostAddress kPeer(QStringLiteral("127.0.0.2"));
// Longer than any sane reply, short enough that a lost datagram is noticed at once.
constexpr int kDeliveryTimeoutMs = 2000;
// Keeps a long run's memory flat.
constexpr int kMaxLines = 1000;
constexpr int kMaxListed = 100;

struct Harness {
    Harness()
    {
        tool = std::make_unique<ServiceTool>(QStringList{QStringLiteral("VQD_en")},
                                             Edition::English, ServiceSettings{});
        if (!peer.bind(kPeer, 0)) {
            std::fprintf(stderr, "fuzz_dispatch: cannot bind %s (run inside scripts/netns)\n",
                         qPrintable(kPeer.toString()));
            std::exit(1);
        }
        // Connected after the window's own handler, so it fires once that has run.
        QObject::connect(tool->Form1().NMUDP1, &UdpComponent::dataReceived,
                         [this](int, const QString &, int) {
                             ++delivered;
                             if (wait)
                                 wait->done();
                         });
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<ServiceTool> tool;
    QUdpSocket peer;
    int delivered = 0;
    EventWait *wait = nullptr;
};

Harness *harness = nullptr;

void checkPureRules(const QByteArray &d, bool discovery, bool versionQuery)
{
    const dispatch::Route r = dispatch::route(d, discovery, versionQuery);
    if (!dispatch::sizeAccepted(int(d.size())))
        check(r == dispatch::Route::Drop, "a datagram of a refused size was not dropped", d);
    if (dispatch::versionLetterIsG(d))
        check(d.size() >= 5 && d.at(4) == 'G', "version letter read outside the reply", d);

    // The split loses nothing but the code and at most two separators.
    const commands::IpSettings s = commands::splitIpReply(d);
    const QByteArray rest = d.mid(2);
    check(!s.ip.contains('_') && !s.mask.contains('_'), "a separator inside address or netmask", d);
    const qsizetype separators = qMin<qsizetype>(2, rest.count('_'));
    check(s.ip.size() + s.mask.size() + s.gate.size() + separators == rest.size(),
          "the IP reply split lost or invented bytes", d);
    check(rest.endsWith(s.gate) && rest.startsWith(s.ip), "the IP reply split reordered bytes", d);
}

// Sends the datagram to the window's bound port and checks what its handler did.
void checkWindow(Harness &h, const QByteArray &d, bool discovery, bool versionQuery)
{
    TForm1 &f = h.tool->Form1();
    const int port = discovery ? dispatch::kDiscoveryPort : 187;
    if (f.NMUDP1->localPort() != port)
        f.NMUDP1->setLocalPort(port);
    f.VersionQuery = versionQuery;
    if (f.DispMemo->document()->blockCount() > kMaxLines)
        f.DispMemo->clear();
    if (f.ComboBoxIP->count() > kMaxListed)
        f.ComboBoxIP->clear();
    h.tool->FormMAC().hide();

    const QByteArray recBefore = f.RecStr;
    const int charsBefore = f.DispMemo->document()->characterCount();
    const int listedBefore = f.ComboBoxIP->count();
    const int deliveredBefore = h.delivered;

    h.peer.writeDatagram(d, QHostAddress(QStringLiteral("127.0.0.1")), quint16(port));
    EventWait wait(kDeliveryTimeoutMs);
    h.wait = &wait;
    if (h.delivered == deliveredBefore)
        wait.exec();
    h.wait = nullptr;
    check(h.delivered > deliveredBefore, "the datagram never reached the window", d);

    // What the component hands over: at most its receive size.
    const QByteArray got = d.left(UdpComponent::kMaxReceive);
    const dispatch::Route r = dispatch::route(got, discovery, versionQuery);
    check(h.dialogs.messages.isEmpty(), "a received datagram raised an error box", d);
    if (!dispatch::sizeAccepted(int(got.size()))) {
        check(f.RecStr == recBefore, "a refused datagram changed the last reply", d);
    } else if (r != dispatch::Route::MacAddress) {
        check(f.RecStr == got, "the last reply is not the datagram byte for byte", d);
    }
    const bool shown = f.DispMemo->document()->characterCount() != charsBefore;
    check(shown == (r == dispatch::Route::Response), "response list and route disagree", d);
    const bool listed = f.ComboBoxIP->count() != listedBefore;
    check(listed == (r == dispatch::Route::Discovered), "IP list and route disagree", d);
    check(h.tool->FormMAC().isVisible() == (r == dispatch::Route::MacAddress),
          "MAC window and route disagree", d);

    const bool g = dispatch::versionLetterIsG(got);
    switch (r) {
    case dispatch::Route::Discovered:
        check(f.ComboBoxIP->itemText(f.ComboBoxIP->count() - 1) == kPeer.toString() &&
                  f.ComboBoxIP->currentText() == kPeer.toString(),
              "the answering module is not the target", d);
        [[fallthrough]];
    case dispatch::Route::Version:
        check(f.Firmware1->isEnabled() == g, "firmware entry does not follow the version", d);
        check(h.tool->fftp().Edit1->text() == (g ? QStringLiteral("A") : QStringLiteral("B")),
              "FTP user does not follow the version", d);
        check(f.VersionQuery == versionQuery, "the version rule changed the version query", d);
        break;
    case dispatch::Route::IpSettings: {
        const commands::IpSettings s = commands::splitIpReply(got);
        const TFormIP &ip = h.tool->FormIP();
        check(ip.EditIP->text() == text8::toQString(s.ip) &&
                  ip.EditMask->text() == text8::toQString(s.mask) &&
                  ip.EditGate->text() == text8::toQString(s.gate),
              "IP window fields differ from the reply", d);
        break;
    }
    case dispatch::Route::MacAddress:
        check(f.RecStr == got.mid(2), "the MAC window did not take its text from the reply", d);
        check(h.tool->FormMAC().EditMACa->text() == text8::toQString(got.mid(2)),
              "MAC field differs from the reply", d);
        break;
    case dispatch::Route::Drop:
    case dispatch::Route::Response:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VQD_LOCAL_IP"))
        qputenv("VQD_LOCAL_IP", "127.0.0.1");
    // Qt gets none of libFuzzer's options.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    static QApplication app(qtArgc, qtArgv);
    static Harness h;
    harness = &h;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool discovery = data[0] & 1;
    const bool versionQuery = data[0] & 2;
    const QByteArray datagram(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    checkPureRules(datagram, discovery, versionQuery);
    checkWindow(*harness, datagram, discovery, versionQuery);
    return 0;
}
