/*
 * Makes and restores zip backups of the data folder with libarchive. The manifest entry comes
 * first and lists each file with its SHA-256 and size. It is followed by the database (a raw file,
 * or the engine's backup for a server database), the two preference files, Causali.txt and the
 * Generici lists. A restore has two parts: stageRestore unpacks and checks everything into a
 * staging folder without touching live data, then switchRestore writes a journal and rolls
 * forward. Rolling forward restores a server database first, then renames each live item into a
 * kept folder and each staged one into place. Because every move is a rename recognised on a
 * rerun, finishInterruptedRestore repeats the same roll-forward at the next start after a cut.
 */
#include "core/backup.h"

#include "core/Fdm.h"
#include "core/commandline.h"
#include "core/preffiles.h"
#include "data/connection.h"
#include "data/fbservice.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace core::backup {

namespace {

// 65536-byte chunks for reading and writing entries, also used as the block size when libarchive
// opens an archive.
constexpr qint64 kChunk = 1 << 16;
// A manifest above 1048576 bytes is refused while it is read.
constexpr qint64 kMaxManifest = 1 << 20;
// No office's data come near this; a larger entry is taken for a forged archive.
constexpr qint64 kMaxEntry = qint64(8) << 30;

// Every entry except the manifest lives under the first prefix. name.mid(kCorvallo.size()) strips
// it to get the path inside the data folder. A list file lives under the second prefix.
const QString kCorvallo = QStringLiteral("Corvallo/");
const QString kGenerici = QStringLiteral("Corvallo/Generici/");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString corvalloFolder(const DataPaths &paths)
{
    return paths.path(QStringLiteral("Corvallo/"));
}

// The fixed files of a backup besides the database, relative to radice.
const QStringList &fixedFiles()
{
    // These paths are relative to the data root and are also the archive entry names.
    static const QStringList files = {QStringLiteral("Corvallo/Sys/filid.orp"),
                                      QStringLiteral("Corvallo/Sys/marid.orp"),
                                      QStringLiteral("Corvallo/Causali.txt")};
    return files;
}

// The two names the database may have in an archive: kDatabaseEntry for a raw file,
// kDatabaseBackupEntry for the engine's backup.
bool isDatabaseEntry(const QString &path)
{
    return path == QLatin1String(kDatabaseEntry) || path == QLatin1String(kDatabaseBackupEntry);
}

// These are the characters manifestText turns into spaces. A name holding any of them would not
// survive the line-based manifest unchanged, so entryRefusal rejects it.
bool hasControl(const QString &text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// flush pushes Qt's buffer to the descriptor, and fsync then waits until the kernel has written it
// to the disk. Both must succeed.
bool syncFile(QFileDevice &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

void syncFolder(const QString &folder)
{
    QFile dir(folder);
    // A folder opens read-only on Linux; a failure only costs durability on a power cut.
    if (dir.open(QIODevice::ReadOnly))
        ::fsync(dir.handle());
}

// The system's reason for a failed call, with what to do when the disk is full.
QString systemReason(int code)
{
    // For example a full disk (ENOSPC) or an exceeded quota gives the system text followed by a
    // hint to free space.
    QString reason = qt_error_string(code);
    if (code == ENOSPC || code == EDQUOT)
        reason += QStringLiteral(" (liberare spazio sul disco)");
    return reason;
}

// Moves a file or folder by a rename of the system, never by copying: a move across devices
// fails instead. An existing target is never replaced.
bool moveItem(const QString &from, const QString &to, QString *reason)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel fail with EEXIST instead of overwriting, in a single step.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    int code = errno;
    // File systems without the flag (some network shares): the target was checked absent.
    if ((code == EINVAL || code == ENOSYS) && !QFileInfo(to).isSymLink()
        && !QFileInfo::exists(to)) {
        if (::rename(source.constData(), target.constData()) == 0)
            return true;
        code = errno;
    }
    *reason = systemReason(code);
    return false;
}

bool makeFolder(const QString &folder, QString *reason)
{
    // errno is cleared first, so a failure that sets no errno is reported with the folder name
    // only.
    errno = 0;
    if (QDir().mkpath(folder))
        return true;
    const int code = errno;
    *reason = QStringLiteral("la cartella %1 non si può creare")
                  .arg(QDir::toNativeSeparators(folder));
    if (code != 0)
        *reason += QStringLiteral(" (%1)").arg(systemReason(code));
    return false;
}

// The device of a path (following links), or -1 when it cannot be read.
qint64 deviceOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_dev);
}

// Owns a libarchive read handle and frees it when the reader leaves scope, so every early return
// releases it.
class ArchiveReader
{
public:
    ArchiveReader() : a(archive_read_new()) {}
    ~ArchiveReader() { archive_read_free(a); }
    struct archive *a;
};

// Owns a libarchive write handle and frees it when the writer leaves scope.
class ArchiveWriter
{
public:
    ArchiveWriter() : a(archive_write_new()) {}
    ~ArchiveWriter() { archive_write_free(a); }
    struct archive *a;
};

// When libarchive has no message, the text "errore sconosciuto" is returned.
QString archiveError(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("errore sconosciuto");
}

// Links and plain files are removed themselves, never followed. A folder is removed with its
// contents, and a missing path counts as removed.
bool removeAll(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    return true;
}

// A dangling link counts as present, since exists() follows links and would report it missing.
bool present(const QString &path)
{
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

QString staged(const DataPaths &paths, const QString &relative)
{
    return stagingFolder(paths) + QLatin1Char('/') + relative;
}

// The items a restore switches, relative to radice + "Corvallo/": the database, the two
// preference files, Causali.txt and the folder Generici as a whole.
// The database of a server is no item: the switch restores it through the server first.
QStringList switchItems(const QString &databaseRelative)
{
    // For a local database at Dati/x.fdb, the list is Dati/x.fdb followed by the four fixed items.
    // For a server database the relative path is empty and only the four fixed items remain.
    // rollForward handles them in this order.
    QStringList items{QStringLiteral("Sys/filid.orp"), QStringLiteral("Sys/marid.orp"),
                      QStringLiteral("Causali.txt"), QStringLiteral("Generici")};
    if (!databaseRelative.isEmpty())
        items.prepend(databaseRelative);
    return items;
}

// In the staging folder, beside the items: the engine's backup that the switch sends to a
// server, and the file of an archive's database while it is made into that backup.
const QString kStagedBackup = QStringLiteral("Database.fbk");
// The raw database of an archive is unpacked under this name when the database is on a server. It
// is then turned into kStagedBackup and removed.
const QString kStagedServerFile = QStringLiteral("Database.fdb");

// The journal: a mark, the kept folder, the connection line of a database on a server, then one
// line per item, "+" when the archive has it.
constexpr auto kJournalMark = "Corvallo: ripristino in corso";

// In-memory form of the journal file. rollForward follows the items in their stored order.
struct Journal
{
    QString kept; // folder name inside Corvallo
    QString server; // connection line of the server's database, empty for a local one
    // Each item is a path relative to the data folder, with true when the staging folder held it
    // when the journal was written.
    QList<QPair<QString, bool>> items;
};

// For example, a kept folder K with no server, Causali.txt staged and Generici absent gives four
// lines: the mark, "copia: K", "+ Causali.txt" and "- Generici".
QByteArray journalText(const Journal &journal)
{
    QByteArray text = QByteArray(kJournalMark) + '\n';
    text += "copia: " + journal.kept.toUtf8() + '\n';
    if (!journal.server.isEmpty())
        text += "server: " + journal.server.toUtf8() + '\n';
    for (const auto &[item, has] : journal.items)
        text += QByteArray(has ? "+ " : "- ") + item.toUtf8() + '\n';
    return text;
}

bool parseJournal(const QByteArray &text, Journal *journal)
{
    // split leaves an empty last element after the final newline, which the item loop skips.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines[0] != kJournalMark || !lines[1].startsWith("copia: "))
        return false;
    journal->kept = QString::fromUtf8(lines[1].mid(7));
    // The kept folder must be a single non-empty name inside the data folder, so a slash is
    // refused.
    if (journal->kept.isEmpty() || journal->kept.contains(QLatin1Char('/')))
        return false;
    int first = 2;
    // The server line is optional and recognised only as the third line. An empty value after the
    // prefix is refused.
    if (lines[2].startsWith("server: ")) {
        journal->server = QString::fromUtf8(lines[2].mid(8));
        if (journal->server.isEmpty())
            return false;
        first = 3;
    }
    for (int i = first; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty())
            continue;
        if (line.size() < 3 || (line[0] != '+' && line[0] != '-') || line[1] != ' ')
            return false;
        const QString item = QString::fromUtf8(line.mid(2));
        // An item that is absolute or contains a .. part is refused, so no journal can make the
        // roll-forward move paths outside the data folder.
        if (item.isEmpty() || item.startsWith(QLatin1Char('/')) || item.split(u'/').contains(QStringLiteral("..")))
            return false;
        journal->items.append({item, line[0] == '+'});
    }
    // A journal with no items is refused too.
    return !journal->items.isEmpty();
}

