// Backup and restore of an office's data on a real local Firebird database: the manifest and the
// names an archive may hold, a round trip, forged and damaged archives, and a restore killed at
// every step of its switch.
#include "core/Fdm.h"
#include "core/backup.h"
#include "core/dataroot.h"
#include "data/connection.h"
#include "data/fbservice.h"
#include "tests/support/services.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "tests/support/installation.h"
#include "tests/support/programprocess.h"
#include "tests/support/scriptedprompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <sys/stat.h>

using namespace core::backup;

namespace {

const QString kSchool = QStringLiteral("Istituto Comprensivo \"G. D'Annunzio\"");

// One entry of a hand-made archive.
struct Entry
{
    Entry(QString name, QByteArray bytes, mode_t type = AE_IFREG, QString link = {})
        : name(std::move(name)), bytes(std::move(bytes)), type(type), link(std::move(link))
    {
    }
    QString name;
    QByteArray bytes;
    mode_t type;
    QString link; // for a symbolic link
};

bool writeZip(const QString &path, const QList<Entry> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink_utf8(entry, e.link.toUtf8().constData());
        else
            archive_entry_set_size(entry, e.bytes.size());
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        if (e.type == AE_IFREG)
            ok = ok && archive_write_data(a, e.bytes.constData(), size_t(e.bytes.size())) == e.bytes.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// The manifest entry that describes the given entries truly.
Entry manifestFor(const QList<Entry> &entries)
{
    Manifest manifest{QStringLiteral("6.3"), QDateTime(QDate(2026, 3, 1), QTime(10, 0)), kSchool, {}};
    for (const Entry &e : entries)
        manifest.files.append({e.name, QCryptographicHash::hash(e.bytes, QCryptographicHash::Sha256).toHex(),
                               e.bytes.size()});
    return {QLatin1String(kManifestName), manifestText(manifest)};
}

// Every file below a folder, by relative path, with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

QString denomOf(const QString &databaseFile)
{
    data::Connection connection(QStringLiteral("tst_backup.denom.%1").arg(QRandomGenerator::global()->generate()));
    if (!connection.openFirebird(databaseFile))
        return QStringLiteral("<no database: %1>").arg(connection.lastError());
    QString denom;
    {
        QSqlQuery query(connection.database());
        if (query.exec(QStringLiteral("select denom from ente")) && query.next())
            denom = query.value(0).toString();
        query.finish();
    }
    connection.close();
    return denom;
}

// A fresh database on the test's Firebird server (its folder outlives this process: names must
// not repeat across runs); empty when the services are missing.
QString serverDatabaseLine()
{
    static int serial = 0;
    const QString folder = serviceSetting("CORVALLO_TEST_FB_SERVER_DIR");
    if (folder.isEmpty())
        return {};
    return QStringLiteral("localhost:%1/bk-%2-%3.fdb")
        .arg(folder)
        .arg(QCoreApplication::applicationPid())
        .arg(++serial);
}

// A data root of an office: the local database and the files a backup keeps, plus the
// connection file, which a backup leaves out.
class Office
{
public:
    // With onServer, the database is made on the test's Firebird server instead.
    bool make(const QString &denom, bool onServer = false)
    {
        if (!m_dir.isValid())
            return false;
        for (const char *folder : {"Corvallo/Sys", "Corvallo/Database", "Corvallo/Generici"})
            QDir().mkpath(root() + QLatin1String(folder));
        m_line = onServer ? serverDatabaseLine() : database();
        if (m_line.isEmpty())
            return false;
        const QString output = createLocalDatabase(
            m_line, {{QStringLiteral("denom, cap"),
                          QStringLiteral("'%1', '82019'").arg(QString(denom).replace(u'\'', QStringLiteral("''")))}});
        if (!output.isEmpty()) {
            qWarning() << output;
            return false;
        }
        // On a server, over a megabyte that does not compress: the engine's backup travels in
        // many blocks, and a restore can be cut short in the middle.
        if (onServer) {
            bool filled = false;
            const QString output = runIsql(
                m_line,
                QStringLiteral("create table riempitivo (n integer, t varchar(4000));\ncommit;\n"
                               "set term ^;\nexecute block as declare i integer = 0; begin "
                               "while (i < 300) do begin insert into riempitivo values (:i, "
                               "rpad(uuid_to_char(gen_uuid()), 3600, uuid_to_char(gen_uuid()))); "
                               "i = i + 1; end end^\nset term ;^\ncommit;\n"),
                &filled);
            if (!filled) {
                qWarning() << output;
                return false;
            }
        }
        return writeAll(paths().connectionFile(), m_line.toUtf8() + "\r\n");
    }
    // The connection line: the database file, or the database on the server.
    QString line() const { return m_line; }
    void writeFiles(const QByteArray &tag)
    {
        QVERIFY(writeAll(paths().preferencesFile(), "[12] bollettino postale " + tag + "\r\n2\r\n"));
        QVERIFY(writeAll(paths().marginsFile(), "L108\r\n4\r\n"));
        QVERIFY(writeAll(paths().reasonsFile(), "Tassa d'iscrizione \xe8 " + tag + "\r\nGita\r\n"));
        QVERIFY(writeAll(generici() + QStringLiteral("/gita.txt"), "ID\r\n123456\r\n12,50\r\n" + tag));
        QVERIFY(writeAll(generici() + QStringLiteral("/tasse scolastiche.txt"), "ID\r\n9\r\n1,00\r\n"));
    }
    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    core::DataPaths paths() const { return core::DataPaths(root()); }
    QString database() const { return paths().databaseFile(); }
    QString generici() const { return root() + QStringLiteral("Corvallo/Generici"); }
    // The files a backup keeps, by path below Corvallo (the database apart).
    QMap<QString, QByteArray> kept() const
    {
        QMap<QString, QByteArray> files = snapshot(root() + QStringLiteral("Corvallo"));
        files.remove(QStringLiteral("Database/Dazeroziza.FDB"));
        files.remove(QStringLiteral("Sys/Dazeroziza.cnt"));
        for (auto it = files.begin(); it != files.end();) {
            // What a restore keeps aside or is working on is not the office's data.
            if (it.key().startsWith(QLatin1String("Prima del ripristino"))
                || it.key().startsWith(QLatin1String(".ripristino/")))
                it = files.erase(it);
            else
                ++it;
        }
        return files;
    }

private:
    QTemporaryDir m_dir;
    QString m_line;
};

core::ConnectionFile connectionTo(const QString &line)
{
    return {line, {}, {}};
}

// The denomination in the engine's backup file of a database, restored by the embedded engine.
QString denomOfBackup(const QString &backupFile)
{
    QTemporaryDir dir;
    QFile in(backupFile);
    QString error;
    if (!in.open(QIODevice::ReadOnly)
        || !data::fbservice::restore({}, dir.filePath(QStringLiteral("prova.fdb")),
                                     [&in](char *bytes, qint64 max) { return in.read(bytes, max); },
                                     &error))
        return QStringLiteral("<no backup: %1>").arg(error);
    return denomOf(dir.filePath(QStringLiteral("prova.fdb")));
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private:
    // An office, backed up into archive() with the given data, then changed everywhere: the
    // state before the change is in m_before, the database bytes of the backup in m_database.
    // With onServer, the office's database is on the test's Firebird server.
    void backUpThenChange(Office &office, const QString &archive, bool onServer = false)
    {
        QVERIFY(office.make(kSchool, onServer));
        office.writeFiles("prima");
        m_before = office.kept();
        Tdm dm;
        QVERIFY(dm.db.openFirebird(office.line()));
        if (!onServer) {
            // Detached here, the file stays as it is until the backup has copied it.
            dm.db.close();
            m_database = readAll(office.database());
        }
        QString error;
        QVERIFY2(makeBackup(dm, office.paths(), connectionTo(office.line()), kSchool, archive, &error), qPrintable(error));
        // The program goes on with its database attached.
        QVERIFY(dm.db.isOpen());
        QVERIFY(dm.db.execInTransaction(QStringLiteral("update ente set denom = ?"), {QStringLiteral("Cambiato")}));
        dm.db.close();
        office.writeFiles("dopo");
        QVERIFY(QFile::remove(office.paths().marginsFile()));
        QVERIFY(writeAll(office.generici() + QStringLiteral("/nuovo.txt"), "ID\r\n"));
        m_after = office.kept();
        QCOMPARE(denomOf(office.line()), QStringLiteral("Cambiato"));
    }

    // A restore given up while another workstation held the server's database: that workstation
    // saves again (other is closed after), and the office is as it was after the backup, with
    // nothing left of the restore.
    void givenUp(Office &office, data::Connection &other)
    {
        QVERIFY(other.execInTransaction(QStringLiteral("update ente set cap = ?"), {QStringLiteral("82100")}));
        other.close();
        QCOMPARE(denomOf(office.line()), QStringLiteral("Cambiato"));
        QCOMPARE(office.kept(), m_after);
        QVERIFY(!QFileInfo::exists(journalFile(office.paths())));
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
    }

    QMap<QString, QByteArray> m_before;
    QMap<QString, QByteArray> m_after;
    QByteArray m_database;

private slots:
    void initTestCase()
    {
        data::prepareEmbeddedFirebird();
    }

    void manifestRoundTrip()
    {
        Manifest manifest{QStringLiteral("6.3"), QDateTime(QDate(2026, 12, 13), QTime(22, 40, 5)),
                          kSchool + QStringLiteral(" di Sant'Agata"), {}};
        manifest.files = {{QLatin1String(kDatabaseEntry), QByteArray(64, 'a'), 1234},
                          {QStringLiteral("Corvallo/Generici/tasse scolastiche.txt"), QByteArray(64, 'b'), 0}};
        Manifest read;
        QString error;
        QVERIFY2(parseManifest(manifestText(manifest), &read, &error), qPrintable(error));
        QCOMPARE(read, manifest);
    }

    void manifestRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        const QByteArray head = "Corvallo: copia di sicurezza\nformato: 1\nversione: 6.3\ndata: 2026-12-13T22:40:05\n";
        const QByteArray db = "file: " + QByteArray(64, 'a') + " 10 Corvallo/Database/Dazeroziza.FDB\n";
        QTest::newRow("another program's index") << QByteArray("Backup of something\n" + db) << "non è una copia";
        QTest::newRow("newer format") << QByteArray(head).replace("formato: 1", "formato: 2") + db << "formato 2";
        QTest::newRow("no date") << QByteArray(head).replace("data: 2026-12-13T22:40:05\n", "") + db << "manca la data";
        QTest::newRow("no database") << head << "manca il database";
        QTest::newRow("short checksum") << head + "file: abc 10 Corvallo/Database/Dazeroziza.FDB\n" << "non descrive";
        QTest::newRow("negative size") << head + QByteArray(db).replace(" 10 ", " -1 ") << "non descrive";
        QTest::newRow("twice") << head + db + db << "due volte";
        QTest::newRow("path escaping") << head + db + "file: " + QByteArray(64, 'a') + " 1 Corvallo/Generici/../../x\n" << "esce dalla cartella";
    }

    void manifestRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        Manifest read;
        QString error;
        QVERIFY(!parseManifest(text, &read, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("database") << QString::fromLatin1(kDatabaseEntry) << true;
        QTest::newRow("preferences") << "Corvallo/Sys/filid.orp" << true;
        QTest::newRow("margins") << "Corvallo/Sys/marid.orp" << true;
        QTest::newRow("reasons") << "Corvallo/Causali.txt" << true;
        QTest::newRow("list file") << "Corvallo/Generici/gita è.txt" << true;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("drive") << "C:/Corvallo/Causali.txt" << false;
        QTest::newRow("dot dot") << "Corvallo/Generici/../Sys/Dazeroziza.cnt" << false;
        QTest::newRow("dot dot at the end") << "Corvallo/Generici/.." << false;
        QTest::newRow("dot") << "Corvallo/./Causali.txt" << false;
        QTest::newRow("empty part") << "Corvallo//Causali.txt" << false;
        QTest::newRow("backslash") << "Corvallo\\Causali.txt" << false;
        QTest::newRow("control") << "Corvallo/Generici/a\nb.txt" << false;
        QTest::newRow("sub-folder of Generici") << "Corvallo/Generici/a/b.txt" << false;
        QTest::newRow("connection file") << "Corvallo/Sys/Dazeroziza.cnt" << false;
        QTest::newRow("another file") << "Corvallo/programma.sh" << false;
        QTest::newRow("empty") << "" << false;
    }

    void entryNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(entryRefusal(path).isEmpty(), accepted);
    }

    // Backup, change everything, restore: the files come back byte for byte, the database with
    // its rows, and what was replaced is kept beside.
    void roundTrip()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive);
        // Nothing is left of the copy's work beside the archive.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("copia.zip")});

        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.database()), &staged, &error), qPrintable(error));
        QCOMPARE(staged.manifest.school, kSchool);
        QCOMPARE(staged.manifest.files.size(), 6);
        QCOMPARE(staged.replaced.size(), 4); // no marid.orp now
        QVERIFY(staged.replaced.contains(QDir::toNativeSeparators(office.database())));
        QCOMPARE(office.kept(), m_after); // checking changed nothing

        QString kept;
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Done);
        QCOMPARE(office.kept(), m_before);
        QCOMPARE(readAll(office.database()), m_database);
        QCOMPARE(denomOf(office.database()), kSchool);
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
        QVERIFY(!QFileInfo::exists(journalFile(office.paths())));
        // What was replaced is all there, the database included.
        QVERIFY(kept.startsWith(office.root() + QStringLiteral("Corvallo/Prima del ripristino ")));
        QCOMPARE(readAll(kept + QStringLiteral("/Generici/nuovo.txt")), QByteArray("ID\r\n"));
        QCOMPARE(readAll(kept + QStringLiteral("/Causali.txt")), m_after.value(QStringLiteral("Causali.txt")));
        QCOMPARE(denomOf(kept + QStringLiteral("/Database/Dazeroziza.FDB")), QStringLiteral("Cambiato"));
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::None);
    }

    // A database on a server: the server saves it into the archive while the program stays
    // attached, and restores it, after keeping it as it was; the local files switch as ever.
    void serverRoundTrip()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive, true);

        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.line()), &staged, &error), qPrintable(error));
        QVERIFY(std::any_of(staged.manifest.files.cbegin(), staged.manifest.files.cend(),
                            [](const ManifestFile &file) { return file.path == QLatin1String(kDatabaseBackupEntry); }));
        QCOMPARE(staged.replaced.first(), QStringLiteral("il database %1 sul server").arg(office.line()));
        QCOMPARE(denomOf(office.line()), QStringLiteral("Cambiato")); // checking changed nothing
        QCOMPARE(office.kept(), m_after);

        QString kept;
        QStringList steps;
        QCOMPARE(switchRestore(staged, &kept, &error, [&steps](const QString &step) { steps.append(step); }),
                 Switched::Done);
        QCOMPARE(steps.mid(0, 3), (QStringList{QStringLiteral("journal"), QStringLiteral("server"),
                                               QLatin1String(kServerKeptName)}));
        QCOMPARE(denomOf(office.line()), kSchool);
        QCOMPARE(office.kept(), m_before);
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
        QVERIFY(!QFileInfo::exists(journalFile(office.paths())));
        // The database as it was is kept, as the server saved it.
        QCOMPARE(denomOfBackup(kept + QLatin1Char('/') + QLatin1String(kServerKeptName)),
                 QStringLiteral("Cambiato"));
        QCOMPARE(readAll(kept + QStringLiteral("/Generici/nuovo.txt")), QByteArray("ID\r\n"));
    }

    // A school moves between a computer with the database in its data folder and a server, in
    // either direction.
    void acrossInstallations_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::newRow("from a server to a local database") << true;
        QTest::newRow("from a local database to a server") << false;
    }

    void acrossInstallations()
    {
        QFETCH(bool, fromServer);
        Office from;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(from, archive, fromServer);

        Office to;
        QVERIFY(to.make(QStringLiteral("Altra scuola"), !fromServer));
        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, to.paths(), connectionTo(to.line()), &staged, &error), qPrintable(error));
        QString kept;
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Done);
        QCOMPARE(denomOf(to.line()), kSchool);
        QCOMPARE(to.kept(), m_before);
        if (fromServer)
            QCOMPARE(denomOf(kept + QStringLiteral("/Database/Dazeroziza.FDB")), QStringLiteral("Altra scuola"));
        else
            QCOMPARE(denomOfBackup(kept + QLatin1Char('/') + QLatin1String(kServerKeptName)),
                     QStringLiteral("Altra scuola"));
    }

    // Another workstation holds the server's database: the restore is refused before anything
    // changes, and that workstation goes on working; once it has closed, the restore goes through.
    void serverDatabaseInUse()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive, true);

        data::Connection other(QStringLiteral("tst_backup.other"));
        QVERIFY(other.openFirebird(office.line()));
        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.line()), &staged, &error), qPrintable(error));
        QString kept;
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Unchanged);
        QVERIFY2(error.contains(QStringLiteral("altre postazioni")), qPrintable(error));
        givenUp(office, other);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QDir(office.root() + QStringLiteral("Corvallo"))
                    .entryList({QStringLiteral("Prima del ripristino*")}, QDir::Dirs)
                    .isEmpty());

        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.line()), &staged, &error), qPrintable(error));
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Done);
        QCOMPARE(denomOf(office.line()), kSchool);
    }

    // A damaged or forged archive is refused with its reason, and nothing of the data changes.
    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("flipped byte") << "flipped" << "danneggiat";
        QTest::newRow("truncated") << "truncated" << "danneggiat";
        QTest::newRow("not a zip") << "text" << "non è un archivio ZIP";
        QTest::newRow("no manifest") << "nomanifest" << "manca il suo indice";
        QTest::newRow("foreign zip") << "foreign" << "non è una copia di sicurezza di Corvallo (il nome";
        QTest::newRow("path traversal") << "traversal" << "esce dalla cartella";
        QTest::newRow("absolute path") << "absolute" << "percorso assoluto";
        QTest::newRow("symbolic link") << "link" << "non è un file semplice";
        QTest::newRow("checksum not the one recorded") << "checksum" << "impronta SHA-256";
        QTest::newRow("file not in the index") << "extra" << "non è nell'indice";
        QTest::newRow("file of the index missing") << "missing" << "manca il file";
        QTest::newRow("database that does not open") << "baddb" << "non si apre";
        QTest::newRow("file bigger than its index says") << "bigger" << "più grande di quanto dice l'indice";
        QTest::newRow("index not first") << "notfirst" << "manca il suo indice";
        QTest::newRow("no room for what the index lists") << "noroom" << "lo spazio libero non basta";
    }

    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        QVERIFY(office.make(kSchool));
        office.writeFiles("in uso");
        const QByteArray database = readAll(office.database());
        QVERIFY(!database.isEmpty());

        const QList<Entry> good = {{QLatin1String(kDatabaseEntry), database},
                                   {QStringLiteral("Corvallo/Causali.txt"), "Gita\r\n"}};
        if (kind == QLatin1String("flipped") || kind == QLatin1String("truncated")) {
            Tdm dm;
            QVERIFY(dm.db.openFirebird(office.database()));
            QString error;
            QVERIFY2(makeBackup(dm, office.paths(), connectionTo(office.database()), kSchool, archive, &error), qPrintable(error));
            dm.db.close();
            QByteArray bytes = readAll(archive);
            if (kind == QLatin1String("flipped"))
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
            else
                bytes.truncate(bytes.size() / 2);
            QVERIFY(writeAll(archive, bytes));
        } else if (kind == QLatin1String("text")) {
            QVERIFY(writeAll(archive, "Questo non è un archivio.\n"));
        } else if (kind == QLatin1String("nomanifest")) {
            QVERIFY(writeZip(archive, good));
        } else if (kind == QLatin1String("foreign")) {
            QVERIFY(writeZip(archive, {{QStringLiteral("LEGGIMI.txt"), "foto delle gite"}}));
        } else if (kind == QLatin1String("traversal") || kind == QLatin1String("absolute")) {
            const Entry evil{kind == QLatin1String("traversal") ? QStringLiteral("Corvallo/Generici/../../../evil.txt")
                                                               : out.filePath(QStringLiteral("evil.txt")),
                             "x"};
            QVERIFY(writeZip(archive, {manifestFor(good + QList<Entry>{evil}), good[0], good[1], evil}));
            QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("evil.txt"))));
        } else if (kind == QLatin1String("link")) {
            const Entry link{QStringLiteral("Corvallo/Generici/gita.txt"), {}, AE_IFLNK, QStringLiteral("/etc/passwd")};
            QVERIFY(writeZip(archive, {manifestFor(good), good[0], good[1], link}));
        } else if (kind == QLatin1String("checksum")) {
            QList<Entry> forged = good;
            forged[1].bytes = "Gite\r\n"; // the size recorded, other bytes
            QVERIFY(writeZip(archive, {manifestFor(good), forged[0], forged[1]}));
        } else if (kind == QLatin1String("extra")) {
            const Entry extra{QStringLiteral("Corvallo/Sys/marid.orp"), "C52\r\n"};
            QVERIFY(writeZip(archive, {manifestFor(good), good[0], good[1], extra}));
        } else if (kind == QLatin1String("missing")) {
            QVERIFY(writeZip(archive, {manifestFor(good), good[0]}));
        } else if (kind == QLatin1String("bigger")) {
            // The index records a few bytes; the entry holds far more (a zip bomb would hold
            // gigabytes).
            QList<Entry> forged = good;
            forged[1].bytes = QByteArray(1 << 20, 'G');
            QVERIFY(writeZip(archive, {manifestFor(good), forged[0], forged[1]}));
        } else if (kind == QLatin1String("notfirst")) {
            QVERIFY(writeZip(archive, {good[0], manifestFor(good), good[1]}));
        } else if (kind == QLatin1String("noroom")) {
            Entry index = manifestFor(good);
            // Hundreds of list files of 8 GB each: more than any test disk holds.
            for (int i = 0; i < 500; ++i)
                index.bytes += "file: " + QByteArray(64, 'a') + ' ' + QByteArray::number(qint64(8) << 30)
                               + " Corvallo/Generici/grande " + QByteArray::number(i) + ".txt\n";
            QVERIFY(writeZip(archive, {index, good[0], good[1]}));
        } else if (kind == QLatin1String("baddb")) {
            const QList<Entry> entries = {{QLatin1String(kDatabaseEntry), QByteArray(8192, 'x')}};
            QVERIFY(writeZip(archive, {manifestFor(entries), entries[0]}));
        }

        const QMap<QString, QByteArray> before = snapshot(office.root());
        Staged staged;
        QString error;
        QVERIFY(!stageRestore(archive, office.paths(), connectionTo(office.database()), &staged, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Nessun dato è stato cambiato")), qPrintable(error));
        QCOMPARE(snapshot(office.root()), before);
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("copia.zip")});
        QCOMPARE(denomOf(office.database()), kSchool);
    }

    // The files of Generici whose names an archive may not hold are named, not silently left out.
    void unsavedNames()
    {
        Office office;
        QVERIFY(office.make(kSchool));
        office.writeFiles("in uso");
        QVERIFY(writeAll(office.generici() + QStringLiteral("/gita\\mare.txt"), "ID\r\n"));
        QVERIFY(writeAll(office.generici() + QStringLiteral("/riga\nnuova.txt"), "ID\r\n"));
        QStringList unsaved;
        const QList<SourceFile> sources = backupSources(office.paths(), office.database(), &unsaved);
        QCOMPARE(unsaved, (QStringList{QStringLiteral("gita\\mare.txt"), QStringLiteral("riga\nnuova.txt")}));
        QStringList saved;
        for (const SourceFile &source : sources)
            saved.append(source.archivePath);
        QVERIFY(saved.contains(QStringLiteral("Corvallo/Generici/gita.txt")));
        QCOMPARE(saved.size(), 6);
    }

    // The journal cannot be written: nothing moved, and the staged files do not wait for a next
    // start that would throw them away anyway.
    void journalNotWritten()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive);
        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.database()), &staged, &error), qPrintable(error));
        // A folder where the journal goes stands for a full disk or a read-only folder.
        QVERIFY(QDir().mkpath(journalFile(office.paths()) + QStringLiteral("/x")));
        QString kept;
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Unchanged);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
        QVERIFY(QDir(journalFile(office.paths())).removeRecursively());
        QCOMPARE(office.kept(), m_after);
        QCOMPARE(denomOf(office.database()), QStringLiteral("Cambiato"));
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::None);
    }

    // The switch stops after the journal: it says why, and the next start completes it.
    void switchInterrupted()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive);
        Staged staged;
        QString error;
        QVERIFY2(stageRestore(archive, office.paths(), connectionTo(office.database()), &staged, &error), qPrintable(error));
        // A file where the folder Sys goes: the preference files cannot be put in place.
        const QString sys = office.root() + QStringLiteral("Corvallo/Sys");
        QVERIFY(QDir().rename(sys, sys + QStringLiteral(".via")));
        QVERIFY(writeAll(sys, "in mezzo"));
        QString kept;
        QCOMPARE(switchRestore(staged, &kept, &error), Switched::Interrupted);
        QVERIFY2(error.startsWith(QStringLiteral("Ripristino interrotto: impossibile mettere"))
                     && error.contains(QStringLiteral("non si può creare")),
                 qPrintable(error));
        QVERIFY(QFileInfo::exists(journalFile(office.paths())));
        QVERIFY(QFile::remove(sys));
        QVERIFY(QDir().rename(sys + QStringLiteral(".via"), sys));
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::Completed);
        QCOMPARE(office.kept(), m_before);
        QCOMPARE(denomOf(office.database()), kSchool);
    }

    // A data folder on another device than the staging folder would be switched by copying:
    // the restore is refused before anything is unpacked.
    void otherDevice()
    {
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tst_backup-XXXXXX"));
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive);
        if (!elsewhere.isValid())
            QSKIP("no second file system");
        struct stat a, b;
        if (::stat(QFile::encodeName(elsewhere.path()).constData(), &a) != 0
            || ::stat(QFile::encodeName(office.root()).constData(), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("/dev/shm is on the device of the temporary folder");
        // The folder of the database is a link to the other device.
        const QString folder = office.root() + QStringLiteral("Corvallo/Database");
        QVERIFY(QDir().mkpath(elsewhere.path() + QStringLiteral("/Database")));
        QVERIFY(QFile::rename(office.database(), elsewhere.path() + QStringLiteral("/Database/Dazeroziza.FDB")));
        QVERIFY(QDir().rmdir(folder));
        QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/Database"), folder));
        const QMap<QString, QByteArray> before = snapshot(office.root());
        Staged staged;
        QString error;
        QVERIFY(!stageRestore(archive, office.paths(), connectionTo(office.database()), &staged, &error));
        QVERIFY2(error.contains(QStringLiteral("è su un disco diverso")), qPrintable(error));
        QCOMPARE(snapshot(office.root()), before);
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
    }

    // The restore runs in a process of its own, killed at one of its steps; the next start
    // finds either the old data whole or the new data whole.
    void killedRestore_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("newData");
        QTest::newRow("while checking") << "staging" << false;
        QTest::newRow("journal written") << "journal" << true;
        QTest::newRow("database switched") << "Database/Dazeroziza.FDB" << true;
        QTest::newRow("margins switched") << "Sys/marid.orp" << true;
        QTest::newRow("reasons switched") << "Causali.txt" << true;
    }

    void killedRestore()
    {
        QFETCH(QString, step);
        QFETCH(bool, newData);
        killRestoreAt(step, newData, false);
    }

    // A restore onto a server's database killed while the server restores it, and once it has:
    // in between, no workstation may open the half-restored database; the next start on the
    // computer of the restore restores it again.
    void killedServerRestore_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("journal written") << "journal";
        QTest::newRow("while the server restores") << "server";
        QTest::newRow("database restored") << QString::fromLatin1(kServerKeptName);
    }

    void killedServerRestore()
    {
        QFETCH(QString, step);
        killRestoreAt(step, true, true);
    }

    // A restore cut short before the server's database was closed, taken up at start while another
    // workstation holds that database: nothing had changed, so the restore is given up and said so.
    void resumedWhileTheServerDatabaseIsInUse()
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive, true);
        ProgramProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--restore-child"), office.root(), archive, QStringLiteral("journal")},
                    QProcessEnvironment::systemEnvironment());
        QVERIFY2(child.waitFor(QStringLiteral("passo: journal\n"), 60000), qPrintable(child.output()));
        child.process().kill();
        QVERIFY(child.process().waitForFinished(10000));

        data::Connection other(QStringLiteral("tst_backup.resumed"));
        QVERIFY(other.openFirebird(office.line()));
        QString error;
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::Abandoned);
        QVERIFY2(error.contains(QStringLiteral("altre postazioni"))
                     && error.contains(QStringLiteral("I dati sono quelli di prima")),
                 qPrintable(error));
        givenUp(office, other);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::None);
    }

