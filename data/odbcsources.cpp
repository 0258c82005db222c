#include "data/odbcsources.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <dlfcn.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <vector>

namespace data {

namespace {

constexpr auto kOdbcIni = "odbc.ini";
constexpr auto kOdbcInstIni = "odbcinst.ini";

// The driver manager keeps its mode per process: every call here sets the one it needs and
// leaves "both" behind, the mode a connection uses.
class ConfigMode
{
public:
    explicit ConfigMode(UWORD mode) { SQLSetConfigMode(mode); }
    ~ConfigMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
    ConfigMode(const ConfigMode &) = delete;
    ConfigMode &operator=(const ConfigMode &) = delete;
};

// A list of NUL-separated names ending with an empty one, as the installer library returns
// section and key lists.
QStringList splitNames(const std::vector<char> &buffer, int length)
{
    QStringList names;
    int start = 0;
    for (int i = 0; i < length && i < int(buffer.size()); ++i) {
        if (buffer[i] == '\0') {
            if (i == start)
                break;
            names << QString::fromLocal8Bit(buffer.data() + start, i - start);
            start = i + 1;
        }
    }
    if (start < length && start < int(buffer.size()) && buffer[start] != '\0')
        names << QString::fromLocal8Bit(buffer.data() + start,
                                        qstrnlen(buffer.data() + start, length - start));
    return names;
}

QString profileString(const char *section, const char *key, const char *file)
{
    std::vector<char> buffer(4096, '\0');
    const int length = SQLGetPrivateProfileString(section, key, "", buffer.data(),
                                                  int(buffer.size()), file);
    if (length <= 0)
        return {};
    return QString::fromLocal8Bit(buffer.data(), qstrnlen(buffer.data(), length));
}

QStringList profileNames(const char *section, const char *file)
{
    std::vector<char> buffer(65536, '\0');
    const int length = SQLGetPrivateProfileString(section, nullptr, "", buffer.data(),
                                                  int(buffer.size()), file);
    if (length <= 0)
        return {};
    return splitNames(buffer, length);
}

QString installerError()
{
    QStringList texts;
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE r = SQLInstallerError(i, &code, message, sizeof message, &length);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)
            break;
        texts << QString::fromLocal8Bit(message).trimmed();
    }
    texts.removeAll(QString());
    return texts.isEmpty() ? QStringLiteral("errore sconosciuto della libreria ODBC")
                           : texts.join(QStringLiteral("; "));
}

// Where the driver manager finds a library named without a folder.
bool libraryPresent(const QString &library)
{
    if (library.isEmpty())
        return false;
    if (QDir::isAbsolutePath(library))
        return QFileInfo(library).isFile();
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                               "/usr/lib/i386-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64/odbc",
                               "/usr/local/lib/odbc", "/usr/lib", "/usr/local/lib"}) {
        if (QFileInfo(QString::fromLatin1(folder) + QLatin1Char('/') + library).isFile())
            return true;
    }
    // Anywhere else the dynamic loader looks.
    const QByteArray name = QFile::encodeName(library);
    if (void *handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD))
        return dlclose(handle), true;
    if (void *handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL))
        return dlclose(handle), true;
    return false;
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char(';'));
}

// What a line of an ini file is, to find it again after the installer library rewrote the
// file: "[section]" or "section\nkey", lower-cased; empty for blank lines and comments.
QString anchorOf(const QString &line, QString *section)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return {};
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        *section = t.mid(1, t.size() - 2).trimmed().toLower();
        return QLatin1Char('[') + *section + QLatin1Char(']');
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    const QString key = (eq < 0 ? t : t.left(eq)).trimmed().toLower();
    return *section + QLatin1Char('\n') + key;
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The installer library drops comments when it rewrites a file: each run of comment lines of
// the file as it was goes back before the line it stood before (a section or a key), or at the
// end when that line is gone.
bool restoreComments(const QString &path, const QStringList &before, QString *error)
{
    QList<QPair<QString, QStringList>> blocks; // anchor, comment lines
    QStringList pending;
    QString section;
    for (const QString &line : before) {
        if (isComment(line)) {
            pending << line;
            continue;
        }
        const QString anchor = anchorOf(line, &section);
        if (anchor.isEmpty() || pending.isEmpty())
            continue;
        blocks.append({anchor, pending});
        pending.clear();
    }
    if (blocks.isEmpty() && pending.isEmpty())
        return true;
    const QStringList after = fileLines(path);
    QStringList merged;
    section.clear();
    for (const QString &line : after) {
        const QString anchor = anchorOf(line, &section);
        for (qsizetype i = 0; !anchor.isEmpty() && i < blocks.size(); ++i) {
            if (blocks[i].first == anchor) {
                merged << blocks[i].second;
                blocks.removeAt(i);
                break;
            }
        }
        merged << line;
    }
    for (const auto &block : std::as_const(blocks))
        merged << block.second;
    merged << pending;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)
        || out.write((merged.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit()) < 0
        || !out.commit()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    return true;
}

} // namespace

