#include "report/report.h"

#include "data/dataset.h"
#include "report/captionedcombo.h"

#include <QFileInfo>
#include <QPageRanges>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QTextLayout>
#include <algorithm>
#include <cerrno>
#include <optional>

#include <unistd.h>

namespace report {

namespace {

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Sums of millimetres are not exact; a band ending on the bottom edge within this still counts
// as ending there.
constexpr double kSlackMm = 1e-6;
constexpr double kSlackUnits = kSlackMm * kUnitsPerMm;
// Wide enough for any line of an auto-size label, small enough for QTextLayout's fixed point.
constexpr double kUnboundedUnits = 1e6;

// Text is shaped for this device, a one-pixel image of 1200 dpi, and drawn through the painter's
// transform: fonts get the same size in paint units on every device, where a QFont set on the
// painter would be sized for the device's own dpi.
QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = qRound(kUnitsPerMm * 1000);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont fontOf(const Label &label)
{
    QFont font(label.family);
    font.setPointSizeF(label.pointSize);
    font.setBold(label.bold);
    // Hinting would tie the advances to one device's grid; the lines must break alike on all.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRectF toUnits(const QRectF &mm)
{
    return {mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
            mm.height() * kUnitsPerMm};
}

double naturalWidth(const QString &text, const QFont &font, const QTextOption &option)
{
    QTextLayout layout(text, font, layoutDevice());
    layout.setTextOption(option);
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kUnboundedUnits);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

// The font of a shrink-to-fit label: its own, or a smaller one in which the text is no wider
// than `width`. Advances do not scale exactly with the size, so the size is narrowed again
// until the text fits.
QFont fittingFont(const QString &text, QFont font, const QTextOption &option, double width)
{
    constexpr double kSmallestPoints = 1.0;
    double points = font.pointSizeF();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const double natural = naturalWidth(text, font, option);
        if (natural <= width || points <= kSmallestPoints)
            break;
        points = std::max(kSmallestPoints, points * std::min(0.99, width / natural * 0.998));
        font.setPointSizeF(points);
    }
    return font;
}

// A label's text laid out in its frame as it will be drawn: the lines that fit, and whether
// text is left out below the frame or runs past its width.
struct LabelLayout
{
    explicit LabelLayout(const Label &label);

    QRectF frame;
    std::optional<QTextLayout> layout;
    int fitting = 0;
    double bottom = 0;
    double widest = 0;
    bool linesLeftOut = false;
    bool overflows = false;

private:
    void layOut(const Label &label, const QString &text, const QFont &font,
                const QTextOption &option);
    bool losesText() const { return linesLeftOut || overflows; }
};

LabelLayout::LabelLayout(const Label &label) : frame(toUnits(label.rect))
{
    if (label.text.isEmpty() || (!label.autoSize && (frame.width() <= 0 || frame.height() <= 0)))
        return;
    QString text = label.text;
    if (text.contains(QLatin1Char('\n')))
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const bool shrink = label.shrinkToFit && !label.autoSize;
    QTextOption option(label.align == Align::Center && !label.autoSize ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft);
    option.setWrapMode(label.wordWrap && !label.autoSize && !shrink ? QTextOption::WordWrap
                                                                    : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    QFont font = shrink ? fittingFont(text, fontOf(label), option, frame.width()) : fontOf(label);
    layOut(label, text, font, option);

    // A text that would be cut is tried in smaller sizes of its font, down to the floor; the
    // largest that holds it whole is kept, else the floor, where what still does not fit is cut.
    const double floor = std::min(label.shrinkFloor, label.pointSize);
    if (shrink || label.autoSize || floor <= 0 || !losesText())
        return;
    constexpr double kStep = 0.95;
    for (double points = label.pointSize * kStep; losesText(); points *= kStep) {
        font.setPointSizeF(std::max(points, floor));
        layOut(label, text, font, option);
        if (points <= floor)
            break;
    }
}

void LabelLayout::layOut(const Label &label, const QString &text, const QFont &font,
                         const QTextOption &option)
{
    fitting = 0;
    bottom = 0;
    widest = 0;
    linesLeftOut = false;
    layout.emplace(text, font, layoutDevice());
    layout->setTextOption(option);
    // What is shaped to break the lines is kept for drawing them.
    layout->setCacheEnabled(true);

    const double lineWidth = label.autoSize ? kUnboundedUnits : frame.width();
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, bottom));
        if (!label.autoSize && bottom + line.height() > frame.height() + kSlackUnits) {
            linesLeftOut = true;
            break;
        }
        bottom += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++fitting;
    }
    layout->endLayout();
    overflows = !label.autoSize && widest > frame.width() + kSlackUnits;
}

} // namespace

