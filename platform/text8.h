#pragma once

#include <QByteArray>
#include <QString>

// Bytes on the wire and in files are code page 1252. Convert only where a
// control shows or takes text.
namespace text8 {
QString toQString(const QByteArray &bytes);
// Characters that code page 1252 cannot hold become '?'.
QByteArray fromQString(const QString &text);
} // namespace text8
