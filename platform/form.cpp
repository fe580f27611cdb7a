#include "form.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <utility>

Form::Form(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The windows were laid out for a narrow 8-point face; where it is missing
    // a face of Arial's widths keeps the captions inside their controls.
    QFont face;
    face.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    face.setPointSize(8);
    setFont(face);
}

void Form::showForm()
{
    show();
    raise();
    activateWindow();
}

void Form::setClientSize(int width, int height) { resize(width, height); }

void Form::setVisible(bool visible)
{
    if (visible) {
        const auto fonts = std::exchange(m_fontsWhenShown, {});
        for (const auto &[control, font] : fonts) {
            if (control)
                control->setFont(font);
        }
    }
    QWidget::setVisible(visible);
}

void setFontWhenShown(QWidget *control, const QFont &font)
{
    auto *form = qobject_cast<Form *>(control->window());
    if (form && !form->isVisible())
        form->m_fontsWhenShown.append({control, font});
    else
        control->setFont(font);
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        emit formShow();
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit formActivate();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && m_defaultButton && m_defaultButton->isVisible() && m_defaultButton->isEnabled()) {
        m_defaultButton->click();
        return;
    }
    if (key == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible()
        && m_cancelButton->isEnabled()) {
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
