#include "gui/tickgrid.h"

#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

namespace gui {

using core::TickModel;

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

} // namespace gui