// Drops a restore that changed nothing: its journal, its staging folder and a kept folder that
// holds nothing complete.
void forget(const DataPaths &paths, const Journal &journal)
{
    // The journal goes first and its folder is synced. A cut after this point leaves no journal,
    // and the next start treats the staging folder as a leftover to drop.
    QFile::remove(journalFile(paths));
    syncFolder(corvalloFolder(paths));
    removeAll(stagingFolder(paths));
    QDir(corvalloFolder(paths) + journal.kept).removeRecursively();
}

QDateTime toTheSecond(QDateTime time)
{
    // Drops the milliseconds, so the manifest's ISO date and each entry's whole-second mtime
    // agree.
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    return time;
}

// Writes the engine's backup of the database of a connection (on a server, or a file for the
// embedded engine) into file, created anew; false with the reason, and no file. An empty reason
// means progress asked to stop.
bool saveDatabaseBackup(const ConnectionFile &connection, const QString &file, QString *error,
                        const Progress &progress, const QString &step)
{
    // NewOnly makes the open fail when the file already exists, so an old file is never
    // overwritten.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("impossibile scrivere %1: %2").arg(native(file), out.errorString());
        return false;
    }
    qint64 written = 0;
    QString writeError;
    // The engine streams the backup through the writer callback. A false answer from the callback
    // stops the transfer.
    const bool saved = data::fbservice::backup(
        data::fbservice::targetOf(connection.line, connection.user, connection.password),
        data::fbservice::databaseOf(connection.line),
        [&](const char *bytes, qint64 size) {
            if (out.write(bytes, size) != size) {
                writeError = QStringLiteral("impossibile scrivere %1: %2")
                                 .arg(native(file), out.errorString());
                return false;
            }
            written += size;
            // progress gets a total of 0, since the final size is not known while streaming. A
            // false answer from it stops the backup.
            return !progress || progress(step, written, 0);
        },
        error, [&] { return !progress || progress(step, written, 0); });
    // A failed write takes precedence over the engine's message.
    if (!writeError.isEmpty())
        *error = writeError;
    // A finished backup is synced before it is accepted. If syncing fails, the file is removed so
    // no incomplete backup remains.
    if (saved && !syncFile(out)) {
        *error = QStringLiteral("impossibile scrivere %1: %2").arg(native(file), out.errorString());
        out.close();
        QFile::remove(file);
        return false;
    }
    out.close();
    // A failed or stopped backup leaves no file behind.
    if (!saved)
        QFile::remove(file);
    return saved;
}

// Restores the engine's backup in backupFile into database through target's service manager;
// started() is told once the engine has taken more than the first startAfter bytes.
bool restoreBackupFile(const data::fbservice::Target &target, const QString &database,
                       const QString &backupFile, QString *error, qint64 startAfter = 0,
                       const std::function<void()> &started = {})
{
    QFile in(backupFile);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("impossibile leggere %1: %2").arg(native(backupFile), in.errorString());
        return false;
    }
    bool told = false;
    return data::fbservice::restore(target, database,
                                    [&](char *bytes, qint64 max) {
                                        // started fires once, on the first read that begins after
                                        // the file position has passed startAfter. For example, a
                                        // 100 MB backup with startAfter of 50 MB fires on the
                                        // first read starting beyond 50 MB.
                                        if (!told && started && in.pos() > startAfter) {
                                            told = true;
                                            started();
                                        }
                                        return in.read(bytes, max);
                                    },
                                    error);
}

// Restores a server's database from the staged backup, after saving it into the kept folder:
// the first step of a switch, since it is the one the server may refuse. Untouched: the server's
// database could not be taken or was put back as it was, and nothing at all has changed.
// resumed tells a switch taken up again at start (after one cut short) from a first one.
//
// The state of the server's database tells how far a switch went: online without the kept copy,
// not begun (or given back); in single-user maintenance, closed by the switch (its copy being
// taken, or its restore under way or cut short); online again with the kept copy, restored.
enum class Rolled { Done, Untouched, Failed };

