#include "cmd.h"

#include "Main.h"
#include "configtext.h"
#include "controllook.h"
#include "dialogs.h"
#include "ftp.h"
#include "guard.h"
#include "printjob.h"
#include "servicetool.h"
#include "text8.h"
#include "textfile.h"

#include <QPrinter>

#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

namespace service {

TFcmd::TFcmd(ServiceTool &app)
    : m_app(app)
{
    setWindowTitle(tr("Edit INI-File"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    EditCmd = navyEdit(QStringLiteral("VQD.INI"), this, arial);
    EditCmd->setGeometry(8, 8, 457, 23);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/service/openfolder.xpm")));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(476, 8, 25, 24);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(8, 40, 497, 417);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the buttons; a tab character would end up in the file.
    Memo1->setTabChangesFocus(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont bold = Memo1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    setNavyText(Memo1, bold);
    Memo1->setPlainText(tr("; no data"));

    BitBtn1 = new QPushButton(QIcon(QStringLiteral(":/service/arrowdown.xpm")), tr("read from VQD"),
                              this);
    BitBtn1->setGeometry(24, 464, 145, 25);
    BitBtn2 =
        new QPushButton(QIcon(QStringLiteral(":/service/arrowup.xpm")), tr("send to VQD"), this);
    BitBtn2->setGeometry(184, 464, 145, 25);
    BitBtn3 = new QPushButton(tr("Print"), this);
    BitBtn3->setGeometry(344, 464, 145, 25);
    setTabOrder(Memo1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, EditCmd);
    resize(516, 496);
    widenToWholeTexts(this);

    using guard::guarded;
    connect(this, &Form::formShow, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
}

namespace {
const QString kIniFile = QStringLiteral("VQD.INI");
}

QStringList TFcmd::lines() const
{
    // Not toPlainText(): it turns every no-break space into a space. The raw
    // text keeps each character and marks line breaks with separators of its own.
    return configtext::lines(Memo1->document()->toRawText());
}

void TFcmd::loadFile(const QString &name)
{
    Memo1->clear();
    QStringList loaded;
    try {
        TextFile file(name);
        file.reset();
        while (!file.eof())
            loaded << text8::toQString(file.readLine());
        file.close();
    } catch (const PlatformError &) {
        // This window reports no file failure: what was read so far stays.
    }
    // A file that ends in an empty line keeps it: the text then ends in a
    // line break too, which lines() counts back as that one line.
    QString text = loaded.join(QLatin1Char('\n'));
    if (!loaded.isEmpty() && loaded.last().isEmpty())
        text += QLatin1Char('\n');
    Memo1->setPlainText(text);
}

void TFcmd::BitBtn1Click()
{
    m_app.fftp().exchange([](FtpClient &ftp) { ftp.download(kIniFile, kIniFile); });
    // Whatever local copy exists now is shown: the module's, or an older one.
    if (!TextFile::exists(kIniFile))
        return;
    loadFile(kIniFile);
    EditCmd->setText(kIniFile);
}

void TFcmd::BitBtn2Click()
{
    const QStringList text = lines();
    if (!text.isEmpty()) {
        try {
            TextFile file(EditCmd->text());
            file.rewrite();
            for (const QString &line : text)
                file.writeLine(text8::fromQString(line));
            file.close();
        } catch (const PlatformError &) {
            // Not reported: the upload sends whatever file exists under that name.
        }
    }
    m_app.fftp().exchange([this](FtpClient &ftp) { ftp.upload(EditCmd->text(), kIniFile); });
}

void TFcmd::BitBtn3Click()
{
    const QStringList text = lines();
    if (text.isEmpty())
        return;
    QPrinter printer;
    if (!Dialogs::instance().print(this, &printer))
        return;
    PrintJob job(&printer);
    // No header: the text starts at the top margin of the first page.
    printDocument(job, EditCmd->text(), QString(), text, 50);
}

void TFcmd::SpeedButton1Click()
{
    FileDialogComponent &dialog = m_app.Form1().OpenDialog1;
    if (!dialog.Execute({tr("INI-File (*.ini)|*.INI"), tr("Select INI-File"),
                         QStringLiteral("*.INI"), QStringLiteral("INI")}))
        return;
    EditCmd->setText(dialog.FileName);
    loadFile(EditCmd->text());
}

} // namespace service
