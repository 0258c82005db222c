/*
 * Turns command-line arguments into a PDF of postal payment slips, or a calibration sheet, and
 * returns the exit status (0 written, 2 bad arguments or input or a failed write, 3 a strict run
 * with cut text). parseArguments fills Options; run then reads the slips either from a nine-line
 * list file or from a ';'-separated CSV, and hands a SlipRun to renderSlipsToPdf. A CSV is read
 * whole once by checkCsv, which settles its encoding, counts its rows and rejects bad records
 * before anything is printed. CsvSlips then reads the CSV again from its start on every pass of
 * the report, so the slips are never all held in memory. A pipe or device cannot be read twice, so
 * its bytes are copied to a temporary file during the check, and that copy is what gets re-read.
 */
#include "slips/pdftool.h"

#include "slips/amounts.h"
#include "slips/calibration.h"
#include "slips/layouts.h"
#include "slips/printlimits.h"
#include "data/textlines.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <tuple>

#include <sys/stat.h>

namespace slips::pdftool {

namespace {

// The order here is the order CsvReader::next passes the fields to GenericFields (index 1,
// "importo", becomes the amount). readHeader matches names, not positions, so the file's columns
// may come in any order.
const QStringList kCsvColumns = {QStringLiteral("cc"),          QStringLiteral("importo"),
                                 QStringLiteral("intestato_a"), QStringLiteral("causale"),
                                 QStringLiteral("eseguito_da"), QStringLiteral("via"),
                                 QStringLiteral("cap"),         QStringLiteral("localita")};

// Accepts plain decimal digits only: "+5", " 5", "5.0" and "" all give nullopt.
std::optional<int> wholeNumber(const QString &text)
{
    // At most nine digits keeps toInt within int: the largest, 999999999, is below 2147483647.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// Example: 10 gives "0x0A", because the hex digits are upper-cased and padded to two.
QString byteName(uint byte)
{
    return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

// One CSV record: ';' separates, a field may stand in double quotes ("" inside is one quote).
std::optional<QStringList> splitRecord(const QString &line)
{
    // Example: a;"b;""c""";d splits into a, b;"c" and d. Records never span lines, because each
    // call gets exactly one line.
    QStringList fields;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(';')) {
            // A trailing ';' therefore yields one more, empty, field, and an empty line yields a
            // single empty field.
            fields << field;
            field.clear();
            wasQuoted = false;
        } else if (wasQuoted && !c.isSpace()) {
            return std::nullopt; // text after a closing quote
        } else if (!wasQuoted) {
            field += c;
        }
    }
    // A quote still open at the end of the line makes the whole record invalid.
    if (quoted)
        return std::nullopt;
    fields << field;
    return fields;
}

// What the options decide about the report; copies and position are set by the run.
PrintSettings settingsOf(const Options &o)
{
    // copies keeps its default of 1 and lowerHalf stays false; run sets them from --copies and
    // --bottom.
    PrintSettings settings;
    settings.layout = o.layout;
    settings.fontSize = o.fontSize;
    settings.reasonWidth = o.reasonWidth;
    settings.comma = o.comma;
    settings.plainPaper = o.plainPaper;
    // A margin not given on the command line takes the layout's default.
    const Margins defaults = defaultMargins(o.layout);
    settings.topMm = o.top.value_or(defaults.top);
    settings.leftMm = o.left.value_or(defaults.left);
    return settings;
}

// The school of the sample slip: the tool has no institution record.
EnteRecord sampleSchool()
{
    EnteRecord school;
    school.Denom = QStringLiteral("ISTITUTO SCOLASTICO DI PROVA");
    school.Indir = QStringLiteral("VIA DELLA SCUOLA 1");
    school.Cap = QStringLiteral("00100");
    school.Comune = QStringLiteral("ROMA");
    school.Pr = QStringLiteral("RM");
    return school;
}

int runCalibration(const Options &o, QTextStream &err)
{
    // With no input file, only the regular-file test of refusedOutput can refuse the output.
    if (const std::optional<QString> refused = refusedOutput(o.output, QString())) {
        err << "corvallo-pdf: " << o.output << ": " << *refused << "\n";
        return 2;
    }
    QString error;
    // The sheet is drawn for the fixed sampleSchool record. Both a refused output and a failed
    // render exit with status 2.
    if (!renderCalibrationToPdf(settingsOf(o), sampleSchool(), o.output, &error)) {
        err << "corvallo-pdf: " << o.output << ": " << error << "\n";
        return 2;
    }
    return 0;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "usage: corvallo-pdf --layout boll2|boll3|bollA4 (--slip LISTFILE | --csv CSVFILE)\n"
        "                    [--copies N] [--paper plain|form] [--comma] [--font-size 6..10]\n"
        "                    [--reason-width W] [--top MM] [--left MM] [--bottom] [--strict]\n"
        "                    -o OUT.pdf\n"
        "       corvallo-pdf --layout boll2|boll3|bollA4 --calibration [--paper plain|form]\n"
        "                    [--comma] [--font-size 6..10] [--reason-width W] [--top MM]\n"
        "                    [--left MM] -o OUT.pdf\n"
        "       corvallo-pdf --help | --version\n");
}

QString helpText()
{
    return usage()
           + QStringLiteral(
               "\n"
               "Writes postal payment slips to a PDF with the program's own layouts: boll2 (two-\n"
               "section strip), boll3 (three-section strip), bollA4 (two slips on an A4 sheet).\n"
               "\n"
               "Options:\n"
               "  --layout L          boll2, boll3 or bollA4\n"
               "  --slip LISTFILE     the slips of a list file of the generic page\n"
               "  --csv CSVFILE       one slip per row of a CSV file\n"
               "  --copies N          with --slip: how many slips, 1 to 9999 (default 1)\n"
               "  --paper plain|form  plain paper with the form drawn (default), or printed forms\n"
               "  --comma             a comma between euros and cents in the amount boxes\n"
               "  --font-size N       payee, reason and payer in 6 to 10 points (default 10)\n"
               "  --reason-width W    the reason's width in pixels at 96 dpi (default 440)\n"
               "  --top MM, --left MM the margins (defaults 108/4, 107/2, 5/5 mm; at most top\n"
               "                      129, 111, 33 and left 7, 35, 13 mm for boll2, boll3, bollA4)\n"
               "  --bottom            bollA4: the single slip in the lower half of the sheet\n"
               "  --strict            no PDF when a text would be cut (status 3)\n"
               "  --calibration       the layout's calibration sheet instead of slips\n"
               "  -o OUT.pdf          the PDF to write (never a folder, a device or the input)\n"
               "  -h, --help          this help\n"
               "  --version           the version\n"
               "\n"
               "A list file has nine lines: \"ID\", then account number, amount (decimal comma),\n"
               "payee, reason, payer, street, postcode and town, one a line.\n"
               "A CSV file has the header\n"
               "  cc;importo;intestato_a;causale;eseguito_da;via;cap;localita\n"
               "and one slip per row. Both may be in UTF-8 or Windows-1252.\n"
               "A text still too long for its frame once printed in 6 points is told on\n"
               "standard error (\"corvallo-pdf: warning: slip N: FIELD cut\").\n"
               "\n"
               "Exit status: 0 the PDF was written; 2 bad arguments or input, or the PDF could\n"
               "not be written; 3 with --strict, a text would be cut and no PDF was written.\n"
               "See corvallo-pdf(1).\n");
}

// Arguments are read left to right, and a repeated option keeps its last value. --help and
// --version return at once, but only if no earlier argument has already failed. The checks that
// need the whole command line come after the loop.
Parsed parseArguments(const QStringList &args)
{
    Parsed parsed;
    Options &o = parsed.options;
    // Returns a copy of parsed with the message set; callers stop at the first error.
    auto fail = [&parsed](const QString &message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Takes the next argument as the value, whatever it looks like: "-o --comma" writes to a
        // file named "--comma".
        auto value = [&](QString *target) {
            if (i + 1 >= args.size())
                return false;
            *target = args.at(++i);
            return true;
        };
        QString v;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            parsed.help = true;
            return parsed;
        } else if (arg == QLatin1String("--version")) {
            parsed.version = true;
            return parsed;
        } else if (arg == QLatin1String("--layout")) {
            if (!value(&v))
                return fail(QStringLiteral("--layout needs a value"));
            if (v != QLatin1String("boll2") && v != QLatin1String("boll3") && v != QLatin1String("bollA4"))
                return fail(QStringLiteral("unknown layout \"%1\" (boll2, boll3 or bollA4)").arg(v));
            o.layout = v;
        } else if (arg == QLatin1String("--slip")) {
            if (!value(&o.slipFile))
                return fail(QStringLiteral("--slip needs a file"));
        } else if (arg == QLatin1String("--csv")) {
            if (!value(&o.csvFile))
                return fail(QStringLiteral("--csv needs a file"));
        } else if (arg == QLatin1String("--copies")) {
            if (!value(&v))
                return fail(QStringLiteral("--copies needs a number"));
            const std::optional<int> n = wholeNumber(v);
            // wholeNumber has already ruled out signs and overflow, so only the 1 to 9999 bounds
            // remain to check.
            if (!n || *n < 1 || *n > 9999)
                return fail(QStringLiteral("--copies: \"%1\" is not a number of slips from 1 to 9999").arg(v));
            o.copies = *n;
        } else if (arg == QLatin1String("--paper")) {
            // A missing value and a value other than plain or form give the same message.
            if (!value(&v) || (v != QLatin1String("plain") && v != QLatin1String("form")))
                return fail(QStringLiteral("--paper must be plain or form"));
            o.plainPaper = v == QLatin1String("plain");
        } else if (arg == QLatin1String("--comma")) {
            o.comma = true;
        } else if (arg == QLatin1String("--font-size")) {
            if (!value(&v))
                return fail(QStringLiteral("--font-size needs a number"));
            const std::optional<int> n = wholeNumber(v);
            if (!n || !fontSizeInRange(*n))
                return fail(QStringLiteral("--font-size: \"%1\" is not a size from %2 to %3")
                                .arg(v)
                                .arg(kSmallestFontSize)
                                .arg(kLargestFontSize));
            o.fontSize = *n;
        } else if (arg == QLatin1String("--reason-width")) {
            if (!value(&v))
                return fail(QStringLiteral("--reason-width needs a number"));
            const std::optional<int> n = wholeNumber(v);
            // Bounds 160 to 999 pixels; a fourth digit is refused by the bound, not by
            // wholeNumber.
            if (!n || *n < 160 || *n > 999)
                return fail(QStringLiteral("--reason-width: \"%1\" is not a width from 160 to 999").arg(v));
            o.reasonWidth = *n;
        } else if (arg == QLatin1String("--top") || arg == QLatin1String("--left")) {
            if (!value(&v))
                return fail(arg + QStringLiteral(" needs a number of millimetres"));
            const std::optional<double> mm = millimetresFromText(v);
            if (!mm)
                return fail(arg + QStringLiteral(": \"%1\" is not a number of millimetres").arg(v));
            (arg == QLatin1String("--top") ? o.top : o.left) = *mm;
        } else if (arg == QLatin1String("--bottom")) {
            o.bottom = true;
        } else if (arg == QLatin1String("--calibration")) {
            o.calibration = true;
        } else if (arg == QLatin1String("--strict")) {
            o.strict = true;
        } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (!value(&o.output))
                return fail(QStringLiteral("-o needs a file name"));
        } else {
            return fail(QStringLiteral("unknown argument \"%1\"").arg(arg));
        }
    }
    // A layout is required because both the margin ranges and the default margins depend on it.
    if (o.layout.isEmpty())
        return fail(QStringLiteral("--layout is missing"));
    // The margins the print-settings window accepts for the layout, no more.
    for (const auto &[name, side, mm] : {std::tuple{"--top", MarginSide::Top, o.top},
                                         std::tuple{"--left", MarginSide::Left, o.left}}) {
        // Margins are checked only here, after the loop, so --top may come before --layout on the
        // command line.
        if (mm && !marginInRange(o.layout, side, *mm)) {
            const MarginRange range = marginRange(o.layout, side);
            return fail(QStringLiteral("%1: %2 mm is outside %3 to %4 mm for %5")
                            .arg(QLatin1String(name))
                            .arg(*mm)
                            .arg(range.lowest)
                            .arg(range.highest)
                            .arg(o.layout));
        }
    }
    // Calibration takes no input and prints a single sheet. Otherwise exactly one source is
    // needed: equal emptiness means both or neither were given.
    if (o.calibration) {
        if (!o.slipFile.isEmpty() || !o.csvFile.isEmpty())
            return fail(QStringLiteral("--calibration prints a sample slip: no --slip or --csv"));
        if (o.bottom || o.copies != 1)
            return fail(QStringLiteral("--calibration prints one sheet: no --bottom or --copies"));
    } else if (o.slipFile.isEmpty() == o.csvFile.isEmpty()) {
        return fail(QStringLiteral("give either --slip or --csv"));
    }
    // Both modes need an output file.
    if (o.output.isEmpty())
        return fail(QStringLiteral("-o OUT.pdf is missing"));
    return parsed;
}

