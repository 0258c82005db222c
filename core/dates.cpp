/*
 * Converts between the window's day/month/year texts and QDate, recognises an empty or untyped
 * field, and words the message for a text that is not a date.
 */
#include "core/dates.h"

namespace core {

bool isEmptyDateText(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(kEmptyDateText);
}

std::optional<QDate> dateFromText(const QString &text)
{
    // Shape first: "1/2/2020" fails here, before any digit is read.
    if (text.size() != 10 || text.at(2) != u'/' || text.at(5) != u'/')
        return std::nullopt;
    // Returns -1 on a non-digit, such as a blank of the mask, so the check below refuses it.
    auto number = [&text](int from, int length) -> int {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int day = number(0, 2);
    const int month = number(3, 2);
    const int year = number(6, 4);
    if (day < 1 || month < 1 || year < 1)
        return std::nullopt;
    const QDate date(year, month, day); // invalid for a day beyond its month
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString notADateMessage(const QString &text)
{
    return text + QStringLiteral(" non è una data valida!");
}

} // namespace core
