#pragma once

// Whole files in and out for the test suites, and text in the CR LF lines the
// programs write.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>

// The file's bytes; "<missing>" when it can't be read, so a comparison says so.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file holds exactly these bytes afterwards; the test fails when it can't.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Each line followed by CR LF.
inline QByteArray lines(const QList<QByteArray> &each)
{
    QByteArray out;
    for (const QByteArray &line : each)
        out += line + "\r\n";
    return out;
}
