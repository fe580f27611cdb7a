/*
 * Builds the FTP window and runs every FTP exchange of the tool through its one client. Each
 * exchange reads the module address from the main window and the account from this window's fields
 * at call time, so changes there apply to the next exchange. The firmware upload sends the chosen
 * file as VQD.TMP, deletes VQD_G1.EXE, renames the upload to that name, quits, has the main window
 * send "FF", and closes. A refused connection only changes the status label.
 */
#include "ftp.h"

#include "Main.h"
#include "controllook.h"
#include "guard.h"
#include "icons.h"
#include "servicetool.h"
#include "typinglimit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace service {

using guard::guarded;

namespace {
// Makes a navy edit in 9-point Arial whose typing is limited to maxTyped characters.
QLineEdit *field(const QString &text, QWidget *parent, int maxTyped)
{
    QLineEdit *edit = navyEdit(text, parent, QFont(QStringLiteral("Arial"), 9));
    limitTyping(edit, maxTyped);
    return edit;
}
} // namespace

Tfftp::Tfftp(ServiceTool &app)
    : m_app(app)
{
    setWindowTitle(QStringLiteral("Upload Firmware"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *group1 = new QGroupBox(tr("select Software Module"), this);
    group1->setGeometry(16, 8, 297, 57);
    EditSW = field(QStringLiteral("*.EXE"), group1, 200);
    EditSW->setGeometry(16, 24, 233, 23);
    SpeedButton1 = new QToolButton(group1);
    SpeedButton1->setIcon(standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(256, 24, 24, 24);

    auto *group2 = new QGroupBox(tr("File access"), this);
    group2->setGeometry(16, 72, 297, 97);
    Label1 = new QLabel(tr("Username"), group2);
    Label1->setGeometry(16, 24, 81, 13);
    Edit1 = field(QStringLiteral("A"), group2, 10);
    maskWithStars(Edit1);
    Edit1->setGeometry(128, 24, 121, 23);
    Label2 = new QLabel(tr("Password"), group2);
    Label2->setGeometry(16, 56, 81, 13);
    Edit2 = field(app.settings().ftpPassword, group2, 10);
    maskWithStars(Edit2);
    Edit2->setGeometry(128, 56, 121, 23);

    auto *group3 = new QGroupBox(this);
    group3->setGeometry(16, 176, 297, 49);
    Label3 = new QLabel(tr("Select Software-Module"), group3);
    Label3->setGeometry(16, 16, 265, 25);
    Label3->setAlignment(Qt::AlignCenter);
    setNavyText(Label3, QFont(QStringLiteral("Arial"), 12, QFont::Bold), QPalette::WindowText);

    BitBtnOK =
        new QPushButton(standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Upload"), this);
    BitBtnOK->setGeometry(72, 240, 81, 25);
    BitBtnEsc = new QPushButton(standardIcon(QStyle::SP_DialogCancelButton), tr("Quit"), this);
    BitBtnEsc->setGeometry(184, 240, 81, 25);
    setDefaultButton(BitBtnOK);
    setCancelButton(BitBtnEsc);
    setTabOrder(EditSW, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtnOK);
    setTabOrder(BitBtnOK, BitBtnEsc);
    setOuterSize(this, 337, 311);
    widenToWholeTexts(this);

    // One client serves the window's whole life; exchange() and the upload steps all run on it.
    // Its port is set here and again in each exchange's settings.
    NMFTP1 = new FtpClient(this);
    NMFTP1->Port = 21;

    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
    connect(BitBtnEsc, &QPushButton::clicked, this, guarded([this] { BitBtnEscClick(); }));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(NMFTP1, &FtpClient::connectionFailed, this,
            guarded([this] { NMFTP1ConnectionFailed(); }));
}

void Tfftp::exchange(const std::function<void(FtpClient &)> &steps)
{
    // A click handled while an exchange waits starts no second one: the
    // client drops it.
    FtpClient::Settings settings;
    // The settings are read anew on every call, so an IP change or a newly typed account takes
    // effect at the next exchange with no further step.
    settings.host = m_app.Form1().moduleAddress();
    settings.port = 21;
    settings.timeOut = m_exchangeTimeout;
    settings.userId = Edit1->text();
    settings.password = Edit2->text();
    NMFTP1->exchange(settings, [this, &steps] { steps(*NMFTP1); });
}

void Tfftp::setUserName(const QString &name)
{
    Edit1->setText(name);
}

void Tfftp::BitBtnOKClick()
{
    // The label is set before the exchange starts; a refused connection overwrites it through
    // NMFTP1ConnectionFailed.
    Label3->setText(QStringLiteral("FTP Upload in progress"));
    exchange([this](FtpClient &) {
        // The file goes up as VQD.TMP and only then replaces VQD_G1.EXE, so the old program is
        // removed after the upload step, not before it.
        NMFTP1->upload(EditSW->text(), QStringLiteral("VQD.TMP"));
        NMFTP1->deleteFile(QStringLiteral("VQD_G1.EXE"));
        NMFTP1->rename(QStringLiteral("VQD.TMP"), QStringLiteral("VQD_G1.EXE"));
        NMFTP1->quit();
        // After the FTP session is quit, the main window sends the bare command "FF" without the
        // scale prefix (flag 0), and then the window closes.
        m_app.Form1().DataSend("FF", 0);
        close();
    });
}

void Tfftp::NMFTP1ConnectionFailed()
{
    Label3->setText(QStringLiteral("FTP Connection refused"));
}

void Tfftp::SpeedButton1Click()
{
    FileDialogComponent &dialog = m_app.Form1().OpenDialog1;
    // The main window's shared open dialog is reused; a cancelled dialog leaves the path
    // unchanged.
    if (dialog.Execute({tr("Software-Module (vqd*.exe)|VQD*.EXE"),
                        tr("Select Software-Module", "dialog title"), QStringLiteral("VQD*.EXE"),
                        QStringLiteral("EXE")}))
        EditSW->setText(dialog.FileName);
}

void Tfftp::BitBtnEscClick()
{
    close();
}

} // namespace service
