#pragma once

class QLineEdit;

// Limits what can be typed into an edit to maxLength characters, while text
// the program puts there (setText) is kept whole, as the class library's edits
// do. Shortening a longer text by deleting stays possible.
void limitTyping(QLineEdit *edit, int maxLength);
