/*
 * Builds the statement texts sent to the SISSI/AXIOS and ARGO accounting products and judges the
 * values read back from them, with no state shared between calls. The order statements splice
 * modeCode, clause and deduction exactly as given, with no checks of their own. Those values are
 * shaped elsewhere: paymentModeCode followed by paymentModeRefusal for the code, memoText over
 * restrictionClauseLines for the clause, and deductionValue for the deduction. Totals go the other
 * way: totalText checks the characters, commaTextToCents reads the text as whole cents, and
 * formatCents writes them back with grouped thousands.
 */
#include "orders/orderrules.h"

#include "orders/marks.h"

#include <limits>

namespace orders {

namespace {

// Dates inside statements to the accounting products.
QString sqlDate(const QDate &date)
{
    // Year, month and day are zero-padded to four, two and two digits, the form the date literals
    // of both statements are built with.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

bool isAsciiDigit(QChar c)
{
    // Compares the raw code unit, so digits of other scripts, which QChar::isDigit would accept,
    // count as non-digits here.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Leading and trailing blanks and control characters (everything up to U+0020) removed.
QString trimControls(const QString &text)
{
    // Unlike QString::trimmed, this also strips NUL and every other code point up to U+0020. An
    // all-blank text ends with first equal to last and gives an empty string.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

// The amount piece of a select list: the column, or the column less the deduction.
QString amountPiece(const QString &column, const QString &deduction)
{
    // With no deduction the column is selected as it stands. Otherwise column "Mandati.Importo"
    // and deduction "1.5" give "Mandati.Importo-(1.5) as ImportoPagato, ", and the parentheses
    // keep the deduction a single term.
    if (deduction.isEmpty())
        return column + QStringLiteral(" as ImportoPagato, ");
    return column + QStringLiteral("-(") + deduction + QStringLiteral(") as ImportoPagato, ");
}

// Digits of an unsigned value with "." between groups of three.
QString groupedThousands(quint64 value)
{
    QString digits = QString::number(value);
    // Inserts from the right so the earlier positions stay valid. 1234567 gets a mark at index 4
    // ("1234.567"), then at 1 ("1.234.567"). A value of three digits or fewer starts at i <= 0 and
    // gets none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return digits;
}

quint64 magnitudeOf(qint64 cents)
{
    // The negation is done in unsigned arithmetic, so the smallest qint64 gives 2^63 without a
    // signed overflow.
    return cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
}

// A total text in the program's decimal comma ("-1.234,567"), checked character by character
// already, read as whole cents: an optional leading "-", digits with "." only between two digits
// of the whole part, at most one "," followed by at least one digit. Decimals beyond the second
// are rounded half away from zero. Nothing for a text that is not such a number or whose cents
// do not fit in 64 bits.
std::optional<qint64> commaTextToCents(const QString &text)
{
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative)
        ++i;

    quint64 whole = 0;
    int wholeDigits = 0;
    // Below this the whole part times 100 plus the cents still fits in 64 unsigned bits.
    constexpr quint64 kWholeLimit = std::numeric_limits<quint64>::max() / 100 - 1;
    // Reads the whole part up to the first comma. The check on "." does not enforce groups of
    // three, so "1.2" is accepted as 1, while "1..2", "1." and ".5" are refused.
    for (; i < text.size() && text[i] != u','; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            // A thousands mark stands between two digits.
            if (wholeDigits == 0 || i + 1 >= text.size() || !isAsciiDigit(text[i + 1]))
                return std::nullopt;
            continue;
        }
        if (!isAsciiDigit(c))
            return std::nullopt;
        whole = whole * 10 + (c.unicode() - u'0');
        ++wholeDigits;
        // Checked after every digit, so the whole part never grows past the point where whole *
        // 100 + 99 + 1 would wrap.
        if (whole > kWholeLimit)
            return std::nullopt;
    }

    quint64 cents = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    // Only the first two decimals become cents and the third decides the rounding. Later decimals
    // are ignored but must still be digits. "1,005" gives 100 + 0 + 1 = 101.
    if (i < text.size()) { // at the ","
        for (++i; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!isAsciiDigit(c))
                return std::nullopt;
            const int digit = c.unicode() - u'0';
            if (fractionDigits < 2)
                cents = cents * 10 + digit;
            else if (fractionDigits == 2)
                roundUp = digit >= 5;
            ++fractionDigits;
        }
        // A comma with nothing after it, as in "12," or ",", is refused.
        if (fractionDigits == 0)
            return std::nullopt;
    }
    // Refuses a text with no digits at all, such as "" or a lone "-".
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    // Pads short decimals: "1,5" has cents 5 after one digit and becomes 50, for 150 in total.
    for (int d = fractionDigits; d < 2; ++d)
        cents *= 10;

    const quint64 magnitude = whole * 100 + cents + (roundUp ? 1 : 0);
    constexpr quint64 kMax = quint64(std::numeric_limits<qint64>::max());
    // A negative total may be one larger than the qint64 maximum, because 2^63 still maps to the
    // smallest qint64.
    if (magnitude > kMax + (negative ? 1 : 0))
        return std::nullopt;
    return negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
}

} // namespace

// --- Payment modes --------------------------------------------------------------------------

QString paymentModeItem(const QString &code, const QString &description)
{
    // The whole item is lower-cased, code included; digit codes are unchanged by this.
    return (QStringLiteral("[") + code + QStringLiteral("] ") + description).toLower();
}

QString paymentModeCode(const QString &comboText)
{
    // A text shorter than two characters cannot hold "[" plus a closing "]" before its final
    // character.
    if (comboText.size() < 2)
        return QString();
    // The last "]" before the final character.
    const qsizetype close = comboText.lastIndexOf(QLatin1Char(']'), comboText.size() - 2);
    // -1 (no "]") and 0 (a "]" as the very first character) both give an empty code.
    if (close < 1)
        return QString();
    return comboText.mid(1, close - 1);
}

QString paymentModeRefusal(const QString &code)
{
    constexpr qsizetype kMostDigits = 9;
    // Empty text and texts longer than nine characters fail before any character is looked at. The
    // largest accepted code, 999999999, fits a signed 32-bit integer.
    bool whole = !code.isEmpty() && code.size() <= kMostDigits;
    for (const QChar c : code)
        whole = whole && isAsciiDigit(c);
    if (whole)
        return QString();
    return QStringLiteral("La modalità di pagamento scelta (\"") + code
           + QStringLiteral("\") non ha un codice numerico valido: i mandati non sono stati "
                            "richiesti. Scegliere di nuovo la modalità C/C Postale nelle "
                            "Impostazioni base e salvare.");
}

QString sissiPaymentModesStatement(const QString &school)
{
    // The school text goes inside the quotes as given.
    return QStringLiteral("select * from tb_fin_pag where fs_pag_sc='") + school +
           QStringLiteral("' AND fs_pag_pagris='C'");
}

QString argoPaymentModesStatement()
{
    return QStringLiteral("select * from modpagamento");
}

// --- Lists ------------------------------------------------------------------------------------

QString sissiListsStatement(const QDate &from, const QDate &to)
{
    return QStringLiteral("SELECT tb_cnt_dist.fs_dist_anno as Esercizio, "
                          "tb_cnt_dist.fi_dist_num as NumeroDistinta, "
                          "tb_cnt_dist.fd_dist_data as DataDistinta, "
                          "tb_cnt_dist.fs_dist_sc as ID, "
                          "tb_cnt_dist.fi_dist_prgcnt as Prog "
                          "FROM sissi.tb_cnt_dist "
                          "WHERE tb_cnt_dist.fd_dist_data BETWEEN '") +
           sqlDate(from) + QStringLiteral("'") + QStringLiteral(" AND ") + QStringLiteral("'") +
           sqlDate(to) + QStringLiteral("'") +
           QStringLiteral("ORDER BY Esercizio,NumeroDistinta DESC");
}

QString argoListsStatement(const QString &year)
{
    // The year text goes inside the quotes as typed.
    return QStringLiteral("SELECT distinta FROM mandati WHERE a_finanziario='") + year +
           QStringLiteral("' ") + QStringLiteral("GROUP BY distinta ") +
           QStringLiteral("ORDER BY distinta DESC");
}

// --- Restriction clause and deduction ------------------------------------------------------------

QStringList restrictionClauseLines(const QStringList &orderNumbers, const QString &column)
{
    // Only whole numbers are spliced: a line holding anything else never reaches the statement.
    QStringList numbers;
    // Each line goes through wholeOrderNumber, so "12a", blanks and anything else not a whole
    // number are dropped here.
    for (const QString &line : orderNumbers) {
        if (const std::optional<QString> n = wholeOrderNumber(line))
            numbers << *n;
    }
    if (numbers.isEmpty())
        return {};

    // For column "mandati.NMandato" and numbers 5 and 7 this gives "AND (", "(mandati.NMandato=5)
    // OR ", "(mandati.NMandato=7)) ". A single number gives "AND (" and "(col=n)) ".
    QStringList lines{QStringLiteral("AND (")};
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const bool last = i == numbers.size() - 1;
        lines << QStringLiteral("(") + column + QStringLiteral("=") + numbers[i] +
                     (last ? QStringLiteral(")) ") : QStringLiteral(") OR "));
    }
    return lines;
}

