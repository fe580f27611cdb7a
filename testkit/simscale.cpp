/*
 * Plays a scale on the master side of a pseudo-terminal. readMaster feeds each byte to onByte,
 * which follows the chosen mode's framing, sends the go-ahead and acknowledgement, and hands the
 * finished request text to answer, which serves records through sendFrame. Output goes through
 * sendRaw into m_out; flushOut writes it as far as the pty takes it and resumes from the write
 * notifier. For re-plugging, answer sets how many of the program's answers to wait for, onByte
 * counts them and schedules pullOut, which unplugs and calls plugIn after the set delay.
 */
#include "simscale.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Mode 0 uses STX, ETX and DLE, mode 1 SOH, EOT, ENQ and ACK, and mode 2 only STX and ETX.
constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, DLE = 0x10;
// Characters without a role on the link, for the noise fault.
const QByteArray kNoise("\x00\r\n\x07\x11\x1f", 6);
} // namespace

SimScale::SimScale(int mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
{
    // Plugged in at once, so slavePath() is valid right after construction.
    plugIn();
}

SimScale::~SimScale()
{
    unplug();
}

void SimScale::setLinkPath(const QString &path)
{
    // The old link goes first, even for an unchanged path, since QFile::link does not replace an
    // existing entry; while unplugged the path is only kept, and plugIn makes the link.
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    m_linkPath = path;
    if (!m_linkPath.isEmpty() && isPluggedIn() && !QFile::link(m_slavePath, m_linkPath))
        qFatal("cannot link %s", qPrintable(m_linkPath));
}

void SimScale::plugIn()
{
    if (isPluggedIn())
        return;
    char name[128] = {};
    struct termios raw {};
    // Raw mode at 9600 baud is only a start: the program sets its own settings through the slave,
    // and currentSettings reads them back.
    cfmakeraw(&raw);
    cfsetspeed(&raw, B9600);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        qFatal("openpty failed: %s", strerror(errno));
    // Non-blocking, so readMaster stops at an empty queue and a full pty makes write return short
    // instead of stalling; close-on-exec keeps both descriptors out of processes started later.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimScale::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Off until output is queued, since a writable pty would otherwise raise it continually.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimScale::flushOut);
    // Links the new pty at the remembered path, if any.
    setLinkPath(m_linkPath);
}

void SimScale::unplug()
{
    if (!isPluggedIn())
        return;
    // The path goes first, so nothing opens the device as it goes.
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
    // The notifiers go before their descriptor closes. Closing the master hangs up the program's
    // side; m_next is left as is, so the read-out resumes where it stopped.
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    ::close(m_slave);
    ::close(m_master);
    m_slave = m_master = -1;
    m_slavePath.clear();
    m_out.clear();
    // A half-received request is dropped, and no pull stays pending.
    m_inRequest = false;
    m_dlePending = false;
    m_answersBeforePull = 0;
}

void SimScale::setReplug(int every, int downMs)
{
    m_replugEvery = every;
    m_replugDownMs = downMs;
}

void SimScale::pullOut()
{
    unplug();
    // Even with 0 ms the new pty comes on a later turn of the event loop.
    QTimer::singleShot(m_replugDownMs, this, &SimScale::plugIn);
}

PtyLineSettings SimScale::currentSettings() const
{
    // While unplugged the master is -1, the ioctl fails and every field stays zero.
    return readPtyLineSettings(m_master);
}

void SimScale::clearLog()
{
    m_requests.clear();
    m_received.clear();
}

void SimScale::readMaster()
{
    char buf[512];
    while (isPluggedIn()) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // Stops when read returns no data or fails; the notifier calls again for later bytes.
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            onByte(buf[i]);
    }
}

void SimScale::sendRaw(const QByteArray &bytes)
{
    // Queued and written as the pty takes it, so a long burst never stalls
    // the event loop that the program (in a test, the same thread) reads in.
    m_out.append(bytes);
    flushOut();
}

