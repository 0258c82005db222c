/*
 * Reads a statement's whole result into memory (column names, types and rows) and gives a cursor
 * over it (a current row with bof/eof flags) and typed values looked up by case-folded field name.
 * open() refuses anything but a single SELECT on read-only connections, opens again a connection
 * that is wanted but closed, reads in the dataset's own transaction when it has an inactive one,
 * and on a dead link reopens and reads once more. openAside() runs the same fetch() on the
 * connection's reading thread while it keeps asking the caller whether to go on waiting.
 * variantToUnits() and variantToDate() turn driver values into fixed-point numbers and dates for
 * the accessors.
 */
#include "data/dataset.h"

#include "data/connection.h"
#include "data/decimal.h"
#include "data/sqlguard.h"

#include <QDateTime>
#include <QSqlError>
#include <QSemaphore>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace data {

namespace {
// Shared by every dataset in the process: asString() formats QDate values with it, and
// setDateTextFormat() changes it for all of them.
QString g_dateTextFormat = QStringLiteral("dd/MM/yyyy");
}

void setDateTextFormat(const QString &format)
{
    g_dateTextFormat = format;
}

Dataset::Dataset(Connection *connection, const QString &statement)
    : m_connection(connection), m_sql(statement)
{}

bool Dataset::open()
{
    // Closing first means a failed open leaves an empty, closed dataset rather than the rows of an
    // earlier read.
    close();
    m_lastError.clear();
    if (!m_connection) {
        m_lastError = QStringLiteral("Connessione al database non attiva.");
        return false;
    }
    if (m_connection->isReadOnly()) {
        const QString reason = selectRefusal(m_sql);
        if (!reason.isEmpty()) {
            m_lastError = m_connection->refusalText(reason);
            return false;
        }
    }
    if (!m_connection->isOpen()) {
        // A connection the program closed stays closed; one whose link was lost (and could not
        // be opened again then) is tried once more.
        if (!m_connection->isWanted()) {
            m_lastError = m_connection->notConnectedText();
            return false;
        }
        if (!m_connection->reopen()) {
            m_lastError = m_connection->lostText();
            return false;
        }
    }

    // Only a read that runs in a transaction of its own can be repeated: the accounting
    // connections never carry one, the local database's datasets start and end theirs here.
    const bool repeatable = m_connection->isReadOnly()
                                ? !m_transaction
                                : !(m_transaction && m_transaction->isActive());
    bool ok = read();
    // A server restart leaves the link dead: open it again, once, and read again.
    if (!ok && repeatable && m_connection->isDead()) {
        // A failed reopen leaves the connection closed but still wanted, so the next
        // statement tries once more.
        if (m_connection->reopen())
            ok = read();
        else
            m_lastError = m_connection->lostText();
    }
    // read() keeps whatever fetch() got, which can be the columns and part of the rows when
    // fetching broke off midway; clearing here drops them, and m_open stays false from close().
    if (!ok) {
        m_names.clear();
        m_types.clear();
        m_rows.clear();
        return false;
    }
    // The name index is built before first(), which puts the cursor on row 0, or on -1 with bof
    // and eof both set when there are no rows.
    index();
    m_open = true;
    first();
    return true;
}

namespace {

// The columns and rows of one statement, as read.
struct Fetched
{
    QStringList names;
    QList<QMetaType> types;
    QList<QVariantList> rows;
    QString error;
    // Set only when the statement ran and fetching ended without a driver error.
    bool ok = false;
};

// Runs the statement once on the connection, of the calling thread, and keeps its rows.
Fetched fetch(const QSqlDatabase &db, const QString &sql)
{
    Fetched out;
    QSqlQuery query(db);
    // Rows are copied in a single pass, so the driver need not keep earlier rows for going back.
    query.setForwardOnly(true);
    // Makes Qt hand over decimal columns unrounded (usually as text), which variantToUnits() then
    // scales exactly.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (query.exec(sql)) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            out.names << record.fieldName(i);
            out.types << record.field(i).metaType();
        }
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row << query.value(i);
            out.rows << row;
        }
        // An error while fetching still leaves the rows read so far in out, but with ok false.
        out.ok = !query.lastError().isValid();
        if (!out.ok)
            out.error = query.lastError().text();
    } else {
        // Some drivers fail without any text; the fixed message keeps lastError() from being empty
        // on a failure.
        out.error = query.lastError().text().trimmed();
        if (out.error.isEmpty())
            out.error = QStringLiteral("Impossibile eseguire l'istruzione");
    }
    // Releases the result set before read() commits or rolls back, and before the aside thread
    // reuses its connection.
    query.finish();
    return out;
}

} // namespace

