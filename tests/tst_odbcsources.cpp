// The data sources of the accounting products: what unixODBC's installer library reads and
// writes on a private ODBCINI/ODBCSYSINI with the real drivers, and the messages of a failed
// connection, sorted by the driver's SQLSTATE.
#include "data/connection.h"
#include "data/odbcsources.h"
#include "data/odbcstring.h"
#include "orders/accounting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the file decoded as UTF-8, or an empty string when it cannot be opened. initTestCase
// therefore treats a missing odbcinst.ini and an empty one the same way: as services that are not
// running.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Raw bytes with no decoding, so that comparisons hold byte for byte even for Latin-1 bytes that
// UTF-8 decoding would alter. Returns empty when the file cannot be opened, so refusedLogins
// counts zero for an unreadable log.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates any earlier content. Returns true only when open succeeds and write accepted every
// byte. failedWriteLeavesTheFile uses it to lay down a file holding a byte that is not valid
// UTF-8.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The PostgreSQL keys of a source on db.scuola.lan:5433, database sissi. The empty last argument
// is the SQLite file path, which whereASourceIsDefined fills for a SQLite source.
QList<QPair<QString, QString>> sissiKeys()
{
    return data::programOdbcSourceKeys(data::OdbcDriverKind::PostgreSQL, QStringLiteral("db.scuola.lan"),
                                       QStringLiteral("5433"), QStringLiteral("sissi"), QString());
}

// Files may grow no larger than this while it lives (as "ulimit -f" does).
class FileSizeLimit
{
public:
    // Saves the current limits and the SIGXFSZ disposition before changing either, so that the
    // destructor can put both back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write call fails instead, and the code under test sees an ordinary write
        // error it must report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit copied from m_old stays, so the
        // destructor can raise the soft limit back without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The original limit goes back before the original handler. A file write made after this
    // object is gone is never cut short or signalled by the test's limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Both soft and hard limits as found at construction; the only source the destructor restores
    // from.
    rlimit m_old{};
    // Whatever std::signal returned: the handler or disposition in force before the constructor
    // ignored SIGXFSZ.
    void (*m_oldHandler)(int) = nullptr;
};

// Compares the count of UTF-8 bytes, not characters, so the check holds for text with accented
// letters. Used for the ini files and for the copied odbcinst.ini.
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The driver manager keeps what it read of a data source for 20 seconds, and only a write
// through the installer library makes the library forget: each source written by hand here
// has a name of its own.
QString sourceString(const QString &name, const QString &password)
{
    // Builds a read-only connection string for the named source. The user name comes from
    // CORVALLO_TEST_SISSI_USER and the password is passed apart, so each row can try its own
    // password.
    return orders::connectionString(
        QStringLiteral("Provider=MSDASQL.1; Data Source=%1; Mode=Read; ").arg(name),
        qEnvironmentVariable("CORVALLO_TEST_SISSI_USER"), password);
}

// The warning that Credentials and Other messages begin with when argo is false. Its trailing \r
// is the separator that failureMessages looks for before the driver's own text.
const QString kPart = QStringLiteral(
    "Verificare User Name e Password nella sezione SERVIZI... In caso di persistenza della "
    "segnalazione, comunicare al servizio assistenza la seguente causale: \r");

} // namespace

// Each test function runs against a private ODBCSYSINI folder and a private ODBCINI file. init
// empties both before every function.
class TestOdbcSources : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Read before initTestCase changes the environment, and put back by cleanupTestCase. It also
    // locates the real odbcinst.ini to copy.
    QByteArray m_oldSysIni;
    // Saved the same way, so the user file the caller had is in force again after the tests.
    QByteArray m_oldIni;
    // The folder ODBCSYSINI points to during the tests. It holds the copied odbcinst.ini and the
    // system odbc.ini that some tests write.
    QString m_sysDir;
    // The user file ODBCINI points to. init removes it, so each test function starts with no user
    // sources.
    QString m_userIni;

