#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

// The room a button's picture takes beside its caption, as the style lays it
// out: what the picture adds to the size hint of a button whose caption is
// long enough that no minimum width hides it.
inline int pictureRoom(const QPushButton *button)
{
    QPushButton probe(QStringLiteral("a caption longer than any minimum width of a button"));
    probe.setStyle(button->style());
    probe.setFont(button->font());
    const int bare = probe.sizeHint().width();
    probe.setIcon(button->icon());
    probe.setIconSize(button->iconSize());
    return probe.sizeHint().width() - bare;
}

// The texts that a window's labels, buttons, check boxes and group box titles
// cut: each text measured in its control's font against the room the style
// gives it there, as "text: needs n, has m". Measure a shown window: labels
// placed without a size take theirs when shown.
inline QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    const auto check = [&cut](const QString &text, int needs, int has) {
        if (needs > has)
            cut << QStringLiteral("%1: needs %2, has %3").arg(text).arg(needs).arg(has);
    };
    for (const QWidget *w : window->findChildren<const QWidget *>()) {
        const QFontMetrics fm = w->fontMetrics();
        QStyle *style = w->style();
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (!label->text().isEmpty())
                check(label->text(), fm.horizontalAdvance(label->text()),
                      label->contentsRect().width() - 2 * label->margin());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            QStyle::SubElement room = QStyle::SE_PushButtonContents;
            if (qobject_cast<const QCheckBox *>(button))
                room = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<const QRadioButton *>(button))
                room = QStyle::SE_RadioButtonContents;
            else if (const auto *push = qobject_cast<const QPushButton *>(button)) {
                if (push->autoDefault())
                    option.features |= QStyleOptionButton::AutoDefaultButton;
            }
            int needs = fm.size(Qt::TextShowMnemonic, button->text()).width();
            if (room == QStyle::SE_PushButtonContents && !button->icon().isNull())
                needs += pictureRoom(static_cast<const QPushButton *>(button));
            check(button->text(), needs, style->subElementRect(room, &option, button).width());
        } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
            if (group->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, group);
            check(group->title(), fm.horizontalAdvance(group->title()),
                  group->width() - title.left());
        }
    }
    return cut;
}

// Labels, buttons, check boxes and group boxes of a window that run into a
// control beside them, as "text / other".
inline QStringList overlappingTexts(const QWidget *window)
{
    QStringList overlaps;
    const auto caption = [](const QWidget *w) {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            return button->text();
        if (const auto *group = qobject_cast<const QGroupBox *>(w))
            return group->title();
        return QString();
    };
    for (const QWidget *w : window->findChildren<const QWidget *>()) {
        const QString text = caption(w);
        if (text.isEmpty() || w->isHidden())
            continue;
        for (const QObject *o : w->parent()->children()) {
            const auto *other = qobject_cast<const QWidget *>(o);
            if (other && other != w && !other->isWindow() && !other->isHidden() &&
                other->geometry().intersects(w->geometry()))
                overlaps << text + QStringLiteral(" / ") +
                                (caption(other).isEmpty()
                                     ? QString::fromLatin1(other->metaObject()->className())
                                     : caption(other));
        }
    }
    return overlaps;
}

// Shows a window without its show and activation handlers (its signals
// blocked), lists the texts that are cut or run into a neighbour, and hides
// it again.
inline QStringList textFaultsWhenShown(QWidget *window)
{
    window->blockSignals(true);
    window->show();
    const QStringList faults = cutTexts(window) + overlappingTexts(window);
    window->hide();
    window->blockSignals(false);
    return faults;
}
