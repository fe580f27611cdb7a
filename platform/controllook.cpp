#include "controllook.h"

#include "form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>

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

void setOuterSize(QWidget *window, int width, int height)
{
    window->resize(width - 8, height - 34);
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

const char *const kWholeText = "vqdWholeText";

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

// The size at which a memo of fixed text shows every line whole, with no
// scroll bar: the widest line and all lines, inside its frame and the
// document's margins. The memo counts a line as shown when it ends above the
// bottom margin and one pixel more, and each line at its whole pixels; a line
// is as high as the face's ascent and descent, which some faces' line spacing
// undercuts.
QSize wholeMemoSize(const QPlainTextEdit *memo)
{
    const QFontMetricsF metrics(memo->font());
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    qreal widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const qreal margin = memo->document()->documentMargin();
    const int frame = 2 * memo->frameWidth();
    return {qCeil(widest + 2 * margin) + memo->cursorWidth() + frame,
            int(lines.size()) * qCeil(qMax(metrics.height(), metrics.lineSpacing())) +
                qCeil(3 * margin) + 1 + frame};
}

bool inLayout(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(control) >= 0;
}

bool overlaps(int from1, int to1, int from2, int to2)
{
    return from1 <= to2 && from2 <= to1;
}

void growTo(QWidget *control, QSize size, QWidget *window);

// A parent grows as far as the children given now stick out of it: past the
// frame it keeps around its contents (a group box's or panel's), or past
// what its layout needs.
void fitParent(QWidget *parent, const QList<QWidget *> &children, QWidget *window)
{
    const QRect contents = parent->contentsRect();
    const int frameRight = parent->width() - 1 - contents.right();
    const int frameBottom = parent->height() - 1 - contents.bottom();
    QSize needed = parent->size();
    for (const QWidget *child : children) {
        if (inLayout(child))
            needed = needed.expandedTo(parent->layout()->totalMinimumSize());
        else
            needed = needed.expandedTo({child->geometry().right() + 1 + frameRight,
                                        child->geometry().bottom() + 1 + frameBottom});
    }
    if (needed != parent->size())
        growTo(parent, needed, window);
}

// After a control grew at its place, what stands right of it, or below it,
// moves on by as much, when something there stood in its way: a label's
// field, the next line of the about box, the buttons under a memo. Columns and
// rows keep their alignment, since all of a column or row moves.
void makeRoom(QWidget *control, const QRect &old, QWidget *window)
{
    QWidget *parent = control->parentWidget();
    const QRect now = control->geometry();
    QList<QWidget *> siblings;
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w != control && !w->isWindow() && !inLayout(w))
            siblings << w;
    }
    QList<QWidget *> moved{control};
    const auto shift = [&](int by, auto beyond, auto inTheWay, QPoint step) {
        if (by <= 0)
            return;
        bool needed = false;
        for (const QWidget *w : siblings)
            needed = needed || (beyond(w->geometry()) && inTheWay(w->geometry()));
        if (!needed)
            return;
        for (QWidget *w : siblings) {
            if (beyond(w->geometry())) {
                w->move(w->pos() + step * by);
                moved << w;
            }
        }
    };
    shift(
        now.right() - old.right(), [&](const QRect &r) { return r.left() > old.right(); },
        [&](const QRect &r) { return overlaps(r.top(), r.bottom(), old.top(), old.bottom()); },
        QPoint(1, 0));
    shift(
        now.bottom() - old.bottom(), [&](const QRect &r) { return r.top() > old.bottom(); },
        [&](const QRect &r) { return overlaps(r.left(), r.right(), now.left(), now.right()); },
        QPoint(0, 1));
    fitParent(parent, moved, window);
}

// Grows a control to the size given at its place (a fixed size stays fixed,
// at the new size; a control in a layout asks it for the room), makes room
// for it among its neighbours and grows its parents, up to the window.
void growTo(QWidget *control, QSize size, QWidget *window)
{
    const QRect old = control->geometry();
    const bool fixedWidth = control->minimumWidth() == control->maximumWidth();
    const bool fixedHeight = control->minimumHeight() == control->maximumHeight();
    if (fixedWidth)
        control->setFixedWidth(size.width());
    if (fixedHeight)
        control->setFixedHeight(size.height());
    if (inLayout(control))
        control->setMinimumSize(control->minimumSize().expandedTo(size));
    else
        control->resize(size);
    if (control == window || !control->parentWidget())
        return;
    if (inLayout(control))
        fitParent(control->parentWidget(), {control}, window);
    else
        makeRoom(control, old, window);
}

void widenNow(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->isWindow())
            continue;
        const auto *memo = qobject_cast<const QPlainTextEdit *>(control);
        if (memo && memo->property(kWholeText).toBool()) {
            const QSize needed = wholeMemoSize(memo).expandedTo(control->size());
            if (needed != control->size())
                growTo(control, needed, window);
            continue;
        }
        const int needed = wholeTextWidth(control);
        if (needed == 0)
            continue;
        // A layout gives its controls their width from their hints; only
        // the parent may have to grow.
        if (inLayout(control))
            fitParent(control->parentWidget(), {control}, window);
        else if (needed > control->width())
            growTo(control, {needed, control->height()}, window);
    }
}

} // namespace

void keepLinesWhole(QPlainTextEdit *memo)
{
    memo->setProperty(kWholeText, true);
    // It holds all its lines: no scroll bar, which would otherwise narrow a
    // memo laid out before its size was right, wrap its lines and stay.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void widenToWholeTexts(QWidget *window)
{
    // Measured with the fonts the controls will show: a hidden form sets
    // some of them only as it is shown.
    whenShown(window, [window] { widenNow(window); });
}
