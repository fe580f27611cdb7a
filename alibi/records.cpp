// The record side of the main window: storing records as they arrive over the
// serial line, the record display and its printout.
#include "main.h"

#include "alibirecord.h"
#include "dialogs.h"
#include "filedialog.h"
#include "guard.h"
#include "printjob.h"
#include "recordprint.h"
#include "spinedit.h"
#include "text8.h"
#include "textfile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>

namespace {

constexpr char kNoData[] = "Keine Daten vorhanden!";
constexpr char kEndShown[] = "Ende";

// Requests of the read-out.
constexpr char kFirstRecord[] = "401";
constexpr char kNextRecord[] = "400";
constexpr char kCloseReadOut[] = "41";

constexpr char kRecordReply[] = "40";
constexpr char kCloseReply[] = "41";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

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

void TForm1::wr_alibi()
{
    QByteArray &body = rxBuf();
    body.remove(0, 2);

    // A reply of the bare code "40" carries no record either: it ends the
    // read-out like the end marker, so it does not stall.
    if (body.isEmpty() || !isDigit(body.at(0))) {
        Memo->appendPlainText(QString::fromLatin1(kEndShown));
        queueRequest(kCloseReadOut);
        if (AutoMode != 0)
            AutoMode = 2;
        return;
    }

    // The record is on disk before it is shown and before the next one is
    // asked for; a failure raises here and the read-out stops.
    AlibiName = text8::toQString(monthlyFileName(body));
    storeRecord(AlibiName, body);

    Show_Line(body);
    if (AutoMode != 0)
        setApplicationTitle(QStringLiteral("T47_MEM ") + text8::toQString(body.left(6)));
    queueRequest(kNextRecord);
}

void TForm1::evaluateReply()
{
    if (rxBuf().startsWith(kRecordReply))
        wr_alibi();
    // After a record the code is gone, so this looks at what followed it.
    if (AutoMode == 2 && rxBuf().startsWith(kCloseReply))
        close();
}

void TForm1::BSerClick()
{
    queueRequest(kFirstRecord);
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
