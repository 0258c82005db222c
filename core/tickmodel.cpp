/*
 * TickModel turns column 0 of a dataset model into a tick box whenever ticking() is true. It
 * reports the check state, the checkable flag and an accessible text that carries the tick, and it
 * passes check edits to the subclass's setTicked. RowTicks keeps one char per row, sizes it to the
 * row count at construction and on every model reset, and paints ticked rows with the highlight
 * brushes. After a change, ticksChanged repaints whole rows so that both the box and the row
 * colours follow.
 */
#include "core/tickmodel.h"

#include <QGuiApplication>
#include <QPalette>

namespace core {

QVariant TickModel::data(const QModelIndex &index, int role) const
{
    if (ticking() && index.isValid() && index.column() == 0) {
        // The check state comes from isTicked, not from the base model's data.
        if (role == Qt::CheckStateRole)
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        // Screen readers do not all say the tick of a cell from its state: its name says it too.
        if (role == Qt::AccessibleTextRole)
            return (tickName ? tickName(index.row())
                             : data::DatasetModel::data(index, Qt::DisplayRole).toString())
                   + (isTicked(index.row()) ? QStringLiteral(", spuntato")
                                            : QStringLiteral(", non spuntato"));
    }
    return data::DatasetModel::data(index, role);
}

bool TickModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Returning false for any other edit leaves it unapplied, so a view never shows a tick the
    // model did not store.
    if (!ticking() || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked unticks, Qt::PartiallyChecked included.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TickModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = data::DatasetModel::flags(index);
    if (ticking() && index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TickModel::ticksChanged(int first, int last)
{
    // An empty range is skipped: setAllTicked on zero rows calls (0, -1). The signal spans every
    // column because RowTicks colours the whole row.
    if (first <= last && columnCount() > 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1),
                         {Qt::CheckStateRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

RowTicks::RowTicks(const data::Dataset *dataset, QObject *parent) : TickModel(dataset, parent)
{
    // Every reload of the rows, whoever asks for it, starts with no row ticked.
    connect(this, &QAbstractItemModel::modelReset, this,
            [this] { m_ticks.assign(size_t(rowCount()), 0); });
    // The reset handler runs only on later resets, so the rows present at construction are sized
    // here.
    m_ticks.assign(size_t(rowCount()), 0);
}

bool RowTicks::isTicked(int row) const
{
    // Rows outside the vector read as unticked, for example -1 or size().
    return row >= 0 && size_t(row) < m_ticks.size() && m_ticks[size_t(row)];
}

void RowTicks::setTicked(int row, bool ticked)
{
    // Setting a tick to the value it already has emits nothing.
    if (row < 0 || size_t(row) >= m_ticks.size() || bool(m_ticks[size_t(row)]) == ticked)
        return;
    m_ticks[size_t(row)] = ticked;
    ticksChanged(row, row);
}

void RowTicks::setAllTicked(bool ticked)
{
    std::fill(m_ticks.begin(), m_ticks.end(), char(ticked));
    // One dataChanged signal covers every row, even rows whose tick did not change.
    ticksChanged(0, rowCount() - 1);
}

QList<int> RowTicks::tickedRows() const
{
    QList<int> rows;
    for (size_t i = 0; i < m_ticks.size(); ++i) {
        if (m_ticks[i])
            rows << int(i);
    }
    return rows;
}

QVariant RowTicks::data(const QModelIndex &index, int role) const
{
    // The Active palette group is used, so ticked rows keep the highlight colours whatever state
    // the window is in.
    if (index.isValid() && isTicked(index.row())) {
        if (role == Qt::BackgroundRole)
            return QGuiApplication::palette().brush(QPalette::Active, QPalette::Highlight);
        if (role == Qt::ForegroundRole)
            return QGuiApplication::palette().brush(QPalette::Active, QPalette::HighlightedText);
    }
    return TickModel::data(index, role);
}

} // namespace core
