// Several workstations on one Firebird server: each is a data module of its own attached to the
// same database through the real server, as two programs on two computers would be. The saves
// of the institution record interleave, a lock held by another workstation is waited out, a
// dropped attachment is attached again, and a connection file names a database user of its own.
#include "core/Fdm.h"
#include "core/dataroot.h"
#include "core/ente.h"
#include "core/startup.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"

#include <QComboBox>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

namespace {

using Outcome = core::EnteSave::Outcome;

const QList<EnteRow> kRecord = {
    {QStringLiteral("denom, indir, comune, cap, pr, cf, cm, tel, fax, mail, sito, user_sissi, "
                    "pw_sissi, user_argo, pw_argo, interfaccia"),
     QStringLiteral("'Istituto Comprensivo Sant''Elia', 'Via Roma 1', 'Forlì', '47121', 'FC', "
                    "'80001230405', 'FOIC80000X', '0543 111111', '0543 222222', "
                    "'foic80000x@istruzione.it', 'www.icsantelia.it', 'segreteria', 'corvallo', "
                    "'argo', 'bilancio', 'Sissi/Axios'")}};

// Index of a column in the record.
int col(const char *name)
{
    const auto &columns = core::enteColumns();
    for (int i = 0; i < core::kEnteColumnCount; ++i) {
        if (qstrcmp(columns[i].column, name) == 0)
            return i;
    }
    return -1;
}

// A column as stored, read by a connection of the test's own.
QString stored(const QString &target, const char *column)
{
    data::Connection connection(QStringLiteral("check-%1").arg(QLatin1String(column)));
    if (!connection.openFirebird(target))
        return QStringLiteral("<%1>").arg(connection.lastError());
    data::Dataset set(&connection, QStringLiteral("select %1 from ente").arg(QLatin1String(column)));
    if (!set.open())
        return QStringLiteral("<%1>").arg(set.lastError());
    const QString value = set.asString(QLatin1String(column));
    set.close();
    connection.close();
    return value;
}

// A Firebird server of the test's own, on a free port, with its configuration, lock folder and
// security database in a temporary folder: it can be stopped and started again without
// disturbing the server that the other tests share.
class OwnFirebirdServer
{
public:
    static constexpr auto kProgram = "/usr/sbin/firebird";

