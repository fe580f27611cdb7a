// The FTP download window's exchanges with the module: listing its record
// files and fetching one.
#include "alibireader.h"
#include "dialogs.h"
#include "filenames.h"
#include "ftp.h"
#include "guard.h"
#include "main.h"
#include "text8.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace alibi {

void Tfftp::setUpDownload()
{
    using guard::guarded;
    NMFTP1 = new FtpClient(this);
    NMFTP1->Port = 21;
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
    // The selection, not the current row: focus coming to the list marks an
    // entry as current without selecting it.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this,
            guarded([this] { ListBox1Click(); }));
    connect(NMFTP1, &FtpClient::connectionFailed, this,
            guarded([this] { NMFTP1ConnectionFailed(); }));
    connect(NMFTP1, &FtpClient::error, this, [this](int errno_, const QString &message) {
        guard::run([&] { NMFTP1Error(errno_, message); });
    });
    NMFTP1->setFailureHandler([this](FtpClient::CmdType type) {
        bool handled = false;
        guard::run([&] { handled = NMFTP1Failure(type); });
        return handled;
    });
    connect(NMFTP1, &FtpClient::listItem, this,
            [this](const QByteArray &line) { guard::run([&] { NMFTP1ListItem(line); }); });
}

void Tfftp::failureBox(const QString &text)
{
    // What the listing brought before it failed is in the list while the box shows.
    showListed();
    Dialogs::instance().message(QApplication::activeWindow(), Dialogs::Icon::Error,
                                QStringLiteral("Fehler"), text);
}

FtpClient::Settings Tfftp::exchangeSettings() const
{
    FtpClient::Settings settings;
    settings.host = Edit3->text();
    settings.port = 21;
    settings.timeOut = m_exchangeTimeout;
    settings.userId = Edit1->text();
    settings.password = Edit2->text();
    return settings;
}

void Tfftp::BitBtn1Click()
{
    // A click handled while an exchange waits starts no second one, and
    // leaves the list as it is.
    if (NMFTP1->isBusy())
        return;
    {
        // Emptying the list is no selection by the user: the current name stays.
        const QSignalBlocker quiet(ListBox1);
        ListBox1->clear();
    }
    NMFTP1->exchange(exchangeSettings(), [this] {
        // What came before a failure is listed too, before the connection closes.
        const auto show = qScopeGuard([this] { showListed(); });
        NMFTP1->nameList();
    });
}

void Tfftp::NMFTP1ListItem(const QByteArray &Listing)
{
    if (Listing.contains(".MEM"))
        m_listed << text8::toQString(Listing);
}

// The names of a listing go into the list together when it ends: one
// insertion, where one per name re-laid out the list each time and, with
// accessibility on, published each row on its own.
void Tfftp::showListed()
{
    if (m_listed.isEmpty())
        return;
    QStringList names = std::exchange(m_listed, {});
    // Alphabetical whatever the case; the module's names come in any order.
    const auto before = [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    // Stable: of equal names, the one that came first stays first.
    std::stable_sort(names.begin(), names.end(), before);
    const QSignalBlocker quiet(ListBox1);
    if (ListBox1->count() == 0) {
        ListBox1->addItems(names);
        return;
    }
    // Each new name after the entries equal to it.
    int row = 0;
    for (const QString &name : std::as_const(names)) {
        int end = ListBox1->count();
        while (row < end) {
            const int mid = row + (end - row) / 2;
            if (before(name, ListBox1->item(mid)->text()))
                end = mid;
            else
                row = mid + 1;
        }
        ListBox1->insertItem(row++, name);
    }
}

void Tfftp::ListBox1Click()
{
    QString &name = m_program.Form1().AlibiName;
    name.clear();
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    if (!selected.isEmpty())
        name = selected.first()->text();
    // The module's name as a plain name in the working folder: a name with a
    // path must not point elsewhere. One that names no file leaves the field
    // empty, and the download refuses it.
    if (EditSW->text().isEmpty())
        EditSW->setText(filenames::plainName(name));
}

void Tfftp::SpeedButton1Click()
{
    const QString name = filenames::plainName(m_program.Form1().AlibiName);
    if (SaveDialog1.Execute({QStringLiteral("Alibispeicher (*.mem)|*.MEM"),
                             QStringLiteral("Alibispeicher-Ziel wählen"),
                             name.isEmpty() ? QStringLiteral("*.MEM") : name,
                             QStringLiteral("MEM")}))
        EditSW->setText(SaveDialog1.FileName);
}

void Tfftp::BitBtnOKClick()
{
    TForm1 &main = m_program.Form1();
    // While an exchange runs a click does nothing, the box below included.
    if (main.AlibiName.isEmpty() || NMFTP1->isBusy())
        return;
    // Without a target the file goes under the module's name into the working
    // folder; a name that gives no plain file name there is refused up front.
    if (EditSW->text().isEmpty() && filenames::plainName(main.AlibiName).isEmpty()) {
        unusableNameBox(main.AlibiName);
        return;
    }
    NMFTP1->exchange(exchangeSettings(), [this, &main] {
        // The module's name is taken once: a record stored meanwhile changes
        // AlibiName, not the file that is deleted.
        const QString moduleFile = main.AlibiName;
        NMFTP1->download(moduleFile, EditSW->text());
        if (CheckBoxDel->isChecked())
            NMFTP1->deleteFile(moduleFile);
        // Hiding hands the focus back to the main window, whose set-up runs
        // inside close(): the file shown next stays in the display.
        close();
        main.ShowAlibi(EditSW->text());
    });
}

void Tfftp::unusableNameBox(const QString &moduleName)
{
    QString shown = moduleName;
    text8::markControls(shown);
    failureBox(QStringLiteral("Der Dateiname \"%1\" der Baugruppe ist im PC nicht zulässig. "
                              "Bitte Ziel-Pfad/Name im PC angeben.")
                   .arg(shown));
}

void Tfftp::NMFTP1ConnectionFailed()
{
    failureBox(QStringLiteral("FTP Connection refused"));
}

void Tfftp::NMFTP1Error(int, const QString &)
{
    failureBox(QStringLiteral("FTP download error"));
}

bool Tfftp::NMFTP1Failure(FtpClient::CmdType)
{
    failureBox(QStringLiteral("FTP download error"));
    return false;
}

} // namespace alibi
