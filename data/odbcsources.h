#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The ODBC data sources and drivers of this computer, as unixODBC's installer library
// (odbcinst) reads and writes them: the drivers registered in odbcinst.ini, the data sources
// defined for every user (the system odbc.ini, ODBCSYSINI honoured) or for the current user
// (~/.odbc.ini of the passwd home, or the file ODBCINI names).
namespace data {

// What a driver reaches, told by its name or its library.
enum class OdbcDriverKind { PostgreSQL, SQLite, Other };

struct OdbcDriver
{
    QString name;          // "PostgreSQL Unicode"
    QString library;       // the Driver key of odbcinst.ini, as written there
    bool installed = false; // the library is on this computer
    OdbcDriverKind kind = OdbcDriverKind::Other;
};

// The drivers registered with the driver manager, in its order.
QList<OdbcDriver> installedOdbcDrivers();
// The registered driver of that name; name empty when none is.
OdbcDriver installedOdbcDriver(const QString &name);
OdbcDriverKind odbcDriverKind(const QString &driverName, const QString &library = {});
// The Debian package that installs a driver of that kind ("odbc-postgresql", "libsqliteodbc"),
// empty when unknown.
QString odbcDriverPackage(OdbcDriverKind kind);

enum class OdbcScope { Undefined, System, User };

// A data source as the driver manager would use it: the current user's definition when there
// is one, else the one for every user.
struct OdbcSource
{
    QString name;
    OdbcScope scope = OdbcScope::Undefined;
    QString driver;   // the Driver key: a registered driver's name or a library's path
    QList<QPair<QString, QString>> keys; // every key of the definition, in file order
    QString server;   // Servername (or Server, Host) of a server's source
    QString port;
    QString database; // the Database key as written
    QString file;     // for SQLite: the database file, also when Database is a "file:" URI

    bool isDefined() const { return scope != OdbcScope::Undefined; }
    QString value(const QString &key) const; // case-insensitive, empty when missing
};

OdbcSource odbcSource(const QString &name);

// The file of the current user's data sources: ODBCINI when set, else ~/.odbc.ini of the
// passwd home (the driver manager ignores $HOME).
QString userOdbcIniPath();

// The keys of a data source of the program for a driver of that kind: for PostgreSQL the
// server, port and database, read-only, with unqualified names resolving to schema sissi; for
// SQLite the file, opened read-only, never created.
QList<QPair<QString, QString>> programOdbcSourceKeys(OdbcDriverKind kind, const QString &server,
                                                     const QString &port, const QString &database,
                                                     const QString &file);

// The database file of a SQLite Database key: a path, or a "file:" URI (percent-decoded, its
// query dropped).
QString sqliteFileOf(const QString &database);

// Defines (or replaces) a data source for the current user through the installer library:
// the section gets the driver and these keys, nothing of its former keys. The other sections of
// the file and its comments are kept byte for byte. The library writes a copy in the file's
// folder, which replaces the file (a link's target) only once checked; on failure the file is
// as it was, false with the reason in *error.
bool writeUserOdbcSource(const QString &name, const QString &driver,
                         const QList<QPair<QString, QString>> &keys, QString *error);

// Why a connection to a data source failed, as the driver manager and the driver tell it.
struct OdbcDiagnostic
{
    QString sqlState; // "IM002", "08001", ...
    int nativeCode = 0;
    QString text;
};

// Connects to a data source with the ODBC library itself, read-only, only to learn why a
// connection fails (Qt's ODBC driver passes on the text, not the SQLSTATE), and disconnects at
// once. The diagnostics in the driver manager's order; empty when the connection succeeded.
// The login waits at most timeoutSeconds for a server.
QList<OdbcDiagnostic> diagnoseOdbcConnection(const QString &dataSource, const QString &user,
                                             const QString &password, int timeoutSeconds = 15);

} // namespace data