    // Empty when it runs; otherwise why not.
    QString prepare()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString root = m_dir.filePath(QStringLiteral("root"));
        const QString installed = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), installed + QStringLiteral("/."), root});
        if (!copy.waitForFinished() || copy.exitCode() != 0)
            return QStringLiteral("cannot copy %1").arg(installed);
        for (const char *conf : {"firebird.conf", "databases.conf", "plugins.conf", "fbtrace.conf"})
            QFile::remove(root + QLatin1Char('/') + QLatin1String(conf));
        const QString security = m_dir.filePath(QStringLiteral("security3.fdb"));
        if (!QFile::copy(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"), security))
            return QStringLiteral("cannot copy the security database");
        for (const char *conf : {"plugins.conf", "fbtrace.conf"}) {
            if (!QFile::copy(QStringLiteral("/etc/firebird/3.0/") + QLatin1String(conf),
                             root + QLatin1Char('/') + QLatin1String(conf)))
                return QStringLiteral("cannot copy %1").arg(QLatin1String(conf));
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return QStringLiteral("no free port");
        m_port = probe.serverPort();
        probe.close();
        if (!writeAll(root + QStringLiteral("/firebird.conf"),
                      QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = localhost\n"
                                     "SecurityDatabase = %2\nUdfAccess = None\n")
                          .arg(m_port)
                          .arg(security)
                          .toUtf8())
            || !writeAll(root + QStringLiteral("/databases.conf"),
                         QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n")
                             .arg(security)
                             .toUtf8()))
            return QStringLiteral("cannot write the configuration");
        QDir().mkpath(m_dir.filePath(QStringLiteral("lock")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
        return start();
    }

    QString start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_dir.filePath(QStringLiteral("root")));
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QLatin1String(kProgram), {});
        if (!m_server.waitForStarted())
            return m_server.errorString();
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return {};
            QThread::msleep(100);
        }
        return QStringLiteral("the server does not listen: ") + QString::fromLocal8Bit(m_server.readAll());
    }

    // Stops the server as a shutdown of its computer does, or, when it lingers, as a crash.
    bool stop()
    {
        m_server.terminate();
        if (m_server.waitForFinished(5000))
            return true;
        m_server.kill();
        return m_server.waitForFinished(5000);
    }

    ~OwnFirebirdServer()
    {
        if (m_server.state() != QProcess::NotRunning && !stop())
            m_server.kill();
    }

    // The connection string of a database in its folder.
    QString target(const QString &file) const
    {
        return QStringLiteral("localhost/%1:%2").arg(m_port).arg(m_dir.filePath(QStringLiteral("data/") + file));
    }
    QString host() const { return QStringLiteral("localhost/%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT
private:
    QString m_serverDir;
    int m_serial = 0;

    // A fresh database on the server holding the record; empty (and the test failed) when the
    // services are missing.
    QString makeDatabase()
    {
        m_serverDir = serviceSetting("CORVALLO_TEST_FB_SERVER_DIR");
        if (m_serverDir.isEmpty())
            return {};
        // The server's folder outlives this process: names must not repeat across runs.
        const QString target = QStringLiteral("localhost:%1/ws-%2-%3.fdb")
                                   .arg(m_serverDir)
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++m_serial);
        const QString created = createLocalDatabase(target, kRecord);
        if (!created.isEmpty()) {
            qWarning() << created;
            return {};
        }
        return target;
    }

    // A workstation: its own data module attached through the server, and the record as it
    // read it.
    struct Workstation
    {
        Tdm dm;
        core::EnteRecord read;
        bool start(const QString &target)
        {
            return dm.db.openFirebird(target) && core::readEnte(dm, &read);
        }
        // The window's fields: what it read with some columns changed.
        core::EnteRecord edited(std::initializer_list<std::pair<const char *, const char *>> changes) const
        {
            core::EnteRecord values = read;
            for (const auto &[name, value] : changes)
                values[col(name)] = QString::fromUtf8(value);
            return values;
        }
        core::EnteSave save(const core::EnteRecord &values)
        {
            const core::EnteSave result = core::saveEnte(dm, read, values);
            if (result.outcome == Outcome::Saved && result.hasRow)
                read = result.stored;
            return result;
        }
    };

    static qint64 attachmentOf(Tdm &dm)
    {
        data::Dataset set(&dm.db, QStringLiteral("select current_connection as id from rdb$database"));
        return set.open() ? set.asInteger(QStringLiteral("id")) : -1;
    }

    // Drops an attachment from another one, as the server does to every attachment when it
    // stops: the attachment's next statement finds its link dead.
    static bool dropAttachment(Tdm &killer, qint64 id)
    {
        return killer.db.execInTransaction(
            QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));
    }

