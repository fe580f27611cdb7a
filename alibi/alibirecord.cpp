#include "alibirecord.h"

#include "printjob.h"
#include "text8.h"
#include "textfile.h"

#include <QFileInfo>

const char kChecksumErrorLine[] = "*** Checksum-Error ***";

namespace {

constexpr int kChecksumWidth = 5;
constexpr quint16 kPolynomial = 0x8005;

// Columns a to b (from 1) as far as the line reaches.
QByteArrayView cols(const QByteArray &r, int a, int b)
{
    if (a > r.size())
        return {};
    return QByteArrayView(r.constData() + a - 1, qMin<qsizetype>(b - a + 1, r.size() - a + 1));
}

// A column past the end of the line counts as blank.
char col(const QByteArray &r, int i)
{
    return i <= r.size() ? r.at(i - 1) : ' ';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isScaleLetter(const QByteArray &r)
{
    if (r.isEmpty())
        return false;
    const uchar c = uchar(r.at(0));
    return c >= 65 && c <= 122;
}

} // namespace

quint16 Crc_Line(QByteArrayView text)
{
    const int count = int(text.size() % 256);
    quint16 reg = kChecksumStart;
    quint16 prev = 0;
    for (int i = 0; i < count; ++i) {
        const quint16 c = uchar(text.at(i));
        reg = (reg & 0x8000) ? quint16((reg << 1) ^ kPolynomial) : quint16(reg << 1);
        reg ^= c ^ quint16(prev << 8);
        prev = c;
    }
    return reg;
}

qint64 checksumFieldValue(QByteArrayView field)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && field.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (field.at(i) == '-' || field.at(i) == '+')) {
        negative = field.at(i) == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (field.at(i) == '$' || field.at(i) == 'x' || field.at(i) == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && field.at(i) == '0' && (field.at(i + 1) == 'x' || field.at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    }
    // Only the low 16 bits are ever compared; unsigned arithmetic keeps an
    // overlong field from overflowing.
    quint64 value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(field.at(i));
        if (d < 0 || d >= base)
            return qint64(value); // not clean: the digits so far, without the sign
        value = value * quint64(base) + quint64(d);
    }
    return qint64(negative ? 0 - value : value);
}

void appendDisplayLine(const QByteArray &r, QByteArray &out)
{
    // A line no longer than the checksum field holds no record; its empty
    // body would pass against any field that reads as the start value.
    const qsizetype body = r.size() - kChecksumWidth;
    const QByteArrayView line(r);
    if (body <= 0
        || quint16(checksumFieldValue(line.sliced(body))) != Crc_Line(line.first(body))) {
        out += kChecksumErrorLine;
        return;
    }

    if (r.size() >= 45)
        out += cols(r, 39, 53);

    if (isScaleLetter(r)) {
        const int scale = uchar(r.at(0)) - 64;
        out += " W";
        out += char('0' + scale / 10);
        out += char('0' + scale % 10);
        out += " #";
        out += cols(r, 2, 6);
        out += ' ';
    } else {
        out += " #";
        out += cols(r, 1, 6);
        out += "  ";
    }
    out += cols(r, 7, 8);
    out += '.';
    out += cols(r, 9, 10);
    out += '.';
    out += cols(r, 11, 14);
    out += ' ';
    out += cols(r, 15, 16);
    out += ':';
    out += cols(r, 17, 18);
    out += ':';
    out += cols(r, 19, 20);
    out += "   ";
    out += cols(r, 21, 27);
    out += cols(r, 28, 29);

    const char mark = col(r, 37);
    if (mark != ' ' || col(r, 38) != ' ') {
        out += mark == 'P' ? " PT" : "  T";
        out += cols(r, 30, 36);
        out += cols(r, 28, 29);
    }
}

QByteArray recordDisplayLine(const QByteArray &record)
{
    QByteArray line;
    line.reserve(80);
    appendDisplayLine(record, line);
    return line;
}

namespace {

QByteArray safeNamePart(QByteArray part)
{
    for (char &c : part) {
        const uchar u = uchar(c);
        if (u < 0x20 || u == 0x7F || QByteArrayView("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return part;
}

QByteArray nameFor(const QByteArray &month, const QByteArray &year)
{
    return "T47_" + safeNamePart(month + year) + ".MEM";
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

namespace {

// Control characters would break a display line or show as nothing; line
// feeds at or after `from` separate the display's lines and stay.
void markControls(QString &text, qsizetype from, bool keepLineFeeds)
{
    QChar *c = text.data() + from;
    for (const QChar *end = text.data() + text.size(); c != end; ++c) {
        if (c->unicode() < 0x20 && !(keepLineFeeds && *c == QLatin1Char('\n')))
            *c = QChar::ReplacementCharacter;
    }
}

} // namespace

QString displayText(const QByteArray &line)
{
    QString text = text8::toQString(line);
    markControls(text, 0, false);
    return text;
}

int readRecordFile(const QString &fileName, QString *text)
{
    // Lines of a file never hold a line feed, so after the whole text is
    // converted the only line feeds in it are the separators.
    QByteArray bytes;
    int count = 0;
    auto flush = [&] {
        const qsizetype from = text->size();
        text->append(text8::toQString(bytes));
        markControls(*text, from, true);
    };
    try {
        TextFile file(fileName);
        file.reset();
        bytes.reserve(qMin<qsizetype>(QFileInfo(fileName).size(), 64 << 20));
        while (!file.eof()) {
            const QByteArray line = file.readLine();
            if (count > 0 || !text->isEmpty())
                bytes += '\n';
            appendDisplayLine(line, bytes);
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

void printRecordDisplay(PrintJob &job, const QString &fileName, const QStringList &lines)
{
    constexpr int kHeaderTop = 50;
    constexpr quint16 kFirstLineTop = 150;
    job.setTitle(fileName);
    job.begin();
    job.textOut(kPrintLeft, kHeaderTop,
                QStringLiteral("Alibispeicher-Ausdruck [") + fileName + QLatin1Char(']'));
    printLines(job, lines, kFirstLineTop);
    job.end();
}
