#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The file calls under TextFile, made on the system's own calls so that a
// failure shows at the call that caused it and its cause is known. Each
// returns 0 or a runtime error number (see TextFile).
namespace fileio {

// The platform's runtime error numbers, which InOutError carries; 0 is success.
enum IoError : int {
    kFileNotFound = 2,
    kPathNotFound = 3, // a folder on the way is missing
    kTooManyOpenFiles = 4,
    kAccessDenied = 5, // rights, a read-only file system
    kReadError = 100,
    kWriteError = 101, // also a full disk or a size limit
    kFileNotOpen = 103,
    kNotOpenForInput = 104,
    kNotOpenForOutput = 105,
    kInvalidNumericInput = 106,
};

// The error's text in the platform's German texts; for an error of the file
// itself (not found, no access, read or write failed) followed by ": name".
QString ioErrorMessage(int code, const QString &name);

// The runtime error number for the system error err of an operation on the
// file name; fallback when the cause has no number of its own.
[[nodiscard]] int ioCode(int err, const QString &name, int fallback);

// The whole file. An error leaves data empty.
[[nodiscard]] int readAll(const QString &name, QByteArray *data);

// open(2), closed on exec and retried when a signal interrupts it.
int openFile(const QByteArray &path, int flags, mode_t mode = 0);

// All n bytes at the offset at, or where the file stands when at is -1 (a
// device, an append); 0 or the system error (ENOSPC when nothing more goes).
[[nodiscard]] int writeAt(int fd, const char *p, qint64 n, off_t at);

// A file-size limit (ulimit -f) then fails the write with EFBIG,
// which is the write error, instead of ending the program with SIGXFSZ.
// Every program calls it first thing.
void keepFileSizeLimitAWriteError();

// A file appended to in whole pieces: a write that fails is cut back out of
// the file, so the file ends with the last piece written whole. A new
// content for a file goes through Replacement (replacefile.h).
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The pieces go at the end of the file name, which create makes when it
    // is missing (never by replacing one: another program may be appending to
    // it). The file stays locked (filelock.h) until it is closed, so that
    // programs sharing it append one after the other and each cuts back only
    // what it wrote. A file that does not end with a line end (torn by a
    // crash) gets one before the first piece: the torn piece stays a line of
    // its own, and the new piece starts a line.
    [[nodiscard]] int append(const QString &name, bool create = false);
    [[nodiscard]] int write(const QByteArray &piece);
    // A close that fails cuts the file back to its length at the opening.
    [[nodiscard]] int close();
    // Closes without a word: appended pieces stay. Every opening starts with it.
    void abandon();
    bool isOpen() const { return m_fd >= 0; }

private:
    [[nodiscard]] int failWrite(int err);
    [[nodiscard]] int openAppending(int access, bool create);
    // Takes away the file this opening made while it is still empty.
    bool dropCreated(int fd);
    [[nodiscard]] int closeAppended();
    // What an appended piece needs before it so that it starts a line.
    QByteArray lineStart(off_t end) const;

    QString m_name;    // as the caller gave it, for the cause of an error
    QByteArray m_path; // the file being written
    int m_fd = -1;
    off_t m_opened = 0;     // length at the opening
    off_t m_good = 0;       // length after the last whole piece
    int m_failed = 0;       // the file this opening made is gone: no piece goes out
    bool m_created = false; // the appending made the file
};

} // namespace fileio
