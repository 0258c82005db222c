#pragma once

#include <QAbstractTableModel>

namespace data {

class Dataset;

// A read-only table model over the rows of a dataset, for the grids. It reads the dataset's
// rows in place; call reset() after the dataset was reopened. Dates show as dd/MM/yyyy and
// decimal columns with a decimal comma and at least two decimals, never rounded.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(const Dataset *dataset, QObject *parent = nullptr);

    void reset();
    // Header captions for columns whose names equal them without regard to case (a data source
    // may fold the aliases of a statement to lower case).
    void setCaptions(const QStringList &captions);
    const Dataset *dataset() const { return m_dataset; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text a cell shows.
    static QString displayText(const QVariant &value, QMetaType declared);

private:
    const Dataset *m_dataset;
    int m_rows = 0;
    int m_columns = 0;
    QStringList m_captions;
};

} // namespace data
