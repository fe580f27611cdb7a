#pragma once

#include "form.h"
#include "link.h"
#include "readout.h"
#include "serialsettings.h"

#include <QByteArray>
#include <QString>

class ComPort;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class SpinEdit;

namespace alibi {

class AlibiReader;

// The alibi reader's main window: the month and year fields, the record
// display, the buttons, the serial port and the link to the scale. Its set-up
// runs at every activation the form reports: the first one, and whenever the
// focus comes back from the program's own windows (at once when such a window
// closes), not when a modal dialog closes or the user comes back from another
// program.
//
// For the record handling:
//   rxBuf()          the frame the link received last (the link empties it
//                    only at the next start character and at the reset).
//   queueRequest(r)  queues r for the link, replacing a request not yet taken.
//   handleReply(r)   runs with the frame at every frame end, after the link
//                    has gone idle: the read-out's next step.
class TForm1 : public Form, private LinkIo {
    Q_OBJECT
public:
    explicit TForm1(AlibiReader &program, QWidget *parent = nullptr);

    // Controls, at their places in Panel1 (PanFile below it).
    QFrame *Panel1 = nullptr;
    QLabel *LabMonth = nullptr;
    SpinEdit *SpinEdit1 = nullptr; // month
    QLabel *LabYear = nullptr;
    SpinEdit *SpinEdit2 = nullptr; // year
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *BShow = nullptr;
    QPushButton *BPrint = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BFtp = nullptr;
    QPushButton *BSer = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QLabel *PanFile = nullptr;
    ::ComPort *ComPort = nullptr;
    QTimer *Timer1 = nullptr;

    // State shared with the record handling and the FTP download window.
    QString AlibiName;
    quint8 AutoMode = 0;
    QString ExeDir; // the program's folder, with its trailing separator
    SerialSettings Settings;

    void Show_Line(const QByteArray &s);
    void ShowAlibi(const QString &fileName);
    void wr_alibi(const readout::Step &step);
    void BShowClick();
    void BPrintClick();
    void FormActivate();
    void SpeedButton1Click();
    void BFtpClick();
    void BitBtn1Click();
    void BSerClick();
    void ProgSerial();
    void Timer1Timer();
    void ComPortTriggerAvail(int count);
    void handleReply(const QByteArray &reply);

    const QByteArray &rxBuf() const { return m_link.RxBuf; }
    void queueRequest(const QByteArray &request) { m_link.TxRequest = request; }
    Link &link() { return m_link; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeChar(char c) override;
    void closePort() override;
    void frameReceived(QByteArray frame) override { handleReply(frame); }
    void applyLetters();

    AlibiReader &m_program;
    Link m_link;
};

} // namespace alibi
