// The engine: labels laid out (once per text) and painted with the other elements, and the run
// that walks the rows, composes each band and stacks the bands on pages for an output.

#include "report/report.h"

#include "report/engine_p.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <optional>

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

void setUnits(QPainter &painter, double devicePixelsPerMmX, double devicePixelsPerMmY)
{
    painter.scale(devicePixelsPerMmX / kUnitsPerMm, devicePixelsPerMmY / kUnitsPerMm);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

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

void Report::setRowCount(int rows)
{
    m_rows = RowSource{[rows] { return rows; }, {}};
}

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
    const int rows = m_rows.count ? std::max(0, m_rows.count()) : 0;
    const int total = composing ? rows : m_pagesPerCopy * std::max(1, copies);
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
        for (int row = 0; row < rows; ++row) {
            m_row = row;
            if (m_rows.fill)
                m_rows.fill(row);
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

} // namespace report