Rolled switchServerDatabase(const DataPaths &paths, const Journal &journal,
                            const ConnectionFile &credentials, bool resumed, QString *error,
                            const std::function<void(const QString &step)> &step)
{
    using data::fbservice::Mode;
    // The staged backup is removed only after a successful restore, so its absence means this step
    // is already done.
    const QString backupFile = staged(paths, kStagedBackup);
    if (!present(backupFile))
        return Rolled::Done; // restored before the switch was cut short
    const data::fbservice::Target target =
        data::fbservice::targetOf(journal.server, credentials.user, credentials.password);
    const QString database = data::fbservice::databaseOf(journal.server);
    const QString keptFolder = corvalloFolder(paths) + journal.kept;
    const QString keptFile = keptFolder + QLatin1Char('/') + QLatin1String(kServerKeptName);
    // A server that cannot be reached while its database may be closed ends the run as Failed. The
    // journal stays, and the next start resumes the switch.
    const auto unreachable = [&](const QString &why) {
        *error = QStringLiteral("Ripristino interrotto: il server non risponde per il database %1: "
                                "%2. Verificare che il server sia acceso e raggiungibile, poi "
                                "riavviare il programma su questo computer, che completa il "
                                "ripristino.")
                     .arg(journal.server, why);
        return Rolled::Failed;
    };
    QString why;
    if (!present(keptFile)) {
        // Nothing of the database has changed yet: it is closed to everybody else (or was so
        // by a switch cut short before its copy was complete), then saved as it is.
        const Mode closed = data::fbservice::shutDown(target, database, &why);
        // On a first run, a failure to close means nothing has changed, so the switch is
        // abandoned. On a resumed run the database may have been closed by the switch that was cut
        // short, so the failure is treated as unreachable instead. InUse always abandons.
        if (closed == Mode::InUse || (closed == Mode::Failed && !resumed)) {
            *error = closed == Mode::InUse
                         ? QStringLiteral("il database %1 sul server è aperto su altre "
                                          "postazioni: chiudere il programma su ognuna e "
                                          "riprovare (%2)")
                               .arg(journal.server, why)
                         : QStringLiteral("il database %1 sul server non può essere chiuso per "
                                          "il ripristino: %2. Verificare che il server sia "
                                          "acceso e raggiungibile e che l'utente del file di "
                                          "connessione sia l'amministratore (SYSDBA) o il "
                                          "proprietario del database")
                               .arg(journal.server, why);
            return Rolled::Untouched;
        }
        if (closed == Mode::Failed)
            return unreachable(why); // it may be closed by the switch cut short
        // The kept copy is written under a temporary name and then renamed. keptFile therefore
        // exists only when complete, and its presence is what a rerun tests.
        const QString partial = keptFile + QStringLiteral(".parziale");
        QString reason;
        // A partial file left by a cut run is dropped first, since saveDatabaseBackup opens with
        // NewOnly.
        QFile::remove(partial);
        if (!makeFolder(keptFolder, &reason)
            || !saveDatabaseBackup({journal.server, credentials.user, credentials.password},
                                   partial, &reason, {}, {})
            || !moveItem(partial, keptFile, &reason)) {
            QFile::remove(partial);
            QString ignored;
            // After a failed save the database is brought back online. If even that fails it may
            // stay closed, so the journal is kept for the next start.
            if (data::fbservice::bringOnline(target, database, &ignored) == Mode::Failed)
                return unreachable(reason);
            *error = QStringLiteral("il database %1 sul server non può essere salvato prima del "
                                    "ripristino: %2")
                         .arg(journal.server, reason);
            return Rolled::Untouched;
        }
        // Syncing both folders makes the kept file's name durable before the restore begins.
        syncFolder(keptFolder);
        syncFolder(corvalloFolder(paths));
    } else {
        // Online again, the database was restored before the switch was cut short; closed, its
        // restore is still to be made (again).
        const Mode closed = data::fbservice::shutDown(target, database, &why);
        if (closed == Mode::Failed)
            return unreachable(why);
        // AlreadySo means the database is still closed: control falls through and the restore runs
        // again. Changed means it was online and this call has just closed it: it is brought back
        // online. In both of those non-AlreadySo cases the restore had already happened, so only
        // the staged backup is dropped.
        if (closed != Mode::AlreadySo) {
            if (closed == Mode::Changed
                && data::fbservice::bringOnline(target, database, &why) == Mode::Failed)
                return unreachable(why);
            QFile::remove(backupFile);
            syncFolder(stagingFolder(paths));
            return Rolled::Done;
        }
    }
    // Told once the server has taken half of the backup, well into replacing the database.
    const qint64 half = QFileInfo(backupFile).size() / 2;
    if (!restoreBackupFile(target, database, backupFile, &why, half,
                           [&step] {
                               if (step)
                                   step(QStringLiteral("server"));
                           })) {
        // A restore the server refuses would be refused again at every start: the database goes
        // back as it was, when the server takes that.
        QString back;
        // The kept copy is restored through the same server. If that succeeds the database is as
        // it was, and the switch ends as Untouched.
        if (restoreBackupFile(target, database, keptFile, &back)) {
            *error = QStringLiteral("il server non ha ripristinato il database %1 (%2); il "
                                    "database è stato rimesso com'era")
                         .arg(journal.server, why);
            return Rolled::Untouched;
        }
        *error = QStringLiteral("Ripristino interrotto: il server non ha ripristinato il database "
                                "%1: %2. Il database resta chiuso (in manutenzione) finché il "
                                "programma, riavviato su questo computer, non completa il "
                                "ripristino.")
                     .arg(journal.server, why);
        return Rolled::Failed;
    }
    // The step is told the kept name once the server's database is in place.
    if (step)
        step(QLatin1String(kServerKeptName));
    // Dropping the staged backup marks the server step as done for any rerun.
    QFile::remove(backupFile);
    syncFolder(stagingFolder(paths));
    return Rolled::Done;
}

// Restores the server's database, if any, then moves every item of the journal into place;
// safe to run again after it was cut short at any point, since each step is a rename (or a
// restore) whose result the next run recognises.
Rolled rollForward(const DataPaths &paths, const Journal &journal,
                   const ConnectionFile &credentials, bool resumed, QString *error,
                   const std::function<void(const QString &step)> &step)
{
    const QString corvallo = corvalloFolder(paths);
    const QString kept = corvallo + journal.kept + QLatin1Char('/');
    if (!journal.server.isEmpty()) {
        const Rolled server =
            switchServerDatabase(paths, journal, credentials, resumed, error, step);
        if (server != Rolled::Done)
            return server;
    }
    for (const auto &[item, has] : journal.items) {
        const QString target = corvallo + item;
        const QString newOne = staged(paths, item);
        const QString oldOne = kept + item;
        // newWaiting: the archive had this item and its staged copy has not been moved in yet.
        const bool newWaiting = has && present(newOne);
        // The live item is moved aside when a new one waits for its place. It is also moved aside
        // when the archive lacks the item and no kept copy exists yet. A kept copy that is already
        // there, with nothing waiting, means the item was moved aside before a cut.
        if (present(target) && (newWaiting || (!has && !present(oldOne)))) {
            // The moves here never leave the live item, its kept copy and a waiting new one all
            // present at once, so that state is left to the user.
            if (present(oldOne)) {
                *error = QStringLiteral("Ripristino interrotto: %1 esiste già. Spostarlo altrove "
                                        "e riavviare il programma.")
                             .arg(native(oldOne));
                return Rolled::Failed;
            }
            QString reason;
            // Parent folders inside the kept folder are made as needed, e.g. Sys for
            // Sys/filid.orp.
            if (!makeFolder(QFileInfo(oldOne).path(), &reason)
                || !moveItem(target, oldOne, &reason)) {
                *error = QStringLiteral("Ripristino interrotto: impossibile spostare %1 in %2: %3.")
                             .arg(native(target), native(oldOne), reason);
                return Rolled::Failed;
            }
        }
        // If a cut came between the two moves, the live item is absent and only this move remains.
        if (newWaiting) {
            QString reason;
            if (!makeFolder(QFileInfo(target).path(), &reason)
                || !moveItem(newOne, target, &reason)) {
                *error = QStringLiteral("Ripristino interrotto: impossibile mettere %1 al posto "
                                        "di %2: %3.")
                             .arg(native(newOne), native(target), reason);
                return Rolled::Failed;
            }
            // Syncing the target's folder makes the rename durable before the next item is
            // handled.
            syncFolder(QFileInfo(target).path());
        }
        if (step)
            step(item);
    }
    // The journal goes only after every item. Any earlier cut reruns the whole loop, whose tests
    // turn items already done into no-ops.
    QFile::remove(journalFile(paths));
    syncFolder(corvallo);
    removeAll(stagingFolder(paths));
    return Rolled::Done;
}

