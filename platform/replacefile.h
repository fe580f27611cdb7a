#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// A file's new content, put in place of the old one only once it is complete
// and on disk. Every program writing a file that others may share goes
// through here: a rewrite, a download.
//
// The content is gathered in a temporary file: beside the file where the
// folder allows it, else in the system's temporary folder. Unnamed where the
// file system can (O_TMPFILE), so a crash leaves nothing behind; else under a
// short name of fixed length, so any name the folder takes works.
//
// At commit() the new file takes the old one's place by a rename only when
// the result is the same file for everyone: it has the old file's owner,
// group and rights, the old file has no other name, and the folder allows
// the rename. Otherwise the content is written into the old file from its
// start and the file cut to its new length at the end; a failure on the way
// writes the old bytes back. A link is followed; the file it names is
// replaced and the link stays.
//
// Each call returns 0 or a runtime error number (fileio.h).
namespace fileio {

class Replacement {
public:
    Replacement() = default;
    ~Replacement() { abandon(); }
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    int open(const QString &name);
    // A failed write sticks: the content is never put in place.
    int write(const QByteArray &piece);
    int commit();
    // Drops the new content; the old file stays as it was.
    void abandon();
    bool isOpen() const { return m_fd >= 0; }
    // The system's cause of the last failure, for a message.
    QString errorText() const;

private:
    int fail(int err, int fallback);
    int stage(const QByteArray &folder);
    bool takeOwnersPlace();
    int linkBeside(QByteArray *named);
    int putByRename();
    int putInPlace();
    int putNew();

    QString m_name;       // as the caller gave it, for the cause of an error
    QByteArray m_target;  // the file replaced, links followed
    QByteArray m_staged;  // the temporary file's name while it has one
    struct stat m_old {}; // the file replaced, when m_exists
    bool m_exists = false;
    bool m_beside = false; // the temporary file is in the target's folder
    bool m_direct = false; // no regular file (a device): written as it comes
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_writtenBack = 0;
    int m_failed = 0;
    int m_err = 0;
};

} // namespace fileio
