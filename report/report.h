#pragma once

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class QPainter;
class QPageRanges;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// A banded report: one detail band per row of its source, its elements placed in millimetres,
// pages streamed to a printer, a PDF file, a preview window or images. Every output draws through
// paintBand(), so what the preview shows is what the printer gets.
namespace report {

// The slip designs measure widths in pixels of a 96-dpi screen.
constexpr double designPixelsToMm(double pixels)
{
    return pixels * 25.4 / 96.0;
}

enum class Align { Left, Center };

struct LaidOutText; // a label's text as laid out in its frame, shaped once for every use

// A text in a frame of the band (millimetres from the band's top-left corner).
// Word wrap breaks at word boundaries within the frame's width; a line whose bottom would fall
// below the frame's height is left out whole, with every line after it. A word wider than the
// frame is cut at the frame's sides. Auto size ignores the frame's width and height: the text
// stands on one line (or one per "\n") as wide as itself, starting at the frame's left edge.
// Shrink to fit keeps the text on one line and whole: when it is wider than the frame, it is drawn
// in a font just small enough to fit the frame's width.
// A shrink floor lets a text that would be cut (lines left out, a word past the frame) be drawn
// in a smaller size of its font first, in steps of 5%, down to the floor: the largest size that
// holds it whole is taken; when even the floor does not, the text is drawn at the floor and cut
// there. 0: the text is drawn at its size and cut.
struct Label
{
    QString name;
    QRectF rect;
    QString text;
    QString family = QStringLiteral("Arial"); // fontconfig stands Liberation Sans in for Arial
    double pointSize = 10;
    bool bold = false;
    Align align = Align::Left;
    bool wordWrap = true;
    bool autoSize = false;
    bool shrinkToFit = false;
    double shrinkFloor = 0; // points
    bool whiteBackground = false; // fills the frame white first, hiding what was drawn under it
    bool enabled = true;          // a disabled element is not drawn

    // The last layout of the text, kept for the check of losesText() and the drawing that follows
    // it, and for every row that leaves the label as it was: a text is shaped once, not again at
    // each use. Made on first use, and made again when any field above no longer matches what it
    // was made from; nothing to set.
    mutable std::shared_ptr<const LaidOutText> laidOut;
};

// Whether a label, drawn as it stands, would lose some of its text: lines below its frame left
// out, or a word wider than the frame cut at its edge. A label that sizes itself never does.
// The layout it makes is the one the label is then drawn with.
bool losesText(const Label &label);

// Pens of the form designs: 1 or 3 pixels at 96 dpi (0.2646 or 0.7938 mm), black or the grey
// rgb(106, 106, 106), solid or dotted (dots as long as the pen is wide, gaps twice that).
struct Pen
{
    enum class Width { Thin, Thick };
    enum class Color { Black, Grey };
    enum class Style { Solid, Dotted };
    Width width = Width::Thin;
    Color color = Color::Black;
    Style style = Style::Solid;

    double widthMm() const { return designPixelsToMm(width == Width::Thick ? 3 : 1); }
};

// A horizontal or vertical line. Its ink stays inside its frame: a horizontal line covers
// from.y() to from.y() + pen width, from from.x() for `length`; a vertical one likewise from
// from.x() rightwards and from from.y() downwards.
struct Line
{
    QString name;
    QPointF from;      // mm
    double length = 0; // mm
    Qt::Orientation orientation = Qt::Horizontal;
    Pen pen;
    bool enabled = true;
};

// The outline of a rectangle, drawn inside `rect` (mm).
struct Rectangle
{
    QString name;
    QRectF rect;
    Pen pen;
    bool enabled = true;
};

// An image stretched to fill `rect` (mm). Copies of one QImage share their pixels, and the PDF
// output stores a picture drawn on many pages once.
struct Picture
{
    QString name;
    QRectF rect;
    QImage image;
    bool enabled = true;
};

using Element = std::variant<Label, Line, Rectangle, Picture>;

const QString &nameOf(const Element &element);
bool isEnabled(const Element &element);
void setEnabled(Element &element, bool enabled);

// A band: a strip of the page with its elements in paint order (later ones over earlier ones).
// Elements are found by name through a hash, so the layouts may look up hundreds of labels for
// every row. Pointers and references to elements stay valid until the next add().
class Band
{
public:
    explicit Band(const QString &name = {}, QSizeF sizeMm = {});

    const QString &name() const { return m_name; }
    double width() const { return m_size.width(); }   // mm
    double height() const { return m_size.height(); } // mm, what the band takes on the page
    void setWidth(double mm) { m_size.setWidth(mm); }
    void setHeight(double mm) { m_size.setHeight(mm); }

