#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// Plays Velquard modules on loopback: each on its own address, port 187, and
// all behind one discovery socket on the .255 address. Every datagram it gets
// is logged.
class SimModuleSet : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kCommandPort = 187;

    struct Module {
        QHostAddress address;
        // Fifth character of the answer to a direct "F0": "G" selects FTP user A.
        char versionLetter = 'G';
        QByteArray mac = "00:A0:B1:00:00:01";
        QByteArray ip;
        QByteArray mask = "255.255.255.0";
        QByteArray gate = "127.0.0.1";
        QByteArray channel = "01";
        bool silent = false;
    };

    struct Received {
        QHostAddress module; // the module that took it (the discovery address for broadcasts)
        QHostAddress from;
        quint16 fromPort = 0;
        QByteArray data;
    };

    explicit SimModuleSet(QObject *parent = nullptr);
    ~SimModuleSet() override;

    // Binds the module's own socket; false when the address can't be bound.
    bool addModule(const Module &module, quint16 port = kCommandPort);
    bool listenDiscovery(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.255")),
                         quint16 port = kCommandPort);

    Module &module(int index) { return m_modules[index].config; }
    int moduleCount() const { return int(m_modules.size()); }
    const QList<Received> &log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // The module's answer to a command, empty when it answers nothing.
    static QByteArray answer(Module &module, const QByteArray &datagram, bool viaDiscovery);

signals:
    void received(const SimModuleSet::Received &datagram);

private:
    struct Slot {
        Module config;
        QUdpSocket *socket = nullptr;
    };
    void readModule(int index);
    void readDiscovery();
    void take(int index, const QHostAddress &from, quint16 port, const QByteArray &data,
              bool viaDiscovery);

    QList<Slot> m_modules;
    QUdpSocket *m_discovery = nullptr;
    QList<Received> m_log;
};
