#include "data/connection.h"

#include "data/odbcstring.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace data {

namespace {

QString errorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

} // namespace

void prepareEmbeddedFirebird()
{
#ifdef Q_OS_UNIX
    // The embedded engine keeps its lock table in /tmp/firebird, which belongs to the firebird
    // user. Anyone who cannot write there gets a folder of their own, set before the first
    // attach of the process (the engine reads FIREBIRD_LOCK once).
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    if (::access("/tmp/firebird", W_OK | X_OK) == 0)
        return;
    if (::access("/tmp/firebird", F_OK) != 0 && ::geteuid() == 0)
        return; // root lets the engine create the standard folder
    QStringList candidates;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        candidates << runtime + QStringLiteral("/firebird");
    candidates << QDir::tempPath() + QStringLiteral("/corvallo-firebird-%1").arg(::geteuid());
    for (const QString &folder : candidates) {
        QDir().mkpath(folder);
        const QByteArray native = QFile::encodeName(folder);
        if (::access(native.constData(), W_OK | X_OK) == 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("FIREBIRD_LOCK", native);
            return;
        }
    }
#endif
}

Connection::Connection(const QString &name) : m_name(name) {}

Connection::~Connection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase Connection::prepare(const QString &driver)
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase existing = QSqlDatabase::database(m_name, false);
        existing.close();
        if (existing.driverName() == driver)
            return existing;
        existing = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    return QSqlDatabase::addDatabase(driver, m_name);
}

bool Connection::openFirebird(const QString &connectionString)
{
    m_lastError.clear();
    m_dataSource.clear();
    m_secret = QString::fromLatin1(kFirebirdPassword);
    QSqlDatabase db = prepare(QStringLiteral("QIBASE"));
    if (!db.isValid()) {
        m_lastError = QStringLiteral("The Firebird driver (QIBASE) is not available");
        return false;
    }
    if (connectionString.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Empty connection string");
        return false;
    }
    prepareEmbeddedFirebird();
    // The client library reads "host:path" itself, and a bare path as the embedded engine.
    db.setDatabaseName(connectionString.trimmed());
    db.setUserName(QString::fromLatin1(kFirebirdUser));
    db.setPassword(m_secret);
    // Texts travel as UTF-8; the role stays empty and QIBASE always speaks dialect 3.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    return true;
}

bool Connection::openOdbc(const QString &connectionString)
{
    m_lastError.clear();
    const OdbcConnectionString cs = parseOdbcConnectionString(connectionString);
    m_dataSource = cs.dataSource;
    m_secret = cs.password;
    QSqlDatabase db = prepare(QStringLiteral("QODBC"));
    if (!db.isValid()) {
        m_lastError = QStringLiteral("The ODBC driver (QODBC) is not available");
        return false;
    }
    db.setDatabaseName(odbcDatabaseName(cs));
    db.setUserName(cs.user);
    db.setPassword(cs.password);
    // The stand-in data sources enforce read-only themselves; the attribute is still asked for.
    db.setConnectOptions(cs.readOnly ? QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY")
                                     : QString());
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    return true;
}

void Connection::close()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::execInTransaction(const QString &statement, const QVariantList &values)
{
    Transaction transaction(this);
    Statement runner(this, &transaction);
    runner.setStatement(statement);
    const bool ok = runner.execute(values);
    m_lastError = runner.lastError();
    return ok;
}

bool Transaction::start()
{
    if (m_active)
        return true;
    QSqlDatabase db = m_connection->database();
    if (!db.isOpen()) {
        m_connection->setLastError(QStringLiteral("The database is not connected"));
        return false;
    }
    if (!db.transaction()) {
        m_connection->setLastError(withoutSecret(errorText(db.lastError()), QString()));
        return false;
    }
    m_active = true;
    return true;
}

bool Transaction::commit()
{
    if (!m_active)
        return true;
    QSqlDatabase db = m_connection->database();
    m_active = false;
    if (!db.commit()) {
        m_connection->setLastError(errorText(db.lastError()));
        db.rollback();
        return false;
    }
    return true;
}

bool Transaction::rollback()
{
    if (!m_active)
        return true;
    m_active = false;
    return m_connection->database().rollback();
}

bool Statement::execute(const QVariantList &values)
{
    m_lastError.clear();
    if (!m_transaction->start()) {
        m_lastError = m_connection->lastError();
        return false;
    }
    bool ok = false;
    {
        QSqlQuery query(m_connection->database());
        if (!query.prepare(m_sql)) {
            m_lastError = errorText(query.lastError());
        } else {
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec())
                ok = true;
            else
                m_lastError = errorText(query.lastError());
        }
        query.finish();
    }
    if (!ok) {
        m_transaction->rollback();
        return false;
    }
    if (!m_transaction->commit()) {
        m_lastError = m_connection->lastError();
        return false;
    }
    return true;
}

} // namespace data
