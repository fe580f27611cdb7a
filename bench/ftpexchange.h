#pragma once

#include "ftpclient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// One exchange as a window runs it: connect and log in, at most one
// operation, QUIT answered. bench_ftp times it inside its own warm process;
// the ftpexchange program runs one and exits, so it can be timed as a whole
// process, the way curl's run is.
namespace ftpexchange {

enum class Kind { LogIn, Get, Put, List };

struct Request {
    QString host;
    quint16 port = 0;
    Kind kind = Kind::LogIn;
    QString remote; // Get, Put
    QString local;  // Get: the file written; Put: the file sent
};

// Raises PlatformError; each listed name goes to onName.
inline void run(const Request &request,
                const std::function<void(const QByteArray &)> &onName = nullptr)
{
    FtpClient client;
    client.Host = request.host;
    client.Port = request.port;
    client.TimeOut = std::chrono::milliseconds(5000);
    client.UserID = QStringLiteral("A");
    client.Password = QStringLiteral("RUR");
    if (onName)
        QObject::connect(&client, &FtpClient::listItem, onName);
    client.connectAndLogin();
    switch (request.kind) {
    case Kind::LogIn:
        break;
    case Kind::Get:
        client.download(request.remote, request.local);
        break;
    case Kind::Put:
        client.upload(request.local, request.remote);
        break;
    case Kind::List:
        client.nameList();
        break;
    }
    client.quit();
}

// The program's command line: HOST PORT login | get REMOTE LOCAL | put LOCAL
// REMOTE | nlst.
inline QStringList arguments(const Request &request)
{
    QStringList args{request.host, QString::number(request.port)};
    switch (request.kind) {
    case Kind::LogIn:
        return args << QStringLiteral("login");
    case Kind::Get:
        return args << QStringLiteral("get") << request.remote << request.local;
    case Kind::Put:
        return args << QStringLiteral("put") << request.local << request.remote;
    case Kind::List:
        return args << QStringLiteral("nlst");
    }
    return args;
}

inline std::optional<Request> parse(const QStringList &args)
{
    if (args.size() < 3)
        return std::nullopt;
    Request request;
    request.host = args.at(0);
    bool ok = false;
    request.port = args.at(1).toUShort(&ok);
    const QString &verb = args.at(2);
    if (!ok)
        return std::nullopt;
    if (verb == QLatin1String("login") && args.size() == 3)
        request.kind = Kind::LogIn;
    else if (verb == QLatin1String("nlst") && args.size() == 3)
        request.kind = Kind::List;
    else if (verb == QLatin1String("get") && args.size() == 5)
        request = {request.host, request.port, Kind::Get, args.at(3), args.at(4)};
    else if (verb == QLatin1String("put") && args.size() == 5)
        request = {request.host, request.port, Kind::Put, args.at(4), args.at(3)};
    else
        return std::nullopt;
    return request;
}

} // namespace ftpexchange
