/*
 * Keeps the application title and shows errors in the platform's error box under that title.
 */
#include "guard.h"

#include "dialogs.h"
#include "form.h"
#include "taskbarname.h"

#include <QApplication>
#include <QFileInfo>

namespace {
QString g_title;
// Kept apart from the title, so a title deliberately set to empty still counts as set.
bool g_titleSet = false;
} // namespace

// Kept here, not as Qt's application display name: on X11 Qt appends that
// name to every window's caption.
void setApplicationTitle(const QString &title)
{
    g_title = title;
    g_titleSet = true;
    if (Form *main = Form::mainForm())
        setTaskbarName(main, title);
}

QString applicationTitle()
{
    if (g_titleSet)
        return g_title;
    // Example: "/usr/bin/MYPROG.bin" becomes "MYPROG", then "Myprog".
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

namespace guard {

QString withFullStop(const QString &message)
{
    // "Disk full" becomes "Disk full.", and so does "Really?" ('?' is above '.'). "(see log)"
    // stays as it is, since ')' is below '.'.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void showError(const QString &message)
{
    Dialogs::instance().message(QApplication::activeWindow(), Dialogs::Icon::Error,
                                applicationTitle(), withFullStop(message));
}

} // namespace guard
