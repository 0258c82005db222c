/*
 * Maps a layout name to its paper size, its proposed margins and the range of margins that keeps
 * the slip's fields on the sheet, and reads typed millimetre and font-size values. marginRange
 * takes the lowest and rightmost edges of the geometry's text specs (and, for the strip layouts,
 * of their box rows) and subtracts them from the sheet turned to landscape. A layout other than
 * "boll3" or "bollA4" is treated as boll2 by every function here.
 */
#include "slips/printlimits.h"

#include "slips/geometry.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace slips {

Margins defaultMargins(const QString &layout)
{
    if (layout == QLatin1String("boll3"))
        return kBoll3Margins;
    if (layout == QLatin1String("bollA4"))
        return kA4Margins;
    return kBoll2Margins;
}

QSizeF paperMm(const QString &layout)
{
    if (layout == QLatin1String("bollA4"))
        return {210.0, 297.0};
    // The strip width stays 210.1 for both strip layouts; only the length depends on the name.
    return {210.1, layout == QLatin1String("boll3") ? 360.0 : 300.0};
}

MarginRange marginRange(const QString &layout, MarginSide side)
{
    // How far down and across the fields of the slip reach: their labels (at the standard
    // reason width) and their boxes.
    double lowest = 0, rightmost = 0;
    const auto field = [&](double left, double top, double width, double height) {
        lowest = std::max(lowest, top + height);
        rightmost = std::max(rightmost, left + width);
    };
    // The A4 geometry has no box rows here, so only its texts bound the range.
    const bool a4 = layout == QLatin1String("bollA4");
    const QList<geometry::TextSpec> &texts =
        a4 ? geometry::bollA4().texts
           : (layout == QLatin1String("boll3") ? geometry::boll3() : geometry::boll2()).texts;
    for (const geometry::TextSpec &text : texts)
        field(text.left, text.top, text.width, text.height);
    if (!a4) {
        const geometry::Layout &g =
            layout == QLatin1String("boll3") ? geometry::boll3() : geometry::boll2();
        for (const geometry::BoxRow &row : g.boxes)
            for (double left : row.lefts)
                field(left, row.top, geometry::kBoxWidth, geometry::kBoxHeight);
    }
    // Printed in landscape; the A4 single slip may go to the lower half.
    const QSizeF sheet = paperMm(layout).transposed();
    // After transposing, A4 is 297 wide and 210 high, so the top room is 210 minus the lowest
    // field edge minus 102 for the lower half; the left room is the sheet width minus the
    // rightmost edge.
    const double room = side == MarginSide::Top
                            ? sheet.height() - lowest - (a4 ? kA4LowerHalfMm : 0)
                            : sheet.width() - rightmost;
    // Sums of millimetres are not exact: 300 - 290 must give 10, not 9.
    return {0, std::floor(room + 1e-6)};
}

bool marginInRange(const QString &layout, MarginSide side, double mm)
{
    const MarginRange range = marginRange(layout, side);
    // NaN and infinities are refused along with values outside the range.
    return std::isfinite(mm) && mm >= range.lowest && mm <= range.highest;
}

std::optional<double> millimetresFromText(const QString &text)
{
    // Accepts texts such as "12", "12,5", ".5", "1," and "+1e2"; an empty text, blanks or a second
    // separator fail the match.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The comma is turned into a point and the C locale is used, so "12,5" becomes 12.5 whatever
    // the system locale.
    const double value = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    // A text that matches but overflows, such as "1e400", is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool fontSizeInRange(int points)
{
    return points >= kSmallestFontSize && points <= kLargestFontSize;
}

QStringList fontSizes()
{
    QStringList sizes;
    for (int points = kSmallestFontSize; points <= kLargestFontSize; ++points)
        sizes << QString::number(points);
    return sizes;
}

} // namespace slips