QString memoText(const QStringList &lines)
{
    // CR LF counts as whitespace inside SQL, so the joined lines splice into a statement as one
    // clause.
    return lines.join(QStringLiteral("\r\n"));
}

QString negativeDeductionMessage(const QString &typed)
{
    return QStringLiteral("Il campo \"Sottrarre da tutti i bollettini il valore di Euro\" non "
                          "accetta valori negativi (") + typed
           + QStringLiteral("): indicare la somma da togliere a ogni bollettino, senza il segno "
                            "meno.");
}

std::optional<QString> deductionValue(const QString &typed, QString *error)
{
    // The error messages quote the text as typed, while parsing works on the trimmed copy.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();

    const auto refuse = [&]() -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("Il valore da sottrarre ") + typed +
                     QStringLiteral(" non è un numero valido!");
        return std::nullopt;
    };

    qsizetype i = 0;
    bool negative = false;
    // At most one leading sign is taken, so "--1" leaves a "-" that the digit loops stop at, and
    // it is refused below.
    if (text[i] == u'+' || text[i] == u'-') {
        negative = text[i] == u'-';
        ++i;
    }
    QString whole;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        whole += text[i];
    QString fraction;
    // Exactly one separator is taken. In "1,2,3" the second comma stays unread, so i != size and
    // the text is refused.
    if (i < text.size() && (text[i] == u',' || text[i] == u'.')) {
        ++i;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i)
            fraction += text[i];
        if (fraction.isEmpty())
            return refuse();
    }
    if (i != text.size() || (whole.isEmpty() && fraction.isEmpty()))
        return refuse();
    // A leading zero counts toward the twelve whole digits, because the zeros are removed only
    // after this check.
    if (whole.size() > 12 || fraction.size() > 4)
        return refuse();

    // "007" becomes "7". The loop keeps one digit, and ",5" has an empty whole part that becomes
    // "0".
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Trailing zeros go: "1,50" gives "1.5", and "2,000" drops its fraction entirely and gives
    // "2".
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);

    QString value = whole;
    if (!fraction.isEmpty())
        value += QLatin1Char('.') + fraction;
    // Subtracting a negative value would add it to every slip.
    if (negative && value != u"0") {
        if (error)
            *error = negativeDeductionMessage(typed.trimmed());
        return std::nullopt;
    }
    return value;
}