// Whether the database file opens and holds table ente (the file is attached, so its header
// changes).
bool holdsEnte(const QString &file, QString *error)
{
    // The serial gives each check connection a distinct name within the process.
    static std::atomic<int> serial{0};
    bool ok = false;
    data::Connection connection(QStringLiteral("backup.check.%1").arg(++serial));
    if (connection.openFirebird(file)) {
        QSqlQuery query(connection.database());
        // count(*) returns one row even for an empty table, so the check fails only when the query
        // itself fails, e.g. when ente is missing.
        ok = query.exec(QStringLiteral("select count(*) from ente")) && query.next();
        query.finish();
    }
    if (!ok)
        *error = QStringLiteral("Il database della copia non si apre o non è quello di "
                                "Corvallo: %1")
                     .arg(connection.lastError().isEmpty()
                              ? QStringLiteral("manca la tabella ente.")
                              : connection.lastError());
    connection.close();
    return ok;
}

// The database of an archive, made into what the switch puts in place, and checked on the way by
// the embedded engine: a file restored from the engine's backup (local installation), or the
// engine's backup of the file (server).
bool convertStagedDatabase(const QString &from, const QString &to, bool toBackup, QString *error)
{
    QString why;
    if (toBackup) {
        // A bare path: the embedded engine of this process saves it.
        if (saveDatabaseBackup({from, {}, {}}, to, &why, {}, {}))
            return true;
    } else if (!QDir().mkpath(QFileInfo(to).path())) {
        why = QStringLiteral("la cartella %1 non si può creare").arg(native(QFileInfo(to).path()));
    } else if (restoreBackupFile({}, to, from, &why)) {
        return holdsEnte(to, error);
    }
    *error = QStringLiteral("Il database della copia non si può ripristinare: %1").arg(why);
    return false;
}

// Whether a copy of the database opens and holds table ente.
bool databaseOpens(const QString &file, QString *error)
{
    // The test runs on a copy in a temporary folder beside the file, since opening the file
    // changes its header. The folder and the copy are removed when dir leaves scope.
    QTemporaryDir dir(QFileInfo(file).path() + QStringLiteral("/.prova-XXXXXX"));
    const QString copy = dir.path() + QStringLiteral("/prova.fdb");
    if (!dir.isValid() || !QFile::copy(file, copy)) {
        *error = QStringLiteral("Impossibile preparare la prova del database della copia.");
        return false;
    }
    return holdsEnte(copy, error);
}

} // namespace

QByteArray manifestText(const Manifest &manifest)
{
    // Control characters and line or paragraph separators become spaces, so each value stays on
    // its own line.
    auto clean = [](QString text) {
        for (QChar &c : text) {
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        }
        return text.toUtf8();
    };
    QByteArray text = QByteArray(kManifestMark) + '\n';
    text += "formato: 1\n";
    text += "versione: " + clean(manifest.version) + '\n';
    text += "data: " + manifest.date.toString(Qt::ISODate).toUtf8() + '\n';
    text += "scuola: " + clean(manifest.school) + '\n';
    // Each line is "file: ", 64 hex digits, the size and the path. The path comes last so spaces
    // inside it survive; e.g. a 1024-byte Causali.txt gives its hash, 1024 and its path.
    for (const ManifestFile &file : manifest.files)
        text += "file: " + file.sha256 + ' ' + QByteArray::number(file.size) + ' '
                + clean(file.path) + '\n';
    return text;
}

bool parseManifest(const QByteArray &text, Manifest *manifest, QString *error)
{
    const auto refuse = [error](const QString &why) {
        *error = QStringLiteral("L'indice della copia (%1) non è valido: %2")
                     .arg(QLatin1String(kManifestName), why);
        return false;
    };
    QList<QByteArray> lines = text.split('\n');
    // A trailing newline leaves an empty last line, which is dropped. Any other empty line has no
    // ": " and is refused.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines[0] != kManifestMark)
        return refuse(QStringLiteral("non è una copia di sicurezza di Corvallo."));
    Manifest read;
    bool format = false;
    bool dated = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        // The key ends at the first ": ", so a value may itself contain ": ".
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0)
            return refuse(QStringLiteral("riga %1 senza nome.").arg(i + 1));
        const QString key = line.left(colon);
        const QString value = line.mid(colon + 2);
        // Only format 1 is accepted. Keys other than the five named here are ignored.
        if (key == QLatin1String("formato")) {
            if (value != QLatin1String("1"))
                return refuse(QStringLiteral("formato %1 sconosciuto: la copia viene da una "
                                             "versione più recente del programma.")
                                  .arg(value));
            format = true;
        } else if (key == QLatin1String("versione")) {
            read.version = value;
        } else if (key == QLatin1String("data")) {
            read.date = QDateTime::fromString(value, Qt::ISODate);
            dated = read.date.isValid();
        } else if (key == QLatin1String("scuola")) {
            read.school = value;
        } else if (key == QLatin1String("file")) {
            // The size is parts[1]. The path is everything after the second space, taken with
            // section so that spaces inside it are kept.
            const QStringList parts = value.split(QLatin1Char(' '));
            static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
            bool sized = false;
            const qint64 size = parts.size() >= 3 ? parts[1].toLongLong(&sized) : -1;
            // The hash must be exactly 64 lowercase hex digits, as toHex writes it, and the size a
            // non-negative integer.
            if (parts.size() < 3 || !hex.match(parts[0]).hasMatch() || !sized || size < 0)
                return refuse(QStringLiteral("riga %1 non descrive un file.").arg(i + 1));
            ManifestFile file{value.section(QLatin1Char(' '), 2), parts[0].toLatin1(), size};
            // Each path must pass the same rules as an archive entry and appear only once.
            if (const QString why = entryRefusal(file.path); !why.isEmpty())
                return refuse(why);
            for (const ManifestFile &other : read.files) {
                if (other.path == file.path)
                    return refuse(QStringLiteral("%1 compare due volte.").arg(file.path));
            }
            read.files.append(file);
        }
    }
    if (!format)
        return refuse(QStringLiteral("manca il formato."));
    if (!dated)
        return refuse(QStringLiteral("manca la data."));
    // Exactly one database entry, either raw or backup, is required. *manifest is written only
    // after every check has passed.
    const auto databases = std::count_if(read.files.cbegin(), read.files.cend(),
                                         [](const ManifestFile &file) {
                                             return isDatabaseEntry(file.path);
                                         });
    if (databases == 0)
        return refuse(QStringLiteral("manca il database."));
    if (databases > 1)
        return refuse(QStringLiteral("contiene due database."));
    *manifest = read;
    return true;
}

