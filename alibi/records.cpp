// The record side of the main window: storing records as they arrive over the
// serial line, the record display and its printout.
#include "main.h"

#include "alibirecord.h"
#include "dialogs.h"
#include "filedialog.h"
#include "guard.h"
#include "printjob.h"
#include "readout.h"
#include "recordprint.h"
#include "spinedit.h"
#include "text8.h"
#include "textfile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>

namespace alibi {

namespace {

constexpr char kNoData[] = "Keine Daten vorhanden!";
constexpr char kEndShown[] = "Ende";

} // namespace

void TForm1::Show_Line(const QByteArray &s)
{
    Memo->appendPlainText(displayText(recordDisplayLine(s)));
}

void TForm1::ShowAlibi(const QString &fileName)
{
    PanFile->setText(fileName);
    Memo->clear();
    if (!TextFile::exists(fileName)) {
        Memo->appendPlainText(QString::fromLatin1(kNoData));
        return;
    }
    // One append for the whole file keeps a long file quick to show; a read
    // error still leaves the lines before it in the display.
    QString text;
    int count = 0;
    auto show = [&] {
        if (count > 0)
            Memo->appendPlainText(text);
    };
    try {
        count = readRecordFile(fileName, &text);
    } catch (...) {
        count = text.isEmpty() ? 0 : 1;
        show();
        throw;
    }
    show();
}

void TForm1::wr_alibi(const readout::Step &step)
{
    if (step.reply == readout::Reply::Record) {
        // The record is on disk before it is shown and before the next one is
        // asked for; a failure raises here and the read-out stops.
        AlibiName = text8::toQString(monthlyFileName(step.record));
        storeRecord(AlibiName, step.record);
        Show_Line(step.record);
        if (!step.title.isEmpty())
            setApplicationTitle(text8::toQString(step.title));
    } else {
        Memo->appendPlainText(QString::fromLatin1(kEndShown));
    }
    queueRequest(step.request);
    AutoMode = step.autoMode;
}

void TForm1::handleReply(const QByteArray &reply)
{
    const readout::Step step = readout::replyStep(reply, AutoMode);
    m_link.RxBuf.remove(0, step.codeTaken);
    if (step.reply != readout::Reply::Other)
        wr_alibi(step);
    if (step.endProgram)
        close();
}

void TForm1::BSerClick()
{
    queueRequest(readout::kFirstRecord);
    Memo->clear();
}

void TForm1::BShowClick()
{
    AlibiName = ExeDir + text8::toQString(monthlyFileName(SpinEdit1->value(), SpinEdit2->value()));
    ShowAlibi(AlibiName);
}

void TForm1::SpeedButton1Click()
{
    FileDialogComponent OpenDialog1(FileDialogComponent::Kind::Open, this);
    if (!OpenDialog1.Execute({QStringLiteral("Alibispeicher (*.mem)|*.MEM"),
                              QStringLiteral("Alibispeicher-Datei wählen"), QStringLiteral("*.MEM"),
                              QStringLiteral("MEM")}))
        return;
    AlibiName = OpenDialog1.FileName;
    ShowAlibi(AlibiName);
}

void TForm1::BPrintClick()
{
    if (Memo->document()->isEmpty())
        return;
    QPrinter printer;
    if (!Dialogs::instance().print(this, &printer))
        return;
    // Taken after the dialog: a running read-out may have added lines meanwhile.
    const QStringList lines = Memo->toPlainText().split(QLatin1Char('\n'));
    PrintJob job(&printer);
    printRecordDisplay(job, AlibiName, lines);
}

} // namespace alibi
