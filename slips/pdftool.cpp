#include "slips/pdftool.h"

#include "slips/amounts.h"
#include "slips/calibration.h"
#include "slips/layouts.h"
#include "slips/printlimits.h"
#include "data/textlines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <cmath>
#include <tuple>

#include <sys/stat.h>

namespace slips::pdftool {

namespace {

const QStringList kCsvColumns = {QStringLiteral("cc"),          QStringLiteral("importo"),
                                 QStringLiteral("intestato_a"), QStringLiteral("causale"),
                                 QStringLiteral("eseguito_da"), QStringLiteral("via"),
                                 QStringLiteral("cap"),         QStringLiteral("localita")};

std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// Line (from 1) of the byte at `offset`.
int lineOf(const QByteArray &bytes, qsizetype offset)
{
    return 1 + int(QByteArrayView(bytes).first(offset).count('\n'));
}

// Length of the well-formed UTF-8 sequence that starts at `i`; 0 when none does (overlong
// forms, surrogates and values past U+10FFFF are not well formed).
int utf8SequenceAt(const QByteArray &bytes, qsizetype i)
{
    const auto at = [&bytes](qsizetype j) { return j < bytes.size() ? uchar(bytes.at(j)) : 0; };
    const auto tail = [](uchar c) { return c >= 0x80 && c <= 0xBF; };
    const uchar c = at(i);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return tail(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uchar low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return at(i + 1) >= low && at(i + 1) <= high && tail(at(i + 2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return at(i + 1) >= low && at(i + 1) <= high && tail(at(i + 2)) && tail(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

QString byteName(char byte)
{
    return QStringLiteral("0x") + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
}

// The text of a CSV file, decided for the whole file: UTF-8 when every byte is valid UTF-8, else
// Windows-1252. A file that is neither is refused at the line of its first offending byte:
// bytes that are not UTF-8 in a file that also holds UTF-8 letters (one text pasted into
// another: decoding it all as Windows-1252 would garble every accented letter), bytes that
// Windows-1252 leaves undefined, and control characters, which no field of a slip can hold.
std::optional<QString> decodeCsv(const QByteArray &bytes, QString *error)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    const auto where = [&](qsizetype offset) { return lineOf(body, offset); };

    qsizetype firstInvalid = -1;
    bool utf8Letters = false;
    for (qsizetype i = 0; i < body.size();) {
        const int length = utf8SequenceAt(body, i);
        if (length == 0) {
            if (firstInvalid < 0)
                firstInvalid = i;
            ++i;
            continue;
        }
        // Latin letters and signs (U+0080 to U+017F), or anything of three or four bytes: in
        // a Windows-1252 text such pairs and triples are all but impossible.
        const uchar lead = uchar(body.at(i));
        if (length > 2 || (length == 2 && lead <= 0xC5))
            utf8Letters = true;
        i += length;
    }

    QString text;
    if (firstInvalid < 0) {
        text = QString::fromUtf8(body);
    } else if (bom || utf8Letters) {
        *error = QStringLiteral("line %1: byte %2 is not UTF-8, while the file holds UTF-8 text "
                                "elsewhere; save the whole file as UTF-8")
                     .arg(where(firstInvalid))
                     .arg(byteName(body.at(firstInvalid)));
        return std::nullopt;
    } else {
        for (qsizetype i = 0; i < body.size(); ++i) {
            const uchar c = uchar(body.at(i));
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
                *error = QStringLiteral("line %1: byte %2 is neither UTF-8 nor a character of "
                                        "Windows-1252")
                             .arg(where(i))
                             .arg(byteName(body.at(i)));
                return std::nullopt;
            }
        }
        QStringDecoder cp1252("windows-1252");
        text = cp1252.isValid() ? cp1252.decode(body) : QString::fromLatin1(body);
    }

    int line = 1;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            ++line;
        const bool control = (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7F
                             || (u >= 0x80 && u <= 0x9F);
        if (control) {
            *error = QStringLiteral("line %1: control character U+%2 in the text")
                         .arg(line)
                         .arg(QString::number(u, 16).toUpper().rightJustified(4, u'0'));
            return std::nullopt;
        }
    }
    return text;
}

// One CSV record: ';' separates, a field may stand in double quotes ("" inside is one quote).
std::optional<QStringList> splitRecord(const QString &line)
{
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
            fields << field;
            field.clear();
            wasQuoted = false;
        } else if (wasQuoted && !c.isSpace()) {
            return std::nullopt; // text after a closing quote
        } else if (!wasQuoted) {
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    fields << field;
    return fields;
}

// What the options decide about the report; copies and position are set by the run.
PrintSettings settingsOf(const Options &o)
{
    PrintSettings settings;
    settings.layout = o.layout;
    settings.fontSize = o.fontSize;
    settings.reasonWidth = o.reasonWidth;
    settings.comma = o.comma;
    settings.plainPaper = o.plainPaper;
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
    if (const std::optional<QString> refused = refusedOutput(o.output, QString())) {
        err << "corvallo-pdf: " << o.output << ": " << *refused << "\n";
        return 2;
    }
    QString error;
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
        "                    [--left MM] -o OUT.pdf\n");
}

Parsed parseArguments(const QStringList &args)
{
    Parsed parsed;
    Options &o = parsed.options;
    auto fail = [&parsed](const QString &message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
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
            if (!n || *n < 1 || *n > 9999)
                return fail(QStringLiteral("--copies: \"%1\" is not a number of slips from 1 to 9999").arg(v));
            o.copies = *n;
        } else if (arg == QLatin1String("--paper")) {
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
    if (o.layout.isEmpty())
        return fail(QStringLiteral("--layout is missing"));
    // The margins the print-settings window accepts for the layout, no more.
    for (const auto &[name, side, mm] : {std::tuple{"--top", MarginSide::Top, o.top},
                                         std::tuple{"--left", MarginSide::Left, o.left}}) {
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
    if (o.calibration) {
        if (!o.slipFile.isEmpty() || !o.csvFile.isEmpty())
            return fail(QStringLiteral("--calibration prints a sample slip: no --slip or --csv"));
        if (o.bottom || o.copies != 1)
            return fail(QStringLiteral("--calibration prints one sheet: no --bottom or --copies"));
    } else if (o.slipFile.isEmpty() == o.csvFile.isEmpty()) {
        return fail(QStringLiteral("give either --slip or --csv"));
    }
    if (o.output.isEmpty())
        return fail(QStringLiteral("-o OUT.pdf is missing"));
    return parsed;
}

bool amountFollowsTheFieldRule(const QString &amount)
{
    static const QRegularExpression rule(QStringLiteral("^[0-9]*,[0-9]{2}$"));
    return amount.isEmpty() || rule.match(amount).hasMatch();
}

bool amountFitsTheBoxes(const QString &amount)
{
    return testo_centesimi_digitato(amount).ok();
}

QString tooLargeMessage(const QString &amount)
{
    return QStringLiteral("the amount \"%1\" does not fit the ten boxes of the slip "
                          "(at most 99999999,99)")
        .arg(amount);
}

std::optional<QString> refusedOutput(const QString &output, const QString &input)
{
    struct stat out;
    if (::stat(QFile::encodeName(output).constData(), &out) != 0)
        return std::nullopt; // a new file
    if (!S_ISREG(out.st_mode))
        return QStringLiteral("exists and is not a regular file: it is not replaced");
    struct stat in;
    if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &in) == 0
        && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return QStringLiteral("is the input file %1 (or a link to it): it is not replaced").arg(input);
    return std::nullopt;
}

std::optional<ListFile> readListFile(const QByteArray &bytes, QString *error)
{
    if (bytes.contains('\0')) {
        *error = QStringLiteral("the file holds NUL bytes: not a list file");
        return std::nullopt;
    }
    QStringDecoder cp1252("windows-1252");
    const QStringList lines = data::splitTextLines(cp1252.isValid() ? cp1252.decode(bytes) : QString::fromLatin1(bytes));
    auto line = [&lines](int i) { return i < lines.size() ? lines.at(i) : QString(); };
    ListFile file;
    file.marked = line(0) == QLatin1String("ID");
    file.fields = {line(1), line(2), line(3), line(4), line(5), line(6), line(7), line(8)};
    return file;
}

std::optional<QList<GenericFields>> readCsv(const QByteArray &bytes, QString *error)
{
    if (bytes.contains('\0')) {
        *error = QStringLiteral("the file holds NUL bytes: not a CSV text file");
        return std::nullopt;
    }
    const std::optional<QString> text = decodeCsv(bytes, error);
    if (!text)
        return std::nullopt;
    const QStringList lines = data::splitTextLines(*text);
    if (lines.isEmpty()) {
        *error = QStringLiteral("the file is empty: a header line is needed");
        return std::nullopt;
    }
    const std::optional<QStringList> header = splitRecord(lines.first());
    QList<int> column(kCsvColumns.size(), -1);
    if (header) {
        for (qsizetype i = 0; i < header->size(); ++i) {
            const qsizetype known = kCsvColumns.indexOf(header->at(i).trimmed().toLower());
            if (known >= 0)
                column[known] = int(i);
        }
    }
    for (qsizetype c = 0; c < kCsvColumns.size(); ++c) {
        if (column[c] < 0) {
            *error = QStringLiteral("line 1: the header has no column \"%1\" (it needs %2)")
                         .arg(kCsvColumns.at(c), kCsvColumns.join(QLatin1Char(';')));
            return std::nullopt;
        }
    }
    QList<GenericFields> slips;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        if (lines.at(n).trimmed().isEmpty())
            continue;
        const std::optional<QStringList> record = splitRecord(lines.at(n));
        if (!record) {
            *error = QStringLiteral("line %1: unbalanced double quotes").arg(n + 1);
            return std::nullopt;
        }
        auto field = [&](int c) {
            const int at = column[c];
            return at < record->size() ? record->at(at).trimmed() : QString();
        };
        GenericFields slip{field(0), field(1), field(2), field(3), field(4), field(5), field(6), field(7)};
        if (!amountFollowsTheFieldRule(slip.edt_importo)) {
            *error = QStringLiteral("line %1: the amount \"%2\" must have a comma and two decimals "
                                    "(for example 12,50)")
                         .arg(n + 1)
                         .arg(slip.edt_importo);
            return std::nullopt;
        }
        if (!amountFitsTheBoxes(slip.edt_importo)) {
            *error = QStringLiteral("line %1: %2").arg(n + 1).arg(tooLargeMessage(slip.edt_importo));
            return std::nullopt;
        }
        slips << slip;
    }
    return slips;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed parsed = parseArguments(args);
    if (parsed.help) {
        out << usage();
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
    if (const std::optional<QString> refused = refusedOutput(o.output, input)) {
        err << "corvallo-pdf: " << o.output << ": " << *refused << "\n";
        return 2;
    }
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "corvallo-pdf: " << input << ": " << file.errorString() << "\n";
        return 2;
    }
    const QByteArray bytes = file.readAll();

    SlipRun slipRun;
    slipRun.settings = settingsOf(o);

    QString error;
    if (!o.slipFile.isEmpty()) {
        const std::optional<ListFile> list = readListFile(bytes, &error);
        if (!list) {
            err << "corvallo-pdf: " << input << ": " << error << "\n";
            return 2;
        }
        if (!list->marked)
            err << "corvallo-pdf: Il contenuto del file selezionato potrebbe essere non conforme "
                   "alle caratteristiche necessarie...verificare!\n";
        if (!amountFollowsTheFieldRule(list->fields.edt_importo)) {
            err << "corvallo-pdf: " << input << ": line 3: the amount \"" << list->fields.edt_importo
                << "\" must have a comma and two decimals (for example 12,50)\n";
            return 2;
        }
        if (!amountFitsTheBoxes(list->fields.edt_importo)) {
            err << "corvallo-pdf: " << input << ": line 3: " << tooLargeMessage(list->fields.edt_importo)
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
        const std::optional<QList<GenericFields>> rows = readCsv(bytes, &error);
        if (!rows) {
            err << "corvallo-pdf: " << input << ": " << error << "\n";
            return 2;
        }
        slipRun.slips = *rows;
        slipRun.breaks = SlipRun::Breaks::AsOrders;
        // As for orders, the position is offered for a lone slip only.
        slipRun.settings.positionPanelVisible = rows->size() == 1;
        slipRun.settings.lowerHalf = o.layout == QLatin1String("bollA4") && o.bottom
                                     && rows->size() == 1;
    }

    // A text that the form cannot hold is told, slip by slip; with --strict nothing is written.
    QList<CutText> cuts;
    const bool written = renderSlipsToPdf(slipRun, o.output, &error, &cuts, o.strict);
    for (const CutText &cut : cuts)
        err << "corvallo-pdf: warning: slip " << cut.row + 1 << ": " << cut.field << " cut\n";
    if (!written && error.isEmpty())
        return 3;
    if (!written) {
        err << "corvallo-pdf: " << o.output << ": " << error << "\n";
        return 2;
    }
    return 0;
}

} // namespace slips::pdftool
