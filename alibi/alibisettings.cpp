/*
 * Reads the user's INI settings; a stored FTP password replaces the initial value only when it is
 * non-empty.
 */
#include "alibisettings.h"

#include <QSettings>

AlibiSettings AlibiSettings::load()
{
    AlibiSettings s;
    const QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velquard"),
                         QStringLiteral("alibi-reader"));
    const QString password = file.value(QStringLiteral("ftp/password")).toString();
    if (!password.isEmpty())
        s.ftpPassword = password;
    return s;
}
