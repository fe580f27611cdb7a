#include "fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

int openFile(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A name beside the target that no one else uses; hidden, so that no folder
// listing shows a replacement under way.
QByteArray besideName(const QFileInfo &target)
{
    const quint32 tag = QRandomGenerator::global()->generate() & 0xFFFFFF;
    return native(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                  QLatin1Char('.') + QString::number(tag, 16) + QLatin1String(".tmp"));
}

} // namespace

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

int OutputFile::replace(const QString &name)
{
    abandon();
    m_name = name;
    // A link goes on naming the file it names: that file is replaced.
    QFileInfo target(name);
    if (target.isSymLink())
        target.setFile(target.exists() ? target.canonicalFilePath() : target.symLinkTarget());
    const QByteArray targetPath = native(target.filePath());

    struct stat st {};
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return kAccessDenied;
        if (!S_ISREG(st.st_mode))
            return openInPlace(targetPath);
        // Only a file that may be written may be replaced.
        const int probe = openFile(targetPath, O_WRONLY);
        if (probe < 0)
            return ioCode(errno, name, kAccessDenied);
        ::close(probe);
    }

    int err = EEXIST;
    for (int tries = 0; tries < 16 && err == EEXIST; ++tries) {
        m_path = besideName(target);
        m_fd = openFile(m_path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        err = m_fd < 0 ? errno : 0;
    }
    if (m_fd < 0) {
        if (exists && (err == EACCES || err == EPERM))
            return openInPlace(targetPath);
        return ioCode(err, name, kAccessDenied);
    }
    if (exists) {
        // The replacement keeps the file's rights and, where allowed, its owner.
        [[maybe_unused]] const int moded = ::fchmod(m_fd, st.st_mode & 07777);
        [[maybe_unused]] const int owned = ::fchown(m_fd, st.st_uid, st.st_gid);
    }
    m_target = targetPath;
    m_replacing = exists;
    m_opened = m_good = 0;
    return 0;
}

int OutputFile::openInPlace(const QByteArray &path)
{
    m_path = path;
    m_fd = openFile(m_path, O_WRONLY | O_TRUNC);
    if (m_fd < 0)
        return ioCode(errno, m_name, kAccessDenied);
    m_opened = m_good = 0;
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
    if (m_failed)
        return m_failed;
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
    const int code = ioCode(err, m_name, kWriteError);
    if (!m_target.isEmpty())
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
    int err = 0;
    // A replacement is on disk before it takes the place of an old file, so
    // that a crash leaves the one or the other. A new file has none to lose.
    if (m_replacing && ::fsync(m_fd) != 0 && errno != EINVAL)
        err = errno;
    if (::close(m_fd) != 0 && errno != EINTR && !err)
        err = errno;
    m_fd = -1;
    if (!m_target.isEmpty()) {
        if (!err && ::rename(m_path.constData(), m_target.constData()) != 0)
            err = errno;
        if (err)
            ::unlink(m_path.constData());
        m_target.clear();
    } else if (err) {
        // What this opening wrote may not have reached the disk.
        [[maybe_unused]] const int cut = ::truncate(m_path.constData(), m_opened);
    }
    return err ? ioCode(err, m_name, kWriteError) : 0;
}

void OutputFile::abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        if (!m_target.isEmpty())
            ::unlink(m_path.constData());
    }
    m_fd = -1;
    m_target.clear();
    m_failed = 0;
    m_replacing = false;
}

} // namespace fileio