    // Appends an element and returns its index. Names are unique within a band: adding a name
    // that is already there is a programming error (asserted; the newer element wins the name).
    int add(Element element);

    int indexOf(const QString &name) const; // -1 when there is none
    Element *find(const QString &name);
    Label *label(const QString &name); // nullptr when there is none or it is not a label
    bool setEnabled(const QString &name, bool enabled); // false when there is no such element

    Element &at(int index) { return m_elements[size_t(index)]; }
    const std::vector<Element> &elements() const { return m_elements; }
    int count() const { return int(m_elements.size()); }

private:
    QString m_name;
    QSizeF m_size;
    std::vector<Element> m_elements;
    QHash<QString, int> m_byName;
};

// The page as designed. `paper` is width x length as the paper is fed (portrait); landscape
// turns it. Bands start at the top margin and the left margin; there is no bottom margin.
struct PageSetup
{
    QSizeF paper{210.0, 297.0}; // mm
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double topMargin = 0;  // mm
    double leftMargin = 0; // mm
    int copies = 1;        // whole runs, one after the other (collated)

    void setPageLength(double mm) { paper.setHeight(mm); }
    QSizeF pageSizeMm() const; // as printed: width x height after the orientation
    // A4 by name when the paper is A4 (printers then feed their A4 tray), else a custom size
    // kept exact; page margins are 0, since the report places everything itself.
    QPageLayout pageLayout() const;
};

// What a run did.
struct RunResult
{
    bool completed = false; // every row had its band and the output took every page
    QString error;          // why not: the text of beforeBand, or of the output
    int pages = 0;          // pages of one copy
    bool printed = false;   // pages went to a printer or a file, and afterPrint ran
    bool cancelled = false; // stopped by the progress hook; error stays empty
};

// How far a run has gone, as the progress hook is told of it.
struct Progress
{
    enum class Stage {
        Composing,  // the rows composed before an output, or by prepare()
        Previewing, // pages drawn for the preview window
        Printing,   // pages sent to a printer
        Writing,    // pages written into a PDF file (or into images)
    };
    Stage stage = Stage::Composing;
    int done = 0;       // rows composed; or pages begun, the copies counted on
    int total = 0;      // rows; or pages of every copy, 0 while not known
    bool ended = false; // the run is over (completed, failed or stopped)
};

// Units of the paint routine: 1/1200 inch. Text is laid out at this resolution whatever the
// device, so lines break the same on screen, on paper and in the PDF.
constexpr double kUnitsPerMm = 1200.0 / 25.4;

// Prepares a painter that has just begun on a device: scales the device's own resolution to the
// units of paintBand(), with the origin at the device's top-left corner.
void beginPainting(QPainter &painter);
// The one routine that draws: the band's enabled elements in their order, with the band's
// top-left corner at `originMm` on the page. Leaves the painter's state as it found it.
void paintBand(QPainter &painter, const Band &band, QPointF originMm);

// The rows a report walks. `count` is asked once at the start of every run (preview, prepare,
// print), and is the number of bands; before the band of a row is composed, `fill` makes that
// row the one the hooks read (a dataset's current record, say). Rows are filled 0, 1, 2... in
// order, from 0 again in every copy, so a source that can only step forward serves as well.
// Without `fill`, the hooks go by Report::currentRow() alone.
struct RowSource
{
    std::function<int()> count;
    std::function<void(int row)> fill;
};

// A report over a source of rows (or a bare number of them), with one detail band.
//
// Every output first composes all the rows without drawing: a row that cannot be composed stops
// the run before a page is sent anywhere, and the error says why. exportPdfInOnePass() alone
// composes as it draws: its file is only written whole anyway.
// A run: beforeReport; then for every row: beforeBand composes the band, the band is placed,
// afterBand runs. Bands stack down from the top margin. A band that would start at or below the
// page's bottom edge goes to a new page, as does the band after a newPage() call; a band that
// only reaches below the bottom edge prints where it stands. A page is started only for a band,
// so a break after the last row leaves no empty page; a run without rows gives one empty page.
// Each band is drawn as soon as it is placed and nothing of it is kept, so the memory of a run
// does not grow with the number of rows. Copies repeat the whole run, beforeReport included.
class Report
{
public:
    explicit Report(const QString &title = {});
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    const QString &title() const { return m_title; } // preview window, print job, PDF title
    void setTitle(const QString &title) { m_title = title; }

    Band &detail() { return m_detail; }
    PageSetup &page() { return m_page; }
    const PageSetup &page() const { return m_page; }

