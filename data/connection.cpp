#include "data/connection.h"

#include "data/icusearch.h"
#include "data/odbcsources.h"
#include "data/odbcstring.h"
#include "data/sqlguard.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <thread>

#include <sql.h>
#include <sqlext.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

// Whether the driver of an ODBC connection knows its link to be dead.
bool odbcLinkDead(const QSqlDatabase &db)
{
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

constexpr int kOdbcLoginTimeoutSeconds = 15;

// The driver's text of a login the server refused (a wrong user or password), as the
// PostgreSQL, SQL Server and MySQL drivers word it.
bool loginRefused(const QString &text)
{
    for (const char *part : {"authentication failed", "password", "login failed", "access denied",
                             "invalid authorization"}) {
        if (text.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// A thread that runs reads one after another over a connection of its own, made with the
// settings of another connection when first needed, kept until the thread ends.
class AsideReader
{
public:
    AsideReader(const QSqlDatabase &settings, QString name, QString secret)
        : m_name(std::move(name)), m_secret(std::move(secret)), m_driver(settings.driverName()),
          m_database(settings.databaseName()), m_user(settings.userName()),
          m_password(settings.password()), m_host(settings.hostName()),
          m_options(settings.connectOptions()), m_port(settings.port()),
          m_thread([this] { run(); })
    {}

    ~AsideReader()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // On the thread: the connection, made or made again; false with the driver's text.
    bool connect(bool again, QString *error)
    {
        if (!m_db.isValid()) {
            m_db = QSqlDatabase::addDatabase(m_driver, m_name);
            m_db.setDatabaseName(m_database);
            m_db.setUserName(m_user);
            m_db.setPassword(m_password);
            m_db.setHostName(m_host);
            m_db.setPort(m_port);
            m_db.setConnectOptions(m_options);
        }
        if (again)
            m_db.close();
        if (m_db.isOpen() || m_db.open())
            return true;
        *error = withoutSecret(errorText(m_db.lastError()), m_secret);
        return false;
    }

    QSqlDatabase &db() { return m_db; }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
        if (m_db.isValid()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

    const QString m_name, m_secret, m_driver, m_database, m_user, m_password, m_host, m_options;
    const int m_port;
    QSqlDatabase m_db; // the thread's own
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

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
    // The engine's first attach looks for the ICU library under hundreds of names that do not
    // exist; they are answered without the dynamic loader's search.
    shortenIcuSearch();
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

namespace {
// Joined at the latest when the program's static objects go: an exit() before the teardown
// (a lost display) must not end the process in the middle of the warm-up's attach.
struct WarmUp
{
    std::thread thread;
    ~WarmUp()
    {
        if (thread.joinable())
            thread.join();
    }
};
WarmUp g_warmUp;
} // namespace

void warmUpEmbeddedFirebird(const QString &connectionString, const QString &user,
                            const QString &password)
{
    const QString path = connectionString.trimmed();
    if (g_warmUp.thread.joinable() || path.isEmpty() || !Connection::firebirdServer(path).isEmpty())
        return;
    // Before the thread: it may set the engine's lock folder in the environment.
    prepareEmbeddedFirebird();
    const bool ownUser = !user.isEmpty();
    const QString login = ownUser ? user : QString::fromLatin1(kFirebirdUser);
    const QString secret = ownUser ? password : QString::fromLatin1(kFirebirdPassword);
    g_warmUp.thread = std::thread([path, login, secret] {
        const QString name = QStringLiteral("corvallo-warm-up");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(path);
            db.setUserName(login);
            db.setPassword(secret);
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (db.open())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void finishFirebirdWarmUp()
{
    if (g_warmUp.thread.joinable())
        g_warmUp.thread.join();
}

Connection::Connection(const QString &name) : m_name(name) {}

Connection::~Connection()
{
    m_aside.reset();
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
    m_aside.reset();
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

bool Connection::openFirebird(const QString &connectionString, const QString &user,
                              const QString &password)
{
    m_lastError.clear();
    m_dataSource.clear();
    m_readOnly = false;
    m_firebird = true;
    m_wanted = false;
    const bool ownUser = !user.isEmpty();
    m_secret = ownUser ? password : QString::fromLatin1(kFirebirdPassword);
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
    // The engine is loaded once per process: an attach racing the warm-up would only wait for it.
    finishFirebirdWarmUp();
    // The client library reads "host:path" itself, and a bare path as the embedded engine.
    db.setDatabaseName(connectionString.trimmed());
    db.setUserName(ownUser ? user : QString::fromLatin1(kFirebirdUser));
    db.setPassword(m_secret);
    // Texts travel as UTF-8; the role stays empty and QIBASE always speaks dialect 3.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    if (!refuseMaintenance(db))
        return false;
    m_wanted = true;
    return true;
}

bool Connection::openOdbc(const QString &connectionString)
{
    m_lastError.clear();
    m_lastSqlState.clear();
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
    // A server that does not answer holds the login (on the GUI thread) no longer than this.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;"
                                        "SQL_ATTR_LOGIN_TIMEOUT=%1")
                             .arg(kOdbcLoginTimeoutSeconds));
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        m_lastError = withoutSecret(text, m_secret);
        // A login the server refused is not tried again: servers that lock an account count
        // every failed login.
        if (loginRefused(text)) {
            m_lastSqlState = QStringLiteral("28000");
            return false;
        }
        // Qt's driver passes on the driver's text but not its SQLSTATE, which tells the cause
        // (a data source not defined, a driver missing, a server not answering): ask again.
        const QList<OdbcDiagnostic> why = diagnoseOdbcConnection(cs.dataSource, cs.user,
                                                                 cs.password,
                                                                 kOdbcLoginTimeoutSeconds);
        if (!why.isEmpty())
            m_lastSqlState = why.first().sqlState;
        return false;
    }
    m_wanted = true;
    return true;
}

void Connection::close()
{
    m_aside.reset();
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
    if (!QSqlDatabase::contains(m_name))
        return false;
    const QSqlDatabase db = database();
    if (!db.isOpen() || !db.driver())
        return false;
    if (m_firebird) {
        // The client library learns that the server went away (or dropped this attachment)
        // only when it next talks to it: a statement that cannot fail on a live link tells.
        QSqlQuery probe(db);
        const bool alive = probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && probe.next();
        probe.finish();
        return !alive;
    }
    return odbcLinkDead(db);
}

void Connection::readAside(const std::function<bool(const QSqlDatabase &db)> &read,
                           QSemaphore *finished, bool *connected, QString *error)
{
    if (!m_aside)
        m_aside = std::make_unique<AsideReader>(database(), m_name + QStringLiteral(" (aside)"),
                                                m_secret);
    AsideReader *reader = m_aside.get();
    reader->post([reader, read, finished, connected, error] {
        *connected = reader->connect(false, error);
        // A kept connection whose link died meanwhile (a server restart) is made again once.
        if (*connected && !read(reader->db()) && odbcLinkDead(reader->db())) {
            *connected = reader->connect(true, error);
            if (*connected)
                read(reader->db());
        }
        finished->release();
    });
}

bool Connection::refuseMaintenance(QSqlDatabase &db)
{
    // A database on a server in maintenance (a restore through the server cut short, or closed
    // by its administrator) still lets its owner in, alone: the program never works on it.
    const QString server = firebirdServer(db.databaseName());
    if (server.isEmpty())
        return true;
    int mode = 0;
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("select mon$shutdown_mode from mon$database")) && query.next())
            mode = query.value(0).toInt();
        query.finish();
    }
    if (mode == 0)
        return true;
    db.close();
    m_lastError = QStringLiteral("Il database %1 è chiuso per manutenzione sul server \"%2\": un "
                                 "ripristino da copia non è terminato. Riavviare il programma sul "
                                 "computer da cui è stato avviato il ripristino, che lo completa, "
                                 "poi riprovare.")
                      .arg(db.databaseName(), server);
    return false;
}

bool Connection::reopen()
{
    m_lastError.clear();
    if (!QSqlDatabase::contains(m_name)) {
        m_lastError = notConnectedText();
        return false;
    }
    m_aside.reset();
    QSqlDatabase db = database();
    db.close();
    if (!db.open()) {
        m_lastError = withoutSecret(errorText(db.lastError()), m_secret);
        return false;
    }
    if (m_firebird && !refuseMaintenance(db))
        return false;
    m_wanted = true;
    return true;
}

QString Connection::firebirdServer(const QString &connectionString)
{
    const QString text = connectionString.trimmed();
    const int colon = text.indexOf(QLatin1Char(':'));
    // "C:\..." is a drive, not a server.
    if (colon <= 1)
        return {};
    return text.left(colon);
}

QString Connection::lostText() const
{
    if (m_firebird) {
        const QString server = firebirdServer(database().databaseName());
        const QString what = server.isEmpty()
                                 ? QStringLiteral("Il database locale non è raggiungibile")
                                 : QStringLiteral("Il server del database \"%1\" non è raggiungibile")
                                       .arg(server);
        return what
               + QStringLiteral(": verificare che il server Firebird sia acceso e raggiungibile "
                                "in rete, poi ripetere l'operazione. (%1)")
                     .arg(m_lastError);
    }
    return QStringLiteral("Connessione a %1 interrotta e non ripristinata: %2")
        .arg(description(), m_lastError);
}

bool Connection::isLockConflict(const QString &errorText)
{
    return errorText.contains(QLatin1String("update conflicts with concurrent update"),
                              Qt::CaseInsensitive)
           || errorText.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive)
           || errorText.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

bool Connection::runTransaction(const Work &work, Transaction *transaction)
{
    Transaction own(this);
    Transaction *tr = transaction ? transaction : &own;
    bool reattached = false;
    bool retried = false;
    for (;;) {
        m_lastError.clear();
        QString error;
        bool ok = false;
        bool committing = false;
        // A connection whose link was lost, and could not be opened again then, is tried anew.
        if (!isOpen() && m_wanted && m_firebird && !reattached) {
            reattached = true;
            if (!reopen()) {
                m_lastError = lostText();
                return false;
            }
        }
        if (!tr->start()) {
            error = m_lastError;
        } else {
            QSqlDatabase db = database();
            ok = work(db, &error);
            if (!ok) {
                tr->rollback();
            } else {
                committing = true;
                ok = tr->commit();
                if (!ok)
                    error = m_lastError;
            }
        }
        if (ok) {
            m_lastError.clear();
            return true;
        }
        // A failed commit may have reached the server: nothing is repeated after it.
        if (m_firebird && !reattached && !committing && isDead()) {
            reattached = true;
            if (reopen())
                continue;
            m_lastError = lostText();
            return false;
        }
        if (m_firebird && !committing && isLockConflict(error)) {
            if (!retried) {
                retried = true;
                continue;
            }
            m_lastError = QStringLiteral(
                "Un'altra postazione sta salvando gli stessi dati in questo momento e il "
                "salvataggio non è riuscito. Riprovare tra qualche istante. (%1)")
                              .arg(error);
            return false;
        }
        m_lastError = error;
        return false;
    }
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
    const QString sql = m_sql;
    const bool ok = m_connection->runTransaction(
        [&sql, &values](QSqlDatabase &db, QString *error) {
            QSqlQuery query(db);
            bool done = false;
            if (!query.prepare(sql)) {
                *error = errorText(query.lastError());
            } else {
                for (const QVariant &value : values)
                    query.addBindValue(value);
                done = query.exec();
                if (!done)
                    *error = errorText(query.lastError());
            }
            query.finish();
            return done;
        },
        m_transaction);
    if (!ok)
        m_lastError = m_connection->lastError();
    return ok;
}

} // namespace data