// An empty amount is allowed. Otherwise it needs digits (possibly none), a comma and exactly two
// decimals: "12,50" and ",50" pass, while "12.50", "12,5" and "1.234,00" fail.
bool amountFollowsTheFieldRule(const QString &amount)
{
    static const QRegularExpression rule(QStringLiteral("^[0-9]*,[0-9]{2}$"));
    return amount.isEmpty() || rule.match(amount).hasMatch();
}

bool amountFitsTheBoxes(const QString &amount)
{
    // Callers apply this only after amountFollowsTheFieldRule has passed.
    return testo_centesimi_digitato(amount).ok();
}

QString tooLargeMessage(const QString &amount)
{
    return QStringLiteral("the amount \"%1\" does not fit the ten boxes of the slip "
                          "(at most 99999999,99)")
        .arg(amount);
}

// nullopt means the path may be written. Any stat failure counts as a new file, not only a missing
// one.
std::optional<QString> refusedOutput(const QString &output, const QString &input)
{
    struct stat out;
    if (::stat(QFile::encodeName(output).constData(), &out) != 0)
        return std::nullopt; // a new file
    // Directories, devices and FIFOs are refused, so a path such as /dev/stdout is never opened
    // for writing.
    if (!S_ISREG(out.st_mode))
        return QStringLiteral("exists and is not a regular file: it is not replaced");
    struct stat in;
    // stat follows symbolic links, and the same device and inode also catch a hard link, so every
    // path to the input file is refused. An input that cannot be stat-ed is not compared.
    if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &in) == 0
        && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return QStringLiteral("is the input file %1 (or a link to it): it is not replaced").arg(input);
    return std::nullopt;
}

