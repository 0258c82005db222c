#pragma once

#include "orders/orderrules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace orders {

// Which orders the orders grid shows, from the moment the user chooses a list until the next
// choice: the list they come from, the deduction subtracted from their amounts, and the orders
// that went into cumulated slips sent to the printer. Every reload of the orders (an exclusion
// switched on or off, a printed cumulation, a changed deduction) asks for the same list again,
// without the printed ones, so an order paid with a cumulated slip never comes back as if it
// were still to be paid. No widgets here.
class ShownOrders
{
public:
    // A SISSI/AXIOS list chosen by the user: every order of it.
    void chooseSissi(const SissiList &list);
    // ARGO orders chosen by the user: a list number (empty for every list) and the period.
    void chooseArgo(const QString &list, const QDate &from, const QDate &to);

    // Whether a list was chosen at all; until then there is nothing to reload.
    bool chosen() const { return m_chosen; }
    bool argo() const { return m_argo; }
    const SissiList &sissiList() const { return m_sissi; }
    const QString &argoList() const { return m_argoList; }
    const QDate &from() const { return m_from; }
    const QDate &to() const { return m_to; }

    // The orders just read; the first reading after a choice is the whole list.
    void loaded(const QList<QVariant> &numbers);
    // A cumulated slip went to the printer: of the orders shown, those not in notCumulated
    // (memo_nocum) are paid.
    void cumulatedSlipPrinted(const QList<QVariant> &shown, const QStringList &notCumulated);

    // The order numbers the statement keeps: the list's orders less those paid with printed
    // cumulated slips; empty for the whole list (nothing printed yet).
    QStringList restriction() const;
    // Every order of the list went into printed cumulated slips: nothing to show or print.
    bool nothingLeft() const;

    // The canonical deduction value the shown amounts carry ("" for none), once loaded.
    const std::optional<QString> &deduction() const { return m_deduction; }
    void setDeduction(const QString &value) { m_deduction = value; }

private:
    bool m_chosen = false;
    bool m_argo = false;
    SissiList m_sissi;
    QString m_argoList;
    QDate m_from;
    QDate m_to;
    std::optional<QStringList> m_whole; // the whole list's order numbers, once read
    QStringList m_printed;              // paid with printed cumulated slips
    std::optional<QString> m_deduction;
};

} // namespace orders