private slots:
    // A private system folder holding the drivers the services registered (the real libraries)
    // and a private user file.
    void initTestCase()
    {
        // Every private file lives under this directory, which QTemporaryDir removes when the test
        // object is destroyed.
        QVERIFY(m_dir.isValid());
        // Captured before qputenv below overwrites it, so cleanupTestCase restores the caller's
        // value and not the private one.
        m_oldSysIni = qgetenv("ODBCSYSINI");
        m_oldIni = qgetenv("ODBCINI");
        // The driver registrations come from the system folder in force before the test. If that
        // folder is missing or empty, nothing below can find a driver.
        const QString drivers = readAll(QString::fromLocal8Bit(m_oldSysIni) + "/odbcinst.ini");
        // A QSKIP in initTestCase skips every test function of the class, not only this one.
        if (drivers.isEmpty())
            QSKIP("the services are not running (scripts/services start)");
        // The drivers file is copied so that the installer library still finds the real driver
        // libraries while every odbc.ini it reads or writes is private.
        m_sysDir = m_dir.filePath(QStringLiteral("sys"));
        QVERIFY(QDir().mkpath(m_sysDir));
        QVERIFY(writeText(m_sysDir + "/odbcinst.ini", drivers));
        m_userIni = m_dir.filePath(QStringLiteral("user.odbc.ini"));
        // Set only after the copy is in place. unixODBC locates odbcinst.ini and the system
        // odbc.ini through ODBCSYSINI, and the user file through ODBCINI.
        qputenv("ODBCSYSINI", QFile::encodeName(m_sysDir));
        qputenv("ODBCINI", QFile::encodeName(m_userIni));
    }

    void cleanupTestCase()
    {
        // Restores the caller's values for whatever runs after this test object.
        qputenv("ODBCSYSINI", m_oldSysIni);
        qputenv("ODBCINI", m_oldIni);
    }

    // Runs before each test function. It removes the user file, the target of the link made in
    // userFileKeptByteForByte and the system odbc.ini written by several tests. No source from one
    // function is then visible to the next.
    void init()
    {
        QFile::remove(m_userIni);
        QFile::remove(m_dir.filePath(QStringLiteral("real.odbc.ini")));
        QFile::remove(m_sysDir + "/odbc.ini");
    }

    // Expects exactly the two drivers registered by the services, in file order, each with its
    // library present. On a failed check it prints the library path.
    void installedDrivers()
    {
        const QList<data::OdbcDriver> drivers = data::installedOdbcDrivers();
        QStringList names;
        for (const data::OdbcDriver &driver : drivers) {
            names << driver.name;
            QVERIFY2(driver.installed, qPrintable(driver.library));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("PostgreSQL Unicode"), QStringLiteral("SQLite3")}));
        // Indexing is sound here because QCOMPARE above returns from the function unless there are
        // exactly two names.
        QCOMPARE(drivers[0].kind, data::OdbcDriverKind::PostgreSQL);
        QCOMPARE(drivers[1].kind, data::OdbcDriverKind::SQLite);
        // A name absent from odbcinst.ini gives a driver whose name is empty.
        QVERIFY(data::installedOdbcDriver(QStringLiteral("Nessun Driver")).name.isEmpty());
    }

    // The user's file keeps its other sections and its comments; the source's former keys go.
    void userSourceWrittenIntoAFileThatHoldsOthers()
    {
        // A file with '#' and ';' comments, a blank line, another section, and an older SISSI
        // section. The older section carries a key, Vecchia, that the new definition does not
        // have.
        const QString before = QStringLiteral(
            "# sorgenti del laboratorio\n"
            "[Laboratorio]\n"
            "Driver=SQLite3\n"
            "; il file del registro\n"
            "Database=/srv/lab.db\n"
            "\n"
            "# la vecchia definizione\n"
            "[SISSI]\n"
            "Driver=SQLite3\n"
            "Vecchia=1\n"
            "# in fondo\n");
        // The file exists before the write, so writeUserOdbcSource must edit it rather than create
        // it.
        QVERIFY(writeText(m_userIni, before));
        QString error;
        QVERIFY2(data::writeUserOdbcSource(
                     QStringLiteral("SISSI"), QStringLiteral("PostgreSQL Unicode"),
                     data::programOdbcSourceKeys(data::OdbcDriverKind::PostgreSQL,
                                                 QStringLiteral("db.scuola.lan"), QStringLiteral("5433"),
                                                 QStringLiteral("sissi"), QString()),
                     &error),
                 qPrintable(error));

        // Read back through the same lookup the program uses. The readonly key was not passed by
        // this test; it comes from programOdbcSourceKeys.
        const data::OdbcSource sissi = data::odbcSource(QStringLiteral("SISSI"));
        QCOMPARE(sissi.scope, data::OdbcScope::User);
        QCOMPARE(sissi.driver, QStringLiteral("PostgreSQL Unicode"));
        QCOMPARE(sissi.server, QStringLiteral("db.scuola.lan"));
        QCOMPARE(sissi.port, QStringLiteral("5433"));
        QCOMPARE(sissi.database, QStringLiteral("sissi"));
        QCOMPARE(sissi.value(QStringLiteral("readonly")), QStringLiteral("1"));
        // An empty Vecchia shows the SISSI section was replaced, not merged with its former keys.
        QVERIFY(sissi.value(QStringLiteral("Vecchia")).isEmpty());

        const data::OdbcSource lab = data::odbcSource(QStringLiteral("Laboratorio"));
        QCOMPARE(lab.scope, data::OdbcScope::User);
        QCOMPARE(lab.file, QStringLiteral("/srv/lab.db"));
        const QString after = readAll(m_userIni);
        // Each fragment pairs a comment with the line after it. This checks that the comment is
        // still in its place above its section, not merely somewhere in the file.
        for (const char *kept : {"# sorgenti del laboratorio\n[Laboratorio]", "; il file del registro\nDatabase",
                                 "# la vecchia definizione\n[SISSI]", "# in fondo"})
            QVERIFY2(after.contains(QLatin1String(kept)), qPrintable(after));
        // Checked on the whole file, so a copy of the old key left anywhere also fails.
        QVERIFY(!after.contains(QLatin1String("Vecchia")));
    }

    // Bytes in any encoding, comments and blank lines come back as they were, around the new
    // section; the link to the file stays a link, the file keeps its permissions.
    void userFileKeptByteForByte()
    {
        // The byte \xe8 is Latin-1 and not valid UTF-8. A write that decoded and re-encoded the
        // file would change these two lines, and the comparison below would catch it.
        const QByteArray before = "# sorgenti del laboratorio\n"
                                  "[Laboratorio]\n"
                                  "Driver=SQLite3\n"
                                  "; la password del registro, in Latin-1\n"
                                  "Password=p\xe8ss\n"
                                  "Database=/srv/lab.db\n"
                                  "\n"
                                  "# \xe8 l'archivio\n"
                                  "[Archivio]\n"
                                  "Driver=SQLite3\n"
                                  "\n"
                                  "# in fondo\n";
        // The real file sits beside the link under another name. Its owner-only mode and the link
        // itself must both survive the write.
        const QString real = m_dir.filePath(QStringLiteral("real.odbc.ini"));
        QVERIFY(writeBytes(real, before));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
        // m_userIni becomes a symbolic link. A write that replaced the link with a fresh file
        // would fail isSymLink and leave real unchanged.
        QVERIFY(QFile::link(real, m_userIni));
        QString error;
        QVERIFY2(data::writeUserOdbcSource(QStringLiteral("SISSI"),
                                           QStringLiteral("PostgreSQL Unicode"), sissiKeys(), &error),
                 qPrintable(error));

        QVERIFY(QFileInfo(m_userIni).isSymLink());
        // Only the nine read, write and execute bits are compared. The permissions Qt reports also
        // include bits for the current user, which would make the comparison depend on who runs
        // the test.
        const QFileDevice::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner
            | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(real).permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner);
        QByteArray after = readBytes(real);
        // The added section is located by its header and ends at the first blank line after it.
        // The slice from start to end + 2 covers the header, the keys and the blank line that
        // separates it.
        const qsizetype start = after.indexOf("[SISSI]\n");
        QVERIFY2(start >= 0, after.constData());
        const qsizetype end = after.indexOf("\n\n", start);
        QVERIFY(end > start);
        const QByteArray added = after.mid(start, end + 2 - start);
        QVERIFY2(added.contains("Servername=db.scuola.lan\n"), added.constData());
        // With the added block cut out, the bytes must equal the original exactly. The section was
        // therefore inserted whole, at one place, and nothing else moved or changed encoding.
        after.remove(start, added.size());
        QCOMPARE(after, before);
        QCOMPARE(data::odbcSource(QStringLiteral("SISSI")).server, QStringLiteral("db.scuola.lan"));
        // No copy is left behind.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    // A write that fails anywhere (the copy, or the installer library's own writes cut short)
    // leaves the user's file as it was and says so.
    void failedWriteLeavesTheFile_data()
    {
        // size is roughly how large the starting file is, and limit is the largest file the
        // process may write while the call runs.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        // About 3000 bytes against 2048: even a copy of the unchanged file cannot be written.
        QTest::newRow("the file over the limit") << 3000 << 2048;
        // About 1900 bytes fits under 2048. Only adding the SISSI section pushes the file past the
        // limit, so the failure comes partway through the write.
        QTest::newRow("the new section over the limit") << 1900 << 2048;
    }
    void failedWriteLeavesTheFile()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        // Starts with a Latin-1 byte, so the final comparison also proves the bytes were not
        // re-encoded.
        QByteArray before = "# registro\n[Laboratorio]\nDriver=SQLite3\nPassword=p\xe8ss\n";
        // Key lines of 15 to 18 bytes are added until the file is within 20 bytes of size. The
        // 27-byte Archivio section then ends it a little past size: about 1907 to 1925 bytes for
        // the 1900 row, still under 2048.
        for (int i = 0; before.size() < size - 20; ++i)
            before += "Chiave" + QByteArray::number(i) + "=valore\n";
        before += "\n[Archivio]\nDriver=SQLite3\n";
        QVERIFY(writeBytes(m_userIni, before));
        QString error;
        // Starts as true, so the check below passes only if the call really returned false.
        bool written = true;
        {
            // The block scope ends the limit right after the call. The checks that follow, and
            // later tests, can then write freely.
            const FileSizeLimit small(limit);
            written = data::writeUserOdbcSource(QStringLiteral("SISSI"),
                                                QStringLiteral("PostgreSQL Unicode"), sissiKeys(),
                                                &error);
        }
        QVERIFY(!written);
        // The error must tell the user their file was left unchanged, not merely that the write
        // failed.
        QVERIFY2(error.contains(QStringLiteral("non è stato modificato")), qPrintable(error));
        QCOMPARE(readBytes(m_userIni), before);
        // QDir::Files leaves out the sys folder. The list must hold only the user file: no
        // temporary copy or backup may remain in the directory.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("user.odbc.ini")});
    }

    // The password is masked where a driver's text shows it, never inside ordinary words.
    void passwordMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("masked");
        // A one-letter password is masked where it stands alone, inside quotes or after a comma,
        // but not inside "does" or "exist". The mask is always four asterisks, whatever the
        // password's length.
        QTest::newRow("short, inside words") << "database \"x\" does not exist, x" << "x"
                                             << "database \"****\" does not exist, ****";
        // The x inside "exists" is part of a word, so nothing is masked.
        QTest::newRow("short, only inside words") << "FATAL: role exists" << "x"
                                                  << "FATAL: role exists";
        // The password's own semicolon is masked with it, and the sentence's final full stop
        // stays.
        QTest::newRow("with punctuation") << "invalid password Segreto;9." << "Segreto;9"
                                          << "invalid password ****.";
        // A password beginning with punctuation is masked from its first character, leaving the
        // following ";x" untouched.
        QTest::newRow("starting with punctuation") << "PWD=;ab;x" << ";ab" << "PWD=****;x";
        // A long password is masked even with letters glued on both sides: "user" and "x" stay
        // around the mask.
        QTest::newRow("long, glued to letters") << "userLungaPassword1x" << "LungaPassword1"
                                                << "user****x";
        // An empty password leaves the text as it was.
        QTest::newRow("empty") << "error" << "" << "error";
    }
    void passwordMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, masked);
        QCOMPARE(data::withoutSecret(text, password), masked);
    }

    // A source for every user, one for this user over it, a SQLite file behind a URI.
    void whereASourceIsDefined()
    {
        // The system file defines AXSDB and a SISSI. A user SISSI is written below, and the user
        // one must be the one found.
        QVERIFY(writeText(m_sysDir + "/odbc.ini",
                          QStringLiteral("[AXSDB]\nDriver=PostgreSQL Unicode\nServername=10.0.0.5\n"
                                         "Port=5432\nDatabase=axsdb\n"
                                         "[SISSI]\nDriver=PostgreSQL Unicode\nServername=10.0.0.5\n")));
        QString error;
        // A SQLite source whose file path holds a blank. Server, port and database are left empty.
        QVERIFY2(data::writeUserOdbcSource(
                     QStringLiteral("Bilancio"), QStringLiteral("SQLite3"),
                     data::programOdbcSourceKeys(data::OdbcDriverKind::SQLite, {}, {}, {},
                                                 QStringLiteral("/srv/argo/Bilancio 2026.db")),
                     &error),
                 qPrintable(error));
        // The keys are given directly, not through programOdbcSourceKeys, so this SISSI has only a
        // Servername.
        QVERIFY2(data::writeUserOdbcSource(QStringLiteral("SISSI"), QStringLiteral("PostgreSQL Unicode"),
                                           {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")}},
                                           &error),
                 qPrintable(error));
        QCOMPARE(data::odbcSource(QStringLiteral("AXSDB")).scope, data::OdbcScope::System);
        QCOMPARE(data::odbcSource(QStringLiteral("AXSDB")).server, QStringLiteral("10.0.0.5"));
        QCOMPARE(data::odbcSource(QStringLiteral("SISSI")).scope, data::OdbcScope::User);
        QCOMPARE(data::odbcSource(QStringLiteral("SISSI")).server, QStringLiteral("127.0.0.1"));
        // A name defined in neither file has Undefined scope.
        QCOMPARE(data::odbcSource(QStringLiteral("Alunni")).scope, data::OdbcScope::Undefined);
        const data::OdbcSource bilancio = data::odbcSource(QStringLiteral("Bilancio"));
        // The database key holds a file URI with the blank percent-encoded and mode=ro. The plain
        // path comes back in file: "Bilancio 2026.db" becomes "Bilancio%202026.db" in the URI.
        QCOMPARE(bilancio.database, QStringLiteral("file:/srv/argo/Bilancio%202026.db?mode=ro"));
        QCOMPARE(bilancio.file, QStringLiteral("/srv/argo/Bilancio 2026.db"));
        // The system's file was not touched.
        QVERIFY(!readAll(m_sysDir + "/odbc.ini").contains(QLatin1String("Bilancio")));
    }

    // The message of each cause: the cause first, the driver's text below, never the password.
    void failureMessages_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("definition"); // driver|installed|server|port|database|file|exists
        // Whether the message is the ARGO form; the 28000 ARGO row expects "Password ARGO" where
        // the other rows have "Password".
        QTest::addColumn<bool>("argo");
        // The cause travels as an int because the enum is not registered as a test column type.
        QTest::addColumn<int>("cause");
        // A prefix only: the driver text and the rest of the advice after it are checked more
        // loosely in failureMessages.
        QTest::addColumn<QString>("begins");
        const QString notFound = QStringLiteral(
            "[unixODBC][Driver Manager]Data source name not found and no default driver specified");
        // An empty definition leaves failure.defined false, so IM002 means the source exists
        // nowhere.
        QTest::newRow("not defined") << "IM002" << notFound << "" << false
            << int(orders::FailureCause::NotDefined)
            << "L'origine dati ODBC \"SISSI\" non è definita su questo computer. Definirla in "
               "SERVIZI con \"Origini dati ODBC...\", poi riprovare.\r[unixODBC]";
        // The same IM002, but the source is defined and its driver installed. The message says it
        // was just defined and that the driver manager will see it within 20 seconds.
        QTest::newRow("defined after the driver manager looked")
            << "IM002" << notFound << "PostgreSQL Unicode|1|db|5432|sissi||0" << false
            << int(orders::FailureCause::NotDefined)
            << "L'origine dati ODBC \"SISSI\" è appena stata definita e il gestore ODBC non la vede "
               "ancora: riprovare tra 20 secondi.\r[unixODBC]";
        // IM002 with a definition whose driver is not installed is sorted as DriverMissing. The
        // package named comes from odbcDriverPackage for the PostgreSQL kind.
        QTest::newRow("driver not registered")
            << "IM002" << notFound << "PostgreSQL Unicode|0|db|5432|sissi||0" << false
            << int(orders::FailureCause::DriverMissing)
            << "Il driver ODBC \"PostgreSQL Unicode\" dell'origine dati \"SISSI\" non è installato "
               "su questo computer: installare il pacchetto odbc-postgresql, oppure scegliere un "
               "altro driver in SERVIZI con \"Origini dati ODBC...\".\r";
        // Here the driver manager's state is 01000, and only its text tells of a library that
        // could not be opened. Expected as DriverMissing with the SQLite package.
        QTest::newRow("library missing")
            << "01000" << "[unixODBC][Driver Manager]Can't open lib 'libsqlite3odbc.so' : file not found"
            << "SQLite3|0||||/srv/b.db|1" << true << int(orders::FailureCause::DriverMissing)
            << "Il driver ODBC \"SQLite3\" dell'origine dati \"SISSI\" non è installato su questo "
               "computer: installare il pacchetto libsqliteodbc";
        // The definition has six fields, so d.value(6) is empty and fileExists false. Driver
        // "Altro" names no package, and the message says only to install it.
        QTest::newRow("IM003") << "IM003" << "Specified driver could not be loaded"
            << "Altro|0||||" << false << int(orders::FailureCause::DriverMissing)
            << "Il driver ODBC \"Altro\" dell'origine dati \"SISSI\" non è installato su questo "
               "computer: installarlo, oppure";
        // The port is shown in brackets when the definition has one, and the driver's text follows
        // after \r.
        QTest::newRow("connection refused")
            << "08001" << "connection to server at \"10.1.2.3\", port 5433 failed: Connection refused"
            << "PostgreSQL Unicode|1|10.1.2.3|5433|sissi||0" << false
            << int(orders::FailureCause::ServerUnreachable)
            << "Il server \"10.1.2.3\" (porta 5433) dell'origine dati \"SISSI\" non risponde: "
               "verificare che sia acceso e raggiungibile in rete, e che server e porta indicati in "
               "SERVIZI con \"Origini dati ODBC...\" siano giusti.\rconnection to server";
        // Empty port field: the message names the server without "(porta ...)".
        QTest::newRow("link lost") << "08S01" << "communication link failure"
            << "PostgreSQL Unicode|1|segreteria||sissi||0" << false
            << int(orders::FailureCause::ServerUnreachable)
            << "Il server \"segreteria\" dell'origine dati";
        // A timeout is sorted with refused and lost connections as ServerUnreachable.
        QTest::newRow("timeout") << "HYT00" << "timeout expired"
            << "PostgreSQL Unicode|1|segreteria|5432|sissi||0" << false
            << int(orders::FailureCause::ServerUnreachable) << "Il server \"segreteria\" (porta 5432)";
        // The PostgreSQL driver gives 08001 for a refused login: the Part's own warning.
        QTest::newRow("password refused, 08001")
            << "08001" << "FATAL:  password authentication failed for user \"segreteria\" (Segreto;9)"
            << "PostgreSQL Unicode|1|127.0.0.1|5432|sissi||0" << false
            << int(orders::FailureCause::Credentials) << kPart + "FATAL:  password authentication";
        // The password inside the driver's text comes out as ****.
        QTest::newRow("28P01") << "28P01" << "invalid password Segreto;9" << "PostgreSQL Unicode|1|h|1|d||0"
            << false << int(orders::FailureCause::Credentials) << kPart + "invalid password ****";
        // The ARGO form of the warning differs from kPart only by the word ARGO.
        QTest::newRow("28000, ARGO") << "28000" << "invalid authorization" << "SQLite3|1||||/a.db|1"
            << true << int(orders::FailureCause::Credentials)
            << "Verificare User Name e Password ARGO nella sezione SERVIZI... In caso";
        // 08001 again, but the text says the database does not exist. The message names both the
        // database and the server.
        QTest::newRow("database missing on the server")
            << "08001" << "FATAL:  database \"sisi\" does not exist"
            << "PostgreSQL Unicode|1|127.0.0.1|5432|sisi||0" << false
            << int(orders::FailureCause::DatabaseMissing)
            << "Il database \"sisi\" dell'origine dati \"SISSI\" non esiste sul server \"127.0.0.1\"";
        // SQLite file flagged as not existing (last field 0): DatabaseMissing, naming the file
        // path.
        QTest::newRow("file missing") << "HY000" << "[SQLite]connect failed"
            << "SQLite3|1||||/srv/argo/Bilancio.db|0" << true
            << int(orders::FailureCause::DatabaseMissing)
            << "Il file \"/srv/argo/Bilancio.db\" dell'origine dati \"SISSI\" non esiste o non si "
               "può aprire: indicare il file giusto in SERVIZI con \"Origini dati ODBC...\".\r[SQLite]";
        // A cause not known keeps the Part's warning with the driver's text.
        QTest::newRow("other") << "HY000" << "general error Segreto;9" << "PostgreSQL Unicode|1|h|1|d||0"
            << false << int(orders::FailureCause::Other) << kPart + "general error ****";
    }
    void failureMessages()
    {
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QString, definition);
        QFETCH(bool, argo);
        QFETCH(int, cause);
        QFETCH(QString, begins);
        orders::ConnectionFailure failure;
        failure.dataSource = QStringLiteral("SISSI");
        failure.sqlState = state;
        failure.driverText = text;
        if (!definition.isEmpty()) {
            // QStringList::value returns an empty string past the end. Shorter definitions such as
            // the six-field "Altro|0||||" therefore leave their missing fields empty or false.
            const QStringList d = definition.split(QLatin1Char('|'));
            failure.defined = true;
            failure.driver = d.value(0);
            failure.driverInstalled = d.value(1) == QLatin1String("1");
            // The package is derived from the driver name's kind, as describeFailure would do for
            // a real failure.
            failure.driverPackage = data::odbcDriverPackage(data::odbcDriverKind(failure.driver));
            failure.server = d.value(2);
            failure.port = d.value(3);
            failure.database = d.value(4);
            failure.file = d.value(5);
            failure.fileExists = d.value(6) == QLatin1String("1");
        }
        QCOMPARE(int(orders::failureCause(failure)), cause);
        // Every row passes the same password, Segreto;9. The next two checks prove the message
        // starts as expected and never shows it, even where the driver's text did.
        const QString message =
            orders::connectionFailureMessage(argo, failure, QStringLiteral("Segreto;9"));
        QVERIFY2(message.startsWith(begins), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("Segreto;9")), qPrintable(message));
        // The driver's own text follows the cause.
        QVERIFY2(message.contains(QLatin1Char('\r') + text.left(10)), qPrintable(message));
    }

    // SISSI and AXSDB both missing: the message names SISSI and AXSDB.
    void bothSissiSourcesMissing()
    {
        // No definition is set, so defined stays false. The alternative name must appear in the
        // not-defined message beside the source's own.
        orders::ConnectionFailure failure;
        failure.dataSource = QStringLiteral("SISSI");
        failure.alternative = QStringLiteral("AXSDB");
        failure.sqlState = QStringLiteral("IM002");
        QVERIFY(orders::connectionFailureMessage(false, failure, {}).startsWith(QStringLiteral(
            "L'origine dati ODBC \"SISSI\" (né \"AXSDB\") non è definita su questo computer.")));
    }

    // What the real drivers answer, through the program's connection: the SQLSTATE and the
    // cause it is sorted into.
    void realDriverFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("section"); // written into the private system file
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("named"); // what the message must name
        // The port of the test PostgreSQL server, read from the environment. It is used in the
        // wrong-password row and in the later tests that connect for real.
        const QString port = qEnvironmentVariable("CORVALLO_TEST_PG_PORT");
        const QString pg = QStringLiteral("Driver=PostgreSQL Unicode\nServername=127.0.0.1\nDatabase=sissi\n"
                                          "ReadOnly=1\n");
        // With no section written and init having removed every file, NESSUNA is defined nowhere.
        QTest::newRow("no data source") << "NESSUNA" << QString() << "Nascosta;1" << "IM002"
                                        << int(orders::FailureCause::NotDefined) << "\"NESSUNA\"";
        // A driver name that odbcinst.ini does not register: the driver manager answers IM002. It
        // is sorted as DriverMissing because the definition exists.
        QTest::newRow("driver not installed")
            << "SENZADRIVER" << "Driver=Driver Che Non Esiste\nServername=127.0.0.1\n" << "Nascosta;1"
            << "IM002" << int(orders::FailureCause::DriverMissing) << "\"Driver Che Non Esiste\"";
        // A Driver key naming a library path that does not exist: 01000 from the driver manager.
        QTest::newRow("driver library missing")
            << "SENZALIBRERIA" << "Driver=/usr/lib/odbc/mancante.so\n" << "Nascosta;1" << "01000"
            << int(orders::FailureCause::DriverMissing) << "mancante.so";
        // Nothing listens on port 1, so the server cannot be reached: 08001.
        QTest::newRow("closed port") << "PORTACHIUSA" << pg + "Port=1\n" << "Nascosta;1" << "08001"
                                     << int(orders::FailureCause::ServerUnreachable)
                                     << "\"127.0.0.1\" (porta 1)";
        // A refused login is not tried a second time to learn the SQLSTATE.
        QTest::newRow("wrong password") << "PASSWORD" << pg + "Port=" + port + "\n" << "Sbagliata;7"
                                        << "28000" << int(orders::FailureCause::Credentials)
                                        << "password authentication failed";
    }
    void realDriverFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, section);
        QFETCH(QString, password);
        QFETCH(QString, state);
        QFETCH(int, cause);
        QFETCH(QString, named);
        // Writes the whole system file, replacing it with one section for this row's name.
        if (!section.isEmpty())
            QVERIFY(writeText(m_sysDir + "/odbc.ini", "[" + name + "]\n" + section));
        const QString serverLog = qEnvironmentVariable("CORVALLO_TEST_PG_LOG");
        // Counts refused logins in the server's log. The difference before and after shows how
        // many times the connection really tried the password.
        const auto refusedLogins = [&serverLog] {
            return readBytes(serverLog).count("password authentication failed");
        };
        // Taken before openOdbc, so refusals logged by earlier rows are not counted.
        const qsizetype refusedBefore = refusedLogins();
        data::Connection connection(QStringLiteral("failing"));
        // Each row must fail to open, and the state below is the one the connection keeps from
        // that failure.
        QVERIFY(!connection.openOdbc(sourceString(name, password)));
        QCOMPARE(connection.lastSqlState(), state);
        // A refused login is tried once, never again to learn why.
        QCOMPARE(refusedLogins() - refusedBefore, qsizetype(name == QLatin1String("PASSWORD")));
        // The failure is built from the connection after the failed open, then sorted and worded
        // as the program would do.
        const orders::ConnectionFailure failure = orders::describeFailure(connection);
        QCOMPARE(int(orders::failureCause(failure)), cause);
        const QString message = orders::connectionFailureMessage(false, failure, password);
        QVERIFY2(message.contains(named), qPrintable(message));
        // The row's password must not appear, not even in the driver's text quoted below the
        // cause.
        QVERIFY2(!message.contains(password), qPrintable(message));
    }

    // The driver manager keeps, for 20 seconds, that a source was not found: one defined just
    // after a failed try is told apart from one not defined at all.
    void sourceDefinedRightAfterAFailedTry()
    {
        // A name used by no other test, so no cached answer from another function can affect it.
        const QString port = qEnvironmentVariable("CORVALLO_TEST_PG_PORT");
        data::Connection connection(QStringLiteral("late"));
        // The first try finds no source, which the driver manager remembers.
        QVERIFY(!connection.openOdbc(sourceString(QStringLiteral("TARDIVA"), QStringLiteral("x"))));
        QCOMPARE(connection.lastSqlState(), QStringLiteral("IM002"));
        QString error;
        // Written through the installer library, and only for this user.
        QVERIFY2(data::writeUserOdbcSource(
                     QStringLiteral("TARDIVA"), QStringLiteral("PostgreSQL Unicode"),
                     data::programOdbcSourceKeys(data::OdbcDriverKind::PostgreSQL,
                                                 QStringLiteral("127.0.0.1"), port,
                                                 QStringLiteral("sissi"), QString()),
                     &error),
                 qPrintable(error));
        // Still IM002 from the remembered answer, although the source now exists. describeFailure
        // finds the definition, so the message says it was just defined instead of not defined.
        QVERIFY(!connection.openOdbc(sourceString(QStringLiteral("TARDIVA"), QStringLiteral("x"))));
        QCOMPARE(connection.lastSqlState(), QStringLiteral("IM002"));
        const QString message =
            orders::connectionFailureMessage(false, orders::describeFailure(connection), {});
        QVERIFY2(message.startsWith(QStringLiteral("L'origine dati ODBC \"TARDIVA\" è appena stata "
                                                   "definita")),
                 qPrintable(message));
    }

    // The same definition with the right password connects.
    void realDriverSucceeds()
    {
        // A name of its own, the port from the environment, and the same read-only definition the
        // failing rows use.
        QVERIFY(writeText(m_sysDir + "/odbc.ini",
                          QStringLiteral("[BUONA]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                                         "Database=sissi\nReadOnly=1\nPort=%1\n")
                              .arg(qEnvironmentVariable("CORVALLO_TEST_PG_PORT"))));
        data::Connection connection(QStringLiteral("working"));
        // On failure, the connection's last error is printed.
        QVERIFY2(connection.openOdbc(sourceString(QStringLiteral("BUONA"),
                                                  qEnvironmentVariable("CORVALLO_TEST_SISSI_PASSWORD"))),
                 qPrintable(connection.lastError()));
        // A successful open leaves no SQLSTATE behind.
        QVERIFY(connection.lastSqlState().isEmpty());
    }
};

// A main with a QCoreApplication and no GUI. The moc include that follows is needed because
// Q_OBJECT sits in a .cpp file.
QTEST_GUILESS_MAIN(TestOdbcSources)
#include "tst_odbcsources.moc"
