/*
 * Runs pdftotext -bbox on a printed PDF and takes the title, the page count and each word's
 * top-left corner from its HTML output with regular expressions. Coordinates arrive in points.
 * They are scaled to the printer's resolution and then shifted by the printable area's top-left,
 * so they can be compared with the positions the print code used. A run that fails or takes over
 * 30 s gives empty content.
 */
#pragma once

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QVector>

// What a PDF printout holds, read back with pdftotext -bbox: each word with
// its page and its top-left corner in the printer's device units, measured
// from the printable area as the print code places text.
struct PdfWord {
    int page;
    double x;
    double y;
    QString text;
};

struct PdfContent {
    QString title;
    int pages = 0;
    QVector<PdfWord> words;

    // Pages count from 1, since each word takes the number of page tags seen before it.
    QVector<PdfWord> onPage(int page) const
    {
        QVector<PdfWord> out;
        for (const PdfWord &w : words)
            if (w.page == page)
                out << w;
        return out;
    }
    // The first word with exactly this text. The pointer is valid only while words is unchanged.
    const PdfWord *find(const QString &text) const
    {
        for (const PdfWord &w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    }
};

inline PdfContent readPdf(const QString &file, const QPageLayout &layout, int resolution)
{
    PdfContent content;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return content;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // PDF points are 1/72 inch, so at 600 dpi xMin 72 becomes 600 device units before the
    // printable area's left edge is taken off.
    const double scale = resolution / 72.0;
    const QPoint origin = layout.paintRectPixels(resolution).topLeft();

    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    const auto t = title.match(html);
    if (t.hasMatch())
        content.title = t.captured(1);
    // One pattern matches both page tags and words, so they are met in document order and each
    // word gets the page count so far.
    static const QRegularExpression token(QStringLiteral(
        "<page |<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\"[^>]*>([^<]*)</word>"));
    auto it = token.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++content.pages;
            continue;
        }
        content.words << PdfWord{content.pages, m.captured(1).toDouble() * scale - origin.x(),
                                 m.captured(2).toDouble() * scale - origin.y(), m.captured(3)};
    }
    return content;
}

inline PdfContent readPdf(const QString &file, const QPrinter &printer)
{
    return readPdf(file, printer.pageLayout(), printer.resolution());
}
