#pragma once

#include <QPalette>

class QLineEdit;
class QWidget;

// Looks of the class library's controls that several windows share.

// Navy text, as the entry fields, lists and status lines of both programs use.
void setNavyText(QWidget *widget, QPalette::ColorRole role = QPalette::Text);

// A password field: every character shows as "*", not as the style's round dot.
void maskWithStars(QLineEdit *edit);

// Places a window at the centre of the primary screen.
void centreOnScreen(QWidget *window);
