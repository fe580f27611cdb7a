#pragma once

#include <QPalette>

class QLineEdit;
class QWidget;

// Looks of the class library's controls that several windows share.

// Navy text, as the entry fields, lists and status lines of both programs use.
void setNavyText(QWidget *widget, QPalette::ColorRole role = QPalette::Text);

// A password field: every character shows as "*", not as the style's round dot.
void maskWithStars(QLineEdit *edit);

// Places a window at the centre of the primary screen; a hidden form as it is
// first shown, after its texts have given it its size.
void centreOnScreen(QWidget *window);

// Widens each label, button, check box and group box of a window whose text
// the font in use would cut, at its place, by as much as the text needs; a
// group box, panel or the window grows where a widened control would stick
// out of it. The windows were laid out for a narrower face than this
// platform has. A hidden form is measured as it is first shown, with the fonts
// it gets then.
void widenToWholeTexts(QWidget *window);