QString entryRefusal(const QString &path)
{
    const auto refused = [&path](const QString &why) {
        return QStringLiteral("il nome \"%1\" %2").arg(path, why);
    };
    if (path.isEmpty())
        return QStringLiteral("un file della copia non ha nome.");
    // For example "/etc/x" is absolute, and so is "C:x", since a colon as second character is
    // taken as a drive letter.
    if (path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path[1] == QLatin1Char(':')))
        return refused(QStringLiteral("è un percorso assoluto."));
    if (path.contains(QLatin1Char('\\')) || hasControl(path))
        return refused(QStringLiteral("contiene caratteri non ammessi."));
    const QStringList parts = path.split(QLatin1Char('/'));
    // Empty parts catch doubled or trailing slashes, as in "a//b" or "a/". "." and ".." parts are
    // refused too.
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return refused(QStringLiteral("esce dalla cartella dei dati."));
    }
    if (isDatabaseEntry(path) || fixedFiles().contains(path))
        return {};
    // A Generici entry has exactly three parts, the prefix's two plus a file name, so subfolders
    // are refused.
    if (path.startsWith(kGenerici) && parts.size() == 3)
        return {};
    return refused(QStringLiteral("non è un file che una copia di sicurezza contiene."));
}

QString embeddedDatabaseFile(const QString &connectionLine)
{
    const QString line = connectionLine.trimmed();
    // A line that names a Firebird server gives an empty result; otherwise the trimmed line itself
    // is the local file path.
    if (line.isEmpty() || !data::Connection::firebirdServer(line).isEmpty())
        return {};
    return line;
}

QList<SourceFile> backupSources(const DataPaths &paths, const QString &databaseFile,
                                QStringList *unsaved, const QString &databaseEntry)
{
    // The database comes first, under the entry name the caller chooses.
    QList<SourceFile> sources{{databaseEntry, databaseFile}};
    for (const QString &file : fixedFiles()) {
        const QFileInfo info(paths.path(file));
        // Missing fixed files are left out, and links are never followed.
        if (info.isFile() && !info.isSymLink())
            sources.append({file, info.filePath()});
    }
    const QDir generici(paths.path(QStringLiteral("Corvallo/Generici")));
    // Hidden files are included and links excluded. Sorting by name keeps the order of entries
    // stable between archives.
    const QFileInfoList lists =
        generici.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : lists) {
        const QString archivePath = kGenerici + info.fileName();
        // A file whose name a restore would refuse goes to unsaved instead of the archive, so that
        // every archive written here passes entryRefusal.
        if (entryRefusal(archivePath).isEmpty())
            sources.append({archivePath, info.filePath()});
        else if (unsaved)
            unsaved->append(info.fileName());
    }
    return sources;
}

bool writeArchive(const QString &archivePath, const QList<SourceFile> &sources,
                  const QString &version, const QString &school, const QDateTime &date,
                  QString *error, const Progress &progress)
{
    // Checksums first: the manifest comes first in the archive.
    Manifest manifest{version, date, school, {}};
    // total is the sum of all sizes and the denominator for progress.
    qint64 total = 0;
    for (const SourceFile &source : sources) {
        QFile file(source.filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Impossibile leggere %1: %2")
                         .arg(native(source.filePath), file.errorString());
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The whole file is read for its hash. The size taken now is compared when the file is
        // read again below.
        if (!hash.addData(&file)) {
            *error = QStringLiteral("Impossibile leggere %1.").arg(native(source.filePath));
            return false;
        }
        manifest.files.append({source.archivePath, hash.result().toHex(), file.size()});
        total += file.size();
    }

    // QSaveFile writes to a temporary file and replaces archivePath only on commit. A failed or
    // cancelled run therefore leaves any earlier archive at that path intact.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Impossibile scrivere %1: %2")
                     .arg(native(archivePath), out.errorString());
        return false;
    }
    ArchiveWriter writer;
    archive_write_set_format_zip(writer.a);
    archive_write_zip_set_compression_deflate(writer.a);
    archive_write_set_bytes_in_last_block(writer.a, 1); // no padding after the archive
    struct Sink
    {
        QSaveFile *file;
    } sink{&out};
    // libarchive hands each block to this callback. It returns what QSaveFile wrote, or -1 on a
    // write error, which libarchive takes as a failure.
    const auto writeCallback = [](struct archive *, void *data, const void *buffer,
                                  size_t length) -> la_ssize_t {
        auto *s = static_cast<Sink *>(data);
        return s->file->write(static_cast<const char *>(buffer), qint64(length));
    };
    if (archive_write_open(writer.a, &sink, nullptr, writeCallback, nullptr) != ARCHIVE_OK) {
        *error = QStringLiteral("Impossibile scrivere %1: %2")
                     .arg(native(archivePath), archiveError(writer.a));
        return false;
    }
    const auto addEntry = [&](const QString &name, qint64 size) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        // Names are stored as UTF-8. Every entry is a regular file with mode 0644, its known size,
        // and the backup date as its mtime.
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_mtime(entry.get(), date.toSecsSinceEpoch(), 0);
        return archive_write_header(writer.a, entry.get()) == ARCHIVE_OK;
    };
    const auto failed = [&]() {
        *error = QStringLiteral("Impossibile scrivere %1: %2")
                     .arg(native(archivePath), archiveError(writer.a));
        out.cancelWriting();
        return false;
    };
    // The manifest is written first, and stageRestore refuses any archive whose first entry is
    // something else.
    const QByteArray index = manifestText(manifest);
    if (!addEntry(QLatin1String(kManifestName), index.size())
        || archive_write_data(writer.a, index.constData(), size_t(index.size())) != index.size())
        return failed();
    qint64 done = 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        QFile file(sources[i].filePath);
        // The size is compared with the one hashed above; a file whose size changed in between
        // stops the copy.
        if (!file.open(QIODevice::ReadOnly) || file.size() != manifest.files[i].size) {
            *error = QStringLiteral("%1 è cambiato durante la copia: riprovare.")
                         .arg(native(sources[i].filePath));
            out.cancelWriting();
            return false;
        }
        if (!addEntry(sources[i].archivePath, file.size()))
            return failed();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (;;) {
            const qint64 n = file.read(buffer.data(), kChunk);
            if (n < 0) {
                *error = QStringLiteral("Impossibile leggere %1.").arg(native(sources[i].filePath));
                out.cancelWriting();
                return false;
            }
            if (n == 0)
                break;
            // The data is hashed again while being copied, so the bytes written must be the bytes
            // the manifest records.
            hash.addData(QByteArrayView(buffer.constData(), n));
            if (archive_write_data(writer.a, buffer.constData(), size_t(n)) != n)
                return failed();
            done += n;
            // For example, files of 10, 20 and 30 MB give a total of 60 MB. After the second
            // file's first chunk, progress reports 10 MB plus 65536 bytes.
            if (progress && !progress(QStringLiteral("Copia di %1").arg(sources[i].archivePath),
                                      done, total)) {
                *error = QStringLiteral("Copia di sicurezza annullata.");
                out.cancelWriting();
                return false;
            }
        }
        if (hash.result().toHex() != manifest.files[i].sha256) {
            *error = QStringLiteral("%1 è cambiato durante la copia: riprovare.")
                         .arg(native(sources[i].filePath));
            out.cancelWriting();
            return false;
        }
    }
    // Closing writes the zip's central directory; only after that is the file committed.
    if (archive_write_close(writer.a) != ARCHIVE_OK)
        return failed();
    if (!out.commit()) {
        *error = QStringLiteral("Impossibile scrivere %1: %2")
                     .arg(native(archivePath), out.errorString());
        return false;
    }
    return true;
}

