/*
 * Shows and changes the module's IP address, netmask and gateway. On activation the window asks
 * the module for its settings with "F6", and an "F6" reply passed to Actual fills the three
 * fields. Change sends an "F7" command built from the fields, points the main window at the new
 * address for all later traffic, and closes. Quit closes without sending anything.
 */
#include "ipchg.h"

#include "Main.h"
#include "commands.h"
#include "controllook.h"
#include "guard.h"
#include "icons.h"
#include "servicetool.h"
#include "text8.h"
#include "typinglimit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace service {

using guard::guarded;

TFormIP::TFormIP(ServiceTool &app)
    : m_app(app)
{
    setWindowTitle(tr("change IP-address"));
    // No border icons: the window is left through its two buttons only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Label widths come from the edition because the German captions differ in length; indexes 0
    // to 2 belong to address, mask and gateway.
    const int *widths = app.edition().ipLabelWidths;
    auto *group = new QGroupBox(this);
    group->setGeometry(8, 8, 233, 105);
    const auto addField = [group](QLabel *&label, QLineEdit *&edit, const QString &caption,
                                  const QString &text, int top, int labelWidth) {
        label = new QLabel(caption, group);
        label->setGeometry(16, top + 4, labelWidth, 13);
        edit = navyEdit(text, group, QFont(QStringLiteral("Arial")));
        edit->setGeometry(96, top, 121, 21);
        limitTyping(edit, 15);
    };
    addField(Label1, EditIP, tr("IP-Address"), QStringLiteral("192.168.0.1"), 16, widths[0]);
    addField(Label2, EditMask, tr("IP-Mask"), QStringLiteral("255.255.255.0"), 44, widths[1]);
    addField(Label3, EditGate, tr("Gateway"), QStringLiteral("1.1.1.1"), 72, widths[2]);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(8, 120, 233, 97);
    // Tab leaves the memo for the buttons instead of typing a tab character.
    Memo1->setTabChangesFocus(true);
    // Lines 4 and 5 of the warning end in a blank.
    Memo1->setPlainText(tr("Attention: this function will change") + '\n' +
                        tr("the device's IP address constantly.") + '\n' +
                        tr("To keep the communication to the") + '\n' +
                        tr("device running you will have to ") + '\n' +
                        tr("change the IP address in the ") + '\n' + tr("utility too!"));
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    setFontWhenShown(Memo1, bold);
    setColour(Memo1, QPalette::Text, Qt::red);
    // The one safety warning: every line shows whole, whatever the font.
    keepLinesWhole(Memo1);

    BitBtn1 = new QPushButton(standardIcon(QStyle::SP_DialogOkButton), tr("Change"), this);
    BitBtn1->setGeometry(16, 224, 97, 25);
    BitBtn2 = new QPushButton(standardIcon(QStyle::SP_DialogCancelButton), tr("Quit"), this);
    BitBtn2->setGeometry(136, 224, 97, 25);
    setDefaultButton(BitBtn1);
    setCancelButton(BitBtn2);
    setTabOrder(EditIP, EditMask);
    setTabOrder(EditMask, EditGate);
    setTabOrder(EditGate, Memo1);
    setTabOrder(Memo1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    resize(249, 257);
    widenToWholeTexts(this);

    connect(this, &Form::formActivate, this, guarded([this] { FormActivate(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
}

void TFormIP::FormActivate()
{
    // Sent when the form signals activation; the edits keep their default texts until the "F6"
    // reply arrives.
    m_app.Form1().DataSend("F6", 0);
}

void TFormIP::Actual(const QByteArray &reply)
{
    // A reply with no "_" leaves address and mask empty and puts everything after the code into
    // the gateway field.
    const commands::IpSettings s = commands::splitIpReply(reply);
    EditIP->setText(text8::toQString(s.ip));
    EditMask->setText(text8::toQString(s.mask));
    EditGate->setText(text8::toQString(s.gate));
}

void TFormIP::BitBtn1Click()
{
    m_app.Form1().DataSend(commands::ipChangeCommand(text8::fromQString(EditIP->text()),
                                                     text8::fromQString(EditMask->text()),
                                                     text8::fromQString(EditGate->text())),
                           0);
    // The main window switches to the new address right after sending, so its next UDP send and
    // every later FTP exchange go to the changed module.
    m_app.Form1().setModuleAddress(EditIP->text());
    close();
}

void TFormIP::BitBtn2Click()
{
    close();
}

} // namespace service
