#pragma once

#include "data/datasetmodel.h"

class QItemSelection;
class QItemSelectionModel;
class QPushButton;
class QTableView;

namespace orders {

// The orders grid's model. The marks of the orders are the rows selected in the grid: they are
// highlighted, and the print job and the exclusion and cumulation read them from there. While the
// user chooses orders to leave out or to cumulate, the first column also carries a tick box per
// row, which shows and sets the mark of its row; a screen reader names it by its order number
// ("Mandato 21").
class OrdersModel : public data::DatasetModel
{
    Q_OBJECT
public:
    explicit OrdersModel(const data::Dataset *dataset, QObject *parent = nullptr);

    // The selection that holds the marks (the grid's own, once the grid shows this model).
    void setMarks(QItemSelectionModel *marks);
    void setTicking(bool on);
    bool ticking() const { return m_ticking; }

    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void toggleMarked(int row);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void marksChanged(const QItemSelection &selected, const QItemSelection &deselected);

    QItemSelectionModel *m_marks = nullptr;
    bool m_ticking = false;
};

// While the grid's model is ticking, a click anywhere on a row and the space bar tick or untick
// that row. Otherwise a click only moves to the row: the marks then are those the program set
// (orders with a faulty account, printed without it), and the user cannot change them by chance.
void tickRowsByMouseAndKeyboard(QTableView *grid, OrdersModel *model);

// The exclusion switch lbl_attdis, a text that reads as a link: "Escludi alcuni mandati" in
// blue while the exclusion is off, "Disattiva esclusione" in red while it is on, on a light patch.
void showExclusionSwitch(QPushButton *link, bool on);

} // namespace orders
