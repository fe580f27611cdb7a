#pragma once

// Whole files in and out for the test suites, and text in the CR LF lines the
// programs write.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The file's bytes; "<missing>" when it can't be read, so a comparison says so.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file holds exactly these bytes afterwards; false, saying why, when it
// can't. A test checks it: QVERIFY(writeFile(...)).
[[nodiscard]] inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush())
        return true;
    qWarning("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return false;
}

// Each line followed by CR LF.
inline QByteArray lines(const QList<QByteArray> &each)
{
    QByteArray out;
    for (const QByteArray &line : each)
        out += line + "\r\n";
    return out;
}
