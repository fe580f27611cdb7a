#pragma once

#include <QString>

// The alibi reader's settings as plain values, read through one QSettings
// wrapper. The module's FTP password has an initial value that works without
// a settings file, and is never logged or shown.
struct AlibiSettings {
    QString ftpPassword = QStringLiteral("RUR");

    // Reads the user's settings file; a missing key keeps its initial value.
    static AlibiSettings load();
};
