/*
 * Passes the display lines to printDocument, titled with the bracketed file name, starting at y
 * 150.
 */
#include "recordprint.h"

#include "printjob.h"

void printRecordDisplay(PrintJob &job, const QString &fileName, const QStringList &lines)
{
    constexpr quint16 kFirstLineTop = 150;
    printDocument(job, fileName,
                  QStringLiteral("Alibispeicher-Ausdruck [") + fileName + QLatin1Char(']'), lines,
                  kFirstLineTop);
}
