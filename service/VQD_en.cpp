/*
 * Sets up file I/O, the application and its platform texts, fixes the edition when built, then
 * starts the service tool and runs the event loop.
 */
#include "edition.h"
#include "fileio.h"
#include "servicetool.h"
#include "translations.h"

#include <QApplication>
#include <QTranslator>

// Built twice: as VQD_en (English) and, with VQD_GERMAN_EDITION, as Velquard.
int main(int argc, char *argv[])
{
    fileio::keepFileSizeLimitAWriteError();
    QApplication app(argc, argv);
    installGermanPlatformTexts(app);
#ifdef VQD_GERMAN_EDITION
    constexpr Edition edition = Edition::German;
    QTranslator texts;
    // If the translation fails to load, the untranslated texts stay.
    if (texts.load(QStringLiteral(":/i18n/velquard_de.qm")))
        QCoreApplication::installTranslator(&texts);
#else
    constexpr Edition edition = Edition::English;
#endif
    service::ServiceTool tool(QCoreApplication::arguments(), edition);
    tool.start();
    return app.exec();
}
