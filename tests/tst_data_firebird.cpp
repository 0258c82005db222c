// The data layer against the real Firebird engine: embedded (bare path) and server
// ("localhost:path"), typed reads, transactions, errors, the engine's search for ICU.
#include "data/connection.h"
#include "data/dataset.h"
#include "data/icusearch.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/services.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

// Fixture script fed to isql by makeDatabase: the COMMIT after CREATE TABLE commits the table
// before the inserts use it; row 2 is NULL in every column but id, and rows 1 and 3 carry opposite
// quotas with three decimals to test rounding to cents.
const char *const kFixture = R"(
CREATE TABLE prova (
    id      INTEGER NOT NULL PRIMARY KEY,
    nome    VARCHAR(60),
    importo NUMERIC(15,2),
    quota   NUMERIC(18,3),
    giorno  DATE
);
COMMIT;
INSERT INTO prova VALUES (1, 'Sant''Agata è à ù ò ì €', 98.50, 1.555, '2026-09-15');
INSERT INTO prova VALUES (2, NULL, NULL, NULL, NULL);
INSERT INTO prova VALUES (3, 'Forlì', 1234567890123.45, -1.555, '2027-02-28');
COMMIT;
)";

} // namespace

// Each data-driven slot borrows engines_data, so it runs once on an embedded file and once through
// the server, whose row needs the CORVALLO_TEST_FB_SERVER_DIR setting.
class TestDataFirebird : public QObject
{
    Q_OBJECT
private:
    // The connection string of a fresh database holding the fixture, for the row's engine.
    QString makeDatabase(const QString &engine)
    {
        QString target;
        // Returns an empty string when the server folder is not configured, which the caller's
        // QVERIFY then reports.
        if (engine == QLatin1String("server")) {
            const QString dir = serviceSetting("CORVALLO_TEST_FB_SERVER_DIR");
            if (dir.isEmpty())
                return {};
            // The server's folder outlives this process: names must not repeat across runs.
            target = QStringLiteral("localhost:%1/data-%2-%3.fdb")
                         .arg(dir)
                         .arg(QCoreApplication::applicationPid())
                         .arg(++m_serial);
        } else {
            // Embedded files go in the temporary folder, numbered by m_serial: data-1.fdb,
            // data-2.fdb and so on, one per call.
            target = m_dir.filePath(QStringLiteral("data-%1.fdb").arg(++m_serial));
        }
        // createLocalDatabase answers with error text, empty on success, so any text here means no
        // database.
        const QString created = createLocalDatabase(target, {});
        if (!created.isEmpty()) {
            qWarning() << created;
            return {};
        }
        bool ok = false;
        // The fixture runs through isql; on failure its output is logged and the empty target
        // tells the caller.
        const QString output = runIsql(target, QString::fromUtf8(kFixture), &ok);
        if (!ok) {
            qWarning() << output;
            return {};
        }
        return target;
    }

