#pragma once

#include <QString>

#include <functional>

// Firebird's service manager: the engine's own backup and restore (the format of gbak, ".fbk"),
// streamed between the engine and this process, so that a database reached through a server is
// saved and put back without touching the server's files, and a backup file never lives on the
// server. With no server named, the service manager is the embedded engine of this process.
namespace data::fbservice {

// Where the service manager runs and who asks: the server of a connection string ("host",
// "host/port"; empty for the embedded engine), and the user (empty for the installation's
// SYSDBA, as Connection::openFirebird() attaches).
struct Target
{
    QString server;
    QString user;
    QString password;
};

// The target of a connection line and its credentials.
Target targetOf(const QString &connectionLine, const QString &user, const QString &password);
// The database of a connection line as its server knows it ("/srv/x.fdb" of "host:/srv/x.fdb").
QString databaseOf(const QString &connectionLine);

// Receives the backup as it comes, in pieces; false stops the backup.
using Sink = std::function<bool(const char *data, qint64 size)>;
// Fills data with at most max bytes of the backup to restore: the count given, 0 at its end, -1
// to stop the restore.
using Source = std::function<qint64(char *data, qint64 max)>;
// Called at least once a second while the engine works; false stops the operation.
using Alive = std::function<bool()>;

// Streams a backup of database into sink. False with the engine's reason when it fails or is
// stopped (a stop leaves error empty when the sink or alive asked for it).
bool backup(const Target &target, const QString &database, const Sink &sink, QString *error,
            const Alive &alive = {});

// Restores the backup read from source into database, replacing it when it exists. A restore
// cut short leaves the database unusable and in single-user maintenance: only another full
// restore makes it whole. False with the reason as for backup().
bool restore(const Target &target, const QString &database, const Source &source,
             QString *error, const Alive &alive = {});

// What became of a change of a database's mode: Changed; AlreadySo (the database was in that
// mode already); InUse (single-user maintenance refused while another attachment holds the
// database, which is then online and unchanged); Failed (anything else: no server, no right).
enum class Mode { Changed, AlreadySo, InUse, Failed };

// Puts database into single-user maintenance, which no attachment but the owner's single one
// may enter. error receives the engine's reason for anything but Changed.
Mode shutDown(const Target &target, const QString &database, QString *error);
// Brings database back online for everybody.
Mode bringOnline(const Target &target, const QString &database, QString *error);

} // namespace data::fbservice
