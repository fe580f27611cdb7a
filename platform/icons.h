#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icons (button glyphs, window icons), one QIcon per
// pixmap for the whole program. Each reads its image files only when it is
// first drawn or measured: most windows are built hidden at start-up, and
// their glyphs would otherwise be decoded before the main window is shown.
QIcon standardIcon(QStyle::StandardPixmap which);
