#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The three small text files that keep the office's choices between runs: filid.orp
// (preferences), marid.orp (print margins) and Causali.txt (saved payment reasons).
// All three are 8-bit Windows-1252, one value per line, CR LF after every line. Paths come from
// core::DataPaths. Every writer replaces the whole file atomically and reports failure with the
// file system's text, which the caller shows in the general error box and then stops.

namespace core {

// Line indices of filid.orp. Every writer sets only its own lines through updatePreferences().
namespace prefline {
inline constexpr int PaymentMode = 0;   // text of cmb_conto, "[code] description"; empty: none
inline constexpr int AccountSource = 1; // "1" payment notes, anything else the account field
inline constexpr int PrintMode = 2;     // "A" preview, "S" printer choice, "D" direct
inline constexpr int TaxCode = 3;       // "S" / "N"
inline constexpr int A4Paper = 4;       // "S" plain sheet, "N" pre-printed form
inline constexpr int FontSize = 5;      // text of cmb_font
inline constexpr int ReasonSource = 6;  // "1" description, "2" notes, "3" both
inline constexpr int Unused = 7;        // always empty
inline constexpr int ReasonWidth = 8;   // whole number as text; empty: keep "440"
inline constexpr int Comma = 9;         // "S" / "N"
inline constexpr int FeeDeduction = 10; // "S" on, empty off
inline constexpr int Count = 11;
} // namespace prefline

// Line indices of marid.orp. Margins are millimetres, kept as typed (decimal comma).
namespace marginline {
inline constexpr int Boll2Top = 0; // position letter "C"/"L" + number
inline constexpr int Boll2Left = 1;
inline constexpr int Boll3Top = 2; // position letter "C"/"L" + number
inline constexpr int Boll3Left = 3;
inline constexpr int A4Top = 4; // number only
inline constexpr int A4Left = 5;
inline constexpr int Count = 8; // lines 6 and 7 are written empty
} // namespace marginline

// Empty after removing leading and trailing blanks.
bool isBlank(const QString &line);

// All lines of the file, without their line ends. A missing or unreadable file gives no lines;
// CR LF and bare LF are both accepted, and so is a last line without a line end.
QStringList readLines(const QString &path);

// The line at index, or an empty text beyond the end (or for a negative index).
QString lineAt(const QStringList &lines, int index);

// Replaces the file with the lines, each followed by CR LF; no lines give an empty file. The
// folder must exist: it is never created. On failure returns false, leaves any old file as it
// was and puts the file system's error text into *error.
bool writeLines(const QString &path, const QStringList &lines, QString *error);

// Appends empty lines until there are prefline::Count; lines present keep their text.
QStringList padPreferences(QStringList lines);

// Re-reads filid.orp, pads it, sets the given lines (index -> value) and writes it back whole,
// so that lines stored meanwhile by another window survive. The caller should take *written
// (set only on success) as its new working copy of the file.
bool updatePreferences(const QString &path, const QMap<int, QString> &values, QString *error,
                       QStringList *written = nullptr);

// Pads the lines of marid.orp before an update: all blank -> eight empty lines; 4 or 5 lines ->
// four more; 6 or 7 lines -> two more; any other count is left as it is.
QStringList padMargins(QStringList lines);

// Where a layout ("boll2", "boll3", "bollA4") keeps its margins, and what it uses when a line is
// missing or blank. topLine is -1 for an unknown layout.
struct MarginSlots
{
    int topLine = -1;
    int leftLine = -1;
    QString defaultTop;
    QString defaultLeft;
    bool hasPosition = false; // the top line carries the "C"/"L" position letter
};
MarginSlots marginSlots(const QString &layout);

// Re-reads marid.orp, pads it, sets the two lines of the layout and writes it back whole.
// position is the position text ("Centrale"/"Laterale" or just "C"/"L"); its first letter goes
// in front of the top margin of boll2/boll3 and is ignored for bollA4. A list too short to hold
// the layout's lines is lengthened with empty lines. *written is set only on success.
bool updateMargins(const QString &path, const QString &layout, const QString &position,
                   const QString &top, const QString &left, QString *error,
                   QStringList *written = nullptr);

// A top margin of boll2/boll3 as read from its line. value is passed on unchanged to the field,
// even when it is not a number.
struct TopMargin
{
    QString value;
    bool central = false;
};
TopMargin readTopMargin(const QString &line, const QString &defaultValue);

// The margins a layout proposes, taken from the lines of marid.orp with the defaults for blank
// or missing lines. central is always false for bollA4 and for an unknown layout.
struct LayoutMargins
{
    QString top;
    QString left;
    bool central = false;
};
LayoutMargins readLayoutMargins(const QStringList &marginLines, const QString &layout);

// Causali.txt: one reason per line, in the order saved, duplicates and empty reasons included.
QStringList loadReasons(const QString &path);
bool saveReasons(const QString &path, const QStringList &reasons, QString *error);

} // namespace core
