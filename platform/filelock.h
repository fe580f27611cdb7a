#pragma once

#include <QByteArray>

#include <chrono>
#include <sys/types.h>

// Advisory locks that keep programs sharing a file (two read-outs into one
// monthly file, several service tools on one address pool) from cutting into
// each other's work. Every program that changes such a file takes the lock
// first; the lock is an flock on the open file, so it ends with the last
// descriptor of that opening, also when the program dies.
namespace fileio {

// How long a program waits for another one's lock. The lock is held for one
// record or one check-and-rewrite, milliseconds; a holder that keeps it this
// long is stuck (a stopped process, a dead share), and the writer gets an
// error instead of hanging with it.
inline constexpr std::chrono::milliseconds kLockWait{10000};

// Opens path with flags (as open(2) takes them, O_CLOEXEC added) and takes an
// exclusive lock on the file it names. A file replaced by a rename while the
// lock was awaited is no longer the file at path: the lock is then taken
// anew on the file path names now. Returns the descriptor; closing it ends
// the lock. On a file system that has no locks the file is opened without
// one. On failure -1 with errno set: the open's own error, or EWOULDBLOCK
// when another one held the lock for longer than wait.
int openLocked(const QByteArray &path, int flags, mode_t mode = 0666,
               std::chrono::milliseconds wait = kLockWait);

// A descriptor from openLocked, closed (and so unlocked) with the object.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // 0, or the errno of openLocked.
    int open(const QByteArray &path, int flags, mode_t mode = 0666,
             std::chrono::milliseconds wait = kLockWait);
    void close();
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace fileio
