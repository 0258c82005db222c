#include "core/tickgrid.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTableView>

namespace core {

QVariant TickModel::data(const QModelIndex &index, int role) const
{
    if (ticking() && index.isValid() && index.column() == 0) {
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
    if (!ticking() || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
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
    if (first <= last && columnCount() > 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1),
                         {Qt::CheckStateRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

RowTicks::RowTicks(const data::Dataset *dataset, QObject *parent) : TickModel(dataset, parent)
{
    // Every reload of the rows, whoever asks for it, starts with no row ticked.
    connect(this, &QAbstractItemModel::modelReset, this,
            [this] { m_ticks.assign(size_t(rowCount()), 0); });
    m_ticks.assign(size_t(rowCount()), 0);
}

bool RowTicks::isTicked(int row) const
{
    return row >= 0 && size_t(row) < m_ticks.size() && m_ticks[size_t(row)];
}

void RowTicks::setTicked(int row, bool ticked)
{
    if (row < 0 || size_t(row) >= m_ticks.size() || bool(m_ticks[size_t(row)]) == ticked)
        return;
    m_ticks[size_t(row)] = ticked;
    ticksChanged(row, row);
}

void RowTicks::setAllTicked(bool ticked)
{
    std::fill(m_ticks.begin(), m_ticks.end(), char(ticked));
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
    if (index.isValid() && isTicked(index.row())) {
        if (role == Qt::BackgroundRole)
            return QApplication::palette().brush(QPalette::Active, QPalette::Highlight);
        if (role == Qt::ForegroundRole)
            return QApplication::palette().brush(QPalette::Active, QPalette::HighlightedText);
    }
    return TickModel::data(index, role);
}

namespace {

class RowTicker : public QObject
{
public:
    RowTicker(QTableView *grid, TickModel *model) : QObject(grid), m_grid(grid), m_model(model)
    {
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (watched != m_grid->viewport())
                return false;
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
            if (mouse->button() != Qt::LeftButton || !at.isValid())
                return true;
            m_grid->setFocus(Qt::MouseFocusReason);
            m_grid->selectionModel()->setCurrentIndex(m_model->index(at.row(), at.column()),
                                                      QItemSelectionModel::NoUpdate);
            if (m_model->ticking()) {
                m_model->toggleTicked(at.row());
                tellTick(at.row());
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // The press did all; the view must not select or drag on its own.
            return watched == m_grid->viewport();
        case QEvent::KeyPress: {
            if (watched != m_grid)
                return false;
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select)
                return false;
            const int row = m_grid->currentIndex().row();
            if (row >= 0 && m_model->ticking()) {
                // The current cell moves to the row's tick, so a screen reader follows it.
                const QModelIndex tick = m_model->index(row, 0);
                if (m_grid->currentIndex() != tick)
                    m_grid->selectionModel()->setCurrentIndex(tick, QItemSelectionModel::NoUpdate);
                m_model->toggleTicked(row);
                tellTick(row);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Tells assistive technology that the tick of a row changed: its state and its name.
    void tellTick(int row)
    {
        if (!QAccessible::isActive())
            return;
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(m_grid);
        QAccessibleTableInterface *table = grid ? grid->tableInterface() : nullptr;
        QAccessibleInterface *cell = table ? table->cellAt(row, 0) : nullptr;
        if (!cell)
            return;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent state(cell, changed);
        QAccessible::updateAccessibility(&state);
        QAccessibleEvent name(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        // A screen reader that follows the grid rather than its cell (Orca) hears the cell again,
        // with its tick, as when the cursor comes onto it.
        // The cell is made anew first: a reader that met it already would take the focus on
        // it for no change and say nothing.
        QAccessibleTableModelChangeEvent renewed(m_grid, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&renewed);
        cell = table->cellAt(row, 0);
        if (!cell)
            return;
        QAccessibleEvent focus(m_grid, QAccessible::Focus);
        focus.setChild(grid->indexOfChild(cell));
        QAccessible::updateAccessibility(&focus);
    }

    QTableView *m_grid;
    TickModel *m_model;
};

} // namespace

void tickRowsByMouseAndKeyboard(QTableView *grid, TickModel *model)
{
    new RowTicker(grid, model);
}

} // namespace core
