// One MAC address pool shared by two service tools, each in a process of its
// own (this executable run again): an address read from the pool goes to a
// module only while the pool still holds what that tool last read or wrote.
#include "Main.h"
#include "mac.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "simmodule.h"
#include "testfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <iostream>
#include <string>

using namespace service;

namespace {

const QHostAddress kModule(QStringLiteral("127.0.0.2"));
const QByteArray kMarker("marker");
const QByteArray kPool = "00A0B1\r\n000123\r\n";

// Child: a service tool with its MAC window open on the pool, driven by
// commands on its input ("get", "program", "type TEXT"); after each it prints
// what the user sees: the new-address field, "closed" once the window went,
// or the text of a box that came up.
int macChild(const QString &pool)
{
    ScriptedDialogs dialogs;
    ServiceSettings settings;
    settings.macPoolFile = pool;
    ServiceTool tool({QStringLiteral("VQD_en"), QStringLiteral("tolvu")}, Edition::English,
                     settings);
    tool.Form1().ComboBoxIP->setEditText(kModule.toString());
    TFormMAC &mac = tool.FormMAC();
    std::string command;
    while (std::getline(std::cin, command)) {
        if (!mac.isVisible()) {
            // The module's answer to "F4" shows the window.
            tool.Form1().RecStr = "F400:A0:B1:00:00:01";
            mac.showForm();
        }
        const qsizetype boxes = dialogs.messages.size();
        const QString text = QString::fromStdString(command);
        if (text == QLatin1String("get"))
            mac.ButtonMAC1->click();
        else if (text == QLatin1String("program"))
            mac.BitBtnMAC->click();
        else if (text.startsWith(QLatin1String("type ")))
            mac.EditMACn->setText(text.mid(5));
        QCoreApplication::processEvents();
        QString seen;
        if (dialogs.messages.size() > boxes)
            seen = dialogs.messages.last().text;
        else if (!mac.isVisible())
            seen = QStringLiteral("closed");
        else
            seen = mac.EditMACn->text();
        std::cout << seen.toStdString() << std::endl;
    }
    return 0;
}

// Waits for a datagram of its own at the module: what came before has all come.
QByteArrayList datagramsSoFar(SimModuleSet &sim, QUdpSocket &peer)
{
    peer.writeDatagram(kMarker, kModule, SimModuleSet::kCommandPort);
    QByteArrayList out;
    if (!QTest::qWaitFor([&] { return !sim.log().isEmpty() && sim.log().last().data == kMarker; }))
        return {"<no marker>"};
    for (const auto &r : sim.log())
        if (r.data != kMarker)
            out << r.data;
    return out;
}

} // namespace

class TestSharedPool : public QObject {
    Q_OBJECT
private slots:
    void twoToolsOnOnePool_data();
    void twoToolsOnOnePool();
};

