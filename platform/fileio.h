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

// A file written in whole pieces: a write that fails is cut back out of the
// file, so the file ends with the last piece written whole.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The pieces go into a new file beside name, which takes its place at
    // close(); until then an existing file stays as it was, and after a failed
    // write it stays so. Where no file can be made beside it (a folder the
    // user may not write, a device), name itself is truncated and written.
    [[nodiscard]] int replace(const QString &name);
    // The pieces go at the end of the existing file name.
    [[nodiscard]] int append(const QString &name);
    [[nodiscard]] int write(const QByteArray &piece);
    // A close that fails cuts the file back to its length at the opening.
    [[nodiscard]] int close();
    // Closes without a word: appended pieces stay, a replacement is dropped.
    // Every opening starts with it.
    void abandon();
    bool isOpen() const { return m_fd >= 0; }

private:
    [[nodiscard]] int openInPlace(const QByteArray &path);
    [[nodiscard]] int failWrite(int err);

    QString m_name;      // as the caller gave it, for the cause of an error
    QByteArray m_path;   // the file being written
    QByteArray m_target; // the file a replacement takes the place of; empty when in place
    int m_fd = -1;
    off_t m_opened = 0;       // length at the opening
    off_t m_good = 0;         // length after the last whole piece
    int m_failed = 0;         // a replacement's failed write: it never takes the place
    bool m_replacing = false; // a replacement of an existing file
};

} // namespace fileio
