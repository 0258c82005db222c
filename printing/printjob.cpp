/*
 * Holds the print job's rules that need no window. They turn settings into stored preference
 * lines, parse typed counts, compose the Italian messages and progress texts, and work out copies
 * and rows for a layout. No function keeps state; each result depends only on its arguments and
 * fixed tables.
 */
#include "printing/printjob.h"

#include "core/preffiles.h"
#include "slips/printlimits.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace printing {

QMap<int, QString> preferenceLines(const Options &options)
{
    using namespace core::prefline;
    QMap<int, QString> lines;
    // Each mode stores its own one-letter code on the PrintMode line; the flags below store "S" or
    // "N".
    switch (options.mode) {
    case Options::Mode::Preview:
        lines[PrintMode] = QStringLiteral("A");
        break;
    case Options::Mode::PrinterChoice:
        lines[PrintMode] = QStringLiteral("S");
        break;
    case Options::Mode::Direct:
        lines[PrintMode] = QStringLiteral("D");
        break;
    }
    lines[TaxCode] = options.fiscalCode ? QStringLiteral("S") : QStringLiteral("N");
    lines[A4Paper] = options.plainPaper ? QStringLiteral("S") : QStringLiteral("N");
    lines[FontSize] = options.font;
    lines[ReasonSource] = QString::number(options.reason);
    lines[Comma] = options.comma ? QStringLiteral("S") : QStringLiteral("N");
    return lines;
}

std::optional<int> wholeFromText(const QString &text)
{
    // At most nine digits, so toInt cannot overflow an int. Spaces, decimals and empty text fail.
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

QString notANumberMessage(const QString &text)
{
    return QStringLiteral("'") + text + QStringLiteral("' non è un numero valido!");
}

namespace {

// A bound of a range as the user reads it: the decimal comma, no useless zeros.
QString bound(double value)
{
    // Six significant digits with 'g' drop trailing zeros: 200.0 gives "200", 0.5 gives "0,5".
    return QString::number(value, 'g', 6).replace(u'.', u',');
}

} // namespace

QString marginOutOfRangeMessage(const QString &caption, const QString &text, double lowest,
                                double highest)
{
    return caption + QStringLiteral(": il valore ") + text
           + QStringLiteral(" non è ammesso. Indicare un numero di millimetri da ") + bound(lowest)
           + QStringLiteral(" a ") + bound(highest) + QLatin1Char('.');
}

QString fontSizeOutOfRangeMessage(const QString &caption, const QString &text)
{
    return caption + QStringLiteral(": il valore ") + text
           + QStringLiteral(" non è ammesso. Scegliere una dimensione da %1 a %2.")
                 .arg(slips::kSmallestFontSize)
                 .arg(slips::kLargestFontSize);
}

QString replacedValueLine(const QString &caption, const QString &stored, const QString &shown)
{
    return caption + QStringLiteral(": ") + stored + QStringLiteral(" sostituito da ") + shown;
}

QString replacedValuesMessage(const QStringList &lines)
{
    // Lines are separated by "\r", and a blank line comes before the closing sentence.
    return QStringLiteral("Alcuni valori memorizzati non sono ammessi per la stampa e sono stati "
                          "sostituiti da quelli predefiniti:\r")
           + lines.join(QLatin1Char('\r'))
           + QStringLiteral("\r\rVerranno memorizzati alla prossima stampa.");
}

QString pdfFileName(const QString &layout, const QDate &day)
{
    return QStringLiteral("bollettini_") + layout + QLatin1Char('_')
           + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
}

std::optional<int> slipCount(const QString &text)
{
    // Empty text means one slip; "0" or "-2" gives nullopt.
    if (text.isEmpty())
        return 1;
    const std::optional<int> count = wholeFromText(text);
    if (!count || *count < 1)
        return std::nullopt;
    return count;
}

int copiesFor(const QString &layout, int slips)
{
    // The A4 sheet holds two slips a copy, rounded up: 5 slips give 3 copies.
    if (layout == QLatin1String("bollA4"))
        return (slips + 1) / 2;
    return slips;
}

int drivingRows(const QString &layout, int slips)
{
    return layout == QLatin1String("bollA4") && slips > 1 ? 2 : 1;
}

QString cutSlipName(int row, const QString &orderNumber, const QString &pupil)
{
    // An order number takes precedence over the pupil; the place counts from 1, so row 1 is
    // "Bollettino 2".
    if (!orderNumber.isEmpty())
        return QStringLiteral("Mandato ") + orderNumber;
    const QString place = QStringLiteral("Bollettino %1").arg(row + 1);
    if (pupil.trimmed().isEmpty())
        return place;
    return place + QStringLiteral(" (") + pupil.trimmed() + QLatin1Char(')');
}

QString cutTextLine(const QString &slip, const QString &field)
{
    static const QMap<QString, QString> phrases = {
        {QStringLiteral("intestato_a"), QStringLiteral("intestatario tagliato")},
        {QStringLiteral("causale"), QStringLiteral("causale tagliata")},
        {QStringLiteral("eseguito_da"), QStringLiteral("esecutore tagliato")},
        {QStringLiteral("via"), QStringLiteral("via tagliata")},
        {QStringLiteral("localita"), QStringLiteral("località tagliata")},
        {QStringLiteral("importo"), QStringLiteral("importo in lettere tagliato")},
    };
    // A field missing from the table is named as the field followed by " tagliato".
    return slip + QStringLiteral(": ") + phrases.value(field, field + QStringLiteral(" tagliato"));
}

QString cutTextsQuestion(const QStringList &lines)
{
    constexpr qsizetype kShown = 20;
    // With 23 lines, 20 are listed and then "... e altri 3".
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("... e altri %1").arg(lines.size() - kShown);
    return QStringLiteral("Alcuni testi non entrano nel bollettino e verrebbero stampati "
                          "tagliati:\r")
           + shown.join(QLatin1Char('\r')) + QStringLiteral("\r\rStampare comunque?");
}

bool showsProgress(int slips)
{
    constexpr int kThreeDozen = 36;
    // Exactly 36 slips show no progress; 37 do.
    return slips > kThreeDozen;
}

QString progressText(report::Progress::Stage stage, int done, int total)
{
    using Stage = report::Progress::Stage;
    const QLocale italian(QLocale::Italian);
    // A run tells its start before its first page is begun: that page is the one under way.
    QString count = italian.toString(stage == Stage::Composing ? done : std::max(done, 1));
    // A total of 0 or less leaves out " di …".
    if (total > 0)
        count += QStringLiteral(" di ") + italian.toString(total);
    switch (stage) {
    case Stage::Composing:
        return QStringLiteral("Preparazione dei bollettini: ") + count;
    case Stage::Previewing:
        return QStringLiteral("Preparazione dell'anteprima: pagina ") + count;
    case Stage::Printing:
        return QStringLiteral("Invio alla stampante: pagina ") + count;
    case Stage::Writing:
        return QStringLiteral("Scrittura del file PDF: pagina ") + count;
    }
    // Reached only for a stage value outside the listed ones.
    return count;
}

} // namespace printing
