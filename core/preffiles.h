#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The three small text files that keep the office's choices between runs: filid.orp
// (preferences), marid.orp (print margins) and Causali.txt (saved payment reasons).
// All three are 8-bit Windows-1252, one value per line, CR LF after every line. Paths come from
// core::DataPaths. Every writer replaces the whole file atomically and reports failure with the
// file system's text, which the caller shows in the general error box and then stops. A value
// that the code page cannot hold is refused before anything is written, with a message that
// names the value's field and the character.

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

// The lines of a file's bytes, without their line ends: Windows-1252 text where a line ends at
// CR LF, at a lone LF and at a lone CR, as the Windows programs that share these files split
// them. A last line without a line end is a line; the empty piece after a final line end is not.
QStringList decodeLines(const QByteArray &bytes);

// All lines of the file, as decodeLines() splits them. A missing or unreadable file gives no
// lines.
QStringList readLines(const QString &path);

// The line at index, or an empty text beyond the end (or for a negative index).
QString lineAt(const QStringList &lines, int index);

// The names of the values on some lines, as the user knows them (the caption of the field each
// value comes from), for the message that refuses a value. A line without a name is called by
// its number.
using LineCaptions = QMap<int, QString>;

// The first character of text that Windows-1252 cannot hold (a surrogate pair kept whole), or an
// empty text when every character can be written. Text is taken in composed form, so an accent
// typed as a separate combining mark counts as the accented letter.
QString unwritableCharacter(const QString &text);

// The bytes of a file holding the lines: Windows-1252, CR LF after every line. Fails with a
// message naming the field (from captions) and the character when a value holds a line end or
// a character the code page cannot hold; *bytes is then left alone.
bool encodeLines(const QStringList &lines, QByteArray *bytes, QString *error,
                 const LineCaptions &captions = {});

// Replaces the file at path with bytes, atomically: the bytes go to a temporary file beside it
// (see isTemporaryFor), which is flushed to the disk and then renamed over the target, so a
// crash leaves either the old file or the new one. The folder must exist: it is never created.
// Temporary files left beside the same target by an earlier write that never finished (a crash,
// a power cut, a stick pulled out) are removed first. On failure returns false, leaves any old
// file as it was, removes its own temporary file and puts the file system's text into *error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

// Whether fileName (a name in the target's folder) is a temporary file of writeFileAtomically for
// the target file targetName: targetName + ".~" + six letters or digits + ".tmp", letters in
// either case, as a FAT file system may report them.
bool isTemporaryFor(const QString &targetName, const QString &fileName);

// Replaces the file with the lines, each followed by CR LF; no lines give an empty file, through
// encodeLines() and writeFileAtomically(). On failure returns false, leaves any old file as it
// was and puts the reason into *error.
bool writeLines(const QString &path, const QStringList &lines, QString *error,
                const LineCaptions &captions = {});

// A file whose lines are split by a lone CR (which no writer of this program leaves, but which
// the readers honour as a line end) is written back with the lines as they are read, CR LF after
// each, so that no later update meets a carriage return inside a value. A missing, unreadable or
// clean file is left alone. True when the file was rewritten; when the rewrite fails, false with
// the reason in *error.
bool repairLineEnds(const QString &path, QString *error);

// Appends empty lines until there are prefline::Count; lines present keep their text.
QStringList padPreferences(QStringList lines);

// Re-reads filid.orp, pads it, sets the given lines (index -> value) and writes it back whole,
// so that lines stored meanwhile by another window survive. The caller should take *written
// (set only on success) as its new working copy of the file. captions names the fields of the
// values for a refusal (see writeLines).
bool updatePreferences(const QString &path, const QMap<int, QString> &values, QString *error,
                       QStringList *written = nullptr, const LineCaptions &captions = {});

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
// or missing lines. central is always false for bollA4 and for an unknown layout. A stored
// number outside what a print accepts (slips::marginRange) is replaced by the layout's default,
// and its text as stored is kept in refusedTop or refusedLeft (empty when the stored value is
// used); a text that is no number at all is passed on unchanged.
struct LayoutMargins
{
    QString top;
    QString left;
    bool central = false;
    QString refusedTop;
    QString refusedLeft;
};
LayoutMargins readLayoutMargins(const QStringList &marginLines, const QString &layout);

// The font size that filid.orp proposes (line 5): an empty text when the line is empty (the
// option stays as it is); the line unchanged when it is no whole number; the standard size "10"
// when it is a whole number outside the sizes a print accepts (slips::fontSizeInRange), with the
// text as stored in refused.
struct StoredFontSize
{
    QString value;
    QString refused;
};
StoredFontSize readFontSize(const QStringList &preferenceLines);

// Causali.txt: one reason per line, in the order saved, duplicates and empty reasons included.
// A file past kMaxReasons lines or kMaxReasonBytes bytes (no office saves that many reasons one
// by one) is not read whole: its first reasons are offered, `whole` is false, and the file must
// then not be written back from them, or the reasons past the limit would be lost.
inline constexpr int kMaxReasons = 10000;
inline constexpr qint64 kMaxReasonBytes = 1024 * 1024;
struct Reasons
{
    QStringList items;
    bool whole = true;
};
Reasons loadReasons(const QString &path);
// The message that tells the user a reasons file was too large to be read whole.
QString reasonsTooLargeMessage(const QString &path, qsizetype loaded);
// The message that refuses to save the reasons of a file that was not read whole.
QString reasonsNotSavedMessage(const QString &path);
// caption is the caption of the reason box, for a refusal.
bool saveReasons(const QString &path, const QStringList &reasons, QString *error,
                 const QString &caption = QString());

} // namespace core
