/*
 * Builds the FTP download window at fixed positions: a target-path field with a folder button,
 * address, user name and password fields, a delete-after-download box, and the module's file list
 * with a refresh button. The constructor wires the show and cancel handlers, then setUpDownload
 * connects the FTP side before the window is widened and centred. Each show empties the list and
 * the main window's AlibiName, so a name picked in an earlier showing is never downloaded. Cancel
 * only closes the window.
 */
#include "ftp.h"

#include "alibireader.h"
#include "alibisettings.h"
#include "controllook.h"
#include "guard.h"
#include "icons.h"
#include "main.h"
#include "typinglimit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace alibi {

namespace {

constexpr int kFieldMax = 15;

QFont fieldFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    return font;
}

// Masked fields show stars in place of their text; the user name and password are both masked.
QLineEdit *field(QWidget *parent, const QString &text, int maxLength, bool masked, const QRect &r)
{
    QLineEdit *edit = navyEdit(text, parent, fieldFont());
    // Only typing is limited: a longer path from the save dialog or password
    // from the settings is used whole.
    limitTyping(edit, maxLength);
    if (masked)
        maskWithStars(edit);
    edit->setGeometry(r);
    return edit;
}

// The platform's "Abbrechen" caption, from Qt's own German texts.
QString cancelCaption()
{
    // The box lives only for this call; its button's text is copied out before the box is
    // destroyed.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

Tfftp::Tfftp(AlibiReader &program, QWidget *parent)
    : Form(parent)
    , m_program(program)
{
    setWindowTitle(QStringLiteral("Download Alibispeicher"));
    // No border icons: the cancel button closes the window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(418, 267);
    QFont windowFont = font(); // the forms' face, with its fallback of Arial's widths
    windowFont.setPixelSize(11);
    setFont(windowFont);

    GroupBox1 = new QGroupBox(QStringLiteral("Ziel-Pfad/Name im PC"), this);
    GroupBox1->setGeometry(8, 4, 193, 49);
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setGeometry(8, 18, 23, 22);
    EditSW = field(GroupBox1, QString(), 200, false, QRect(36, 18, 149, 22));

    GroupBox2 = new QGroupBox(QStringLiteral("Netzwerk-Verbindung"), this);
    GroupBox2->setGeometry(8, 60, 193, 121);
    Label4 = new QLabel(QStringLiteral("IP-Adresse"), GroupBox2);
    Label4->setGeometry(8, 22, 70, 16);
    Edit3 =
        field(GroupBox2, QStringLiteral("192.168.0.1"), kFieldMax, false, QRect(84, 18, 101, 22));
    Label1 = new QLabel(QStringLiteral("Benutzername"), GroupBox2);
    Label1->setGeometry(8, 54, 74, 16);
    Edit1 = field(GroupBox2, QStringLiteral("B"), kFieldMax, true, QRect(84, 50, 101, 22));
    Label2 = new QLabel(QStringLiteral("Kennwort"), GroupBox2);
    Label2->setGeometry(8, 86, 70, 16);
    // load() reads the settings file anew each time a window is built.
    Edit2 = field(GroupBox2, AlibiSettings::load().ftpPassword, kFieldMax, true,
                  QRect(84, 82, 101, 22));

    GroupBox3 = new QGroupBox(this);
    GroupBox3->setGeometry(8, 188, 193, 41);
    CheckBoxDel = new QCheckBox(QStringLiteral("Datei nach Download löschen"), GroupBox3);
    CheckBoxDel->setLayoutDirection(Qt::RightToLeft); // caption left of the box
    CheckBoxDel->setGeometry(8, 12, 177, 20);

    GroupBox4 = new QGroupBox(QStringLiteral("Inhaltsverzeichnis der Baugruppe"), this);
    GroupBox4->setGeometry(208, 4, 201, 225);
    ListBox1 = new QListWidget(GroupBox4);
    // No sorting by the view: it would order by character code (capitals
    // first); the list-item handler puts each entry in its alphabetical place.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setGeometry(8, 18, 185, 165);
    setNavyText(ListBox1, fieldFont());
    BitBtn1 = new QPushButton(standardIcon(QStyle::SP_BrowserReload),
                              QStringLiteral("Inhalt aktualisieren"), GroupBox4);
    BitBtn1->setGeometry(8, 190, 185, 27);

    BitBtnOK =
        new QPushButton(standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Download"), this);
    BitBtnOK->setGeometry(208, 234, 97, 27);
    BitBtnEsc = new QPushButton(standardIcon(QStyle::SP_DialogCancelButton), cancelCaption(), this);
    BitBtnEsc->setGeometry(312, 234, 97, 27);
    setDefaultButton(BitBtnOK);
    setCancelButton(BitBtnEsc);

    // The tab chain runs target, user name, password, address, then Download, cancel, the delete
    // box, refresh and last the list; it differs from the screen order, where the address comes
    // first.
    setTabOrder(EditSW, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BitBtnOK);
    setTabOrder(BitBtnOK, BitBtnEsc);
    setTabOrder(BitBtnEsc, CheckBoxDel);
    setTabOrder(CheckBoxDel, BitBtn1);
    setTabOrder(BitBtn1, ListBox1);

    connect(this, &Form::formShow, this, guard::guarded([this] { FormShow(); }));
    connect(BitBtnEsc, &QPushButton::clicked, this, guard::guarded([this] { BitBtnEscClick(); }));
    // Must come after BitBtn1, BitBtnOK, SpeedButton1 and ListBox1 exist, since setUpDownload
    // connects their signals.
    setUpDownload();

    widenToWholeTexts(this);
    centreOnScreen(this);
}

void Tfftp::showForDownload()
{
    // Unticked on each opening so a delete chosen for an earlier download is not repeated unasked.
    CheckBoxDel->setChecked(false);
    showForm();
}

void Tfftp::FormShow()
{
    // Clears the shown list, the names collected but not yet shown, and the main window's chosen
    // module file; BitBtnOKClick does nothing while AlibiName is empty, so a download needs a
    // fresh selection.
    ListBox1->clear();
    m_listed.clear();
    m_program.Form1().AlibiName.clear();
}

void Tfftp::BitBtnEscClick()
{
    // Only closes: the entry fields keep their text, and the list is emptied by the next FormShow.
    close();
}

} // namespace alibi