bool makeBackup(Tdm &dm, const DataPaths &paths, const ConnectionFile &connection,
                const QString &school, const QString &archivePath, QString *error,
                const Progress &progress, QStringList *unsaved)
{
    if (connection.line.trimmed().isEmpty()) {
        *error = QStringLiteral("Il file di connessione %1 non indica il database: non c'è nulla "
                                "da salvare.")
                     .arg(native(paths.connectionFile()));
        return false;
    }
    // An empty result means the database is on a server.
    const QString databaseFile = embeddedDatabaseFile(connection.line);
    // The work folder sits beside the archive, and its contents are removed when work leaves
    // scope.
    QTemporaryDir work(QFileInfo(archivePath).absolutePath() + QStringLiteral("/.copia-XXXXXX"));
    if (!work.isValid()) {
        *error = QStringLiteral("Impossibile scrivere nella cartella %1.")
                     .arg(native(QFileInfo(archivePath).absolutePath()));
        return false;
    }
    if (databaseFile.isEmpty()) {
        // The server saves its database itself, as one transaction sees it, while every
        // workstation goes on working.
        const QString copy = work.path() + QStringLiteral("/Dazeroziza.fbk");
        QString why;
        if (!saveDatabaseBackup(connection, copy, &why, progress,
                                QStringLiteral("Copia del database dal server"))) {
            *error = why.isEmpty()
                         ? QStringLiteral("Copia di sicurezza annullata.")
                         : QStringLiteral("Il server Firebird non ha salvato il database %1: %2. "
                                          "Verificare che il server sia acceso e raggiungibile "
                                          "e che l'utente del database possa farne la copia "
                                          "(SYSDBA o il proprietario), poi riprovare.")
                               .arg(connection.line.trimmed(), why);
            return false;
        }
        return writeArchive(archivePath,
                            backupSources(paths, copy, unsaved,
                                          QLatin1String(kDatabaseBackupEntry)),
                            programVersion(), school, toTheSecond(QDateTime::currentDateTime()),
                            error, progress);
    }
    // Detach, copy, attach again: the copy is taken with no transaction open.
    const QString copy = work.path() + QStringLiteral("/Dazeroziza.FDB");
    // The dataset is closed before its connection, so no transaction is open during the copy.
    dm.t_ente.close();
    dm.db.close();
    const bool copied = QFile::copy(databaseFile, copy);
    // The connection is reopened before the copy's result is checked, so the program gets its
    // connection back even when copying failed.
    const bool attached = dm.db.reopen();
    if (!copied) {
        *error = QStringLiteral("Impossibile copiare il database %1.").arg(native(databaseFile));
        return false;
    }
    if (!attached) {
        *error = QStringLiteral("Copia del database fatta, ma il programma non riesce a "
                                "riaprirlo: %1. Chiudere e riavviare il programma.")
                     .arg(dm.db.lastError());
        return false;
    }
    // Without a fourth argument backupSources uses its default entry name, here the one for a raw
    // database file.
    return writeArchive(archivePath, backupSources(paths, copy, unsaved), programVersion(),
                        school, toTheSecond(QDateTime::currentDateTime()), error, progress);
}

QString stagingFolder(const DataPaths &paths)
{
    return paths.path(QStringLiteral("Corvallo/.ripristino"));
}

QString journalFile(const DataPaths &paths)
{
    return paths.path(QStringLiteral("Corvallo/ripristino-in-corso.txt"));
}

// Only a staging folder that no journal claims is dropped; with a journal it belongs to a switch
// in progress.
void discardStaged(const DataPaths &paths)
{
    if (!QFileInfo::exists(journalFile(paths)))
        removeAll(stagingFolder(paths));
}

