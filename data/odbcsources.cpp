/*
 * Reads the ODBC driver manager's driver and data source definitions, writes one data source into
 * the user's file, and tests a connection by data source name. Drivers come from odbcinst.ini,
 * each with a kind guessed from its name and a check that its library can be found. A source is
 * looked up among the user's definitions, then the system's, and its keys give server, port,
 * database and, for SQLite, a file. writeUserOdbcSource has the installer library write into a
 * temporary copy of the user's odbc.ini, checks that copy against the old file, puts the old
 * comments back and renames the copy over the file. The installer library's configuration mode and
 * the ODBCINI variable are process-wide: ConfigMode and UserIniOverride set them for one scope and
 * reset them afterwards, so calls running at once on several threads would see each other's
 * settings.
 */
#include "data/odbcsources.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <dlfcn.h>
#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    // An empty name, meaning two NULs in a row, ends the list: "a\0bc\0\0" with length 6 gives "a"
    // and "bc", and the scan stops at index 5.
    for (int i = 0; i < length && i < int(buffer.size()); ++i) {
        if (buffer[i] == '\0') {
            if (i == start)
                break;
            names << QString::fromLocal8Bit(buffer.data() + start, i - start);
            start = i + 1;
        }
    }
    // A last name with no NUL within length still counts: "a\0bc" with length 4 gives "a" in the
    // loop and "bc" here, cut by qstrnlen to the remaining bytes.
    if (start < length && start < int(buffer.size()) && buffer[start] != '\0')
        names << QString::fromLocal8Bit(buffer.data() + start,
                                        qstrnlen(buffer.data() + start, length - start));
    return names;
}

QString profileString(const char *section, const char *key, const char *file)
{
    // The empty default makes a missing key read as an empty string, and a value can come back
    // whole only up to the buffer's 4096 bytes.
    std::vector<char> buffer(4096, '\0');
    const int length = SQLGetPrivateProfileString(section, key, "", buffer.data(),
                                                  int(buffer.size()), file);
    // Zero or a negative count gives an empty string; otherwise qstrnlen keeps the text up to its
    // first NUL within the count.
    if (length <= 0)
        return {};
    return QString::fromLocal8Bit(buffer.data(), qstrnlen(buffer.data(), length));
}

QStringList profileNames(const char *section, const char *file)
{
    // With a null key the library fills the buffer with the section's key names rather than one
    // value. With a null section as well, it fills it with the section names, which is how
    // odbcSource uses it.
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
    // At most eight error records are read, stopping at the first one the library does not have.
    // Blank texts are dropped below, and when none remain a fixed text stands for the error.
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
    // An empty library, as for a driver with neither Driver nor Driver64, counts as absent. An
    // absolute path must name a regular file.
    if (library.isEmpty())
        return false;
    if (QDir::isAbsolutePath(library))
        return QFileInfo(library).isFile();
    // A relative name is first looked for as a file in these folders, in this order, and the first
    // folder holding it decides.
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                               "/usr/lib/i386-linux-gnu/odbc", "/usr/lib/odbc", "/usr/lib64/odbc",
                               "/usr/local/lib/odbc", "/usr/lib", "/usr/local/lib"}) {
        if (QFileInfo(QString::fromLatin1(folder) + QLatin1Char('/') + library).isFile())
            return true;
    }
    // Anywhere else the dynamic loader looks.
    const QByteArray name = QFile::encodeName(library);
    // RTLD_NOLOAD only finds a library already in the process, without loading it. The second call
    // really loads it, running its initializers, and each handle is closed at once.
    if (void *handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD))
        return dlclose(handle), true;
    if (void *handle = dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL))
        return dlclose(handle), true;
    return false;
}

// An ini file's lines as bytes, each with its line end; never decoded, so that a value in
// any encoding comes back as it was.
QList<QByteArray> byteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // The last line has no line end when the bytes lack a final newline: "a\nb" gives "a\n" and
    // "b".
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        start = end;
    }
    return lines;
}

bool isComment(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return t.startsWith('#') || t.startsWith(';');
}

bool isSection(const QByteArray &t)
{
    // Expects a line that is already trimmed.
    return t.startsWith('[') && t.endsWith(']');
}