// A label's layout with what it was made from: it stands for the label while these agree.
struct LaidOutText
{
    explicit LaidOutText(const Label &label)
        : text(label.text), rect(label.rect), family(label.family), pointSize(label.pointSize),
          shrinkFloor(label.shrinkFloor), bold(label.bold), align(label.align),
          wordWrap(label.wordWrap), autoSize(label.autoSize), shrinkToFit(label.shrinkToFit),
          laid(label)
    {
    }
    bool madeFrom(const Label &label) const
    {
        return label.text == text && label.rect == rect && label.pointSize == pointSize
               && label.shrinkFloor == shrinkFloor && label.bold == bold && label.align == align
               && label.wordWrap == wordWrap && label.autoSize == autoSize
               && label.shrinkToFit == shrinkToFit && label.family == family;
    }

    QString text;
    QRectF rect;
    QString family;
    double pointSize;
    double shrinkFloor;
    bool bold;
    Align align;
    bool wordWrap;
    bool autoSize;
    bool shrinkToFit;
    LabelLayout laid;
};

namespace {

// The label's layout, made again only when the label changed since the last one.
const LabelLayout &laidOut(const Label &label)
{
    if (!label.laidOut || !label.laidOut->madeFrom(label))
        label.laidOut = std::make_shared<const LaidOutText>(label);
    return label.laidOut->laid;
}

void paintLabel(QPainter &painter, const Label &label)
{
    const QRectF frame = toUnits(label.rect);
    if (!label.autoSize && (frame.width() <= 0 || frame.height() <= 0))
        return;
    if (label.text.isEmpty()) {
        if (label.whiteBackground && !label.autoSize)
            painter.fillRect(frame, Qt::white);
        return;
    }
    const LabelLayout &laid = laidOut(label);
    if (label.whiteBackground) {
        const QRectF fill =
            label.autoSize
                ? QRectF(frame.topLeft(), QSizeF(laid.widest, std::max(frame.height(), laid.bottom)))
                : frame;
        painter.fillRect(fill, Qt::white);
    }
    if (laid.fitting == 0)
        return;
    if (laid.overflows) {
        painter.save();
        painter.setClipRect(frame, Qt::IntersectClip);
    }
    painter.setPen(Qt::black);
    for (int i = 0; i < laid.fitting; ++i)
        laid.layout->lineAt(i).draw(&painter, frame.topLeft());
    if (laid.overflows)
        painter.restore();
}

QPen qPen(const Pen &pen)
{
    const QColor color = pen.color == Pen::Color::Grey ? QColor(106, 106, 106) : QColor(Qt::black);
    // Flat caps keep the ink inside the frame's length and make the dots exactly one pen wide.
    return QPen(color, pen.widthMm() * kUnitsPerMm,
                pen.style == Pen::Style::Dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap,
                Qt::MiterJoin);
}

void paintLine(QPainter &painter, const Line &line)
{
    if (line.length <= 0)
        return;
    const QPen pen = qPen(line.pen);
    const double half = pen.widthF() / 2;
    const QPointF from = line.from * kUnitsPerMm;
    const double length = line.length * kUnitsPerMm;
    painter.setPen(pen);
    if (line.orientation == Qt::Horizontal)
        painter.drawLine(QPointF(from.x(), from.y() + half),
                         QPointF(from.x() + length, from.y() + half));
    else
        painter.drawLine(QPointF(from.x() + half, from.y()),
                         QPointF(from.x() + half, from.y() + length));
}

void paintRectangle(QPainter &painter, const Rectangle &rectangle)
{
    const QRectF frame = toUnits(rectangle.rect);
    const QPen pen = qPen(rectangle.pen);
    const double w = pen.widthF();
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    if (frame.width() <= 2 * w || frame.height() <= 2 * w) {
        // An outline thicker than the frame is all ink.
        painter.fillRect(frame, pen.color());
        return;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(w / 2, w / 2, -w / 2, -w / 2));
}

void paintPicture(QPainter &painter, const Picture &picture)
{
    const QRectF frame = toUnits(picture.rect);
    if (picture.image.isNull() || frame.isEmpty())
        return;
    painter.drawImage(frame, picture.image);
}

void setUnits(QPainter &painter, double devicePixelsPerMmX, double devicePixelsPerMmY)
{
    painter.scale(devicePixelsPerMmX / kUnitsPerMm, devicePixelsPerMmY / kUnitsPerMm);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

QString cannotPrint(const QString &where)
{
    return QStringLiteral("Impossibile stampare su \"%1\".").arg(where);
}

} // namespace

bool losesText(const Label &label)
{
    if (!label.enabled || label.autoSize || label.text.isEmpty())
        return false;
    if (label.rect.width() <= 0 || label.rect.height() <= 0)
        return true;
    const LabelLayout &laid = laidOut(label);
    return laid.linesLeftOut || laid.overflows;
}

const QString &nameOf(const Element &element)
{
    return std::visit([](const auto &e) -> const QString & { return e.name; }, element);
}

bool isEnabled(const Element &element)
{
    return std::visit([](const auto &e) { return e.enabled; }, element);
}

void setEnabled(Element &element, bool enabled)
{
    std::visit([enabled](auto &e) { e.enabled = enabled; }, element);
}

// ---------------------------------------------------------------------------------------------

Band::Band(const QString &name, QSizeF sizeMm) : m_name(name), m_size(sizeMm) {}

int Band::add(Element element)
{
    const int index = int(m_elements.size());
    const QString &name = nameOf(element);
    if (!name.isEmpty()) {
        Q_ASSERT_X(!m_byName.contains(name), "report::Band::add", qPrintable(name));
        m_byName.insert(name, index);
    }
    m_elements.push_back(std::move(element));
    return index;
}

int Band::indexOf(const QString &name) const
{
    return m_byName.value(name, -1);
}

Element *Band::find(const QString &name)
{
    const int index = indexOf(name);
    return index < 0 ? nullptr : &m_elements[size_t(index)];
}

Label *Band::label(const QString &name)
{
    Element *element = find(name);
    return element ? std::get_if<Label>(element) : nullptr;
}

bool Band::setEnabled(const QString &name, bool enabled)
{
    Element *element = find(name);
    if (!element)
        return false;
    report::setEnabled(*element, enabled);
    return true;
}

// ---------------------------------------------------------------------------------------------

QSizeF PageSetup::pageSizeMm() const
{
    return orientation == QPageLayout::Landscape ? paper.transposed() : paper;
}

QPageLayout PageSetup::pageLayout() const
{
    const bool a4 = qAbs(paper.width() - 210.0) < 0.005 && qAbs(paper.height() - 297.0) < 0.005;
    // ExactMatch: a fuzzy match would take 210.1 x 297.1 for A4.
    const QPageSize size =
        a4 ? QPageSize(QPageSize::A4)
           : QPageSize(paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// ---------------------------------------------------------------------------------------------

void beginPainting(QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    setUnits(painter, device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4);
}

void paintBand(QPainter &painter, const Band &band, QPointF originMm)
{
    painter.save();
    painter.translate(originMm * kUnitsPerMm);
    const auto paint = Overloaded{
        [&](const Label &e) { paintLabel(painter, e); },
        [&](const Line &e) { paintLine(painter, e); },
        [&](const Rectangle &e) { paintRectangle(painter, e); },
        [&](const Picture &e) { paintPicture(painter, e); },
    };
    for (const Element &element : band.elements()) {
        if (isEnabled(element))
            std::visit(paint, element);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

class Report::Output
{
public:
    virtual ~Output() = default;
    // The painter for page `number` of a copy, or nullptr when that page is not drawn (or the
    // output failed: then `error` says why).
    virtual QPainter *beginPage(int number) = 0;
    // Ends the output; `completed` false throws away what can still be thrown away.
    virtual void finish(bool completed) = 0;

    QString error;
};

namespace {

class CountOutput : public Report::Output
{
public:
    QPainter *beginPage(int) override { return nullptr; }
    void finish(bool) override {}
};

// A printer, the preview's printer or a PDF writer: pages outside `ranges` are not drawn.
class DeviceOutput : public Report::Output
{
public:
    DeviceOutput(QPagedPaintDevice &device, const QPageRanges &ranges, QPrinter *printer,
                 const QString &where)
        : m_device(device), m_ranges(ranges), m_printer(printer), m_where(where)
    {
    }
    ~DeviceOutput() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    QPainter *beginPage(int number) override
    {
        if (!m_ranges.isEmpty() && !m_ranges.contains(number))
            return nullptr;
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&m_device)) {
                error = cannotPrint(m_where);
                return nullptr;
            }
            beginPainting(m_painter);
            m_painted = true;
        } else if (!m_device.newPage()) {
            error = cannotPrint(m_where);
            return nullptr;
        }
        return &m_painter;
    }

    void finish(bool completed) override
    {
        if (!m_painter.isActive())
            return;
        if (!completed && m_printer)
            m_printer->abort();
        if (!m_painter.end() && completed && error.isEmpty())
            error = cannotPrint(m_where);
    }

    bool painted() const { return m_painted; }

private:
    QPagedPaintDevice &m_device;
    QPageRanges m_ranges;
    QPrinter *m_printer;
    QString m_where;
    QPainter m_painter;
    bool m_painted = false;
};

class ImageOutput : public Report::Output
{
public:
    ImageOutput(QSizeF pageMm, double pixelsPerMm,
                const std::function<void(int, const QImage &)> &sink)
        : m_size(qRound(pageMm.width() * pixelsPerMm), qRound(pageMm.height() * pixelsPerMm)),
          m_pixelsPerMm(pixelsPerMm), m_sink(sink)
    {
    }

    QPainter *beginPage(int number) override
    {
        hand();
        m_image = QImage(m_size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        const int dotsPerMeter = qRound(m_pixelsPerMm * 1000);
        m_image.setDotsPerMeterX(dotsPerMeter);
        m_image.setDotsPerMeterY(dotsPerMeter);
        m_painter.begin(&m_image);
        setUnits(m_painter, m_pixelsPerMm, m_pixelsPerMm);
        m_number = number;
        return &m_painter;
    }

    void finish(bool completed) override
    {
        if (completed)
            hand();
        else if (m_painter.isActive())
            m_painter.end();
    }

private:
    void hand()
    {
        if (!m_painter.isActive())
            return;
        m_painter.end();
        if (m_sink)
            m_sink(m_number, m_image);
    }

    QSize m_size;
    double m_pixelsPerMm;
    std::function<void(int, const QImage &)> m_sink;
    QImage m_image;
    QPainter m_painter;
    int m_number = 0;
};

// The system's reason for a write that stopped short. Qt reports a short write without one
// ("Unknown error"); a few more bytes written where the file ends draw it out (no space left on
// the device, file too large). The file is abandoned anyway.
QString systemReason(QFileDevice &file)
{
    const int fd = file.handle();
    if (fd >= 0) {
        const char zeros[512] = {};
        for (int attempt = 0; attempt < 64; ++attempt) {
            errno = 0;
            if (::write(fd, zeros, sizeof zeros) < 0)
                return errno != 0 ? qt_error_string(errno) : QString();
        }
    }
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

// A write that stopped short, with the system's reason when there is one.
QString interrupted(qint64 written, QFileDevice &file)
{
    const QString reason = systemReason(file);
    if (!reason.isEmpty())
        return QStringLiteral("la scrittura si è interrotta dopo %1 byte: %2").arg(written).arg(reason);
    return QStringLiteral("la scrittura si è interrotta dopo %1 byte "
                          "(disco pieno o file troppo grande)")
        .arg(written);
}

// Between the PDF writer and its file. The PDF engine does not look at what its writes return,
// so a full disk (or a file size limit) would give a truncated file reported as written: every
// write is checked here and the bytes that went through are counted, so that the file's final
// size can be checked too.
class CheckedDevice : public QIODevice
{
public:
    explicit CheckedDevice(QFileDevice &file) : m_file(file)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    qint64 written() const { return m_written; }
    // Empty while every write went through.
    const QString &failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (!m_failure.isEmpty())
            return -1;
        const qint64 done = m_file.write(data, length);
        if (done != length) {
            m_failure = interrupted(m_written + std::max<qint64>(done, 0), m_file);
            return -1;
        }
        m_written += done;
        return done;
    }

private:
    QFileDevice &m_file;
    qint64 m_written = 0;
    QString m_failure;
};

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(path, why);
}

void applyPage(QPrinter &printer, const PageSetup &page)
{
    const QPageLayout layout = page.pageLayout();
    if (!printer.setPageLayout(layout)) {
        // A printer may refuse the layout for its margins; full-page painting ignores them.
        printer.setPageSize(layout.pageSize());
        printer.setPageOrientation(layout.orientation());
    }
    printer.setFullPage(true);
}

} // namespace

Report::Report(const QString &title) : m_title(title), m_detail(QStringLiteral("detail")) {}

bool Report::tell(Progress::Stage stage, int done, int total, bool ended)
{
    if (!progress)
        return true;
    Progress told;
    told.stage = stage;
    told.done = done;
    told.total = total;
    told.ended = ended;
    return progress(told) || ended;
}

RunResult Report::run(Output &output, int copies, Progress::Stage stage)
{
    RunResult result;
    const bool composing = stage == Progress::Stage::Composing;
    if (!composing)
        m_prepared = false;
    const int total = composing ? (m_dataset ? m_dataset->recordCount() : m_rowCount)
                                : m_pagesPerCopy * std::max(1, copies);
    int done = 0; // rows composed, or pages begun
    const auto stop = [&](const QString &error, bool cancelled) {
        output.finish(false);
        result.error = error;
        result.cancelled = cancelled;
        m_row = -1;
        tell(stage, done, total, true);
        return result;
    };
    if (!tell(stage, 0, total))
        return stop(QString(), true);
    const double bottom = m_page.pageSizeMm().height();
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        if (copy > 0)
            m_firstComposition = false;
        m_row = -1;
        m_pageNumber = 1;
        m_breakPending = false;
        if (beforeReport)
            beforeReport();
        QPainter *painter = output.beginPage(m_pageNumber);
        if (!output.error.isEmpty())
            return stop(output.error, false);
        if (!composing)
            ++done;
        double top = m_page.topMargin;
        int bandsOnPage = 0;
        if (m_dataset)
            m_dataset->first();
        for (int row = 0; m_dataset ? !m_dataset->eof() : row < m_rowCount; ++row) {
            m_row = row;
            QString error;
            if (beforeBand && !beforeBand(error))
                return stop(error, false);
            // A band that would not end on the page goes to the next one whole.
            if (bandsOnPage > 0
                && (m_breakPending || top + m_detail.height() > bottom + kSlackMm)) {
                painter = output.beginPage(++m_pageNumber);
                if (!output.error.isEmpty())
                    return stop(output.error, false);
                if (!composing)
                    ++done;
                top = m_page.topMargin;
                bandsOnPage = 0;
            }
            m_breakPending = false;
            if (painter)
                paintBand(*painter, m_detail, QPointF(m_page.leftMargin, top));
            top += m_detail.height();
            ++bandsOnPage;
            if (afterBand)
                afterBand();
            if (m_dataset)
                m_dataset->next();
            if (composing)
                ++done;
            if (!tell(stage, done, total))
                return stop(QString(), true);
        }
        result.pages = m_pageNumber;
    }
    m_row = -1;
    output.finish(true);
    if (!output.error.isEmpty()) {
        result.error = output.error;
        tell(stage, done, total, true);
        return result;
    }
    m_pagesPerCopy = result.pages;
    result.completed = true;
    tell(stage, done, total, true);
    return result;
}

RunResult Report::prepare()
{
    CountOutput output;
    m_firstComposition = true;
    const RunResult result = run(output, 1, Progress::Stage::Composing);
    m_firstComposition = false;
    m_prepared = result.completed;
    return result;
}

RunResult Report::composeAll()
{
    RunResult composed;
    if (!beforeBand) {
        composed.completed = true;
        return composed;
    }
    if (m_prepared) {
        // The rows were composed by the prepare() just before this output.
        m_prepared = false;
        composed.completed = true;
        composed.pages = m_pagesPerCopy;
        return composed;
    }
    composed = prepare();
    m_prepared = false;
    return composed;
}

void Report::setupPrinter(QPrinter &printer) const
{
    applyPage(printer, m_page);
    printer.setCopyCount(std::max(1, m_page.copies));
    printer.setDocName(m_title);
}

RunResult Report::printPages(QPrinter &printer)
{
    applyPage(printer, m_page);
    printer.setDocName(m_title);
    const int copies = std::max(1, printer.copyCount());
    // The copies are run here, so that every output repeats the events the same way; the
    // device must not multiply them again.
    printer.setCopyCount(1);
    RunResult result;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printed to a file: written like an export, so that a run that fails part way (or a
        // full disk) leaves the former file, not a blank or truncated one.
        bool painted = false;
        result = writePdf(printer.outputFileName(), printer.pageLayout(), printer.resolution(),
                          printer.pageRanges(), copies, &painted);
        result.printed = result.completed && painted;
    } else {
        const QString where = printer.printerName();
        DeviceOutput output(printer, printer.pageRanges(), &printer, where);
        result = run(output, copies, Progress::Stage::Printing);
        result.printed = result.completed && output.painted();
    }
    printer.setCopyCount(copies);
    return result;
}

RunResult Report::print(QPrinter &printer)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    RunResult result = printPages(printer);
    if (result.printed && afterPrint)
        afterPrint();
    return result;
}

