// The serial link driven by any mix of received bytes, ticks, queued requests,
// failing writes and resets. It must never crash, and its state must stay
// within what the protocol allows after every step.
#include "link.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool hasControl(const QByteArray &b)
{
    for (char c : b)
        if (quint8(c) < 0x20)
            return true;
    return false;
}

class FuzzIo : public LinkIo {
public:
    Link *link = nullptr;
    int failAfter = -1;
    int sentThisStep = 0;
    int closes = 0;

    void writeChar(char) override
    {
        if (failAfter == 0) {
            failAfter = -1;
            throw std::runtime_error("write failed");
        }
        if (failAfter > 0)
            --failAfter;
        ++sentThisStep;
    }
    void closePort() override { ++closes; }
    void frameReceived(QByteArray frame) override
    {
        // The link is idle and has dropped the request before the evaluation runs.
        check(link->ComState == LinkState::Idle);
        check(link->TxBuf.isEmpty());
        check(frame == link->RxBuf);
        check(!hasControl(frame));
        // Behave like the reply evaluation: queue the next request.
        if (frame.startsWith("40"))
            link->TxRequest = "400";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzIo io;
    Link link(io);
    io.link = &link;
    link.ComMode = quint8(data[0] % 5); // 3 and 4: unknown framings
    for (size_t i = 1; i < size; ++i) {
        io.sentThisStep = 0;
        const LinkState before = link.ComState;
        if (data[i] != 0xFF || i + 1 >= size) {
            try {
                link.receive(char(data[i]));
            } catch (const std::runtime_error &) {
                // A failing answer or evaluation raises to the caller; the
                // link stays usable.
            }
            // An answer to one received character is at most one character.
            check(io.sentThisStep <= 1);
            continue;
        }
        const uint8_t op = data[++i];
        switch (op % 4) {
        case 0: {
            const int closes = io.closes;
            link.Timer1Timer();
            // A tick sends at most a start character, or a request text with
            // every character doubled and its end.
            check(io.sentThisStep <= 2 * Link::kMaxRequest + 2);
            if (link.ComMode > 2)
                check(io.sentThisStep == 0 || before == LinkState::TextDue);
            if (io.closes != closes)
                check(link.ComState == before || before == LinkState::Idle);
            break;
        }
        case 1: {
            const size_t n = std::min<size_t>((op >> 2) & 7, size - i - 1);
            link.TxRequest = QByteArray(reinterpret_cast<const char *>(data + i + 1), qsizetype(n));
            i += n;
            break;
        }
        case 2:
            io.failAfter = op >> 2;
            break;
        default:
            link.reset();
            check(link.ComState == LinkState::Idle && link.TxDelay == 0 && link.RxBuf.isEmpty());
            break;
        }
        check(quint8(link.ComState) <= 4);
        check(link.TxDelay <= Link::kQuietAfterRequest);
        check(!hasControl(link.RxBuf));
        // Only an unknown framing can leave the link waiting to send its start.
        if (link.ComMode <= 2)
            check(link.ComState != LinkState::StartDue || io.failAfter != -1 || io.closes > 0);
    }
    return 0;
}
