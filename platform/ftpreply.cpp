#include "ftpreply.h"

#include "text8.h"

namespace {

// The code of a line that can start or end a reply: three digits, the first
// 1 to 5, then nothing, a space or a hyphen. Returns 0 for any other line.
int replyCode(const QByteArray &line, char *separator)
{
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
    }
    if (line[0] < '1' || line[0] > '5')
        return 0;
    const char sep = line.size() > 3 ? line[3] : ' ';
    if (sep != ' ' && sep != '-')
        return 0;
    *separator = sep;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

} // namespace

QString FtpReply::text() const
{
    QByteArray joined;
    for (const QByteArray &line : lines) {
        if (!joined.isEmpty())
            joined += '\n';
        joined += line;
    }
    return text8::toQString(joined);
}

bool FtpReplyParser::feed(const QByteArray &bytes)
{
    if (failed())
        return false;
    m_pending += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = m_pending.indexOf('\n', start);
        if (lf < 0)
            break;
        qsizetype end = lf;
        if (end > start && m_pending[end - 1] == '\r')
            --end;
        const bool ok = takeLine(m_pending.mid(start, end - start));
        start = lf + 1;
        if (!ok) {
            m_pending.clear();
            return false;
        }
    }
    m_pending.remove(0, start);
    // One more for the CR that may still come before the LF.
    if (m_pending.size() > kMaxLineLength + 1) {
        m_error = QStringLiteral("FTP server reply line too long");
        m_pending.clear();
        return false;
    }
    return true;
}

bool FtpReplyParser::takeLine(QByteArray line)
{
    ++m_linesSeen;
    if (line.size() > kMaxLineLength) {
        m_error = QStringLiteral("FTP server reply line too long");
        return false;
    }
    char sep = 0;
    const int code = replyCode(line, &sep);
    if (!m_inMultiLine) {
        if (code == 0) {
            m_error = QStringLiteral("Invalid FTP server reply: %1").arg(text8::toQString(line));
            return false;
        }
        m_current = FtpReply{code, {line}};
        m_inMultiLine = sep == '-';
    } else {
        // Continuation lines are free text; only "<same code> " ends the reply.
        m_current.lines.append(line);
        if (code == m_current.code && sep == ' ')
            m_inMultiLine = false;
        else if (m_current.lines.size() >= kMaxReplyLines) {
            m_error = QStringLiteral("FTP server reply too long");
            return false;
        }
    }
    if (!m_inMultiLine)
        m_ready.append(std::move(m_current));
    return true;
}

void FtpReplyParser::clear()
{
    m_pending.clear();
    m_current = FtpReply();
    m_inMultiLine = false;
    m_ready.clear();
    m_error.clear();
}
