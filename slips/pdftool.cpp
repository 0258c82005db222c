#include "slips/pdftool.h"

#include "slips/layouts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <cmath>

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

std::optional<double> millimetres(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,4}([.,][0-9]{1,3})?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    QString copy = text;
    return copy.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QString decodeText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    return cp1252.isValid() ? cp1252.decode(body) : QString::fromLatin1(body);
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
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

} // namespace

QString usage()
{
    return QStringLiteral(
        "usage: corvallo-pdf --layout boll2|boll3|bollA4 (--slip LISTFILE | --csv CSVFILE)\n"
        "                    [--copies N] [--paper plain|form] [--comma] [--font-size 6..10]\n"
        "                    [--reason-width W] [--top MM] [--left MM] [--bottom] -o OUT.pdf\n");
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
            if (!n || *n < 6 || *n > 10)
                return fail(QStringLiteral("--font-size: \"%1\" is not a size from 6 to 10").arg(v));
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
            const std::optional<double> mm = millimetres(v);
            if (!mm || *mm < 0)
                return fail(arg + QStringLiteral(": \"%1\" is not a number of millimetres").arg(v));
            (arg == QLatin1String("--top") ? o.top : o.left) = *mm;
        } else if (arg == QLatin1String("--bottom")) {
            o.bottom = true;
        } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (!value(&o.output))
                return fail(QStringLiteral("-o needs a file name"));
        } else {
            return fail(QStringLiteral("unknown argument \"%1\"").arg(arg));
        }
    }
    if (o.layout.isEmpty())
        return fail(QStringLiteral("--layout is missing"));
    if (o.slipFile.isEmpty() == o.csvFile.isEmpty())
        return fail(QStringLiteral("give either --slip or --csv"));
    if (o.output.isEmpty())
        return fail(QStringLiteral("-o OUT.pdf is missing"));
    return parsed;
}

bool amountFollowsTheFieldRule(const QString &amount)
{
    static const QRegularExpression rule(QStringLiteral("^[0-9]*,[0-9]{2}$"));
    return amount.isEmpty() || rule.match(amount).hasMatch();
}

std::optional<ListFile> readListFile(const QByteArray &bytes, QString *error)
{
    if (bytes.contains('\0')) {
        *error = QStringLiteral("the file holds NUL bytes: not a list file");
        return std::nullopt;
    }
    QStringDecoder cp1252("windows-1252");
    const QStringList lines = splitLines(cp1252.isValid() ? cp1252.decode(bytes) : QString::fromLatin1(bytes));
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
    const QStringList lines = splitLines(decodeText(bytes));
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
    const QString input = o.slipFile.isEmpty() ? o.csvFile : o.slipFile;
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "corvallo-pdf: " << input << ": " << file.errorString() << "\n";
        return 2;
    }
    const QByteArray bytes = file.readAll();

    SlipRun slipRun;
    slipRun.settings.layout = o.layout;
    slipRun.settings.fontSize = o.fontSize;
    slipRun.settings.reasonWidth = o.reasonWidth;
    slipRun.settings.comma = o.comma;
    slipRun.settings.plainPaper = o.plainPaper;
    const Margins defaults = defaultMargins(o.layout);
    slipRun.settings.topMm = o.top.value_or(defaults.top);
    slipRun.settings.leftMm = o.left.value_or(defaults.left);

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
            err << "corvallo-pdf: " << input << ": the amount \"" << list->fields.edt_importo
                << "\" must have a comma and two decimals (for example 12,50)\n";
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

    if (!renderSlipsToPdf(slipRun, o.output, &error)) {
        err << "corvallo-pdf: " << o.output << ": " << error << "\n";
        return 2;
    }
    return 0;
}

} // namespace slips::pdftool
