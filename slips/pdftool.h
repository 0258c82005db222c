#pragma once

#include "data/textlines.h"
#include "slips/slipmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;
class QTextStream;

// corvallo-pdf: slips from a list file or a CSV file straight to a PDF, with the same
// composition and report engine as the program, without windows.
namespace slips::pdftool {

struct Options
{
    QString layout;     // "boll2", "boll3" or "bollA4"
    QString slipFile;   // --slip: a list file of the generic slips
    QString csvFile;    // --csv: one slip per row
    int copies = 1;     // --copies: number of slips of a list file
    bool plainPaper = true;
    bool comma = false;
    int fontSize = 10;
    int reasonWidth = 440;
    std::optional<double> top, left; // millimetres; the layout's defaults when absent
    bool bottom = false;              // the single A4 slip in the lower half
    bool calibration = false;         // --calibration: the calibration sheet, no input file
    bool strict = false;              // --strict: no PDF when a text would be cut (status 3)
    QString output;
};

struct Parsed
{
    Options options;
    QString error; // a message for stderr; empty when the arguments are usable
    bool help = false;
    bool version = false;
};

// The arguments after the program name.
Parsed parseArguments(const QStringList &args);

// The synopsis, told with a refused argument.
QString usage();
// What --help prints: the synopsis, every option, the input files and the exit statuses.
QString helpText();

// What keeps a file from being a text of slips (data::TextCheck), as the tool tells it:
// "line L, byte B: ...".
QString describeFault(const data::TextFault &fault);

// A list file of generic slips: "ID", then the eight fields, one a line (CR LF). Read as the
// program reads it: UTF-8 when the file is valid UTF-8, else Windows-1252; a file that is not
// such a text (see data::TextCheck) is refused with the line and the byte. Lines past the ninth
// are checked but not kept.
struct ListFile
{
    GenericFields fields;
    bool marked = true; // first line "ID"
};
std::optional<ListFile> readListFile(QIODevice &device, QString *error);
std::optional<ListFile> readListFile(const QByteArray &bytes, QString *error);

// Slips of a CSV file: a header naming cc;importo;intestato_a;causale;eseguito_da;via;cap;
// localita (any order), then one slip per row; blank rows are skipped. The text follows the rule
// of data::TextCheck (UTF-8 with or without BOM, or Windows-1252). ';'-separated, double quotes
// allowed around a field. Errors name the line.
//
// The rows are read one at a time, so a batch of any size is checked and printed in memory that
// does not grow with it.
class CsvReader
{
public:
    // utf8: the encoding that checkCsv() decided for the whole file.
    CsvReader(QIODevice &device, bool utf8);
    bool readHeader(QString *error);
    // The next slip; false at the end (*error empty) or at a faulty row (*error says which).
    bool next(GenericFields *slip, QString *error);

private:
    data::LineReader m_lines;
    bool m_utf8;
    QList<int> m_column;
};

struct CsvCheck
{
    bool utf8 = false;
    qint64 rows = 0; // slips
};
// Checks the whole CSV without keeping its rows: first its text (stopping at the first fault
// that no encoding excuses, so a binary file is refused at once), then the header and every row.
// The device is read twice: when it cannot seek (a pipe), give `copy`, an open read-write file
// that receives the lines and is read in its place.
std::optional<CsvCheck> checkCsv(QIODevice &device, QString *error, QIODevice *copy = nullptr);

// All the slips of CSV bytes at once (for small inputs and tests).
std::optional<QList<GenericFields>> readCsv(const QByteArray &bytes, QString *error);

// The most slips of one CSV run: the report counts its rows in an int.
inline constexpr qint64 kMaxCsvSlips = 10'000'000;

// The amount rule of the typed field: empty, or digits and one "," followed by exactly two
// digits.
bool amountFollowsTheFieldRule(const QString &amount);

// Whether an amount that follows the field rule fits the ten amount boxes (at most
// 99999999,99), and the message that refuses one that does not.
bool amountFitsTheBoxes(const QString &amount);
QString tooLargeMessage(const QString &amount);

// Why the output may not be written: it exists and is not a regular file (a device such as
// /dev/null, a folder), or it is the input itself under another name, a symbolic or a hard link.
// None when it may.
std::optional<QString> refusedOutput(const QString &output, const QString &input);

// Runs the tool; returns the exit status (0 done, 2 bad input or failure).
int run(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace slips::pdftool
