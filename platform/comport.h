#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;

// The serial component the alibi reader talks through. Line settings are plain
// values recorded for the next opening; open() applies them. Port number n is
// the device named by the environment variable T47_COM<n> when it is set,
// else /dev/ttyS<n-1> (COM<n> on Windows); port 0 asks the user through the
// dialogs seam. Every failure raises PlatformError with a message naming the
// device. triggerAvail arrives on the thread that owns the component (the
// user-interface thread).
class ComPort : public QObject {
    Q_OBJECT
public:
    enum ParityMode { NoParity, OddParity, EvenParity, MarkParity, SpaceParity };

    explicit ComPort(QObject *parent = nullptr);
    // Closes the port, handing on what was written first.
    ~ComPort() override;

    quint16 ComNumber = 1;
    qint32 Baud = 9600;
    quint16 DataBits = 8;
    ParityMode Parity = NoParity;
    quint16 StopBits = 1;
    // A write while closed opens the port first.
    bool AutoOpen = true;

    // Opens the port with the recorded settings; an open port is closed first.
    // On a failure the port stays closed.
    void open();
    // Hands on what was written, then closes; received data not yet read is
    // dropped. A device that takes nothing more ends the hand-over after a
    // bounded wait. Does nothing when closed.
    void close();
    bool isOpen() const;

    // Hands one character on to the device, at once when the device has
    // room, else after what is queued. Raises when the device has gone (the
    // port is then closed) or has taken nothing for a while.
    void writeChar(char c);
    // The next received character; raises when none is there.
    char readChar();
    int available() const;

    // The device of the open port, or the last one tried.
    QString deviceName() const { return m_device; }
    static QString deviceForNumber(int number);
    // The serial devices of this PC, for the port choice.
    static QStringList availablePorts();

signals:
    // Received characters are ready; count of them can be read now.
    void triggerAvail(int count);

private:
    void deliver();
    void applySettings();
    // Gives the device what it takes within waitMs (0: only what it takes at
    // once). False when the port can no longer be waited on.
    bool handOver(int waitMs);
    bool stalled() const;
    [[noreturn]] void failOpen(const QString &reason);

    QSerialPort *m_port;
    QString m_device;
    QString m_lossReason;         // why the port closed itself, for the write that noticed
    QElapsedTimer m_lastProgress; // since the device last took characters
    bool m_choosing = false;
};
