#pragma once

#include <QString>

// The service tool's settings as plain values, read once at start through one
// QSettings wrapper. Each has an initial value that works without a settings
// file; the access code and the password are never logged or shown.
struct ServiceSettings {
    // The command-line parameter that reveals the MAC-address menu entry.
    QString accessCode = QStringLiteral("tolvu");
    // The module's FTP password.
    QString ftpPassword = QStringLiteral("RUR");
    // The MAC address pool file.
    QString macPoolFile = QStringLiteral("S:\\IEEE\\MAC.TXT");

    // Reads the user's settings file; a missing key keeps its initial value.
    static ServiceSettings load();
};
