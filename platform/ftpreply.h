#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One reply of an FTP server: its three-digit code and its lines as sent
// (without CR LF). A multi-line reply ("220-..." up to "220 ...") keeps all.
struct FtpReply {
    int code = 0;
    QList<QByteArray> lines;

    // What the client makes of a reply code: every threshold it applies.
    // 1yz: the command goes on; its final reply follows.
    bool isPreliminary() const { return code >= 100 && code < 200; }
    // 2yz: done (PORT, and the final reply of a transfer).
    bool isPositive() const { return code >= 200 && code < 300; }
    // 331 to USER: PASS follows.
    bool asksForPassword() const { return code == 331; }
    // To USER or PASS: from 401 on the log-in is refused (400 is not).
    bool refusesLogin() const { return code >= 401; }
    // To the greeting, DELE and RNTO: from 400 on the command failed.
    bool isRefusal() const { return code >= 400; }
    // To RNFR: 350 or 351 lets RNTO follow, anything else ends the rename.
    bool letsRenameFollow() const { return code == 350 || code == 351; }
    // To QUIT: from 301 on it raises, after the connection is closed.
    bool refusesQuit() const { return code >= 301; }
    // The server's own words, for error messages: the lines joined by LF.
    QString text() const;
};

// Cuts the control connection's byte stream into replies. Bytes go in as
// they arrive; complete replies come out in order. A device we don't control
// may send anything, so lines and replies are bounded, and a line that cannot
// start a reply is an error instead of a guess.
class FtpReplyParser {
public:
    static constexpr int kMaxLineLength = 8192;
    static constexpr int kMaxReplyLines = 1000;

    // Takes the next bytes; returns false (and sets errorString) when the
    // stream breaks the reply grammar. After an error the parser stays failed.
    bool feed(const QByteArray &bytes);

    bool hasReply() const { return !m_ready.isEmpty(); }
    FtpReply takeReply() { return m_ready.takeFirst(); }
    // Number of complete lines seen so far (each one restarts a reply wait).
    qint64 linesSeen() const { return m_linesSeen; }
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void clear();

private:
    bool takeLine(QByteArray line);

    QByteArray m_pending;
    FtpReply m_current;
    bool m_inMultiLine = false;
    QList<FtpReply> m_ready;
    qint64 m_linesSeen = 0;
    QString m_error;
};
