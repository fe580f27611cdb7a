#include "fileio.h"

#include "filelock.h"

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

int writeAt(int fd, const char *p, qint64 n, off_t at)
{
    while (n > 0) {
        const ssize_t done = at < 0 ? ::write(fd, p, size_t(n)) : ::pwrite(fd, p, size_t(n), at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        if (done == 0)
            return ENOSPC;
        p += done;
        n -= done;
        if (at >= 0)
            at += done;
    }
    return 0;
}

void keepFileSizeLimitAWriteError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

QString ioErrorMessage(int code, const QString &name)
{
    struct Entry {
        int code;
        const char *text;
        bool namesFile;
    };
    static const Entry table[] = {
        {kFileNotFound, "Datei nicht gefunden", true},
        {kPathNotFound, "Pfad nicht gefunden", true},
        {kTooManyOpenFiles, "Zu viele geöffnete Dateien", false},
        {kAccessDenied, "Zugriff verweigert", true},
        {kReadError, "Lesefehler", true},
        {kWriteError, "Schreibfehler", true},
        {kFileNotOpen, "Datei nicht geöffnet", false},
        {kNotOpenForInput, "Datei nicht zum Lesen geöffnet", false},
        {kNotOpenForOutput, "Datei nicht zum Schreiben geöffnet", false},
        {kInvalidNumericInput, "Ungültige numerische Eingabe", false},
    };
    for (const Entry &e : table)
        if (e.code == code)
            return e.namesFile ? QString::fromUtf8(e.text) + QStringLiteral(": ") + name
                               : QString::fromUtf8(e.text);
    return QStringLiteral("E/A-Fehler %1").arg(code);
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

int OutputFile::append(const QString &name, bool create)
{
    abandon();
    m_name = name;
    m_path = native(name);
    // Reading its end shows whether the file ends with a whole line; a file
    // that may only be written is appended to without that look.
    m_fd = openAppending(O_RDWR, create);
    if (m_fd < 0 && errno == EACCES)
        m_fd = openAppending(O_WRONLY, create);
    if (m_fd < 0)
        return ioCode(errno, name, kAccessDenied);
    // The length to cut back to; without it no write could be undone.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        const int err = errno;
        abandon();
        return ioCode(err, name, kAccessDenied);
    }
    m_opened = m_good = st.st_size;
    return 0;
}

int OutputFile::openAppending(int access, bool create)
{
    m_created = false;
    const int flags = access | O_APPEND;
    // A file this opening makes is known as such, so that a first piece that
    // fails takes it away again. A dangling link makes O_EXCL fail for ever:
    // after a few rounds its target is made without it.
    for (int tries = 0; create && tries < 4; ++tries) {
        const int fd = openLocked(m_path, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made = openLocked(m_path, flags | O_CREAT | O_EXCL);
        if (made >= 0 || errno != EEXIST) {
            m_created = made >= 0;
            return made;
        }
    }
    return openLocked(m_path, flags | (create ? O_CREAT : 0));
}

QByteArray OutputFile::lineStart(off_t end) const
{
    if (end <= 0)
        return {};
    char last[2] = {};
    const off_t from = end >= 2 ? end - 2 : 0;
    const ssize_t n = ::pread(m_fd, last, size_t(end - from), from);
    if (n <= 0)
        return {};
    if (last[n - 1] == '\n')
        return {};
    // A line end torn between its CR and its LF only lacks the LF.
    if (last[n - 1] == '\r')
        return QByteArrayLiteral("\n");
    return QByteArrayLiteral("\r\n");
}

int OutputFile::write(const QByteArray &piece)
{
    if (m_failed)
        return m_failed;
    // Cut back to the file's end as it is now, under the lock: what another
    // program appended before stays.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return ioCode(errno, m_name, kWriteError);
    m_good = st.st_size;
    const QByteArray out = lineStart(m_good) + piece;
    if (const int err = writeAt(m_fd, out.constData(), out.size(), -1))
        return failWrite(err);
    m_good += off_t(out.size());
    return 0;
}

int OutputFile::failWrite(int err)
{
    // What went out of the piece before the failure is cut off again, and the
    // next piece starts where it would have. A cut-back that fails (an
    // append-only file) leaves the piece torn: the next append starts a line
    // after it.
    if (::ftruncate(m_fd, m_good) == 0)
        ::lseek(m_fd, m_good, SEEK_SET);
    const int code = ioCode(err, m_name, kWriteError);
    if (dropCreated(m_fd))
        m_failed = code;
    return code;
}

int OutputFile::close()
{
    if (m_fd < 0)
        return 0;
    if (m_failed) {
        const int code = m_failed;
        abandon();
        return code;
    }
    return closeAppended();
}

bool OutputFile::dropCreated(int fd)
{
    // Under the lock, so a program waiting for it finds the name gone and
    // makes the file anew.
    struct stat st {};
    if (!m_created || ::fstat(fd, &st) != 0 || st.st_size != 0)
        return false;
    m_created = false;
    return ::unlink(m_path.constData()) == 0;
}

int OutputFile::closeAppended()
{
    // The lock lasts as long as a descriptor of the opening: a copy holds it
    // over the close, so a failed close cuts back before another program
    // appends.
    const int keep = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    int err = 0;
    if (::close(m_fd) != 0 && errno != EINTR)
        err = errno;
    m_fd = -1;
    if (keep >= 0) {
        // What this opening wrote may not have reached the disk. Should the
        // cut-back fail, the next append starts a line after what is left.
        if (err && ::ftruncate(keep, m_opened) == 0)
            dropCreated(keep);
        ::close(keep);
    }
    return err ? ioCode(err, m_name, kWriteError) : 0;
}

void OutputFile::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failed = 0;
    m_created = false;
}

} // namespace fileio