QString describeFault(const data::TextFault &fault)
{
    using Kind = data::TextFault::Kind;
    // The position is reported in bytes, not characters, since faults are found before the line is
    // decoded.
    const QString where = QStringLiteral("line %1, byte %2: ").arg(fault.line).arg(fault.column);
    switch (fault.kind) {
    case Kind::Nul:
        return where + QStringLiteral("NUL byte (0x00): not a text file");
    // LongLine and ReadError report only the line, without the byte offset.
    case Kind::LongLine:
        return QStringLiteral("line %1: no line end within the first %2 bytes: not a text file "
                              "of slips")
            .arg(fault.line)
            .arg(data::kMaxLineBytes);
    case Kind::Control:
        return where + QStringLiteral("control character U+%1")
                           .arg(QString::number(fault.code, 16).toUpper().rightJustified(4, u'0'));
    case Kind::NotUtf8:
        return where + QStringLiteral("%1 is not UTF-8, while the file holds UTF-8 text "
                                      "elsewhere; save the whole file as UTF-8")
                           .arg(byteName(fault.code));
    case Kind::Undefined:
        return where + QStringLiteral("%1 is neither UTF-8 nor a character of Windows-1252")
                           .arg(byteName(fault.code));
    case Kind::ReadError:
        return QStringLiteral("line %1: cannot be read: %2").arg(fault.line).arg(fault.reason);
    }
    // Reached only for a kind value outside the enumerators.
    return where;
}

