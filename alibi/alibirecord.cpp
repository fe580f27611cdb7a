#include "alibirecord.h"

#include "printjob.h"
#include "text8.h"
#include "textfile.h"

const char kChecksumErrorLine[] = "*** Checksum-Error ***";

namespace {

constexpr int kChecksumWidth = 5;
constexpr quint16 kPolynomial = 0x8005;

// Columns a to b (from 1) as far as the line reaches.
QByteArray cols(const QByteArray &r, int a, int b)
{
    if (a > r.size())
        return {};
    return r.mid(a - 1, b - a + 1);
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

quint16 Crc_Line(const QByteArray &text)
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

qint64 checksumFieldValue(const QByteArray &field)
{
    int i = 0;
    const int n = int(field.size());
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
    qint64 value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(field.at(i));
        if (d < 0 || d >= base)
            return value; // not clean: the digits so far, without the sign
        value = value * base + d;
    }
    return negative ? -value : value;
}

QByteArray recordDisplayLine(const QByteArray &r)
{
    // A line no longer than the checksum field holds no record; its empty
    // body would pass against any field that reads as the start value.
    if (r.size() <= kChecksumWidth)
        return kChecksumErrorLine;

    QByteArray line;
    line.reserve(80);
    if (r.size() >= 45)
        line += r.mid(38, 15);

    if (isScaleLetter(r)) {
        const int scale = uchar(r.at(0)) - 64;
        line += " W" + QByteArray::number(scale).rightJustified(2, '0') + " #" + cols(r, 2, 6) + ' ';
    } else {
        line += " #" + cols(r, 1, 6) + "  ";
    }
    line += cols(r, 7, 8) + '.' + cols(r, 9, 10) + '.' + cols(r, 11, 14) + ' ';
    line += cols(r, 15, 16) + ':' + cols(r, 17, 18) + ':' + cols(r, 19, 20) + ' ';
    line += "  " + cols(r, 21, 27) + cols(r, 28, 29);

    const char mark = col(r, 37);
    if (mark != ' ' || col(r, 38) != ' ') {
        line += mark == 'P' ? " PT" : "  T";
        line += cols(r, 30, 36) + cols(r, 28, 29);
    }

    const qsizetype body = qMax<qsizetype>(0, r.size() - kChecksumWidth);
    const quint16 stored = quint16(checksumFieldValue(r.mid(body)));
    if (stored != Crc_Line(r.left(body)))
        return kChecksumErrorLine;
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
    return nameFor(cols(record, 9, 10), cols(record, 13, 14));
}

QByteArray monthlyFileName(int month, int year)
{
    QByteArray mm = QByteArray::number(month).rightJustified(2, ' ');
    if (mm.at(0) == ' ')
        mm[0] = '0';
    const QByteArray yyyy = QByteArray::number(year).rightJustified(4, ' ');
    return nameFor(mm, yyyy.mid(2, 2));
}

QString displayText(const QByteArray &line)
{
    QString text = text8::toQString(line);
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

void readRecordFile(const QString &fileName, QStringList *lines)
{
    TextFile file(fileName);
    file.reset();
    while (!file.eof())
        *lines << displayText(recordDisplayLine(file.readLine()));
    file.close();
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
