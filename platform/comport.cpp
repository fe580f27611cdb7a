#include "comport.h"

#include "dialogs.h"
#include "errors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#endif

namespace {

// A device that has taken no character for this long while characters wait
// for it counts as stalled: the next write raises, and closing does not wait
// for it. It also bounds the whole of closing.
constexpr int kStallMs = 2000;

#ifdef Q_OS_UNIX
// The descriptor's state now: hung up (the device went away) or in error.
bool hungUp(qintptr fd)
{
    pollfd p{int(fd), 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
#endif

QString parityText(ComPort::ParityMode p)
{
    switch (p) {
    case ComPort::NoParity:
        return QStringLiteral("keine Parität");
    case ComPort::OddParity:
        return QStringLiteral("ungerade Parität");
    case ComPort::EvenParity:
        return QStringLiteral("gerade Parität");
    case ComPort::MarkParity:
        return QStringLiteral("Mark-Parität");
    case ComPort::SpaceParity:
        return QStringLiteral("Space-Parität");
    }
    return {};
}

} // namespace

ComPort::ComPort(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &ComPort::deliver);
    connect(m_port, &QSerialPort::bytesWritten, this, [this] { m_lastProgress.start(); });
    // A vanished device (an adapter pulled out) closes the port; the next
    // write opens it again or raises. Its descriptor refuses writes, and reads
    // end of file, which QSerialPort reports as a read error (over and over,
    // while the port stays open).
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (!m_port->isOpen())
            return;
        bool lost = e == QSerialPort::ResourceError || e == QSerialPort::WriteError;
#ifdef Q_OS_UNIX
        lost = lost || (e == QSerialPort::ReadError && hungUp(m_port->handle()));
#endif
        if (lost) {
            m_lossReason = m_port->errorString();
            m_port->close();
        }
    });
}

ComPort::~ComPort()
{
    close();
}

QString ComPort::deviceForNumber(int number)
{
    const QByteArray fromEnv = qgetenv("T47_COM" + QByteArray::number(number));
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

QStringList ComPort::availablePorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    return ports;
}

void ComPort::deliver()
{
    const int n = available();
    if (n <= 0)
        return;
    emit triggerAvail(n);
    // Characters the handler left (it raised), or that came while it ran a
    // nested loop (an error box), get a notification of their own: the port
    // announces new data only once per arrival.
    if (available() > 0)
        QTimer::singleShot(0, this, &ComPort::deliver);
}

bool ComPort::isOpen() const
{
    return m_port->isOpen();
}

int ComPort::available() const
{
    return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0;
}

void ComPort::failOpen(const QString &reason)
{
    if (m_port->isOpen())
        m_port->close();
    throw PlatformError(
        QStringLiteral("Die serielle Schnittstelle %1 kann nicht geöffnet werden: %2")
            .arg(m_device, reason));
}

void ComPort::open()
{
    close();
    if (ComNumber == 0) {
        // The question runs the message loop: a write from a timer tick meanwhile
        // must not stack a second question on the first.
        if (m_choosing)
            throw PlatformError(
                QStringLiteral("Die Auswahl der seriellen Schnittstelle läuft noch"));
        QString chosen;
        m_choosing = true;
        bool confirmed = false;
        try {
            confirmed = Dialogs::instance().choosePort(QApplication::activeWindow(),
                                                       availablePorts(), &chosen);
        } catch (...) {
            m_choosing = false;
            throw;
        }
        m_choosing = false;
        if (!confirmed || chosen.isEmpty())
            throw PlatformError(QStringLiteral("Keine serielle Schnittstelle ausgewählt"));
        m_device = chosen;
    } else {
        m_device = deviceForNumber(ComNumber);
    }
    m_port->setPortName(m_device);
    // Opened with settings every device accepts; the recorded ones follow one
    // by one, so a refusal names the setting.
    m_port->setBaudRate(9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = m_port->error();
        const QFileInfo info(m_device);
        if (e == QSerialPort::DeviceNotFoundError || !info.exists())
            failOpen(QStringLiteral("Gerät nicht gefunden"));
        if (e == QSerialPort::PermissionError) {
            if (info.exists() && (!info.isReadable() || !info.isWritable()))
                failOpen(QStringLiteral("Zugriff verweigert. Der Benutzer braucht Lese- und "
                                        "Schreibrecht; meist genügt die Mitgliedschaft in der "
                                        "Gruppe \"%1\", der das Gerät gehört (danach neu anmelden)")
                             .arg(info.group()));
            failOpen(QStringLiteral("Die Schnittstelle wird von einem anderen Programm benutzt"));
        }
        failOpen(m_port->errorString());
    }
    applySettings();
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
    m_port->clearError();
}

