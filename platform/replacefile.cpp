#include "replacefile.h"

#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fileio {

namespace {

// How much is written before the disk is asked to start writing it out: the
// sync before the replacement then has little left to wait for.
constexpr qint64 kWriteBackStep = 256 << 10;
constexpr qint64 kCopyStep = 64 << 10;

// ".~" and ten letters or digits: whatever the target's name, the folder takes it.
QByteArray shortName()
{
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name(".~");
    for (int i = 0; i < 10; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(36)];
    return name;
}

// Reads what is there up to n bytes from at; 0 or the system error.
int readAt(int fd, char *p, qint64 n, off_t at, qint64 *got)
{
    *got = 0;
    while (*got < n) {
        const ssize_t done = ::pread(fd, p + *got, size_t(n - *got), at + *got);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            break;
        *got += done;
    }
    return 0;
}

int syncFile(int fd)
{
    // A device or pipe that cannot be synced has nothing to lose by it.
    return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
}

// Gives the open file fd the name path; 0 or the system error.
int linkFile(int fd, const QByteArray &path)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // No /proc: the same without it, where the program is allowed to.
    return ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Rights beyond owner, group and mode would not come along with a new file.
bool hasAccessList(const QByteArray &path)
{
    return ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

} // namespace

int Replacement::fail(int err, int fallback)
{
    m_err = err;
    return ioCode(err, m_name, fallback);
}

QString Replacement::errorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_err));
}

int Replacement::open(const QString &name)
{
    abandon();
    m_name = name;
    m_err = 0;
    QFileInfo target(name);
    if (target.isSymLink())
        target.setFile(target.exists() ? target.canonicalFilePath() : target.symLinkTarget());
    m_target = QFile::encodeName(target.filePath());

    if (::stat(m_target.constData(), &m_old) == 0) {
        m_exists = true;
        if (S_ISDIR(m_old.st_mode))
            return fail(EISDIR, kAccessDenied);
        // Only a file that may be written may be replaced.
        const int probe = openFile(m_target, O_WRONLY);
        if (probe < 0)
            return fail(errno, kAccessDenied);
        if (!S_ISREG(m_old.st_mode)) {
            m_fd = probe;
            m_direct = true;
            return 0;
        }
        ::close(probe);
    } else if (errno != ENOENT) {
        return fail(errno, kAccessDenied);
    }

    int err = stage(QFile::encodeName(target.absolutePath()));
    m_beside = err == 0;
    // A file that may be written in a folder that may not: the content waits elsewhere.
    if (m_exists && (err == EACCES || err == EPERM || err == EROFS)) {
        err = stage(QFile::encodeName(QDir::tempPath()));
        if (!err && !m_staged.isEmpty()) {
            ::unlink(m_staged.constData());
            m_staged.clear();
        }
    }
    return err ? fail(err, kAccessDenied) : 0;
}

