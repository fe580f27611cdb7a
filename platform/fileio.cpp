#include "fileio.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

} // namespace

int openFile(const QByteArray &path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void keepFileSizeLimitAWriteError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

int ioCode(int err, const QString &name, int fallback)
{
    switch (err) {
    case ENOENT:
        // The file is missing, or already a folder on the way to it.
        return QFileInfo(QFileInfo(name).absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return kAccessDenied;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kWriteError;
    default:
        return fallback;
    }
}

int readAll(const QString &name, QByteArray *data)
{
    data->clear();
    const int fd = openFile(native(name), O_RDONLY);
    if (fd < 0)
        return ioCode(errno, name, kAccessDenied);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kAccessDenied;
    }
    // One byte more than the file holds, so the read that finds its end needs no growing.
    QByteArray bytes(qsizetype(st.st_size > 0 ? st.st_size : 4095) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return ioCode(err, name, kReadError);
        }
        if (n == 0)
            break;
        used += n;
    }
    ::close(fd);
    bytes.truncate(used);
    *data = std::move(bytes);
    return 0;
}

int OutputFile::append(const QString &name)
{
    abandon();
    m_name = name;
    m_path = native(name);
    m_fd = openFile(m_path, O_WRONLY | O_APPEND);
    if (m_fd < 0)
        return ioCode(errno, name, kAccessDenied);
    // The length to cut back to; without it no write could be undone.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0) {
        const int err = errno;
        abandon();
        return ioCode(err, name, kAccessDenied);
    }
    m_opened = m_good = end;
    return 0;
}

int OutputFile::write(const QByteArray &piece)
{
    const char *p = piece.constData();
    qsizetype left = piece.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWrite(errno);
        if (n == 0)
            return failWrite(ENOSPC);
        p += n;
        left -= n;
    }
    m_good += off_t(piece.size());
    return 0;
}

int OutputFile::failWrite(int err)
{
    // What went out of the piece before the failure is cut off again, and the
    // next piece starts where it would have.
    if (::ftruncate(m_fd, m_good) == 0)
        ::lseek(m_fd, m_good, SEEK_SET);
    return ioCode(err, m_name, kWriteError);
}

int OutputFile::close()
{
    if (m_fd < 0)
        return 0;
    int err = 0;
    if (::close(m_fd) != 0 && errno != EINTR)
        err = errno;
    m_fd = -1;
    if (err) {
        // What this opening wrote may not have reached the disk.
        [[maybe_unused]] const int cut = ::truncate(m_path.constData(), m_opened);
    }
    return err ? ioCode(err, m_name, kWriteError) : 0;
}

void OutputFile::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace fileio