// --- Order statements -------------------------------------------------------------------------

QString sissiOrdersStatement(const SissiList &list, const QString &modeCode, const QString &clause,
                             const QString &deduction)
{
    // The list's numbers are written with QString::number, while id and year are spliced as text
    // inside quotes.
    const QString id = list.id;
    const QString year = list.esercizio;
    const QString prog = QString::number(list.prog);
    const QString number = QString::number(list.numero);

    QString s;
    // The select list.
    s += QStringLiteral("SELECT tb_cnt_ord_pag.fi_pag_num as NumeroMandato, ");
    s += amountPiece(QStringLiteral("tb_cnt_ord_pag.fdc_pag_imp"), deduction);
    s += QStringLiteral("tb_mag_fornit.fs_fornit_ragsoc as Creditore, ");
    s += QStringLiteral("tb_cnt_ord_pag.fs_pag_nccb as ContoCorrente, ");
    s += QStringLiteral("tb_cnt_ord_pag.fs_pag_nota as NotePagamento, ");
    s += QStringLiteral("tb_cnt_ord_pag.fd_pag_data as DataPagamento, ");
    s += QStringLiteral("tb_mag_fornit.fs_fornit_citta_id as IdCittàCreditore, ");
    s += QStringLiteral("tb_mag_fornit.fs_fornit_indi as IndirizzoCreditore, ");
    s += QStringLiteral("tb_mag_fornit.fs_fornit_cap as CapCreditore, ");
    s += QStringLiteral("tb_cnt_ord_pag.fs_pag_desc as DescrizionePagamento, ");
    s += QStringLiteral("tb_usr_user.fs_user_tipo as Istituto, ");
    s += QStringLiteral("tb_usr_user.fs_user_nome as Intitolazione, ");
    s += QStringLiteral("tb_usr_user.fs_user_cod_mec as CodMecc, ");
    s += QStringLiteral("tb_usr_user.fs_user_cod_fis as CodFisc, ");
    s += QStringLiteral("tb_usr_user.fs_user_indi as IndirizzoIstituto, ");
    s += QStringLiteral("tb_usr_user.fs_user_cap as CapIstituto, ");
    s += QStringLiteral("tb_usr_comuni.fs_comuni_desc as CittàIstituto, ");
    s += QStringLiteral("tb_usr_comuni.fs_comuni_pr as PrIstituto, ");
    s += QStringLiteral("tb_cnt_ord_pag.fs_pag_anno as Esercizio ");
    // Tables.
    s += QStringLiteral(
        "FROM sissi.tb_cnt_ord_pag, sissi.tb_mag_fornit, sissi.tb_usr_user, sissi.tb_usr_comuni ");
    // The orders of the list.
    s += QStringLiteral("WHERE tb_cnt_ord_pag.fi_pag_num IN ") +
         QStringLiteral("(SELECT tb_cnt_distp.fi_distp_npag ") +
         QStringLiteral(" FROM sissi.tb_cnt_distp ") +
         QStringLiteral(" WHERE tb_cnt_distp.fs_distp_sc=") + QStringLiteral("'") + id +
         QStringLiteral("'");
    s += QStringLiteral(" AND tb_cnt_distp.fs_distp_anno=") + QStringLiteral("'") + year +
         QStringLiteral("'");
    // The progressive and the list number go unquoted, as numeric comparisons.
    s += QStringLiteral(" AND tb_cnt_distp.fi_distp_prgcnt=") + prog;
    s += QStringLiteral(" AND tb_cnt_distp.fi_distp_num=") + number + QStringLiteral(") ");
    // Of its year, school, payment mode and progressive.
    s += QStringLiteral("AND tb_cnt_ord_pag.fs_pag_anno=") + QStringLiteral("'") + year +
         QStringLiteral("' ");
    s += QStringLiteral("AND tb_cnt_ord_pag.fs_pag_sc=") + QStringLiteral("'") + id +
         QStringLiteral("' ");
    // The mode code goes unquoted.
    s += QStringLiteral("AND tb_cnt_ord_pag.fs_pag_mod=") + modeCode + QStringLiteral(" ");
    s += QStringLiteral("AND tb_cnt_ord_pag.fi_pag_prgcnt=") + prog + QStringLiteral(" ");
    // An empty clause adds nothing. A clause from restrictionClauseLines starts with "AND (" and
    // ends with ")) ", so it sits between the conditions around it.
    s += clause;
    // The payee: the creditor of type "C" of the commitment the order draws on.
    s += QStringLiteral("AND tb_mag_fornit.fs_fornit_id IN ") +
         QStringLiteral("(SELECT tb_cnt_imp.fs_imp_debcre ") +
         QStringLiteral("FROM sissi.tb_cnt_imp ") +
         QStringLiteral("WHERE tb_cnt_imp.fs_imp_sc=tb_cnt_ord_pag.fs_pag_sc ") +
         QStringLiteral("AND tb_cnt_imp.fs_imp_anno=tb_cnt_ord_pag.fs_pag_anno ") +
         QStringLiteral("AND tb_cnt_imp.fi_imp_prgcnt=tb_cnt_ord_pag.fi_pag_prgcnt ") +
         QStringLiteral("AND tb_cnt_imp.fs_imp_annoc=tb_cnt_ord_pag.fs_pag_annoc ") +
         QStringLiteral("AND tb_cnt_imp.fi_imp_num=tb_cnt_ord_pag.fi_pag_nimp) ");
    s += QStringLiteral("AND tb_mag_fornit.fs_fornit_tipo=") + QStringLiteral("'C' ");
    // The school of the list and its town.
    s += QStringLiteral("AND tb_usr_user.fs_user_id=") + QStringLiteral("'") + id +
         QStringLiteral("'");
    s += QStringLiteral("AND tb_usr_user.fs_user_com_id=tb_usr_comuni.fs_comuni_id ");
    s += QStringLiteral(" ORDER BY NumeroMandato");
    return s;
}

