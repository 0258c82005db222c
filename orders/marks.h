#pragma once

#include "orders/orderrules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What the marks set on the orders grid decide: the orders an exclusion keeps, and the one slip a
// cumulation makes of the marked orders. No widgets here; the orders page walks its rows into
// OrderMark values and shows or stores what comes back.
namespace orders {

// An order number as a keep-list holds it: the decimal text of a whole number, nothing else.
// Integer columns, integral decimals and texts of digits (blanks around them allowed) qualify;
// anything else (null, blank, "12a", "1) OR (1=1", 12.5) gives nullopt, so no text read from an
// accounting product ever reaches a statement through a keep-list.
std::optional<QString> wholeOrderNumber(const QVariant &value);
// The ASCII digits of a text as they stand, blanks around them dropped ("0015" stays "0015"): at
// least one and at most 18 of them, nothing else; nullopt otherwise.
std::optional<QString> numberDigits(const QString &text);

// One row of the orders grid as the exclusion and the cumulation read it.
struct OrderMark
{
    QVariant number;  // NumeroMandato
    QVariant account; // ContoCorrente
    QVariant notes;   // NotePagamento
    QString creditor; // Creditore
    std::optional<qint64> units; // ImportoPagato in ten-thousandths; nullopt when null or blank
    bool marked = false;
};

// --- Exclusion ---------------------------------------------------------------------------------

struct ExclusionOutcome
{
    QStringList keep; // memo_noesc: the unmarked orders, in row order
    QString refusal;  // the warning when the exclusion cannot be confirmed; empty when it can
};

// "Conferma esclusione": the orders left unmarked are kept. Every order marked, none marked, or
// a kept order without a whole number (it could not be named in the keep-list) is refused; a
// refused confirmation keeps nothing.
ExclusionOutcome confirmExclusion(const QList<OrderMark> &rows);

// --- Cumulation --------------------------------------------------------------------------------

struct CumulationOutcome
{
    QString refusal;          // the warning when the cumulation is refused; empty when confirmed
    QString account;          // edt_cc: the account of the last marked order that has one
    QString creditor;         // edt_dest: Creditore of the last marked order
    QString amount;           // edt_importo: the sum, when greater than zero; else empty
    QStringList numbers;      // the marked order numbers that are not blank, in row order
    QStringList notCumulated; // memo_nocum: the unmarked orders, in row order
    qint64 totalCents = 0;
    int count = 0;
    bool anyMarked() const { return count > 0; }
};

// "Conferma cumulo" over the rows of the grid, the account of each marked order read from its
// account field or from its payment notes. The first refusal that applies: a total of exactly
// zero, fewer than two orders, accounts that differ, a total below zero (a deduction larger than
// the amounts: no slip can carry it), a total too large for the slip's amount boxes (refused
// with the words the print would use). A refused cumulation fills nothing: the window leaves
// the generic fields and memo_nocum as they were.
CumulationOutcome cumulate(const QList<OrderMark> &rows, AccountSource source);

// The reason of a cumulated slip: the typed reason, then " (Mandati:" + the numbers separated by
// " - " + ")".
QString cumulatedReason(const QString &reason, const QStringList &numbers);

// The information shown once a cumulation is confirmed.
QString cumulationDoneMessage(const QString &amount);

// Cents as a cumulated slip's amount is typed: decimal comma, no thousands separator and only
// the decimals needed ("155,95", "155,5", "150").
QString centsToShortCommaText(qint64 cents);

} // namespace orders
