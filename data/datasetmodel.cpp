/*
 * Presents an open Dataset's rows to Qt views as a read-only table. reset() fixes the row and
 * column counts until the next reset(), while data() reads each cell from the dataset on demand
 * and formats it with displayText(). A closed dataset shows as an empty table. Column headers take
 * the dataset's field names, or a caption from setCaptions() that equals the name without regard
 * to case, and rows are numbered from 1.
 */
#include "data/datasetmodel.h"

#include "data/dataset.h"
#include "data/decimal.h"

#include <QDate>
#include <QDateTime>

namespace data {

DatasetModel::DatasetModel(const Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    reset();
}

void DatasetModel::reset()
{
    beginResetModel();
    // The counts are kept here rather than asked of the dataset on each call, so a view sees them
    // change only inside the reset signals it is told of.
    m_rows = m_dataset->isOpen() ? m_dataset->recordCount() : 0;
    m_columns = m_dataset->isOpen() ? m_dataset->fieldCount() : 0;
    endResetModel();
}

void DatasetModel::setCaptions(const QStringList &captions)
{
    m_captions = captions;
    // With no columns there is no range to announce; the captions are used at the next
    // headerData() call anyway.
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QString DatasetModel::displayText(const QVariant &value, QMetaType declared)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Double:
    case QMetaType::Float: {
        QString text = QString::number(value.toDouble(), 'f', 2);
        return text.replace(u'.', u',');
    }
    case QMetaType::QString:
        // A string in a column declared Double or Float is a decimal fetched as exact text.
        if (declared.id() == QMetaType::Double || declared.id() == QMetaType::Float) {
            // An exact decimal: shown as read, with the decimal comma and at least two
            // decimals (a data source may give 1500 or 420.8 for 1500,00 and 420,80).
            QString text = value.toString().trimmed();
            // For example "1500" gives "1500,00", "420.8" gives "420,80" and "98.505" stays
            // "98,505", not rounded; text that is not a number of cents, or uses an exponent, is
            // shown as read.
            if (!decimalTextToCents(text) || text.contains(u'e', Qt::CaseInsensitive))
                return value.toString();
            text.replace(u'.', u',');
            const qsizetype comma = text.indexOf(u',');
            if (comma < 0)
                return text + QStringLiteral(",00");
            const qsizetype decimals = text.size() - comma - 1;
            return decimals < 2 ? text + QString(2 - decimals, u'0') : text;
        }
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A whole amount in a decimal column.
        if (declared.id() == QMetaType::Double || declared.id() == QMetaType::Float)
            return value.toString() + QStringLiteral(",00");
        return value.toString();
    default:
        return value.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Cells beyond the counts kept at the last reset() read as nothing, even if the dataset has
    // more rows now.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    const QVariant value = m_dataset->valueAt(index.row(), index.column());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayText(value, m_dataset->fieldType(index.column()));
    if (role == Qt::TextAlignmentRole) {
        const int type = m_dataset->fieldType(index.column()).id();
        // Only these declared number types align right; every other column aligns left.
        const bool number = type == QMetaType::Double || type == QMetaType::Int
                            || type == QMetaType::LongLong || type == QMetaType::Float;
        return QVariant::fromValue(
            Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= m_columns)
            return {};
        const QString name = m_dataset->fieldNames().value(section);
        // The first caption that matches the name wins.
        for (const QString &caption : m_captions) {
            if (caption.compare(name, Qt::CaseInsensitive) == 0)
                return caption;
        }
        return name;
    }
    return section + 1;
}

} // namespace data
