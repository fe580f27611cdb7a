#pragma once

#include <QObject>

// Base of the FTP client's two channels: each tells the client's wait that
// something happened (a reply line, a connection, data, an error), so the
// wait wakes up, looks, and starts its time-out afresh.
class FtpActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activity();
};
