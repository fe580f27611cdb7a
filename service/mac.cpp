#include "mac.h"

#include "Main.h"
#include "controllook.h"
#include "errors.h"
#include "guard.h"
#include "icons.h"
#include "macpool.h"
#include "servicetool.h"
#include "text8.h"
#include "textfile.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using guard::guarded;

namespace {

// What the address fields show while they hold no address.
const QString kNoAddress = QStringLiteral("--:--:--:--:--:--");

QLineEdit *coloredEdit(QWidget *parent, const QColor &background)
{
    auto *edit = new QLineEdit(kNoAddress, parent);
    QFont f = edit->font();
    f.setBold(true);
    setFontWhenShown(edit, f);
    setColour(edit, QPalette::Base, background);
    return edit;
}
} // namespace

TFormMAC::TFormMAC(ServiceTool &app)
    : m_app(app)
{
    setWindowTitle(QStringLiteral("Ostrel.5 MAC-address"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(193, 114);

    auto *group1 = new QGroupBox(QStringLiteral("MAC-address"), this);
    group1->setGeometry(8, 8, 161, 49);
    EditMACa = coloredEdit(group1, QColor(0xA6, 0xCA, 0xF0));
    EditMACa->setReadOnly(true);
    EditMACa->setGeometry(16, 16, 129, 21);

    auto *group2 = new QGroupBox(this);
    group2->setGeometry(8, 72, 161, 113);
    ButtonMAC1 = new QPushButton(QStringLiteral("Get address from IEEE list"), group2);
    ButtonMAC1->setGeometry(8, 16, 145, 25);
    EditMACn = coloredEdit(group2, QColor(0xC0, 0xDC, 0xC0));
    EditMACn->setGeometry(16, 48, 129, 21);
    BitBtnMAC = new QPushButton(standardIcon(QStyle::SP_DialogOkButton),
                                QStringLiteral("program MAC to device"), group2);
    BitBtnMAC->setGeometry(8, 80, 145, 25);
    BitBtnMAC->setEnabled(false);
    setDefaultButton(BitBtnMAC);
    setTabOrder(EditMACa, ButtonMAC1);
    setTabOrder(ButtonMAC1, EditMACn);
    setTabOrder(EditMACn, BitBtnMAC);
    setOuterSize(this, 186, 227);
    widenToWholeTexts(this);

    connect(this, &Form::formShow, this, guarded([this] { FormShow(); }));
    connect(ButtonMAC1, &QPushButton::clicked, this, guarded([this] { ButtonMAC1Click(); }));
    connect(BitBtnMAC, &QPushButton::clicked, this, guarded([this] { BitBtnMACClick(); }));
    connect(EditMACn, &QLineEdit::textChanged, this, guarded([this] { EditMACnChange(); }));
}

void TFormMAC::FormShow()
{
    QByteArray &rec = m_app.Form1->RecStr;
    rec.remove(0, 2);
    EditMACa->setText(text8::toQString(rec));
    ButtonMAC1->setEnabled(QFile::exists(m_app.settings().macPoolFile));
}

void TFormMAC::ButtonMAC1Click()
{
    const QString path = m_app.settings().macPoolFile;
    if (!QFile::exists(path))
        return;
    // Whatever this read gives, the address proposed before is gone: sent
    // again, it would be an address the pool has handed out already.
    m_poolRead = false;
    EditMACn->setText(kNoAddress);
    BitBtnMAC->setEnabled(false);

    QByteArray first;
    QByteArray second;
    try {
        TextFile MacFile(path);
        MacFile.reset();
        first = MacFile.readLine(macpool::kMaxDigits);
        second = MacFile.readLine(macpool::kMaxDigits);
        MacFile.close();
    } catch (const InOutError &e) {
        throw PlatformError(tr("The MAC address pool file %1 cannot be read (I/O error %2)")
                                .arg(path, QString::number(e.code())));
    }
    const std::optional<quint32> oui = macpool::parseLine(first);
    const std::optional<quint32> count = macpool::parseLine(second);
    // Without a vendor part there is no pool; an empty counter line is 0.
    if (first.isEmpty() || !oui || !count || *oui > macpool::kMaxPart)
        throw PlatformError(tr("The MAC address pool file %1 holds no valid address").arg(path));
    if (*count > macpool::kMaxPart)
        throw PlatformError(tr("The MAC address pool %1 is used up").arg(path));
    MacOUI = qint32(*oui);
    MacCount = qint32(*count);
    m_poolRead = true;
    EditMACn->setText(text8::toQString(macpool::address(*oui, *count)));
    BitBtnMAC->setEnabled(true);
}

void TFormMAC::BitBtnMACClick()
{
    const QByteArray address = text8::fromQString(EditMACn->text()).left(24);
    m_app.Form1->DataSend("F4" + address, 0);
    QString notRecorded;
    if (m_poolRead) {
        // MacCount moves on only once the file holds the new counter, so the
        // two never tell different stories.
        const QString path = m_app.settings().macPoolFile;
        try {
            TextFile MacFile(path);
            MacFile.rewrite();
            for (const QByteArray &line :
                 macpool::fileLines(quint32(MacOUI), quint32(MacCount) + 1))
                MacFile.writeLine(line);
            MacFile.close();
            ++MacCount;
        } catch (const InOutError &e) {
            notRecorded = tr("The MAC address pool file %1 could not be written (I/O error %2): "
                             "the address %3 just sent is not recorded in it")
                              .arg(path, QString::number(e.code()), text8::toQString(address));
        }
    }
    m_app.Form1->MACAdresse1->setCheckable(true);
    m_app.Form1->MACAdresse1->setChecked(true);
    close();
    if (!notRecorded.isEmpty())
        throw PlatformError(notRecorded);
}

void TFormMAC::EditMACnChange()
{
    BitBtnMAC->setEnabled(true);
}
