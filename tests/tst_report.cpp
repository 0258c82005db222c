// The report engine: elements where they belong, in real PDFs and in rendered pixels; paging,
// copies, errors and the events of a run.
#include "report/report.h"
#include "tests/support/files.h"
#include "tests/support/pdftext.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace report;

namespace {

// Builds a Label from its name, frame and text only; every other field keeps its default, so each
// test sets on the returned copy just the flags it checks.
Label label(const QString &name, QRectF rect, const QString &text)
{
    Label l;
    l.name = name;
    l.rect = rect;
    l.text = text;
    return l;
}

// Converts a point in millimetres to a pixel by rounding each coordinate; at 20 px/mm the point
// (70, 15.13) reads pixel (1400, 303). The point must fall inside the image.
QRgb pixelAt(const QImage &image, double xMm, double yMm, double pxPerMm)
{
    return image.pixel(qRound(xMm * pxPerMm), qRound(yMm * pxPerMm));
}

// Dark pixels down a column crossing a horizontal line at xMm, between y0 and y1 (mm).
int darkRun(const QImage &image, double xMm, double y0, double y1, double pxPerMm)
{
    // Counts pixels with a grey below 200, both ends included. From 14 to 16.5 mm at 20 px/mm that
    // is rows 280 to 330, 51 samples, so the count measures a line's thickness in pixels.
    int dark = 0;
    for (int y = qRound(y0 * pxPerMm); y <= qRound(y1 * pxPerMm); ++y) {
        if (qGray(image.pixel(qRound(xMm * pxPerMm), y)) < 200)
            ++dark;
    }
    return dark;
}

// A file size limit for the life of the object: writes stop short past it, as on a full disk
// (SIGXFSZ is ignored meanwhile, so the process goes on and sees the failed write).
class FileSizeLimit
{
public:
    // The former limit is read first so the destructor can put it back. SIGXFSZ is ignored before
    // the limit drops; otherwise the first write across the limit would end the process instead of
    // failing. The soft limit cannot exceed the hard one, hence the std::min. A test must check
    // active() before relying on writes being cut.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_former);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_former;
        limited.rlim_cur = std::min(bytes, m_former.rlim_max);
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Restores the saved limit first and only then the former handler, so no write past the limit
    // can meet the default signal action in between.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_former);
        std::signal(SIGXFSZ, m_handler);
    }
    bool active() const { return m_active; }

private:
    // Holds both the soft and the hard limit as read at construction.
    rlimit m_former{};
    // Whatever std::signal returned for SIGXFSZ, handed back to std::signal unchanged on
    // destruction.
    void (*m_handler)(int) = SIG_DFL;
    // False unless setrlimit accepted the lowered limit.
    bool m_active = false;
};

// Pixels that no compression shrinks, so that the PDF is sure to outgrow a small limit.
QImage noise(int side)
{
    // RGB32 keeps one 32-bit QRgb per pixel, which is why each scan line can be written through a
    // QRgb pointer.
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed gives the same image, and so a PDF of about the same size, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Alpha is forced opaque and the 24 colour bits are random. A 400-pixel side gives 480,000
        // colour bytes of random data, which compression cannot bring near a 64 KiB limit.
        for (int x = 0; x < side; ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

// Prints through a real QPrinter set to PDF output rather than through exportPdf, so the same
// checks reach the report's printer path. setupPrinter is called on the printer before print, and
// print's RunResult is returned as it is.
RunResult printToPdfFile(Report &report, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    report.setupPrinter(printer);
    return report.print(printer);
}

// Notes whether a preview window was ever shown, even for an instant, and runs onShow on it then.
class PreviewWatcher : public QObject
{
public:
    // Set by eventFilter on the first Show of any QPrintPreviewDialog and never cleared, so a
    // watcher serves a single run.
    bool shown = false;
    // Optional; when set, it is called from inside the preview's Show event with that preview.
    std::function<void(QPrintPreviewDialog *)> onShow;

protected:
    // Installed on the application, the filter sees the events of every object, and qobject_cast
    // picks out the previews. Returning false lets each event go on to its target, so the dialog
    // still shows and behaves as usual.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(object);
        if (event->type() == QEvent::Show && preview) {
            shown = true;
            if (onShow)
                onShow(preview);
        }
        return false;
    }
};

} // namespace

// m_dir lives as long as the test object, so every file the slots write lands in one temporary
// directory, which is removed at the end.
class TestReport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Exports to <name>.pdf in the temporary directory and reads back its pages and words. A run
    // that did not complete yields an empty list, so a failed export shows up as zero pages. When
    // given, result receives the run's outcome either way.
    QList<PdfPage> pdf(Report &report, const QString &name, RunResult *result = nullptr)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
        const RunResult run = report.exportPdf(path);
        if (result)
            *result = run;
        return run.completed ? readPdfWords(path) : QList<PdfPage>();
    }

    // A one-page A4 portrait report with margins 10/20 and one band holding `band`'s elements.
    static void onePage(Report &report, double bandHeight = 50)
    {
        // Sets A4 portrait with a left margin of 20 and a top of 10, so a band element at (x, y)
        // lands at (20 + x, 10 + y) on the page; every position check below adds this offset.
        report.page().paper = QSizeF(210, 297);
        report.page().topMargin = 10;
        report.page().leftMargin = 20;
        report.detail().setHeight(bandHeight);
        // 190 mm wide: from the 20 mm left margin to the 210 mm edge of the paper.
        report.detail().setWidth(190);
        // One row, so one band is drawn unless the test sets another count.
        report.setRowCount(1);
    }

    // renderImages calls the lambda once per page image. The lambda keeps page 1, or the first
    // image seen if no page 1 comes, and an empty QImage is returned if nothing was rendered.
    QImage render(Report &report, double pxPerMm)
    {
        QImage first;
        report.renderImages(pxPerMm, [&first](int page, const QImage &image) {
            if (page == 1 || first.isNull())
                first = image;
        });
        return first;
    }

