#pragma once

#include "slips/accountsource.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The rules that decide what is sent to the accounting products and how the payment orders read
// back are judged: the statements, the restriction clause of the keep-lists, the deduction
// value, the payment-mode code, the postal account check and the total format. No widgets and no
// database here; the windows call these and send or show what they return.
namespace orders {

// --- Payment modes --------------------------------------------------------------------------

// The item of cmb_conto for one payment mode: "[" + code + "] " + description, lower-cased whole.
QString paymentModeItem(const QString &code, const QString &description);

// The payment-mode code of a cmb_conto text: the characters from the second one up to the one
// before the last "]" that is not the text's final character; empty when there is no such "]".
// "[12] bonifico" gives "12".
QString paymentModeCode(const QString &comboText);

// Whether a payment-mode code may be written into an order statement: only a whole number
// (ASCII digits, at most nine) goes there, unquoted. Empty when it may; otherwise the warning
// to show, and the orders are not asked for. The code can come from a damaged or hand-edited
// preferences file, so anything else is refused rather than sent.
QString paymentModeRefusal(const QString &code);

// "select * from tb_fin_pag where fs_pag_sc='<school>' AND fs_pag_pagris='C'"
QString sissiPaymentModesStatement(const QString &school);
// "select * from modpagamento"
QString argoPaymentModesStatement();

// --- Lists ------------------------------------------------------------------------------------

// The lists of SISSI/AXIOS whose date lies in the period (dates written yyyy-MM-dd).
QString sissiListsStatement(const QDate &from, const QDate &to);
// The ARGO list numbers of a year (the four characters of the year, as typed).
QString argoListsStatement(const QString &year);

// A SISSI/AXIOS list: the current row of q_dist.
struct SissiList
{
    QString id;        // ID, school code of the list
    QString esercizio; // Esercizio, financial year
    qint64 prog = 0;   // Prog, accounting progressive
    qint64 numero = 0; // NumeroDistinta
};

// --- Restriction clause and deduction ------------------------------------------------------------

// The column a restriction clause compares order numbers with.
inline constexpr auto kSissiOrderNumber = "tb_cnt_ord_pag.fi_pag_num";
inline constexpr auto kArgoOrderNumber = "mandati.NMandato";

// The lines of the restriction clause for the order numbers of a keep-list: "AND (", then
// "(<column>=" + n + ") OR " for every number but the last and "(<column>=" + n + ")) " for the
// last. Only lines holding a whole number are taken (blanks around it dropped); blank lines
// and any other text are skipped, and no number gives no lines at all.
QStringList restrictionClauseLines(const QStringList &orderNumbers, const QString &column);
// The text of a line list as spliced into a statement: its lines separated by CR LF.
QString memoText(const QStringList &lines);

// The deduction value typed in edt_meno, made safe to splice into a statement. An empty (or
// blank) text means no deduction and gives an empty value. Otherwise the text must be one
// well-formed decimal number: an optional sign, digits, and at most one decimal separator ("," or
// ".") followed by digits; it then gives its canonical form with a decimal point ("1,50" ->
// "1.5", "+002" -> "2", ",5" -> "0.5", "-0" -> "0"), with at most 12 whole digits and 4
// decimals. Anything else ("--1", "1-2", "E", "1,2,3", "1e3") gives nullopt and the message to
// show in *error; so does a value below zero, which would add to every amount instead of
// subtracting (negativeDeductionMessage).
std::optional<QString> deductionValue(const QString &typed, QString *error = nullptr);
// The message that refuses a deduction below zero, naming the field it was typed in.
QString negativeDeductionMessage(const QString &typed);

// --- Order statements -------------------------------------------------------------------------

// The statement of the payment orders of a SISSI/AXIOS list paid with a mode, with the
// restriction clause (memo text, possibly empty) and the deduction value (canonical, possibly
// empty) spliced in.
QString sissiOrdersStatement(const SissiList &list, const QString &modeCode,
                             const QString &clause, const QString &deduction);
// The statement whose ImportoMandato column sums to the total of a whole SISSI/AXIOS list.
QString sissiListTotalStatement(const SissiList &list);
// The ARGO orders of a list (an empty list number: of every list) issued in the period.
QString argoOrdersStatement(const QString &listNumber, const QString &modeCode,
                            const QDate &from, const QDate &to, const QString &clause,
                            const QString &deduction);

// --- Account check ---------------------------------------------------------------------------

using slips::AccountSource;

// The postal account number of an order, or nullopt when it is faulty.
// AccountField: the text with leading and trailing blanks and control characters removed;
// faulty when null or empty. Notes: the one run of four or more consecutive digits; faulty when
// null, blank, with no such run or with two or more.
std::optional<QString> postalAccount(AccountSource source, const QVariant &value);

// --- Totals ------------------------------------------------------------------------------------

// The total format: an empty text gives an empty result; a text holding anything but digits,
// ".", "," and "-", or more than one ",", gives an empty result and the message
// "Il valore indicato <text> non è valido!" in *error; otherwise the number (decimal comma)
// written "#,##0.00" with Italian separators: "1234,5" -> "1.234,50", "-12" -> "-12,00".
QString totalText(const QString &text, QString *error = nullptr);
// Whole cents written as the total format writes them: 123450 -> "1.234,50".
QString formatCents(qint64 cents);

// Amounts of orders less a deduction can carry up to four decimals ("0,005" of deduction): they
// are added in ten-thousandths of a euro and rounded to the cent once, at the end.
constexpr int kAmountDecimals = 4;
// Ten-thousandths to whole cents, half away from zero: 199900 -> 1999, 5 -> 0, 50 -> 1.
qint64 amountUnitsToCents(qint64 units);

// Whole cents as the decimal-comma text the total format takes: 123450 -> "1234,50".
QString centsToCommaText(qint64 cents);

} // namespace orders
