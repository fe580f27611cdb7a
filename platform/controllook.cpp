#include "controllook.h"

#include "form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

void setNavyText(QWidget *widget, const QFont &font, QPalette::ColorRole role)
{
    setFontWhenShown(widget, font);
    setColour(widget, role, QColor(0, 0, 128));
}

QLineEdit *navyEdit(const QString &text, QWidget *parent, const QFont &font)
{
    auto *edit = new QLineEdit(text, parent);
    setNavyText(edit, font);
    return edit;
}

void maskWithStars(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

void centreOnScreen(QWidget *window)
{
    // As it is shown: by then the window has the size its texts gave it.
    whenShown(window, [window] {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    });
}

namespace {

// The width at which a control shows its whole text; 0 for one without text.
int wholeTextWidth(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text().isEmpty() || label->wordWrap() ? 0 : label->sizeHint().width();
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control)) {
        const auto *button = static_cast<const QAbstractButton *>(control);
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    }
    QStyle *style = control->style();
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        if (button->text().isEmpty())
            return 0;
        // Not the size hint: the style gives every captioned button a
        // minimum width that a short caption does not need.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        if (!button->icon().isNull())
            text += button->iconSize().width() + 4; // the style's gap between picture and caption
        return text + button->width() - room.width();
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(control)) {
        if (group->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = Qt::AlignLeft;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.rect.setWidth(QWIDGETSIZE_MAX); // the title's own width, not one cut to the box
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return title.right() + 1 + title.left(); // as much room after the title as before it
    }
    return 0;
}

bool inLayout(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(control) >= 0;
}

// Grows the parents of a widened control as far as it now sticks out of them.
void growParentsFor(QWidget *control, const QWidget *window)
{
    for (QWidget *child = control; child != window && child->parentWidget();
         child = child->parentWidget()) {
        QWidget *parent = child->parentWidget();
        // What the parent keeps right of its contents: a group box's or panel's frame.
        const int frame = parent->width() - 1 - parent->contentsRect().right();
        const int needed = inLayout(child) ? parent->layout()->totalMinimumSize().width()
                                           : child->geometry().right() + 1 + frame;
        if (parent->width() >= needed)
            return;
        if (parent->minimumWidth() == parent->maximumWidth())
            parent->setFixedWidth(needed);
        else if (inLayout(parent))
            parent->setMinimumWidth(needed);
        else
            parent->resize(needed, parent->height());
    }
}

void widenNow(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>()) {
        const int needed = wholeTextWidth(control);
        if (needed == 0)
            continue;
        // A layout gives its controls their width from their hints; only
        // the parent may have to grow.
        if (!inLayout(control)) {
            if (needed <= control->width())
                continue;
            control->resize(needed, control->height());
        }
        growParentsFor(control, window);
    }
}

} // namespace

void widenToWholeTexts(QWidget *window)
{
    // Measured with the fonts the controls will show: a hidden form sets
    // some of them only as it is shown.
    whenShown(window, [window] { widenNow(window); });
}
