#include "errors.h"
#include "pdfwords.h"
#include "printjob.h"
#include "recordprint.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The printout of the record display, printed to PDF and read back.
class TestAlibiPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void headerAndFirstLines_data();
    void headerAndFirstLines();
    void pageBreak_data();
    void pageBreak();
    void laterPagesStartAtTheTop();
    void breakOnReachingTheReserve();
    void eventsRunAtEachPageHandOver_data();
    void eventsRunAtEachPageHandOver();
    void unwritablePrinterRaises();

private:
    QString print(const QString &name, const QStringList &lines);
    static QStringList numbered(int count);

    QTemporaryDir m_dir;
    QPrinter *m_printer = nullptr;
    std::unique_ptr<QPrinter> m_owner;
    int m_lineHeight = 0;
    int m_pageHeight = 0;
};

// Every case prints in one known font: the line counts below follow from its
// height.
void TestAlibiPrint::initTestCase()
{
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
}

// A page of 612 x 792 points without margins: at the printer's 96 dpi it is
// 1056 device units high, so the bottom reserve starts at 956.
void TestAlibiPrint::init()
{
    m_owner = std::make_unique<QPrinter>();
    m_printer = m_owner.get();
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(m_dir.filePath(QStringLiteral("out.pdf")));
    m_printer->setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    PrintJob probe(m_printer);
    m_lineHeight = probe.textHeight(QStringLiteral("X"));
    m_pageHeight = probe.pageHeight();
    QCOMPARE(m_printer->resolution(), 96);
    QCOMPARE(m_pageHeight, 1056);
    QCOMPARE(m_lineHeight, 14);
}

QString TestAlibiPrint::print(const QString &name, const QStringList &lines)
{
    PrintJob job(m_printer);
    printRecordDisplay(job, name, lines);
    return m_printer->outputFileName();
}

QStringList TestAlibiPrint::numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Zeile%1").arg(i, 5, 10, QLatin1Char('0'));
    return lines;
}

void TestAlibiPrint::headerAndFirstLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bracketed");
    QTest::newRow("monthly file") << QStringLiteral("T47_0307.MEM")
                                  << QStringLiteral("[T47_0307.MEM]");
    QTest::newRow("no name yet") << QString() << QStringLiteral("[]");
}

void TestAlibiPrint::headerAndFirstLines()
{
    QFETCH(QString, name);
    QFETCH(QString, bracketed);
    const QString file =
        print(name, {QStringLiteral(" #000123  17.12.2026"), QStringLiteral("Ende")});
    const PdfContent pdf = readPdf(file, *m_printer);
    QCOMPARE(pdf.pages, 1);
    QCOMPARE(pdf.title, name);

    const PdfWord *header = pdf.find(QStringLiteral("Alibispeicher-Ausdruck"));
    QVERIFY(header);
    QVERIFY(pdf.find(bracketed));
    QVERIFY(qAbs(header->x - 100) < 2);
    QVERIFY(qAbs(header->y - 50) < 3);

    const PdfWord *first = pdf.find(QStringLiteral("#000123"));
    const PdfWord *second = pdf.find(QStringLiteral("Ende"));
    QVERIFY(first && second);
    QVERIFY2(qAbs(first->y - 150) < 3, qPrintable(QString::number(first->y)));
    QVERIFY(qAbs(second->x - 100) < 2);
    QVERIFY(qAbs(second->y - (150 + m_lineHeight)) < 3);
}

// Line n of the first page ends at 150 + 14n: line 58 is the first to reach
// the reserve at 956, so the page ends after it.
void TestAlibiPrint::pageBreak_data()
{
    QTest::addColumn<int>("count");     // lines printed
    QTest::addColumn<int>("pages");     // pages in the printout
    QTest::addColumn<int>("firstPage"); // lines on the first page
    QTest::newRow("one short of the break") << 57 << 1 << 57;
    QTest::newRow("break after the last line: an empty page") << 58 << 2 << 58;
    QTest::newRow("next line tops page two") << 59 << 2 << 58;
}

void TestAlibiPrint::pageBreak()
{
    QFETCH(int, count);
    QFETCH(int, pages);
    QFETCH(int, firstPage);
    const PdfContent pdf = readPdf(print(QString(), numbered(count)), *m_printer);
    QCOMPARE(pdf.pages, pages);
    QCOMPARE(pdf.onPage(1).size(), 2 + firstPage); // header is two words
    const PdfWord *last = pdf.find(numbered(count).last());
    QVERIFY(last);
    if (count > firstPage) {
        QCOMPARE(last->page, 2);
        QVERIFY2(qAbs(last->y) < 3, qPrintable(QString::number(last->y)));
    } else {
        QCOMPARE(last->page, 1);
    }
}

// A later page starts at its top and holds 69 lines: line n ends at 14n, and
// 14 * 69 = 966 is the first to reach 956. 197 lines: 58, 69, 69 and 1.
void TestAlibiPrint::laterPagesStartAtTheTop()
{
    const QStringList lines = numbered(197);
    const PdfContent pdf = readPdf(print(QStringLiteral("x"), lines), *m_printer);
    QCOMPARE(pdf.pages, 4);
    QCOMPARE(pdf.onPage(2).size(), 69);
    QCOMPARE(pdf.onPage(2).first().text, QStringLiteral("Zeile00059"));
    QVERIFY(qAbs(pdf.onPage(3).first().y) < 3);
    QCOMPARE(pdf.onPage(3).first().text, QStringLiteral("Zeile00128"));
    QCOMPARE(pdf.onPage(4).size(), 1);
}

void TestAlibiPrint::breakOnReachingTheReserve()
{
    // A page on which line k brings y exactly to the page height less 100; the
    // height is a whole number of points so that it maps to device units exactly.
    const int dpi = m_printer->resolution();
    int k = 10;
    while ((150 + k * m_lineHeight + 100) * 72 % dpi != 0)
        ++k;
    const int height = 150 + k * m_lineHeight + 100;
    m_printer->setPageSize(QPageSize(QSizeF(216, height * 72.0 / dpi), QPageSize::Point));
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    QCOMPARE(PrintJob(m_printer).pageHeight(), height);

    const PdfContent pdf = readPdf(print(QStringLiteral("x"), numbered(k + 1)), *m_printer);
    QCOMPARE(pdf.pages, 2);
    QCOMPARE(pdf.onPage(1).last().text, numbered(k).last());
    QCOMPARE(pdf.onPage(2).size(), 1);
}

void TestAlibiPrint::eventsRunAtEachPageHandOver_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one page: at the end of the job") << 2;
    QTest::newRow("several pages: at every new page too") << 200;
}

// Timer ticks (the serial read-out's pacing) go on during a printout: the
// message loop runs whenever a page goes to the spooler, once per page.
void TestAlibiPrint::eventsRunAtEachPageHandOver()
{
    QFETCH(int, lines);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start();
    const QString file = print(QStringLiteral("x"), numbered(lines));
    tick.stop();
    const PdfContent pdf = readPdf(file, *m_printer);
    QVERIFY(lines < 100 || pdf.pages > 2);
    QVERIFY2(ticks >= pdf.pages,
             qPrintable(QStringLiteral("%1 ticks for %2 pages").arg(ticks).arg(pdf.pages)));
}

void TestAlibiPrint::unwritablePrinterRaises()
{
    m_printer->setOutputFileName(m_dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    PrintJob job(m_printer);
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             printRecordDisplay(job, QStringLiteral("a"), {QStringLiteral("b")}));
}

QTEST_MAIN(TestAlibiPrint)
#include "tst_alibiprint.moc"