// What a line of an ini file is, to find it again after the installer library rewrote the
// file: "[section]" or "section\nkey", lower-cased; empty for blank lines and comments.
QByteArray anchorOf(const QByteArray &line, QByteArray *section)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return {};
    if (isSection(t)) {
        *section = t.mid(1, t.size() - 2).trimmed().toLower();
        return '[' + *section + ']';
    }
    const qsizetype eq = t.indexOf('=');
    // A key line without '=' is anchored by its whole text. Under "[My DSN]" the line " Port =
    // 5432" gives "my dsn\nport", and a key before any section gives "\nport".
    return *section + '\n' + (eq < 0 ? t : t.left(eq)).trimmed().toLower();
}

// The sections of an ini file, lower-cased names in file order, each with its "key=value"
// pairs (trimmed; key lower-cased).
using IniSections = QList<QPair<QByteArray, QList<QPair<QByteArray, QByteArray>>>>;

IniSections iniSections(const QByteArray &bytes)
{
    IniSections sections;
    for (const QByteArray &line : byteLines(bytes)) {
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || isComment(t))
            continue;
        if (isSection(t)) {
            sections.append({t.mid(1, t.size() - 2).trimmed().toLower(), {}});
            continue;
        }
        const qsizetype eq = t.indexOf('=');
        // Lines without '=' and keys before the first section are dropped. A section named twice
        // gives two entries, and iniSection finds only the first.
        if (eq < 0 || sections.isEmpty())
            continue;
        sections.back().second.append({t.left(eq).trimmed().toLower(), t.mid(eq + 1).trimmed()});
    }
    return sections;
}

const QList<QPair<QByteArray, QByteArray>> *iniSection(const IniSections &sections,
                                                        const QByteArray &name)
{
    // Returns a pointer into sections, valid only while that list lives unchanged, or null when no
    // entry has exactly this lower-cased name.
    for (const auto &section : sections) {
        if (section.first == name)
            return &section.second;
    }
    return nullptr;
}

// The installer library drops comments when it rewrites a file: each run of comment lines of
// the file as it was goes back before the line it stood before (a section or a key), or at the
// end when that line is gone. Bytes in, bytes out.
QByteArray withComments(const QByteArray &before, const QByteArray &after)
{
    QList<QPair<QByteArray, QList<QByteArray>>> blocks; // anchor, comment lines
    QList<QByteArray> pending;
    QByteArray section;
    // In this first pass, comment lines gather in pending until the next section or key line, to
    // which they are tied. Blank lines neither tie nor drop them, so a comment parted from its key
    // by a blank line still goes with it.
    for (const QByteArray &line : byteLines(before)) {
        if (isComment(line)) {
            // Each stored comment gets a line end, since it may have been the unterminated last
            // line of the file.
            pending << (line.endsWith('\n') ? line : line + '\n');
            continue;
        }
        const QByteArray anchor = anchorOf(line, &section);
        if (anchor.isEmpty() || pending.isEmpty())
            continue;
        blocks.append({anchor, pending});
        pending.clear();
    }
    // When there are no comments at all, the rewritten file comes back as it is.
    if (blocks.isEmpty() && pending.isEmpty())
        return after;
    QByteArray merged;
    // Resetting the section makes the anchors of the new file come from its own sections.
    section.clear();
    for (const QByteArray &line : byteLines(after)) {
        const QByteArray anchor = anchorOf(line, &section);
        // The first remaining block with this anchor is used and removed, so two blocks sharing an
        // anchor go to successive lines bearing it, or the second one goes to the end.
        for (qsizetype i = 0; !anchor.isEmpty() && i < blocks.size(); ++i) {
            if (blocks[i].first == anchor) {
                for (const QByteArray &comment : std::as_const(blocks[i].second))
                    merged += comment;
                blocks.removeAt(i);
                break;
            }
        }
        merged += line;
    }
    // The leftover comments start on a line of their own.
    if (!merged.isEmpty() && !merged.endsWith('\n'))
        merged += '\n';
    // Blocks whose line the library removed come first, then the comments that ended the old file,
    // each in its old order.
    for (const auto &block : std::as_const(blocks)) {
        for (const QByteArray &comment : block.second)
            merged += comment;
    }
    for (const QByteArray &comment : std::as_const(pending))
        merged += comment;
    return merged;
}

