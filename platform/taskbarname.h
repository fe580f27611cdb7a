#pragma once

class QString;
class QWidget;

// Names a window where the desktop shows it minimised (its task-bar button or
// icon), apart from its caption: on X11 the window's icon name, both the
// ICCCM one (WM_ICON_NAME, Latin-1) and the EWMH one (_NET_WM_ICON_NAME,
// UTF-8). Qt 6 sets only the second, and only when it creates the window; this
// sets both at once, and again whenever the name changes. On other platforms
// the name is kept as the window's icon text.
void setTaskbarName(QWidget *window, const QString &name);
