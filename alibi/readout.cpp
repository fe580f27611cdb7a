/*
 * Decides the read-out's next step from one reply. A reply beginning "40" gives a record when a
 * digit follows, and asks for the next one. Otherwise it ends the read-out with a close request.
 * Other replies leave the step empty.
 */
#include "readout.h"

namespace readout {

namespace {

constexpr char kRecordReply[] = "40";
constexpr qsizetype kCodeLength = 2;
constexpr char kCloseReply[] = "41";
constexpr char kTitlePrefix[] = "T47_MEM ";
constexpr qsizetype kRecordNumberWidth = 6;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Step replyStep(QByteArrayView reply, quint8 autoMode)
{
    Step step;
    step.autoMode = autoMode;
    QByteArrayView rest = reply;
    if (reply.startsWith(kRecordReply)) {
        step.codeTaken = kCodeLength;
        rest = reply.sliced(step.codeTaken);
        // A bare "40" carries no record either: it ends the read-out like the
        // end marker, so the read-out does not stall.
        if (rest.isEmpty() || !isDigit(rest.front())) {
            step.reply = Reply::EndMarker;
            step.request = kCloseReadOut;
            if (autoMode != kAttended)
                step.autoMode = kUnattendedEndSeen;
        } else {
            step.reply = Reply::Record;
            step.record = rest.toByteArray();
            step.request = kNextRecord;
            if (autoMode != kAttended)
                step.title = QByteArray(kTitlePrefix) +
                             rest.first(qMin(rest.size(), kRecordNumberWidth)).toByteArray();
        }
    }
    // Without a "40" code, rest is the whole reply, so a plain "41" ends a run past its end
    // marker.
    step.endProgram = step.autoMode == kUnattendedEndSeen && rest.startsWith(kCloseReply);
    return step;
}

} // namespace readout
