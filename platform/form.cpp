#include "form.h"

#include "guard.h"
#include "taskbarname.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <utility>

namespace {

// The forms in the order they last held the activation, the latest last: it
// stands for the windows' stacking order when one of them is hidden.
QList<Form *> s_used;
// Since the latest of them held it, the activation went to a window that is
// not a form (a modal box, a file dialog) or out of the program.
bool s_left = true;
Form *s_mainForm = nullptr;

bool isOwnWindow(const QWidget *window)
{
    return qobject_cast<const Form *>(window) != nullptr;
}

} // namespace

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The windows were laid out for a narrow 8-point face; where it is missing
    // a face of Arial's widths keeps the captions inside their controls.
    QFont face;
    face.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    face.setPointSize(8);
    setFont(face);
}

Form::~Form()
{
    s_used.removeOne(this);
    if (s_mainForm == this)
        s_mainForm = nullptr;
}

void Form::setMainForm(bool main)
{
    m_mainForm = main;
    if (main)
        s_mainForm = this;
    else if (s_mainForm == this)
        s_mainForm = nullptr;
}

Form *Form::mainForm()
{
    return s_mainForm;
}

void Form::showForm()
{
    show();
    raise();
    activateWindow();
}

void Form::setVisible(bool visible)
{
    if (visible) {
        for (const std::function<void()> &step : std::exchange(m_whenShown, {}))
            step();
    }
    QWidget::setVisible(visible);
}

void whenShown(QWidget *control, std::function<void()> step)
{
    auto *form = qobject_cast<Form *>(control->window());
    if (form && !form->isVisible())
        form->m_whenShown.append(std::move(step));
    else
        step();
}

void setFontWhenShown(QWidget *control, const QFont &font)
{
    whenShown(control, [control = QPointer<QWidget>(control), font] {
        if (control)
            control->setFont(font);
    });
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    if (m_mainForm)
        setTaskbarName(this, applicationTitle()); // before the desktop sees the window
    emit formShow();
    if (m_mainForm) {
        // Right after the show handler, unless the desktop's focus came first;
        // once either way, since it takes the pending showing with it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_shown && isVisible())
                    activated();
            },
            Qt::QueuedConnection);
    }
}

void Form::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a form that held the activation until its hiding took it away
    // hands it on; not the main form, whose closing ends the program.
    if (!event->spontaneous() && !m_mainForm && !QApplication::activeWindow() &&
        !s_used.isEmpty() && s_used.last() == this)
        handOnActivation();
}

void Form::handOnActivation()
{
    // At once, so the next form's activation has run before the code that
    // hid this one goes on.
    for (auto it = s_used.crbegin(); it != s_used.crend(); ++it) {
        Form *next = *it;
        if (next == this || !next->isVisible() || next->isMinimized())
            continue;
        s_left = false;
        QApplication::setActiveWindow(next);
        next->activateWindow(); // and the platform follows
        return;
    }
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        activated();
    else if (!isOwnWindow(QApplication::activeWindow()))
        s_left = true;
}

void Form::activated()
{
    const bool shown = std::exchange(m_shown, false);
    const Form *from = s_left || s_used.isEmpty() ? nullptr : s_used.last();
    s_used.removeOne(this);
    if (!isVisible()) {
        // A late activation of a form hidden meanwhile: no window of ours
        // holds it.
        s_left = true;
        return;
    }
    s_used.append(this);
    s_left = false;
    if (shown || (from && from != this))
        emit formActivate();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        m_defaultButton && m_defaultButton->isVisible() && m_defaultButton->isEnabled()) {
        m_defaultButton->click();
        return;
    }
    if (key == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible() &&
        m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (m_mainForm)
        QCoreApplication::quit();
}
