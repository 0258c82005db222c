#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Dates as the window fields hold them: ten characters "dd/mm/yyyy", a masked field left
// untyped reading "  /  /    ".
namespace core {

inline constexpr auto kEmptyDateText = "  /  /    ";

// An empty text or the untyped mask.
bool isEmptyDateText(const QString &text);

// The date of a "dd/mm/yyyy" text: ten characters, none blank, day 1 to the length of the
// month, month 1 to 12, year 1 to 9999. nullopt for anything else.
std::optional<QDate> dateFromText(const QString &text);

// "dd/mm/yyyy".
QString dateText(const QDate &date);

// The message of a text that is not a date: the text followed by " non è una data valida!".
QString notADateMessage(const QString &text);

} // namespace core