std::optional<ListFile> readListFile(QIODevice &device, QString *error)
{
    // Lines missing from a short file become empty fields rather than an error.
    constexpr qsizetype listFileLines = 9; // the mark and the eight fields
    const data::CheckedText text = data::readCheckedText(device, listFileLines);
    if (text.fault) {
        *error = describeFault(*text.fault);
        return std::nullopt;
    }
    const QStringList &lines = text.lines;
    auto line = [&lines](int i) { return i < lines.size() ? lines.at(i) : QString(); };
    ListFile file;
    // marked only records whether the first line is "ID"; run warns when it is not, but still
    // prints.
    file.marked = line(0) == QLatin1String("ID");
    file.fields = {line(1), line(2), line(3), line(4), line(5), line(6), line(7), line(8)};
    return file;
}

std::optional<ListFile> readListFile(const QByteArray &bytes, QString *error)
{
    // QBuffer needs a non-const QByteArray. The copy lives until the read is done, and implicit
    // sharing means no bytes are copied unless it is written to.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readListFile(buffer, error);
}

// utf8 comes from checkCsv, which decides the encoding for the whole file before any line is
// decoded.
CsvReader::CsvReader(QIODevice &device, bool utf8) : m_lines(device), m_utf8(utf8) {}

bool CsvReader::readHeader(QString *error)
{
    QByteArray bytes;
    // An empty file and a read fault are told apart: m_lines.fault() is set only in the second
    // case.
    if (!m_lines.next(&bytes)) {
        *error = m_lines.fault() ? describeFault(*m_lines.fault())
                                 : QStringLiteral("the file is empty: a header line is needed");
        return false;
    }
    // A header with unbalanced quotes maps no column at all, so it is reported as missing "cc",
    // the first column.
    const std::optional<QStringList> header = splitRecord(data::decodeLine(bytes, m_utf8));
    // Every known column starts unmapped (-1) on each call, so a restart by CsvSlips starts from a
    // clean map.
    m_column = QList<int>(kCsvColumns.size(), -1);
    if (header) {
        for (qsizetype i = 0; i < header->size(); ++i) {
            // Names are trimmed and compared case-insensitively; unknown columns are ignored, and
            // a name given twice keeps its last position.
            const qsizetype known = kCsvColumns.indexOf(header->at(i).trimmed().toLower());
            if (known >= 0)
                m_column[known] = int(i);
        }
    }
    for (qsizetype c = 0; c < kCsvColumns.size(); ++c) {
        if (m_column[c] < 0) {
            *error = QStringLiteral("line 1: the header has no column \"%1\" (it needs %2)")
                         .arg(kCsvColumns.at(c), kCsvColumns.join(QLatin1Char(';')));
            return false;
        }
    }
    return true;
}

