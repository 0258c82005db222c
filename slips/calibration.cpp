/*
 * Builds the calibration sheet by taking an ordinary slip report and drawing onto its detail band.
 * The constructor makes a one-row dataset and a one-slip copy of the settings, builds a SlipReport
 * from them with a fixed sample, and then adds grey outlines of the layout's frames and boxes,
 * followed by the millimetre rulers. Ruler positions are band coordinates, which start at the
 * margins, so each position is shifted back by the margins to stay measured from the sheet's
 * corner.
 */
#include "slips/calibration.h"

#include "slips/geometry.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace slips {

namespace {

using report::Label;
using report::Line;
using report::Pen;
using report::Rectangle;

Pen greyPen()
{
    Pen pen;
    pen.color = Pen::Color::Grey;
    return pen;
}

// Height in millimetres of one line of the ruler labels, as the report lays it out.
double labelLineHeightMm()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(1000);
    const QFontMetricsF metrics(font);
    // The font is measured at 1000 pixels and the result divided by 1000, which gives the line
    // height per unit of font size. That is scaled by the label size in points and by 25.4/72
    // millimetres per point; at 7 points each unit is about 2.47 mm.
    return (metrics.ascent() + metrics.descent()) / 1000.0 * kRulerLabelPoints * 25.4 / 72.0;
}

double tickLength(int mm)
{
    return mm % 10 == 0 ? kRulerTenMm : mm % 5 == 0 ? kRulerFiveMm : kRulerTickMm;
}

// The rulers, in band coordinates: the band starts at the margins, the rulers at the sheet's
// corner.
void addRulers(report::Band &band, QSizeF sheet, QPointF origin)
{
    const double half = Pen().widthMm() / 2;
    const double lineHeight = labelLineHeightMm();
    constexpr double labelWidth = 10.0;
    // A label is left out where half of it would fall off the sheet.
    constexpr double kLabelRoom = 3.0;
    auto label = [&](const QString &name, int mm, QRectF rect, report::Align align) {
        Label text;
        text.name = name;
        text.text = QString::number(mm);
        text.rect = rect;
        text.pointSize = kRulerLabelPoints;
        text.align = align;
        text.wordWrap = false;
        band.add(text);
    };
    for (int mm = 0; mm <= int(std::floor(sheet.width())); ++mm) {
        const double x = mm - origin.x();
        band.add(Line{QStringLiteral("righello_alto_%1").arg(mm), QPointF(x - half, -origin.y()),
                      tickLength(mm), Qt::Vertical, Pen{}});
        // A label needs 3 mm of sheet past its mark. On a sheet 210 mm wide, the label for 200 is
        // drawn (203 <= 210) but the label for 210 is not, and mark 0 never gets a label.
        if (mm > 0 && mm % 10 == 0 && mm + kLabelRoom <= sheet.width())
            label(QStringLiteral("righello_alto_n%1").arg(mm), mm,
                  QRectF(x - labelWidth / 2, kRulerTenMm + 0.5 - origin.y(), labelWidth,
                         lineHeight + 0.5),
                  report::Align::Center);
    }
    // The left ruler starts at 1, so the corner carries only the top ruler's tick at 0. Its labels
    // are centred vertically on their ticks and sit half a millimetre right of the longest ones.
    for (int mm = 1; mm <= int(std::floor(sheet.height())); ++mm) {
        const double y = mm - origin.y();
        band.add(Line{QStringLiteral("righello_sinistro_%1").arg(mm), QPointF(-origin.x(), y - half),
                      tickLength(mm), Qt::Horizontal, Pen{}});
        if (mm % 10 == 0 && mm + kLabelRoom <= sheet.height())
            label(QStringLiteral("righello_sinistro_n%1").arg(mm), mm,
                  QRectF(kRulerTenMm + 0.5 - origin.x(), y - lineHeight / 2, labelWidth,
                         lineHeight + 0.5),
                  report::Align::Left);
    }
}

// The outlines of the form's boxes and text frames, thin and grey.
void addOutlines(report::Band &band, const PrintSettings &settings)
{
    int n = 0;
    auto outline = [&](QRectF rect) {
        band.add(Rectangle{QStringLiteral("contorno_%1").arg(++n), rect, greyPen()});
    };
    auto texts = [&](const QList<geometry::TextSpec> &specs) {
        for (const geometry::TextSpec &spec : specs) {
            // A reason frame takes its width from the print's reason width plus the spec's offset,
            // both in design pixels, so its outline follows the width chosen in the settings.
            const double width = spec.isReason
                                     ? report::designPixelsToMm(settings.reasonWidth + spec.reasonOffset)
                                     : spec.width;
            outline(QRectF(spec.left, spec.top, width, spec.height));
        }
    };
    // A4 layouts get text frames only, with no digit boxes. Any layout name other than "bollA4" or
    // "boll3" is drawn as boll2.
    if (settings.layout == QLatin1String("bollA4")) {
        texts(geometry::bollA4().texts);
        return;
    }
    const geometry::Layout &g = settings.layout == QLatin1String("boll3") ? geometry::boll3()
                                                                          : geometry::boll2();
    texts(g.texts);
    for (const geometry::BoxRow &row : g.boxes) {
        for (double left : row.lefts)
            outline(QRectF(left, row.top, geometry::kBoxWidth, geometry::kBoxHeight));
    }
}

} // namespace

GenericFields calibrationSample(const EnteRecord &school)
{
    QString town = school.Comune.value_or(QString());
    // The province is appended in brackets only when it is present and not empty: "Roma" and "RM"
    // give "Roma (RM)".
    if (school.Pr && !school.Pr->isEmpty())
        town += QStringLiteral(" (") + *school.Pr + QLatin1Char(')');
    return {QStringLiteral("12345678"),
            QStringLiteral("1234,56"),
            QStringLiteral("PROVA DI ALLINEAMENTO"),
            QStringLiteral("Foglio di prova per l'allineamento dei moduli"),
            school.Denom.value_or(QString()),
            school.Indir.value_or(QString()),
            school.Cap.value_or(QString()),
            town};
}

CalibrationSheet::CalibrationSheet(const PrintSettings &settings, const EnteRecord &school)
{
    // The one row, with NumeroMandato 1, serves as both data sources of the slip. m_rows is
    // declared before m_slip, so it is destroyed after the report that points to it.
    m_rows.setRows({QStringLiteral("NumeroMandato")}, {QVariantList{1}});
    PrintSettings one = settings;
    one.copies = 1;
    one.positionPanelVisible = false;
    one.lowerHalf = false;
    SlipInputs inputs;
    inputs.printKind = PrintKind::A;
    inputs.lastOrderNumber = QStringLiteral("1");
    inputs.generic = calibrationSample(school);
    m_slip = std::make_unique<SlipReport>(one, inputs, &m_rows, &m_rows);

    report::Report &r = m_slip->report();
    r.setTitle(QStringLiteral("Foglio di prova - ") + r.title());
    addOutlines(r.detail(), one);
    addRulers(r.detail(), r.page().pageSizeMm(), QPointF(one.leftMm, one.topMm));
}

bool renderCalibrationToPdf(const PrintSettings &settings, const EnteRecord &school,
                            const QString &path, QString *error)
{
    CalibrationSheet sheet(settings, school);
    const report::RunResult result = sheet.report().exportPdf(path);
    // The error text is written only on failure and only when a target is given; the return value
    // alone tells whether the PDF was completed.
    if (!result.completed && error)
        *error = result.error;
    return result.completed;
}

} // namespace slips
