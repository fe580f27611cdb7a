#pragma once

#include <QByteArray>
#include <QFile>
#include <functional>

// Where the bytes of a transfer from the server go. Both throw FtpFault.
class FtpReceiver {
public:
    virtual ~FtpReceiver() = default;
    virtual void take(const QByteArray &bytes) = 0;
    // The transfer completed.
    virtual void finish() = 0;
};

// A download's local file, created or emptied only once the first bytes are
// there (or at the end, for an empty file): a refused RETR leaves an existing
// file as it was, and a broken transfer leaves what arrived.
class FtpFileReceiver : public FtpReceiver {
public:
    explicit FtpFileReceiver(const QString &path) : m_file(path) {}
    void take(const QByteArray &bytes) override;
    void finish() override;

private:
    void open();

    QFile m_file;
};

// A name listing: each complete line is handed on as soon as it is there,
// without its CR and LF.
class FtpLineReceiver : public FtpReceiver {
public:
    static constexpr int kMaxLine = 64 * 1024;

    explicit FtpLineReceiver(std::function<void(const QByteArray &)> hand) : m_hand(std::move(hand))
    {
    }
    void take(const QByteArray &bytes) override;
    void finish() override;

private:
    void hand(QByteArray line);

    std::function<void(const QByteArray &)> m_hand;
    QByteArray m_pending;
};
