/*
 * Builds the test file-system faults from Linux system calls: a private mount namespace entered
 * once per process, a tmpfs mounted over a folder that can be filled or remounted, a lowered
 * file-size limit with SIGXFSZ ignored, and a per-thread switch of the file-system identity. Each
 * class undoes its change in its destructor. TinyFs keeps its first failure as text in m_error and
 * stops there; callers check isValid().
 */
#include "faultfs.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

namespace faultfs {

namespace {

constexpr char kFiller[] = "/.filler";

QString systemError(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(err)));
}

// Once per process; what failed, or empty.
QString enterPrivateMounts()
{
    // A function-local static set by a lambda runs unshare and the propagation change only once,
    // even across threads, and keeps their outcome for every later call.
    static const QString error = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return systemError("unshare(CLONE_NEWNS)", errno);
        // Without this the mounts below would propagate to the host's namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return systemError("private propagation", errno);
        return QString();
    }();
    return error;
}

} // namespace

TinyFs::TinyFs(const QString &folder, const QByteArray &options)
    : m_folder(folder)
    , m_options(options)
{
    // Every TinyFs after the first gets the cached result, so a failed unshare fails every later
    // TinyFs in the process too.
    m_error = enterPrivateMounts();
    if (!m_error.isEmpty())
        return;
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) !=
        0) {
        m_error = systemError("mount tmpfs", errno);
        return;
    }
    // Only a mount that succeeded is undone by the destructor.
    m_mounted = true;
}

TinyFs::~TinyFs()
{
    // MNT_DETACH unmounts lazily, so files still open in the folder don't make the unmount fail.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool TinyFs::fill()
{
    const QByteArray path = QFile::encodeName(m_folder + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ENOSPC;
    // Whole blocks first, then byte by byte into what the last one left.
    const QByteArray block(4096, 'f');
    int err = 0;
    // The first pass writes 4096-byte blocks until a write fails; the second writes single bytes
    // into whatever the last block left. err keeps the errno of the last failed write.
    for (qsizetype chunk : {block.size(), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(chunk)) > 0) {
        }
        err = errno;
    }
    ::close(fd);
    return err == ENOSPC;
}

void TinyFs::freeSpace()
{
    ::unlink(QFile::encodeName(m_folder + QLatin1String(kFiller)).constData());
}

bool TinyFs::setReadOnly(bool readOnly)
{
    // The remount passes the mount's own options again, so the size and inode limits stay as they
    // were.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags,
                   m_options.constData()) == 0;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Ignored, so a write past the limit returns an error instead of ending the process. The old
    // handler is kept for the destructor.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

constexpr uid_t kNobody = 65534;

AsUser::AsUser()
{
    // Per thread; leaving fsuid 0 also drops the capabilities that override rights.
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
}

// Puts back identity 0, uid first, in the reverse order of the constructor.
AsUser::~AsUser()
{
    ::setfsuid(0);
    ::setfsgid(0);
}

} // namespace faultfs
