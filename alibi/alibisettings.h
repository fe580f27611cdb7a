#pragma once

#include <QString>

// The alibi reader's settings as plain values, read through one QSettings
// wrapper. The module's FTP password was built into the original program; it
// is a setting with the same initial value, never logged or shown.
struct AlibiSettings {
    QString ftpPassword = QStringLiteral("RUR");

    // Reads the user's settings file; a missing key keeps its initial value.
    static AlibiSettings load();
};