int Replacement::stage(const QByteArray &folder)
{
#ifdef O_TMPFILE
    m_fd = openFile(folder, O_RDWR | O_TMPFILE, 0666);
    if (m_fd >= 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
#endif
    for (int tries = 0; tries < 16; ++tries) {
        const QByteArray path = folder + '/' + shortName();
        m_fd = openFile(path, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (m_fd >= 0) {
            m_staged = path;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int Replacement::write(const QByteArray &piece)
{
    if (m_fd < 0)
        return fail(EBADF, kWriteError);
    if (m_failed)
        return m_failed;
    if (const int err = writeAt(m_fd, piece.constData(), piece.size(), m_direct ? -1 : m_size))
        return m_failed = fail(err, kWriteError);
    m_size += piece.size();
#ifdef SYNC_FILE_RANGE_WRITE
    if (!m_direct && m_size - m_writtenBack >= kWriteBackStep) {
        ::sync_file_range(m_fd, m_writtenBack, m_size - m_writtenBack, SYNC_FILE_RANGE_WRITE);
        m_writtenBack = m_size;
    }
#endif
    return 0;
}

int Replacement::commit()
{
    if (m_fd < 0)
        return 0;
    int code = m_failed;
    if (!code && m_direct) {
        if (::close(m_fd) != 0 && errno != EINTR)
            code = fail(errno, kWriteError);
        m_fd = -1;
    } else if (!code) {
        // -1: not put yet, the next way is tried. The file as it is now
        // decides, not as it was at the opening.
        code = -1;
        if (m_beside) {
            m_exists = ::stat(m_target.constData(), &m_old) == 0;
            if (!m_exists)
                code = putNew();
            if (code < 0 && takeOwnersPlace())
                code = putByRename();
        }
        if (code < 0)
            code = putInPlace();
    }
    abandon();
    return code;
}

int Replacement::putNew()
{
    // On disk before it has its name: a downloaded record file may be deleted
    // on the module next, and a name over a half-written file would pass
    // for a whole one after a crash.
    if (const int err = syncFile(m_fd))
        return fail(err, kWriteError);
    if (!m_staged.isEmpty()) {
        if (::rename(m_staged.constData(), m_target.constData()) != 0)
            return fail(errno, kAccessDenied);
        m_staged.clear();
        return 0;
    }
    const int err = linkFile(m_fd, m_target);
    if (err != EEXIST)
        return err ? fail(err, kAccessDenied) : 0;
    // Made by someone else meanwhile: replaced like any file.
    if (::stat(m_target.constData(), &m_old) != 0 || !S_ISREG(m_old.st_mode))
        return fail(EEXIST, kAccessDenied);
    m_exists = true;
    return -1;
}

bool Replacement::takeOwnersPlace()
{
    if (!S_ISREG(m_old.st_mode) || m_old.st_nlink != 1 || hasAccessList(m_target))
        return false;
    // Only the owner (in the file's group) or root can give the new file the
    // old one's owner and group; for anyone else the file stays in place.
    if (::fchown(m_fd, m_old.st_uid, m_old.st_gid) != 0 ||
        ::fchmod(m_fd, m_old.st_mode & 07777) != 0)
        return false;
    struct stat made {};
    return ::fstat(m_fd, &made) == 0 && made.st_uid == m_old.st_uid &&
           made.st_gid == m_old.st_gid && (made.st_mode & 07777) == (m_old.st_mode & 07777);
}

int Replacement::linkBeside(QByteArray *named)
{
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    int err = EEXIST;
    for (int tries = 0; tries < 16 && err == EEXIST; ++tries) {
        *named = folder + '/' + shortName();
        err = linkFile(m_fd, *named);
    }
    return err;
}

int Replacement::putByRename()
{
    if (const int err = syncFile(m_fd))
        return fail(err, kWriteError);
    QByteArray named = m_staged;
    if (named.isEmpty() && linkBeside(&named) != 0)
        return -1;
    if (::rename(named.constData(), m_target.constData()) == 0) {
        m_staged.clear();
        return 0;
    }
    // The folder refuses the rename (a sticky folder): the content stays open for the other way.
    ::unlink(named.constData());
    m_staged.clear();
    return -1;
}

int Replacement::putInPlace()
{
    const int fd = openFile(m_target, O_RDWR);
    if (fd < 0)
        return fail(errno, kAccessDenied);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err, kReadError);
    }
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 got = 0;
    if (const int err = readAt(fd, old.data(), old.size(), 0, &got)) {
        ::close(fd);
        return fail(err, kReadError);
    }
    old.truncate(qsizetype(got));

    // The new content over the old from the start; cut only once it is all there.
    int err = 0;
    QByteArray chunk(qsizetype(kCopyStep), Qt::Uninitialized);
    for (qint64 at = 0; !err && at < m_size; at += got) {
        err = readAt(m_fd, chunk.data(), qMin(kCopyStep, m_size - at), off_t(at), &got);
        if (!err && got == 0)
            err = EIO;
        if (!err)
            err = writeAt(fd, chunk.constData(), got, off_t(at));
    }
    if (!err && m_size < old.size() && ::ftruncate(fd, off_t(m_size)) != 0)
        err = errno;
    if (!err)
        err = syncFile(fd);
    if (err) {
        // The old bytes fit into the blocks they had; the first failure is
        // the one reported.
        [[maybe_unused]] const int restored = writeAt(fd, old.constData(), old.size(), 0);
        [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(old.size()));
        syncFile(fd);
    }
    ::close(fd);
    return err ? fail(err, kWriteError) : 0;
}

void Replacement::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_staged.isEmpty())
        ::unlink(m_staged.constData());
    m_fd = -1;
    m_staged.clear();
    m_exists = m_beside = m_direct = false;
    m_size = m_writtenBack = 0;
    m_failed = 0;
}

} // namespace fileio