// Returns true with the next slip. It returns false either with *error set on a bad record or
// fault, or with *error cleared at the end of the input; callers tell the two apart by whether
// *error is empty.
bool CsvReader::next(GenericFields *slip, QString *error)
{
    QByteArray bytes;
    while (m_lines.next(&bytes)) {
        const QString line = data::decodeLine(bytes, m_utf8);
        // Lines that are only blanks are skipped, and the line number comes from m_lines, so
        // messages name the file's own lines.
        if (line.trimmed().isEmpty())
            continue;
        const qint64 n = m_lines.lineNumber();
        const std::optional<QStringList> record = splitRecord(line);
        if (!record) {
            *error = QStringLiteral("line %1: unbalanced double quotes").arg(n);
            return false;
        }
        auto field = [&](int c) {
            const int at = m_column[c];
            // A row with fewer fields than the header leaves the missing ones empty instead of
            // failing.
            return at < record->size() ? record->at(at).trimmed() : QString();
        };
        *slip = GenericFields{field(0), field(1), field(2), field(3),
                              field(4), field(5), field(6), field(7)};
        // Example: "12.50" stops here, and "123456789,00" passes this test but is stopped by the
        // next one.
        if (!amountFollowsTheFieldRule(slip->amount)) {
            *error = QStringLiteral("line %1: the amount \"%2\" must have a comma and two decimals "
                                    "(for example 12,50)")
                         .arg(n)
                         .arg(slip->amount);
            return false;
        }
        if (!amountFitsTheBoxes(slip->amount)) {
            *error = QStringLiteral("line %1: %2").arg(n).arg(tooLargeMessage(slip->amount));
            return false;
        }
        return true;
    }
    if (m_lines.fault())
        *error = describeFault(*m_lines.fault());
    else
        error->clear();
    return false;
}