private slots:
    // What a save writes, decided from the record as read, as in the fields and as stored.
    void planOfASave_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("action"); // "", "write", "conflict"
        QTest::newRow("unchanged everywhere") << "a" << "a" << "a" << "";
        QTest::newRow("changed elsewhere only: kept") << "a" << "a" << "b" << "";
        QTest::newRow("changed here only: written") << "a" << "c" << "a" << "write";
        QTest::newRow("changed both ways alike") << "a" << "b" << "b" << "";
        QTest::newRow("changed both ways apart: conflict") << "a" << "c" << "b" << "conflict";
        QTest::newRow("emptied here") << "a" << "" << "a" << "write";
        QTest::newRow("null read, empty field: unchanged") << "<null>" << "" << "x" << "";
        QTest::newRow("null stored, typed here") << "<null>" << "x" << "<null>" << "write";
        QTest::newRow("case counts") << "Roma" << "ROMA" << "Roma" << "write";
    }
    void planOfASave()
    {
        QFETCH(QString, read);
        QFETCH(QString, here);
        QFETCH(QString, now);
        QFETCH(QString, action);
        const auto value = [](const QString &text) {
            return text == QLatin1String("<null>") ? std::nullopt : std::optional<QString>(text);
        };
        core::EnteRecord r, h, n;
        const int tel = col("tel");
        r[tel] = value(read);
        h[tel] = value(here);
        n[tel] = value(now);
        const core::EntePlan plan = core::planEnteSave(r, h, n);
        QCOMPARE(plan.writes, action == QLatin1String("write") ? QList<int>{tel} : QList<int>{});
        QCOMPARE(plan.conflicts, action == QLatin1String("conflict") ? QList<int>{tel} : QList<int>{});
    }

    void updateNamesOnlyTheColumnsWritten()
    {
        QCOMPARE(core::enteUpdateStatement({col("tel")}), QStringLiteral("UPDATE ente SET tel=?"));
        QCOMPARE(core::enteUpdateStatement({col("sito"), col("denom"), col("pw_argo")}),
                 QStringLiteral("UPDATE ente SET denom=?, pw_argo=?, sito=?"));
    }

    // B changes the telephone; A saves any number of times without editing, then with a change
    // of its own to another field: B's change stays, and A's window learns it.
    void changeOnOneSurvivesSavesOnTheOther()
    {
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        Workstation a, b;
        QVERIFY2(a.start(target), qPrintable(a.dm.db.lastError()));
        QVERIFY2(b.start(target), qPrintable(b.dm.db.lastError()));

        const core::EnteSave byB = b.save(b.edited({{"tel", "0543 999999"}}));
        QCOMPARE(byB.outcome, Outcome::Saved);
        QCOMPARE(byB.written, QList<int>{col("tel")});

        for (int i = 0; i < 3; ++i) {
            const core::EnteSave byA = a.save(a.read);
            QCOMPARE(byA.outcome, Outcome::Saved);
            QVERIFY(byA.written.isEmpty()); // nothing changed: nothing written
            QCOMPARE(byA.stored[col("tel")], std::optional<QString>(QStringLiteral("0543 999999")));
        }
        const core::EnteSave faxByA = a.save(a.edited({{"fax", "0543 333333"}}));
        QCOMPARE(faxByA.outcome, Outcome::Saved);
        QCOMPARE(faxByA.written, QList<int>{col("fax")});
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 999999"));
        QCOMPARE(stored(target, "fax"), QStringLiteral("0543 333333"));
        QCOMPARE(stored(target, "denom"), QStringLiteral("Istituto Comprensivo Sant'Elia"));
    }

    // A and B change the same field: the second save reports which field, with both values,
    // and writes nothing at all, not even its other changes.
    void conflictingChangeIsReportedNotWritten()
    {
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        Workstation a, b;
        QVERIFY(a.start(target));
        QVERIFY(b.start(target));
        QCOMPARE(b.save(b.edited({{"tel", "0543 999999"}, {"pw_argo", "nuova-b"}})).outcome,
                 Outcome::Saved);

        const core::EnteRecord mine =
            a.edited({{"tel", "0543 444444"}, {"pw_argo", "nuova-a"}, {"mail", "x@y.it"}});
        const core::EnteSave byA = a.save(mine);
        QCOMPARE(byA.outcome, Outcome::Conflict);
        QCOMPARE(byA.conflicts, (QList<int>{col("tel"), col("pw_argo")}));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 999999"));
        QCOMPARE(stored(target, "mail"), QStringLiteral("foic80000x@istruzione.it"));

        const QString question = core::enteConflictQuestion(byA, mine);
        QVERIFY2(question.contains(
                     QStringLiteral("Telefono: questa postazione \"0543 444444\", memorizzato \"0543 999999\"")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("Password di ARGO: diversa (non mostrata)")),
                 qPrintable(question));
        QVERIFY(!question.contains(QStringLiteral("nuova-")));
        QVERIFY(question.endsWith(QStringLiteral("Sovrascrivere con i valori di questa postazione?\n"
                                                 "(Rispondendo No nulla viene salvato e la finestra "
                                                 "mostra i valori memorizzati.)")));

        // The user's word: the same values over what is now stored.
        const core::EnteSave overwrite = core::saveEnte(a.dm, byA.stored, mine);
        QCOMPARE(overwrite.outcome, Outcome::Saved);
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 444444"));
        QCOMPARE(stored(target, "pw_argo"), QStringLiteral("nuova-a"));
    }

    // B is in the middle of its save (row locked, not committed) when A saves: A waits, finds
    // the row changed once B commits, tries once more and then decides on what B stored.
    void saveAtTheSameMomentWaitsForTheOther_data()
    {
        QTest::addColumn<QByteArray>("columnOfA");
        QTest::addColumn<int>("outcome");
        QTest::newRow("another field: both kept") << QByteArray("fax") << int(Outcome::Saved);
        QTest::newRow("the same field: conflict") << QByteArray("tel") << int(Outcome::Conflict);
    }
    void saveAtTheSameMomentWaitsForTheOther()
    {
        QFETCH(QByteArray, columnOfA);
        QFETCH(int, outcome);
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        Workstation a;
        QVERIFY(a.start(target));

        QSemaphore locked;
        QString failure;
        QThread *other = QThread::create([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"),
                                                            QStringLiteral("other-workstation"));
                db.setDatabaseName(target);
                db.setUserName(QStringLiteral("SYSDBA"));
                db.setPassword(QStringLiteral("quillmoss"));
                db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
                if (!db.open() || !db.transaction()) {
                    failure = db.lastError().text();
                    locked.release();
                    return;
                }
                QSqlQuery update(db);
                if (!update.exec(QStringLiteral("update ente set tel = '0543 999999'")))
                    failure = update.lastError().text();
                update.finish();
                locked.release();
                QThread::msleep(1500);
                db.commit();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other-workstation"));
        });
        other->start();
        locked.acquire();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const core::EnteSave byA = a.save(a.edited({{columnOfA.constData(), "0543 444444"}}));
        other->wait();
        delete other;
        QVERIFY2(byA.error.isEmpty(), qPrintable(byA.error));
        QCOMPARE(int(byA.outcome), outcome);
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 999999"));
        if (byA.outcome == Outcome::Saved)
            QCOMPARE(stored(target, "fax"), QStringLiteral("0543 444444"));
    }

    // The attachment is dropped (as a server restart drops every one): the next read and the
    // next save attach again by themselves. With the database out of reach the user reads that
    // the server cannot be reached, with its name; once it is back, the save goes through.
    void droppedAttachmentIsAttachedAgain()
    {
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        Workstation a, admin;
        QVERIFY(a.start(target));
        QVERIFY(admin.start(target));

        QVERIFY2(dropAttachment(admin.dm, attachmentOf(a.dm)), qPrintable(admin.dm.db.lastError()));
        core::EnteRecord read;
        QVERIFY2(core::readEnte(a.dm, &read), qPrintable(a.dm.t_ente.lastError()));
        QCOMPARE(read[col("tel")], std::optional<QString>(QStringLiteral("0543 111111")));

        QVERIFY2(dropAttachment(admin.dm, attachmentOf(a.dm)), qPrintable(admin.dm.db.lastError()));
        core::EnteSave save = a.save(a.edited({{"tel", "0543 555555"}}));
        QVERIFY2(save.outcome == Outcome::Saved, qPrintable(save.error));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 555555"));

        // Out of reach: the attachment is dropped and no server answers where the connection
        // leads (a port nobody listens on) until the server is back.
        QVERIFY2(dropAttachment(admin.dm, attachmentOf(a.dm)), qPrintable(admin.dm.db.lastError()));
        const QString file = target.mid(int(qstrlen("localhost:")));
        QSqlDatabase link = a.dm.db.database();
        link.setDatabaseName(QStringLiteral("localhost/1:") + file);
        save = a.save(a.edited({{"tel", "0543 666666"}}));
        QCOMPARE(save.outcome, Outcome::Failed);
        QVERIFY2(save.error.startsWith(QStringLiteral("Il server del database \"localhost/1\" non "
                                                      "è raggiungibile: verificare che il server "
                                                      "Firebird sia acceso")),
                 qPrintable(save.error));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 555555"));
        link.setDatabaseName(target);

        save = a.save(a.edited({{"tel", "0543 666666"}}));
        QVERIFY2(save.outcome == Outcome::Saved, qPrintable(save.error));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 666666"));
    }

    // The real thing: the server stops and starts again while the program runs. The next save
    // attaches again by itself; a save while it is down tells the user which server cannot be
    // reached, and the one after its return goes through.
    void serverRestartIsSurvived()
    {
        if (!QFileInfo::exists(QLatin1String(OwnFirebirdServer::kProgram)) || ::geteuid() != 0)
            QSKIP("a Firebird server of the test's own needs /usr/sbin/firebird and root");
        OwnFirebirdServer server;
        const QString prepared = server.prepare();
        QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
        const QString target = server.target(QStringLiteral("restart.fdb"));
        const QString created = createLocalDatabase(target, kRecord);
        QVERIFY2(created.isEmpty(), qPrintable(created));
        Workstation a;
        QVERIFY2(a.start(target), qPrintable(a.dm.db.lastError()));

        QVERIFY(server.stop());
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        core::EnteSave save = a.save(a.edited({{"tel", "0543 555555"}}));
        QVERIFY2(save.outcome == Outcome::Saved, qPrintable(save.error));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 555555"));

        QVERIFY(server.stop());
        save = a.save(a.edited({{"tel", "0543 666666"}}));
        QCOMPARE(save.outcome, Outcome::Failed);
        const QString expected = QStringLiteral("Il server del database \"%1\" non è raggiungibile: "
                                                "verificare che il server Firebird sia acceso")
                                     .arg(server.host());
        QVERIFY2(save.error.startsWith(expected), qPrintable(save.error));
        QVERIFY2(server.start().isEmpty(), "the server did not start again");
        core::EnteRecord read;
        QVERIFY2(core::readEnte(a.dm, &read), qPrintable(a.dm.t_ente.lastError()));
        QCOMPARE(read[col("tel")], std::optional<QString>(QStringLiteral("0543 555555")));
        save = a.save(a.edited({{"tel", "0543 666666"}}));
        QVERIFY2(save.outcome == Outcome::Saved, qPrintable(save.error));
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 666666"));
        a.dm.db.close();
    }

    // The window of workstation A, by its button: a change of B survives A's saves and shows
    // in A's fields; a conflicting change asks, and the answer decides.
    void windowSavesOnlyItsOwnChanges_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("No: the stored value stays and is shown") << false;
        QTest::newRow("Si: this workstation's value is stored") << true;
    }
    void windowSavesOnlyItsOwnChanges()
    {
        QFETCH(bool, overwrite);
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        QTemporaryDir root;
        const core::DataPaths paths(root.path() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(paths.path(QStringLiteral("Corvallo/Sys"))));
        QVERIFY(writeAll(paths.connectionFile(), target.toUtf8() + "\r\n"));

        ScriptedPrompter prompter;
        const ProgramObjects program;
        frm_avvio->setDataRoot(paths.radice());
        QVERIFY(frm_avvio->prepareStart());
        Workstation b;
        QVERIFY(b.start(target));

        // B changes the telephone; A presses the button without editing, twice.
        QCOMPARE(b.save(b.edited({{"tel", "0543 999999"}})).outcome, Outcome::Saved);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(frm_menu->bbt_filtriClick());
            QCOMPARE(stored(target, "tel"), QStringLiteral("0543 999999"));
            QCOMPARE(frm_menu->edt_tel_ente->text(), QStringLiteral("0543 999999"));
        }
        QCOMPARE(prompter.texts(), QStringList(2, QStringLiteral("Indicare date e modalita di pagamento!")));
        // The interface that this workstation does not offer (no folders) is still its text.
        QCOMPARE(stored(target, "interfaccia"), QStringLiteral("Sissi/Axios"));
        prompter.clear();

        // Both change the fax; A has changed the site too, B the e-mail.
        QCOMPARE(b.save(b.edited({{"fax", "0543 888888"}, {"mail", "b@scuola.it"}})).outcome,
                 Outcome::Saved);
        frm_menu->edt_fax_ente->setText(QStringLiteral("0543 777777"));
        frm_menu->edt_sito_ente->setText(QStringLiteral("www.nuovo.it"));
        prompter.queueAnswer(overwrite ? gui::Prompter::Answer::Yes : gui::Prompter::Answer::No);
        QCOMPARE(frm_menu->bbt_filtriClick(), overwrite);
        QVERIFY(prompter.allAnswersUsed());
        QCOMPARE(prompter.boxes().at(0).title, QStringLiteral("Conferma"));
        QVERIFY2(prompter.boxes().at(0).text.contains(
                     QStringLiteral("Fax: questa postazione \"0543 777777\", memorizzato \"0543 888888\"")),
                 qPrintable(prompter.boxes().at(0).text));
        QCOMPARE(stored(target, "mail"), QStringLiteral("b@scuola.it"));
        QCOMPARE(frm_menu->edt_mail_ente->text(), QStringLiteral("b@scuola.it"));
        QCOMPARE(frm_menu->edt_fax_ente->text(),
                 overwrite ? QStringLiteral("0543 777777") : QStringLiteral("0543 888888"));
        QCOMPARE(stored(target, "fax"),
                 overwrite ? QStringLiteral("0543 777777") : QStringLiteral("0543 888888"));
        QCOMPARE(stored(target, "sito"),
                 overwrite ? QStringLiteral("www.nuovo.it") : QStringLiteral("www.icsantelia.it"));
        // The change of the site that did not clash stays in its field, to be saved next.
        QCOMPARE(frm_menu->edt_sito_ente->text(), QStringLiteral("www.nuovo.it"));
        prompter.clear();
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(stored(target, "sito"), QStringLiteral("www.nuovo.it"));
        QCOMPARE(stored(target, "fax"),
                 overwrite ? QStringLiteral("0543 777777") : QStringLiteral("0543 888888"));
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Indicare date e modalita di pagamento!")});
    }

    // A connection file may name a database user of its own: the program attaches as that user,
    // who may read and update ente and nothing more; a wrong password fails as any attach does.
    void connectionFileWithADatabaseUser()
    {
        const QString target = makeDatabase();
        QVERIFY(!target.isEmpty());
        const QString user = QStringLiteral("CORVALLO_T%1").arg(QCoreApplication::applicationPid());
        bool ok = false;
        QString output = runIsql(target, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'segreta1';\n"
                                                        "COMMIT;\n"
                                                        "GRANT SELECT, UPDATE ON ente TO USER %1;\n"
                                                        "COMMIT;\n")
                                             .arg(user),
                                 &ok);
        QVERIFY2(ok, qPrintable(output));
        const auto dropUser = qScopeGuard([&] {
            runIsql(target, QStringLiteral("DROP USER %1;\nCOMMIT;\n").arg(user));
        });

        QTemporaryDir root;
        const core::DataPaths paths(root.path() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(paths.path(QStringLiteral("Corvallo/Sys"))));
        QVERIFY(writeAll(paths.connectionFile(),
                         target.toUtf8() + "\r\n" + user.toLower().toUtf8() + "\r\nsegreta1\r\n"));
        core::ConnectionFile file;
        QString error;
        QVERIFY(core::readConnectionFile(paths, &file, &error));
        QCOMPARE(file.line, target);
        QCOMPARE(file.user, user.toLower());
        QCOMPARE(file.password, QStringLiteral("segreta1"));

        ScriptedPrompter prompter;
        const ProgramObjects program;
        frm_avvio->setDataRoot(paths.radice());
        QVERIFY2(frm_avvio->prepareStart(), qPrintable(prompter.texts().join(QLatin1Char('\n'))));
        QCOMPARE(frm_menu->edt_denom->text(), QStringLiteral("Istituto Comprensivo Sant'Elia"));
        data::Dataset who(&dm->db, QStringLiteral("select current_user as u from rdb$database"));
        QVERIFY(who.open());
        QCOMPARE(who.asString(QStringLiteral("u")), user);
        who.close();

        frm_menu->edt_tel_ente->setText(QStringLiteral("0543 121212"));
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(stored(target, "tel"), QStringLiteral("0543 121212"));
        // Reading and updating ente is all that user may do.
        QVERIFY(!dm->db.execInTransaction(QStringLiteral("delete from ente")));
        QVERIFY2(dm->db.lastError().contains(QStringLiteral("no permission"), Qt::CaseInsensitive),
                 qPrintable(dm->db.lastError()));
        dm->db.close();

        // A wrong password: the start-up's own message, nothing else.
        QVERIFY(writeAll(paths.connectionFile(),
                         target.toUtf8() + "\r\n" + user.toUtf8() + "\r\nsbagliata\r\n"));
        prompter.clear();
        QVERIFY(!frm_avvio->prepareStart());
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Connessione al database fallita!")});
    }
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