private slots:
    // Checks label layout in the exported PDF: wrapping, and cutting at the bottom of the frame;
    // centring; a self-sizing label growing on one line; and a disabled label drawing nothing.
    void labelPlaceWrapAndCut()
    {
        Report report;
        onePage(report);
        // Two lines of 10 points fit in 9 mm; the third line is left out whole.
        report.detail().add(label(QStringLiteral("wrapped"), QRectF(30, 5, 40, 9),
                                  QStringLiteral("alfa beta gamma delta epsilon zeta eta theta "
                                                 "iota kappa lambda mu nu xi omicron pi rho")));
        // Centred in a 60 mm frame that starts at band x 100, the word's centre should sit at 20 +
        // 100 + 30 = 150 mm on the page.
        Label centred = label(QStringLiteral("centred"), QRectF(100, 20, 60, 4.5), QStringLiteral("MEZZO"));
        centred.align = Align::Center;
        report.detail().add(centred);
        // The 5 mm frame is far narrower than its text. With autoSize the text stays on one line,
        // as the equal tops of its two words show below.
        Label autoSized = label(QStringLiteral("auto"), QRectF(100, 30, 5, 4.5),
                                QStringLiteral("unalungaparolachenonentra nel riquadro"));
        autoSized.autoSize = true;
        report.detail().add(autoSized);
        // Disabled, so its text must not appear anywhere on the page.
        Label off = label(QStringLiteral("off"), QRectF(100, 40, 60, 4.5), QStringLiteral("SPENTO"));
        off.enabled = false;
        report.detail().add(off);

        const QList<PdfPage> pages = pdf(report, QStringLiteral("labels"));
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();
        const QList<PdfWord> alfa = page.find(QStringLiteral("alfa"));
        QCOMPARE(alfa.size(), 1);
        // The wrapped frame's corner (30, 5) maps to (50, 15) on the page.
        QVERIFY(qAbs(alfa.first().box.left() - 50) < 0.5);
        QVERIFY(qAbs(alfa.first().box.top() - 15) < 0.8);
        // "beta" is present while "rho", the last word, is absent: the text runs past two lines
        // and the rest is dropped.
        QVERIFY(page.texts().contains(QStringLiteral("beta")));
        QVERIFY(!page.texts().contains(QStringLiteral("rho")));
        // Every word in the wrapped label's area (above 24 mm and left of 95 mm) must stay inside
        // its frame. The frame ends at 50 + 40 = 90 mm across and 15 + 9 = 24 mm down, with 0.5 mm
        // of tolerance for the word boxes.
        for (const PdfWord &word : page.words) {
            if (word.box.top() < 24 && word.box.left() < 95) {
                QVERIFY2(word.box.right() <= 90.5, qPrintable(word.text));
                QVERIFY2(word.box.bottom() <= 24.5, qPrintable(word.text));
            }
        }
        const QList<PdfWord> mezzo = page.find(QStringLiteral("MEZZO"));
        QCOMPARE(mezzo.size(), 1);
        QVERIFY(qAbs(mezzo.first().box.center().x() - (20 + 100 + 30)) < 0.5);
        const QList<PdfWord> longWord = page.find(QStringLiteral("unalungaparolachenonentra"));
        QCOMPARE(longWord.size(), 1);
        // The auto-sized label starts at 20 + 100 = 120 mm, so growing keeps its left edge in
        // place.
        QVERIFY(qAbs(longWord.first().box.left() - 120) < 0.5);
        const QList<PdfWord> riquadro = page.find(QStringLiteral("riquadro"));
        QCOMPARE(riquadro.size(), 1);
        QVERIFY(qAbs(riquadro.first().box.top() - longWord.first().box.top()) < 0.1); // one line
        QVERIFY(page.find(QStringLiteral("SPENTO")).isEmpty());
    }

    // Renders the page to pixels and measures pen width, colour and style, a white background
    // hiding a line, and a picture stretched to its frame.
    void pensBackgroundsAndPictures()
    {
        Report report;
        onePage(report);
        Band &band = report.detail();
        // Each line starts at band (10, y) and runs 100 mm right, spanning page x 30 to 130. Each
        // line changes one pen property from the default.
        Line thin{QStringLiteral("thin"), QPointF(10, 5), 100, Qt::Horizontal, Pen{}};
        Pen thickPen;
        thickPen.width = Pen::Width::Thick;
        Line thick{QStringLiteral("thick"), QPointF(10, 10), 100, Qt::Horizontal, thickPen};
        Pen greyPen;
        greyPen.color = Pen::Color::Grey;
        Line grey{QStringLiteral("grey"), QPointF(10, 15), 100, Qt::Horizontal, greyPen};
        Pen dotPen;
        dotPen.style = Pen::Style::Dotted;
        Line dotted{QStringLiteral("dotted"), QPointF(10, 20), 100, Qt::Horizontal, dotPen};
        // Uses the same default pen as thin; only the white caption added below sets it apart.
        Line hidden{QStringLiteral("hidden"), QPointF(10, 25), 100, Qt::Horizontal, Pen{}};
        band.add(thin);
        band.add(thick);
        band.add(grey);
        band.add(dotted);
        band.add(hidden);
        // A white caption over the middle of the hidden line.
        Label cover = label(QStringLiteral("cover"), QRectF(40, 23, 30, 4), QString());
        cover.whiteBackground = true;
        band.add(cover);
        // A 4x4 image in a 20x30 mm frame has to be scaled, so the checks below show it is
        // stretched to the frame and not drawn at its own size.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        band.add(Picture{QStringLiteral("picture"), QRectF(130, 5, 20, 30), red});

        constexpr double px = 20; // pixels a millimetre
        const QImage page = render(report, px);
        QVERIFY(!page.isNull());
        // The band's origin on the page, which is the left and top margin set by onePage; band
        // coordinates are added to it.
        const double x0 = 20, y0 = 10;
        // 1 px at 96 dpi is 0.26 mm (about 5 px here), 3 px is 0.79 mm (about 16 px).
        const int thinInk = darkRun(page, x0 + 50, y0 + 4, y0 + 6.5, px);
        const int thickInk = darkRun(page, x0 + 50, y0 + 9, y0 + 11.5, px);
        QVERIFY2(thinInk >= 4 && thinInk <= 7, qPrintable(QString::number(thinInk)));
        QVERIFY2(thickInk >= 14 && thickInk <= 18, qPrintable(QString::number(thickInk)));
        // Samples 0.13 mm below the grey line at page y 25. Red and green must both lie within 8
        // of 106, which rules out black and white.
        const QRgb greyInk = pixelAt(page, x0 + 50, y0 + 15.13, px);
        QVERIFY(qAbs(qRed(greyInk) - 106) <= 8 && qAbs(qGreen(greyInk) - 106) <= 8);
        // Dotted: ink and gaps along the line.
        int inked = 0, blank = 0;
        // Takes 600 samples from 30 to 60 mm along the dotted line. More than 100 inked and more
        // than 100 blank show it alternates, rather than being solid or missing.
        for (double x = 30; x < 60; x += 0.05) {
            (qGray(pixelAt(page, x0 + x, y0 + 20.13, px)) < 128 ? inked : blank)++;
        }
        QVERIFY(inked > 100 && blank > 100);
        // The hidden line shows left of the caption and not under it.
        QVERIFY(qGray(pixelAt(page, x0 + 30, y0 + 25.13, px)) < 128);
        // Band x 55 lies inside the caption. A grey above 250 means the caption's white background
        // was painted over the line.
        QVERIFY(qGray(pixelAt(page, x0 + 55, y0 + 25.13, px)) > 250);
        // The picture fills its frame exactly.
        for (const QPointF &inside : {QPointF(130.3, 5.3), QPointF(149.7, 34.7), QPointF(140, 20)})
            QCOMPARE(QColor(pixelAt(page, x0 + inside.x(), y0 + inside.y(), px)), QColor(Qt::red));
        // Points 0.4 mm beyond the left, right and bottom edges of the frame (x 130 to 150, y 5 to
        // 35) must be white, so the picture does not spill outside it.
        for (const QPointF &outside : {QPointF(129.6, 20), QPointF(150.4, 20), QPointF(140, 35.4)})
            QVERIFY(qGray(pixelAt(page, x0 + outside.x(), y0 + outside.y(), px)) > 250);
    }

    // Each row gives the paper as set, whether it is landscape, and the size expected on the PDF
    // page. Landscape swaps the sides, so 210.1 x 300 prints as 300 x 210.1.
    void pageSizes_data()
    {
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("printed");
        QTest::newRow("two-section strip") << QSizeF(210.1, 300) << true << QSizeF(300, 210.1);
        QTest::newRow("three-section strip") << QSizeF(210.1, 360) << true << QSizeF(360, 210.1);
        QTest::newRow("A4 landscape") << QSizeF(210, 297) << true << QSizeF(297, 210);
        QTest::newRow("A4 portrait") << QSizeF(210, 297) << false << QSizeF(210, 297);
    }
    void pageSizes()
    {
        QFETCH(QSizeF, paper);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, printed);
        // Only the paper and the orientation are set; the margins keep their defaults.
        Report report;
        report.page().paper = paper;
        report.page().orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        report.detail().setHeight(20);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        report.setRowCount(1);
        // The data tag gives each row a file of its own.
        const QList<PdfPage> pages = pdf(report, QStringLiteral("size-%1").arg(QTest::currentDataTag()));
        QCOMPARE(pages.size(), 1);
        QVERIFY(qAbs(pages.first().size.width() - printed.width()) < 0.5);
        QVERIFY(qAbs(pages.first().size.height() - printed.height()) < 0.5);
    }

    // Rows stack down the page; forced breaks, bands reaching below the edge, copies.
    void paging_data()
    {
        // Rows are 90 mm bands on 297 mm paper. With a top of 10, three bands end at 10 + 270 =
        // 280 and fit, while a fourth would end at 370 and moves. With a top of 250, the first
        // band ends at 340, past the edge, but prints because it opens the page; the second then
        // moves.
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("breakEach");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QList<int>>("rowsPerPage");
        QTest::newRow("forced break after each, none after the last")
            << 3 << 10.0 << true << 1 << QList<int>{1, 1, 1};
        QTest::newRow("no breaks: three 90 mm bands fit on 297 mm") << 3 << 10.0 << false << 1
                                                                    << QList<int>{3};
        QTest::newRow("a band that would not end on the page goes whole to the next")
            << 4 << 10.0 << false << 1 << QList<int>{3, 1};
        QTest::newRow("the first band of a page reaching below the edge prints in place")
            << 2 << 250.0 << false << 1 << QList<int>{1, 1};
        // With a break after each row and two copies, the two one-row pages come out twice.
        QTest::newRow("copies repeat the run") << 2 << 10.0 << true << 2 << QList<int>{1, 1, 1, 1};
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(double, top);
        QFETCH(bool, breakEach);
        QFETCH(int, copies);
        QFETCH(QList<int>, rowsPerPage);
        Report report;
        report.page().paper = QSizeF(210, 297);
        report.page().topMargin = top;
        report.page().copies = copies;
        report.detail().setHeight(90);
        // add returns the element's index, which the lambda uses to reach the label inside the
        // band and rewrite its text.
        const int index = report.detail().add(label(QStringLiteral("row"), QRectF(10, 1, 80, 5), QString()));
        report.setRowCount(rows);
        // Runs before each band and sets the text to RIGA plus the 1-based row, so each row is
        // counted by that prefix on whichever page it lands. Returning true lets the band go on.
        report.beforeBand = [&report, index](QString &) {
            std::get<Label>(report.detail().at(index)).text = QStringLiteral("RIGA%1").arg(report.currentRow() + 1);
            return true;
        };
        // Calling newPage from afterBand forces a break after every row. The expected counts show
        // that the break after the final row leaves no empty page.
        if (breakEach)
            report.afterBand = [&report] { report.newPage(); };
        const QList<PdfPage> pages = pdf(report, QStringLiteral("paging-%1").arg(QTest::currentDataTag()));
        // Holds the number of RIGA labels on each PDF page, in page order. Comparing the list
        // whole checks both the page count and how the rows are spread.
        QList<int> counted;
        for (const PdfPage &page : pages) {
            int n = 0;
            for (const QString &text : page.texts())
                n += text.startsWith(QLatin1String("RIGA"));
            counted << n;
        }
        QCOMPARE(counted, rowsPerPage);
    }

    // A row source is counted when a run starts and each row is filled, in order, just before its
    // band is composed: in the composing pass and again in every copy.
    void rowSourceFillsEachRowBeforeItsBand()
    {
        const QStringList names = {QStringLiteral("ALFA"), QStringLiteral("BETA"),
                                   QStringLiteral("GAMMA"), QStringLiteral("DELTA")};
        // Captured by reference, so the count lambda reads its value each time a run starts; the
        // second half of the test relies on this when it changes rows.
        int rows = 3;
        QString current; // what the row source made current
        // Each row index handed to the fill function, in call order.
        QList<int> filled;
        Report report;
        onePage(report, 60); // four bands a page
        report.page().copies = 2;
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 60, 5), QString()));
        // setRows takes a count function and a fill function. Fill stores the row's name in
        // current, which beforeBand then reads, so a wrong name would show that fill had not run
        // first.
        report.setRows({[&rows] { return rows; },
                        [&](int row) {
                            filled << row;
                            current = names.value(row);
                        }});
        QStringList composed;
        report.beforeBand = [&](QString &) {
            // Pairs currentRow with what fill made current; a mismatch would reveal a row composed
            // before it was filled.
            composed << QStringLiteral("%1:%2").arg(report.currentRow()).arg(current);
            report.detail().label(QStringLiteral("x"))->text = current;
            return true;
        };
        const QList<PdfPage> pages = pdf(report, QStringLiteral("rowsource"));
        const QStringList once = {QStringLiteral("0:ALFA"), QStringLiteral("1:BETA"),
                                  QStringLiteral("2:GAMMA")};
        // Three rows, three passes: one composing pass and one per copy.
        QCOMPARE(filled, QList<int>({0, 1, 2, 0, 1, 2, 0, 1, 2})); // composing pass, two copies
        QCOMPARE(composed, once + once + once);
        // Three 60 mm bands fit on one page, so each copy takes one page.
        QCOMPARE(pages.size(), 2);
        for (const PdfPage &page : pages)
            QCOMPARE(page.texts(), QStringList({QStringLiteral("ALFA"), QStringLiteral("BETA"),
                                                QStringLiteral("GAMMA")}));

        // The count is asked again by the next run; a source without rows still gives a page.
        rows = 4;
        filled.clear();
        // prepare only composes: four rows are filled once each, and 10 + 4 x 60 = 250 mm still
        // fits one page.
        QCOMPARE(report.prepare().pages, 1);
        QCOMPARE(filled, QList<int>({0, 1, 2, 3}));
        rows = 0;
        filled.clear();
        // With zero rows, fill is never called, yet the run completes with one page.
        const RunResult empty = report.prepare();
        QVERIFY(empty.completed);
        QCOMPARE(empty.pages, 1);
        QVERIFY(filled.isEmpty());
    }

    // A band that would start at or below the bottom edge goes to the next page.
    void bandStartingBelowTheEdgeMoves()
    {
        // Landscape turns 210.1 x 300 into a page 210.1 mm high. The first band runs from 108 to
        // 216.2, past the edge, but prints because it opens the page. The second would start at
        // 216.2, below 210.1, so it moves to page 2 and starts at the same top.
        Report report;
        report.page().paper = QSizeF(210.1, 300);
        report.page().orientation = QPageLayout::Landscape; // 210.1 mm high
        report.page().topMargin = 108;
        report.detail().setHeight(108.2);
        report.detail().add(label(QStringLiteral("row"), QRectF(10, 1, 80, 5), QStringLiteral("SLIP")));
        report.setRowCount(2);
        const QList<PdfPage> pages = pdf(report, QStringLiteral("below"));
        QCOMPARE(pages.size(), 2);
        for (const PdfPage &page : pages) {
            QCOMPARE(page.find(QStringLiteral("SLIP")).size(), 1);
            // Each SLIP sits at the top margin plus the label's y: 108 + 1 = 109 mm.
            QVERIFY(qAbs(page.find(QStringLiteral("SLIP")).first().box.top() - 109) < 0.8);
        }
    }

    void errorStopsTheRunAndLeavesNoFile()
    {
        Report report;
        onePage(report);
        report.setRowCount(3);
        // Fails on the second row, where currentRow is 1. The message written into error comes
        // back unchanged as RunResult::error.
        report.beforeBand = [&report](QString &error) {
            if (report.currentRow() == 1) {
                error = QStringLiteral("dato mancante nella riga 2");
                return false;
            }
            return true;
        };
        // Must stay false: afterPrint may not run for a run that failed.
        bool printed = false;
        report.afterPrint = [&printed] { printed = true; };
        RunResult result;
        const QList<PdfPage> pages = pdf(report, QStringLiteral("error"), &result);
        QVERIFY(!result.completed);
        QCOMPARE(result.error, QStringLiteral("dato mancante nella riga 2"));
        // No pages and no file at all, so the failed export leaves no partial PDF behind.
        QVERIFY(pages.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("error.pdf"))));
        QVERIFY(!printed);
    }

    // A one-line label that shrinks to fit keeps every character inside its frame; a text that
    // fits keeps its size.
    void shrinkToFitKeepsTheWholeText()
    {
        Report report;
        onePage(report);
        // A single word with no spaces cannot wrap, so only shrinking can keep it whole in the 60
        // mm frame.
        const QString longWords =
            QStringLiteral("novantanovemilioninovecentonovantanovemilanovecentonovantanove/99");
        Label shrunk = label(QStringLiteral("long"), QRectF(30, 5, 60, 4.5), longWords);
        shrunk.shrinkToFit = true;
        report.detail().add(shrunk);
        Label fits = label(QStringLiteral("short"), QRectF(30, 15, 60, 4.5), QStringLiteral("uno/00"));
        fits.shrinkToFit = true;
        report.detail().add(fits);
        // Uses the default size without shrinkToFit, giving a reference height for the other two
        // labels.
        report.detail().add(label(QStringLiteral("plain"), QRectF(100, 15, 60, 4.5), QStringLiteral("due/00")));

        const QList<PdfPage> pages = pdf(report, QStringLiteral("shrink"));
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();
        // Found as one word, so shrinking neither split nor cut it.
        const QList<PdfWord> whole = page.find(longWords);
        QVERIFY2(whole.size() == 1, qPrintable(page.texts().join(QLatin1Char(' '))));
        // The frame on the page is band (30, 5) plus the margins, giving (50, 15); it is 60 wide
        // and 4.5 high, so its right edge is at 110.
        const QRectF frame(20 + 30, 10 + 5, 60, 4.5);
        QVERIFY(qAbs(whole.first().box.left() - frame.left()) < 0.5);
        QVERIFY2(whole.first().box.right() <= frame.right() + 0.1, qPrintable(QString::number(whole.first().box.right())));
        QVERIFY(whole.first().box.bottom() <= frame.bottom() + 0.5);
        // A text that fits keeps its size, so only the long one is smaller than 10 points.
        const QList<PdfWord> uno = page.find(QStringLiteral("uno/00"));
        const QList<PdfWord> due = page.find(QStringLiteral("due/00"));
        QCOMPARE(uno.size(), 1);
        QCOMPARE(due.size(), 1);
        QVERIFY(qAbs(uno.first().box.height() - due.first().box.height()) < 0.05);
        // More than 0.5 mm lower than the plain word means the long word was drawn in a smaller
        // size.
        QVERIFY(whole.first().box.height() < due.first().box.height() - 0.5);
    }

    // A row that cannot be composed stops the print before any page goes out: a PDF printed to
    // a file is not created (or keeps its former content), and the preview does not open.
    void failingRowPrintsNothing_data()
    {
        QTest::addColumn<bool>("formerFile");
        QTest::newRow("no file before") << false;
        QTest::newRow("former file kept") << true;
    }
    void failingRowPrintsNothing()
    {
        QFETCH(bool, formerFile);
        Report report;
        onePage(report);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        // Three rows; the third (currentRow 2) fails after two rows were composed, which shows
        // whether anything already composed gets out.
        report.setRowCount(3);
        report.beforeBand = [&report](QString &error) {
            if (report.currentRow() == 2) {
                error = QStringLiteral("importo troppo grande nella riga 3");
                return false;
            }
            return true;
        };
        // The formerFile flag gives each data row a file name of its own.
        const QString path = m_dir.filePath(QStringLiteral("failed-print-%1.pdf").arg(formerFile));
        if (formerFile)
            QVERIFY(writeAll(path, "former"));
        // Goes through a real printer with PDF output, not through exportPdf.
        const RunResult printed = printToPdfFile(report, path);
        QVERIFY(!printed.completed);
        QVERIFY(!printed.printed);
        QCOMPARE(printed.error, QStringLiteral("importo troppo grande nella riga 3"));
        // The file exists afterwards only if it existed before, and then its content is unchanged.
        QCOMPARE(QFile::exists(path), formerFile);
        if (formerFile)
            QCOMPARE(readAll(path), QByteArray("former"));

        // Counts preview shows; the filter stays installed only around the preview call.
        PreviewWatcher watcher;
        qApp->installEventFilter(&watcher);
        // Bound to the watcher, so that it cannot close the preview of a later test.
        QTimer::singleShot(500, &watcher, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w))
                    preview->reject();
            }
        });
        const RunResult previewed = report.preview();
        qApp->removeEventFilter(&watcher);
        QVERIFY(!previewed.completed);
        QCOMPARE(previewed.error, QStringLiteral("importo troppo grande nella riga 3"));
        // No Show event reached the watcher, so the preview never appeared, not even for an
        // instant.
        QVERIFY(!watcher.shown);
    }

    // A PDF is never put in the place of something that is not a regular file.
    void pdfDoesNotReplaceWhatIsNotAFile_data()
    {
        QTest::addColumn<bool>("throughPrinter");
        QTest::newRow("export") << false;
        QTest::newRow("printer printing to a file") << true;
    }
    void pdfDoesNotReplaceWhatIsNotAFile()
    {
        QFETCH(bool, throughPrinter);
        Report report;
        onePage(report);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        // A named pipe takes the place of the PDF; each data row gets its own.
        const QString pipe = m_dir.filePath(QStringLiteral("pipe-%1").arg(throughPrinter));
        // The test stops here if the pipe cannot be made.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const RunResult result = throughPrinter ? printToPdfFile(report, pipe) : report.exportPdf(pipe);
        QVERIFY(!result.completed);
        // The error must name the path it refused.
        QVERIFY2(result.error.contains(pipe), qPrintable(result.error));
        struct stat kept;
        // lstat examines the entry itself. Finding it still a FIFO shows it was neither replaced
        // nor turned into a regular file.
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &kept) == 0);
        QVERIFY(S_ISFIFO(kept.st_mode));
    }

    // A PDF cut short (full disk, file size limit) is an error, and the former file stays.
    void fullDiskKeepsTheFormerFile_data()
    {
        QTest::addColumn<bool>("throughPrinter");
        QTest::newRow("export") << false;
        QTest::newRow("printer printing to a file") << true;
    }
    void fullDiskKeepsTheFormerFile()
    {
        QFETCH(bool, throughPrinter);
        // 64 KiB is far below the noise picture's 400 x 400 x 3 = 480,000 colour bytes, so the PDF
        // cannot fit under the limit.
        constexpr rlim_t kLimit = 64 * 1024;
        Report report;
        onePage(report);
        report.detail().add(Picture{QStringLiteral("noise"), QRectF(10, 10, 100, 100), noise(400)});
        // A count rather than a flag, so a second call would also show.
        int printed = 0;
        report.afterPrint = [&printed] { ++printed; };
        const QString name = QStringLiteral("full-%1.pdf").arg(throughPrinter);
        const QString path = m_dir.filePath(name);
        // The former content that the failed write must leave in place.
        QVERIFY(writeAll(path, "former"));

        RunResult result;
        {
            // Scoped: the limit is lifted when the block ends, before the checks below read files
            // and before the unlimited run.
            FileSizeLimit limit(kLimit);
            // Without the limit in force the write would succeed and the checks would prove
            // nothing.
            QVERIFY(limit.active());
            result = throughPrinter ? printToPdfFile(report, path) : report.exportPdf(path);
        }
        QVERIFY(!result.completed);
        QVERIFY(!result.printed);
        // The error names the file that could not be written.
        QVERIFY2(result.error.contains(path), qPrintable(result.error));
        QCOMPARE(readAll(path), QByteArray("former"));
        QCOMPARE(printed, 0);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full-%1*").arg(throughPrinter)}, QDir::Files | QDir::Hidden),
                 QStringList{name});

        // Without the limit the same report is written, and it is larger than the limit.
        result = throughPrinter ? printToPdfFile(report, path) : report.exportPdf(path);
        // The same report, now without the limit, must complete.
        QVERIFY2(result.completed, qPrintable(result.error));
        // A file larger than the limit shows it was the limit that cut the earlier write.
        QVERIFY(QFileInfo(path).size() > qint64(kLimit));
        QCOMPARE(readPdfWords(path).size(), 1);
        QCOMPARE(printed, 1);
    }

    // afterPrint only when pages went out: not for a count, nor for a preview only looked at.
    void afterPrintOnlyWhenPrinted()
    {
        Report report;
        onePage(report);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        int starts = 0, printed = 0;
        // Counts every run that starts, whatever its output.
        report.beforeReport = [&starts] { ++starts; };
        report.afterPrint = [&printed] { ++printed; };

        // prepare composes and counts pages but sends nothing out.
        const RunResult counted = report.prepare();
        QVERIFY(counted.completed);
        QCOMPARE(counted.pages, 1);
        QCOMPARE(printed, 0);

        // Closes the preview 200 ms on, so that preview() can return.
        QTimer::singleShot(200, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w))
                    preview->reject();
            }
        });
        report.preview();
        QCOMPARE(printed, 0);
        // prepare and preview each start a run; the >= leaves room for the preview to start more
        // than one.
        QVERIFY(starts >= 2);

        // Only an output that writes pages calls afterPrint.
        QVERIFY(report.exportPdf(m_dir.filePath(QStringLiteral("printed.pdf"))).completed);
        QCOMPARE(printed, 1);
    }

    // A run tells how far it has gone: its start, every row or page, its end; an output after a
    // prepare() takes that for its composing pass. A "no" stops the run after that step:
    // nothing is written (the former file stays), and afterPrint does not run.
    void progressOfARun_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("stopStage"); // -1: never stopped
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("told"); // the stages told, with the last step of each
        // Stage values are stored as ints so they fit the int column.
        const int composing = int(Progress::Stage::Composing);
        const int writing = int(Progress::Stage::Writing);
        // Each entry in told is one run with its stage and last done/total. "C 10/10, W 5/5" is a
        // composing run of ten rows followed by a writing run of five pages.
        QTest::newRow("prepare") << "prepare" << -1 << 0 << "C 10/10";
        QTest::newRow("export") << "export" << -1 << 0 << "C 10/10, W 5/5";
        // prepare reports "C 10/10", and the export after it adds only a writing run.
        QTest::newRow("export after prepare composes no more")
            << "prepare, export" << -1 << 0 << "C 10/10, W 5/5";
        QTest::newRow("printer printing to a file") << "print" << -1 << 0 << "C 10/10, W 5/5";
        QTest::newRow("images") << "images" << -1 << 0 << "C 10/10, W 5/5";
        // Stopped at done 0, the composing run reports only its start, and no writing run follows.
        QTest::newRow("export stopped at its start") << "export" << composing << 0 << "C 0/10";
        QTest::newRow("export stopped composing") << "export" << composing << 4 << "C 4/10";
        QTest::newRow("export stopped on page 2") << "export" << writing << 2 << "C 10/10, W 2/5";
        // Stopping on the last page still counts as a stop, even though every page was drawn.
        QTest::newRow("export stopped on the last page")
            << "export" << writing << 5 << "C 10/10, W 5/5";
        QTest::newRow("print stopped on page 3") << "print" << writing << 3 << "C 10/10, W 3/5";
        QTest::newRow("prepare stopped on the last row") << "prepare" << composing << 10 << "C 10/10";
    }
    void progressOfARun()
    {
        QFETCH(QString, output);
        QFETCH(int, stopStage);
        QFETCH(int, stopAt);
        QFETCH(QString, told);
        Report report;
        // 10 + 2 x 100 = 210 mm fits two bands and a third would end at 310, so ten rows fill five
        // pages.
        onePage(report, 100); // two bands a page: ten rows on five pages
        report.setRowCount(10);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 40, 5), QString()));
        report.beforeBand = [&report](QString &) {
            report.detail().label(QStringLiteral("x"))->text =
                QStringLiteral("riga %1").arg(report.currentRow() + 1);
            return true;
        };
        int printed = 0;
        report.afterPrint = [&printed] { ++printed; };
        QList<Progress> steps;
        // Records every step. Returning false asks the run to stop when both the stage and the
        // count match the data row.
        report.progress = [&](const Progress &progress) {
            steps << progress;
            return !(int(progress.stage) == stopStage && progress.done == stopAt);
        };

        const QString path = m_dir.filePath(QStringLiteral("progress-%1.pdf").arg(QTest::currentDataTag()));
        // The former content that a stopped write must leave.
        QVERIFY(writeAll(path, "former"));
        RunResult result;
        int images = 0;
        // output lists the steps, run in turn on the same report; result keeps the outcome of the
        // last one. Any other step renders images at 1 px per mm and counts them.
        for (const QString &step : output.split(QStringLiteral(", "))) {
            if (step == QLatin1String("prepare"))
                result = report.prepare();
            else if (step == QLatin1String("export"))
                result = report.exportPdf(path);
            else if (step == QLatin1String("print"))
                result = printToPdfFile(report, path);
            else
                result = report.renderImages(1, [&images](int, const QImage &) { ++images; });
        }
        // Each run from its start (done 0) to one end, never going back; its last step.
        QStringList runs;
        // open marks being inside a run; last is that run's latest done.
        bool open = false;
        int last = 0;
        for (const Progress &step : steps) {
            // A run must open with done 0 and must not be ended at its first step.
            if (!open) {
                QCOMPARE(step.done, 0);
                QVERIFY(!step.ended);
                open = true;
                runs << QString();
            }
            // done never goes back within a run.
            QVERIFY(step.done >= last);
            last = step.done;
            // The ended step closes the run and does not replace the last step recorded for it.
            if (step.ended) {
                open = false;
                last = 0;
                continue;
            }
            // Only the last step of each run that is not ended survives, e.g. "W 2/5" for a write
            // stopped on page 2.
            runs.last() = QStringLiteral("%1 %2/%3")
                              .arg(step.stage == Progress::Stage::Composing ? QStringLiteral("C")
                                                                           : QStringLiteral("W"))
                              .arg(step.done)
                              .arg(step.total);
        }
        // Every run was ended, stopped runs included.
        QVERIFY(!open);
        QCOMPARE(runs.join(QStringLiteral(", ")), told);
        const bool stopped = stopStage >= 0;
        // A stop is reported as cancelled and never as an error.
        QCOMPARE(result.cancelled, stopped);
        QCOMPARE(result.completed, !stopped);
        QCOMPARE(result.error, QString());
        // Only outputs whose last step writes the file are checked for afterPrint and file
        // content.
        if (output.endsWith(QLatin1String("export")) || output == QLatin1String("print")) {
            QCOMPARE(printed, stopped ? 0 : 1);
            if (stopped)
                QCOMPARE(readAll(path), QByteArray("former"));
            else
                QCOMPARE(readPdfWords(path).size(), 5);
            // No temporary file is left beside it.
            QCOMPARE(QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QLatin1Char('*')},
                                                  QDir::Files | QDir::Hidden).size(), 1);
        }
        // One image per page, five pages.
        if (output == QLatin1String("images"))
            QCOMPARE(images, 5);
    }

    // The preview under a progress hook: a drawing of its pages that is stopped closes it; a
    // print from it that is stopped leaves it open, prints nothing and counts no print, and a
    // second print from it then goes through.
    void previewStoppedByProgress()
    {
        Report report;
        onePage(report, 100);
        report.setRowCount(10);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        int printed = 0;
        report.afterPrint = [&printed] { ++printed; };
        const QString path = m_dir.filePath(QStringLiteral("preview-stopped.pdf"));
        // Prints started from the preview go to the PDF file. printDialog returns true without
        // showing anything, so such a print goes ahead.
        report.printerSetup = [&path](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
        };
        report.printDialog = [](QPrinter &) { return true; };
        // Captured by reference, so the timer below can change which stage stops.
        Progress::Stage stopStage = Progress::Stage::Previewing;
        report.progress = [&stopStage](const Progress &progress) {
            return !(progress.stage == stopStage && progress.done == 3);
        };

        // The drawing of the preview pages is stopped at its third step; the run comes back
        // cancelled and not completed.
        const RunResult drawn = report.preview();
        QVERIFY(drawn.cancelled);
        QVERIFY(!drawn.completed);

        stopStage = Progress::Stage::Writing;
        bool stayed = false, fileAfterStop = true;
        // The timer is bound to scope, so it is dropped if scope is destroyed at the end of the
        // function before it fires.
        QObject scope;
        QTimer::singleShot(200, &scope, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
                // Skips widgets that are not a preview, or a preview no longer shown.
                if (!preview || !preview->isVisible())
                    continue;
                // Looks up the preview's print action by object name and triggers it twice.
                auto *print = preview->findChild<QAction *>(QStringLiteral("previewPrint"));
                print->trigger();
                // After the stopped print the preview must still be shown, and no file may exist,
                // since the path had none before.
                stayed = preview->isVisible();
                fileAfterStop = QFile::exists(path);
                stopStage = Progress::Stage::Composing; // the second print is not stopped
                print->trigger();
                // Closes the preview if the second print did not.
                if (preview->isVisible())
                    preview->reject();
            }
        });
        const RunResult second = report.preview();
        QVERIFY(stayed);
        QVERIFY(!fileAfterStop);
        QVERIFY(second.completed);
        QVERIFY(second.printed);
        // afterPrint ran once, only for the print that went through, and that print wrote five
        // pages.
        QCOMPARE(printed, 1);
        QCOMPARE(readPdfWords(path).size(), 5);
    }

    // The preview's fields as a screen reader names them: by what they are, never by the value
    // they show (the zoom list shows a percentage, the page field a number).
    void previewFieldsAreNamedByWhatTheyAre()
    {
        Report report;
        onePage(report);
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 20, 5), QStringLiteral("X")));
        // what is the test's own name for a field; name and value are what the accessibility
        // interface reports.
        struct Field
        {
            QString what;
            QString name;
            QString value;
        };
        QList<Field> fields;
        PreviewWatcher watcher;
        // Runs at the preview's Show and reads each field through its accessibility interface. A
        // missing interface leaves empty strings, which then fail the checks.
        watcher.onShow = [&fields](QPrintPreviewDialog *preview) {
            const auto read = [&fields](const QString &what, QObject *object) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(object);
                fields << Field{what, a ? a->text(QAccessible::Name) : QString(),
                                a ? a->text(QAccessible::Value) : QString()};
            };
            // Line edits not inside a combo box are read as the page field; the zoom list's own
            // editor is read separately below.
            for (QLineEdit *field : preview->findChildren<QLineEdit *>()) {
                if (!qobject_cast<QComboBox *>(field->parentWidget()))
                    read(QStringLiteral("page field"), field);
            }
            if (auto *zoom = preview->findChild<QComboBox *>()) {
                read(QStringLiteral("zoom list"), zoom);
                read(QStringLiteral("field of the zoom list"), zoom->lineEdit());
            }
            // Queued, so the rejection happens after the Show event has been handled, and
            // preview() can then return.
            QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
        };
        qApp->installEventFilter(&watcher);
        report.preview();
        qApp->removeEventFilter(&watcher);
        const bool shown = watcher.shown;
        QVERIFY(shown);
        const QHash<QString, QString> expected = {
            {QStringLiteral("page field"), QStringLiteral("Pagina")},
            {QStringLiteral("zoom list"), QStringLiteral("Zoom")},
            {QStringLiteral("field of the zoom list"), QStringLiteral("Zoom")},
        };
        // Exactly three entries: one page field, the zoom list and its editor.
        QCOMPARE(fields.size(), expected.size());
        for (const Field &field : fields) {
            // Each field is named for what it is and, separately, must show a value that is not
            // empty.
            QCOMPARE(field.name, expected.value(field.what));
            QVERIFY2(!field.value.isEmpty(), qPrintable(field.what));
        }
    }

    // What a label would lose if drawn as it stands: the lines below its frame, a word wider than
    // it; never a label that sizes itself or shrinks its one line to fit.
    void labelThatLosesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<bool>("loses");
        // A sentence that wraps onto two lines: it loses text in a 40 x 5 frame but fits a 50 x 10
        // one.
        const QString two = QStringLiteral("Contributo mensa scolastica del mese di febbraio");
        QTest::newRow("one line that fits") << "Mensa" << QSizeF(60, 5) << false << false << false;
        QTest::newRow("two lines in a one-line frame") << two << QSizeF(40, 5) << false << false << true;
        QTest::newRow("two lines in a two-line frame") << two << QSizeF(50, 10) << false << false << false;
        QTest::newRow("a word wider than the frame")
            << "Precipitevolissimevolmente" << QSizeF(20, 30) << false << false << true;
        QTest::newRow("a label that sizes itself") << two << QSizeF(5, 5) << true << false << false;
        QTest::newRow("one line shrunk to fit") << "milleduecentotrentaquattro/56" << QSizeF(30, 5)
                                                << false << true << false;
        // Text in a frame of no width loses it; no text in a zero frame loses nothing.
        QTest::newRow("text in a frame of no width") << "A" << QSizeF(0, 5) << false << false << true;
        QTest::newRow("no text") << "" << QSizeF(0, 0) << false << false << false;
    }
    void labelThatLosesText()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, frame);
        QFETCH(bool, autoSize);
        QFETCH(bool, shrink);
        QFETCH(bool, loses);
        // The frame sits at (10, 10) with the row's size.
        Label l = label(QStringLiteral("t"), QRectF(QPointF(10, 10), frame), text);
        l.autoSize = autoSize;
        l.shrinkToFit = shrink;
        QCOMPARE(report::losesText(l), loses);
        // A disabled label never loses text, whatever the row.
        l.enabled = false;
        QVERIFY(!report::losesText(l));
    }

    // A label's layout serves its check and its drawing until the label changes: whatever moves
    // the text is seen by both, as for a label that was never laid out.
    void changedLabelIsLaidOutAgain_data()
    {
        // Each row names one change to the label, and whether the changed label loses text.
        // "floor" lowers the frame to one line but adds a floor, so shrinking holds the text
        // whole.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("loses");
        QTest::newRow("unchanged") << "" << false;
        QTest::newRow("a longer text") << "text" << true;
        QTest::newRow("a lower frame") << "frame" << true;
        QTest::newRow("a larger size") << "size" << true;
        QTest::newRow("another family") << "family" << true;
        QTest::newRow("no word wrap") << "wrap" << true;
        QTest::newRow("a shrink floor") << "floor" << false;
    }
    void changedLabelIsLaidOutAgain()
    {
        QFETCH(QString, change);
        QFETCH(bool, loses);
        // Two lines that fill a two-line frame.
        Label l = label(QStringLiteral("t"), QRectF(10, 10, 50, 10),
                        QStringLiteral("Contributo mensa scolastica del mese di febbraio"));
        // Exports a one-label report and lists each word with its left, top and height to 0.1 mm,
        // so comparing two lists compares words and positions. pages.value(0) yields an empty page
        // if the export failed.
        const auto drawn = [&](const Label &shown) {
            Report report;
            onePage(report, 100);
            report.detail().add(shown);
            const QList<PdfPage> pages = pdf(report, QStringLiteral("changed"));
            QStringList words;
            for (const PdfWord &word : pages.value(0).words)
                words << QStringLiteral("%1 %2 %3 %4").arg(word.text).arg(word.box.left(), 0, 'f', 1)
                             .arg(word.box.top(), 0, 'f', 1).arg(word.box.height(), 0, 'f', 1);
            return words;
        };
        // Before any change, the two lines fill the two-line frame without loss.
        QVERIFY(!report::losesText(l));
        // The check and the drawing may leave a layout in l.laidOut, which every change below must
        // not reuse.
        const QStringList before = drawn(l);
        QVERIFY(!before.isEmpty());

        if (change == QLatin1String("text"))
            l.text += QStringLiteral(" e della gita di fine anno a Ravenna");
        else if (change == QLatin1String("frame"))
            l.rect.setHeight(5);
        else if (change == QLatin1String("size"))
            l.pointSize = 14;
        else if (change == QLatin1String("family"))
            l.family = QStringLiteral("Liberation Mono");
        else if (change == QLatin1String("wrap"))
            l.wordWrap = false;
        else if (change == QLatin1String("floor")) {
            l.rect.setHeight(5); // one line: held whole in a smaller size
            l.shrinkFloor = 5;
        }
        // A copy with laidOut reset behaves like a label never laid out. l and fresh must agree on
        // losesText and on every word drawn.
        Label fresh = l;
        fresh.laidOut.reset();
        QCOMPARE(report::losesText(l), loses);
        QCOMPARE(report::losesText(fresh), loses);
        const QStringList after = drawn(l);
        QCOMPARE(after, drawn(fresh));
        // The drawing differs from before exactly when something was changed.
        QCOMPARE(after == before, change.isEmpty());
    }

    // An export in one pass composes each row once, just before it is drawn; its first copy is
    // the report's first composition. A row that cannot be composed, or a stop, leaves the former
    // file as it was.
    void exportInOnePass_data()
    {
        QTest::addColumn<int>("failAt");     // the row whose composition fails; -1: none
        QTest::addColumn<int>("stopAtPage"); // -1: never stopped
        QTest::newRow("written") << -1 << -1;
        QTest::newRow("a row that cannot be composed") << 5 << -1;
        QTest::newRow("stopped on page 2") << -1 << 2;
    }
    void exportInOnePass()
    {
        QFETCH(int, failAt);
        QFETCH(int, stopAtPage);
        Report report;
        onePage(report, 100); // two bands a page
        report.setRowCount(10);
        report.page().copies = 2;
        report.detail().add(label(QStringLiteral("x"), QRectF(1, 1, 40, 5), QString()));
        QList<bool> first; // firstComposition() as each row was composed
        report.beforeBand = [&](QString &error) {
            // Records the flag for every row composed, including the row that fails.
            first << report.firstComposition();
            if (report.currentRow() == failAt) {
                error = QStringLiteral("riga %1 errata").arg(failAt + 1);
                return false;
            }
            report.detail().label(QStringLiteral("x"))->text =
                QStringLiteral("riga%1").arg(report.currentRow() + 1);
            return true;
        };
        QStringList told;
        // Records every step that is not ended as "stage done"; all of them must be writing steps,
        // since a one-pass export reports no separate composing run.
        report.progress = [&](const Progress &progress) {
            if (!progress.ended)
                told << QStringLiteral("%1 %2").arg(int(progress.stage)).arg(progress.done);
            // Stops once writing reaches the data row's page; with -1 it never stops.
            return !(progress.stage == Progress::Stage::Writing && progress.done == stopAtPage);
        };
        int printed = 0;
        report.afterPrint = [&printed] { ++printed; };
        const QString path = m_dir.filePath(QStringLiteral("onepass-%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(writeAll(path, "former"));

        const RunResult result = report.exportPdfInOnePass(path);
        // The flag is false again once the run is over.
        QVERIFY(!report.firstComposition());
        for (const QString &step : told)
            QVERIFY2(step.startsWith(QString::number(int(Progress::Stage::Writing))), qPrintable(step));
        if (failAt < 0 && stopAtPage < 0) {
            QVERIFY2(result.completed, qPrintable(result.error));
            QCOMPARE(printed, 1);
            // Ten rows in each of two copies: the first copy's ten rows are composed with
            // firstComposition true, the second copy's ten with it false.
            QCOMPARE(first, QList<bool>(10, true) + QList<bool>(10, false));
            const QList<PdfPage> pages = readPdfWords(path);
            // Five pages per copy, two copies.
            QCOMPARE(pages.size(), 10);
            QCOMPARE(pages.at(0).texts(), QStringList({QStringLiteral("riga1"), QStringLiteral("riga2")}));
            // Page 10 is the last page of the second copy.
            QCOMPARE(pages.at(9).texts(), QStringList({QStringLiteral("riga9"), QStringLiteral("riga10")}));
            return;
        }
        QVERIFY(!result.completed);
        QCOMPARE(printed, 0);
        QCOMPARE(readAll(path), QByteArray("former"));
        if (failAt >= 0) {
            QCOMPARE(result.error, QStringLiteral("riga 6 errata"));
            // With failAt 5, rows 0 to 5 are composed and the sixth fails, giving six entries and
            // the message "riga 6", from failAt + 1.
            QCOMPARE(first, QList<bool>(failAt + 1, true));
        } else {
            // A stop is reported as cancelled, with the former file kept.
            QVERIFY(result.cancelled);
            QCOMPARE(first, QList<bool>(3, true)); // page 2 begins with the third row
        }
    }

    // A text that would be cut is drawn smaller first, down to its floor; only what the floor
    // cannot hold is cut. The size a text is drawn in shows in the PDF's word boxes.
    void shrinkBeforeCutting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<double>("floor");
        QTest::addColumn<bool>("loses");
        QTest::addColumn<bool>("smaller");
        const QString school = QStringLiteral("Istituto Comprensivo Statale \"Gabriele D'Annunzio\"");
        const QString reason = QStringLiteral("Contributo volontario per l'ampliamento dell'offerta "
                                              "formativa e per le uscite didattiche dell'anno "
                                              "scolastico in corso");
        // Each row gives the text, its frame, the shrink floor in points, whether text is lost,
        // and whether the text is drawn smaller than 10 points.
        QTest::newRow("a text that fits keeps its size")
            << "Comune di Benevento" << QSizeF(65.1, 4.5) << 7.0 << false << false;
        QTest::newRow("one line held whole in a smaller size")
            << school << QSizeF(65.1, 4.5) << 7.0 << false << true;
        // A floor of 0 allows no shrinking, so the line is cut at its own size.
        QTest::newRow("no floor: cut at its size") << school << QSizeF(65.1, 4.5) << 0.0 << true << false;
        QTest::newRow("lines held whole in a smaller size")
            << reason << QSizeF(75.4, 10.1) << 7.0 << false << true;
        // Four copies of the school line, each followed by a space: too much for the frame even at
        // the floor.
        QTest::newRow("too long even at the floor: cut there")
            << QString(school + QLatin1Char(' ')).repeated(4) << QSizeF(65.1, 4.5) << 7.0 << true << true;
    }
    void shrinkBeforeCutting()
    {
        QFETCH(QString, text);
        QFETCH(QSizeF, frame);
        QFETCH(double, floor);
        QFETCH(bool, loses);
        QFETCH(bool, smaller);
        Label l = label(QStringLiteral("t"), QRectF(QPointF(10, 10), frame), text);
        // At 10 points, a floor of 7 allows shrinking to 70 % of the size.
        l.pointSize = 10;
        l.shrinkFloor = floor;
        QCOMPARE(report::losesText(l), loses);

        // Drawn: the same text at its size in a frame wide enough is the yardstick.
        const auto wordHeight = [&](const Label &drawn) {
            // Returns the height of the first word on the exported page, or -1 if nothing was
            // drawn, which the check on full and drawn rejects.
            Report report;
            onePage(report, 100);
            report.detail().add(drawn);
            const QList<PdfPage> pages = pdf(report, QStringLiteral("shrink"));
            if (pages.isEmpty() || pages.first().words.isEmpty())
                return -1.0;
            return pages.first().words.first().box.height();
        };
        // A 180 x 60 frame with no floor leaves room for the text at its own 10 points.
        Label yardstick = l;
        yardstick.rect = QRectF(10, 10, 180, 60);
        yardstick.shrinkFloor = 0;
        const double full = wordHeight(yardstick);
        const double drawn = wordHeight(l);
        QVERIFY(full > 0 && drawn > 0);
        // Only a height below 97 % of the yardstick counts as smaller, so small measuring
        // differences are not taken for a shrink.
        QCOMPARE(drawn < full * 0.97, smaller);
        // A floor of 7 on 10 points lets the height fall to 70 % of full; 0.69 leaves 1 % for
        // measuring.
        if (smaller)
            QVERIFY2(drawn >= full * 0.69, qPrintable(QStringLiteral("%1 of %2").arg(drawn).arg(full)));
    }
};

// QTEST_MAIN supplies main(): it creates the application object and runs each private slot as a
// test, with each _data slot feeding the slot of the same name.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