bool Dataset::read()
{
    m_names.clear();
    m_types.clear();
    m_rows.clear();
    m_lastError.clear();
    // An already active transaction belongs to the caller, who ends it; only an inactive one is
    // started and ended here.
    const bool ownTransaction = m_transaction && !m_transaction->isActive();
    if (ownTransaction && !m_transaction->start()) {
        m_lastError = m_connection->lastError();
        return false;
    }

    Fetched fetched = fetch(m_connection->database(), m_sql);
    if (ownTransaction) {
        // The outcome of the commit or rollback is not checked; only the fetch decides the result.
        if (fetched.ok)
            m_transaction->commit();
        else
            m_transaction->rollback();
    }
    m_names = std::move(fetched.names);
    m_types = std::move(fetched.types);
    m_rows = std::move(fetched.rows);
    m_lastError = fetched.error;
    return fetched.ok;
}

Dataset::AsideRead Dataset::openAside(const std::function<bool()> &keepWaiting)
{
    // Only a read outside any transaction can move to a connection of its own.
    if (!m_connection || !m_connection->isReadOnly() || m_transaction || !m_connection->isWanted())
        return open() ? AsideRead::Read : AsideRead::Failed;
    const QString refusal = selectRefusal(m_sql);
    if (!refusal.isEmpty()) {
        close();
        m_lastError = m_connection->refusalText(refusal);
        return AsideRead::Failed;
    }

    const QString sql = m_sql;
    Fetched fetched;
    bool connected = false;
    QString connectError;
    QSemaphore finished;
    m_connection->readAside(
        [&fetched, &sql](const QSqlDatabase &db) {
            fetched = fetch(db, sql);
            return fetched.ok;
        },
        &finished, &connected, &connectError);
    bool givenUp = false;
    // keepWaiting() is asked before each wait of kAsideSliceMs. A false answer is remembered, but
    // the loop still waits until the reading thread releases finished: if keepWaiting() says no at
    // the second poll and the read ends during the fifth wait, GivenUp comes after that fifth
    // wait.
    do {
        if (!keepWaiting())
            givenUp = true;
    } while (!finished.tryAcquire(1, kAsideSliceMs));

    // Giving up leaves the dataset as it was, with its earlier rows and error.
    if (givenUp)
        return AsideRead::GivenUp;
    // The old rows are dropped only now, so they stay readable while the read runs.
    close();
    m_lastError.clear();
    if (!connected) {
        // Stored on the connection first so that lostText() can include the driver's reason.
        m_connection->setLastError(connectError);
        m_lastError = m_connection->lostText();
        return AsideRead::Failed;
    }
    if (!fetched.ok) {
        m_lastError = fetched.error;
        return AsideRead::Failed;
    }
    m_names = std::move(fetched.names);
    m_types = std::move(fetched.types);
    m_rows = std::move(fetched.rows);
    index();
    m_open = true;
    first();
    return AsideRead::Read;
}

bool Dataset::openTable(const QString &table)
{
    // The table name is appended as given, without quoting.
    m_sql = QStringLiteral("select * from ") + table;
    return open();
}

void Dataset::close()
{
    m_open = false;
    m_names.clear();
    m_types.clear();
    m_byName.clear();
    m_rows.clear();
    m_current = -1;
    m_eof = m_bof = true;
}

void Dataset::setRows(const QStringList &names, const QList<QVariantList> &rows)
{
    // Rows set here come with no column types: m_types stays empty after close().
    close();
    m_lastError.clear();
    m_names = names;
    m_rows = rows;
    index();
    m_open = true;
    first();
}

