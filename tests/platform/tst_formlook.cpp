// The forms as a person sees them: memos of fixed text and captions whole
// whatever the font, with room made beside and below what grew; the main
// form's first activation whether or not the desktop focuses it; and the
// application title where the desktop shows the program minimised.
#include "controllook.h"
#include "form.h"
#include "guard.h"
#include "testfonts.h"
#include "wholetexts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

class TestFormLook : public QObject {
    Q_OBJECT
public:
    static void initMain() { chooseTestFonts(); }

private slots:
    void fixedMemoShowsEveryLineWhole_data();
    void fixedMemoShowsEveryLineWhole();
    void grownCaptionMakesRoom_data();
    void grownCaptionMakesRoom();
    void mainFormActivatedOnceAsShown_data();
    void mainFormActivatedOnceAsShown();
    void mainFormCarriesTheApplicationTitle();
};

namespace {

// Each paragraph of the memo laid out on one line, and nothing to scroll.
QStringList memoFaults(QPlainTextEdit *memo)
{
    QStringList faults;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() != 1)
            faults << QStringLiteral("'%1' wraps into %2 lines")
                          .arg(b.text())
                          .arg(b.layout()->lineCount());
    }
    if (memo->verticalScrollBar()->maximum() > 0)
        faults
            << QStringLiteral("vertical scroll range %1").arg(memo->verticalScrollBar()->maximum());
    if (memo->horizontalScrollBar()->maximum() > 0)
        faults << QStringLiteral("horizontal scroll range %1")
                      .arg(memo->horizontalScrollBar()->maximum());
    return faults;
}

} // namespace

void TestFormLook::fixedMemoShowsEveryLineWhole_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("fixedText"); // marked with keepLinesWhole
    QTest::addColumn<bool>("grows");
    const QString wide =
        QStringLiteral("Attention: this function will change the address for good");
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("line %1").arg(i);
    QTest::newRow("short lines keep the designed size")
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << true << false;
    QTest::newRow("a line wider than the memo")
        << QStringList{wide, QStringLiteral("b")} << true << true;
    QTest::newRow("more lines than the memo holds") << many << true << true;
    QTest::newRow("a memo of changing text keeps its size") << many << false << false;
}

