#pragma once

#include "fileio.h"
#include "replacefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Pascal-style text file: 8-bit lines ending in LF or CR LF, Ctrl-Z ends the
// file, integers read with the Val rules, lines written with CR LF. Every
// failure raises InOutError with the runtime error number of its cause
// (fileio::IoError).
// A line is written whole or not at all: a write that fails leaves the file
// as it was before that line.
class TextFile {
public:
    explicit TextFile(const QString &name = {});
    ~TextFile();
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;

    // Binds the variable to a file name. A file left open is dropped as the
    // destructor drops it.
    void assign(const QString &name);
    QString name() const { return m_name; }

    void reset(); // open for reading (missing file: kFileNotFound)
    // Open for writing a new content. An existing file stays as it was until
    // close() puts the new content in its place (fileio::Replacement), and for
    // good once a write failed.
    void rewrite();
    // Open for appending (missing file: kFileNotFound). Programs sharing the file
    // append one after the other; a line always starts a line of the file.
    void append();
    // The same, creating the file when it is missing.
    void appendCreating();
    // Ends the writing; a failure here leaves the file as it was before the
    // opening. Closing a closed file raises kFileNotOpen. Without close() (an error
    // raised on the way), appended lines stay and a rewrite leaves the old file.
    void close();
    bool isOpen() const { return m_mode != Mode::Closed; }

    // True at the end of the file or at a Ctrl-Z.
    bool eof();
    // The text up to the line end, at most maxLen characters (-1: all); the
    // rest of the line and its end are skipped. At the end of the file: empty.
    QByteArray readLine(int maxLen = -1);
    // The same line without a copy; it stays valid until the file is read
    // again, closed or bound to another name.
    QByteArrayView readLineView(int maxLen = -1);
    // Val rules: characters 0-32 (line ends included) skipped, then at most 32
    // characters up to the next one of 0-32; at the end of the file 0. Leaves
    // the rest of the line unread (readLn skips it).
    qint32 readInteger();
    // Skips to the start of the next line.
    void readLn();

    void writeLine(const QByteArray &line); // line + CR LF

    static bool exists(const QString &name);

private:
    enum class Mode { Closed, Input, Append, Replace };

    // Closes without a word, as the destructor does.
    void drop();
    void prepareOpen();
    void openForAppend(bool create);
    void requireInput();
    [[noreturn]] void raise(int code) const;

    QString m_name;
    Mode m_mode = Mode::Closed;
    fileio::OutputFile m_out;
    fileio::Replacement m_new;
    QByteArray m_data; // input: the whole file up to its first Ctrl-Z
    qsizetype m_pos = 0;
};

// Pascal's Val for a 32-bit integer: optional sign, decimal digits, or
// hexadecimal after "$", "x", "X", "0x" or "0X". Nothing else, nothing empty,
// nothing beyond 32 bits. Returns false when the text is no number.
bool pascalVal(const QByteArray &text, qint32 *value);
