/*
 * Runs simulated modules over UDP. addModule binds one socket per module and listenDiscovery binds
 * one shared socket; each datagram either one gets is logged, announced through received and
 * passed to answer. Direct datagrams reach answer through readModule and take, with the receiving
 * module's settings. Discovery datagrams are offered to every module in turn, and each reply goes
 * out through that module's own socket. answer both replies and changes the module's stored
 * settings, so a set command shows in later queries.
 */
#include "simmodule.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {
// Appended to each version reply, after "F0VQ" and the module's letter or after "F0VQD".
constexpr char kVersion[] = " V2.10";
}

SimModuleSet::SimModuleSet(QObject *parent)
    : QObject(parent)
{
}

SimModuleSet::~SimModuleSet() = default;

bool SimModuleSet::addModule(const Module &module, quint16 port)
{
    // Owned by this object, so module sockets go away with it; one that fails to bind is deleted
    // at once and nothing is added.
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(module.address, port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        delete socket;
        return false;
    }
    Slot slot{module, socket};
    if (slot.config.ip.isEmpty())
        slot.config.ip = module.address.toString().toLatin1();
    m_modules.append(slot);
    const int index = int(m_modules.size()) - 1;
    // The lambda captures the index, not a reference, since appending may move the list's
    // elements; readModule looks the slot up again each time, and no code removes slots.
    connect(socket, &QUdpSocket::readyRead, this, [this, index] { readModule(index); });
    return true;
}

bool SimModuleSet::listenDiscovery(const QHostAddress &address, quint16 port)
{
    m_discovery = new QUdpSocket(this);
    if (!m_discovery->bind(address, port,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return false;
    connect(m_discovery, &QUdpSocket::readyRead, this, &SimModuleSet::readDiscovery);
    return true;
}

void SimModuleSet::readModule(int index)
{
    QUdpSocket *socket = m_modules[index].socket;
    // Reads until the queue is empty, so no datagram waits for a later readyRead.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        take(index, d.senderAddress(), quint16(d.senderPort()), d.data(), false);
    }
}

void SimModuleSet::readDiscovery()
{
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_discovery->receiveDatagram();
        // Logged under the discovery socket's own address, not any module's.
        m_log.append(
            {m_discovery->localAddress(), d.senderAddress(), quint16(d.senderPort()), d.data()});
        emit received(m_log.last());
        // Every module answers a broadcast, each from its own address.
        for (int i = 0; i < m_modules.size(); ++i) {
            // Asked as over discovery, so only an exact "F0" gets a reply and silent modules stay
            // quiet; sending from the module's socket makes the reply come from that module's
            // address.
            const QByteArray reply = answer(m_modules[i].config, d.data(), true);
            if (!reply.isEmpty())
                m_modules[i].socket->writeDatagram(reply, d.senderAddress(),
                                                   quint16(d.senderPort()));
        }
    }
}

void SimModuleSet::take(int index, const QHostAddress &from, quint16 port, const QByteArray &data,
                        bool viaDiscovery)
{
    Slot &slot = m_modules[index];
    m_log.append({slot.config.address, from, port, data});
    emit received(m_log.last());
    // answer may change slot.config (mac, ip, mask, gate, channel), which is why the slot is taken
    // by reference.
    const QByteArray reply = answer(slot.config, data, viaDiscovery);
    if (!reply.isEmpty())
        slot.socket->writeDatagram(reply, from, port);
}

QByteArray SimModuleSet::answer(Module &m, const QByteArray &datagram, bool viaDiscovery)
{
    if (m.silent)
        return {};
    if (viaDiscovery)
        return datagram == "F0" ? QByteArray("F0VQD") + kVersion : QByteArray();

    QByteArray cmd = datagram;
    QByteArray scale;
    // Operating commands carry "05" + scale number + ";".
    if (cmd.startsWith("05") && cmd.indexOf(';') > 0) {
        const qsizetype semi = cmd.indexOf(';');
        scale = cmd.mid(2, semi - 2);
        cmd = cmd.mid(semi + 1);
    }
    const QByteArray code = cmd.left(2);
    // F0 is answered with or without a scale prefix.
    if (code == "F0")
        return QByteArray("F0VQ") + m.versionLetter + kVersion;
    // Without a scale only the settings commands count; of them only F6 and a bare F4 reply, and
    // any other code gets nothing.
    if (scale.isEmpty()) {
        if (code == "F6")
            return "F6" + m.ip + '_' + m.mask + '_' + m.gate;
        if (code == "F4" && cmd.size() == 2)
            return "F4" + m.mac;
        if (code == "F4") {
            m.mac = cmd.mid(2);
            return {};
        }
        if (code == "F7" && cmd.endsWith(";FF")) {
            const QList<QByteArray> f = cmd.mid(2, cmd.size() - 5).split('_');
            if (f.size() >= 3) {
                m.ip = f[0];
                m.mask = f[1];
                m.gate = f.mid(2).join('_');
            }
            return {};
        }
        if (code == "F3") {
            m.channel = cmd.mid(2);
            return {};
        }
        return {};
    }
    if (code == "F8" || code == "F9")
        return code + " W" + scale + "    12.345 kg";
    if (code == "F1")
        return "F1 W" + scale + " clock set " + cmd.mid(2);
    if (code == "F2")
        return "F2 W" + scale + " test OK";
    if (code == "01")
        return "01 W" + scale + " zero set";
    if (code == "02")
        return "02 W" + scale + " tare set";
    // Skips the code and the one character after it.
    if (code == "04")
        return "04 W" + scale + " pretare " + cmd.mid(3);
    if (code == "10" || code == "12")
        return code + " W" + scale + " registered";
    return "?? W" + scale + ' ' + cmd;
}