QString sissiListTotalStatement(const SissiList &list)
{
    // Joins each list entry to its payment order on school, year, progressive and order number, so
    // the statement returns one row per order of the list.
    return QStringLiteral("SELECT tb_cnt_distp.fs_distp_anno as Esercizio, "
                          "tb_cnt_distp.fi_distp_num as NumeroDistinta, "
                          "tb_cnt_distp.fi_distp_npag as NumMandato, "
                          "tb_cnt_ord_pag.fdc_pag_imp as ImportoMandato "
                          "FROM sissi.tb_cnt_distp, sissi.tb_cnt_ord_pag "
                          "WHERE tb_cnt_distp.fs_distp_sc='") +
           list.id + QStringLiteral("'") + QStringLiteral(" AND tb_cnt_distp.fs_distp_anno=") +
           QStringLiteral("'") + list.esercizio + QStringLiteral("'") +
           QStringLiteral(" AND tb_cnt_distp.fi_distp_prgcnt=") + QString::number(list.prog) +
           QStringLiteral(" AND tb_cnt_distp.fi_distp_num=") + QString::number(list.numero) +
           QStringLiteral(" AND tb_cnt_ord_pag.fs_pag_sc=tb_cnt_distp.fs_distp_sc") +
           QStringLiteral(" AND tb_cnt_ord_pag.fs_pag_anno=tb_cnt_distp.fs_distp_anno") +
           QStringLiteral(" AND tb_cnt_ord_pag.fi_pag_prgcnt=tb_cnt_distp.fi_distp_prgcnt") +
           QStringLiteral(" AND tb_cnt_ord_pag.fi_pag_num=tb_cnt_distp.fi_distp_npag");
}

