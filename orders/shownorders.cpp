/*
 * Records the list the user chose and which of its orders were paid through printed cumulated
 * slips. Each choice starts from a fresh object. loaded stores the whole list once,
 * cumulatedSlipPrinted adds paid numbers, and restriction and nothingLeft work out what remains.
 * Every number goes through wholeOrderNumber first, so all comparisons are made on the same form.
 */
#include "orders/shownorders.h"

#include "orders/marks.h"

namespace orders {

void ShownOrders::chooseSissi(const SissiList &list)
{
    *this = ShownOrders();
    m_chosen = true;
    m_sissi = list;
}

void ShownOrders::chooseArgo(const QString &list, const QDate &from, const QDate &to)
{
    *this = ShownOrders();
    m_chosen = true;
    m_argo = true;
    m_argoList = list;
    m_from = from;
    m_to = to;
}

void ShownOrders::loaded(const QList<QVariant> &numbers)
{
    // Only the first reading is the whole list; later reloads are already restricted and would
    // shrink it.
    if (m_whole)
        return;
    QStringList whole;
    for (const QVariant &number : numbers) {
        // An order without a whole number cannot be named in a statement: it is never kept.
        if (const std::optional<QString> n = wholeOrderNumber(number))
            whole << *n;
    }
    m_whole = whole;
}

void ShownOrders::cumulatedSlipPrinted(const QList<QVariant> &shown, const QStringList &notCumulated)
{
    QStringList kept;
    // Lines are parsed like the shown numbers so the two compare alike.
    for (const QString &line : notCumulated) {
        if (const std::optional<QString> n = wholeOrderNumber(line))
            kept << *n;
    }
    for (const QVariant &number : shown) {
        const std::optional<QString> n = wholeOrderNumber(number);
        // A number is recorded once, however many slips include it.
        if (n && !kept.contains(*n) && !m_printed.contains(*n))
            m_printed << *n;
    }
}

QStringList ShownOrders::restriction() const
{
    // Empty means no restriction. For example, whole {1,2,3} with printed {2} gives {1,3}.
    if (m_printed.isEmpty() || !m_whole)
        return {};
    QStringList left;
    for (const QString &n : *m_whole) {
        if (!m_printed.contains(n))
            left << n;
    }
    return left;
}

bool ShownOrders::nothingLeft() const
{
    // Tells an empty restriction that means everything printed from one that means nothing to
    // restrict.
    return !m_printed.isEmpty() && m_whole && restriction().isEmpty();
}

} // namespace orders