bool stageRestore(const QString &archivePath, const DataPaths &paths,
                  const ConnectionFile &connection, Staged *result, QString *error,
                  const Progress &progress)
{
    const QString corvallo = corvalloFolder(paths);
    const QString databaseFile = embeddedDatabaseFile(connection.line);
    // A database on a server is restored through the server, from the engine's backup.
    const bool server = databaseFile.isEmpty();
    if (connection.line.trimmed().isEmpty()) {
        *error = QStringLiteral("Il file di connessione %1 non indica il database: il ripristino "
                                "non sa quale database sostituire.")
                     .arg(native(paths.connectionFile()));
        return false;
    }
    QString databaseRelative;
    // A local database must lie inside the data folder, since the switch renames it there. For
    // example <data>/Dati/x.fdb gives Dati/x.fdb, while a file outside gives a path starting with
    // ../ and is refused.
    if (!server) {
        const QString database = QFileInfo(databaseFile).absoluteFilePath();
        databaseRelative = QDir(corvallo).relativeFilePath(database);
        if (databaseRelative.startsWith(QLatin1String("../"))
            || QDir::isAbsolutePath(databaseRelative)) {
            *error = QStringLiteral("Il database locale %1 non è nella cartella dei dati %2: "
                                    "il ripristino non può sostituirlo.")
                         .arg(native(database), native(corvallo));
            return false;
        }
    }
    // A pending journal means a switch in progress, whose staging folder must not be replaced.
    if (QFileInfo::exists(journalFile(paths))) {
        *error = QStringLiteral("Un ripristino precedente non è terminato: chiudere e riavviare "
                                "il programma, che lo completa.");
        return false;
    }
    const QString staging = stagingFolder(paths);
    // Any leftover staging folder is dropped first, so the NewOnly opens below always create new
    // files.
    removeAll(staging);
    if (!QDir().mkpath(staging)) {
        *error = QStringLiteral("Impossibile scrivere nella cartella %1.").arg(native(corvallo));
        return false;
    }
    // Every refusal drops the staging folder, so a refused archive leaves nothing behind.
    const auto refuse = [&](const QString &why) {
        removeAll(staging);
        *error = QStringLiteral("La copia %1 non può essere ripristinata: %2 Nessun dato è stato "
                                "cambiato.")
                     .arg(native(archivePath), why);
        return false;
    };

    // Every move of the switch must be a rename: the staging folder, the folder of what is
    // replaced (inside Corvallo) and the place of every item share one device.
    const qint64 device = deviceOf(staging);
    for (const QString &item : switchItems(databaseRelative)) {
        // A folder that is moved whole must not be a mount of its own either.
        const QFileInfo itself(corvallo + item);
        const bool whole = itself.isDir() && !itself.isSymLink();
        // Walks up from the item, or from the folder itself when it is moved whole, to the nearest
        // folder that exists, never above the data folder. Only that folder is compared. For
        // example, for Sys/filid.orp with no Sys folder, the data folder itself is checked.
        for (QString folder = whole ? itself.filePath() : itself.path();
             folder.size() >= corvallo.size() - 1; folder = QFileInfo(folder).path()) {
            if (!QFileInfo::exists(folder))
                continue;
            if (deviceOf(folder) != device)
                return refuse(QStringLiteral("la cartella %1 è su un disco diverso da quello della "
                                             "cartella %2, e il ripristino non può sostituirne i "
                                             "file in modo sicuro. Riportare la cartella sullo "
                                             "stesso disco dei dati.")
                                  .arg(native(folder), native(corvallo)));
            break;
        }
    }

    ArchiveReader reader;
    archive_read_support_format_zip(reader.a);
    // The archive is read in 65536-byte blocks.
    if (archive_read_open_filename(reader.a, QFile::encodeName(archivePath).constData(), kChunk)
        != ARCHIVE_OK)
        return refuse(QStringLiteral("non è un archivio ZIP leggibile (%1).")
                          .arg(archiveError(reader.a)));
    // The archive's size is the progress total, compared against the compressed bytes read so far.
    const qint64 archiveSize = QFileInfo(archivePath).size();
    const auto damaged = [&] {
        return refuse(QStringLiteral("l'archivio è danneggiato (%1).").arg(archiveError(reader.a)));
    };
    // A staged file that cannot be written: nothing of the user's data was touched yet.
    const auto cannotWrite = [&](const QString &file, const QString &why) {
        removeAll(staging);
        *error = QStringLiteral("Impossibile scrivere %1: %2. Nessun dato è stato cambiato.")
                     .arg(native(file), why);
        return false;
    };
    // Returns true only when progress asked to stop, after removing the staging folder.
    const auto cancelled = [&](const QString &name) {
        if (!progress
            || progress(QStringLiteral("Controllo di %1").arg(name),
                        archive_filter_bytes(reader.a, -1), archiveSize))
            return false;
        removeAll(staging);
        *error = QStringLiteral("Ripristino annullato. Nessun dato è stato cambiato.");
        return true;
    };
    const QString noIndex = QStringLiteral("non è una copia di sicurezza di Corvallo (manca il suo "
                                           "indice %1 in testa all'archivio).")
                                .arg(QLatin1String(kManifestName));
    Manifest manifest;
    bool manifestSeen = false;
    QList<ManifestFile> found;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            return damaged();
        const char *utf8 = archive_entry_pathname_utf8(entry);
        if (!utf8)
            return refuse(QStringLiteral("un file della copia ha un nome illeggibile."));
        const QString name = QString::fromUtf8(utf8);
        // Only plain files are unpacked: folders, symbolic links and hard links are refused.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)
            || archive_entry_symlink(entry))
            return refuse(QStringLiteral("\"%1\" non è un file semplice.").arg(name));
        const bool isManifest = name == QLatin1String(kManifestName);
        if (isManifest && manifestSeen)
            return refuse(QStringLiteral("l'indice compare due volte."));
        if (!isManifest && !manifestSeen) {
            // A backup writes its manifest first: anything else first is another archive.
            if (const QString why = entryRefusal(name); !why.isEmpty())
                return refuse(QStringLiteral("non è una copia di sicurezza di Corvallo (%1).")
                                  .arg(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why));
            return refuse(noIndex);
        }
        if (isManifest) {
            QByteArray manifestBytes;
            for (;;) {
                const la_ssize_t n = archive_read_data(reader.a, buffer.data(), size_t(kChunk));
                if (n < 0)
                    return damaged();
                if (n == 0)
                    break;
                manifestBytes.append(buffer.constData(), n);
                // The manifest is read whole, but it is refused as soon as it passes 1048576
                // bytes.
                if (manifestBytes.size() > kMaxManifest)
                    return refuse(QStringLiteral("\"%1\" è troppo grande.").arg(name));
            }
            QString why;
            if (!parseManifest(manifestBytes, &manifest, &why))
                return refuse(why);
            manifestSeen = true;
            // Room for every file and for the copy of the database that the check opens.
            qint64 needed = 0;
            // The raw database counts twice, since it is unpacked and then copied for the test in
            // databaseOpens.
            for (const ManifestFile &file : manifest.files) {
                if (file.size > kMaxEntry)
                    return refuse(QStringLiteral("\"%1\" è troppo grande.").arg(file.path));
                needed += file.size;
                if (file.path == QLatin1String(kDatabaseEntry))
                    needed += file.size;
            }
            QStorageInfo storage(staging);
            storage.refresh();
            // When free space cannot be read, the check is skipped. Sizes are rounded up to whole
            // megabytes, e.g. 1572864 bytes shows as 2 MB.
            if (storage.isValid() && storage.bytesAvailable() >= 0
                && storage.bytesAvailable() < needed) {
                const auto megabytes = [](qint64 bytes) {
                    return QString::number((bytes + (1 << 20) - 1) >> 20);
                };
                return refuse(QStringLiteral("sul disco della cartella %1 lo spazio libero non "
                                             "basta: servono %2 MB, ce ne sono %3 MB. Liberare "
                                             "spazio sul disco e riprovare.")
                                  .arg(native(corvallo), megabytes(needed),
                                       megabytes(storage.bytesAvailable())));
            }
            if (cancelled(name))
                return false;
            continue;
        }
        // Every entry after the manifest must be listed in it and appear only once.
        const auto listed = std::find_if(manifest.files.cbegin(), manifest.files.cend(),
                                         [&name](const ManifestFile &m) { return m.path == name; });
        if (listed == manifest.files.cend()) {
            if (const QString why = entryRefusal(name); !why.isEmpty())
                return refuse(why);
            return refuse(QStringLiteral("il file %1 non è nell'indice.").arg(name));
        }
        for (const ManifestFile &seen : found) {
            if (seen.path == name)
                return refuse(QStringLiteral("\"%1\" compare due volte.").arg(name));
        }
        const QString bigger = QStringLiteral("il file %1 è più grande di quanto dice l'indice "
                                              "della copia.")
                                   .arg(name);
        // A size set in the entry header is checked before anything is written. The byte count
        // below still stops an entry whose header gives no size.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > listed->size)
            return refuse(bigger);
        // The database lands where the switch wants it, or where it is made into that.
        QString relative = name.mid(kCorvallo.size());
        if (name == QLatin1String(kDatabaseEntry))
            relative = server ? kStagedServerFile : databaseRelative;
        else if (name == QLatin1String(kDatabaseBackupEntry))
            relative = kStagedBackup;
        const QString target = staged(paths, relative);
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        // The staging folder was emptied at start, so every file here is new.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return cannotWrite(target, out.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 size = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.a, buffer.data(), size_t(kChunk));
            if (n < 0)
                return damaged();
            if (n == 0)
                break;
            size += n;
            // The count is checked on every chunk, so an entry that outgrows its listed size stops
            // before more is written.
            if (size > listed->size)
                return refuse(bigger);
            hash.addData(QByteArrayView(buffer.constData(), n));
            if (out.write(buffer.constData(), n) != n)
                return cannotWrite(target, out.errorString());
            if (cancelled(name))
                return false;
        }
        // Each staged file is synced before the next entry, so nothing unsynced is later switched
        // into place.
        if (!syncFile(out))
            return cannotWrite(target, out.errorString());
        out.close();
        found.append({name, hash.result().toHex(), size});
        if (cancelled(name))
            return false;
    }
    if (!manifestSeen)
        return refuse(noIndex);
    QString why;
    // After the last entry, every file in the manifest must have been unpacked with the recorded
    // size and hash.
    for (const ManifestFile &file : manifest.files) {
        const auto it = std::find_if(found.cbegin(), found.cend(), [&file](const ManifestFile &f) {
            return f.path == file.path;
        });
        if (it == found.cend())
            return refuse(QStringLiteral("manca il file %1.").arg(file.path));
        if (it->size != file.size || it->sha256 != file.sha256)
            return refuse(QStringLiteral("il file %1 è danneggiato (la sua impronta SHA-256 non "
                                         "è quella registrata).")
                              .arg(file.path));
    }
    if (progress)
        progress(QStringLiteral("Prova del database"), archiveSize, archiveSize);
    // Four cases follow, by where the database lives and what the archive holds: local with a raw
    // file, local with a backup, server with a backup, and server with a raw file.
    const bool fromBackup = std::any_of(manifest.files.cbegin(), manifest.files.cend(),
                                        [](const ManifestFile &file) {
                                            return file.path == QLatin1String(kDatabaseBackupEntry);
                                        });
    if (!server && !fromBackup) {
        // Local with a raw file: a copy of the staged file is opened as the check.
        if (!databaseOpens(staged(paths, databaseRelative), &why))
            return refuse(why);
    } else if (!server) {
        // A server's backup onto this computer: the engine restores it into the database file.
        if (!convertStagedDatabase(staged(paths, kStagedBackup), staged(paths, databaseRelative),
                                   false, &why))
            return refuse(why);
        // The backup is no longer needed once the local file has been restored from it and
        // checked.
        QFile::remove(staged(paths, kStagedBackup));
    } else if (fromBackup) {
        // Restored once here, on a trial file, before the server's database is touched.
        const QString trial = staged(paths, QStringLiteral("Prova.fdb"));
        const bool restored =
            convertStagedDatabase(staged(paths, kStagedBackup), trial, false, &why);
        QFile::remove(trial);
        if (!restored)
            return refuse(why);
    } else {
        // Server with a raw file: the file is checked first, then turned into the engine's backup
        // that the switch sends to the server.
        if (!databaseOpens(staged(paths, kStagedServerFile), &why)
            || !convertStagedDatabase(staged(paths, kStagedServerFile),
                                      staged(paths, kStagedBackup), true, &why))
            return refuse(why);
        QFile::remove(staged(paths, kStagedServerFile));
    }

    result->paths = paths;
    result->manifest = manifest;
    result->databaseRelative = databaseRelative;
    result->connection = connection;
    // replaced collects, in switch order, the server database and every live item that exists.
    result->replaced.clear();
    if (server)
        result->replaced.append(QStringLiteral("il database %1 sul server")
                                    .arg(connection.line.trimmed()));
    for (const QString &item : switchItems(databaseRelative)) {
        if (present(corvallo + item))
            result->replaced.append(native(corvallo + item));
    }
    // The folders made while unpacking hold their files' names: they are synced too.
    QDirIterator folders(staging,
                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        syncFolder(folders.next());
    // The staging folder itself is synced last, after all its subfolders.
    syncFolder(staging);
    return true;
}

