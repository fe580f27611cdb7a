#pragma once

#include "filedialog.h"
#include "form.h"
#include "ftpclient.h"

#include <chrono>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace alibi {

class AlibiReader;

// The FTP download window: lists the module's record files and fetches one.
// Shown modeless by the main window; its cancel button (or Esc) hides it.
class Tfftp : public Form {
    Q_OBJECT
public:
    explicit Tfftp(AlibiReader &program, QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QToolButton *SpeedButton1;
    QLineEdit *EditSW;
    QGroupBox *GroupBox2;
    QLabel *Label4;
    QLineEdit *Edit3;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QGroupBox *GroupBox3;
    QCheckBox *CheckBoxDel;
    QGroupBox *GroupBox4;
    QListWidget *ListBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtnOK;
    QPushButton *BitBtnEsc;
    FileDialogComponent SaveDialog1{FileDialogComponent::Kind::Save, this};
    FtpClient *NMFTP1;

    // Shows the window with the delete box unticked, as the main window opens it.
    void showForDownload();
    void FormShow();
    void BitBtnEscClick();
    // The FTP side (ftpdownload.cpp).
    void BitBtn1Click();
    void NMFTP1ListItem(const QByteArray &Listing);
    void ListBox1Click();
    void SpeedButton1Click();
    void BitBtnOKClick();
    void NMFTP1ConnectionFailed();
    void NMFTP1Error(int Errno, const QString &Errmsg);
    // Whether the failure is handled; it never is, so the operation raises.
    bool NMFTP1Failure(FtpClient::CmdType Trans_Type);

    // Each wait of an exchange: connecting, each reply line, each pause of a
    // transfer. A tenth of a second, as the module answers at once.
    static constexpr std::chrono::milliseconds kExchangeTimeout{100};
    std::chrono::milliseconds exchangeTimeout() const { return m_exchangeTimeout; }
    void setExchangeTimeout(std::chrono::milliseconds timeout) { m_exchangeTimeout = timeout; }

protected:
    AlibiReader &m_program;

private:
    void setUpDownload();
    // The client's settings for an exchange, from the fields as they are now.
    FtpClient::Settings exchangeSettings() const;
    // Puts the names collected from the running listing into the list.
    void showListed();
    void failureBox(const QString &text);
    // A module's file name that gives no file name on the PC.
    void unusableNameBox(const QString &moduleName);

    // Record-file names of the running listing, not yet in the list.
    QStringList m_listed;
    std::chrono::milliseconds m_exchangeTimeout = kExchangeTimeout;
};

} // namespace alibi
