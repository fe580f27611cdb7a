#pragma once

#include <QString>
#include <QStringList>

class PrintJob;

// The printout of the record display: job titled with the file name, the
// header "Alibispeicher-Ausdruck [name]" on the first page only, then the
// lines from y 150 on; later pages start at their top.
void printRecordDisplay(PrintJob &job, const QString &fileName, const QStringList &lines);
