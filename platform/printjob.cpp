#include "printjob.h"

#include "errors.h"
#include "eventwait.h"

#include <QFontMetrics>
#include <QPrinter>

namespace {

// A page handed to the spooler lets what is due run (ticks, serial data,
// datagrams, clicks), once, through the platform's one bounded nested loop.
void letDueEventsRun()
{
    EventWait pass(0);
    pass.exec();
}

} // namespace

PrintJob::PrintJob(QPrinter *printer)
    : m_printer(printer)
{
}

PrintJob::~PrintJob()
{
    // A job broken off by an error still hands what it printed to the spooler.
    if (m_painter.isActive())
        m_painter.end();
}

void PrintJob::setTitle(const QString &title)
{
    m_printer->setDocName(title);
}

void PrintJob::begin()
{
    if (m_painter.isActive())
        throw PlatformError(QStringLiteral("Es wird bereits gedruckt"));
    if (!m_painter.begin(m_printer))
        throw PlatformError(QStringLiteral("Der Drucker ist nicht bereit"));
}

void PrintJob::requirePrinting() const
{
    if (!m_painter.isActive())
        throw PlatformError(QStringLiteral("Der Drucker druckt gerade nicht"));
}

void PrintJob::textOut(int x, int y, const QString &text)
{
    requirePrinting();
    m_painter.drawText(x, y + m_painter.fontMetrics().ascent(), text);
}

int PrintJob::textHeight(const QString &text) const
{
    Q_UNUSED(text) // every line of the one font has the same height
    if (m_painter.isActive())
        return m_painter.fontMetrics().height();
    return QFontMetrics(QFont(), m_printer).height();
}

int PrintJob::pageHeight() const
{
    return m_printer->height();
}

void PrintJob::newPage()
{
    requirePrinting();
    if (!m_printer->newPage())
        throw PlatformError(QStringLiteral("Die neue Seite kann nicht gedruckt werden"));
    letDueEventsRun();
}

void PrintJob::end()
{
    requirePrinting();
    if (!m_painter.end())
        throw PlatformError(QStringLiteral("Der Druckauftrag kann nicht abgeschlossen werden"));
    letDueEventsRun();
}

void printLines(PrintJob &job, const QStringList &lines, quint16 y)
{
    const int breakAt = job.pageHeight() - kPrintBottomReserve;
    for (const QString &line : lines) {
        job.textOut(kPrintLeft, y, line);
        // y is 16 bits wide; the break test sees the sum before it could wrap.
        const int next = y + job.textHeight(line);
        if (next >= breakAt) {
            job.newPage();
            y = 0;
        } else {
            y = quint16(next);
        }
    }
}

void printDocument(PrintJob &job, const QString &title, const QString &header,
                   const QStringList &lines, quint16 top)
{
    job.setTitle(title);
    job.begin();
    if (!header.isEmpty())
        job.textOut(kPrintLeft, kPrintHeaderTop, header);
    printLines(job, lines, top);
    job.end();
}
