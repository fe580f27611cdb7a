#pragma once

class QLineEdit;

// Limits what can be typed into an edit to maxLength characters, while text
// the program puts there (setText) is kept whole, so nothing the program
// shows is cut. Shortening a longer text by deleting stays possible.
void limitTyping(QLineEdit *edit, int maxLength);
