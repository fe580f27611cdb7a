#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// The fonts of a suite, chosen before the application object reads them (call
// it from the test class's initMain). VQD_TEST_FONTS=dejavu leaves the process
// the DejaVu faces alone, through a private fontconfig file that lists only
// their folder and keeps the system's matching rules: a PC without the faces
// the windows were drawn for falls back to them, and they are wider.
// Otherwise the machine's fonts stand.
inline void chooseTestFonts()
{
    if (qgetenv("VQD_TEST_FONTS") != "dejavu")
        return;
    static QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly))
        qFatal("cannot write a fontconfig file");
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                 "<fontconfig>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                 "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n  <cachedir>" +
                 QFile::encodeName(dir.path()) + "/cache</cachedir>\n</fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
}
