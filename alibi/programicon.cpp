/*
 * Gives the style's hard-drive icon as the program's icon.
 */
#include "programicon.h"

#include "icons.h"

QIcon programIcon()
{
    return standardIcon(QStyle::SP_DriveHDIcon);
}
