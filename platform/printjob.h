#pragma once

#include <QPainter>
#include <QString>
#include <QStringList>

class QPrinter;

// The printer object: one job at a time on a QPrinter, in the printer's
// device units with the y of a text at its top, as the windows lay out pages.
// While a page goes to the spooler (new page, end of job) the event loop runs,
// so timer and serial events are not held up by a long printout. Failures
// raise PlatformError.
class PrintJob {
public:
    explicit PrintJob(QPrinter *printer);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    void setTitle(const QString &title);
    void begin();
    void textOut(int x, int y, const QString &text);
    // Height of a text line in the printer's default font.
    int textHeight(const QString &text) const;
    // Height of the printable area.
    int pageHeight() const;
    void newPage();
    void end();

private:
    void requirePrinting() const;

    QPrinter *m_printer;
    QPainter m_painter;
};

// Left edge of printed lines, and the bottom reserve that starts a new page.
constexpr int kPrintLeft = 100;
constexpr int kPrintBottomReserve = 100;
// Top of the header line on a printout's first page.
constexpr int kPrintHeaderTop = 50;

// Prints one line after the other at kPrintLeft from y on. After every line,
// the last included, y grows by its height, and once it reaches the page
// height less the reserve a new page begins at y 0.
void printLines(PrintJob &job, const QStringList &lines, quint16 y);

// A whole printout: the job titled and begun, the header (when there is one)
// at kPrintLeft, kPrintHeaderTop on the first page only, the lines from y top
// on as printLines puts them, the job ended.
void printDocument(PrintJob &job, const QString &title, const QString &header,
                   const QStringList &lines, quint16 top);