RunResult Report::writePdf(const QString &path, const QPageLayout &layout, int resolution,
                           const QPageRanges &ranges, int copies, bool *painted)
{
    RunResult result;
    // The file is written beside its place and renamed over it: that would put a regular file in
    // the place of a device (/dev/null), a pipe or a folder.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        result.error = cannotWrite(path, QStringLiteral("esiste e non è un file normale"));
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    CheckedDevice checked(file);
    {
        QPdfWriter writer(&checked);
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Corvallo"));
        DeviceOutput output(writer, ranges, nullptr, path);
        result = run(output, copies, Progress::Stage::Writing);
        *painted = output.painted();
    }
    if (!result.completed || !*painted) {
        // Nothing is left behind: no file when there was none, the former one otherwise.
        file.cancelWriting();
        return result;
    }
    QString failure = checked.failure();
    if (failure.isEmpty() && !file.flush())
        failure = interrupted(file.size(), file);
    if (failure.isEmpty() && file.size() != checked.written())
        failure = interrupted(file.size(), file);
    if (!failure.isEmpty()) {
        file.cancelWriting();
        result.completed = false;
        result.error = cannotWrite(path, failure);
        return result;
    }
    if (!file.commit()) {
        result.completed = false;
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    return result;
}

RunResult Report::exportPdf(const QString &path)
{
    RunResult result = composeAll();
    if (!result.completed)
        return result;
    bool painted = false;
    result = writePdf(path, m_page.pageLayout(), 1200, {}, m_page.copies, &painted);
    return exported(result);
}

RunResult Report::exportPdfInOnePass(const QString &path)
{
    m_prepared = false;
    m_firstComposition = true;
    bool painted = false;
    const RunResult result = writePdf(path, m_page.pageLayout(), 1200, {}, m_page.copies, &painted);
    m_firstComposition = false;
    return exported(result);
}

RunResult Report::exported(RunResult result)
{
    if (!result.completed)
        return result;
    result.printed = true;
    if (afterPrint)
        afterPrint();
    return result;
}

namespace {

// The preview's commands in the program's language; their texts are also the tool buttons'
// names for a screen reader. Keyed by Qt's own English texts.
const QHash<QString, QString> &previewCommandNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Fit width"), QStringLiteral("Adatta alla larghezza")},
        {QStringLiteral("Fit page"), QStringLiteral("Adatta alla pagina")},
        {QStringLiteral("Zoom in"), QStringLiteral("Ingrandisci")},
        {QStringLiteral("Zoom out"), QStringLiteral("Riduci")},
        {QStringLiteral("Portrait"), QStringLiteral("Verticale")},
        {QStringLiteral("Landscape"), QStringLiteral("Orizzontale")},
        {QStringLiteral("First page"), QStringLiteral("Prima pagina")},
        {QStringLiteral("Previous page"), QStringLiteral("Pagina precedente")},
        {QStringLiteral("Next page"), QStringLiteral("Pagina successiva")},
        {QStringLiteral("Last page"), QStringLiteral("Ultima pagina")},
        {QStringLiteral("Show single page"), QStringLiteral("Una pagina")},
        {QStringLiteral("Show facing pages"), QStringLiteral("Pagine affiancate")},
        {QStringLiteral("Show overview of all pages"), QStringLiteral("Tutte le pagine")},
        {QStringLiteral("Page setup"), QStringLiteral("Imposta pagina")},
        {QStringLiteral("Print"), QStringLiteral("Stampa")},
    };
    return names;
}