QVariant Dataset::valueAt(int row, int column) const
{
    // Rows are checked one by one, since rows handed to setRows() may differ in length.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

void Dataset::index()
{
    m_byName.clear();
    // The first of two equal names wins, as a lookup by name would find it.
    for (int i = m_names.size() - 1; i >= 0; --i)
        m_byName.insert(m_names.at(i).toCaseFolded(), i);
}

void Dataset::first()
{
    moveTo(0);
}

void Dataset::last()
{
    // On an empty dataset this is moveTo(-1), which takes the empty case.
    moveTo(int(m_rows.size()) - 1);
}

void Dataset::next()
{
    if (m_rows.isEmpty() || m_eof)
        return;
    // At the last row the cursor stays put and only eof is set: with 3 rows and m_current 2,
    // next() leaves m_current at 2 with eof true.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    ++m_current;
    m_bof = false;
}

void Dataset::prior()
{
    if (m_rows.isEmpty() || m_bof)
        return;
    // The mirror of next(): on row 0 only bof is set.
    if (m_current == 0) {
        m_bof = true;
        return;
    }
    --m_current;
    m_eof = false;
}

void Dataset::moveTo(int row)
{
    if (m_rows.isEmpty()) {
        m_current = -1;
        m_eof = m_bof = true;
        return;
    }
    // Out-of-range rows are clamped, and landing on a row clears both flags.
    m_current = qBound(0, row, int(m_rows.size()) - 1);
    m_eof = m_bof = false;
}

bool Dataset::locate(const QString &field, const QString &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return false;
    // Finds the first row whose value, as text, equals value ignoring case; null values never
    // match, and when nothing matches the cursor does not move.
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant &v = m_rows.at(r).at(column);
        if (!v.isNull() && v.toString().compare(value, Qt::CaseInsensitive) == 0) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString &field) const
{
    return m_byName.value(field.toCaseFolded(), -1);
}

QVariant Dataset::value(const QString &field) const
{
    const int column = fieldIndex(field);
    // m_current is -1 on an empty or closed dataset, which then gives a null value.
    if (column < 0 || m_current < 0)
        return {};
    return m_rows.at(m_current).at(column);
}

bool Dataset::isNull(const QString &field) const
{
    return value(field).isNull();
}

QString Dataset::asString(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    // Only QDate values use the shared format; a QDateTime goes through QVariant::toString().
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(g_dateTextFormat);
    return v.toString();
}

qint64 Dataset::asInteger(const QString &field) const
{
    const QVariant v = value(field);
    bool ok = false;
    // Succeeds for integers and integer text; "11.0" fails and goes through cents below: 1100 /
    // 100 gives 11. The division truncates toward zero, so cents of 1199 give 11 and -1199 give
    // -11; a value with no cents gives 0.
    const qint64 whole = v.toLongLong(&ok);
    if (ok)
        return whole;
    // "11.0" from a driver that reports every number as a decimal.
    const std::optional<qint64> cents = variantToCents(v);
    return cents ? *cents / 100 : 0;
}

std::optional<qint64> Dataset::asCents(const QString &field) const
{
    return variantToCents(value(field));
}

QString Dataset::asDecimalText(const QString &field) const
{
    const std::optional<qint64> cents = asCents(field);
    return cents ? centsToDecimalText(*cents) : QString();
}

QDate Dataset::asDate(const QString &field) const
{
    return variantToDate(value(field));
}

std::optional<qint64> variantToCents(const QVariant &value)
{
    return variantToUnits(value, 2);
}

std::optional<qint64> variantToUnits(const QVariant &value, int decimals)
{
    // Null stays distinct from zero, so callers can tell a missing amount from 0.
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers take the same text path, so one function does the scaling to the given number
        // of decimals.
        return decimalTextToUnits(value.toString(), decimals);
    case QMetaType::Double:
    case QMetaType::Float: {
        // A driver that gave a binary double: its shortest exact text rounds as written.
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // With 15 significant digits the binary tail is dropped: 0.1 prints as "0.1", where 17
        // digits would give "0.10000000000000001".
        return decimalTextToUnits(QString::number(d, 'g', 17 - 2), decimals);
    }
    default:
        return decimalTextToUnits(value.toString(), decimals);
    }
}

QDate variantToDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    // A timestamp keeps only its date part.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // ISO text ("2026-09-15" or "2026-09-15 00:00:00") from SQLite, or the program's own form.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy"));
    return date;
}

} // namespace data
