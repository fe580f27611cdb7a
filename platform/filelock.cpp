#include "filelock.h"

#include "fileio.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

// Whether the lock may be tried again: the holder will release it, or a
// signal cut the try short.
bool busy(int err)
{
    return err == EWOULDBLOCK || err == EAGAIN || err == EINTR;
}

} // namespace

int openLocked(const QByteArray &path, int flags, mode_t mode, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    // Short pauses first, since a lock is mostly held for a single record.
    qint64 pause = 1;
    for (;;) {
        const int fd = openFile(path, flags, mode);
        if (fd < 0)
            return -1;
        int err = 0;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                err = 0;
                break;
            }
            err = errno;
            if (!busy(err) || deadline.hasExpired())
                break;
            QThread::msleep(ulong(qBound(qint64(0), deadline.remainingTime(), pause)));
            pause = qMin(pause * 2, qint64(50));
        }
        if (busy(err)) {
            ::close(fd);
            errno = EWOULDBLOCK;
            return -1;
        }
        // A file system without locks (ENOLCK, EOPNOTSUPP) gets the file
        // unlocked, as it would have without this: there is nothing to wait for.
        if (err)
            return fd;
        // The file locked must still be the file at path: a rename may have
        // put another one there while this one waited.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0) {
            err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        if (::stat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            return fd;
        ::close(fd);
        if (deadline.hasExpired()) {
            errno = EWOULDBLOCK;
            return -1;
        }
    }
}

int LockedFile::open(const QByteArray &path, int flags, mode_t mode, std::chrono::milliseconds wait)
{
    close();
    m_fd = openLocked(path, flags, mode, wait);
    return m_fd < 0 ? errno : 0;
}

void LockedFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace fileio
