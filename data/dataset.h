#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace data {

class Connection;
class Transaction;

// The result of one SELECT, held whole in memory: a static, scrollable set of rows with a
// current row. Columns are found by name or alias without regard to case ("DENOM", "Denom"
// and "denom" are one column). Decimal columns are fetched as exact text, never as double.
//
// The usual cycle is close(), setStatement(), open(). A failed open leaves the dataset closed
// with the driver's text in lastError(). On an accounting (read-only) connection only a single
// SELECT is sent; on any connection a link that died under a read is opened again once (see
// Connection).
class Dataset
{
public:
    explicit Dataset(Connection *connection = nullptr, const QString &statement = {});

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }
    // When set, open() reads its rows inside this transaction (started and committed around it
    // unless already active).
    void setTransaction(Transaction *transaction) { m_transaction = transaction; }

    void setStatement(const QString &sql) { m_sql = sql; }
    const QString &statement() const { return m_sql; }

    bool open();
    // How a read on a thread of its own ended.
    enum class AsideRead { Read, Failed, GivenUp };
    // Reads as open() does, on the reading thread of this dataset's connection (see
    // Connection::readAside()), while keepWaiting runs on this thread, from the start and then
    // every few milliseconds until the rows are in: it may turn the event loop. Until then the
    // dataset stays as it was; a failure closes it with the text in lastError(), as open() does.
    // Once keepWaiting has returned false the rows are thrown away when they come and the
    // dataset stays as it was (GivenUp); keepWaiting is still called meanwhile. Only the
    // accounting connections, outside a transaction, read aside; any other dataset reads as
    // open() does.
    AsideRead openAside(const std::function<bool()> &keepWaiting);
    // How long the read is waited for between two calls of keepWaiting (ms).
    static constexpr int kAsideSliceMs = 5;
    // The whole table, in the order the data source returns it.
    bool openTable(const QString &table);
    void close();
    bool isOpen() const { return m_open; }
    const QString &lastError() const { return m_lastError; }

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recNo() const { return m_current; } // 0-based; -1 when there are no rows
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    bool eof() const { return m_eof; } // past the last row, or no rows
    bool bof() const { return m_bof; }

    // Moves to the first row whose column equals the value without regard to case; stays put
    // and returns false when none does.
    bool locate(const QString &field, const QString &value);

    QStringList fieldNames() const { return m_names; }
    int fieldCount() const { return int(m_names.size()); }
    // The type the data source declares for a column (decimals read as exact text declare a
    // number type); unknown for rows set by the program.
    QMetaType fieldType(int column) const { return m_types.value(column); }
    // Any row's value, for grids; null outside the rows and columns.
    QVariant valueAt(int row, int column) const;
    int fieldIndex(const QString &field) const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }

    // Values of the current row; an unknown column or no current row reads as null.
    QVariant value(const QString &field) const;
    bool isNull(const QString &field) const;
    QString asString(const QString &field) const;
    qint64 asInteger(const QString &field) const;
    std::optional<qint64> asCents(const QString &field) const;
    QString asDecimalText(const QString &field) const; // "98.50" style, from the exact cents
    QDate asDate(const QString &field) const;

    // Fills the dataset with rows built by the program itself (a typed slip), as if read.
    void setRows(const QStringList &names, const QList<QVariantList> &rows);

private:
    // Runs the statement once and keeps its rows; false with the driver's text in m_lastError.
    bool read();
    void index();
    Connection *m_connection;
    Transaction *m_transaction = nullptr;
    QString m_sql;
    QString m_lastError;
    QStringList m_names;
    QList<QMetaType> m_types;
    QHash<QString, int> m_byName; // case-folded name -> column
    QList<QVariantList> m_rows;
    int m_current = -1;
    bool m_open = false;
    bool m_eof = true;
    bool m_bof = true;
};

// The format of a date column read as text (asString): the program's short date format,
// chosen at start-up; "dd/MM/yyyy" until then.
void setDateTextFormat(const QString &format);

// Conversions used by the typed readers, public for the data layer's tests.
std::optional<qint64> variantToCents(const QVariant &value);
// In units of 10^-decimals, as decimalTextToUnits().
std::optional<qint64> variantToUnits(const QVariant &value, int decimals);
QDate variantToDate(const QVariant &value);

} // namespace data