OdbcDriverKind odbcDriverKind(const QString &driverName, const QString &library)
{
    const QString text = (driverName + QLatin1Char(' ') + QFileInfo(library).fileName()).toLower();
    if (text.contains(QLatin1String("postgres")) || text.contains(QLatin1String("psqlodbc")))
        return OdbcDriverKind::PostgreSQL;
    if (text.contains(QLatin1String("sqlite")))
        return OdbcDriverKind::SQLite;
    return OdbcDriverKind::Other;
}

QString odbcDriverPackage(OdbcDriverKind kind)
{
    switch (kind) {
    case OdbcDriverKind::PostgreSQL:
        return QStringLiteral("odbc-postgresql");
    case OdbcDriverKind::SQLite:
        return QStringLiteral("libsqliteodbc");
    case OdbcDriverKind::Other:
        break;
    }
    return {};
}

QList<OdbcDriver> installedOdbcDrivers()
{
    QList<OdbcDriver> drivers;
    std::vector<char> buffer(65536, '\0');
    WORD length = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), WORD(buffer.size() - 1), &length))
        return drivers;
    for (const QString &name : splitNames(buffer, int(buffer.size()))) {
        OdbcDriver driver;
        driver.name = name;
        const QByteArray section = name.toLocal8Bit();
        driver.library = profileString(section.constData(), "Driver", kOdbcInstIni);
        if (driver.library.isEmpty())
            driver.library = profileString(section.constData(), "Driver64", kOdbcInstIni);
        driver.installed = libraryPresent(driver.library);
        driver.kind = odbcDriverKind(driver.name, driver.library);
        drivers << driver;
    }
    return drivers;
}

OdbcDriver installedOdbcDriver(const QString &name)
{
    for (const OdbcDriver &driver : installedOdbcDrivers()) {
        if (driver.name.compare(name, Qt::CaseInsensitive) == 0)
            return driver;
    }
    return {};
}

