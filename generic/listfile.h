#pragma once

#include "data/textlines.h"

#include <QString>
#include <QStringList>

#include <array>

// The rules of the typed slip and of its list files, with no widgets: the lines of a list file
// from the eight generic fields and back, the amount check, and the test for nothing typed. The
// main window's generic page calls these and shows or stores what they return.
namespace generic {

// The eight generic fields, in the order of the page and of the list file:
// account number, amount, payee, payment reason, payer, street, postcode, town.
inline constexpr int kFieldCount = 8;
using GenericFields = std::array<QString, kFieldCount>;

// A list file has nine lines: the mark "ID", then one line per field.
inline constexpr int kLineCount = kFieldCount + 1;
inline constexpr auto kListMark = QLatin1String("ID");

// The nine lines of the list file of the fields: the mark, then each field's text unchanged (an
// empty field gives an empty line).
QStringList listFileLines(const GenericFields &fields);

// What a list file holds: lines 1 to 8 as the fields (a missing line gives an empty field, lines
// past the ninth are ignored), and whether line 0 is exactly the mark "ID".
struct ListFileContent
{
    GenericFields fields;
    bool marked = false;
};
ListFileContent readListFile(const QStringList &lines);

// Why a file cannot be opened as a list file (see data::TextCheck: a file that is not text, or
// whose text no field can hold), for the error box: the file, the line and the byte, and what
// to do.
QString listFileRefusal(const QString &path, const data::TextFault &fault);

// The amount check: an empty amount passes; any other needs exactly one "," followed by exactly
// two characters ("12,50" and ",50" pass; "12", "12,5" and "1,,5" do not).
bool amountAccepted(const QString &amount);

// Nothing typed: all eight fields are empty (a blank is something typed).
bool allEmpty(const GenericFields &fields);

} // namespace generic
