#include "text8.h"

#include <cstring>

namespace {
// 0x80..0x9F of code page 1252; 0 marks the five unassigned codes, which
// decode to the C1 control of the same value as Windows does.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

namespace text8 {

QString toQString(const QByteArray &bytes)
{
    // Code page 1252 is Latin-1 but for 0x80..0x9F: convert in bulk, then
    // mend those. Eight bytes at a time, a word with no byte of 0x80 or above
    // is passed over, so plain text costs next to nothing beyond the bulk copy.
    QString out = QString::fromLatin1(bytes);
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto mend = [&](qsizetype i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            out[i] = QChar(kHigh[b - 0x80]);
    };
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ull) {
            for (qsizetype j = i; j < i + 8; ++j)
                mend(j);
        }
    }
    for (; i < size; ++i)
        mend(i);
    return out;
}

QByteArray fromQString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] == u || (kHigh[i] == 0 && u == 0x80 + i)) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

void markControls(QString &text, qsizetype from, bool keepLineFeeds)
{
    QChar *c = text.data() + from;
    for (const QChar *end = text.data() + text.size(); c != end; ++c) {
        if (c->unicode() < 0x20 && !(keepLineFeeds && *c == QLatin1Char('\n')))
            *c = QChar::ReplacementCharacter;
    }
}

} // namespace text8
