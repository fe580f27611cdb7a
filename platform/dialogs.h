#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// What a file dialog is asked: the filter as "text|pattern" pairs joined by
// '|', title, proposed file name, default extension.
struct FileDialogRequest {
    QString filter;
    QString title;
    QString fileName;
    QString defaultExt;
};

// The one seam for every modal question. Production shows Qt dialogs; tests
// install a scripted answerer. No window calls QFileDialog or QMessageBox itself.
class Dialogs {
public:
    enum class Icon { Information, Warning, Error };

    virtual ~Dialogs() = default;

    // Each returns true when the user confirmed; *chosen is then set.
    virtual bool openFile(QWidget *parent, const FileDialogRequest &request, QString *chosen) = 0;
    virtual bool saveFile(QWidget *parent, const FileDialogRequest &request, QString *chosen) = 0;
    virtual bool print(QWidget *parent, QPrinter *printer) = 0;
    virtual bool choosePort(QWidget *parent, const QStringList &ports, QString *chosen) = 0;
    // Modal message with one OK button.
    virtual void message(QWidget *parent, Icon icon, const QString &title, const QString &text) = 0;

    static Dialogs &instance();
    // Takes no ownership; nullptr restores the Qt dialogs.
    static void install(Dialogs *dialogs);
};

// "text|*.EXT|text2|*.X2" → "text (*.EXT);;text2 (*.X2)": Qt's filter form,
// whose last parenthesis holds the pattern. A dialog that hides the filter
// details shows each description as written.
QString qtFilterFromPipes(const QString &filter);