// The preview by keyboard and for screen readers: every tool button takes the focus by Tab and
// has a name, the page field and the zoom list are named by what they are (not by their
// values), Ctrl+P prints and Ctrl+W closes (Esc closes any dialog). The window is made wide
// enough for the whole tool bar, so that no button hides behind the bar's overflow arrow, and
// tall enough to read the page.
// Returns the print action.
QAction *fitPreviewForKeyboard(QPrintPreviewDialog &dialog)
{
    // The actions carry Qt's texts as its translation gave them, when one is loaded.
    QHash<QString, QString> englishOf;
    for (auto it = previewCommandNames().cbegin(); it != previewCommandNames().cend(); ++it) {
        englishOf.insert(it.key(), it.key());
        englishOf.insert(QCoreApplication::translate("QPrintPreviewDialog",
                                                     it.key().toUtf8().constData()),
                         it.key());
    }
    QAction *print = nullptr;
    for (QAction *action : dialog.findChildren<QAction *>()) {
        const auto english = englishOf.constFind(action->text().remove(u'&'));
        if (english == englishOf.constEnd())
            continue;
        const QString &name = previewCommandNames().value(*english);
        action->setText(name);
        action->setToolTip(name);
        if (*english == QLatin1String("Print"))
            print = action;
    }
    if (print) {
        print->setObjectName(QStringLiteral("previewPrint"));
        print->setShortcut(QKeySequence::Print);
        print->setToolTip(print->text() + QStringLiteral(" (")
                          + print->shortcut().toString(QKeySequence::NativeText)
                          + QLatin1Char(')'));
        // Held by the window too, so the shortcut works wherever the focus is.
        dialog.addAction(print);
    }
    auto *close = new QAction(QStringLiteral("Chiudi"), &dialog);
    close->setObjectName(QStringLiteral("previewClose"));
    // Ctrl+W, and the platform's own close keys when they differ (a key bound twice to one
    // action would be ambiguous and do nothing).
    QList<QKeySequence> closeKeys = {QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!closeKeys.contains(key))
            closeKeys << key;
    }
    close->setShortcuts(closeKeys);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    dialog.addAction(close);

    for (QToolButton *button : dialog.findChildren<QToolButton *>()) {
        button->setFocusPolicy(Qt::StrongFocus);
        if (button->defaultAction())
            button->setAccessibleName(button->defaultAction()->text());
        else if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            button->setAccessibleName(QStringLiteral("Altri comandi"));
    }
    // The zoom list is editable: its own field is a line edit too, which is not the page field.
    for (QLineEdit *field : dialog.findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(field->parentWidget()))
            field->setAccessibleName(QStringLiteral("Pagina"));
    }
    if (auto *zoom = dialog.findChild<QComboBox *>()) {
        zoom->setAccessibleName(QStringLiteral("Zoom"));
        nameByCaption(zoom);
    }

    // Most of the screen, for a page that can be read, and never narrower than the tool bar.
    QSize size = dialog.size();
    if (QScreen *screen = dialog.screen())
        size = size.expandedTo(screen->availableGeometry().size() * 0.8);
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        const QMargins around = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        size.setWidth(std::max(size.width(), bar->sizeHint().width() + around.left() + around.right()));
    }
    if (QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    return print;
}

} // namespace

