// The alibi FTP window's file list: "Inhalt aktualisieren" clicked until the
// list is complete and laid out, beside the floor: the same names converted,
// sorted and put into the same list with one addItems call. The listing
// comes from a peer in this process that serves it from memory on a thread
// of its own, so the exchange around the fill costs as little as loopback
// allows; a click whose listing names no record file (nothing listed) shows
// that exchange alone.
//   bench_ftplist [--runs N] [--sizes 1000,10000,100000] [--no-accessibility]
// Then, unless told not to, the same rows again with accessibility on: the
// program runs itself on a display of its own (Xvfb, xcb) with a session bus
// and an accessibility bus, and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; once as
// it is, once with a reader that fetches every new row as a screen reader
// does (Qt 6.4's bridge sends nothing for new rows by itself, so only a
// reader makes each insertion cost).
// Run inside scripts/netns (the peer listens on 127.0.0.x port 21).
#include "alibireader.h"
#include "benchstats.h"
#include "ftp.h"
#include "scripteddialogs.h"
#include "text8.h"

#include <QAccessible>
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace alibi;

namespace {

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "bench_ftplist: %s\n", qPrintable(what));
    std::exit(1);
}

// A module's FTP server cut down to what a refresh needs (log-in, PORT,
// NLST, QUIT), answering at once from memory.
class ListingPeer : public QObject {
public:
    void setListing(const QByteArray &listing)
    {
        const QMutexLocker lock(&m_mutex);
        m_listing = listing;
    }

    bool listen(const QHostAddress &address)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ListingPeer::accept);
        return m_server.listen(address, 21);
    }

private:
    void accept()
    {
        while (QTcpSocket *control = m_server.nextPendingConnection()) {
            connect(control, &QTcpSocket::readyRead, this, [this, control] { serve(control); });
            connect(control, &QTcpSocket::disconnected, control, &QObject::deleteLater);
            control->write("220 Ready.\r\n");
        }
    }

    void serve(QTcpSocket *control)
    {
        while (control->canReadLine()) {
            const QByteArray line = control->readLine().trimmed();
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "USER") {
                control->write("331 Password, please.\r\n");
            } else if (verb == "PASS") {
                control->write("230 Logged in.\r\n");
            } else if (verb == "PORT") {
                const QList<QByteArray> n = line.mid(5).split(',');
                if (n.size() != 6) {
                    control->write("501 Bad PORT.\r\n");
                    continue;
                }
                m_dataAddress =
                    QHostAddress(QString::fromLatin1(n[0] + '.' + n[1] + '.' + n[2] + '.' + n[3]));
                m_dataPort = quint16(n[4].toUInt() * 256 + n[5].toUInt());
                control->write("200 PORT command successful.\r\n");
            } else if (verb == "NLST") {
                control->write("150 Here comes the listing.\r\n");
                sendListing(control);
            } else if (verb == "QUIT") {
                control->write("221 Goodbye.\r\n");
                control->disconnectFromHost();
                return;
            } else {
                control->write("502 Not here.\r\n");
            }
        }
    }

    void sendListing(QTcpSocket *control)
    {
        auto *data = new QTcpSocket(this);
        connect(data, &QTcpSocket::connected, data, [this, data] {
            const QMutexLocker lock(&m_mutex);
            data->write(m_listing);
            data->disconnectFromHost();
        });
        connect(data, &QTcpSocket::disconnected, control, [control, data] {
            control->write("226 Transfer complete.\r\n");
            data->deleteLater();
        });
        // From the server's own address: the client takes data from no other.
        data->bind(m_server.serverAddress());
        data->connectToHost(m_dataAddress, m_dataPort);
    }

    QTcpServer m_server{this};
    QMutex m_mutex;
    QByteArray m_listing;
    QHostAddress m_dataAddress;
    quint16 m_dataPort = 0;
};

// The names of one listing, as a module might hold them: a few in lower
// case, in no order.
QList<QByteArray> recordNames(int count, const char *extension)
{
    QList<QByteArray> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << (i % 5 == 0 ? "t47_" : "T47_") + QByteArray::number(i).rightJustified(6, '0') +
                     extension;
    std::shuffle(names.begin(), names.end(), *QRandomGenerator::global());
    return names;
}

QByteArray listingOf(const QList<QByteArray> &names)
{
    QByteArray listing;
    for (const QByteArray &name : names)
        listing += name + "\r\n";
    return listing;
}

// Until the list is laid out and painted: what the user waits for.
void settle(QListWidget *list)
{
    if (list->count() > 0)
        list->visualItemRect(list->item(list->count() - 1));
    QCoreApplication::processEvents();
}

void emptyList(QListWidget *list)
{
    list->clear();
    QCoreApplication::processEvents();
}

QStringList shown(const QListWidget *list)
{
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// What a screen reader does when told of new rows: it fetches each one's
// accessible object, which the list then keeps and renumbers at every later
// insertion.
void readNewRows(QListWidget *list)
{
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [list](const QModelIndex &, int first, int last) {
                         QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
                         QAccessibleTableInterface *table = view ? view->tableInterface() : nullptr;
                         for (int row = first; table && row <= last; ++row)
                             table->cellAt(row, 0);
                     });
}