// Reads the input twice. The first pass feeds the raw bytes to TextCheck, which settles UTF-8 or
// Windows-1252 and finds byte faults, and writes each line plus '\n' to copy when one is given.
// The second pass parses every record to count rows and reject bad quotes or amounts, so a batch
// fails before anything is printed.
std::optional<CsvCheck> checkCsv(QIODevice &device, QString *error, QIODevice *copy)
{
    // The encoding is the whole file's: every line is seen before any is decoded.
    data::LineReader lines(device);
    data::TextCheck check;
    QByteArray line;
    while (lines.next(&line)) {
        if (!check.add(line, lines.lineNumber())) {
            *error = describeFault(*check.fault());
            return std::nullopt;
        }
        if (copy && (copy->write(line) != line.size() || !copy->putChar('\n'))) {
            *error = QStringLiteral("cannot keep a copy of the input: %1").arg(copy->errorString());
            return std::nullopt;
        }
    }
    std::optional<data::TextFault> fault = lines.fault();
    // finish can report a fault that is known only once every line has been seen.
    if (!fault)
        fault = check.finish();
    if (fault) {
        *error = describeFault(*fault);
        return std::nullopt;
    }

    // Without a copy, device must be able to seek back to its start.
    QIODevice &source = copy ? *copy : device;
    if (!source.seek(0)) {
        *error = QStringLiteral("cannot be read again: %1").arg(source.errorString());
        return std::nullopt;
    }
    CsvCheck result;
    result.utf8 = check.utf8();
    CsvReader reader(source, result.utf8);
    if (!reader.readHeader(error))
        return std::nullopt;
    GenericFields slip;
    while (reader.next(&slip, error))
        ++result.rows;
    // The loop ends on the first false: an empty *error means the input ended normally, anything
    // else is a record's fault.
    if (!error->isEmpty())
        return std::nullopt;
    return result;
}

// Reads everything into memory. It is meant for small inputs, such as a byte array already held.
std::optional<QList<GenericFields>> readCsv(const QByteArray &bytes, QString *error)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<CsvCheck> checked = checkCsv(buffer, error);
    if (!checked)
        return std::nullopt;
    // checkCsv leaves the buffer at its end after its second pass, so it is rewound here.
    buffer.seek(0);
    CsvReader reader(buffer, checked->utf8);
    QList<GenericFields> slips;
    if (!reader.readHeader(error))
        return std::nullopt;
    GenericFields slip;
    while (reader.next(&slip, error))
        slips << slip;
    if (!error->isEmpty())
        return std::nullopt;
    return slips;
}

namespace {

// The CSV input, read again from its start for every pass of the report over the slips: the
// slips of a batch are never all in memory.
class CsvSlips
{
public:
    CsvSlips(QIODevice &device, bool utf8) : m_device(device), m_utf8(utf8) {}

