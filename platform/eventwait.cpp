#include "eventwait.h"

EventWait::EventWait(int timeoutMs)
{
    m_timer.setSingleShot(true);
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
