/*
 * Builds the alibi reader's main window and joins the serial port, the 20 ms timer and the link.
 * The form serves as the link's LinkIo: ticks and received characters go into m_link, which writes
 * and closes through the port and hands each ended frame to handleReply. Each activation redoes
 * the set-up: the settings are read, the port reopened, the link reset and the command-line
 * letters applied.
 */
#include "main.h"

#include "Info.h"
#include "alibireader.h"
#include "comport.h"
#include "controllook.h"
#include "errors.h"
#include "ftp.h"
#include "guard.h"
#include "icons.h"
#include "programicon.h"
#include "spinedit.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace alibi {

namespace {

// The tick is the link's pacing unit.
constexpr int kTickMs = 20;
// Looked for in the program's folder at each activation; if it is there but cannot be read as an
// image, the activation raises.
constexpr char kIconFile[] = "Scale.ico";

// Parity index of the settings file to the port's parity.
constexpr ComPort::ParityMode ParityMap[] = {ComPort::NoParity, ComPort::EvenParity,
                                             ComPort::OddParity};

// Keeps the widget's own font family and size, adding only bold.
void navyBold(QWidget *w)
{
    QFont bold = w->font();
    bold.setBold(true);
    setNavyText(w, bold);
}

} // namespace

// The port gets COM1, 9600 baud and even parity here but stays closed, since the settings file and
// the opening come with the first activation; the tick starts at once.
TForm1::TForm1(AlibiReader &program, QWidget *parent)
    : Form(parent)
    , m_program(program)
    , m_link(*this)
{
    setMainForm(true);
    setWindowTitle(QStringLiteral(" Tarnet [54]"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());
    setOuterSize(this, 586, 520);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 0, 577, 465);

    LabMonth = new QLabel(QStringLiteral("Monat"), Panel1);
    LabMonth->move(16, 10);
    SpinEdit1 = new SpinEdit(1, 12, 2, 1, Panel1);
    SpinEdit1->setGeometry(64, 8, 57, 22);
    navyBold(SpinEdit1);
    LabYear = new QLabel(QStringLiteral("Jahr"), Panel1);
    LabYear->move(16, 42);
    SpinEdit2 = new SpinEdit(2000, 2099, 4, 2005, Panel1);
    SpinEdit2->setGeometry(64, 40, 57, 22);
    navyBold(SpinEdit2);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setGeometry(150, 6, 26, 25);
    BShow = new QPushButton(QStringLiteral("Langzeitspeicher anzeigen"), Panel1);
    BShow->setGeometry(184, 6, 145, 25);
    BPrint = new QPushButton(QStringLiteral("Drucken"), Panel1);
    BPrint->setGeometry(336, 6, 145, 25);
    BitBtn1 =
        new QPushButton(standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Info"), Panel1);
    BitBtn1->setGeometry(488, 6, 56, 25);
    BFtp = new QPushButton(QStringLiteral("FTP-Download"), Panel1);
    BFtp->setGeometry(184, 38, 145, 25);
    BSer = new QPushButton(QStringLiteral("Serial Download"), Panel1);
    BSer->setGeometry(336, 38, 145, 25);

    Memo = new QPlainTextEdit(Panel1);
    Memo->setGeometry(8, 72, 561, 385);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    setNavyText(Memo, fixed);

    PanFile = new QLabel(this);
    PanFile->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanFile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    PanFile->setFont(arial);
    setColour(PanFile, QPalette::WindowText, Qt::gray);
    PanFile->setGeometry(0, 466, 578, 20);

    setTabOrder(BShow, BPrint);
    setTabOrder(BPrint, SpinEdit1);
    setTabOrder(SpinEdit1, SpinEdit2);
    setTabOrder(SpinEdit2, Memo);
    setTabOrder(Memo, BFtp);
    setTabOrder(BFtp, BitBtn1);
    setTabOrder(BitBtn1, BSer);

    ComPort = new ::ComPort(this);
    ComPort->ComNumber = 1;
    ComPort->Baud = 9600;
    ComPort->Parity = ComPort::EvenParity;
    connect(ComPort, &ComPort::triggerAvail, this,
            [this](int count) { guard::run([&] { ComPortTriggerAvail(count); }); });

    Timer1 = new QTimer(this);
    // Precise timing keeps the ticks near 20 ms, since the link counts its quiet times in ticks:
    // the 100 ticks after a request are about 2 s.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, guard::guarded([this] { Timer1Timer(); }));
    Timer1->start();

    connect(SpeedButton1, &QToolButton::clicked, this,
            guard::guarded([this] { SpeedButton1Click(); }));
    connect(BShow, &QPushButton::clicked, this, guard::guarded([this] { BShowClick(); }));
    connect(BPrint, &QPushButton::clicked, this, guard::guarded([this] { BPrintClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guard::guarded([this] { BitBtn1Click(); }));
    connect(BFtp, &QPushButton::clicked, this, guard::guarded([this] { BFtpClick(); }));
    connect(BSer, &QPushButton::clicked, this, guard::guarded([this] { BSerClick(); }));
    connect(this, &Form::formActivate, this, guard::guarded([this] { FormActivate(); }));

    widenToWholeTexts(this);
    centreOnScreen(this);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    Form::resizeEvent(event);
    // PanFile is created after the window's size is first set, so a resize may come while it is
    // still null.
    if (!PanFile)
        return;
    // The file panel follows the window's width and bottom edge.
    PanFile->setGeometry(0, height() - PanFile->height(), width(), PanFile->height());
}

// Each activation resets AutoMode to attended and clears the display, and ProgSerial reopens the
// port and resets the link, dropping any queued or half-sent request; the letters then apply
// again, so with 'a' every activation starts a new read-out.
void TForm1::FormActivate()
{
    AutoMode = readout::kAttended;
    ExeDir = QFileInfo(m_program.programFile()).absolutePath();
    if (!ExeDir.endsWith(QLatin1Char('/')))
        ExeDir += QLatin1Char('/');

    const QString iconPath = ExeDir + QLatin1String(kIconFile);
    if (QFileInfo(iconPath).isFile()) {
        QImageReader reader(iconPath);
        const QImage image = reader.read();
        if (image.isNull())
            throw PlatformError(QStringLiteral("%1 ist kein gültiges Symbol: %2")
                                    .arg(iconPath, reader.errorString()));
        const QIcon icon(QPixmap::fromImage(image));
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }

    const QDate today = QDate::currentDate();
    SpinEdit1->setValue(today.month());
    SpinEdit2->setValue(today.year());
    Memo->clear();
    // When ProgSerial raises, the letters are not applied, so nothing is queued while the port is
    // closed.
    ProgSerial();
    applyLetters();
}

void TForm1::applyLetters()
{
    const QStringList &args = m_program.arguments();
    // Only the first argument counts, and only when it holds a slash; its first character is
    // dropped whatever it is, so "/af" gives 'a' and 'f', while "x/a" gives '/' and 'a'. Other
    // letters are ignored.
    if (args.size() < 2 || !args[1].contains(QLatin1Char('/')))
        return;
    const QString letters = args[1].mid(1);
    for (const QChar c : letters) {
        switch (c.unicode()) {
        case u'a':
            // The first-record request waits for the link's next idle tick; after the end marker,
            // the scale's close reply closes the program.
            AutoMode = readout::kUnattended;
            queueRequest(readout::kFirstRecord);
            Memo->clear();
            showMinimized();
            break;
        case u'f':
            BFtp->hide();
            break;
        case u'i':
            BitBtn1->hide();
            break;
        case u's':
            BSer->hide();
            break;
        default:
            break;
        }
    }
}

// The port is closed first, so it stays closed when reading the settings raises or the parity
// index is above 2.
void TForm1::ProgSerial()
{
    ComPort->close();
    try {
        readSerialSettings(QString::fromLatin1(kSerialSettingsFile), Settings);
    } catch (...) {
        // The framing mode is the one setting the link reads directly: it
        // holds whatever was read of it.
        m_link.ComMode = Settings.ComMode;
        throw;
    }
    // ComMode is set before the parity check, so a rejected parity index still leaves the link
    // with the new framing mode.
    m_link.ComMode = Settings.ComMode;
    if (Settings.ComParity >= std::size(ParityMap))
        throw PlatformError(
            QStringLiteral("%1: ungültiger Paritätsindex %2 (0 keine, 1 gerade, 2 ungerade)")
                .arg(QLatin1String(kSerialSettingsFile))
                .arg(Settings.ComParity));
    ComPort->ComNumber = Settings.ComNr;
    ComPort->Baud = Settings.ComBaud;
    ComPort->DataBits = Settings.ComBits;
    ComPort->Parity = ParityMap[Settings.ComParity];
    ComPort->StopBits = 1;
    ComPort->open();
    // The reset follows the opening: anything queued or half received under the old settings is
    // dropped, and the link starts idle.
    m_link.reset();
}

void TForm1::BFtpClick()
{
    m_program.fftp().showForDownload();
}

void TForm1::BitBtn1Click()
{
    m_program.FormInfo().showForm();
}

void TForm1::Timer1Timer()
{
    m_link.Timer1Timer();
}

// Characters go to the link one at a time in arrival order; when receive raises, the loop stops
// and the later characters are not read in this call.
void TForm1::ComPortTriggerAvail(int count)
{
    for (int i = 0; i < count; ++i)
        m_link.receive(ComPort->readChar());
}

// What the port raises here reaches the link, which then closes the port and repeats the step on
// the next tick.
void TForm1::writeChar(char c)
{
    ComPort->writeChar(c);
}

// In this file only ProgSerial opens the port again.
void TForm1::closePort()
{
    ComPort->close();
}

} // namespace alibi
