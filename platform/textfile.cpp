/*
 * Implements a Pascal-style text file with three open modes, chosen by reset, rewrite and append.
 * Input reads the whole file into m_data once, cut at the first Ctrl-Z, and then moves m_pos
 * through it for lines, integers and line skips. Output goes through OutputFile when appending or
 * through Replacement when rewriting, one CR LF line per write. Every opening first drops whatever
 * was open, so one variable holds at most one mode. Each failure is thrown as InOutError with the
 * code and the message built from the file name.
 */
#include "textfile.h"

#include "errors.h"
#include "fileio.h"
#include "valscan.h"

#include <QFileInfo>
#include <cstring>

namespace {

constexpr char kCtrlZ = 26;
constexpr int kMaxNumberChars = 32;

} // namespace

// The whole text must be one number: a stray character (stop short of the size), no digits or a
// 64-bit overflow all fail. Example: "-2147483648" gives magnitude 0x80000000, which is within the
// negative limit, and 0u - bits wraps it to the qint32 minimum.
bool pascalVal(const QByteArray &text, qint32 *value)
{
    const ValScan s = scanVal(text);
    if (!s.digits || s.stop != text.size() || s.overflow)
        return false;
    // Hexadecimal covers the full 32-bit pattern ($FFFFFFFF is -1); decimal
    // covers the signed range.
    const quint64 limit = s.hex ? 0xFFFFFFFFull : (s.negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (s.magnitude > limit)
        return false;
    const quint32 bits = quint32(s.magnitude);
    *value = qint32(s.negative ? 0u - bits : bits);
    return true;
}

TextFile::TextFile(const QString &name)
    : m_name(name)
{
}

TextFile::~TextFile() = default;

void TextFile::assign(const QString &name)
{
    drop();
    m_name = name;
}

void TextFile::drop()
{
    // Both writers are abandoned whatever the mode, so a pending rewrite is never committed here.
    m_out.abandon();
    m_new.abandon();
    m_mode = Mode::Closed;
    m_data.clear();
    m_pos = 0;
}

void TextFile::raise(int code) const
{
    throw InOutError(code, fileio::ioErrorMessage(code, m_name));
}

void TextFile::prepareOpen()
{
    drop();
    // The name is checked after the drop, so a refused open still leaves the file closed.
    if (m_name.isEmpty())
        raise(fileio::kFileNotFound);
}

void TextFile::reset()
{
    prepareOpen();
    if (const int code = fileio::readAll(m_name, &m_data))
        raise(code);
    // Everything from the first Ctrl-Z on is cut off, so eof() and every read stop there.
    const qsizetype z = m_data.indexOf(kCtrlZ);
    if (z >= 0)
        m_data.truncate(z);
    m_mode = Mode::Input;
}

void TextFile::rewrite()
{
    prepareOpen();
    if (const int code = m_new.open(m_name))
        raise(code);
    m_mode = Mode::Replace;
}

void TextFile::append()
{
    openForAppend(false);
}

void TextFile::appendCreating()
{
    openForAppend(true);
}

void TextFile::openForAppend(bool create)
{
    prepareOpen();
    if (const int code = m_out.append(m_name, create))
        raise(code);
    m_mode = Mode::Append;
}

void TextFile::close()
{
    if (m_mode == Mode::Closed)
        raise(fileio::kFileNotOpen);
    // The state is reset before the writer finishes, so even when the close or commit raises, the
    // file counts as closed. A further close() then raises kFileNotOpen. Input mode has nothing to
    // finish (code 0).
    const Mode mode = m_mode;
    m_mode = Mode::Closed;
    m_data.clear();
    m_pos = 0;
    if (const int code = mode == Mode::Append    ? m_out.close()
                         : mode == Mode::Replace ? m_new.commit()
                                                 : 0)
        raise(code);
}

void TextFile::requireInput()
{
    if (m_mode == Mode::Closed)
        raise(fileio::kFileNotOpen);
    if (m_mode != Mode::Input)
        raise(fileio::kNotOpenForInput);
}

bool TextFile::eof()
{
    requireInput();
    return m_pos >= m_data.size();
}

QByteArray TextFile::readLine(int maxLen)
{
    return readLineView(maxLen).toByteArray();
}

QByteArrayView TextFile::readLineView(int maxLen)
{
    requireInput();
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return {};
    const char *base = m_data.constData();
    // Only LF ends a line, and a CR just before it is left out of the text. Example: data
    // "ab\r\ncd" gives "ab", then "cd", which ends at the data's end.
    const void *lf = std::memchr(base + m_pos, '\n', size_t(size - m_pos));
    const qsizetype lineEnd = lf ? static_cast<const char *>(lf) - base : size;
    qsizetype textEnd = lineEnd;
    if (lf && textEnd > m_pos && base[textEnd - 1] == '\r')
        --textEnd;
    qsizetype len = textEnd - m_pos;
    // maxLen shortens only the returned text; m_pos still moves past the whole line and its LF.
    if (maxLen >= 0 && len > maxLen)
        len = maxLen;
    const QByteArrayView line(base + m_pos, len);
    m_pos = lf ? lineEnd + 1 : size;
    return line;
}

qint32 TextFile::readInteger()
{
    requireInput();
    const qsizetype size = m_data.size();
    const char *base = m_data.constData();
    // Bytes 0 to 32 count as blanks, line ends included, so a number may sit on a later line.
    // Example: "\r\n 12\r\n" reads 12 and leaves m_pos at the CR after it.
    while (m_pos < size && quint8(base[m_pos]) <= 32)
        ++m_pos;
    if (m_pos >= size)
        return 0;
    const qsizetype start = m_pos;
    // A word longer than kMaxNumberChars is cut there, and its rest is taken by the next call.
    while (m_pos < size && quint8(base[m_pos]) > 32 && m_pos - start < kMaxNumberChars)
        ++m_pos;
    qint32 value = 0;
    // fromRawData borrows the bytes of m_data without copying them.
    if (!pascalVal(QByteArray::fromRawData(base + start, m_pos - start), &value))
        raise(fileio::kInvalidNumericInput);
    return value;
}

void TextFile::readLn()
{
    requireInput();
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return;
    const qsizetype lf = m_data.indexOf('\n', m_pos);
    m_pos = lf < 0 ? size : lf + 1;
}

void TextFile::writeLine(const QByteArray &line)
{
    if (m_mode == Mode::Closed)
        raise(fileio::kFileNotOpen);
    // Append and Replace both write; the line and its CR LF reach the writer as one buffer.
    if (m_mode == Mode::Input)
        raise(fileio::kNotOpenForOutput);
    QByteArray out;
    out.reserve(line.size() + 2);
    out.append(line).append("\r\n");
    if (const int code = m_mode == Mode::Append ? m_out.write(out) : m_new.write(out))
        raise(code);
}

bool TextFile::exists(const QString &name)
{
    return QFileInfo(name).isFile();
}