Switched switchRestore(const Staged &staged, QString *keptFolder, QString *error,
                       const std::function<void(const QString &step)> &step)
{
    const DataPaths &paths = staged.paths;
    const QString corvallo = corvalloFolder(paths);
    Journal journal;
    // The kept folder is named after the current time. A clash adds a counter from 2, so a second
    // restore in the same second gets " (2)".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    journal.kept = QStringLiteral("Prima del ripristino %1").arg(stamp);
    for (int n = 2; QFileInfo::exists(corvallo + journal.kept); ++n)
        journal.kept = QStringLiteral("Prima del ripristino %1 (%2)").arg(stamp).arg(n);
    // An empty databaseRelative marks a server database, whose connection line goes into the
    // journal.
    if (staged.databaseRelative.isEmpty())
        journal.server = staged.connection.line.trimmed();
    for (const QString &item : switchItems(staged.databaseRelative))
        journal.items.append({item, present(core::backup::stagingFolder(paths) + QLatin1Char('/') + item)});
    // The journal is written before anything is moved, so every later cut finds the whole plan.
    if (!writeFileAtomically(journalFile(paths), journalText(journal), error)) {
        *error = QStringLiteral("impossibile scrivere il diario del ripristino %1").arg(*error);
        const QStorageInfo storage(corvallo);
        // Less than 1048576 bytes free is named as the likely cause.
        if (storage.isValid() && storage.bytesAvailable() >= 0
            && storage.bytesAvailable() < (1 << 20))
            *error += QStringLiteral(" (il disco è pieno: liberare spazio sul disco e riprovare)");
        // Without its journal a staged restore is never completed: it goes now.
        removeAll(stagingFolder(paths));
        return Switched::Unchanged;
    }
    syncFolder(corvallo);
    if (step)
        step(QStringLiteral("journal"));
    // On a first run resumed is false, so a server database that cannot be closed leaves
    // everything as it was.
    switch (rollForward(paths, journal, staged.connection, false, error, step)) {
    case Rolled::Done:
        break;
    case Rolled::Untouched:
        // Nothing changed: the journal, the staging folder and the kept folder are dropped.
        forget(paths, journal);
        return Switched::Unchanged;
    // Interrupted: the journal and staging folder stay for finishInterruptedRestore at the next
    // start.
    case Rolled::Failed:
        return Switched::Interrupted;
    }
    *keptFolder = QDir(corvallo + journal.kept).exists() ? corvallo + journal.kept : QString();
    return Switched::Done;
}

Pending finishInterruptedRestore(const DataPaths &paths, QString *error)
{
    const QString journalPath = journalFile(paths);
    // Without a journal, a staging folder left by an unfinished stageRestore is simply dropped.
    if (!QFileInfo::exists(journalPath)) {
        if (!present(stagingFolder(paths)))
            return Pending::None;
        removeAll(stagingFolder(paths));
        return Pending::Discarded;
    }
    QFile file(journalPath);
    Journal journal;
    // An unreadable journal is left in place, and nothing is moved.
    if (!file.open(QIODevice::ReadOnly) || !parseJournal(file.readAll(), &journal)) {
        *error = QStringLiteral("Il diario del ripristino %1 è illeggibile: controllare a mano la "
                                "cartella %2, poi cancellare il diario.")
                     .arg(native(journalPath), native(corvalloFolder(paths)));
        return Pending::Failed;
    }
    file.close();
    // The credentials of the server's database are the connection file's, as at every start.
    ConnectionFile credentials;
    QString ignored;
    // Credentials are read only for a server. A failure to read them is ignored here; the server
    // steps then report their own failures.
    if (!journal.server.isEmpty())
        readConnectionFile(paths, &credentials, &ignored);
    QString why;
    // resumed is true, so a server database that cannot be closed is treated as possibly closed by
    // the switch that was cut short.
    switch (rollForward(paths, journal, credentials, true, &why, {})) {
    case Rolled::Done:
        return Pending::Completed;
    case Rolled::Untouched:
        forget(paths, journal);
        *error = QStringLiteral("Il ripristino da copia interrotto all'ultima chiusura del "
                                "programma non è stato completato: %1. I dati sono quelli di "
                                "prima del ripristino: ripeterlo da SERVIZI, \"Ripristina da "
                                "copia...\".")
                     .arg(why);
        return Pending::Abandoned;
    case Rolled::Failed:
        // Failed keeps the journal and staging folder for the next start and passes the reason on.
        break;
    }
    *error = why;
    return Pending::Failed;
}

} // namespace core::backup