private:
    void killRestoreAt(const QString &step, bool newData, bool onServer)
    {
        Office office;
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        backUpThenChange(office, archive, onServer);

        ProgramProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--restore-child"), office.root(), archive, step},
                    QProcessEnvironment::systemEnvironment());
        QVERIFY2(child.waitFor(QStringLiteral("passo: ") + step + QLatin1Char('\n'), 60000),
                 qPrintable(child.output()));
        child.process().kill();
        QVERIFY(child.process().waitForFinished(10000));
        QCOMPARE(child.process().exitStatus(), QProcess::CrashExit);
        if (step == QLatin1String("server")) {
            // Once the server has seen the restore end, the database is in maintenance: the
            // program refuses it (as the owner, the only one it would still let in).
            QString refused;
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    data::Connection other(QStringLiteral("tst_backup.killed"));
                    const bool opened = other.openFirebird(office.line());
                    refused = other.lastError();
                    other.close();
                    return !opened && refused.contains(QStringLiteral("manutenzione"));
                }(),
                qPrintable(refused), 20000);
            // Half restored: what the database held is gone.
            bool read = false;
            const QString rows = runIsql(office.line(), QStringLiteral("select count(*) from riempitivo;"), &read);
            QVERIFY2(!read || !rows.contains(QStringLiteral("300")), qPrintable(rows));
        }
        bool changedSince = false;
        if (step == QLatin1String(kServerKeptName)) {
            // Restored, and back in use: what another workstation saves since then stays.
            data::Connection other(QStringLiteral("tst_backup.after"));
            QVERIFY2(other.openFirebird(office.line()), qPrintable(other.lastError()));
            QVERIFY(other.execInTransaction(QStringLiteral("update ente set cap = ?"), {QStringLiteral("82100")}));
            other.close();
            changedSince = true;
        }

        // The next start: the start-up action completes the restore or forgets it before it
        // attaches the database, and shows the institution as it then stands.
        {
            ScriptedPrompter prompter;
            ProgramObjects objects;
            frm_avvio->setDataRoot(office.root());
            QVERIFY(frm_avvio->prepareStart());
            QCOMPARE(prompter.texts(),
                     newData ? QStringList{QStringLiteral("Il ripristino da copia interrotto all'ultima "
                                                          "chiusura del programma è stato completato.")}
                             : QStringList{});
            QCOMPARE(frm_menu->edt_denom->text(), newData ? kSchool : QStringLiteral("Cambiato"));
        }
        QCOMPARE(office.kept(), newData ? m_before : m_after);
        QCOMPARE(denomOf(office.line()), newData ? kSchool : QStringLiteral("Cambiato"));
        if (changedSince) {
            const QString rows = runIsql(office.line(), QStringLiteral("select cap from ente;"));
            QVERIFY2(rows.contains(QStringLiteral("82100")), qPrintable(rows));
        }
        QVERIFY(!QFileInfo::exists(stagingFolder(office.paths())));
        QVERIFY(!QFileInfo::exists(journalFile(office.paths())));
        QString error;
        QCOMPARE(finishInterruptedRestore(office.paths(), &error), Pending::None);
    }
};

// The child of killedRestore: restores the archive onto the data root, printing each step and
// stopping for good at the one named.
static int restoreChild(const QString &root, const QString &archive, const QString &stopAt)
{
    const auto reached = [&stopAt](const QString &step) {
        std::printf("passo: %s\n", qPrintable(step));
        std::fflush(stdout);
        if (step == stopAt) {
            for (;;)
                QThread::sleep(60);
        }
    };
    data::prepareEmbeddedFirebird();
    const core::DataPaths paths(root);
    Staged staged;
    QString error;
    core::ConnectionFile connection;
    if (!core::readConnectionFile(paths, &connection, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const bool ok = stageRestore(archive, paths, connection, &staged, &error,
                                 [&](const QString &, qint64, qint64) {
                                     reached(QStringLiteral("staging"));
                                     return true;
                                 });
    QString kept;
    if (!ok || switchRestore(staged, &kept, &error, reached) != Switched::Done) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--restore-child") == 0) {
        QCoreApplication app(argc, argv);
        return restoreChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
