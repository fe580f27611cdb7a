#include "alibirecord.h"

#include "filenames.h"
#include "text8.h"
#include "textfile.h"
#include "valscan.h"

#include <QFileInfo>
#include <cstring>

const char kChecksumErrorLine[] = "*** Checksum-Error ***";

namespace {

constexpr int kChecksumWidth = 5;
constexpr quint16 kPolynomial = 0x8005;

// Columns a to b (from 1) as far as the line reaches.
QByteArrayView cols(QByteArrayView r, int a, int b)
{
    if (a > r.size())
        return {};
    return QByteArrayView(r.data() + a - 1, qMin<qsizetype>(b - a + 1, r.size() - a + 1));
}

// A column past the end of the line counts as blank.
char col(QByteArrayView r, int i)
{
    return i <= r.size() ? r.at(i - 1) : ' ';
}

bool isScaleLetter(QByteArrayView r)
{
    if (r.isEmpty())
        return false;
    const uchar c = uchar(r.at(0));
    return c >= 65 && c <= 122;
}

// Text 15, letter-form number 12, date 11, time 9, weight 11, tare 12.
constexpr qsizetype kMaxDisplayLine = 70;

// Writes the pieces of one display line into room made for them beforehand.
class LineWriter {
public:
    explicit LineWriter(char *at)
        : m_at(at)
    {
    }
    LineWriter &operator<<(QByteArrayView piece)
    {
        // A column past the end of the line is an empty view with no data,
        // which memcpy must not be given even for no bytes.
        if (!piece.isEmpty())
            std::memcpy(m_at, piece.data(), size_t(piece.size()));
        m_at += piece.size();
        return *this;
    }
    LineWriter &operator<<(char c)
    {
        *m_at++ = c;
        return *this;
    }
    char *end() const { return m_at; }

private:
    char *m_at;
};

// The checksum's shift of its register, done once per character.
constexpr quint16 shifted(quint16 reg)
{
    return quint16((reg << 1) ^ ((reg >> 15) * kPolynomial));
}

// high[k][h]: the register h << 8 shifted k times.
struct ShiftTables {
    quint16 high[9][256];
};

constexpr ShiftTables makeShiftTables()
{
    ShiftTables t{};
    for (int h = 0; h < 256; ++h) {
        quint16 reg = quint16(h << 8);
        for (int k = 0; k <= 8; ++k) {
            t.high[k][h] = reg;
            reg = shifted(reg);
        }
    }
    return t;
}

constexpr ShiftTables kShifts = makeShiftTables();

} // namespace

quint16 Crc_Line(QByteArrayView text)
{
    const int count = int(text.size() % 256);
    const auto *c = reinterpret_cast<const uchar *>(text.data());
    quint32 reg = kChecksumStart;
    quint32 prev = 0;
    int i = 0;
    // Eight characters at a time. The shift is linear, so eight shifts of the
    // register are its low byte moved up and a looked-up high byte; each
    // character enters shifted once per character after it, its successor's
    // high-byte part through the table of that many shifts.
    for (; i + 8 <= count; i += 8) {
        quint32 next = ((reg & 0xFF) << 8) ^ kShifts.high[8][reg >> 8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            next ^= (quint32(c[i + j]) << (7 - j)) ^ kShifts.high[7 - j][prev];
            prev = c[i + j];
        }
        reg = next;
    }
    for (; i < count; ++i) {
        reg = shifted(quint16(reg)) ^ c[i] ^ (prev << 8);
        prev = c[i];
    }
    return quint16(reg);
}

qint64 checksumFieldValue(QByteArrayView field)
{
    qsizetype blanks = 0;
    while (blanks < field.size() && field.at(blanks) == ' ')
        ++blanks;
    // Only the low 16 bits are ever compared, so a wrapped value does as well.
    const ValScan s = scanVal(field.sliced(blanks));
    if (s.stop < field.size() - blanks)
        return qint64(s.magnitude); // not clean: the digits so far, without the sign
    return qint64(s.negative ? 0 - s.magnitude : s.magnitude);
}

