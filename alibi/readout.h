#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The serial read-out of the alibi memory, record by record: what each reply
// of the scale asks the program to do next. The main window stores, shows,
// queues and closes as the step says.
namespace readout {

// Requests to the scale.
inline constexpr char kFirstRecord[] = "401";
inline constexpr char kNextRecord[] = "400";
inline constexpr char kCloseReadOut[] = "41";

// The main window's AutoMode.
inline constexpr quint8 kAttended = 0;
inline constexpr quint8 kUnattended = 1;
inline constexpr quint8 kUnattendedEndSeen = 2; // past the end marker: the "41" answer ends the run

enum class Reply {
    Other,     // no part of the read-out: nothing follows it
    Record,    // "40" and a body beginning with a digit
    EndMarker, // "40" and any other body, or none
};

struct Step {
    Reply reply = Reply::Other;
    // The reply code the read-out takes off the link's received frame: data
    // that follows it without a start character joins what is left.
    qsizetype codeTaken = 0;
    QByteArray record;  // a Record's body: what is stored and shown
    QByteArray request; // queued next; empty queues nothing
    QByteArray title;   // the application title to show; empty leaves it
    quint8 autoMode = kAttended;
    bool endProgram = false;
};

// The step for one reply as received, in a run with the given AutoMode.
// After a record the end test looks at what followed the reply code, so a
// record whose body begins "41" ends an unattended run past its end marker.
Step replyStep(QByteArrayView reply, quint8 autoMode);

} // namespace readout