QString argoOrdersStatement(const QString &listNumber, const QString &modeCode, const QDate &from,
                            const QDate &to, const QString &clause, const QString &deduction)
{
    // An empty list number gives "mandati.distinta is not null", which matches orders in any list.
    // Otherwise the number is compared unquoted.
    const QString listCondition =
        listNumber.isEmpty() ? QStringLiteral(" is not null") : QStringLiteral("=") + listNumber;

    QString s;
    // The select list.
    s += QStringLiteral("SELECT MANDATI.NMandato as NumeroMandato, ");
    s += amountPiece(QStringLiteral("Mandati.Importo"), deduction);
    s += QStringLiteral("Creditori.DENOMRAGSOC as Creditore, ");
    s += QStringLiteral("Mandati.ccbancaposta as ContoCorrente, ");
    s += QStringLiteral("Mandati.CausaleAgg as NotePagamento, ");
    s += QStringLiteral("Mandati.DataEmissione as DataPagamento, ");
    s += QStringLiteral("Creditori.comune as ComuneCreditore, ");
    s += QStringLiteral("Creditori.indirizzo as IndirizzoCreditore, ");
    s += QStringLiteral("Creditori.cap as CapCreditore, ");
    s += QStringLiteral("Mandati.Causale as DescrizionePagamento, ");
    s += QStringLiteral("Mandati.A_FINANZIARIO as Esercizio ");
    // Tables and joins.
    s += QStringLiteral("FROM ") + QStringLiteral("mandati, creditori, modpagamento ") +
         QStringLiteral("WHERE ") + QStringLiteral("modpagamento.modpag=mandati.modpag ") +
         QStringLiteral("AND creditori.NCREDITORE=mandati.NCREDITORE ");
    // Payment mode, list and period of issue.
    s += QStringLiteral("AND modpagamento.modpag=") + modeCode + QStringLiteral(" ");
    s += QStringLiteral("AND mandati.distinta") + listCondition + QStringLiteral(" ");
    s += QStringLiteral("AND mandati.DataEmissione BETWEEN ") + QStringLiteral("'") +
         sqlDate(from) + QStringLiteral("'") + QStringLiteral(" AND ") + QStringLiteral("'") +
         sqlDate(to) + QStringLiteral("'");
    s += clause;
    s += QStringLiteral(" ORDER BY NumeroMandato");
    return s;
}