void appendDisplayLine(QByteArrayView r, QByteArray &out)
{
    // A line no longer than the checksum field holds no record; its empty
    // body would pass against any field that reads as the start value.
    const qsizetype body = r.size() - kChecksumWidth;
    if (body <= 0 || quint16(checksumFieldValue(r.sliced(body))) != Crc_Line(r.first(body))) {
        out += kChecksumErrorLine;
        return;
    }

    // Room for the longest line first, the pieces copied in, the rest cut
    // off: a file of records is formatted without a reallocation per piece.
    const qsizetype start = out.size();
    out.resize(start + kMaxDisplayLine);
    LineWriter line(out.data() + start);
    if (r.size() >= 45)
        line << cols(r, 39, 53);

    if (isScaleLetter(r)) {
        const int scale = uchar(r.at(0)) - 64;
        line << " W" << char('0' + scale / 10) << char('0' + scale % 10) << " #" << cols(r, 2, 6)
             << ' ';
    } else {
        line << " #" << cols(r, 1, 6) << "  ";
    }
    line << cols(r, 7, 8) << '.' << cols(r, 9, 10) << '.' << cols(r, 11, 14) << ' ';
    line << cols(r, 15, 16) << ':' << cols(r, 17, 18) << ':' << cols(r, 19, 20) << "   ";
    line << cols(r, 21, 27) << cols(r, 28, 29);

    const char mark = col(r, 37);
    if (mark != ' ' || col(r, 38) != ' ')
        line << (mark == 'P' ? " PT" : "  T") << cols(r, 30, 36) << cols(r, 28, 29);
    out.truncate(line.end() - out.constData());
}

QByteArray recordDisplayLine(const QByteArray &record)
{
    QByteArray line;
    line.reserve(80);
    appendDisplayLine(record, line);
    return line;
}

namespace {

QByteArray nameFor(const QByteArray &month, const QByteArray &year)
{
    return "T47_" + filenames::withAllowedCharacters(month + year) + ".MEM";
}

} // namespace

QByteArray monthlyFileName(const QByteArray &record)
{
    return nameFor(cols(record, 9, 10).toByteArray(), cols(record, 13, 14).toByteArray());
}

QByteArray monthlyFileName(int month, int year)
{
    QByteArray mm = QByteArray::number(month).rightJustified(2, ' ');
    if (mm.at(0) == ' ')
        mm[0] = '0';
    const QByteArray yyyy = QByteArray::number(year).rightJustified(4, ' ');
    return nameFor(mm, yyyy.mid(2, 2));
}

void storeRecord(const QString &fileName, const QByteArray &record)
{
    TextFile file(fileName);
    file.appendCreating();
    file.writeLine(record);
    file.close();
}

namespace {

// Whether the bytes hold a control character (below 0x20). Eight at a time:
// a byte below 0x20 is the first to borrow, so it alone can set a top bit.
bool hasControl(QByteArrayView bytes)
{
    constexpr quint64 kBytes = 0x0101010101010101ull;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if ((word - 0x20 * kBytes) & ~word & (0x80 * kBytes))
            return true;
    }
    for (; i < size; ++i) {
        if (uchar(data[i]) < 0x20)
            return true;
    }
    return false;
}

} // namespace

QString displayText(const QByteArray &line)
{
    QString text = text8::toQString(line);
    text8::markControls(text);
    return text;
}

int readRecordFile(const QString &fileName, QString *text)
{
    // Lines of a file never hold a line feed, so after the whole text is
    // converted the only line feeds in it are the separators.
    QByteArray bytes;
    int count = 0;
    // Display lines are checked for control characters as they are made, so
    // the whole text is gone over again only when one of them has any.
    bool controls = false;
    auto flush = [&] {
        const qsizetype from = text->size();
        text->append(text8::toQString(bytes));
        if (controls)
            text8::markControls(*text, from, true);
    };
    try {
        TextFile file(fileName);
        file.reset();
        bytes.reserve(qMin<qsizetype>(QFileInfo(fileName).size(), 64 << 20));
        while (!file.eof()) {
            const QByteArrayView line = file.readLineView();
            if (count > 0 || !text->isEmpty())
                bytes += '\n';
            const qsizetype start = bytes.size();
            appendDisplayLine(line, bytes);
            controls = controls || hasControl(QByteArrayView(bytes).sliced(start));
            ++count;
        }
        file.close();
    } catch (...) {
        flush();
        throw;
    }
    flush();
    return count;
}
