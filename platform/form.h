#pragma once

#include <QFont>
#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;

// A window of the programs: created hidden, shown on demand without blocking
// the others, hidden (not destroyed) when closed. Enter runs the default
// button and Esc the cancel button, as the windows' buttons promise.
//
// The activation passes among the program's forms as a desktop passes it
// among windows: a form that held it and is hidden hands it at once, inside
// its hiding, to the form used before it. A form reports an activation only
// when it was just shown or the activation comes from another form: not when
// a modal box closes, nor when the user comes back from another program. The
// main form's first showing activates it within the program whether or not
// the desktop gives it the focus: desktops withhold the focus from a program
// started in the background, and an unattended run starts in that activation.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    void setDefaultButton(QAbstractButton *button) { m_defaultButton = button; }
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    // Closing the main form ends the program. Where the desktop shows the
    // program minimised, the main form carries the application title.
    void setMainForm(bool main);
    static Form *mainForm();
    // Show modeless; a form already shown comes to the front.
    void showForm();

    void setVisible(bool visible) override;

signals:
    // The form turned from hidden to visible.
    void formShow();
    // The form became the program's active window, the first time after it
    // was shown or coming from another of the program's forms.
    void formActivate();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void activated();
    void handOnActivation();

    QAbstractButton *m_defaultButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    bool m_mainForm = false;
    // Shown and not yet activated since.
    bool m_shown = false;

    // Set-up steps left for the first showing, in the order they were asked for.
    QList<std::function<void()>> m_whenShown;

    friend void whenShown(QWidget *control, std::function<void()> step);
};

// Runs a set-up step of a control as its window is shown, before the window
// lays out and paints: a window built hidden does not do the work until the
// user opens it. For a control of a visible window, or of no form, at once.
void whenShown(QWidget *control, std::function<void()> step);

// Gives a control its font when its window is shown: a hidden window does not
// load the font and lay out its text with it until the user opens it.
void setFontWhenShown(QWidget *control, const QFont &font);
