/*
 * Program entry: prepares file I/O and German platform texts, builds the reader from the
 * arguments, starts it, then runs Qt's event loop.
 */
#include "alibireader.h"
#include "fileio.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    fileio::keepFileSizeLimitAWriteError();
    QApplication app(argc, argv);
    installGermanPlatformTexts(app);
    alibi::AlibiReader reader(QCoreApplication::arguments());
    reader.start();
    return app.exec();
}
