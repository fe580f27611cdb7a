#pragma once

#include "filedialog.h"
#include "form.h"

#include <QByteArray>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class SpinEdit;
class UdpComponent;

namespace service {

class ServiceTool;

// The main window: module address, command port, scale number, frequency
// channel, pretare, the action group with "Execute", and the response list.
class TForm1 : public Form {
    Q_OBJECT
public:
    explicit TForm1(ServiceTool &app);

    void Version(const QByteArray &reply);
    void search_net();
    // Sends one command datagram; a non-zero prefix flag puts "05" + scale number + ";" in front.
    void DataSend(QByteArray text, quint8 prefix);
    void NMUDP1DataReceived(int NumberBytes, const QString &FromIP, int Port);
    void SpinEditWNrChange();
    void SpinEditFreqChange();
    void BitBtn1Click();
    void IPAdresse1Click();
    void Firmware1Click();
    void Info1Click();
    void INIDatei1Click();
    void ButClrClick();
    void MACAdresse1Click();
    void FormShow();

    // Controls and components.
    QComboBox *ComboBoxIP;
    SpinEdit *SpinEditPRem;
    SpinEdit *SpinEditWNr;
    SpinEdit *SpinEditFreq;
    SpinEdit *SpinEditFTar;
    QGroupBox *RadioGroup1;
    QButtonGroup *RadioGroup1Items;
    QPushButton *ButClr;
    QPushButton *BitBtn1;
    QPlainTextEdit *DispMemo;
    QMenuBar *MainMenu1;
    QMenu *Service1;
    QAction *IPAdresse1;
    QAction *Firmware1;
    QAction *INIDatei1;
    QAction *MACAdresse1;
    QAction *Info1;
    UdpComponent *NMUDP1;
    FileDialogComponent OpenDialog1{FileDialogComponent::Kind::Open, this};

    // Shared state of the main window's handlers.
    bool VersionQuery = false;
    QByteArray WNrStr;
    QByteArray RecStr;

    // The selected action index (0 to 9).
    int radioIndex() const;

    // The module's address: the host of every UDP send and FTP connection.
    QString moduleAddress() const;
    void setModuleAddress(const QString &address);
    // Drops the two-character reply code from the last reply, which keeps the
    // shortened text, and returns that text.
    QByteArray dropReplyCode();
    // Gives the MAC-address menu entry its check mark once an address is programmed.
    void markMacAddressProgrammed();

private:
    void buildForm();
    void wire();

    ServiceTool &m_app;
};

} // namespace service
