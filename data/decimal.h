#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace data {

// Exact conversion of a decimal text ("98.50", "-1,555", "11.0", "1.5E2") to whole cents.
// Either '.' or ',' is the decimal separator (one of them, once); digits beyond the second
// decimal are rounded half away from zero. Gives nothing for a text that is not a number or
// does not fit in 64 bits of cents.
std::optional<qint64> decimalTextToCents(QStringView text);
// The same in units of 10^-decimals (decimals 0 to 9): 4 gives ten-thousandths.
std::optional<qint64> decimalTextToUnits(QStringView text, int decimals);

// Whole cents as a decimal text with a point and two decimals: 9850 -> "98.50", -5 -> "-0.05".
QString centsToDecimalText(qint64 cents);

} // namespace data
