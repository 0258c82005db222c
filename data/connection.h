#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QSemaphore;

namespace data {

// Credentials of the local Firebird database when the connection file names no user of its own.
inline constexpr auto kFirebirdUser = "SYSDBA";
inline constexpr auto kFirebirdPassword = "quillmoss";

class Transaction;
class AsideReader;

// Makes the embedded Firebird engine usable by a user who cannot write its standard lock folder
// (/tmp/firebird): points FIREBIRD_LOCK at a private folder. Runs once; openFirebird() calls
// it, and so must anything that starts a Firebird tool before the first attach. It also
// shortens the engine's search for the ICU library in this process (shortenIcuSearch()).
void prepareEmbeddedFirebird();

// The first attach of a process to the embedded engine loads the engine and the ICU library it
// looks for version by version (hundreds of names that do not exist, answered early once
// prepareEmbeddedFirebird() has run: see icusearch.h); later attaches of the process skip all
// that. warmUpEmbeddedFirebird() makes that first attach, and detaches again, on a thread of its
// own, so that it runs while the start window waits for the user; it does nothing for a server
// ("host:path", see Connection::firebirdServer), whose engine runs elsewhere. A failure is
// ignored: the real attach reports it. openFirebird() waits for a warm-up still under way
// before it attaches, and so must the program before it ends (finishFirebirdWarmUp()).
void warmUpEmbeddedFirebird(const QString &connectionString, const QString &user = {},
                            const QString &password = {});
void finishFirebirdWarmUp();

// One named database connection: the local Firebird database or an ODBC data source.
// It owns its QSqlDatabase entry for its whole life; datasets and statements refer to it.
// Nothing here shows a message: failures return false and leave the driver's text in
// lastError().
//
// ODBC connections reach the accounting products, which the program only reads: they are
// opened with the read-only access mode, and datasets and statements on them send nothing but
// a single SELECT (see selectRefusal()). When such a connection turns out to be dead (the
// server restarted), a dataset opens it again once and reads again; only when that fails is
// the error reported. The local Firebird database does the same for reads and for units of
// work in a transaction (runTransaction()): a server restart or a dropped attachment costs
// the user nothing but, at most, the message that the server cannot be reached.
class Connection
{
public:
    explicit Connection(const QString &name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Firebird through QIBASE: "host:path" for a server, a bare path for the embedded engine;
    // empty role, dialect 3. An empty user attaches as SYSDBA with the installation's password.
    bool openFirebird(const QString &connectionString, const QString &user = {},
                      const QString &password = {});
    // ODBC through QODBC from an accounting connection string (see OdbcConnectionString).
    bool openOdbc(const QString &connectionString);

    // Closes the connection on purpose: it is not opened again until the next open call.
    void close();
    bool isOpen() const;
    // True for the accounting connections (ODBC): read-only, a single SELECT per statement.
    bool isReadOnly() const { return m_readOnly; }
    // How the user knows what this connection reaches ("SISSI/AXIOS", "ARGO"), for messages;
    // by default the data source name, or the local database for Firebird.
    void setDescription(const QString &description) { m_description = description; }
    QString description() const;
    // True after an open that the program has not closed since, even if the link died.
    bool isWanted() const { return m_wanted; }
    // Whether the link to the server is gone: ODBC asks the driver, Firebird tries a trivial
    // statement (used only after a statement has failed).
    bool isDead() const;
    // The server of a Firebird connection string ("segreteria" of "segreteria:/srv/x.fdb"),
    // empty for a bare path (embedded engine).
    static QString firebirdServer(const QString &connectionString);
    // The text for a link that died and could not be opened again, with the driver's reason.
    QString lostText() const;
    // Closes and opens again with the settings of the last open; false with the driver's text
    // in lastError() when that fails.
    bool reopen();
    // The text of a statement refused before it was sent, with the reason of selectRefusal().
    QString refusalText(const QString &reason) const;
    // The text for a statement on a connection that is not open.
    QString notConnectedText() const;
    const QString &name() const { return m_name; }
    const QString &lastError() const { return m_lastError; }
    // The SQLSTATE of the driver's first diagnostic when the last ODBC open failed ("IM002",
    // "08001", ...), empty otherwise.
    const QString &lastSqlState() const { return m_lastSqlState; }
    // The data source of the last ODBC open ("SISSI", "Bilancio", ...), empty for Firebird.
    const QString &dataSource() const { return m_dataSource; }
    QSqlDatabase database() const;

    // Runs one statement, with its values bound in order to the '?' placeholders, in a
    // transaction of its own: start, execute, commit; rolls back when any step fails.
    bool execInTransaction(const QString &statement, const QVariantList &values = {});

    // Runs a unit of work in one transaction (the given one, else one of its own): start, work,
    // commit; rolls back when a step fails. The work returns false with its text in *error.
    // On the local database a link found dead is opened again once and the work runs again
    // (lostText() when that fails), and a lock conflict with another attachment (an update of
    // the same row in the same moment) is tried once more (explained when it persists). Only a
    // failure before the commit is repeated, so the work must decide from what it reads whether
    // to write.
    using Work = std::function<bool(QSqlDatabase &db, QString *error)>;
    bool runTransaction(const Work &work, Transaction *transaction = nullptr);
    // True for a Firebird error of two attachments updating one row at once.
    static bool isLockConflict(const QString &errorText);

    // Runs `read` on a thread of this connection's own, over a connection of that thread to the
    // same database with the same settings (a connection serves only the thread that made it),
    // made at the first read and kept until this connection is opened, reopened or closed.
    // `read` returns false when it failed; if the link turns out dead then, the connection is
    // made again and `read` runs once more. Returns at once; `finished` is released once done,
    // with *connected false and the driver's text in *error when no connection could be made.
    // The caller keeps what it passes alive until then.
    void readAside(const std::function<bool(const QSqlDatabase &db)> &read, QSemaphore *finished,
                   bool *connected, QString *error);

    // Clears a previous error and records a new one; used by datasets and statements.
    void setLastError(const QString &text) { m_lastError = text; }

private:
    QSqlDatabase prepare(const QString &driver);
    std::unique_ptr<AsideReader> m_aside; // the reading thread, once a read went aside
    QString m_name;   // unique QSqlDatabase connection name
    // Closes db and says why when it is a database on a server in maintenance.
    bool refuseMaintenance(QSqlDatabase &db);
    QString m_secret; // password of the last open, kept out of error texts
    QString m_dataSource;
    QString m_description;
    QString m_lastError;
    QString m_lastSqlState;
    bool m_readOnly = false;
    bool m_firebird = false;
    bool m_wanted = false;
};

// A transaction of a connection, named like the data module's members (tr, tr_query).
class Transaction
{
public:
    explicit Transaction(Connection *connection) : m_connection(connection) {}
    bool start();
    bool commit();
    bool rollback();
    bool isActive() const { return m_active; }
    Connection *connection() const { return m_connection; }

private:
    Connection *m_connection;
    bool m_active = false;
};

// A statement object that runs one statement in its own transaction.
class Statement
{
public:
    Statement(Connection *connection, Transaction *transaction)
        : m_connection(connection), m_transaction(transaction)
    {}
    void setStatement(const QString &sql) { m_sql = sql; }
    const QString &statement() const { return m_sql; }
    // Start the transaction, run the statement with these values bound, commit; roll back and
    // return false on failure (the driver's text is in lastError()). On a read-only connection
    // a statement other than a single SELECT is refused before anything is sent.
    bool execute(const QVariantList &values = {});
    const QString &lastError() const { return m_lastError; }

private:
    Connection *m_connection;
    Transaction *m_transaction;
    QString m_sql;
    QString m_lastError;
};

} // namespace data
