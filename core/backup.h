#pragma once

#include "core/dataroot.h"
#include "core/startup.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Tdm;

// Backup and restore of an office's data: one ZIP archive holding the local database, the
// preference files (filid.orp, marid.orp), Causali.txt and the list files of the folder
// Generici, with an index (the manifest) of the program's version, the date, the school's name
// and the SHA-256 and size of every file.
//
// The database is saved as its file when the program opens it directly (the embedded engine),
// and as the engine's own backup (".fbk", through the service manager) when a Firebird server
// holds it: a server's files are out of reach, and its database may be in use by other
// workstations while it is saved. Either kind restores onto either kind of installation.
//
// An archive is hostile until checked: only regular files whose names are the names a backup
// writes are accepted, each exactly as the manifest describes it, and the database must open.
//
// A restore is made in two moves. stageRestore() checks the archive while unpacking it into a
// staging folder beside the data ("Corvallo/.ripristino") and opens a copy of its database;
// nothing of the data is touched. switchRestore() then writes a journal
// ("Corvallo/ripristino-in-corso.txt") and moves each file in turn: the one in use into the
// folder of what was replaced ("Corvallo/Prima del ripristino <date>"), the staged one into its
// place. From the journal on, a restore is only ever completed: a restore cut short (a crash, a
// kill, a power cut) is completed by finishInterruptedRestore() at the next start. Before the
// journal, what is left is the staging folder, which the next start removes. Either way the data
// are all old or all new.
//
// A database on a server is switched first, through its service manager: it is closed to every
// other attachment (single-user maintenance; refused while another workstation holds it, and
// then nothing changes), saved into the folder of what was replaced, and restored from the
// staged backup, which brings it back online. A restore cut short there leaves the database in
// maintenance, which the program refuses to open, until the next start restores it again.
namespace core::backup {

// The name of the manifest inside an archive.
inline constexpr auto kManifestName = "corvallo-copia.txt";
// The first line of a manifest.
inline constexpr auto kManifestMark = "Corvallo: copia di sicurezza";
// The archive path of the database (the database is saved under this name wherever it lives):
// its file, or the engine's backup of a database on a server. An archive holds one of the two.
inline constexpr auto kDatabaseEntry = "Corvallo/Database/Dazeroziza.FDB";
inline constexpr auto kDatabaseBackupEntry = "Corvallo/Database/Dazeroziza.fbk";
// The engine's backup of a server's database as it was before a restore, in the folder of what
// was replaced.
inline constexpr auto kServerKeptName = "Database sul server.fbk";

// Progress of a long step: its text and how far it has gone (value of maximum). Returning
// false asks the operation to stop (only before anything is changed).
using Progress = std::function<bool(const QString &text, qint64 value, qint64 maximum)>;

struct ManifestFile
{
    QString path;      // archive path, "Corvallo/..."
    QByteArray sha256; // lower-case hexadecimal
    qint64 size = 0;
    bool operator==(const ManifestFile &) const = default;
};

struct Manifest
{
    QString version;
    QDateTime date; // local time, to the second
    QString school;
    QList<ManifestFile> files;
    bool operator==(const Manifest &) const = default;
};

// The text of a manifest (UTF-8, one field a line; line ends in the school's name become blanks).
QByteArray manifestText(const Manifest &manifest);
// Reads a manifest; false with the reason (Italian, for the user) when it is not one.
bool parseManifest(const QByteArray &text, Manifest *manifest, QString *error);

// Why an archive path is not one a backup writes (empty text when it is): absolute paths,
// "." and ".." components, empty components, backslashes and control characters are refused,
// and so is any name besides the database, the preference files, Causali.txt and a file
// directly in Corvallo/Generici.
QString entryRefusal(const QString &path);

// The local database file of a connection line: the path of a bare path (embedded engine);
// empty for a server ("host:path"), whose files the program does not reach.
QString embeddedDatabaseFile(const QString &connectionLine);

// The files a backup of the data root holds, as archive path and file path: the database (the
// file given), then filid.orp, marid.orp, Causali.txt and the files of Corvallo/Generici that
// exist. Links and folders inside Generici are left out; files of Generici whose names an archive
// may not hold (backslashes, control characters) go into unsaved, by file name.
struct SourceFile
{
    QString archivePath;
    QString filePath;
};
QList<SourceFile> backupSources(const DataPaths &paths, const QString &databaseFile,
                                QStringList *unsaved = nullptr,
                                const QString &databaseEntry = QLatin1String(kDatabaseEntry));

// Writes the archive from files as they stand (the database file given must not be in use).
// The archive is written beside its target and renamed into place once complete.
bool writeArchive(const QString &archivePath, const QList<SourceFile> &sources,
                  const QString &version, const QString &school, const QDateTime &date,
                  QString *error, const Progress &progress = {});

// The backup of the running program: detaches the local database of dm (closing t_ente), copies
// its file, attaches again, then writes the archive of that copy and of the other files. A
// database on a server (connection names one) is saved by its service manager instead, while
// dm stays attached. The program is attached again even when the archive fails. unsaved
// receives the files of Generici left out for their names (see backupSources()).
bool makeBackup(Tdm &dm, const DataPaths &paths, const ConnectionFile &connection,
                const QString &school, const QString &archivePath, QString *error,
                const Progress &progress = {}, QStringList *unsaved = nullptr);

// A checked archive, unpacked into the staging folder.
struct Staged
{
    DataPaths paths{QString()};
    Manifest manifest;
    QString databaseRelative; // the database file, relative to radice + "Corvallo/"; empty
                              // for a database on a server
    ConnectionFile connection; // the database the restore replaces
    // What the restore replaces, for the question: the files in use now, as the user knows
    // them (paths shown natively).
    QStringList replaced;
};

// Where a data root keeps what a restore is working on.
QString stagingFolder(const DataPaths &paths);
QString journalFile(const DataPaths &paths);

// Checks the archive and unpacks it into the staging folder: the manifest, every entry's name,
// kind, size and checksum, the set of files, and that a copy of the database opens and holds
// table ente. The manifest must come first: no entry it does not list is unpacked, none beyond
// the size it records, and nothing at all unless the disk has room for the files it lists and
// one more copy of the database. The staging folder must be on the device of the data it
// replaces, so that every move of the switch is a rename. connection names the database in use:
// a local file (which must be below radice + "Corvallo/") or a database on a server. The
// database of the archive is made into the kind the switch puts in place (a file, or the
// engine's backup for a server) by the embedded engine, which thereby checks it. On refusal
// returns false with the reason and leaves nothing behind.
bool stageRestore(const QString &archivePath, const DataPaths &paths,
                  const ConnectionFile &connection, Staged *staged, QString *error,
                  const Progress &progress = {});

// Forgets a staged restore (the user said no).
void discardStaged(const DataPaths &paths);

// Switches the staged files in, as described above; the database must not be in use by this
// program. step is told "journal" once the journal is written, "server" once the restore of a
// server's database has sent half of the backup, kServerKeptName once the server has restored
// it, and then the path of every item switched. keptFolder receives the folder that holds what was
// replaced (empty when nothing was). Unchanged: the journal could not be written, or the
// server's database could not be taken (in use elsewhere, server out of reach); the staged
// files are gone and the data are as they were. Interrupted: the switch stopped after the
// journal; the data are part old, part new, and only the next start
// (finishInterruptedRestore()) makes them whole.
enum class Switched { Done, Unchanged, Interrupted };
Switched switchRestore(const Staged &staged, QString *keptFolder, QString *error,
                       const std::function<void(const QString &step)> &step = {});

// At start, before the database is attached: completes a restore whose journal is there, or
// removes a staging folder left without one. Abandoned: the restore had not changed anything
// yet and cannot go on (the server's database is in use elsewhere); it is forgotten, and error
// says so.
enum class Pending { None, Completed, Discarded, Abandoned, Failed };
Pending finishInterruptedRestore(const DataPaths &paths, QString *error);

} // namespace core::backup