void measure(const QList<int> &sizes, int runs, const QString &peerAddress, const char *prefix,
             bool readRows = false)
{
    // The window's serial set-up must touch no real port; its complaint goes unanswered.
    qputenv("T47_COM1", "/nonexistent/T47_COM1");
    ScriptedDialogs dialogs;
    AlibiReader reader({QStringLiteral("T47_mem")});
    Tfftp &ftp = reader.fftp();
    ftp.show();
    ftp.Edit3->setText(peerAddress);
    QListWidget *list = ftp.ListBox1;
    if (readRows)
        readNewRows(list);

    // On a thread of its own, as a module answers on its own.
    QThread peerThread;
    auto *peer = new ListingPeer;
    peer->moveToThread(&peerThread);
    QObject::connect(&peerThread, &QThread::finished, peer, &QObject::deleteLater);
    peerThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        peer, [&] { listening = peer->listen(QHostAddress(peerAddress)); },
        Qt::BlockingQueuedConnection);
    if (!listening)
        die(QStringLiteral("cannot listen on %1:21 (run inside scripts/netns)").arg(peerAddress));

    const auto label = [prefix](const QString &text) { return QByteArray(prefix) + text.toUtf8(); };
    for (const int size : sizes) {
        const QList<QByteArray> names = recordNames(size, ".MEM");
        const QByteArray listing = listingOf(names);
        const QByteArray noRecords = listingOf(recordNames(size, ".TXT"));
        QList<double> click, floor, exchange;
        QStringList expected;
        for (int i = -1; i < runs; ++i) {
            QElapsedTimer clock;

            peer->setListing(listing);
            emptyList(list);
            clock.start();
            ftp.BitBtn1->click();
            settle(list);
            const double clickMs = clock.nsecsElapsed() / 1e6;
            const QStringList clicked = shown(list);

            emptyList(list);
            clock.start();
            QStringList converted;
            converted.reserve(names.size());
            for (const QByteArray &name : names)
                converted << text8::toQString(name);
            std::sort(converted.begin(), converted.end(), [](const QString &a, const QString &b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            list->addItems(converted);
            settle(list);
            const double floorMs = clock.nsecsElapsed() / 1e6;
            if (i < 0)
                expected = shown(list);

            peer->setListing(noRecords);
            emptyList(list);
            clock.start();
            ftp.BitBtn1->click();
            settle(list);
            const double exchangeMs = clock.nsecsElapsed() / 1e6;

            if (!dialogs.messages.isEmpty())
                die(QStringLiteral("error box: %1").arg(dialogs.messages.first().text));
            if (clicked != expected || list->count() != 0)
                die(QStringLiteral("the list of %1 names is not the sorted listing").arg(size));
            if (i >= 0) {
                click << clickMs;
                floor << floorMs;
                exchange << exchangeMs;
            }
        }
        const auto c = benchstats::summarize(click);
        const auto f = benchstats::summarize(floor);
        const QString n = QLocale(QLocale::English).toString(size);
        benchstats::printRow(label(QStringLiteral("file list %1: click to complete").arg(n)), c,
                             "ms");
        benchstats::printRow(label(QStringLiteral("file list %1: one-call fill").arg(n)), f, "ms");
        benchstats::printRow(label(QStringLiteral("file list %1: click, none listed").arg(n)),
                             benchstats::summarize(exchange), "ms");
        benchstats::printRatio(label(QStringLiteral("file list %1: click / fill").arg(n)),
                               c.median / f.median, size >= 10000 ? "<= 1.5" : "informational");
    }
    peerThread.quit();
    peerThread.wait();
}

// Starts the accessibility bus's launcher on the session bus, then waits
// until Qt has switched accessibility on.
bool accessibilityActive()
{
    QProcess activate;
    activate.start(QStringLiteral("dbus-send"),
                   {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"});
    if (!activate.waitForFinished(10000) || activate.exitCode() != 0)
        return false;
    // The bridge asks for the bus address and turns on when the answer comes.
    QWidget probe;
    probe.show();
    const QDeadlineTimer deadline(10000);
    while (!QAccessible::isActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return QAccessible::isActive();
}

// The accessibility rows: this program again, on Xvfb with a session bus.
int runAccessible(const QStringList &arguments)
{
    const QStringList needed{"dbus-run-session", "dbus-send", "xvfb-run", "xauth"};
    for (const QString &tool : needed) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "accessibility rows skipped: %s is missing\n", qPrintable(tool));
            return 0;
        }
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("dbus-run-session"),
                QStringList{"--", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                            QCoreApplication::applicationFilePath(), "--accessible-child"} +
                    arguments);
    // Bounded all the same: 100,000 names a run take seconds, not minutes.
    if (!child.waitForFinished(30 * 60 * 1000)) {
        child.kill();
        child.waitForFinished(5000);
        std::fprintf(stderr, "the accessibility rows did not finish within 30 minutes\n");
        return 1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"runs", "timed runs of each kind", "N", "5"});
    parser.addOption({"sizes", "listing sizes", "list", "1000,10000,100000"});
    parser.addOption({"no-accessibility", "skip the rows with accessibility on"});
    parser.addOption({"accessible-child", "(internal) the accessibility rows"});
    parser.process(app);
    QList<int> sizes;
    for (const QString &s : parser.value("sizes").split(QLatin1Char(',')))
        sizes << s.toInt();
    const int runs = parser.value("runs").toInt();

    if (parser.isSet("accessible-child")) {
        if (!accessibilityActive())
            die(QStringLiteral("accessibility did not come on"));
        measure(sizes, runs, QStringLiteral("127.0.0.24"), "a11y: ");
        measure(sizes, runs, QStringLiteral("127.0.0.24"), "a11y, reader: ", true);
        return 0;
    }
    measure(sizes, runs, QStringLiteral("127.0.0.23"), "");
    if (parser.isSet("no-accessibility"))
        return 0;
    return runAccessible({"--runs", QString::number(runs), "--sizes", parser.value("sizes")});
}
