#include "programicon.h"

#include <QApplication>
#include <QStyle>

QIcon programIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
}
