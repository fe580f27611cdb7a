#pragma once

#include <QString>
#include <QtGlobal>

// The serial side as the settings file "KORAB.SYS" gives it. Stop bits have
// no setting: always one.
struct SerialSettings {
    quint16 ComNr = 0;
    quint16 ComBaud = 0;
    quint16 ComBits = 0;
    quint16 ComParity = 0; // index into the parity table: 0 none, 1 even, 2 odd
    quint8 ComMode = 0;    // framing mode of the link

    // What the program takes when there is no settings file.
    static SerialSettings defaults() { return {1, 9600, 8, 1, 0}; }
};

inline constexpr char kSerialSettingsFile[] = "KORAB.SYS";

// Reads the settings file: two text lines that are not used, then port
// number, baud rate, data bits, parity index and framing mode, each read as a
// Pascal integer (empty lines in front skipped, 0 at the end of the file, the
// rest of its line ignored) and kept in the setting's width. A missing file
// gives the defaults. A failure raises InOutError at once; the settings read
// before it keep their new values.
void readSerialSettings(const QString &fileName, SerialSettings &settings);