void SimScale::flushOut()
{
    if (!isPluggedIn())
        return;
    while (!m_out.isEmpty()) {
        // Writes as much as the pty takes and drops the written front; EINTR retries, and any
        // other failure or a zero write stops with the rest queued. While unplugged nothing is
        // written and the bytes stay queued.
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        m_out.remove(0, n);
    }
    // Waits for writability only while bytes remain.
    m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void SimScale::onByte(char c)
{
    // Every byte is logged, framing included.
    m_received.append(c);
    const char start = m_mode == 1 ? SOH : STX;
    // Outside a request, mode 0 counts the program's DLE and the other modes its ACK toward a
    // pending pull. Example, mode 0, replug every 2: after the second record the count is 2, the
    // DLE for the frame's start takes it to 1 and the one for its end to 0, which schedules
    // pullOut.
    if (!m_inRequest) {
        // Outside a request the program's answers to our frames (DLE, ENQ,
        // ACK) need nothing from us, but tell when a frame has arrived.
        if (m_answersBeforePull > 0 && c == (m_mode == 0 ? DLE : ACK) &&
            --m_answersBeforePull == 0) {
            // Not from inside the read notifier that unplugging deletes.
            QTimer::singleShot(0, this, &SimScale::pullOut);
            return;
        }
        // The line settings are captured here, so lastSettings shows what the program used for
        // this request. Mode 0 answers with DLE, mode 1 with ENQ and mode 2 with nothing;
        // NoGoAhead suppresses both answers.
        if (c == start) {
            m_inRequest = true;
            m_dlePending = false;
            m_request.clear();
            m_lastSettings = currentSettings();
            if (m_mode == 0 && !(m_faults & NoGoAhead))
                sendRaw(QByteArray(1, DLE));
            else if (m_mode == 1 && !(m_faults & NoGoAhead))
                sendRaw(QByteArray(1, ENQ));
        }
        return;
    }
    if (m_mode == 0) {
        // Mode 0 escapes with DLE: DLE ETX ends the request, DLE DLE stands for one DLE, and DLE
        // before any other byte keeps only that byte.
        if (m_dlePending) {
            m_dlePending = false;
            if (c == ETX) {
                m_inRequest = false;
                // The acknowledging DLE goes out before the reply frame, since sendRaw keeps
                // order.
                if (!(m_faults & NoAck))
                    sendRaw(QByteArray(1, DLE));
                answer(m_request);
                return;
            }
            m_request.append(c); // a doubled DLE stands for one
            return;
        }
        if (c == DLE) {
            m_dlePending = true;
            return;
        }
        m_request.append(c);
        return;
    }
    // Modes 1 and 2 have no escape: any byte but the end character is text, a start character
    // included.
    const char end = m_mode == 1 ? EOT : ETX;
    if (c == end) {
        m_inRequest = false;
        // Only mode 1 acknowledges, with ACK.
        if (m_mode == 1 && !(m_faults & NoAck))
            sendRaw(QByteArray(1, ACK));
        answer(m_request);
        return;
    }
    m_request.append(c);
}

void SimScale::answer(const QByteArray &request)
{
    // Every request is logged and signalled, known or not; only 401, 400 and 41 get a reply.
    m_requests << request;
    emit requestReceived(request);
    // Example with records A and B: 401 gives 40A, 400 gives 40B, each later 400 gives 40 plus the
    // end marker, and 401 starts over with 40A.
    if (request == "401")
        m_next = 0;
    if (request == "401" || request == "400") {
        if (m_next < records.size()) {
            // m_next counts records served, so with replug every 2 the pull follows records 2, 4
            // and so on; mode 2 is left out, since it sends no answers to count.
            sendFrame("40" + records[m_next++]);
            // Mode 0 answers the frame's start and end with a DLE each; mode 1
            // its end with an ACK.
            if (m_replugEvery > 0 && m_next % m_replugEvery == 0 && m_mode != 2)
                m_answersBeforePull = m_mode == 0 ? 2 : 1;
        } else
            sendFrame(QByteArray("40") + kEndMarker);
    } else if (request == "41") {
        sendFrame("41");
    }
}

void SimScale::sendFrame(const QByteArray &text)
{
    QByteArray frame;
    // Unframed drops only the start character; the end stays.
    if (!(m_faults & Unframed))
        frame.append(m_mode == 1 ? SOH : STX);
    for (char c : text) {
        frame.append(c);
        // A DLE in the text is doubled so the program does not take it for an escape. Noise
        // follows each text character (after the pair for a DLE) and is picked by the frame's
        // current length, so it cycles through the noise set.
        if (m_mode == 0 && c == DLE)
            frame.append(DLE);
        if (m_faults & Noise)
            frame.append(kNoise[frame.size() % kNoise.size()]);
    }
    // Mode 0 ends with DLE ETX, mode 1 with EOT and mode 2 with ETX.
    if (m_mode == 0)
        frame.append(DLE);
    frame.append(m_mode == 1 ? EOT : ETX);
    sendRaw(frame);
}
