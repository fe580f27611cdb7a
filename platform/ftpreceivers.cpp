#include "ftpreceivers.h"

#include "ftpfault.h"

#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {
// How much arrives before the disk is asked to start writing it out.
constexpr qint64 kWriteBackStep = 256 << 10;
} // namespace

void FtpFileReceiver::take(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    open();
    if (m_file.write(bytes) != bytes.size())
        fail(QStringLiteral("Cannot write the local file"), m_file.errorString());
    if (m_file.pos() - m_writtenBack >= kWriteBackStep)
        startWriteBack();
}

void FtpFileReceiver::startWriteBack()
{
    // The file is synced before it replaces the old one; writing it out while
    // the rest still arrives leaves that sync little to wait for.
    if (!m_file.flush())
        fail(QStringLiteral("Cannot write the local file"), m_file.errorString());
#ifdef Q_OS_LINUX
    const qint64 end = m_file.pos();
    ::sync_file_range(m_file.handle(), m_writtenBack, end - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = end;
#endif
}

void FtpFileReceiver::finish()
{
    open();
    // The file buffers: a full disk shows only here, and commit() would still
    // put the short file in place.
    if (!m_file.flush()) {
        const QString why = m_file.errorString();
        m_file.cancelWriting();
        fail(QStringLiteral("Cannot write the local file"), why);
    }
    if (!m_file.commit())
        fail(QStringLiteral("Cannot replace the local file"), m_file.errorString());
}

void FtpFileReceiver::open()
{
    if (m_file.isOpen())
        return;
    if (!m_file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create the local file"), m_file.errorString());
}

void FtpFileReceiver::fail(const QString &what, const QString &why) const
{
    throw FtpFault::failed(QStringLiteral("%1 \"%2\": %3").arg(what, m_file.fileName(), why));
}

void FtpLineReceiver::take(const QByteArray &bytes)
{
    m_pending += bytes;
    qsizetype start = 0;
    for (qsizetype lf; (lf = m_pending.indexOf('\n', start)) >= 0; start = lf + 1)
        hand(m_pending.mid(start, lf - start));
    m_pending.remove(0, start);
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
