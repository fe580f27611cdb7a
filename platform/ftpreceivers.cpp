/*
 * Turns the bytes of a transfer into either a local file or a sequence of listing lines. Each
 * failure is thrown as an FtpFault; for a file, the message carries the path and the file's own
 * error text.
 */
#include "ftpreceivers.h"

#include "ftpfault.h"

#include <utility>

void FtpFileReceiver::take(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    open();
    if (m_file.write(bytes))
        fail(QStringLiteral("Cannot write the local file"));
}

void FtpFileReceiver::finish()
{
    open();
    if (m_file.commit())
        fail(QStringLiteral("Cannot write the local file"));
}

// Opens lazily, so a download that brings no bytes creates its file only when finish() runs.
void FtpFileReceiver::open()
{
    if (!m_file.isOpen() && m_file.open(m_path))
        fail(QStringLiteral("Cannot create the local file"));
}

void FtpFileReceiver::fail(const QString &what) const
{
    throw FtpFault::failed(QStringLiteral("%1 \"%2\": %3").arg(what, m_path, m_file.errorText()));
}

void FtpLineReceiver::take(const QByteArray &bytes)
{
    m_pending += bytes;
    // Example: pending "a\r\nb" hands on "a" (hand() chops the CR) and keeps "b" for the next
    // call.
    qsizetype start = 0;
    for (qsizetype lf; (lf = m_pending.indexOf('\n', start)) >= 0; start = lf + 1)
        hand(m_pending.mid(start, lf - start));
    m_pending.remove(0, start);
    // Only the unfinished tail after the last LF is measured against kMaxLine.
    if (m_pending.size() > kMaxLine)
        throw FtpFault::failed(QStringLiteral("FTP listing line too long"));
}

void FtpLineReceiver::finish()
{
    // A last name without a line end is a name all the same.
    if (!m_pending.isEmpty())
        hand(std::exchange(m_pending, QByteArray()));
}

void FtpLineReceiver::hand(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    m_hand(line);
}
