#pragma once

#include <QPalette>

class QFont;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Looks that the controls of several windows share.

// One colour of a control's palette: its text, its background, ...
void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

// Navy text in the font given, as the entry fields, lists and status lines of
// both programs show it. The font comes as the control's window is first
// shown (setFontWhenShown), so a window built hidden loads it only then.
void setNavyText(QWidget *widget, const QFont &font, QPalette::ColorRole role = QPalette::Text);

// A one-line entry field holding text, in navy and the font given as above.
// The typing limit is the window's own.
QLineEdit *navyEdit(const QString &text, QWidget *parent, const QFont &font);

// A password field: every character shows as "*", not as the style's round dot.
void maskWithStars(QLineEdit *edit);

// Sizes a window drawn with an outer size: its frame (a 4-pixel border each
// side and a 26-pixel caption bar) taken off, since the desktop draws its own
// frame around the window; a menu bar stays inside.
void setOuterSize(QWidget *window, int width, int height);

// Places a window at the centre of the primary screen; a hidden form as it is
// first shown, after its texts have given it its size.
void centreOnScreen(QWidget *window);

// Widens each label, button, check box and group box of a window whose text
// the font in use would cut, at its place, by as much as the text needs, and
// grows each memo of fixed text (keepLinesWhole) until every line shows whole
// without a scroll bar. What stood right of a grown control, or below it, in
// its way moves on by as much (a label's field, the next text of a line, the
// buttons under a memo); a group box, panel or the window grows where a
// control would stick out of it. The windows were laid out for a narrower face
// than this platform may have. A hidden form is measured as it is first
// shown, with the fonts it gets then.
void widenToWholeTexts(QWidget *window);

// Marks a memo whose text the window fixes, such as a warning, for
// widenToWholeTexts.
void keepLinesWhole(QPlainTextEdit *memo);