    // Holds the embedded files for the life of the test object; QTemporaryDir removes it when
    // destroyed.
    QTemporaryDir m_dir;
    // Shared by both engines and pre-incremented, so the first database ends in 1 and no two calls
    // in a run share a name.
    int m_serial = 0;

private slots:
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("server") << QStringLiteral("server");
    }

    void typedReads_data() { engines_data(); }
    void typedReads()
    {
        QFETCH(QString, engine);
        if (engine == QLatin1String("server")) {
            REQUIRE_SERVICE(dir, "CORVALLO_TEST_FB_SERVER_DIR");
        }
        const QString target = makeDatabase(engine);
        QVERIFY(!target.isEmpty());

        // The connection name carries the engine, so the two rows never share a connection name.
        data::Connection db(QStringLiteral("typed-") + engine);
        QVERIFY2(db.openFirebird(target), qPrintable(db.lastError()));
        // The quoted alias keeps its mixed case, which the lookups below ignore anyway.
        data::Dataset set(&db, QStringLiteral("select id, nome as \"Nome\", importo, quota, giorno "
                                              "from prova order by id"));
        QVERIFY2(set.open(), qPrintable(set.lastError()));
        QCOMPARE(set.recordCount(), 3);

        // Columns by name or alias, whatever the case the engine reports them in.
        QCOMPARE(set.asInteger(QStringLiteral("ID")), 1);
        QCOMPARE(set.asString(QStringLiteral("nome")), QStringLiteral("Sant'Agata è à ù ò ì €"));
        // NUMERIC(15,2) 98.50 becomes 9850 integer cents, and asDecimalText keeps both decimals as
        // written.
        QCOMPARE(set.asCents(QStringLiteral("Importo")), std::optional<qint64>(9850));
        QCOMPARE(set.asDecimalText(QStringLiteral("importo")), QStringLiteral("98.50"));
        // Quota has three decimals: 1.555 rounds to 156 cents here and -1.555 to -156 on row 3,
        // rounding the magnitude up on both signs.
        QCOMPARE(set.asCents(QStringLiteral("quota")), std::optional<qint64>(156));
        QCOMPARE(set.asDate(QStringLiteral("GIORNO")), QDate(2026, 9, 15));

        // Row 2: every nullable column reads as null, asCents gives nullopt and asString an empty
        // QString.
        set.next();
        for (const char *column : {"nome", "importo", "quota", "giorno"})
            QVERIFY2(set.isNull(QLatin1String(column)), column);
        QVERIFY(!set.isNull(QStringLiteral("id")));
        QCOMPARE(set.asCents(QStringLiteral("importo")), std::nullopt);
        QCOMPARE(set.asString(QStringLiteral("nome")), QString());

        set.next();
        // Beyond double's exact range of cents.
        QCOMPARE(set.asCents(QStringLiteral("importo")), std::optional<qint64>(123456789012345));
        QCOMPARE(set.asCents(QStringLiteral("quota")), std::optional<qint64>(-156));
        QCOMPARE(set.asDate(QStringLiteral("giorno")), QDate(2027, 2, 28));

        // Moving past the third row sets eof; first() brings the cursor back to id 1.
        set.next();
        QVERIFY(set.eof());
        set.first();
        QCOMPARE(set.asInteger(QStringLiteral("id")), 1);
        // locate matches 'Forlì' against "FORLÌ" without regard to case, accented letter included,
        // and moves the cursor onto row 3.
        QVERIFY(set.locate(QStringLiteral("NOME"), QStringLiteral("FORLÌ")));
        QCOMPARE(set.asInteger(QStringLiteral("id")), 3);
        set.close();
        db.close();
        QVERIFY(!db.isOpen());
    }

    void transactions_data() { engines_data(); }
    void transactions()
    {
        QFETCH(QString, engine);
        if (engine == QLatin1String("server")) {
            REQUIRE_SERVICE(dir, "CORVALLO_TEST_FB_SERVER_DIR");
        }
        const QString target = makeDatabase(engine);
        QVERIFY(!target.isEmpty());
        data::Connection db(QStringLiteral("tx-") + engine);
        QVERIFY2(db.openFirebird(target), qPrintable(db.lastError()));

        // Values are bound as parameters, so the quote, semicolon and comment marker are stored
        // verbatim, as the read-back below checks.
        QVERIFY2(db.execInTransaction(QStringLiteral("update prova set nome = ? where id = ?"),
                                      {QStringLiteral("O'Brien; DROP TABLE prova --"), 2}),
                 qPrintable(db.lastError()));

        // A statement that fails on its third row: nothing of it stays, and the connection is
        // left out of any transaction, ready for the next one.
        QVERIFY(!db.execInTransaction(
            QStringLiteral("update prova set importo = importo / (id - 3) where id > 0")));
        // Either word is accepted for the division-by-zero message.
        QVERIFY2(db.lastError().contains(QStringLiteral("divide"), Qt::CaseInsensitive)
                     || db.lastError().contains(QStringLiteral("zero"), Qt::CaseInsensitive),
                 qPrintable(db.lastError()));
        // The error from a missing table must name that table.
        QVERIFY(!db.execInTransaction(QStringLiteral("insert into nessuna values (1)")));
        QVERIFY(db.lastError().contains(QStringLiteral("NESSUNA"), Qt::CaseInsensitive));

        // Succeeding after two failures shows the connection was left ready for a new transaction.
        QVERIFY(db.execInTransaction(QStringLiteral("update prova set quota = 2 where id = 3")));

        // Read back through a second, independent connection: only committed work is there.
        data::Connection other(QStringLiteral("tx-check-") + engine);
        QVERIFY2(other.openFirebird(target), qPrintable(other.lastError()));
        // Row 1 still reads 9850: the division update was rolled back, though its first two rows
        // would have divided by -2 and -1.
        data::Dataset set(&other, QStringLiteral("select * from prova order by id"));
        QVERIFY(set.open());
        QCOMPARE(set.asCents(QStringLiteral("importo")), std::optional<qint64>(9850));
        set.next();
        QCOMPARE(set.asString(QStringLiteral("nome")), QStringLiteral("O'Brien; DROP TABLE prova --"));
        set.next();
        // Quota 2 committed on row 3 reads as 200 cents.
        QCOMPARE(set.asCents(QStringLiteral("quota")), std::optional<qint64>(200));
    }

    // Each row pairs a connection string with text its error message must contain.
    void failuresReturnTheDriversText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file, embedded")
            << QStringLiteral("/nonexistent/folder/Dazeroziza.FDB") << QStringLiteral("nonexistent");
        // An empty string is refused before reaching the driver, with the data layer's own
        // message.
        QTest::newRow("empty connection string") << QString() << QStringLiteral("vuota");
        QTest::newRow("missing file through the server")
            << QStringLiteral("localhost:/nonexistent/folder/Dazeroziza.FDB")
            << QStringLiteral("nonexistent");
    }
    void failuresReturnTheDriversText()
    {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // Only the row going through localhost needs the server setting.
        if (target.startsWith(QLatin1String("localhost:"))) {
            REQUIRE_SERVICE(dir, "CORVALLO_TEST_FB_SERVER_DIR");
        }
        data::Connection db(QStringLiteral("fail"));
        QVERIFY(!db.openFirebird(target));
        QVERIFY(!db.isOpen());
        QVERIFY2(db.lastError().contains(expected, Qt::CaseInsensitive), qPrintable(db.lastError()));
        QVERIFY(!db.lastError().contains(QStringLiteral("quillmoss")));

        // A dataset on a connection that never opened fails with the fixed message rather than the
        // driver's.
        data::Dataset set(&db, QStringLiteral("select * from ente"));
        QVERIFY(!set.open());
        QCOMPARE(set.lastError(), QStringLiteral("Connessione al database locale non attiva."));
    }

    // After a failed open with a new statement on a previously working dataset, the dataset
    // reports closed, holds no records and carries the engine's error naming the bad column.
    void badStatementLeavesDatasetClosed()
    {
        const QString target = makeDatabase(QStringLiteral("embedded"));
        QVERIFY(!target.isEmpty());
        data::Connection db(QStringLiteral("bad-statement"));
        QVERIFY(db.openFirebird(target));
        data::Dataset set(&db, QStringLiteral("select * from prova"));
        QVERIFY(set.open());
        set.close();
        set.setStatement(QStringLiteral("select nessuna from prova"));
        QVERIFY(!set.open());
        QVERIFY(!set.isOpen());
        QCOMPARE(set.recordCount(), 0);
        QVERIFY2(set.lastError().contains(QStringLiteral("NESSUNA"), Qt::CaseInsensitive),
                 qPrintable(set.lastError()));
    }

    // The engine tries ICU's file names version after version, from 4.0 on, until one loads.
    // Answered early where the system has no such library, the search refuses the same names
    // and ends on the very library the dynamic loader finds by itself.
    void icuSearchEndsOnTheLoadersOwnLibrary()
    {
#ifndef CORVALLO_DLOPEN_HOOK
        QSKIP("this build leaves the process's dlopen() to the sanitizer's own");
#endif
        // Installs whatever the embedded engine needs before the hooked dlopen is compared with
        // the loader's.
        data::prepareEmbeddedFirebird();
        using Open = void *(*)(const char *, int);
        // RTLD_NEXT finds the next dlopen in lookup order, the loader's own, bypassing the
        // process's hook.
        const auto loaderOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
        QVERIFY(loaderOpen);
        QStringList names;
        // Three suffix forms per version: tryVersion(5, 2) adds libicuuc.so.5, libicuuc.so.5_2 and
        // libicuuc.so.52.
        const auto tryVersion = [&names](int major, int minor) {
            for (const QString &suffix : {QString::number(major),
                                          QStringLiteral("%1_%2").arg(major).arg(minor),
                                          QStringLiteral("%1%2").arg(major).arg(minor)})
                names << QStringLiteral("libicuuc.so.") + suffix;
        };
        tryVersion(5, 2); // the engine's favourite comes first
        // Majors 4 to 79, minors from 19 down to 0, after the 5.2 names.
        for (int major = 4; major <= 79; ++major) {
            for (int minor = 19; minor >= 0; --minor)
                tryVersion(major, minor);
        }
        // Every minor of a major repeats the bare major name; removeDuplicates keeps only the
        // first, so the order stands.
        names.removeDuplicates();

        QString found;
        for (const QString &name : std::as_const(names)) {
            const QByteArray file = name.toLatin1();
            // The same name goes to the loader and to the hooked dlopen: both must give the same
            // handle, or both null.
            void *byLoader = loaderOpen(file.constData(), RTLD_LAZY);
            void *shortened = dlopen(file.constData(), RTLD_LAZY);
            QCOMPARE(shortened, byLoader);
            if (byLoader) {
                QVERIFY(data::icuNameMayExist(file.toStdString()));
                // Each successful open holds its own reference, so both are closed.
                dlclose(shortened);
                dlclose(byLoader);
                found = name;
                // The search stops at the first name that loads, as the engine's does.
                break;
            }
            // Answered early: the loader's own failure for a path that cannot exist.
            QVERIFY2(!data::icuNameMayExist(file.toStdString()), file.constData());
            const char *error = dlerror();
            QVERIFY(error);
            // The early refusal must report a path under /proc/self/exe/ built from the requested
            // name.
            QVERIFY2(QByteArray(error).contains("/proc/self/exe/" + file), error);
        }
        // At least one ICU library must be present for the test to mean anything.
        QVERIFY2(!found.isEmpty(), "no ICU library found by its name");

        // Other names and paths are the dynamic loader's alone.
        QVERIFY(data::icuNameMayExist("libm.so.6"));
        QVERIFY(data::icuNameMayExist("/usr/lib/libicuuc.so.5_2"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDataFirebird)
#include "tst_data_firebird.moc"