void ComPort::applySettings()
{
    const auto refuse = [this](const QString &what) {
        failOpen(QStringLiteral("die Einstellung %1 wird nicht angenommen").arg(what));
    };
    if (Baud <= 0 || !m_port->setBaudRate(Baud))
        refuse(QStringLiteral("%1 Baud").arg(Baud));
    if (DataBits < 5 || DataBits > 8 || !m_port->setDataBits(QSerialPort::DataBits(DataBits)))
        refuse(QStringLiteral("%1 Datenbits").arg(DataBits));
    static const QSerialPort::Parity qtParity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    if (!m_port->setParity(qtParity[Parity]))
        refuse(parityText(Parity));
    if ((StopBits != 1 && StopBits != 2) ||
        !m_port->setStopBits(StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
        refuse(QStringLiteral("%1 Stoppbits").arg(StopBits));
}

void ComPort::close()
{
    if (!m_port->isOpen())
        return;
    // The last acknowledgement of a read-out must reach the scale, but a
    // device that takes nothing more must not hold the program: one deadline
    // for the whole drain, none at all when the device has stalled already.
    const QDeadlineTimer deadline(stalled() ? 0 : kStallMs);
    while (m_port->isOpen() && m_port->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!handOver(int(qMax<qint64>(deadline.remainingTime(), 0))))
            break;
    }
    if (m_port->isOpen())
        m_port->close();
}

bool ComPort::stalled() const
{
    return m_port->isOpen() && m_port->bytesToWrite() > 0 && m_lastProgress.hasExpired(kStallMs);
}

bool ComPort::handOver(int waitMs)
{
#ifdef Q_OS_UNIX
    // On the descriptor itself: QSerialPort's own wait reads, and announces
    // what it read, in the middle of a close. A device that has gone reports
    // itself writable (hung up), so the write is tried and fails.
    pollfd p{int(m_port->handle()), POLLOUT, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready > 0)
        m_port->flush();
    return ready >= 0 || errno == EINTR;
#else
    if (waitMs > 0)
        m_port->waitForBytesWritten(waitMs);
    else
        m_port->flush();
    return true;
#endif
}

void ComPort::writeChar(char c)
{
    if (!m_port->isOpen()) {
        if (!AutoOpen)
            throw PlatformError(QStringLiteral("Die serielle Schnittstelle ist geschlossen"));
        open();
    }
    const auto fail = [this](const QString &reason) {
        throw PlatformError(QStringLiteral("Schreibfehler auf der seriellen Schnittstelle %1: %2")
                                .arg(m_device, reason));
    };
    if (stalled())
        fail(QStringLiteral("das Gerät nimmt keine Zeichen mehr an"));
    if (m_port->bytesToWrite() == 0)
        m_lastProgress.start();
    m_lossReason.clear();
    if (m_port->write(&c, 1) != 1)
        fail(m_port->errorString());
    // QSerialPort only queues the character; it goes to the device now, so a
    // device that has gone away raises here, while the caller can still close
    // and send again, and not later, when the caller waits for an answer.
    handOver(0);
    if (!m_port->isOpen())
        fail(m_lossReason.isEmpty() ? m_port->errorString() : m_lossReason);
}

char ComPort::readChar()
{
    char c = 0;
    if (!m_port->isOpen() || !m_port->getChar(&c))
        throw PlatformError(
            QStringLiteral("Lesefehler auf der seriellen Schnittstelle %1").arg(m_device));
    return c;
}
