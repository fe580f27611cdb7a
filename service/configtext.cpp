#include "configtext.h"

namespace configtext {

QStringList lines(const QString &rawText)
{
    QString text = rawText;
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    if (text.isEmpty())
        return {};
    QStringList result = text.split(QLatin1Char('\n'));
    // After a final line break the caret waits on an empty line that is no
    // line of the file; otherwise each Enter at the end would add one.
    if (text.endsWith(QLatin1Char('\n')))
        result.removeLast();
    return result;
}

} // namespace configtext
