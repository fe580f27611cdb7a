// A service tool in-process with simulated modules on loopback, for the
// suites that drive its windows.
#pragma once

#include "Main.h"
#include "scripteddialogs.h"
#include "servicetool.h"
#include "simmodule.h"

#include <QComboBox>
#include <QDateTime>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

inline const QHostAddress kLocal{QStringLiteral("127.0.0.1")};
// A datagram that no module answers and the tool drops.
inline const QByteArray kMarker{"marker"};

inline QHostAddress moduleAddress(int i)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i));
}

// A program object, its simulated modules and a scripted answerer, fresh per case.
// A case checks ready() (or startAndDiscover()) before it goes on.
struct Rig {
    explicit Rig(int modules = 2, const QStringList &args = {QStringLiteral("VQD_en")},
                 ServiceSettings settings = {}, Edition edition = Edition::English)
    {
        for (int i = 0; i < modules && m_setUpError.isEmpty(); ++i) {
            SimModuleSet::Module m;
            m.address = moduleAddress(i);
            if (!sim.addModule(m))
                m_setUpError =
                    QStringLiteral("cannot bind the simulated module ") + m.address.toString();
        }
        if (m_setUpError.isEmpty() && modules > 0 && !sim.listenDiscovery())
            m_setUpError = QStringLiteral("cannot bind the discovery address");
        tool = std::make_unique<service::ServiceTool>(args, edition, settings);
        tool->clock = [] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)); };
    }

    // Whether the simulated modules are in place; says why not.
    [[nodiscard]] bool ready() const
    {
        if (!m_setUpError.isEmpty())
            qWarning("%s", qPrintable(m_setUpError));
        return m_setUpError.isEmpty();
    }

    service::TForm1 &main() { return tool->Form1(); }
    QStringList ipList() const
    {
        QStringList items;
        for (int i = 0; i < tool->Form1().ComboBoxIP->count(); ++i)
            items << tool->Form1().ComboBoxIP->itemText(i);
        return items;
    }
    // Starts the tool and waits until every module has answered the discovery;
    // false, saying why, when the rig is not ready or an answer is missing.
    [[nodiscard]] bool startAndDiscover(int expected)
    {
        if (!ready())
            return false;
        tool->start();
        if (QTest::qWaitFor([&] { return tool->Form1().ComboBoxIP->count() == expected; }))
            return true;
        qWarning("%lld of %d modules answered the discovery",
                 qint64(tool->Form1().ComboBoxIP->count()), expected);
        return false;
    }
    // The datagrams a module got, oldest first.
    QList<QByteArray> receivedBy(const QHostAddress &module) const
    {
        QList<QByteArray> out;
        for (const auto &r : sim.log())
            if (r.module == module)
                out << r.data;
        return out;
    }
    QByteArray lastReceivedBy(const QHostAddress &module) const
    {
        const QList<QByteArray> all = receivedBy(module);
        return all.isEmpty() ? QByteArray() : all.last();
    }
    // Sends a datagram to the tool's bound port, as a module would.
    void reply(const QByteArray &data, quint16 toPort = 187)
    {
        peer.writeDatagram(data, kLocal, toPort);
    }
    // Sent now, the marker reaches the module after whatever the tool sent it
    // before: once the module has it, it has all of that.
    void sendMarker(const QHostAddress &module)
    {
        peer.writeDatagram(kMarker, module, SimModuleSet::kCommandPort);
    }
    QStringList responses() const
    {
        const QString text = tool->Form1().DispMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    ScriptedDialogs dialogs;
    SimModuleSet sim;
    QUdpSocket peer;
    std::unique_ptr<service::ServiceTool> tool;

private:
    QString m_setUpError;
};
