#pragma once

#include <QByteArray>
#include <QString>

#include <sys/resource.h>
#include <sys/types.h>

// Real file-system faults for tests, without hardware: a tiny tmpfs that
// fills up, a read-only mount, a file-size limit, a user without root's
// rights. Mounting needs root, as the suites have it in their own network
// namespace. The first mount moves the calling thread (a test's main thread)
// into a mount namespace of its own with private propagation, so no mount
// ever reaches the host and all of them vanish with the process.
namespace faultfs {

// A tmpfs mounted over an existing folder for the object's lifetime; what
// the folder held is out of sight meanwhile.
class TinyFs {
public:
    // options as mount(8) takes them for tmpfs: "size=16k", "nr_inodes=4".
    explicit TinyFs(const QString &folder, const QByteArray &options = "size=64k");
    ~TinyFs();
    TinyFs(const TinyFs &) = delete;
    TinyFs &operator=(const TinyFs &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_folder; }

    // Takes every free block (and one inode) with a filler file: after it a
    // write that needs a new block fails with ENOSPC, one that fits into a
    // block a file already has goes through. freeSpace() removes the filler.
    bool fill();
    void freeSpace();
    // Remounts the file system read-only (EROFS) or writable again.
    bool setReadOnly(bool readOnly);

private:
    QString m_folder;
    QByteArray m_options;
    QString m_error;
    bool m_mounted = false;
};

// RLIMIT_FSIZE for the object's lifetime, with SIGXFSZ ignored as every
// program ignores it: a write past the limit is cut short there, the next one
// fails with EFBIG. Whether a program does ignore it needs a process that
// starts with the signal at its default.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// For the object's lifetime the calling thread meets the file system as an
// ordinary user (uid and gid 65534) without root's rights: EACCES where the
// rights say no.
class AsUser {
public:
    AsUser();
    ~AsUser();
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;
};

} // namespace faultfs
