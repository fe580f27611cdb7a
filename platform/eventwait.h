#pragma once

#include <QEventLoop>
#include <QTimer>

// The one way the platform waits: a nested event loop, so timer ticks, serial
// events, UDP replies and clicks go on meanwhile, bounded by a time-out so no
// wait can last for ever.
class EventWait {
public:
    explicit EventWait(int timeoutMs);
    // Ends the wait as a success; safe to call before exec() and more than once.
    void done();
    // Runs the loop until done() or the time-out; true when done() came first.
    bool exec();

private:
    QEventLoop m_loop;
    QTimer m_timer;
    bool m_done = false;
};
