#include "data/connection.h"

#include "data/odbcstring.h"
#include "data/sqlguard.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sql.h>
#include <sqlext.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace data {

namespace {

QString errorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Errore sconosciuto della base dati") : text;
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
    m_readOnly = false;
    m_firebird = true;
    m_wanted = false;
    m_secret = QString::fromLatin1(kFirebirdPassword);
    QSqlDatabase db = prepare(QStringLiteral("QIBASE"));
    if (!db.isValid()) {
        m_lastError = QStringLiteral("Il driver Firebird (QIBASE) non è disponibile");
        return false;
    }
    if (connectionString.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Stringa di connessione vuota");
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
    m_wanted = true;
    return true;
}

bool Connection::openOdbc(const QString &connectionString)
{
    m_lastError.clear();
    const OdbcConnectionString cs = parseOdbcConnectionString(connectionString);
    m_dataSource = cs.dataSource;
    m_secret = cs.password;
    m_readOnly = true;
    m_firebird = false;
    m_wanted = false;
    QSqlDatabase db = prepare(QStringLiteral("QODBC"));
    if (!db.isValid()) {
        m_lastError = QStringLiteral("Il driver ODBC (QODBC) non è disponibile");
        return false;
    }
    db.setDatabaseName(odbcDatabaseName(cs));
    db.setUserName(cs.user);
    db.setPassword(cs.password);
    // Every ODBC source is an accounting product, only ever read: ask the driver for read-only
    // access whether or not the string says "Mode=Read". Some drivers accept the attribute
    // without enforcing it, so datasets check their statements too.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    m_wanted = true;
    return true;
}

void Connection::close()
{
    m_wanted = false;
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

QString Connection::description() const
{
    return m_description.isEmpty() ? m_dataSource : m_description;
}

bool Connection::isDead() const
{
    if (m_firebird || !QSqlDatabase::contains(m_name))
        return false;
    const QSqlDatabase db = database();
    if (!db.isOpen() || !db.driver())
        return false;
    // QODBC hands out its connection handle as a void pointer (named SQLHANDLE by older Qt).
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (handle.metaType() != QMetaType::fromType<void *>()
            && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return false;
    SQLHANDLE hdbc = *static_cast<const SQLHANDLE *>(handle.constData());
    if (!hdbc)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN r =
        SQLGetConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, sizeof dead, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

bool Connection::reopen()
{
    m_lastError.clear();
    if (!QSqlDatabase::contains(m_name)) {
        m_lastError = notConnectedText();
        return false;
    }
    QSqlDatabase db = database();
    db.close();
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    m_wanted = true;
    return true;
}

QString Connection::refusalText(const QString &reason) const
{
    const QString what = description();
    return QStringLiteral("Istruzione non inviata a %1: %2. Verso la contabilità sono ammesse "
                          "solo letture, una SELECT per volta.")
        .arg(what.isEmpty() ? QStringLiteral("la contabilità") : what, reason);
}

QString Connection::notConnectedText() const
{
    if (m_firebird)
        return QStringLiteral("Connessione al database locale non attiva.");
    const QString what = description();
    if (what.isEmpty())
        return QStringLiteral("Connessione al database non attiva.");
    return QStringLiteral("Connessione a %1 non attiva: scegliere di nuovo l'interfaccia nelle "
                          "Impostazioni base.")
        .arg(what);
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
        m_connection->setLastError(m_connection->notConnectedText());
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
    if (m_connection->isReadOnly()) {
        const QString reason = selectRefusal(m_sql);
        if (!reason.isEmpty()) {
            m_lastError = m_connection->refusalText(reason);
            return false;
        }
    }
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
