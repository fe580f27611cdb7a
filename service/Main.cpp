/*
 * Builds and runs the service tool's main window: remote address, port, scale number, frequency
 * and pretare fields, ten actions, an Execute button and a reply memo. Every command goes out
 * through DataSend, which adds the scale-number prefix when asked, points the UDP component at the
 * address and port fields, rebinds its local port to that port and sends. Replies come in through
 * NMUDP1DataReceived, where dispatch::route picks a handling from the bound port and VersionQuery.
 * On show, a broadcast "F0" on the discovery port looks for modules.
 */
#include "Main.h"

#include "Info.h"
#include "cmd.h"
#include "commands.h"
#include "controllook.h"
#include "dispatch.h"
#include "ftp.h"
#include "guard.h"
#include "icons.h"
#include "ipchg.h"
#include "mac.h"
#include "servicetool.h"
#include "spinedit.h"
#include "text8.h"
#include "udpcomponent.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace service {

using guard::guarded;

TForm1::TForm1(ServiceTool &app)
    : m_app(app)
{
    // The widgets must exist before wire() connects to them.
    buildForm();
    wire();
}

void TForm1::buildForm()
{
    // The edition supplies label widths and the left edge of the remote fields.
    const EditionInfo &ed = m_app.edition();
    setWindowTitle(QStringLiteral("Velquard Config"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMainForm(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MainMenu1 = new QMenuBar(this);
    layout->setMenuBar(MainMenu1);
    auto *client = new QWidget(this);
    client->setMinimumSize(377, 377);
    layout->addWidget(client);

    auto *group1 = new QGroupBox(QStringLiteral("Velquard (remote)"), client);
    group1->setGeometry(8, 6, 209, 146);
    auto *ipLabel = new QLabel(tr("IP-Address"), group1);
    ipLabel->move(16, 20);
    ComboBoxIP = new QComboBox(group1);
    ComboBoxIP->setEditable(true);
    // With NoInsert, typed addresses are not added to the list; only discovered senders are
    // (NMUDP1DataReceived).
    ComboBoxIP->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxIP->setEditText(QStringLiteral("192.168.0.1"));
    ComboBoxIP->setGeometry(ed.remoteFieldLeft, 16, 105, 21);
    auto *portLabel = new QLabel(QStringLiteral("Port Nr."), group1);
    portLabel->move(16, 52);
    SpinEditPRem = new SpinEdit(1, 65535, 5, 187, group1);
    SpinEditPRem->setGeometry(ed.remoteFieldLeft, 48, 105, 22);
    auto *scaleLabel = new QLabel(tr("Scale Num."), group1);
    scaleLabel->setGeometry(16, 84, ed.scaleLabelWidth, 13);
    SpinEditWNr = new SpinEdit(1, 36, 2, 1, group1);
    SpinEditWNr->setGeometry(ed.remoteFieldLeft, 80, 57, 22);
    auto *freqLabel = new QLabel(tr("Freq.Channel"), group1);
    freqLabel->setGeometry(16, 116, ed.freqLabelWidth, 13);
    SpinEditFreq = new SpinEdit(1, 28, 2, 1, group1);
    SpinEditFreq->setGeometry(ed.remoteFieldLeft, 112, 57, 22);

    auto *group4 = new QGroupBox(client);
    group4->setGeometry(8, 152, 209, 50);
    auto *pretareLabel = new QLabel(tr("Pretare"), group4);
    pretareLabel->setGeometry(16, 20, ed.pretareLabelWidth, 13);
    SpinEditFTar = new SpinEdit(0, 99999, 5, 0, group4);
    SpinEditFTar->setGeometry(80, 16, 105, 22);

    RadioGroup1 = new QGroupBox(tr("Select action"), client);
    RadioGroup1->setGeometry(224, 4, 145, 197);
    RadioGroup1Items = new QButtonGroup(this);
    const QString items[] = {tr("Set date/time"),      tr("Read version"),
                             tr("Scale test"),         tr("Set zero"),
                             tr("Set/clear tare"),     tr("Set pretare"),
                             tr("Read value (norm.)"), tr("Read value (once)"),
                             tr("Register (Network)"), tr("Register (manual)")};
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    radioLayout->setSpacing(0);
    radioLayout->setContentsMargins(6, 2, 2, 2);
    // Each button's id is its place in items, and BitBtn1Click passes that id to
    // commands::actionCommand, so reordering items changes which command a button sends.
    for (int i = 0; i < 10; ++i) {
        auto *button = new QRadioButton(items[i], RadioGroup1);
        RadioGroup1Items->addButton(button, i);
        radioLayout->addWidget(button);
    }
    // This must come before the focus loop below, which makes only the checked button a Tab stop.
    RadioGroup1Items->button(6)->setChecked(true);

    ButClr = new QPushButton(QStringLiteral("Clear"), client);
    ButClr->setGeometry(8, 208, 49, 33);
    BitBtn1 = new QPushButton(standardIcon(QStyle::SP_DialogOkButton), tr("Execute"), client);
    BitBtn1->setGeometry(64, 208, 305, 33);
    setDefaultButton(BitBtn1);

    auto *group3 = new QGroupBox(tr("Response from Velquard"), client);
    group3->setGeometry(8, 244, 361, 125);
    DispMemo = new QPlainTextEdit(group3);
    DispMemo->setGeometry(8, 16, 345, 97);
    DispMemo->setReadOnly(true);
    DispMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    DispMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The spin fields and "Execute" are left out of the Tab order.
    for (QWidget *w : {static_cast<QWidget *>(SpinEditPRem), static_cast<QWidget *>(SpinEditWNr),
                       static_cast<QWidget *>(SpinEditFreq), static_cast<QWidget *>(SpinEditFTar),
                       static_cast<QWidget *>(BitBtn1)})
        w->setFocusPolicy(Qt::ClickFocus);
    // The action group is one stop, on the selected action: the items sit
    // together in the chain and only the selected one takes Tab. Picking an
    // item moves the stop to it (the platform's own rule for exclusive buttons).
    QWidget *previous = ComboBoxIP;
    for (QAbstractButton *item : RadioGroup1Items->buttons()) {
        if (!item->isChecked())
            item->setFocusPolicy(Qt::ClickFocus);
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, DispMemo);
    setTabOrder(DispMemo, ButClr);

    Service1 = MainMenu1->addMenu(QStringLiteral("Service"));
    IPAdresse1 = Service1->addAction(tr("IP &Address"));
    Firmware1 = Service1->addAction(QStringLiteral("&Firmware"));
    INIDatei1 = Service1->addAction(tr("&INI-File"));
    MACAdresse1 = Service1->addAction(tr("&MAC-Address"));
    // The entry stays hidden until FormShow shows it when the first program parameter equals the
    // access code.
    MACAdresse1->setVisible(false);
    Info1 = MainMenu1->addAction(QStringLiteral("Info"));

    NMUDP1 = new UdpComponent(this);
    setOuterSize(this, 385, 431);
    widenToWholeTexts(this);
}

void TForm1::wire()
{
    connect(SpinEditWNr, &SpinEdit::changed, this, guarded([this] { SpinEditWNrChange(); }));
    connect(SpinEditFreq, &SpinEdit::changed, this, guarded([this] { SpinEditFreqChange(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(ButClr, &QPushButton::clicked, this, guarded([this] { ButClrClick(); }));
    connect(IPAdresse1, &QAction::triggered, this, guarded([this] { IPAdresse1Click(); }));
    connect(Firmware1, &QAction::triggered, this, guarded([this] { Firmware1Click(); }));
    connect(INIDatei1, &QAction::triggered, this, guarded([this] { INIDatei1Click(); }));
    // The entry becomes checkable only through markMacAddressProgrammed.
    connect(MACAdresse1, &QAction::triggered, this, guarded([this] {
                // A check mark, once given, stays: a click must not take it away.
                if (MACAdresse1->isCheckable())
                    MACAdresse1->setChecked(true);
                MACAdresse1Click();
            }));
    connect(Info1, &QAction::triggered, this, guarded([this] { Info1Click(); }));
    connect(this, &Form::formShow, this, guarded([this] { FormShow(); }));
    connect(NMUDP1, &UdpComponent::dataReceived, this,
            [this](int n, const QString &from, int port) {
                guard::run([&] { NMUDP1DataReceived(n, from, port); });
            });
}

int TForm1::radioIndex() const
{
    return RadioGroup1Items->checkedId();
}

QString TForm1::moduleAddress() const
{
    return ComboBoxIP->currentText();
}

void TForm1::setModuleAddress(const QString &address)
{
    ComboBoxIP->setEditText(address);
}

QByteArray TForm1::dropReplyCode()
{
    // The reply is shortened in place, so each call removes two more bytes. Example: "A1xyz"
    // becomes "xyz".
    RecStr.remove(0, 2);
    return RecStr;
}

void TForm1::markMacAddressProgrammed()
{
    MACAdresse1->setCheckable(true);
    MACAdresse1->setChecked(true);
}

void TForm1::FormShow()
{
    NMUDP1->RemoteHost = ComboBoxIP->currentText();
    NMUDP1->RemotePort = SpinEditPRem->value();
    // search_net below rebinds to the discovery port at once, so this bind lasts only until then.
    NMUDP1->setLocalPort(SpinEditPRem->value());
    MACAdresse1->setVisible(!m_app.firstParameter().isEmpty() &&
                            m_app.firstParameter() == m_app.settings().accessCode);
    search_net();
    // The prefix starts as "01" until the scale number is changed.
    WNrStr = "01";
}

void TForm1::search_net()
{
    const QString local = localHostAddress();
    const qsizetype dot = local.lastIndexOf(QLatin1Char('.'));
    NMUDP1->RemoteHost = dot < 0 ? QString() : local.left(dot + 1) + QStringLiteral("255");
    NMUDP1->setLocalPort(dispatch::kDiscoveryPort);
    NMUDP1->RemotePort = SpinEditPRem->value();
    // The flag is set before the send, so the reply is routed as a version reply.
    VersionQuery = true;
    // Without a "." in the local address no broadcast address can be formed:
    // nothing is sent and the list stays empty.
    if (dot >= 0)
        NMUDP1->send("F0");
}

void TForm1::DataSend(QByteArray text, quint8 prefix)
{
    if (prefix != 0)
        text = commands::prefixed(WNrStr, text);
    NMUDP1->RemoteHost = ComboBoxIP->currentText();
    // Nothing runs between the two reads of the port field, so one read serves both.
    const int port = SpinEditPRem->value();
    NMUDP1->RemotePort = port;
    // Rebinding drops any reply still queued on the old socket and leaves the discovery port, so
    // later replies no longer count as discovery.
    NMUDP1->setLocalPort(port);
    NMUDP1->send(text);
}

void TForm1::NMUDP1DataReceived(int NumberBytes, const QString &FromIP, int)
{
    if (!dispatch::sizeAccepted(NumberBytes))
        return;
    RecStr = NMUDP1->readStream().left(NumberBytes);
    // This is true only between search_net and the next DataSend, because DataSend rebinds to the
    // remote port.
    const bool discovery = NMUDP1->localPort() == dispatch::kDiscoveryPort;
    switch (dispatch::route(RecStr, discovery, VersionQuery)) {
    case dispatch::Route::Drop:
        return;
    case dispatch::Route::Discovered:
        // A discovered sender joins the address list, becomes the current address, and its version
        // reply then sets the firmware entry and FTP user.
        ComboBoxIP->addItem(FromIP);
        ComboBoxIP->setEditText(FromIP);
        Version(RecStr);
        return;
    case dispatch::Route::Version:
        Version(RecStr);
        return;
    case dispatch::Route::IpSettings:
        m_app.FormIP().Actual(RecStr);
        return;
    case dispatch::Route::MacAddress:
        m_app.FormMAC().showForm();
        return;
    case dispatch::Route::Response:
        DispMemo->appendPlainText(text8::toQString(RecStr));
        return;
    }
}

void TForm1::Version(const QByteArray &reply)
{
    // Version letter "G" enables the firmware entry and gives FTP user "A"; any other letter
    // disables it and gives "B".
    const bool g = dispatch::versionLetterIsG(reply);
    Firmware1->setEnabled(g);
    m_app.fftp().setUserName(g ? QStringLiteral("A") : QStringLiteral("B"));
}

void TForm1::SpinEditWNrChange()
{
    // This text is the prefix DataSend puts on commands sent with a nonzero prefix.
    WNrStr = commands::twoDigitText(SpinEditWNr->value());
}

void TForm1::SpinEditFreqChange()
{
    // Each change is sent at once and without the scale prefix.
    DataSend(commands::frequencyCommand(SpinEditFreq->value()), 0);
}

void TForm1::BitBtn1Click()
{
    const int index = radioIndex();
    // Only "Set date/time" needs the clock, and reading it costs a time-zone look-up.
    const QDateTime now = index == commands::kActionSetDateTime ? m_app.clock() : QDateTime();
    const QByteArray command = commands::actionCommand(index, SpinEditFTar->value(), now);
    // Some actions end a pending version query before their command is sent.
    if (commands::actionClearsVersionQuery(index))
        VersionQuery = false;
    DataSend(command, 1);
}

void TForm1::IPAdresse1Click()
{
    m_app.FormIP().showForm();
}

// Shows no window: the firmware upload window is never shown. The entry asks
// the module in the address field for its version instead. With VersionQuery
// set, the reply goes to the version rule (Version), which chooses the FTP
// user name the configuration-file exchanges log in with ("A" for a module
// whose version letter is "G", else "B") and enables this entry for such a
// module only.
void TForm1::Firmware1Click()
{
    // The query goes without the scale prefix to the module in the address field.
    DataSend("F0", 0);
    VersionQuery = true;
}

void TForm1::INIDatei1Click()
{
    m_app.Fcmd().showForm();
}

void TForm1::MACAdresse1Click()
{
    // The request goes without the scale prefix to the module in the address field.
    DataSend("F4", 0);
}

void TForm1::Info1Click()
{
    m_app.FormInfo().showForm();
}

void TForm1::ButClrClick()
{
    DispMemo->clear();
}

} // namespace service
