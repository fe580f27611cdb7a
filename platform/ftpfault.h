#pragma once

#include "ftpreply.h"

#include <QString>

// How one step of an FTP operation failed. Thrown inside the client only;
// FtpClient turns it into its events and a PlatformError.
struct FtpFault {
    enum class Kind { Failed, SocketError };
    Kind kind = Kind::Failed;
    QString message;
    int code = 0;         // the server's reply code, when the server said no
    int socketError = -1; // QAbstractSocket::SocketError, for Kind::SocketError

    static FtpFault failed(const QString &message) { return {Kind::Failed, message}; }
    static FtpFault refused(const FtpReply &reply)
    {
        return {Kind::Failed, reply.text(), reply.code};
    }
};
