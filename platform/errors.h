#pragma once

#include <QString>
#include <exception>

// The one error type every platform piece raises. Handlers let it escape; the
// guard (guard.h) catches it at the event boundary and shows the error box.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString message, int code = 0)
        : m_message(std::move(message))
        , m_code(code)
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    int code() const { return m_code; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    int m_code;
    QByteArray m_utf8;
};

// The platform's I/O error: carries the runtime error number (fileio::IoError)
// and its text.
class InOutError : public PlatformError {
public:
    InOutError(int code, const QString &text)
        : PlatformError(text, code)
    {
    }
};