    // Rows must come in order. The next row continues the current reader, and row 0 always
    // restarts from the top of the device. A request for any other row fails, since only row 0 can
    // restart, so reading 0, 1, 3 is an error while 0, 1, 2, 0 is fine.
    bool slipAt(int row, GenericFields *slip, QString *error)
    {
        if (row == 0 || !m_reader || row != m_next) {
            if (row != 0 || !m_device.seek(0)) {
                *error = QStringLiteral("the input cannot be read again from its start");
                return false;
            }
            m_reader = std::make_unique<CsvReader>(m_device, m_utf8);
            if (!m_reader->readHeader(error))
                return false;
            m_next = 0;
        }
        // checkCsv counted the rows beforehand, so running out of slips early means the file
        // changed after the check.
        if (!m_reader->next(slip, error)) {
            if (error->isEmpty())
                *error = QStringLiteral("the input changed while it was printed");
            return false;
        }
        ++m_next;
        return true;
    }

private:
    QIODevice &m_device;
    bool m_utf8;
    // Null until the first request for row 0; m_next is the row that the next call to next()
    // returns.
    std::unique_ptr<CsvReader> m_reader;
    int m_next = 0;
};

} // namespace

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The steps run in order: help and version, then argument errors, then calibration, then the
    // output check before the input is opened.
    const Parsed parsed = parseArguments(args);
    if (parsed.help) {
        out << helpText();
        return 0;
    }
    if (parsed.version) {
        out << "corvallo-pdf " CORVALLO_VERSION "\n";
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        err << "corvallo-pdf: " << parsed.error << "\n" << usage();
        return 2;
    }
    const Options &o = parsed.options;
    if (o.calibration)
        return runCalibration(o, err);
    const QString input = o.slipFile.isEmpty() ? o.csvFile : o.slipFile;
    // Checked before the input is opened, so a refused output fails without reading anything.
    if (const std::optional<QString> refused = refusedOutput(o.output, input)) {
        err << "corvallo-pdf: " << o.output << ": " << *refused << "\n";
        return 2;
    }
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "corvallo-pdf: " << input << ": " << file.errorString() << "\n";
        return 2;
    }

    SlipRun slipRun;
    slipRun.settings = settingsOf(o);

    QString error;
    // The CSV's slips are read again for every pass of the report: a pipe or a device is
    // copied aside while it is checked.
    QTemporaryFile copy;
    // Both copy and csv are declared at this level so they outlive renderSlipsToPdf, whose slipAt
    // lambda refers to csv.
    std::optional<CsvSlips> csv;
    if (!o.slipFile.isEmpty()) {
        const std::optional<ListFile> list = readListFile(file, &error);
        if (!list) {
            err << "corvallo-pdf: " << input << ": " << error << "\n";
            return 2;
        }
        // The list file's missing "ID" mark is only a warning, with the message printed in
        // Italian; printing goes on.
        if (!list->marked)
            err << "corvallo-pdf: Il contenuto del file selezionato potrebbe essere non conforme "
                   "alle caratteristiche necessarie...verificare!\n";
        if (!amountFollowsTheFieldRule(list->fields.amount)) {
            err << "corvallo-pdf: " << input << ": line 3: the amount \"" << list->fields.amount
                << "\" must have a comma and two decimals (for example 12,50)\n";
            return 2;
        }
        if (!amountFitsTheBoxes(list->fields.amount)) {
            err << "corvallo-pdf: " << input << ": line 3: " << tooLargeMessage(list->fields.amount)
                << "\n";
            return 2;
        }
        slipRun.slips = {list->fields};
        // As the print job does for typed slips: the A4 sheet carries two slips, so more than
        // one slip gives two rows and half the copies (rounded up).
        if (o.layout == QLatin1String("bollA4") && o.copies > 1) {
            slipRun.slips << list->fields;
            slipRun.settings.copies = (o.copies + 1) / 2;
        } else {
            slipRun.settings.copies = o.copies;
            slipRun.settings.lowerHalf = o.layout == QLatin1String("bollA4") && o.bottom;
        }
        // Typed slips are printed from the generic-slips page, which offers the position.
        slipRun.settings.positionPanelVisible = true;
        slipRun.breaks = SlipRun::Breaks::Typed;
    } else {
        QIODevice *aside = nullptr;
        // A pipe or device cannot seek back, so its lines are kept in the temporary file while
        // checkCsv reads them.
        if (file.isSequential()) {
            if (!copy.open()) {
                err << "corvallo-pdf: " << input << ": cannot keep a copy of the input: "
                    << copy.errorString() << "\n";
                return 2;
            }
            aside = &copy;
        }
        const std::optional<CsvCheck> checked = checkCsv(file, &error, aside);
        if (!checked) {
            err << "corvallo-pdf: " << input << ": " << error << "\n";
            return 2;
        }
        // The cast to int below comes only after the row count has passed this limit.
        if (checked->rows > kMaxCsvSlips) {
            err << "corvallo-pdf: " << input << ": " << checked->rows << " slips: at most "
                << kMaxCsvSlips << " in one run\n";
            return 2;
        }
        const int rows = int(checked->rows);
        // Reads from the copy when one was made, since the original stream is now used up.
        csv.emplace(aside ? *aside : static_cast<QIODevice &>(file), checked->utf8);
        slipRun.rows = rows;
        slipRun.slipAt = [&csv](int row, GenericFields *slip, QString *why) {
            return csv->slipAt(row, slip, why);
        };
        slipRun.breaks = SlipRun::Breaks::AsOrders;
        // As for orders, the position is offered for a lone slip only.
        slipRun.settings.positionPanelVisible = rows == 1;
        slipRun.settings.lowerHalf = o.layout == QLatin1String("bollA4") && o.bottom && rows == 1;
    }

    // A text that the form cannot hold is told, slip by slip; with --strict nothing is written.
    const auto told = [&err](const CutText &cut) {
        // cut.row counts from 0; the message numbers slips from 1.
        err << "corvallo-pdf: warning: slip " << cut.row + 1 << ": " << cut.field << " cut\n";
    };
    const bool written = renderSlipsToPdf(slipRun, o.output, &error, told, o.strict);
    // A false result with an empty error comes only from a strict run that found cut text; that
    // gives status 3, and any other failure gives status 2.
    if (!written && error.isEmpty())
        return 3;
    if (!written) {
        err << "corvallo-pdf: " << o.output << ": " << error << "\n";
        return 2;
    }
    return 0;
}

} // namespace slips::pdftool
