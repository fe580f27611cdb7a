/*
 * Builds the settings from their initial values, then overwrites each of the three fields whose
 * key holds non-empty text in the user's INI-format settings file.
 */
#include "settings.h"

#include <QSettings>

ServiceSettings ServiceSettings::load()
{
    ServiceSettings s;
    const QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velquard"),
                         QStringLiteral("service-tool"));
    const auto read = [&file](const char *key, QString &into) {
        const QString v = file.value(QLatin1String(key)).toString();
        // A key written blank counts as missing, so it keeps the initial value.
        if (!v.isEmpty())
            into = v;
    };
    read("accessCode", s.accessCode);
    read("ftp/password", s.ftpPassword);
    read("macPoolFile", s.macPoolFile);
    return s;
}