void TestSharedPool::twoToolsOnOnePool_data()
{
    // Steps: "A get", "B program", "B type TEXT", "AB program"; "pool TEXT" writes the pool
    // file as someone else would, "pool <gone>" removes it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("seen"); // one entry per step of a tool
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArray>("poolAfter");
    const QString changed = QStringLiteral(
        "The MAC address pool file %1 has changed since the address was read, so nothing was "
        "sent: get the address again.");

    QTest::newRow("both read, both program")
        << QStringList{"A get", "B get", "A program", "B program", "B get", "B program"}
        << QStringList{"00:A0:B1:00:01:23",
                       "00:A0:B1:00:01:23",
                       "closed",
                       changed,
                       "00:A0:B1:00:01:24",
                       "closed"}
        << QByteArrayList{"F400:A0:B1:00:01:23", "F400:A0:B1:00:01:24"}
        << QByteArray("00A0B1\r\n000125\r\n");
    QTest::newRow("programming again without a new read")
        << QStringList{"A get", "A program", "A program"}
        << QStringList{"00:A0:B1:00:01:23", "closed", "closed"}
        << QByteArrayList{"F400:A0:B1:00:01:23", "F400:A0:B1:00:01:23"}
        << QByteArray("00A0B1\r\n000125\r\n");
    QTest::newRow("the other one programmed in between")
        << QStringList{"A get", "A program", "B get", "B program", "A program"}
        << QStringList{"00:A0:B1:00:01:23", "closed", "00:A0:B1:00:01:24", "closed", changed}
        << QByteArrayList{"F400:A0:B1:00:01:23", "F400:A0:B1:00:01:24"}
        << QByteArray("00A0B1\r\n000125\r\n");
    QTest::newRow("both program at the same moment")
        << QStringList{"A get", "B get", "AB program"}
        << QStringList{"00:A0:B1:00:01:23", "00:A0:B1:00:01:23", changed, "closed"}
        << QByteArrayList{"F400:A0:B1:00:01:23"} << QByteArray("00A0B1\r\n000124\r\n");
    QTest::newRow("pool written by someone else")
        << QStringList{"A get", "pool 00A0B1\r\n000200\r\n", "A program"}
        << QStringList{"00:A0:B1:00:01:23", changed} << QByteArrayList{}
        << QByteArray("00A0B1\r\n000200\r\n");
    QTest::newRow("pool made invalid")
        << QStringList{"A get", "pool 00a0b1\r\n000123\r\n", "A program"}
        << QStringList{"00:A0:B1:00:01:23", changed} << QByteArrayList{}
        << QByteArray("00a0b1\r\n000123\r\n");
    QTest::newRow("pool gone")
        << QStringList{"A get", "pool <gone>", "A program"}
        << QStringList{"00:A0:B1:00:01:23",
                       "The MAC address pool file %1 cannot be read (I/O error 2)"}
        << QByteArrayList{} << QByteArray("<missing>");
    QTest::newRow("typed by hand, no read: pool left alone")
        << QStringList{"B type 02:00:00:00:00:07", "B program", "A get", "A program"}
        << QStringList{"02:00:00:00:00:07", "closed", "00:A0:B1:00:01:23", "closed"}
        << QByteArrayList{"F402:00:00:00:00:07", "F400:A0:B1:00:01:23"}
        << QByteArray("00A0B1\r\n000124\r\n");
}

void TestSharedPool::twoToolsOnOnePool()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, seen);
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArray, poolAfter);

    QTemporaryDir dir;
    const QString pool = dir.filePath(QStringLiteral("MAC.TXT"));
    writeFile(pool, kPool);
    SimModuleSet sim;
    SimModuleSet::Module module;
    module.address = kModule;
    module.silent = true;
    QVERIFY(sim.addModule(module));
    QUdpSocket peer;

    QMap<QChar, QProcess *> tools;
    for (const QChar name : {QLatin1Char('A'), QLatin1Char('B')}) {
        auto *child = new QProcess(this);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--mac"), pool});
        QVERIFY(child->waitForStarted());
        tools[name] = child;
    }
    const auto finish = qScopeGuard([&] {
        for (QProcess *child : tools) {
            child->closeWriteChannel();
            child->waitForFinished();
            delete child;
        }
    });

    QStringList outcome;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("pool "))) {
            if (step == QLatin1String("pool <gone>"))
                QVERIFY(QFile::remove(pool));
            else
                writeFile(pool, step.mid(5).toLatin1());
            continue;
        }
        // "AB program": both at the same moment; what they saw, sorted.
        const bool both = step.startsWith(QLatin1String("AB "));
        const QList<QProcess *> driven =
            both ? tools.values() : QList<QProcess *>{tools.value(step.at(0))};
        for (QProcess *child : driven)
            child->write(step.mid(both ? 3 : 2).toUtf8() + '\n');
        for (QProcess *child : driven)
            QVERIFY(child->waitForBytesWritten());
        QStringList seenNow;
        for (QProcess *child : driven) {
            while (!child->canReadLine())
                QVERIFY2(child->waitForReadyRead(), qPrintable(step));
            seenNow << QString::fromUtf8(child->readLine()).trimmed();
        }
        seenNow.sort();
        outcome << seenNow;
    }
    for (QString &line : seen)
        line = line.arg(pool);
    QCOMPARE(outcome, seen);
    QCOMPARE(datagramsSoFar(sim, peer), sent);
    QCOMPARE(readAll(pool), poolAfter);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--mac") == 0)
        return macChild(QString::fromLocal8Bit(argv[2]));
    TestSharedPool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedpool.moc"
