#pragma once

#include "data/datasetmodel.h"

#include <functional>
#include <vector>

namespace core {

// A grid over a dataset whose rows can be ticked: while ticking, the first column carries a tick
// box per row, named for a screen reader by tickName(row) (by default the first column's text).
// Subclasses say where the ticks are kept.
class TickModel : public data::DatasetModel
{
    Q_OBJECT
public:
    using data::DatasetModel::DatasetModel;

    virtual bool ticking() const = 0;
    virtual bool isTicked(int row) const = 0;
    virtual void setTicked(int row, bool ticked) = 0;
    void toggleTicked(int row) { setTicked(row, !isTicked(row)); }

    // The name a screen reader gives the tick box of a row.
    std::function<QString(int row)> tickName;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // The tick boxes of rows first..last are to be drawn again.
    void ticksChanged(int first, int last);
};

// A tick model that keeps its own ticks, always ticking: a row's tick is drawn as its tick box and
// as the highlight of the row. Reloading the dataset (reset) unticks every row.
class RowTicks : public TickModel
{
    Q_OBJECT
public:
    explicit RowTicks(const data::Dataset *dataset, QObject *parent = nullptr);

    bool ticking() const override { return true; }
    bool isTicked(int row) const override;
    void setTicked(int row, bool ticked) override;
    // Every row at once, with one update of the grid.
    void setAllTicked(bool ticked);
    // The ticked rows, in row order.
    QList<int> tickedRows() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<char> m_ticks;
};

} // namespace core