    // One band per row of the source, from its first row. Neither set: no rows.
    void setRows(RowSource rows) { m_rows = std::move(rows); }
    // `rows` bands, with nothing to fill: the hooks go by currentRow().
    void setRowCount(int rows);

    // During a run: the 0-based row being composed, and the page of the last band placed
    // (1-based within the copy).
    int currentRow() const { return m_row; }
    int pageNumber() const { return m_pageNumber; }

    // Start of every run and copy (preview, prepare, print), before the first row.
    std::function<void()> beforeReport;
    // Composes the band for the current row. Returning false stops the run with `error`.
    std::function<bool(QString &error)> beforeBand;
    // After each band is placed; may call newPage().
    std::function<void()> afterBand;
    // Once after a completed run whose pages went to a printer or a file; never after a
    // preview that was only looked at, nor after prepare().
    std::function<void()> afterPrint;

    // Told at the start of every run (done 0), after every row and once at its end (ended; the
    // answer then does not count). Returning false stops the run after that row: nothing more
    // is drawn, a PDF file is not written (a former one stays), a printer's job is aborted,
    // afterPrint does not run, and the result is `cancelled`. Between two calls there is one
    // row's work, so a caller that turns the event loop here keeps the windows answering.
    std::function<bool(const Progress &progress)> progress;

    // Given every printer the report makes for itself (the preview's) before it is used: where
    // the pages go. Unset: the system's default printer.
    std::function<void(QPrinter &printer)> printerSetup;
    // The printer dialog of the preview's print button; true to print. Unset: Qt's own.
    std::function<bool(QPrinter &printer)> printDialog;
    // The next band goes to a new page (called in afterBand; in beforeBand it moves the band
    // being composed). Ignored on a page that has no band yet.
    void newPage() { m_breakPending = true; }

    // Runs without drawing and counts the pages of one copy, e.g. for a printer dialog's range.
    // The output that follows a completed prepare() takes it for its composing pass and does not
    // compose every row once more first; what the report reads must not change in between.
    RunResult prepare();
    // Whether the run under way composes the rows for the first time: prepare()'s, or the first
    // copy of exportPdfInOnePass(). A beforeBand that checks what it composed (a text that does
    // not fit, say) does it then, once, and not again on every output.
    bool firstComposition() const { return m_firstComposition; }
    // Gives the printer the report's page, full-page, and the report's copies.
    void setupPrinter(QPrinter &printer) const;
    // Prints on the printer (its output may be a PDF file, written as exportPdf() writes one).
    // The printer keeps its copies and page range (a printer dialog may have changed them);
    // copies are run here, collated.
    RunResult print(QPrinter &printer);
    // Writes the PDF file at 1200 dpi, replacing the file only when the whole run succeeded and
    // every byte reached the disk; otherwise the former file stays as it was.
    RunResult exportPdf(const QString &path);
    // exportPdf() without the composing pass: each row is composed just before it is drawn, so a
    // batch is composed once. A row that cannot be composed stops the run there and, as with
    // exportPdf(), no file is written and the former one stays. The progress hook is told the
    // pages written (their total not known before the end); the run is the first composition.
    RunResult exportPdfInOnePass(const QString &path);
    // Shows the preview window and waits until it is closed. When the user prints from it, the
    // result is that of the print and afterPrint runs; a print from it that the progress hook
    // stops leaves the window open. A drawing of its pages that is stopped closes it.
    RunResult preview(QWidget *parent = nullptr);
    // Draws each page into an image of `pixelsPerMm` (white paper) and hands it over as soon as
    // it is complete.
    RunResult renderImages(double pixelsPerMm,
                           const std::function<void(int page, const QImage &image)> &sink);

    class Output; // where a run's pages go

private:
    RunResult run(Output &output, int copies, Progress::Stage stage);
    bool tell(Progress::Stage stage, int done, int total, bool ended = false);
    RunResult printPages(QPrinter &printer);
    RunResult composeAll(); // every row composed without drawing, before an output is touched
    RunResult writePdf(const QString &path, const QPageLayout &layout, int resolution,
                       const QPageRanges &ranges, int copies, bool *painted);
    RunResult exported(RunResult result); // a completed export is printed: afterPrint runs

    QString m_title;
    Band m_detail;
    PageSetup m_page;
    RowSource m_rows;
    int m_row = -1;
    int m_pageNumber = 0;
    bool m_breakPending = false;
    bool m_firstComposition = false;
    bool m_prepared = false; // a completed prepare() that no output has taken yet
    int m_pagesPerCopy = 0;  // of the last completed run, for the progress of the next one
};

} // namespace report
