// Stand-ins for the record handling until its full version lands: a reply
// evaluation that stores records in their monthly files and closes the
// read-out, and a display that shows each record line as it is.
#include "main.h"

#include "guard.h"
#include "text8.h"
#include "textfile.h"

#include <QLabel>
#include <QPlainTextEdit>

void TForm1::Show_Line(const QByteArray &s) { Memo->appendPlainText(text8::toQString(s)); }

void TForm1::ShowAlibi(const QString &fileName) { PanFile->setText(fileName); }

void TForm1::wr_alibi()
{
    QByteArray &rx = rxBuf();
    rx.remove(0, 2);
    if (rx.isEmpty() || rx[0] < '0' || rx[0] > '9') {
        Show_Line("Ende");
        queueRequest("41");
        if (AutoMode != 0)
            AutoMode = 2;
        return;
    }
    const QByteArray name = "T47_" + rx.mid(8, 2) + rx.mid(12, 2) + ".MEM";
    AlibiName = QString::fromLatin1(name);
    TextFile file(AlibiName);
    if (TextFile::exists(AlibiName))
        file.append();
    else
        file.rewrite();
    file.writeLine(rx);
    file.close();
    Show_Line(rx);
    if (AutoMode != 0)
        setApplicationTitle(QStringLiteral("T47_MEM ") + text8::toQString(rx.left(6)));
    queueRequest("400");
}

void TForm1::evaluateReply()
{
    if (rxBuf().startsWith("40"))
        wr_alibi();
    if (AutoMode == 2 && rxBuf().startsWith("41"))
        close();
}

void TForm1::BShowClick() {}

void TForm1::BPrintClick() {}

void TForm1::SpeedButton1Click() {}

void TForm1::BSerClick()
{
    queueRequest("401");
    Memo->clear();
}
