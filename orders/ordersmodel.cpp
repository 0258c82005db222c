/*
 * Keeps the orders' marks in an external selection model and shows them as tick boxes through
 * core::TickModel. setMarks binds the selection. setMarked writes whole rows into it. While
 * ticking is on, every selection change is reported back as tick changes for the rows it touched.
 */
#include "orders/ordersmodel.h"

#include <QItemSelectionModel>

namespace orders {

OrdersModel::OrdersModel(const data::Dataset *dataset, QObject *parent)
    : core::TickModel(dataset, parent)
{
    // The order number comes from column 0's display text, read through the DatasetModel base.
    tickName = [this](int row) {
        return QStringLiteral("Mandato ")
               + data::DatasetModel::data(index(row, 0), Qt::DisplayRole).toString();
    };
}

void OrdersModel::setMarks(QItemSelectionModel *marks)
{
    // Detaching the old selection keeps its changes from still reaching marksChanged.
    if (m_marks)
        disconnect(m_marks, nullptr, this, nullptr);
    m_marks = marks;
    if (m_marks)
        connect(m_marks, &QItemSelectionModel::selectionChanged, this, &OrdersModel::marksChanged);
}

void OrdersModel::setTicking(bool on)
{
    if (m_ticking == on)
        return;
    m_ticking = on;
    // Switching ticking repaints every row's box; with no rows the range is 0 to -1.
    ticksChanged(0, rowCount() - 1);
}

bool OrdersModel::isMarked(int row) const
{
    return m_marks && m_marks->isRowSelected(row, QModelIndex());
}

void OrdersModel::setMarked(int row, bool marked)
{
    if (!m_marks || row < 0 || row >= rowCount() || columnCount() == 0 || isMarked(row) == marked)
        return;
    // The whole row is selected, since isRowSelected only counts rows with every column selected.
    const QItemSelection whole(index(row, 0), index(row, columnCount() - 1));
    m_marks->select(whole, marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void OrdersModel::marksChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!m_ticking)
        return;
    // Rows both gained and lost change their tick.
    for (const QItemSelection &range : {selected, deselected}) {
        for (const QItemSelectionRange &r : range)
            ticksChanged(r.top(), r.bottom());
    }
}

} // namespace orders
