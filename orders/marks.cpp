/*
 * Checks the marked rows of loaded payment orders for two actions. Exclusion returns the whole
 * numbers of the rows kept. Cumulation sums the marked amounts, requires one shared postal account
 * and formats the total. Both read order numbers through wholeOrderNumber, which accepts integer
 * and integral floating values or plain digit text. Both return a refusal text instead of a result
 * when a rule fails. The remaining helpers build the user messages and the short comma form of an
 * amount.
 */
#include "orders/marks.h"

#include "slips/amounts.h"

#include <cmath>

namespace orders {

namespace {

// The longest order number taken: well inside qint64 and any accounting product's counters.
constexpr int kMaxOrderDigits = 18;

// row is zero-based and shown one-based: row 0 appears as "riga 1".
QString rowNumberRefusal(int row, const QString &what)
{
    return QStringLiteral("Il mandato della riga %1 non ha un numero intero: %2")
        .arg(row + 1)
        .arg(what);
}

} // namespace

std::optional<QString> wholeOrderNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // Integer types are written as they are, with no digit limit.
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // A floating value must be finite, whole and below 1e15 in magnitude: 42.0 gives "42",
        // while 42.5 and 1e16 give no number.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 1e15)
            return std::nullopt;
        return QString::number(qint64(d));
    }
    default:
        break;
    }
    // Any other type goes through its text: " 0042 " gives "42", while "-5", "4.2" and an empty
    // text give none.
    const std::optional<QString> digits = numberDigits(value.toString());
    if (!digits)
        return std::nullopt;
    return QString::number(digits->toLongLong());
}

std::optional<QString> numberDigits(const QString &text)
{
    const QString digits = text.trimmed();
    // At most kMaxOrderDigits digits, so the caller's toLongLong stays inside qint64; the trimmed
    // text is returned with its leading zeros.
    if (digits.isEmpty() || digits.size() > kMaxOrderDigits)
        return std::nullopt;
    for (QChar c : digits) {
        // ASCII digits only: no sign, separator or digits of other scripts.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits;
}

ExclusionOutcome confirmExclusion(const QList<OrderMark> &rows)
{
    ExclusionOutcome out;
    bool anyMarked = false;
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].marked) {
            anyMarked = true;
            // Marked rows are skipped without checking their number; only kept rows need one.
            continue;
        }
        const std::optional<QString> number = wholeOrderNumber(rows[row].number);
        if (!number) {
            // A single row without a whole number stops the whole exclusion, and keep is emptied
            // so no partial list is returned.
            out.keep.clear();
            out.refusal = rowNumberRefusal(row, QStringLiteral("esclusione non effettuabile!"));
            return out;
        }
        out.keep << *number;
    }
    // Example: three rows with only the middle one marked and numbers 7 and 9 on the others keep
    // ["7", "9"]. No rows at all, or all rows marked, give the all-excluded refusal.
    if (out.keep.isEmpty())
        out.refusal = QStringLiteral("ERRORE, tutti i mandati risultano esclusi!");
    else if (!anyMarked) {
        out.refusal = QStringLiteral("Nessun mandato da escludere selezionato!");
        out.keep.clear();
    }
    return out;
}

CumulationOutcome cumulate(const QList<OrderMark> &rows, AccountSource source)
{
    CumulationOutcome out;
    QString firstAccount;
    QString account;
    bool mismatch = false;
    qint64 units = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const OrderMark &order = rows[row];
        if (!order.marked) {
            const std::optional<QString> number = wholeOrderNumber(order.number);
            if (!number) {
                out.refusal = rowNumberRefusal(row, QStringLiteral("cumulo non effettuabile!!!"));
                out.notCumulated.clear();
                return out;
            }
            out.notCumulated << *number;
            continue;
        }
        // A marked row's number is only trimmed, not checked; a blank one is counted but not
        // listed.
        const QString number = order.number.isNull() ? QString() : order.number.toString().trimmed();
        if (!number.isEmpty())
            out.numbers << number;
        ++out.count;
        // An order without a readable account keeps the account of the one before.
        const QVariant &field = source == AccountSource::Notes ? order.notes : order.account;
        if (const std::optional<QString> found = postalAccount(source, field))
            account = *found;
        // The first readable account becomes the reference, and any later different one sets
        // mismatch. Example: "1", unreadable, "1" match; "1" then "2" do not.
        if (!firstAccount.isEmpty() && firstAccount != account)
            mismatch = true;
        if (firstAccount.isEmpty())
            firstAccount = account;
        // creditor ends up as the last marked row's.
        out.creditor = order.creditor;
        // A row without units is still counted but adds nothing to the total.
        if (order.units)
            units += *order.units;
    }
    // Summed exactly, rounded once: as the orders' total is.
    out.totalCents = amountUnitsToCents(units);
    out.account = account;
    // amount stays empty for a zero or negative total.
    if (out.totalCents > 0)
        out.amount = centsToShortCommaText(out.totalCents);

    // Refusals are tested in this order and the first one wins: zero total (which includes nothing
    // marked), fewer than two, differing accounts, negative total, too large for the slip. A
    // single negative order therefore gets the at-least-two refusal.
    if (out.totalCents == 0)
        out.refusal = QStringLiteral("Nessun mandato selezionato!");
    else if (out.count < 2)
        out.refusal = QStringLiteral("Per effettuare un cumulo bisogna selezionare almeno due mandati!");
    else if (mismatch)
        out.refusal = QStringLiteral(
            "I conti correnti selezionati non sono tutti uguali... Cumulo non effettuabile!!!");
    else if (out.totalCents < 0)
        out.refusal = QStringLiteral("Il totale dei mandati selezionati è negativo (%1): la somma "
                                     "sottratta supera gli importi e nessun bollettino può "
                                     "riportarlo. Cumulo non effettuabile!!!")
                          .arg(formatCents(out.totalCents));
    else if (!slips::importo_nelle_caselle(slips::testo_centesimi(out.totalCents)))
        // The print would refuse the slip with the same words.
        out.refusal = slips::importo_troppo_grande(out.amount);
    // The other fields stay filled even when a refusal is set.
    return out;
}

QString cumulatedReason(const QString &reason, const QStringList &numbers)
{
    // Example: reason "R" with numbers 3 and 5 gives "R (Mandati:3 - 5)", with no space after the
    // colon.
    return reason + QStringLiteral(" (Mandati:") + numbers.join(QStringLiteral(" - "))
           + QLatin1Char(')');
}

QString cumulationDoneMessage(const QString &amount)
{
    // Lines are separated by carriage returns, and a blank line comes before the last one.
    return QStringLiteral("Cumulo effettuato correttamente!\rTOTALE CUMULO  === ") + amount
           + QStringLiteral(" ===\r\rCLICCARE SU OK E POI STAMPARE IL BOLLETTINO!");
}

QString centsToShortCommaText(qint64 cents)
{
    QString text = centsToCommaText(cents);
    // Trailing zeros are dropped only while a comma remains: "12,50" gives "12,5", "12,00" gives
    // "12", and "100" with no comma is left whole.
    while (text.endsWith(u'0') && text.contains(u','))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

} // namespace orders
