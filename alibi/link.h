#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the link drives: the serial port and the reply evaluation. writeChar
// and evaluate may raise; closePort must not.
class LinkIo {
public:
    virtual ~LinkIo() = default;
    virtual void writeChar(char c) = 0;
    virtual void closePort() = 0;
    // A frame has ended, with the link idle again; frame is what Link::RxBuf holds.
    virtual void frameReceived(QByteArray frame) = 0;
};

namespace ctl {
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char DLE = 0x10;
} // namespace ctl

// Where the link stands with the request it sends.
enum class LinkState : quint8 {
    Idle = 0,         // ready to take a queued request
    StartDue = 1,     // a request taken: its start character goes out on the next tick
    AwaitGoAhead = 2, // start sent (modes 0, 1): waiting for DLE or ENQ
    TextDue = 3,      // the request text goes out on the next tick
    AwaitAck = 4,     // text sent (modes 0, 1): waiting for DLE or ACK
};

// The serial link to the scale: one state machine fed by 20 ms ticks and
// received characters. It frames one queued request at a time in the framing
// mode (0 STX/ETX with DLE answers, 1 SOH/EOT with ENQ/ACK, 2 bare STX/ETX),
// answers the scale's frames, and hands every ended frame to the evaluation.
// It has no time-outs: only a frame end, a go-ahead or acknowledgement, or
// reset() moves it out of a wait.
class Link {
public:
    // Ticks of quiet time after a start character or a received data character,
    // and after a request text.
    static constexpr quint16 kQuietAfterData = 10;
    static constexpr quint16 kQuietAfterRequest = 100;
    // Send_Block counts the characters it sends in 8 bits.
    static constexpr int kMaxRequest = 255;

    explicit Link(LinkIo &io)
        : m_io(io)
    {
    }

    LinkState ComState = LinkState::Idle;
    quint16 TxDelay = 0;  // quiet-time counter in ticks
    quint8 ComMode = 0;   // framing mode
    QByteArray TxRequest; // the one queued request; a new one replaces it
    QByteArray TxBuf;     // the request being sent
    QByteArray RxBuf;     // the frame being received; kept after its end for the evaluation

    // A tick of the 20 ms timer: takes a queued request when the link is idle
    // and quiet, then runs the sending step of the present state. A failing
    // write closes the port and leaves the state as it was, so the next tick
    // runs the same step again from its beginning.
    void Timer1Timer();
    // One received character, handled completely. Raises what a write or the
    // evaluation raises; what was done before stays done.
    void receive(char c);
    // Back to idle, nothing queued, nothing half sent or received.
    void reset();

    void Send_Start();
    void Send_Block();
    void Eval_Frame();

private:
    LinkIo &m_io;
};