void TestFormLook::fixedMemoShowsEveryLineWhole()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, fixedText);
    QFETCH(bool, grows);
    Form window;
    window.resize(180, 150);
    auto *memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &window);
    memo->setGeometry(8, 8, 160, 80);
    QFont bold = memo->font();
    bold.setBold(true);
    setFontWhenShown(memo, bold);
    if (fixedText)
        keepLinesWhole(memo);
    auto *button = new QPushButton(QStringLiteral("Change"), &window);
    button->setGeometry(16, 96, 70, 25);
    auto *side = new QPushButton(QStringLiteral("Quit"), &window);
    side->setGeometry(100, 96, 70, 25);

    widenToWholeTexts(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(memo->pos(), QPoint(8, 8));
    QCOMPARE(memo->size() != QSize(160, 80), grows);
    if (fixedText) {
        const QStringList faults = memoFaults(memo);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
    // The buttons under the memo stay under it, side by side as drawn, and
    // the window holds them all.
    QVERIFY(button->y() > memo->geometry().bottom());
    QCOMPARE(side->y(), button->y());
    QCOMPARE(button->y() - memo->geometry().bottom(), 96 - 87);
    QCOMPARE(button->x(), 16);
    for (const QWidget *w : {static_cast<QWidget *>(memo), static_cast<QWidget *>(button),
                             static_cast<QWidget *>(side)})
        QVERIFY(window.rect().contains(w->geometry()));
}

void TestFormLook::grownCaptionMakesRoom_data()
{
    QTest::addColumn<QString>("first");    // the caption of the first label of the row
    QTest::addColumn<bool>("fixedWindow"); // a dialog frame of fixed size
    QTest::addColumn<bool>("moves");       // whether the field column moves on
    QTest::newRow("a caption that fits") << QStringLiteral("IP") << false << false;
    QTest::newRow("a caption wider than drawn")
        << QStringLiteral("Benutzername des Kontos") << false << true;
    QTest::newRow("the same in a window of fixed size")
        << QStringLiteral("Benutzername des Kontos") << true << true;
}

void TestFormLook::grownCaptionMakesRoom()
{
    QFETCH(QString, first);
    QFETCH(bool, fixedWindow);
    QFETCH(bool, moves);
    Form window;
    window.resize(220, 120);
    if (fixedWindow)
        window.setFixedSize(220, 120);
    auto *group = new QGroupBox(&window);
    group->setGeometry(8, 4, 200, 100);
    // Two rows: a label and its field; the second label has room enough.
    auto *label1 = new QLabel(first, group);
    label1->setGeometry(8, 20, 60, 16);
    auto *edit1 = new QLineEdit(group);
    edit1->setGeometry(76, 16, 100, 22);
    auto *label2 = new QLabel(QStringLiteral("Port"), group);
    label2->setGeometry(8, 52, 60, 16);
    auto *edit2 = new QLineEdit(group);
    edit2->setGeometry(76, 48, 100, 22);

    widenToWholeTexts(&window);
    const QStringList faults = textFaultsWhenShown(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

    QCOMPARE(label1->pos(), QPoint(8, 20));
    QCOMPARE(edit1->x() != 76, moves);
    // The field column keeps its alignment, and every field its designed width.
    QCOMPARE(edit2->x(), edit1->x());
    QCOMPARE(edit1->width(), 100);
    QVERIFY(group->contentsRect().contains(edit1->geometry()));
    QVERIFY(window.rect().contains(group->geometry()));
    QCOMPARE(window.minimumWidth() == window.maximumWidth(), fixedWindow);
}

void TestFormLook::mainFormActivatedOnceAsShown_data()
{
    // "focused": the desktop gives the shown form the focus, as usual;
    // "never focused": it does not (a program started in the background, the
    // user typing elsewhere). The offscreen platform focuses every window it
    // shows except a tool tip, which stands for that here.
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("mainForm");
    QTest::addColumn<int>("activations");
    QTest::newRow("main form, focused") << true << true << 1;
    QTest::newRow("main form, never focused") << false << true << 1;
    QTest::newRow("another form, focused") << true << false << 1;
    QTest::newRow("another form, never focused: the desktop decides") << false << false << 0;
}

void TestFormLook::mainFormActivatedOnceAsShown()
{
    QFETCH(bool, focused);
    QFETCH(bool, mainForm);
    QFETCH(int, activations);
    QApplication::setActiveWindow(nullptr);
    Form form;
    form.setMainForm(mainForm);
    if (!focused)
        form.setWindowFlags(Qt::ToolTip);
    form.resize(100, 60);
    QStringList order;
    connect(&form, &Form::formShow, this, [&] { order << QStringLiteral("show"); });
    connect(&form, &Form::formActivate, this, [&] { order << QStringLiteral("activate"); });

    form.show();
    if (focused)
        QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(int(order.count(QStringLiteral("activate"))), activations);
    // Nothing more comes: not the desktop's focus after the form's own
    // activation, nor a second one of the same showing.
    QTest::qWait(50);
    QCOMPARE(int(order.count(QStringLiteral("activate"))), activations);
    QCOMPARE(order.first(), QStringLiteral("show"));
    form.setMainForm(false); // closing it ends no program here
}

void TestFormLook::mainFormCarriesTheApplicationTitle()
{
    Form main;
    main.setWindowTitle(QStringLiteral(" Tarnet [54]"));
    main.setMainForm(true);
    Form other;
    other.setWindowTitle(QStringLiteral("Info"));
    setApplicationTitle(QStringLiteral("Velquard G.1"));
    main.show();
    other.show();
    QCOMPARE(main.windowIconText(), QStringLiteral("Velquard G.1"));
    // Kept current while the program runs; captions stay as they are.
    setApplicationTitle(QStringLiteral("T47_MEM 000003"));
    QCOMPARE(main.windowIconText(), QStringLiteral("T47_MEM 000003"));
    QCOMPARE(main.windowTitle(), QStringLiteral(" Tarnet [54]"));
    QCOMPARE(other.windowIconText(), QString());
    QCOMPARE(other.windowTitle(), QStringLiteral("Info"));
    main.setMainForm(false);
}

QTEST_MAIN(TestFormLook)
#include "tst_formlook.moc"
