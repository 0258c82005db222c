/*
 * Converts decimal text to scaled integers exactly, by working on the string of digits rather than
 * on a double, and formats whole cents back to text. decimalTextToUnits() collects the sign, the
 * digits and how many stand after the separator, and applies an optional exponent. It then shifts
 * the digits by appending zeros or by truncating, rounding half up on the magnitude. Because the
 * sign is applied last, the rounding goes away from zero.
 */
#include "data/decimal.h"

#include <limits>

namespace data {

std::optional<qint64> decimalTextToCents(QStringView text)
{
    return decimalTextToUnits(text, 2);
}

std::optional<qint64> decimalTextToUnits(QStringView text, int decimals)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    QString digits;   // every digit of the mantissa, without the separator
    int fraction = 0; // how many of them stand after the separator
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (separator)
                ++fraction;
        } else if ((c == u'.' || c == u',') && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;

    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return std::nullopt;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;

    // value = digits * 10^(exponent - fraction); units = value * 10^decimals.
    int shift = exponent - fraction + decimals;
    // Leading zeros are dropped so the 18-digit limit counts only significant digits; "000" keeps
    // a single "0".
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // For "1.5E2" in cents, digits is "15", fraction 1 and exponent 2, so shift is 3 and the
    // result is "15000", which is 150.00.
    if (shift >= 0) {
        digits += QString(shift, u'0');
        shift = 0;
    }
    // Drop the digits below the unit, remembering the first of them for rounding.
    bool roundUp = false;
    // For "-1,555" in cents, digits is "1555" and shift is -1. keep is 3, and the dropped '5'
    // rounds 155 up to 156, which is negated to -156.
    if (shift < 0) {
        const qsizetype keep = digits.size() + shift;
        // More than one digit below the unit means the value is under half a unit, so it reads as
        // 0: "0.0009" in cents gives 0.
        if (keep < 0) {
            digits = QStringLiteral("0");
        } else {
            roundUp = keep < digits.size() && digits[keep] >= u'5';
            digits.truncate(keep);
            if (digits.isEmpty())
                digits = QStringLiteral("0");
        }
    }
    // Eighteen digits always fit in qint64, even after the rounding increment; more are refused
    // rather than overflowed.
    if (digits.size() > 18)
        return std::nullopt;
    qint64 cents = digits.toLongLong();
    if (roundUp)
        ++cents;
    return negative ? -cents : cents;
}

QString centsToDecimalText(qint64 cents)
{
    const bool negative = cents < 0;
    // Negating through unsigned arithmetic also gives the magnitude of the most negative qint64,
    // which has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace data
