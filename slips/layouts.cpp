#include "slips/layouts.h"
#include "slips/printlimits.h"

#include "data/dataset.h"
#include "slips/amounts.h"
#include "slips/geometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>

namespace slips {

namespace {

using report::Align;
using report::Label;
using report::Pen;

// A free text that would be cut is first printed smaller, down to 6 points: the smallest size the
// print settings offer, still read easily on the slip.
constexpr double kSmallestFreeTextPoints = 6.0;

enum Field { Account, Amount, Words, Payee, Reason, Payer, Street, Postcode, Town, FieldCount };
static_assert(FieldCount == SlipReport::kFieldCount);

Field fieldOf(const QString &name)
{
    static const QStringList names = {QStringLiteral("account"), QStringLiteral("amount"),
                                      QStringLiteral("words"),   QStringLiteral("payee"),
                                      QStringLiteral("reason"),  QStringLiteral("payer"),
                                      QStringLiteral("street"),  QStringLiteral("postcode"),
                                      QStringLiteral("town")};
    const qsizetype index = names.indexOf(name);
    Q_ASSERT(index >= 0);
    return Field(index);
}

// Fonts the forms were designed with that this system may lack: the closest faces at hand.
QString availableFamily(const QString &family)
{
    if (family == QLatin1String("Miriam Transparent"))
        return QStringLiteral("Liberation Mono");
    if (family == QLatin1String("Verdana"))
        return QStringLiteral("DejaVu Sans");
    return family;
}

Pen penOf(geometry::Stroke stroke)
{
    Pen pen;
    switch (stroke) {
    case geometry::Stroke::Thick:
        pen.width = Pen::Width::Thick;
        break;
    case geometry::Stroke::Thin:
        break;
    case geometry::Stroke::Grey:
        pen.color = Pen::Color::Grey;
        break;
    case geometry::Stroke::Dotted:
        pen.style = Pen::Style::Dotted;
        break;
    }
    return pen;
}

// The small pictures of the A4 form, drawn once at 20 pixels a millimetre.
QImage formPicture(const geometry::FormPicture &spec)
{
    constexpr double pxPerMm = 20.0;
    QImage image(qRound(spec.width * pxPerMm), qRound(spec.height * pxPerMm), QImage::Format_RGB32);
    image.fill(spec.kind == geometry::FormPictureKind::EuroSign ? Qt::black : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setBold(spec.kind == geometry::FormPictureKind::EuroSign);
    switch (spec.kind) {
    case geometry::FormPictureKind::EuroSign:
        font.setPixelSize(qRound(image.height() * 0.8));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("€"));
        break;
    case geometry::FormPictureKind::LeftEdgeText:
    case geometry::FormPictureKind::RightEdgeText: {
        const bool down = spec.kind == geometry::FormPictureKind::LeftEdgeText;
        const QString text = down ? QStringLiteral("123- 18 1000000029 1098- 158/250 Pag.80/126 [002]")
                                  : QStringLiteral("Mod.ch8 bis COD.CH8B 123 dell'11/01/2002");
        // As large as the strip is thick, else the largest size (not under 4 pixels) at which
        // the text fits its length. Every size tried loads a font of its own: the size is
        // guessed from the advance at the largest one, then moved a pixel at a time to the
        // largest that fits.
        const int largest = qRound(image.width() * 0.75);
        const double room = image.height() * 0.97;
        const auto fits = [&font, &text, room](int pixels) {
            font.setPixelSize(pixels);
            return QFontMetrics(font).horizontalAdvance(text) <= room;
        };
        int pixels = largest;
        if (!fits(largest)) {
            const int advance = QFontMetrics(font).horizontalAdvance(text);
            pixels = std::clamp(int(largest * room / advance), 4, largest);
            while (pixels > 4 && !fits(pixels))
                --pixels;
            while (pixels < largest && fits(pixels + 1))
                ++pixels;
        }
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Rotate so the text runs along the long side: top to bottom on the left edge, bottom
        // to top on the right one.
        QTransform turn;
        if (down) {
            turn.translate(image.width(), 0);
            turn.rotate(90);
        } else {
            turn.translate(0, image.height());
            turn.rotate(-90);
        }
        painter.setTransform(turn);
        painter.drawText(QRectF(0, 0, image.height(), image.width()), Qt::AlignCenter, text);
        break;
    }
    }
    return image;
}

// Where the section of the slip that holds a point ends: the end of that section's amount in
// words, the line that runs across each section; the band's width past the last one.
double sectionRight(const QList<geometry::TextSpec> &texts, double left, double bandWidth)
{
    double right = bandWidth;
    for (const geometry::TextSpec &spec : texts) {
        const double end = spec.left + spec.width;
        if (qstrcmp(spec.field, "words") == 0 && end > left)
            right = std::min(right, end);
    }
    return right;
}

} // namespace

// Element indexes of the band, resolved once: composing a slip then touches each label directly.
struct SlipReport::Bindings
{
    std::array<std::vector<int>, FieldCount> texts; // free-text labels of each field
    // Beside each label of texts: for a one-line label as wide as its text, the width it may take
    // before it leaves its section of the slip (mm); 0 for a label with a frame of its own.
    std::array<std::vector<double>, FieldCount> reach;
    // Box rows of each field, with the field position of their first box.
    struct Boxes
    {
        std::vector<int> labels;
        int first = 0;
    };
    std::array<std::vector<Boxes>, FieldCount> boxes;
    std::array<int, FieldCount> boxCount{}; // boxes of the whole field
    std::vector<int> form;                  // the A4 form, drawn on plain paper only
    int lineaFondo = -1;
};

SlipReport::SlipReport(const PrintSettings &settings, const SlipInputs &inputs,
                       data::Dataset *rows, const data::Dataset *orderRows)
    : m_settings(settings),
      m_inputs(inputs),
      m_rows(rows),
      m_orderRows(orderRows ? orderRows : rows),
      m_bind(std::make_unique<Bindings>())
{
    build();
    // The slips read their row by its index; the dataset is kept on it all the same, for what
    // reads the current record. Its rows are a list: moving to one costs nothing.
    m_report.setRows({[this] { return m_rows->recordCount(); },
                      [this](int row) { m_rows->moveTo(row); }});
    m_report.beforeBand = [this](QString &error) { return compose(error); };
    m_report.afterBand = [this] { afterBand(); };
}

SlipReport::SlipReport(const PrintSettings &settings, const SlipInputs &inputs, int rows)
    : m_settings(settings),
      m_inputs(inputs),
      m_rows(nullptr),
      m_orderRows(nullptr),
      m_rowCount(std::max(0, rows)),
      m_bind(std::make_unique<Bindings>())
{
    static data::Dataset none;
    m_noRows = &none;
    build();
    m_report.setRowCount(m_rowCount);
    m_report.beforeBand = [this](QString &error) { return compose(error); };
    m_report.afterBand = [this] { afterBand(); };
}

SlipReport::~SlipReport() = default;

int SlipReport::rowCount() const
{
    return m_rowCount >= 0 ? m_rowCount : m_orderRows->recordCount();
}

bool SlipReport::lastOrder(int row) const
{
    if (m_rowCount >= 0)
        return row + 1 == m_rowCount;
    return isLastOrder(*m_rows, row, m_inputs.lastOrderNumber);
}

void SlipReport::build()
{
    const bool a4 = m_settings.layout == QLatin1String("bollA4");
    report::Band &band = m_report.detail();
    report::PageSetup &page = m_report.page();
    page.copies = std::max(1, m_settings.copies);
    page.leftMargin = m_settings.leftMm;
    page.topMargin = m_settings.topMm;
    page.orientation = QPageLayout::Landscape;

    auto addText = [&](const geometry::TextSpec &spec, double sectionRight) {
        Label label;
        label.name = QString::fromLatin1(spec.name);
        double width = spec.width;
        if (spec.isReason)
            width = report::designPixelsToMm(m_settings.reasonWidth + spec.reasonOffset);
        label.rect = QRectF(spec.left, spec.top, width, spec.height);
        label.autoSize = spec.autoSize;
        if (spec.fontFromOption)
            label.pointSize = m_settings.fontSize;
        const Field field = fieldOf(QString::fromLatin1(spec.field));
        // The amount in words is one word that may not lose a letter: a long one (up to
        // "novantanovemilioni...novantanove/99") is printed smaller rather than cut.
        label.shrinkToFit = field == Words;
        // The free texts are printed smaller, down to a size still read easily, before any of
        // them is cut; those in one-letter boxes are other elements and never shrink.
        if (field == Payee || field == Reason || field == Payer || field == Street || field == Town)
            label.shrinkFloor = kSmallestFreeTextPoints;
        m_bind->texts[field].push_back(band.add(label));
        m_bind->reach[field].push_back(spec.autoSize ? std::max(0.0, sectionRight - spec.left) : 0.0);
    };

    if (a4) {
        const geometry::A4Layout &g = geometry::bollA4();
        m_report.setTitle(QStringLiteral("Bollettini su foglio A4"));
        page.paper = paperMm(m_settings.layout);
        if (m_settings.lowerHalf)
            page.topMargin += kA4LowerHalfMm;
        band.setWidth(g.bandWidth);
        band.setHeight(g.bandHeight);
        // The form first, so the data are drawn over it.
        for (const geometry::FormLine &spec : g.lines) {
            report::Line line{QString::fromLatin1(spec.name), QPointF(spec.left, spec.top),
                              spec.length, spec.vertical ? Qt::Vertical : Qt::Horizontal,
                              penOf(spec.stroke)};
            m_bind->form.push_back(band.add(line));
        }
        for (const geometry::FormRect &spec : g.rects) {
            report::Rectangle rect{QString::fromLatin1(spec.name),
                                   QRectF(spec.left, spec.top, spec.width, spec.height),
                                   penOf(geometry::Stroke::Thick)};
            m_bind->form.push_back(band.add(rect));
        }
        for (const geometry::FormText &spec : g.formTexts) {
            Label label;
            label.name = QString::fromLatin1(spec.name);
            label.text = spec.text;
            label.family = availableFamily(spec.family);
            label.pointSize = spec.pointSize;
            label.bold = spec.bold;
            label.whiteBackground = true;
            if (spec.width > 0) {
                label.rect = QRectF(spec.left, spec.top, spec.width, spec.height);
            } else {
                label.rect = QRectF(spec.left, spec.top, 0, 0);
                label.autoSize = true;
            }
            m_bind->form.push_back(band.add(label));
        }
        for (const geometry::FormPicture &spec : g.pictures) {
            report::Picture picture{QString::fromLatin1(spec.name),
                                    QRectF(spec.left, spec.top, spec.width, spec.height),
                                    formPicture(spec)};
            m_bind->form.push_back(band.add(picture));
        }
        const geometry::FormLine &cut = g.bottomCut;
        m_bind->lineaFondo = band.add(report::Line{QString::fromLatin1(cut.name),
                                                   QPointF(cut.left, cut.top), cut.length,
                                                   Qt::Horizontal, penOf(cut.stroke), false});
        for (const geometry::TextSpec &spec : g.texts)
            addText(spec, sectionRight(g.texts, spec.left, g.bandWidth));

        m_report.beforeReport = [this] {
            const bool plain = m_settings.plainPaper;
            m_sheet.startRun(rowCount(), plain);
            for (int index : m_bind->form)
                report::setEnabled(m_report.detail().at(index), plain);
            report::setEnabled(m_report.detail().at(m_bind->lineaFondo), m_sheet.lineaFondo());
        };
        return;
    }

    const bool three = m_settings.layout == QLatin1String("boll3");
    const geometry::Layout &g = three ? geometry::boll3() : geometry::boll2();
    m_report.setTitle(three ? QStringLiteral("Bollettino a tre sezioni")
                            : QStringLiteral("Bollettino a due sezioni"));
    // Designed as a custom paper 210.1 mm wide, turned to landscape; the slip runs along it.
    page.paper = paperMm(m_settings.layout);
    band.setWidth(g.bandWidth);
    band.setHeight(g.bandHeight);
    for (const geometry::CommaSpec &spec : g.commas) {
        Label comma;
        comma.name = QString::fromLatin1(spec.name);
        comma.rect = QRectF(spec.left, spec.top, spec.width, spec.height);
        comma.text = QStringLiteral(",");
        comma.align = Align::Center;
        comma.wordWrap = false;
        comma.enabled = m_settings.comma;
        band.add(comma);
    }
    for (const geometry::TextSpec &spec : g.texts)
        addText(spec, sectionRight(g.texts, spec.left, g.bandWidth));
    for (const geometry::BoxRow &row : g.boxes) {
        Bindings::Boxes boxes;
        boxes.first = row.firstIndex;
        for (qsizetype i = 0; i < row.names.size(); ++i) {
            Label box;
            box.name = row.names.at(i);
            box.rect = QRectF(row.lefts.at(i), row.top, geometry::kBoxWidth, geometry::kBoxHeight);
            box.align = Align::Center;
            box.wordWrap = false;
            boxes.labels.push_back(band.add(box));
        }
        const Field field = fieldOf(row.field);
        m_bind->boxCount[field] = std::max(m_bind->boxCount[field],
                                           row.firstIndex + int(row.names.size()));
        m_bind->boxes[field].push_back(std::move(boxes));
    }
}

void SlipReport::noteCutTexts(int row)
{
    if (row == 0)
        m_cuts.clear();
    // The texts a reader of the slip must find whole, in the labels that print them whole;
    // account and amount in figures are refused before printing when they do not fit. A row of
    // one-letter boxes holds as many characters as the form has boxes, and the rest of a longer
    // text is not shown there, as on a slip written by hand: it is no reason to ask, for the
    // same text stands whole beside it (a school's name or town would otherwise be asked about
    // on every slip).
    static const std::array<std::pair<Field, const char *>, 6> checked = {{
        {Payee, "intestato_a"},
        {Reason, "causale"},
        {Payer, "eseguito_da"},
        {Street, "via"},
        {Town, "localita"},
        {Words, "importo"},
    }};
    report::Band &band = m_report.detail();
    for (const auto &[field, name] : checked) {
        bool cut = false;
        // The labels hold their texts already: what is laid out for the check is drawn.
        for (size_t i = 0; i < m_bind->texts[field].size() && !cut; ++i) {
            const Label &label = std::get<Label>(band.at(m_bind->texts[field][i]));
            if (!label.autoSize) {
                cut = report::losesText(label);
                continue;
            }
            // A label as wide as its text loses it where the line leaves its section of the
            // slip (on the two-section strip, the town): tried as one line of that width, drawn
            // at its size as it is printed.
            Label probe = label;
            probe.autoSize = false;
            probe.shrinkFloor = 0;
            probe.rect.setWidth(m_bind->reach[field][i]);
            cut = report::losesText(probe);
        }
        // A first composition composes each row once: no text is noted twice.
        if (!cut)
            continue;
        if (cutFound)
            cutFound(CutText{row, QString::fromLatin1(name)});
        else
            m_cuts << CutText{row, QString::fromLatin1(name)};
    }
}

bool SlipReport::compose(QString &error)
{
    const int row = m_report.currentRow();
    if (beforeCompose)
        beforeCompose(row, m_inputs);
    const bool a4 = m_settings.layout == QLatin1String("bollA4");
    if (a4) {
        m_sheet.beforeBand(rowCount(), m_settings.positionPanelVisible, m_settings.plainPaper,
                           lastOrder(row));
        report::setEnabled(m_report.detail().at(m_bind->lineaFondo), m_sheet.lineaFondo());
    }

    const SlipResult slip = composeSlip(m_inputs, m_rows ? *m_rows : *m_noRows, row);
    if (!slip.ok()) {
        error = slip.error;
        return false;
    }
    const SlipFields &f = slip.fields;
    std::array<QString, FieldCount> texts;
    texts[Account] = f.account;
    texts[Amount] = a4 ? importo_a4(f.cents) : f.cents;
    texts[Words] = f.hasAmount() ? importo_in_lettere(f.cents) : QString();
    texts[Payee] = f.payee;
    texts[Reason] = f.reason;
    texts[Payer] = f.payer;
    texts[Street] = f.street;
    texts[Postcode] = f.postcode;
    texts[Town] = f.town;

    report::Band &band = m_report.detail();
    for (int field = 0; field < FieldCount; ++field) {
        if (field != Amount || a4) {
            for (int index : m_bind->texts[field])
                std::get<Label>(band.at(index)).text = texts[field];
        }
        if (m_bind->boxes[field].empty())
            continue;
        // Digits fill their ten boxes from the right, characters their rows from the left.
        QStringList chars;
        if (field == Account)
            chars = caselle_da_destra(f.account, 10);
        else if (field == Amount)
            chars = caselle_importo(f.cents);
        else
            chars = caselle_da_sinistra(texts[field], m_bind->boxCount[field]);
        for (const Bindings::Boxes &row : m_bind->boxes[field]) {
            const bool digits = field == Account || field == Amount;
            for (size_t i = 0; i < row.labels.size(); ++i) {
                const qsizetype at = digits ? qsizetype(i) : row.first + qsizetype(i);
                std::get<Label>(band.at(row.labels[i])).text = chars.value(at);
            }
        }
    }
    if (m_report.firstComposition())
        noteCutTexts(row);
    return true;
}

void SlipReport::afterBand()
{
    const int row = m_report.currentRow();
    const bool a4 = m_settings.layout == QLatin1String("bollA4");
    if (breaksAsOrders) {
        const bool last = row + 1 >= (m_rows ? m_rows->recordCount() : m_rowCount);
        if (a4 ? m_sheet.afterBand(PrintKind::Order, last) : !last)
            m_report.newPage();
        return;
    }
    if (a4 ? m_sheet.afterBand(m_inputs.printKind, lastOrder(row))
           : newPageAfterSlip(m_inputs, m_rows ? *m_rows : *m_noRows, row))
        m_report.newPage();
}

bool renderSlipsToPdf(const SlipRun &run, const QString &path, QString *error,
                      const std::function<void(const CutText &cut)> &cutFound, bool strict)
{
    const int rows = run.slipAt ? run.rows : int(run.slips.size());
    SlipInputs inputs;
    inputs.printKind = PrintKind::A;
    SlipReport slips(run.settings, inputs, rows);
    slips.breaksAsOrders = run.breaks == SlipRun::Breaks::AsOrders;

    // Each row's slip is fetched just before it is composed; a failed fetch stops the run.
    GenericFields current;
    report::Report &report = slips.report();
    const auto compose = report.beforeBand;
    report.beforeBand = [&](QString &why) {
        const int row = report.currentRow();
        if (run.slipAt) {
            if (!run.slipAt(row, &current, &why))
                return false;
        } else {
            current = run.slips.value(row);
        }
        return compose(why);
    };
    slips.beforeCompose = [&current](int, SlipInputs &in) { in.generic = current; };

    bool anyCut = false;
    if (strict) {
        // Nothing is written when a text is cut: every slip is checked first.
        slips.cutFound = [&](const CutText &cut) {
            // The rows of a typed run are copies of one slip: it is told once.
            if (run.breaks == SlipRun::Breaks::Typed && cut.row > 0)
                return;
            anyCut = true;
            if (cutFound)
                cutFound(cut);
        };
        const report::RunResult prepared = report.prepare();
        slips.cutFound = [](const CutText &) {};
        if (!prepared.completed) {
            if (error)
                *error = prepared.error;
            return false;
        }
        if (anyCut) {
            if (error)
                error->clear();
            return false;
        }
        // The export takes the slips composed by the preparation and draws each once.
        const report::RunResult result = report.exportPdf(path);
        if (!result.completed && error)
            *error = result.error;
        return result.completed;
    }

    // One pass: each slip is composed, checked and drawn in turn, each text laid out once for
    // its check and its drawing. The cuts are told as the slips are written (the first copy's).
    slips.cutFound = [&](const CutText &cut) {
        if (cutFound && !(run.breaks == SlipRun::Breaks::Typed && cut.row > 0))
            cutFound(cut);
    };
    const report::RunResult result = report.exportPdfInOnePass(path);
    if (!result.completed && error)
        *error = result.error;
    return result.completed;
}

} // namespace slips