// Points the driver manager's user file at another file for as long as it lives.
class UserIniOverride
{
public:
    // m_had tells an unset variable from one set to empty, so the destructor restores whichever of
    // the two it found.
    explicit UserIniOverride(const QString &path)
        : m_had(qEnvironmentVariableIsSet("ODBCINI")), m_old(qgetenv("ODBCINI"))
    {
        // The variable is process-wide, so every ODBC call in the process sees this path until the
        // destructor runs.
        qputenv("ODBCINI", QFile::encodeName(path));
    }
    ~UserIniOverride()
    {
        if (m_had)
            qputenv("ODBCINI", m_old);
        else
            qunsetenv("ODBCINI");
    }
    UserIniOverride(const UserIniOverride &) = delete;
    UserIniOverride &operator=(const UserIniOverride &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

QString systemError()
{
    // Reads errno, so it must be called right after the failing system call, before anything else
    // can set errno.
    return QString::fromLocal8Bit(::strerror(errno));
}

} // namespace

OdbcDriverKind odbcDriverKind(const QString &driverName, const QString &library)
{
    // The name and the library's file name are searched together, lower-cased, with PostgreSQL
    // tested first. "PostgreSQL Unicode" with "/usr/lib/psqlodbcw.so" gives "postgresql unicode
    // psqlodbcw.so", hence PostgreSQL.
    const QString text = (driverName + QLatin1Char(' ') + QFileInfo(library).fileName()).toLower();
    if (text.contains(QLatin1String("postgres")) || text.contains(QLatin1String("psqlodbc")))
        return OdbcDriverKind::PostgreSQL;
    if (text.contains(QLatin1String("sqlite")))
        return OdbcDriverKind::SQLite;
    return OdbcDriverKind::Other;
}

QString odbcDriverPackage(OdbcDriverKind kind)
{
    // Other has no package and gives an empty string.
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
    // The library is offered one byte less than the buffer, so the zero-filled buffer always ends
    // in a NUL. A failing call gives an empty list.
    if (!SQLGetInstalledDrivers(buffer.data(), WORD(buffer.size() - 1), &length))
        return drivers;
    // The whole buffer is split rather than length bytes: the zeros after the last name end the
    // list.
    for (const QString &name : splitNames(buffer, int(buffer.size()))) {
        OdbcDriver driver;
        driver.name = name;
        const QByteArray section = name.toLocal8Bit();
        // The library path comes from Driver in the driver's odbcinst.ini section, or from
        // Driver64 when Driver is missing or empty.
        driver.library = profileString(section.constData(), "Driver", kOdbcInstIni);
        if (driver.library.isEmpty())
            driver.library = profileString(section.constData(), "Driver64", kOdbcInstIni);
        // A driver whose library cannot be found is still listed, with installed false.
        driver.installed = libraryPresent(driver.library);
        driver.kind = odbcDriverKind(driver.name, driver.library);
        drivers << driver;
    }
    return drivers;
}

OdbcDriver installedOdbcDriver(const QString &name)
{
    // Returns the first driver whose name matches regardless of case, or a default OdbcDriver when
    // none does. Each call probes every driver's library again.
    for (const OdbcDriver &driver : installedOdbcDrivers()) {
        if (driver.name.compare(name, Qt::CaseInsensitive) == 0)
            return driver;
    }
    return {};
}

QString OdbcSource::value(const QString &key) const
{
    // Returns the first key matching regardless of case. Both a missing key and an empty value
    // give an empty string.
    for (const auto &pair : keys) {
        if (pair.first.compare(key, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

QString sqliteFileOf(const QString &database)
{
    // A value that does not start with "file:", in any case, is already the path.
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
    // The user's definitions are searched before the system's, and the first scope that lists the
    // name supplies every key. Each pass resets the mode to "both" when it ends.
    for (const auto &[mode, scope] : {std::pair{UWORD(ODBC_USER_DSN), OdbcScope::User},
                                      std::pair{UWORD(ODBC_SYSTEM_DSN), OdbcScope::System}}) {
        const ConfigMode configMode(mode);
        bool found = false;
        // Section names are compared regardless of case, but the keys below are read with the name
        // as it was given.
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
    // When no scope defines the name, keys stay empty and so does every field below.
    source.driver = source.value(QStringLiteral("Driver"));
    // The server comes from the first of these keys that holds a value.
    for (const char *key : {"Servername", "Server", "Host"}) {
        if (source.server.isEmpty())
            source.server = source.value(QLatin1String(key));
    }
    source.port = source.value(QStringLiteral("Port"));
    source.database = source.value(QStringLiteral("Database"));
    // Driver may hold either a driver name or a library path, so it is passed as both. Only for
    // SQLite is Database read as a file.
    if (odbcDriverKind(source.driver, source.driver) == OdbcDriverKind::SQLite)
        source.file = sqliteFileOf(source.database);
    return source;
}

QString userOdbcIniPath()
{
    // ODBCINI wins, including while UserIniOverride points it at a copy. Otherwise the path is
    // built from the effective user's home in the password database, then from Qt's home path.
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
    // For SQLite, server, port and database are ignored. "/home/u/my db.sqlite" becomes
    // "file:/home/u/my%20db.sqlite?mode=ro", which sqliteFileOf turns back into the path.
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
    // Every other kind gets these three keys, trimmed, even when they are empty.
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
    // The installer library rewrites a file in place, several times for one source, and does
    // not tell when a write fails: it writes a copy in the same folder, checked and then
    // renamed over the user's file, which stays as it was on any failure.
    const QString path = userOdbcIniPath();
    QString target = path;
    const QFileInfo link(path);
    if (link.isSymLink())
        target = link.symLinkTarget(); // the file a link names is replaced, not the link
    // From here on info describes the file to be replaced, so a dangling link leads to a new file
    // where the link points.
    const QFileInfo info(target);
    const QString shownTarget = QDir::toNativeSeparators(target);
    const auto fail = [error](const QString &text) {
        *error = text;
        return false;
    };

    QByteArray before;
    // A missing file reads as empty, and the library then writes the source into an empty copy.
    if (info.exists()) {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("il file %1 non si può leggere (%2)")
                            .arg(shownTarget, file.errorString()));
        before = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("il file %1 non si può leggere (%2)")
                            .arg(shownTarget, file.errorString()));
    }

    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    // The copy is made in the target's own folder so that rename() below stays within one file
    // system.
    QTemporaryFile copy(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                        + QStringLiteral(".XXXXXX"));
    const auto notWritten = [&folder](const QString &why) {
        return QStringLiteral("impossibile scrivere nella cartella %1 (%2): il file delle "
                              "origini dati non è stato modificato. Liberare spazio sul disco o "
                              "correggere i permessi della cartella, poi riprovare")
            .arg(folder, why);
    };
    // A write cut short (a full disk, a limit on the size of files) sets no error of its own.
    const auto writeError = [&copy] {
        return copy.error() == QFileDevice::NoError || copy.errorString() == QLatin1String("Unknown error")
                   ? QStringLiteral("scrittura incompleta: disco pieno o file troppo grande")
                   : copy.errorString();
    };
    if (!copy.open())
        return fail(notWritten(copy.errorString()));
    // The copy first holds the old file whole and is flushed, so that the library, reading it by
    // name, finds every former section in it.
    if (copy.write(before) != before.size() || !copy.flush())
        return fail(notWritten(writeError()));

    const QByteArray section = name.toLocal8Bit();
    {
        // Both overrides end with this block, on the early returns too, so the variable and the
        // mode are back before the copy is checked or removed.
        const UserIniOverride ini(copy.fileName());
        const ConfigMode mode(ODBC_USER_DSN);
        // Removes a former definition of the name, then starts the section with its driver.
        if (!SQLWriteDSNToIni(section.constData(), driver.toLocal8Bit().constData()))
            return fail(QStringLiteral("%1: il file delle origini dati non è stato modificato")
                            .arg(installerError()));
        // Keys are written in the given order. The first one the library refuses ends the call,
        // and QTemporaryFile removes the copy.
        for (const auto &[key, value] : keys) {
            const QByteArray k = key.toLocal8Bit();
            const QByteArray v = value.toLocal8Bit();
            if (!SQLWritePrivateProfileString(section.constData(), k.constData(), v.constData(),
                                              kOdbcIni))
                return fail(QStringLiteral("%1: il file delle origini dati non è stato modificato")
                                .arg(installerError()));
        }
    }

    // What the library wrote: every former section with its keys, and the new one whole.
    QFile written(copy.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return fail(notWritten(written.errorString()));
    const QByteArray after = written.readAll();
    written.close();
    // Both versions are parsed the same way, trimmed and with keys lower-cased, so the library's
    // spacing and key case do not count as changes.
    const IniSections was = iniSections(before);
    const IniSections is = iniSections(after);
    const QByteArray lowerName = section.trimmed().toLower();
    bool complete = true;
    // Every other section must survive with all its pairs. The source's own section may differ,
    // since it is written afresh.
    for (const auto &[former, pairs] : was) {
        const auto *now = iniSection(is, former);
        if (former == lowerName)
            continue;
        complete = complete && now;
        for (const auto &pair : pairs)
            complete = complete && now && now->contains(pair);
    }
    const auto *added = iniSection(is, lowerName);
    // The new section must hold the driver and every requested pair with the exact value, case
    // included, or the copy counts as incomplete.
    complete = complete && added
               && added->contains(qMakePair(QByteArray("driver"), driver.toLocal8Bit().trimmed()));
    for (const auto &[key, value] : keys) {
        complete = complete && added
                   && added->contains(qMakePair(key.toLocal8Bit().trimmed().toLower(),
                                                value.toLocal8Bit().trimmed()));
    }
    if (!complete)
        return fail(notWritten(QStringLiteral("la copia scritta dalla libreria ODBC è incompleta: "
                                              "disco pieno o file troppo grande")));

    // Comments go back only now, over the checked text, and the copy is rewritten from its start.
    const QByteArray merged = withComments(before, after);
    if (!copy.seek(0) || !copy.resize(0) || copy.write(merged) != merged.size() || !copy.flush())
        return fail(notWritten(writeError()));
    // fsync makes the content durable before the rename makes it visible.
    if (::fsync(copy.handle()) != 0)
        return fail(notWritten(systemError()));
    // The user's file keeps its permissions (0600 for one that holds passwords); a new one is
    // the copy's own 0600.
    if (info.exists() && !copy.setPermissions(info.permissions()))
        return fail(notWritten(copy.errorString()));
    const QByteArray from = QFile::encodeName(copy.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    // Readers see either the old file or the new one whole. On failure the copy is removed and the
    // old file is left as it was.
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(QStringLiteral("il file %1 non si può sostituire (%2): non è stato modificato")
                        .arg(shownTarget, systemError()));
    // The copy's former name now names nothing, and turning off autoremove keeps the destructor
    // from removing it.
    copy.setAutoRemove(false);
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // A failure to open or sync the folder does not fail the call, since the file is already in
    // place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

QList<OdbcDiagnostic> diagnoseOdbcConnection(const QString &dataSource, const QString &user,
                                             const QString &password, int timeoutSeconds)
{
    QList<OdbcDiagnostic> diagnostics;
    SQLHENV environment = SQL_NULL_HENV;
    // An environment that cannot be allocated gives an empty list, the same result as a successful
    // connection.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return diagnostics;
    // ODBC requires the version to be set before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC connection = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
        // The login timeout is in seconds, and read-only access is asked of the driver.
        SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
        SQLSetConnectAttr(connection, SQL_ATTR_ACCESS_MODE,
                          reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        // As Qt's driver connects: the values in braces when they hold a ';'.
        auto part = [](const char *key, const QString &value) {
            // A value holding ';' or '{' is wrapped in braces, with each '}' doubled: the password
            // "a;b}" becomes "PWD={a;b}}};".
            const bool brace = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'));
            QString v = value;
            if (brace)
                v = QLatin1Char('{') + v.replace(QLatin1Char('}'), QLatin1String("}}"))
                    + QLatin1Char('}');
            return QLatin1String(key) + QLatin1Char('=') + v + QLatin1Char(';');
        };
        const QByteArray text =
            (part("DSN", dataSource) + part("UID", user) + part("PWD", password)).toLocal8Bit();
        // With no window handle and SQL_DRIVER_NOPROMPT, the driver manager never asks for missing
        // values.
        const SQLRETURN r = SQLDriverConnect(
            connection, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
            SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (SQL_SUCCEEDED(r)) {
            SQLDisconnect(connection);
        } else {
            // Reads up to 16 records of the connection handle, stopping at the first one that is
            // missing.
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
            // A failure with no records still yields one generic "HY000" entry, with native code 0
            // and no text, so a failed connection never returns an empty list.
            if (diagnostics.isEmpty())
                diagnostics.append({QStringLiteral("HY000"), 0, QString()});
        }
        // The connection handle is freed before the environment it was allocated from.
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return diagnostics;
}

} // namespace data
