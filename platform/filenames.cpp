/*
 * Applies one character rule to names that become local file names: a module's name is kept or
 * rejected whole, while code-page bytes are masked with '_'.
 */
#include "filenames.h"

#include "text8.h"

#include <QStringView>

namespace filenames {

bool allowedInName(QChar c)
{
    return c.category() != QChar::Other_Control && !QStringView(u"/\\:*?\"<>|").contains(c);
}

QString plainName(const QString &name)
{
    // With no separator both searches give -1, so the whole name is kept; for "a/b\c" the cut is
    // at 3, which keeps "c".
    const qsizetype cut =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString last = name.mid(cut + 1);
    if (last == QLatin1String(".") || last == QLatin1String(".."))
        return QString();
    for (const QChar c : last) {
        if (!allowedInName(c))
            return QString();
    }
    return last;
}

QByteArray withAllowedCharacters(QByteArray part)
{
    const QString text = text8::toQString(part);
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (!allowedInName(text.at(i)))
            part[i] = '_';
    }
    return part;
}

} // namespace filenames
