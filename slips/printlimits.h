#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// What a print may be given, whoever gives it: the print-settings window (typed or stored in
// marid.orp and filid.orp) and corvallo-pdf. Outside these values fields of the slip fall off
// the sheet, up to a blank page.
namespace slips {

// The paper of a layout as it is designed, before it is turned to landscape: the strips'
// custom lengths (300 and 360 mm) and the A4 sheet.
QSizeF paperMm(const QString &layout);
// How much lower the A4 sheet's single slip is printed in the lower half.
inline constexpr double kA4LowerHalfMm = 102.0;

// The margins a layout proposes when none are stored, in millimetres from the top and the left
// edge of the paper; an unknown layout has those of boll2.
struct Margins
{
    double top;
    double left;
};
inline constexpr Margins kBoll2Margins{108, 4};
inline constexpr Margins kBoll3Margins{107, 2};
inline constexpr Margins kA4Margins{5, 5};
Margins defaultMargins(const QString &layout);

enum class MarginSide { Top, Left };

// The margins a layout accepts, in millimetres, both ends included: from 0 to the most, in
// whole millimetres, that still leaves every field of the slip whole on the sheet, the A4 slip
// in the lower half included. (On plain A4 paper the form drawn around the fields may then lose
// its lower edge, and a second slip goes to a sheet of its own.)
struct MarginRange
{
    double lowest = 0;
    double highest = 0;
};
MarginRange marginRange(const QString &layout, MarginSide side);
bool marginInRange(const QString &layout, MarginSide side, double mm);

// A number of millimetres as it is typed or stored: an optional sign, digits with at most one
// decimal separator ("," or "."), an optional exponent ("1E2"). nullopt for anything else, an
// empty text and a number too large to hold included.
std::optional<double> millimetresFromText(const QString &text);

// The font sizes of the payee, reason and payer fields, in points.
inline constexpr int kSmallestFontSize = 6;
inline constexpr int kLargestFontSize = 10;
inline constexpr int kStandardFontSize = 10; // a fresh window's, and in place of a refused one
bool fontSizeInRange(int points);
// The sizes offered, smallest first: "6" to "10".
QStringList fontSizes();

} // namespace slips
