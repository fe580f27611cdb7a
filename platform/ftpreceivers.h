#pragma once

#include "replacefile.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Where the bytes of a transfer from the server go. Both throw FtpFault.
class FtpReceiver {
public:
    virtual ~FtpReceiver() = default;
    virtual void take(const QByteArray &bytes) = 0;
    // The transfer completed.
    virtual void finish() = 0;
};

// A download's local file. The bytes gather in a temporary file (made once
// the first bytes are there, or at the end for an empty file), which is put
// in the file's place only when the transfer completed and every byte is
// written, by the one rule for replacing a file (fileio::Replacement). A
// refused RETR, a broken or stalled transfer and a failed write leave an
// existing file as it was; the temporary file goes with the receiver.
class FtpFileReceiver : public FtpReceiver {
public:
    explicit FtpFileReceiver(const QString &path)
        : m_path(path)
    {
    }
    void take(const QByteArray &bytes) override;
    void finish() override;

private:
    void open();
    [[noreturn]] void fail(const QString &what) const;

    QString m_path;
    fileio::Replacement m_file;
};

// A name listing: each complete line is handed on as soon as it is there,
// without its CR and LF.
class FtpLineReceiver : public FtpReceiver {
public:
    static constexpr int kMaxLine = 64 * 1024;

    explicit FtpLineReceiver(std::function<void(const QByteArray &)> hand)
        : m_hand(std::move(hand))
    {
    }
    void take(const QByteArray &bytes) override;
    void finish() override;

private:
    void hand(QByteArray line);

    std::function<void(const QByteArray &)> m_hand;
    QByteArray m_pending;
};
