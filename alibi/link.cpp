#include "link.h"

#include <exception>

void Link::Timer1Timer()
{
    if (TxDelay > 0) {
        --TxDelay;
    } else if (ComState == LinkState::Idle && !TxRequest.isEmpty()) {
        TxBuf = TxRequest;
        TxRequest.clear();
        ComState = LinkState::StartDue;
    }
    // The step of the present state runs whatever the quiet time: it only
    // decides when the next request may be taken.
    try {
        if (ComState == LinkState::StartDue)
            Send_Start();
        else if (ComState == LinkState::TextDue)
            Send_Block();
    } catch (const std::exception &) {
        // Nothing is shown; the next write opens the port again.
        m_io.closePort();
    }
}

void Link::Send_Start()
{
    switch (ComMode) {
    case 0:
        m_io.writeChar(ctl::STX);
        ComState = LinkState::AwaitGoAhead;
        break;
    case 1:
        m_io.writeChar(ctl::SOH);
        ComState = LinkState::AwaitGoAhead;
        break;
    case 2:
        m_io.writeChar(ctl::STX);
        ComState = LinkState::TextDue;
        break;
    default:
        // An unknown framing sends nothing and stays here until the reset.
        break;
    }
    TxDelay = kQuietAfterData;
}

void Link::Send_Block()
{
    const qsizetype n = qMin<qsizetype>(TxBuf.size(), kMaxRequest);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = TxBuf[i];
        m_io.writeChar(c);
        if (ComMode == 0 && c == ctl::DLE)
            m_io.writeChar(c);
    }
    switch (ComMode) {
    case 0:
        m_io.writeChar(ctl::DLE);
        m_io.writeChar(ctl::ETX);
        ComState = LinkState::AwaitAck;
        break;
    case 1:
        m_io.writeChar(ctl::EOT);
        ComState = LinkState::AwaitAck;
        break;
    case 2:
        m_io.writeChar(ctl::ETX);
        ComState = LinkState::Idle;
        break;
    default:
        // No end is known for an unknown framing: the text goes out again on
        // every tick until the reset.
        break;
    }
    TxDelay = kQuietAfterRequest;
}

void Link::receive(char c)
{
    if (quint8(c) >= 0x20) {
        RxBuf.append(c);
        TxDelay = kQuietAfterData;
        return;
    }
    switch (c) {
    case ctl::SOH:
        RxBuf.clear();
        m_io.writeChar(ctl::ENQ);
        break;
    case ctl::STX:
        RxBuf.clear();
        if (ComMode == 0)
            m_io.writeChar(ctl::DLE);
        break;
    case ctl::ETX:
        if (ComMode == 0)
            m_io.writeChar(ctl::DLE);
        Eval_Frame();
        break;
    case ctl::EOT:
        m_io.writeChar(ctl::ACK);
        Eval_Frame();
        break;
    case ctl::ENQ:
        if (ComState == LinkState::AwaitGoAhead)
            ComState = LinkState::TextDue;
        break;
    case ctl::ACK:
        if (ComState == LinkState::AwaitAck) {
            ComState = LinkState::Idle;
            TxBuf.clear();
        }
        break;
    case ctl::DLE:
        if (ComState == LinkState::AwaitGoAhead) {
            ComState = LinkState::TextDue;
        } else if (ComState == LinkState::AwaitAck) {
            ComState = LinkState::Idle;
            TxBuf.clear();
        }
        break;
    default:
        break; // no role on this link
    }
}

void Link::Eval_Frame()
{
    ComState = LinkState::Idle;
    TxBuf.clear();
    m_io.frameReceived(RxBuf);
}

void Link::reset()
{
    ComState = LinkState::Idle;
    TxDelay = 0;
    TxRequest.clear();
    TxBuf.clear();
    RxBuf.clear();
}
