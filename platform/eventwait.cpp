#include "eventwait.h"

EventWait::EventWait(int timeoutMs)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the wait would end before its
    // time-out, on data about to arrive.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(timeoutMs < 0 ? 0 : timeoutMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
}

void EventWait::done()
{
    m_done = true;
    m_loop.quit();
}

bool EventWait::exec()
{
    if (m_done)
        return true;
    m_timer.start();
    m_loop.exec();
    m_timer.stop();
    return m_done;
}
