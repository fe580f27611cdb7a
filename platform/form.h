#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

// A window of the programs: created hidden, shown on demand without blocking
// the others, hidden (not destroyed) when closed. Enter runs the default
// button and Esc the cancel button, as the windows' buttons promise.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);

    void setDefaultButton(QAbstractButton *button) { m_defaultButton = button; }
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    // Closing the main form ends the program.
    void setMainForm(bool main) { m_mainForm = main; }
    // Show modeless; a form already shown comes to the front.
    void showForm();
    // The window's client size in pixels, with the frame's flags.
    void setClientSize(int width, int height);

    void setVisible(bool visible) override;

signals:
    // The form turned from hidden to visible.
    void formShow();
    // The form became the program's active window.
    void formActivate();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAbstractButton *m_defaultButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    bool m_mainForm = false;
    QList<QPair<QPointer<QWidget>, QFont>> m_fontsWhenShown;

    friend void setFontWhenShown(QWidget *control, const QFont &font);
};

// Gives a control its font as its window is shown, before the window lays out
// and paints: a window built hidden does not load the font and lay out its
// text with it until the user opens it. A control of a visible window, or of
// no form, takes the font at once.
void setFontWhenShown(QWidget *control, const QFont &font);