RunResult Report::preview(QWidget *parent)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer);
    if (printerSetup)
        printerSetup(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    if (!m_title.isEmpty())
        dialog.setWindowTitle(m_title);
    // The print button of the preview goes through the report's own printer dialog when it
    // has one.
    QAction *print = fitPreviewForKeyboard(dialog);
    RunResult shown;
    RunResult printed;
    bool toPaper = false;
    if (print && printDialog) {
        print->disconnect(&dialog);
        QObject::connect(print, &QAction::triggered, &dialog, [this, &dialog, &printer, &printed] {
            if (!printDialog(printer))
                return;
            if (auto *widget = dialog.findChild<QPrintPreviewWidget *>())
                widget->print();
            // A print stopped half way leaves the preview open, as it was before the print.
            if (!printed.cancelled)
                dialog.accept();
        });
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        // The dialog asks for the pages both to show them (drawn into its own
        // picture engine) and when its print button prints them.
        if (target->paintEngine()->type() != QPaintEngine::Picture) {
            printed = printPages(*target);
            toPaper = true;
            return;
        }
        DeviceOutput output(*target, {}, nullptr, m_title);
        shown = run(output, 1, Progress::Stage::Previewing);
        if (!shown.completed)
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    dialog.exec();
    if (!toPaper)
        return shown;
    if (printed.printed && afterPrint)
        afterPrint();
    return printed;
}

RunResult Report::renderImages(double pixelsPerMm,
                               const std::function<void(int, const QImage &)> &sink)
{
    const RunResult composed = composeAll();
    if (!composed.completed)
        return composed;
    ImageOutput output(m_page.pageSizeMm(), pixelsPerMm, sink);
    return run(output, m_page.copies, Progress::Stage::Writing);
}

} // namespace report
