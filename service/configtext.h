#pragma once

#include <QString>
#include <QStringList>

// The configuration file as the text area holds it.
namespace configtext {

// The lines of the text area's raw text, which marks line breaks with
// paragraph (U+2029) and line (U+2028) separators, or line feeds. Every other
// character stays in its line. An empty text has no line, and the empty line
// after a final line break is not counted.
QStringList lines(const QString &rawText);

} // namespace configtext
