// The service tool's windows as the technician sees them, in both editions and
// whatever the fonts (this suite runs once with the machine's fonts and once
// with the DejaVu faces alone): every text whole, the safety warning on
// screen in full, the main window at its drawn size, the configuration-file
// window's own glyphs, and the application title on the main window.
#include "form.h"
#include "servicetool.h"
#include "settings.h"
#include "testfonts.h"
#include "wholetexts.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <memory>

class TestServiceWindows : public QObject {
    Q_OBJECT
public:
    static void initMain() { chooseTestFonts(); }

private slots:
    void everyTextWhole_data();
    void everyTextWhole();
    void warningShownInFull_data();
    void warningShownInFull();
    void mainWindowAtItsDrawnSize();
    void iniWindowGlyphs_data();
    void iniWindowGlyphs();
    void applicationTitleOnTheMainWindow_data();
    void applicationTitleOnTheMainWindow();
};

using namespace service;

namespace {

// The program in one edition, its German texts loaded for the German one.
struct Program {
    explicit Program(bool german)
    {
        if (german) {
            if (!texts.load(QStringLiteral(":/i18n/velquard_de.qm")))
                qFatal("no German texts");
            QCoreApplication::installTranslator(&texts);
        }
        tool = std::make_unique<ServiceTool>(QStringList{QStringLiteral("VQD_en")},
                                             german ? Edition::German : Edition::English,
                                             ServiceSettings{});
    }
    ~Program()
    {
        tool.reset();
        QCoreApplication::removeTranslator(&texts);
    }

    // A window of the program, found by its caption.
    Form *window(const QString &caption) const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<Form *>(w);
            if (form && form->windowTitle() == caption)
                return form;
        }
        return nullptr;
    }

    QTranslator texts;
    std::unique_ptr<ServiceTool> tool;
};

// Shows a window as the user opens it, with its handlers kept quiet.
void showQuietly(QWidget *window)
{
    window->blockSignals(true);
    window->show();
    window->blockSignals(false);
}

QImage glyph(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The row at which a glyph's black is widest: an arrow's head.
int widestBlackRow(const QImage &image)
{
    int widestRow = -1;
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int black = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            black += c.alpha() > 128 && c.lightness() < 40;
        }
        if (black > widest) {
            widest = black;
            widestRow = y;
        }
    }
    return widestRow;
}

bool hasYellow(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && c.red() > 200 && c.green() > 200 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

} // namespace

void TestServiceWindows::everyTextWhole_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("English") << false;
    QTest::newRow("German") << true;
}

void TestServiceWindows::everyTextWhole()
{
    QFETCH(bool, german);
    Program program(german);
    // Every window of the program: cut captions and texts that run into a
    // neighbour, the about box's version and date lines among them.
    QStringList faults;
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<Form *>(w)) {
            ++windows;
            for (const QString &fault : textFaultsWhenShown(form))
                faults << form->windowTitle() + QStringLiteral(": ") + fault;
        }
    }
    QCOMPARE(windows, 6);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestServiceWindows::warningShownInFull_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("English") << false << "change IP-address"
                             << "utility too!";
    QTest::newRow("German") << true << "IP-Adresse in Baugruppe ändern"
                            << "software ändern!";
}

void TestServiceWindows::warningShownInFull()
{
    QFETCH(bool, german);
    QFETCH(QString, caption);
    QFETCH(QString, lastLine);
    Program program(german);
    Form *form = program.window(caption);
    QVERIFY(form);
    showQuietly(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    auto *memo = form->findChild<QPlainTextEdit *>();
    QVERIFY(memo);
    // Six lines as written, each on a line of its own, nothing to scroll to.
    QCOMPARE(memo->document()->blockCount(), 6);
    QCOMPARE(memo->document()->lastBlock().text().trimmed(), lastLine);
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    // The buttons stay under the warning, inside the window.
    for (QPushButton *button : form->findChildren<QPushButton *>()) {
        QVERIFY(button->y() > memo->geometry().bottom());
        QVERIFY(form->rect().contains(button->geometry()));
    }
    form->hide();
}

void TestServiceWindows::mainWindowAtItsDrawnSize()
{
    // Drawn 385 x 431 with its frame: 377 x 397 without it, the menu bar
    // inside. The response group keeps 8 pixels to the right edge, and about
    // as much to the bottom edge (the menu bar's height differs from the drawn
    // one by a few pixels with the font): no empty strip under it.
    Program program(false);
    Form *form = program.window(QStringLiteral("Velquard Config"));
    QVERIFY(form);
    showQuietly(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QGroupBox *responses = nullptr;
    for (QGroupBox *group : form->findChildren<QGroupBox *>()) {
        if (group->title() == QLatin1String("Response from Velquard"))
            responses = group;
    }
    QVERIFY(responses);
    const QRect inWindow(responses->mapTo(form, QPoint()), responses->size());
    // With wider faces the window grows as its texts need; with the machine's
    // own (the faces it was drawn for) it keeps its drawn width.
    if (qEnvironmentVariableIsEmpty("VQD_TEST_FONTS")) {
        QCOMPARE(form->width(), 377);
        QCOMPARE(form->width() - 1 - inWindow.right(), 8);
    }
    QVERIFY2(form->height() - 1 - inWindow.bottom() < 16,
             qPrintable(QStringLiteral("%1 pixels under the responses")
                            .arg(form->height() - 1 - inWindow.bottom())));
    form->hide();
}

void TestServiceWindows::iniWindowGlyphs_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("English") << false;
    QTest::newRow("German") << true;
}

void TestServiceWindows::iniWindowGlyphs()
{
    QFETCH(bool, german);
    Program program(german);
    Form *form = program.window(german ? QStringLiteral("Init-Datei bearbeiten")
                                       : QStringLiteral("Edit INI-File"));
    QVERIFY(form);
    auto *open = form->findChild<QToolButton *>();
    QVERIFY(open);
    QPushButton *read = nullptr;
    QPushButton *send = nullptr;
    for (QPushButton *b : form->findChildren<QPushButton *>()) {
        const QString text = b->text();
        if (text == QLatin1String("read from VQD") || text == QLatin1String("aus VQD lesen"))
            read = b;
        if (text == QLatin1String("send to VQD") || text == QLatin1String("an VQD senden"))
            send = b;
    }
    QVERIFY(read && send);
    // The program's own pictures, the same on every desktop: no theme's icons.
    for (const QIcon &icon : {open->icon(), read->icon(), send->icon()}) {
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.name(), QString());
    }
    QVERIFY(hasYellow(glyph(open->icon())));
    // Black arrows: down with its head at the bottom, up with it at the top.
    QVERIFY(!hasYellow(glyph(read->icon())));
    QVERIFY(widestBlackRow(glyph(read->icon())) >= 8);
    QVERIFY(widestBlackRow(glyph(send->icon())) >= 0);
    QVERIFY(widestBlackRow(glyph(send->icon())) < 8);
}

void TestServiceWindows::applicationTitleOnTheMainWindow_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << false << "Velquard (en)";
    QTest::newRow("German") << true << "Velquard G.1";
}

void TestServiceWindows::applicationTitleOnTheMainWindow()
{
    QFETCH(bool, german);
    QFETCH(QString, title);
    Program program(german);
    Form *form = program.window(QStringLiteral("Velquard Config"));
    QVERIFY(form);
    showQuietly(form);
    QCOMPARE(form->windowIconText(), title);
    QCOMPARE(form->windowTitle(), QStringLiteral("Velquard Config"));
    form->hide();
}

QTEST_MAIN(TestServiceWindows)
#include "tst_servicewindows.moc"
