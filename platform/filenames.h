#pragma once

#include <QByteArray>
#include <QString>

// Names that come from the module or a record become file names on the PC.
// One rule decides which characters such a name may hold, wherever it is made.
namespace filenames {

// A file name on the PC holds no control character, no folder separator of
// either system, and none of the characters that Windows reserves (a colon
// would name a drive or a stream).
bool allowedInName(QChar c);

// The name under which a file the module names is stored locally: its last
// path component, either separator, so it stays in the folder it is stored
// in. Empty when that is no usable name: empty, "." or "..", or holding a
// character that is not allowed.
QString plainName(const QString &name);

// Code page 1252 bytes with every character that is not allowed as '_'.
QByteArray withAllowedCharacters(QByteArray part);

} // namespace filenames
