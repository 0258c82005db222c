#include "orders/ordersmodel.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace orders {

OrdersModel::OrdersModel(const data::Dataset *dataset, QObject *parent)
    : data::DatasetModel(dataset, parent)
{
}

void OrdersModel::setMarks(QItemSelectionModel *marks)
{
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
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

bool OrdersModel::isMarked(int row) const
{
    return m_marks && m_marks->isRowSelected(row, QModelIndex());
}

void OrdersModel::setMarked(int row, bool marked)
{
    if (!m_marks || row < 0 || row >= rowCount() || columnCount() == 0 || isMarked(row) == marked)
        return;
    const QItemSelection whole(index(row, 0), index(row, columnCount() - 1));
    m_marks->select(whole, marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void OrdersModel::toggleMarked(int row)
{
    setMarked(row, !isMarked(row));
}

QVariant OrdersModel::data(const QModelIndex &index, int role) const
{
    if (m_ticking && index.isValid() && index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return isMarked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Mandato ") + data::DatasetModel::data(index, Qt::DisplayRole).toString();
    }
    return data::DatasetModel::data(index, role);
}

bool OrdersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_ticking || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    setMarked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags OrdersModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = data::DatasetModel::flags(index);
    if (m_ticking && index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void OrdersModel::marksChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!m_ticking)
        return;
    for (const QItemSelection &range : {selected, deselected}) {
        for (const QItemSelectionRange &r : range)
            emit dataChanged(index(r.top(), 0), index(r.bottom(), 0), {Qt::CheckStateRole});
    }
}

namespace {

class RowTicker : public QObject
{
public:
    RowTicker(QTableView *grid, OrdersModel *model) : QObject(grid), m_grid(grid), m_model(model)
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
            if (m_model->ticking())
                m_model->toggleMarked(at.row());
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
            if (row >= 0 && m_model->ticking())
                m_model->toggleMarked(row);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QTableView *m_grid;
    OrdersModel *m_model;
};

} // namespace

// The exclusion switch reads as a link: blue while off, red while on (both dark enough to be
// read on the page), with a frame when it has the keyboard focus.
void showExclusionSwitch(QPushButton *link, bool on)
{
    link->setText(on ? QStringLiteral("Disattiva esclusione") : QStringLiteral("Escludi alcuni mandati"));
    // On a light patch of its own, so both colours can be read on the dark print-mode strip.
    link->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #f4f6fb; border-radius: 3px; "
                                       "background: #f4f6fb; padding: 2px 6px; text-decoration: "
                                       "underline; color: %1; } QPushButton:focus { border: 1px "
                                       "dotted black; }")
                            .arg(on ? QStringLiteral("#c00000") : QStringLiteral("#0000c0")));
}

void tickRowsByMouseAndKeyboard(QTableView *grid, OrdersModel *model)
{
    new RowTicker(grid, model);
}

} // namespace orders
