#include "mac.h"

#include "Main.h"
#include "controllook.h"
#include "errors.h"
#include "filelock.h"
#include "guard.h"
#include "icons.h"
#include "macpool.h"
#include "servicetool.h"
#include "text8.h"
#include "textfile.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <cerrno>
#include <fcntl.h>

namespace service {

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
    EditMACa->setText(text8::toQString(m_app.Form1().dropReplyCode()));
    ButtonMAC1->setEnabled(QFile::exists(m_app.settings().macPoolFile));
}

std::pair<std::optional<quint32>, std::optional<quint32>>
TFormMAC::readPool(fileio::LockedFile &lock, const QString &path) const
{
    // Locked for writing where the pool may be written; one that may only be
    // read is still read under the lock.
    const QByteArray native = QFile::encodeName(path);
    int err = lock.open(native, O_RDWR);
    if (err == EACCES || err == EPERM || err == EROFS)
        err = lock.open(native, O_RDONLY);
    int code = err ? fileio::ioCode(err, path, fileio::kAccessDenied) : 0;
    QByteArray first;
    QByteArray second;
    if (!code) {
        try {
            TextFile MacFile(path);
            MacFile.reset();
            first = MacFile.readLine(macpool::kMaxDigits);
            second = MacFile.readLine(macpool::kMaxDigits);
            MacFile.close();
        } catch (const InOutError &e) {
            code = e.code();
        }
    }
    if (code)
        throw PlatformError(tr("The MAC address pool file %1 cannot be read (I/O error %2)")
                                .arg(path, QString::number(code)));
    // Without a vendor part there is no pool; an empty counter line is 0.
    return {first.isEmpty() ? std::nullopt : macpool::parseLine(first), macpool::parseLine(second)};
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

    fileio::LockedFile lock;
    const auto [oui, count] = readPool(lock, path);
    lock.close();
    if (!oui || !count || *oui > macpool::kMaxPart)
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
    if (!m_poolRead) {
        m_app.Form1().DataSend("F4" + address, 0);
        programmed();
        return;
    }
    // Other service tools share the pool: the address goes out only while
    // the pool still holds what this run last read from it or wrote to it,
    // and the check, the send and the rewrite all happen under its lock.
    const QString path = m_app.settings().macPoolFile;
    fileio::LockedFile lock;
    const auto [oui, count] = readPool(lock, path);
    if (oui != quint32(MacOUI) || count != quint32(MacCount))
        throw PlatformError(tr("The MAC address pool file %1 has changed since the address was "
                               "read, so nothing was sent: get the address again")
                                .arg(path));
    m_app.Form1().DataSend("F4" + address, 0);
    QString notRecorded;
    // MacCount moves on only once the file holds the new counter, so the
    // two never tell different stories.
    try {
        TextFile MacFile(path);
        MacFile.rewrite();
        for (const QByteArray &line : macpool::fileLines(quint32(MacOUI), quint32(MacCount) + 1))
            MacFile.writeLine(line);
        MacFile.close();
        ++MacCount;
    } catch (const InOutError &e) {
        notRecorded = tr("The MAC address pool file %1 could not be written (I/O error %2): "
                         "the address %3 just sent is not recorded in it")
                          .arg(path, QString::number(e.code()), text8::toQString(address));
    }
    lock.close();
    programmed();
    if (!notRecorded.isEmpty())
        throw PlatformError(notRecorded);
}

void TFormMAC::programmed()
{
    m_app.Form1().markMacAddressProgrammed();
    close();
}

void TFormMAC::EditMACnChange()
{
    BitBtnMAC->setEnabled(true);
}

} // namespace service
