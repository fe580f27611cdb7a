#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QMetaType>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <QWidget>

// How a control is designed to look: the colour of one palette role, its font
// (family, size in points or pixels, weight) and, for an entry field, how many
// characters typing leaves in it. What is left at its default is not checked.
struct DesignedLook {
    DesignedLook() = default;
    DesignedLook(QPalette::ColorRole role, const QColor &colour, const QString &family, int points,
                 int pixels, bool bold, int typed = -1)
        : role(role)
        , colour(colour)
        , family(family)
        , points(points)
        , pixels(pixels)
        , bold(bold)
        , typed(typed)
    {
    }

    QPalette::ColorRole role = QPalette::Text;
    QColor colour;
    QString family;
    int points = 0;
    int pixels = 0;
    bool bold = false;
    int typed = -1;
};
Q_DECLARE_METATYPE(DesignedLook)

// The text colour of the entry fields, lists and status lines of both programs.
inline const QColor kNavy(0, 0, 128);

// Shows a window and hides it again with its signals held back, so that the
// fonts it takes as it is first shown are in place and no show or activation
// handler runs.
inline void showQuietly(QWidget *window)
{
    const bool blocked = window->blockSignals(true);
    window->show();
    window->hide();
    window->blockSignals(blocked);
}

// Where a control differs from its design once its window has been shown,
// as text; empty when it does not. Typing goes into an emptied field whose
// text is put back afterwards.
inline QStringList lookFaultsWhenShown(QWidget *control, const DesignedLook &look)
{
    showQuietly(control->window());
    QStringList faults;
    const auto differs = [&faults](const char *what, const QString &is, const QString &designed) {
        if (is != designed)
            faults << QStringLiteral("%1 %2, designed %3").arg(QLatin1String(what), is, designed);
    };
    if (look.colour.isValid())
        differs("colour", control->palette().color(look.role).name(), look.colour.name());
    const QFont font = control->font();
    if (!look.family.isEmpty())
        differs("family", font.family(), look.family);
    if (look.points)
        differs("points", QString::number(font.pointSize()), QString::number(look.points));
    if (look.pixels)
        differs("pixels", QString::number(font.pixelSize()), QString::number(look.pixels));
    differs("bold", QString::number(font.bold()), QString::number(look.bold));
    if (look.typed >= 0) {
        auto *edit = qobject_cast<QLineEdit *>(control);
        if (!edit)
            return faults << QStringLiteral("no entry field to type into");
        const QString kept = edit->text();
        edit->clear();
        QTest::keyClicks(edit, QString(look.typed + 5, QLatin1Char('7')));
        differs("typed", QString::number(edit->text().size()), QString::number(look.typed));
        edit->setText(kept);
    }
    return faults;
}