QString OdbcSource::value(const QString &key) const
{
    for (const auto &pair : keys) {
        if (pair.first.compare(key, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

QString sqliteFileOf(const QString &database)
{
    if (!database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return database;
    QString path = database.mid(5);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    if (path.startsWith(QLatin1String("//")))
        path = path.mid(path.indexOf(QLatin1Char('/'), 2)); // file://host/path
    return QUrl::fromPercentEncoding(path.toUtf8());
}

OdbcSource odbcSource(const QString &name)
{
    OdbcSource source;
    source.name = name;
    const QByteArray section = name.toLocal8Bit();
    for (const auto &[mode, scope] : {std::pair{UWORD(ODBC_USER_DSN), OdbcScope::User},
                                      std::pair{UWORD(ODBC_SYSTEM_DSN), OdbcScope::System}}) {
        const ConfigMode configMode(mode);
        bool found = false;
        for (const QString &defined : profileNames(nullptr, kOdbcIni)) {
            if (defined.compare(name, Qt::CaseInsensitive) == 0)
                found = true;
        }
        if (!found)
            continue;
        source.scope = scope;
        for (const QString &key : profileNames(section.constData(), kOdbcIni)) {
            const QByteArray k = key.toLocal8Bit();
            source.keys.append({key, profileString(section.constData(), k.constData(), kOdbcIni)});
        }
        break;
    }
    source.driver = source.value(QStringLiteral("Driver"));
    for (const char *key : {"Servername", "Server", "Host"}) {
        if (source.server.isEmpty())
            source.server = source.value(QLatin1String(key));
    }
    source.port = source.value(QStringLiteral("Port"));
    source.database = source.value(QStringLiteral("Database"));
    if (odbcDriverKind(source.driver, source.driver) == OdbcDriverKind::SQLite)
        source.file = sqliteFileOf(source.database);
    return source;
}

QString userOdbcIniPath()
{
    const QString set = qEnvironmentVariable("ODBCINI");
    if (!set.isEmpty())
        return set;
    QString home;
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
        home = QFile::decodeName(pw->pw_dir);
    if (home.isEmpty())
        home = QDir::homePath();
    return home + QStringLiteral("/.odbc.ini");
}

QList<QPair<QString, QString>> programOdbcSourceKeys(OdbcDriverKind kind, const QString &server,
                                                     const QString &port, const QString &database,
                                                     const QString &file)
{
    QList<QPair<QString, QString>> keys;
    if (kind == OdbcDriverKind::SQLite) {
        // The URI opens the file read-only even for a user who may write it.
        const QString uri = QStringLiteral("file:")
                            + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"))
                            + QStringLiteral("?mode=ro");
        keys << qMakePair(QStringLiteral("Database"), uri)
             << qMakePair(QStringLiteral("Timeout"), QStringLiteral("2000"))
             << qMakePair(QStringLiteral("NoCreat"), QStringLiteral("1"));
        return keys;
    }
    keys << qMakePair(QStringLiteral("Servername"), server.trimmed())
         << qMakePair(QStringLiteral("Port"), port.trimmed())
         << qMakePair(QStringLiteral("Database"), database.trimmed());
    if (kind == OdbcDriverKind::PostgreSQL) {
        // ReadOnly must be 1 (the driver reads "Yes" as 0), and with it the driver skips
        // ConnSettings: the schema and the read-only default travel in pqopt.
        keys << qMakePair(QStringLiteral("ReadOnly"), QStringLiteral("1"))
             << qMakePair(QStringLiteral("pqopt"),
                          QStringLiteral("options='-c search_path=sissi,public "
                                         "-c default_transaction_read_only=on'"));
    }
    return keys;
}

bool writeUserOdbcSource(const QString &name, const QString &driver,
                         const QList<QPair<QString, QString>> &keys, QString *error)
{
    const QString path = userOdbcIniPath();
    const QStringList before = fileLines(path);
    const QByteArray section = name.toLocal8Bit();
    {
        const ConfigMode mode(ODBC_USER_DSN);
        // Removes a former definition of the name, then starts the section with its driver.
        if (!SQLWriteDSNToIni(section.constData(), driver.toLocal8Bit().constData())) {
            *error = installerError();
            return false;
        }
        for (const auto &[key, value] : keys) {
            const QByteArray k = key.toLocal8Bit();
            const QByteArray v = value.toLocal8Bit();
            if (!SQLWritePrivateProfileString(section.constData(), k.constData(), v.constData(),
                                              kOdbcIni)) {
                *error = installerError();
                return false;
            }
        }
    }
    return restoreComments(path, before, error);
}

QList<OdbcDiagnostic> diagnoseOdbcConnection(const QString &dataSource, const QString &user,
                                             const QString &password, int timeoutSeconds)
{
    QList<OdbcDiagnostic> diagnostics;
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return diagnostics;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC connection = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
        SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
        SQLSetConnectAttr(connection, SQL_ATTR_ACCESS_MODE,
                          reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        // As Qt's driver connects: the values in braces when they hold a ';'.
        auto part = [](const char *key, const QString &value) {
            const bool brace = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'));
            QString v = value;
            if (brace)
                v = QLatin1Char('{') + v.replace(QLatin1Char('}'), QLatin1String("}}"))
                    + QLatin1Char('}');
            return QLatin1String(key) + QLatin1Char('=') + v + QLatin1Char(';');
        };
        const QByteArray text =
            (part("DSN", dataSource) + part("UID", user) + part("PWD", password)).toLocal8Bit();
        const SQLRETURN r = SQLDriverConnect(
            connection, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
            SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (SQL_SUCCEEDED(r)) {
            SQLDisconnect(connection);
        } else {
            for (SQLSMALLINT i = 1; i <= 16; ++i) {
                SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
                SQLINTEGER native = 0;
                SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
                SQLSMALLINT length = 0;
                if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, connection, i, state, &native,
                                                 message, sizeof message, &length)))
                    break;
                diagnostics.append(
                    {QString::fromLatin1(reinterpret_cast<const char *>(state)), int(native),
                     QString::fromLocal8Bit(reinterpret_cast<const char *>(message)).trimmed()});
            }
            if (diagnostics.isEmpty())
                diagnostics.append({QStringLiteral("HY000"), 0, QString()});
        }
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return diagnostics;
}

} // namespace data
