// Any bytes as a record line: the display line never reads past the record,
// stays within the record format's width, and a file name made from it never
// leaves the working folder.
#include "alibirecord.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray record(reinterpret_cast<const char *>(data), qsizetype(size));

    const QByteArray line = recordDisplayLine(record);
    // Text 15, letter-form number 12, date 11, time 9, weight 11, tare 12.
    check(line.size() <= 70);
    check(line == kChecksumErrorLine || record.size() > 5);

    const QString shown = displayText(line);
    check(shown.size() == line.size());
    for (const QChar c : shown)
        check(c.unicode() >= 0x20);

    const QByteArray name = monthlyFileName(record);
    check(name.startsWith("T47_") && name.endsWith(".MEM") && name.size() <= 12);
    for (const char c : name)
        check(c != '/' && c != '\\' && c != ':' && uchar(c) >= 0x20);

    // Any field length, not only the record's five characters, reads without overflow.
    (void)checksumFieldValue(record);

    // The checksum covers length mod 256 characters only.
    if (record.size() >= 256)
        check(Crc_Line(record) == Crc_Line(record.left(record.size() % 256)));
    return 0;
}
