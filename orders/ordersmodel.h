#pragma once

#include "core/tickmodel.h"

class QItemSelection;
class QItemSelectionModel;

namespace orders {

// The orders grid's model. The marks of the orders are the rows selected in the grid: they are
// highlighted, and the print job and the exclusion and cumulation read them from there. While the
// user chooses orders to leave out or to cumulate, the first column also carries a tick box per
// row, which shows and sets the mark of its row; a screen reader names it by its order number
// ("Mandato 21").
class OrdersModel : public core::TickModel
{
    Q_OBJECT
public:
    explicit OrdersModel(const data::Dataset *dataset, QObject *parent = nullptr);

    // The selection that holds the marks (the grid's own, once the grid shows this model).
    void setMarks(QItemSelectionModel *marks);
    void setTicking(bool on);
    bool ticking() const override { return m_ticking; }

    bool isTicked(int row) const override { return isMarked(row); }
    void setTicked(int row, bool ticked) override { setMarked(row, ticked); }
    bool isMarked(int row) const;
    void setMarked(int row, bool marked);

private:
    void marksChanged(const QItemSelection &selected, const QItemSelection &deselected);

    QItemSelectionModel *m_marks = nullptr;
    bool m_ticking = false;
};

} // namespace orders
