#include "dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

bool isPattern(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// A pattern left in the name field ("*.INI", as proposed) names no file: the
// dialog stays open until the user picks or types one.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && isPattern(QFileInfo(files.first()).fileName()))
            return;
        QFileDialog::accept();
    }
};

QString runFileDialog(QWidget *parent, const FileDialogRequest &r, QFileDialog::AcceptMode mode)
{
    FileDialog dialog(parent, r.title);
    // Qt's own dialog on every desktop: a desktop's dialog cuts a filter's
    // description at its first parenthesis, and "INI-File (*.ini)" has one.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Each entry shows its description as written and filters by its pattern.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(qtFilterFromPipes(r.filter));
    dialog.setDefaultSuffix(r.defaultExt);
    // Any typed name is taken, also by the open dialog: the windows tell a
    // missing file apart themselves.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name field starts with the proposed name, a pattern such as "*.INI" too.
    dialog.selectFile(r.fileName);
    // The save dialog replaces an existing file without a question, as the windows expect.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

class QtDialogs final : public Dialogs {
public:
    bool openFile(QWidget *parent, const FileDialogRequest &r, QString *chosen) override
    {
        const QString f = runFileDialog(parent, r, QFileDialog::AcceptOpen);
        if (f.isEmpty())
            return false;
        *chosen = f;
        return true;
    }
    bool saveFile(QWidget *parent, const FileDialogRequest &r, QString *chosen) override
    {
        const QString f = runFileDialog(parent, r, QFileDialog::AcceptSave);
        if (f.isEmpty())
            return false;
        *chosen = f;
        return true;
    }
    bool print(QWidget *parent, QPrinter *printer) override
    {
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool choosePort(QWidget *parent, const QStringList &ports, QString *chosen) override
    {
        QDialog dialog(parent);
        dialog.setWindowTitle(QObject::tr("Serial port"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *combo = new QComboBox(&dialog);
        combo->addItems(ports);
        layout->addWidget(combo);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (ports.isEmpty() || dialog.exec() != QDialog::Accepted)
            return false;
        *chosen = combo->currentText();
        return true;
    }
    void message(QWidget *parent, Icon icon, const QString &title, const QString &text) override
    {
        const QMessageBox::Icon qtIcon = icon == Icon::Error     ? QMessageBox::Critical
                                         : icon == Icon::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
        QMessageBox box(qtIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

QtDialogs g_qtDialogs;
Dialogs *g_current = &g_qtDialogs;

} // namespace

Dialogs &Dialogs::instance()
{
    return *g_current;
}

void Dialogs::install(Dialogs *dialogs)
{
    g_current = dialogs ? dialogs : &g_qtDialogs;
}

QString qtFilterFromPipes(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    return entries.join(QStringLiteral(";;"));
}
