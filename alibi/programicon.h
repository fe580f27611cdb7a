#pragma once

#include <QIcon>

// The program's icon until a "Scale.ico" replaces it.
QIcon programIcon();
