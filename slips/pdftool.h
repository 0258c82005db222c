#pragma once

#include "slips/slipmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
};

// The arguments after the program name.
Parsed parseArguments(const QStringList &args);

QString usage();

// A list file of generic slips: "ID", then the eight fields, one a line (Windows-1252, CR LF).
struct ListFile
{
    GenericFields fields;
    bool marked = true; // first line "ID"
};
std::optional<ListFile> readListFile(const QByteArray &bytes, QString *error);

// Slips of a CSV file: a header naming cc;importo;intestato_a;causale;eseguito_da;via;cap;
// localita (any order), then one slip per row. UTF-8 with or without BOM, or Windows-1252 when
// the bytes are not valid UTF-8; a file that is neither (UTF-8 text with foreign bytes, bytes
// undefined in Windows-1252, control characters) is refused with the line of the first fault.
// ';'-separated, double quotes allowed around a field.
std::optional<QList<GenericFields>> readCsv(const QByteArray &bytes, QString *error);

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
