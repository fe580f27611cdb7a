#pragma once

#include <QByteArray>
#include <QString>

// Bytes on the wire and in files are code page 1252. Convert only where a
// control shows or takes text.
namespace text8 {
QString toQString(const QByteArray &bytes);
// Characters that code page 1252 cannot hold become '?'.
QByteArray fromQString(const QString &text);
// For showing: a control character (below U+0020), which would break a line
// or show as nothing, becomes U+FFFD, from `from` on. Line feeds stay when
// they separate the lines of what is shown.
void markControls(QString &text, qsizetype from = 0, bool keepLineFeeds = false);
} // namespace text8
