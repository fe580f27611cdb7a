#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The line settings the program put on the pty, read back from the master.
struct PtyLineSettings {
    int baud = 0;
    int dataBits = 0;
    bool parityEnabled = false;
    bool parityOdd = false;
    int stopBits = 0;
};

// A scale on the master side of a pty, answering the alibi reader's requests
// in framing mode 0 (STX/ETX with DLE answers), 1 (SOH/EOT with ENQ/ACK) or 2
// (bare STX/ETX). "401" starts the read-out with the first record, "400"
// gives the next one, the end marker follows the last, and "41" is answered
// with "41". The program opens slavePath(), or linkPath() when one is set;
// the scale keeps the slave open itself too, so the program may close and
// reopen it at will. unplug() and plugIn() take the device away and bring a
// new one, as an adapter pulled out and plugged back in.
class SimScale : public QObject {
    Q_OBJECT
public:
    enum Fault {
        NoFault = 0,
        NoGoAhead = 1, // never answers a start character
        NoAck = 2,     // never acknowledges a request text
        Noise = 4,     // control characters without a role inside every reply
        Unframed = 8,  // replies without their start character
    };
    Q_DECLARE_FLAGS(Faults, Fault)

    static constexpr char kEndMarker[] = "E";

    explicit SimScale(int mode, QObject *parent = nullptr);
    ~SimScale() override;

    // The pty of the present device; empty while unplugged.
    QString slavePath() const { return m_slavePath; }
    // A symbolic link that names the present device while it is plugged in
    // and nothing while it is not: one path across re-plugs.
    void setLinkPath(const QString &path);
    QString linkPath() const { return m_linkPath; }
    // The device goes away: the pty closes, so the program's descriptor of it
    // hangs up, and the link goes. What was not yet sent is lost; the scale
    // keeps its place in the records.
    void unplug();
    // A new device (a new pty) at the link path.
    void plugIn();
    bool isPluggedIn() const { return m_master >= 0; }
    // Pulled out after every `every` records, once the program has answered
    // the end of the record's frame, and plugged back in downMs later. In
    // framing modes 0 and 1, whose answers tell that the frame arrived.
    void setReplug(int every, int downMs);
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    void setFaults(Faults faults) { m_faults = faults; }

    // The records served, each a record line with its checksum digits.
    QList<QByteArray> records;

    // Requests as received, without framing.
    const QList<QByteArray> &requests() const { return m_requests; }
    // Every byte received from the program, in order.
    const QByteArray &received() const { return m_received; }
    // Line settings as the program set them when its last request began.
    PtyLineSettings lastSettings() const { return m_lastSettings; }
    PtyLineSettings currentSettings() const;

    // Bytes straight onto the line, in order after what is still queued.
    void sendRaw(const QByteArray &bytes);
    void clearLog();

signals:
    void requestReceived(const QByteArray &request);

private:
    void readMaster();
    void onByte(char c);
    void answer(const QByteArray &request);
    void sendFrame(const QByteArray &text);
    void flushOut();
    void pullOut();

    int m_mode;
    Faults m_faults;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
    int m_replugEvery = 0;
    int m_replugDownMs = 0;
    int m_answersBeforePull = 0; // the program's answers to await before a pull
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out; // not yet taken by the pty

    // Receiving a request.
    bool m_inRequest = false;
    bool m_dlePending = false;
    QByteArray m_request;

    int m_next = 0;
    QList<QByteArray> m_requests;
    QByteArray m_received;
    PtyLineSettings m_lastSettings;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(SimScale::Faults)

// Reads the pty's line settings from its master side.
PtyLineSettings readPtyLineSettings(int masterFd);
