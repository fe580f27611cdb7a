/*
 * Reads the serial settings file into the struct field by field, or fills it with the defaults
 * when the file does not exist.
 */
#include "serialsettings.h"

#include "textfile.h"

namespace {
// The text lines in front of the numbers are read with this cap.
constexpr int kTextLineCap = 16;
} // namespace

void readSerialSettings(const QString &fileName, SerialSettings &settings)
{
    if (!TextFile::exists(fileName)) {
        settings = SerialSettings::defaults();
        return;
    }
    TextFile sysFile(fileName);
    sysFile.reset();
    for (int line = 0; line < 2; ++line) {
        sysFile.readLine(kTextLineCap);
    }
    auto number = [&sysFile]() {
        const qint32 v = sysFile.readInteger();
        sysFile.readLn();
        return v;
    };
    // Each number is cut to its field's width: 65537 read as the port number becomes 1.
    settings.ComNr = quint16(number());
    settings.ComBaud = quint16(number());
    settings.ComBits = quint16(number());
    settings.ComParity = quint16(number());
    settings.ComMode = quint8(number());
    sysFile.close();
}