// --- Account check ---------------------------------------------------------------------------

std::optional<QString> postalAccount(AccountSource source, const QVariant &value)
{
    // A null value is faulty for both sources, and it is checked before toString turns it into an
    // empty text.
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString();

    if (source == AccountSource::AccountField) {
        const QString account = trimControls(text);
        if (account.isEmpty())
            return std::nullopt;
        return account;
    }

    // Notes: exactly one run of four or more digits.
    std::optional<QString> candidate;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        if (i - start >= 4) {
            if (candidate)
                return std::nullopt;
            candidate = text.mid(start, i - start);
        }
    }
    return candidate;
}

// --- Totals ------------------------------------------------------------------------------------

QString totalText(const QString &text, QString *error)
{
    // Empty in, empty out, and *error is left untouched.
    if (text.isEmpty())
        return QString();

    // Only the character set and the comma count are checked here. Sign position, dot placement
    // and range are left to commaTextToCents, so "1-2" passes this loop but is refused there.
    bool accepted = text.count(QLatin1Char(',')) <= 1;
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && c != u'.' && c != u',' && c != u'-')
            accepted = false;
    }
    const std::optional<qint64> cents = accepted ? commaTextToCents(text) : std::nullopt;
    if (!cents) {
        if (error)
            *error =
                QStringLiteral("Il valore indicato ") + text + QStringLiteral(" non è valido!");
        return QString();
    }
    // "1234,5" reads as 123450 cents and is written "1.234,50".
    return formatCents(*cents);
}

qint64 amountUnitsToCents(qint64 units)
{
    constexpr qint64 kUnitsPerCent = 100; // 10^(kAmountDecimals - 2)
    // Adds half a cent with the sign of units; the integer division then truncates toward zero,
    // rounding half away from zero. 199950 gives 2000 and -150 gives (-150 - 50) / 100 = -2.
    return (units + (units < 0 ? -kUnitsPerCent / 2 : kUnitsPerCent / 2)) / kUnitsPerCent;
}

QString formatCents(qint64 cents)
{
    // Working on the magnitude keeps the smallest qint64 from overflowing. The cents are padded to
    // two digits, so -123405 gives "-1.234,05", -50 gives "-0,50" and 0 gives "0,00".
    const quint64 magnitude = magnitudeOf(cents);
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(groupedThousands(magnitude / 100))
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString centsToCommaText(qint64 cents)
{
    // Same as formatCents but without grouping: 123450 gives "1234,50", a text commaTextToCents
    // reads back to the same cents.
    const quint64 magnitude = magnitudeOf(cents);
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace orders
