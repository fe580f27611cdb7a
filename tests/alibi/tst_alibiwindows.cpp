// The alibi reader's windows with the DejaVu faces alone, the wider fallback
// of a PC without the faces they were drawn for: every text whole, none
// running into its neighbour ("Benutzername" beside its field).
#include "alibireader.h"
#include "form.h"
#include "testfonts.h"
#include "wholetexts.h"

#include <QApplication>
#include <QtTest>

using namespace alibi;

class TestAlibiWindows : public QObject {
    Q_OBJECT
public:
    static void initMain()
    {
        qputenv("VQD_TEST_FONTS", "dejavu");
        chooseTestFonts();
    }

private slots:
    void everyTextWhole_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("main window") << QStringLiteral(" Tarnet [54]");
        QTest::newRow("FTP download") << QStringLiteral("Download Alibispeicher");
        QTest::newRow("about box") << QStringLiteral("Info");
    }
    void everyTextWhole()
    {
        QFETCH(QString, caption);
        AlibiReader reader({QStringLiteral("T47_mem")});
        Form *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<Form *>(w);
            if (form && form->windowTitle() == caption)
                shown = form;
        }
        QVERIFY(shown);
        const QStringList faults = textFaultsWhenShown(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestAlibiWindows)
#include "tst_alibiwindows.moc"
