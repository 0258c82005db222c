// The start-up action on a prepared data root, in-process, against the real Firebird engine:
// connection file, connection failures, the institution record into the main window, the
// interfaces offered by folders, and the save of the record.
#include "core/Fdm.h"
#include "core/commandline.h"
#include "core/dataroot.h"
#include "core/ente.h"
#include "core/sqltext.h"
#include "core/startup.h"
#include "gui/CheckPrevious.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/Fstampe2.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "tests/support/programprocess.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The record's columns in the order Tfrm_menu::enteField and core::enteColumns index them. Joined
// as one column list, they let a single inserted row fill every field. Index 0 is denom and index
// 4 is pr, which the save tests rely on.
const char *const kAllColumns = "denom, indir, comune, cap, pr, cf, cm, tel, fax, mail, sito, "
                                "user_sissi, pw_sissi, user_argo, pw_argo, interfaccia";

} // namespace

// Each private slot is a test or its _data table. init and cleanup run around every test and every
// data row, so each row starts with new program-wide objects (frm_avvio, dm, frm_menu) and a new
// prompter.
class TestStartup : public QObject
{
    Q_OBJECT
private:
    // Owns the data root of the current test. Resetting it removes the folder, so cleanup resets
    // it only after the data module is gone.
    std::unique_ptr<QTemporaryDir> m_root;
    // Records the message boxes and texts the start-up shows and hands out queued answers. It is
    // made anew in init, so boxes() and texts() hold only what the current test caused.
    std::unique_ptr<ScriptedPrompter> m_prompter;

    // The trailing separator lets callers append relative paths such as "Corvallo/Sys" directly.
    // It needs m_root to be set first.
    QString root() const { return m_root->path() + QLatin1Char('/'); }
    // Gives the connection file and database file paths of the current root.
    core::DataPaths paths() const { return core::DataPaths(root()); }

    // A data root with the folders an installation has, and its local database.
    void prepareRoot(const QList<EnteRow> &rows, const QString &base = QString())
    {
        // Without a base, the folder goes in the system's temporary place. With one, QTemporaryDir
        // fills in the XXXXXX of the template, so several roots under one base never clash.
        m_root = base.isEmpty() ? std::make_unique<QTemporaryDir>()
                                : std::make_unique<QTemporaryDir>(base + QStringLiteral("/root-XXXXXX"));
        // A failed check here returns from this helper only. The test is already marked failed,
        // but the caller's next lines still run.
        QVERIFY(m_root->isValid());
        // Corvallo/Sys is where the connection file lives (Dazeroziza.cnt), and Corvallo/Database
        // is where the database file lives. The start-up expects both of them.
        QVERIFY(QDir().mkpath(root() + QStringLiteral("Corvallo/Sys")));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("Corvallo/Database")));
        // createLocalDatabase returns an empty string on success and the error text otherwise.
        // Each EnteRow pairs a column list with SQL literal values, so texts must carry their own
        // quotes.
        const QString created = createLocalDatabase(paths().databaseFile(), rows);
        QVERIFY2(created.isEmpty(), qPrintable(created));
    }

    // Writes a connection file whose only line is the bare database path. Without a "host:"
    // prefix, the database is opened by the embedded engine, with no server needed.
    void useEmbeddedConnectionFile()
    {
        // CRLF ends the line, as in the files the start-up writes itself (see
        // missingConnectionFileIsWrittenWithTheLocalServer).
        QVERIFY(writeAll(paths().connectionFile(), paths().databaseFile().toUtf8() + "\r\n"));
    }

private slots:
    // Builds the start window, the data module and the main window in that order. Tests that need
    // the program's own start order delete them first (see
    // startBuildsTheRestOnceTheStartWindowIsDrawn).
    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        frm_avvio = new Tfrm_avvio;
        dm = new Tdm;
        frm_menu = new Tfrm_menu;
    }

    // Deletes in reverse order of creation and sets each pointer back to null, because code under
    // test checks these pointers for null. The data module goes before m_root, so the database is
    // released before its folder is removed.
    void cleanup()
    {
        delete frm_menu;
        delete dm;
        delete frm_avvio;
        frm_menu = nullptr;
        dm = nullptr;
        frm_avvio = nullptr;
        m_prompter.reset();
        m_root.reset();
    }

    // The system's short date format is kept only when it is ten characters long and day-first.
    // Any other format falls back to dd/MM/yyyy. For example, "d/M/yy" has six characters and
    // becomes dd/MM/yyyy, while "dd.MM.yyyy" stays as it is.
    void dateFormat_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("day month two-digit year without zeros") << "d/M/yy" << "dd/MM/yyyy";
        QTest::newRow("ten characters, dots kept") << "dd.MM.yyyy" << "dd.MM.yyyy";
        QTest::newRow("ten characters, dashes kept") << "dd-MM-yyyy" << "dd-MM-yyyy";
        QTest::newRow("month first refused") << "MM/dd/yyyy" << "dd/MM/yyyy";
        QTest::newRow("ISO refused") << "yyyy-MM-dd" << "dd/MM/yyyy";
        QTest::newRow("English short refused") << "M/d/yy" << "dd/MM/yyyy";
    }
    // QTEST fetches the "chosen" column itself and compares it with the returned format.
    void dateFormat()
    {
        QFETCH(QString, system);
        QTEST(core::chooseShortDateFormat(system), "chosen");
    }

    // Each single quote is doubled, as an SQL string literal needs; double quotes are left alone.
    // For example, Sant'Anna becomes Sant''Anna.
    void quotesDoubled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("doubled");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no quote") << "Scuola" << "Scuola";
        QTest::newRow("apostrophe") << "Sant'Anna" << "Sant''Anna";
        QTest::newRow("quotes at both ends, double quote kept") << "'a\"b'" << "''a\"b''";
    }
    void quotesDoubled()
    {
        QFETCH(QString, text);
        QTEST(core::raddoppia_apici(text), "doubled");
    }

    // Expected data roots for each pair of program folder and XDG_DATA_HOME, with or without
    // --root. kind is carried as int, so the table needs no metatype for the enum.
    void dataRootChoice_data()
    {
        QTest::addColumn<QString>("executableDir");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("rootOption"); // null: no --root
        QTest::addColumn<QString>("radice");
        QTest::addColumn<int>("kind");
        const int drive = int(core::DataRootKind::Drive);
        const int user = int(core::DataRootKind::UserData);
        const int given = int(core::DataRootKind::Given);
        // A null QString, unlike "", stands for "no --root given". dataRootChoice turns it into
        // std::nullopt.
        const QString none;
        QTest::newRow("program on its drive: the drive's root")
            << "/media/chiavetta/scuola/programmi" << "/home/anna/.dati" << none
            << "/media/chiavetta/" << drive;
        QTest::newRow("program in /opt: the root of its file system")
            << "/opt/corvallo/bin" << "" << none << "/" << drive;
        // The /usr test compares whole path components. "/usrdata" only shares the letters, so it
        // is treated as a drive root.
        QTest::newRow("a folder that only begins like /usr is not /usr")
            << "/usrdata/bin" << "" << none << "/" << drive;
        QTest::newRow("installed in /usr/bin, XDG_DATA_HOME set")
            << "/usr/bin" << "/home/anna/.dati" << none << "/home/anna/.dati/corvallo/" << user;
        QTest::newRow("installed in /usr/local/bin, XDG_DATA_HOME unset")
            << "/usr/local/bin" << "" << none << "/home/anna/.local/share/corvallo/" << user;
        // A relative XDG_DATA_HOME is ignored, and the root falls back to .local/share under the
        // given home.
        QTest::newRow("XDG_DATA_HOME relative is ignored")
            << "/usr/bin" << "dati" << none << "/home/anna/.local/share/corvallo/" << user;
        QTest::newRow("XDG_DATA_HOME with a trailing separator")
            << "/usr/bin/" << "/home/anna/.dati/" << none << "/home/anna/.dati/corvallo/" << user;
        QTest::newRow("--root wins over /usr")
            << "/usr/bin" << "/home/anna/.dati" << "/srv/ufficio" << "/srv/ufficio/" << given;
        QTest::newRow("--root wins over the drive, separator kept single")
            << "/media/chiavetta/scuola" << "" << "/srv/ufficio/" << "/srv/ufficio/" << given;
        // The expected root is computed when the table is built, so it follows the folder the test
        // runs in. The trailing separator is added.
        QTest::newRow("--root relative to the current folder")
            << "/usr/bin" << "" << "dati/scuola"
            << QDir::currentPath() + QStringLiteral("/dati/scuola/") << given;
    }
    void dataRootChoice()
    {
        QFETCH(QString, executableDir);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, rootOption);
        // The drive-root lookup handed to chooseDataRoot. Paths under the one mount point map to
        // it and all others map to "/", so results do not depend on the machine's real mounts.
        const auto driveRootOf = [](const QString &dir) {
            return dir.startsWith(QLatin1String("/media/chiavetta/")) ? QStringLiteral("/media/chiavetta/")
                                                                      : QStringLiteral("/");
        };
        // The home folder is passed in fixed, so the expected user-data roots in the table are the
        // same on every machine.
        const core::DataRootChoice choice = core::chooseDataRoot(
            executableDir, rootOption.isNull() ? std::nullopt : std::optional<QString>(rootOption),
            xdgDataHome, QStringLiteral("/home/anna"), driveRootOf);
        QTEST(choice.radice, "radice");
        QTEST(int(choice.kind), "kind");
    }

    // A null root means no --root was found. refused means rootOptionOf set an error text.
    void rootOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("root"); // null: absent
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << QStringList{"corvallo"} << QString() << false;
        QTest::newRow("separate value") << QStringList{"corvallo", "--root", "/srv/u"} << "/srv/u" << false;
        QTest::newRow("joined value") << QStringList{"corvallo", "--root=/srv/u"} << "/srv/u" << false;
        QTest::newRow("the last one counts")
            << QStringList{"corvallo", "--root", "/a", "--root=/b"} << "/b" << false;
        // The first argument is the program's name and is never read as an option, even when it
        // looks like one.
        QTest::newRow("the program's name is no option")
            << QStringList{"--root=/x", "--root", "/y"} << "/y" << false;
        QTest::newRow("missing value") << QStringList{"corvallo", "--root"} << QString() << true;
        QTest::newRow("empty joined value") << QStringList{"corvallo", "--root="} << QString() << true;
    }
    // Both outputs are checked. A refused option must leave no value, and an accepted one must
    // leave the error empty.
    void rootOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, root);
        QFETCH(bool, refused);
        QString error;
        const std::optional<QString> found = core::rootOptionOf(arguments, &error);
        QCOMPARE(!error.isEmpty(), refused);
        QCOMPARE(found.has_value(), !root.isNull());
        if (found)
            QCOMPARE(*found, root);
    }

    // The command line is read before any window: Qt's own options pass through to Qt, anything
    // else unknown is refused; a --root without its folder is left to rootOptionOf.
    void commandLine_data()
    {
        using Action = core::CommandLine::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{"corvallo"} << int(Action::Run) << QString();
        QTest::newRow("root") << QStringList{"corvallo", "--root", "/srv/u"} << int(Action::Run)
                              << QString();
        // readCommandLine lets this run; the missing folder is refused only later.
        QTest::newRow("root without its folder")
            << QStringList{"corvallo", "--root"} << int(Action::Run) << QString();
        // Qt's own options (-platform, -reverse, --style) are accepted mixed with --root.
        QTest::newRow("Qt's options") << QStringList{"corvallo", "-platform", "offscreen", "-reverse",
                                                     "--style=Fusion", "--root=/a"}
                                      << int(Action::Run) << QString();
        QTest::newRow("help") << QStringList{"corvallo", "--help"} << int(Action::Help) << QString();
        QTest::newRow("short help, after the root")
            << QStringList{"corvallo", "--root", "/a", "-h"} << int(Action::Help) << QString();
        QTest::newRow("version") << QStringList{"corvallo", "-v"} << int(Action::Version) << QString();
        // An unknown option wins over --help. The error names it without its leading dashes.
        QTest::newRow("unknown option, even beside --help")
            << QStringList{"corvallo", "--help", "--print-all"} << int(Action::Refuse)
            << "opzione sconosciuta: print-all";
        // A plain word where an option is expected is refused with its own message.
        QTest::newRow("a word instead of an option")
            << QStringList{"corvallo", "/srv/u"} << int(Action::Refuse)
            << "argomento inatteso: /srv/u";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        const core::CommandLine line = core::readCommandLine(arguments);
        QTEST(int(line.action), "action");
        QTEST(line.error, "error");
    }

    // --help and --version answer without a display; an unknown option is refused with status 2.
    void commandLineWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Uso: corvallo [--root CARTELLA]"
                              << QString();
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << QStringLiteral("corvallo " CORVALLO_VERSION "\n") << QString();
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << QString()
                                 << "corvallo: opzione sconosciuta: bogus\nUso: corvallo";
    }
    // Starts the built program as a separate process with no display. HeadlessRun gives whether
    // the process finished, its exit status and what it printed on each stream.
    void commandLineWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        const HeadlessRun run =
            runWithoutDisplay(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo"), arguments);
        // Status and output mean something only once the process has finished.
        QVERIFY(run.finished);
        QTEST(run.status, "status");
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Each text starts as expected; nothing is printed where nothing is expected.
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.startsWith(err), qPrintable(run.err));
    }

    // An installed program's first start: the user's data folder gets the folders of a drive
    // root and the template database, opened by the embedded engine; the next start keeps all.
    void firstStartOfTheInstalledProgramMakesItsDataRoot()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // With the program in /usr/bin, no --root and XDG_DATA_HOME under the temporary folder,
        // the choice is the user-data root "<tmp>/xdg/corvallo/". The home given does not exist,
        // so only XDG_DATA_HOME can yield the root.
        const core::DataRootChoice choice = core::chooseDataRoot(
            QStringLiteral("/usr/bin"), std::nullopt, root() + QStringLiteral("xdg"), QStringLiteral("/nonexistent"));
        QCOMPARE(choice.kind, core::DataRootKind::UserData);
        const core::DataPaths made(choice.radice);
        // The root must not exist yet: prepareStart has to make it.
        QVERIFY(!QFileInfo::exists(choice.radice));
        frm_avvio->setDataRoot(choice);
        // The template database is the one built into the packaging folder, and a first start
        // copies it into the new root.
        frm_avvio->setTemplateDatabase(QStringLiteral(CORVALLO_BINARY_DIR "/packaging/Dazeroziza.FDB"));
        // When the start fails, the prompter's texts are printed as the reason.
        QVERIFY2(frm_avvio->prepareStart(), qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));

        // prepareStart publishes the chosen root in core::radice, with its trailing separator.
        QCOMPARE(core::radice, root() + QStringLiteral("xdg/corvallo/"));
        // All five folders of a drive root are made, including both interface folders.
        for (const char *folder : {"Corvallo/Sys", "Corvallo/Database", "Argo/Bilancio", "Argo/Alunni", "SISSI"})
            QVERIFY2(QFileInfo(made.path(QLatin1String(folder))).isDir(), folder);
        // The first start writes a bare-path connection file, so the embedded engine opens the
        // copied database.
        QCOMPARE(readAll(made.connectionFile()), made.databaseFile().toUtf8() + "\r\n");
        QVERIFY(QFileInfo(made.databaseFile()).isWritable());
        // Both interface folders were just made, so the combo offers both interfaces (compare
        // interfacesOfferedByFolders).
        QCOMPARE(frm_menu->cmb_connect->count(), 2);
        // The template's single record is empty, so the name field starts empty.
        QCOMPARE(frm_menu->edt_denom->text(), QString());

        // The one empty record takes what the user types.
        core::EnteRecord values;
        // Index 0 is denom. The double quotes test that the saved text is stored exactly as typed.
        values[0] = QStringLiteral("Liceo \"Morgagni\"");
        // saveEnte works against the record the start-up read into frm_menu->enteLetto and the
        // connection in dm.
        const core::EnteSave save = core::saveEnte(*dm, frm_menu->enteLetto, values);
        QVERIFY2(save.outcome == core::EnteSave::Outcome::Saved, qPrintable(save.error));
        // Closes the connection, so the next prepareStart opens the database afresh, as a new
        // start would.
        dm->db.close();

        // The next start needs no template and keeps the database and its record.
        frm_avvio->setTemplateDatabase(root() + QStringLiteral("missing.fdb"));
        QVERIFY2(frm_avvio->prepareStart(), qPrintable(m_prompter->texts().join(QLatin1Char('\n'))));
        QCOMPARE(frm_menu->edt_denom->text(), QStringLiteral("Liceo \"Morgagni\""));
        // The prompter was never cleared, so an empty list shows that neither start showed any
        // text.
        QVERIFY(m_prompter->texts().isEmpty());
    }

    void firstStartWithoutTheTemplateSaysWhich()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // A user-data choice built directly. Its root "dati/" does not exist yet.
        const core::DataRootChoice choice{root() + QStringLiteral("dati/"), core::DataRootKind::UserData};
        frm_avvio->setDataRoot(choice);
        frm_avvio->setTemplateDatabase(root() + QStringLiteral("missing.fdb"));
        // The copy cannot be made, so the start fails with one text, and that text names the
        // missing template's path.
        QVERIFY(!frm_avvio->prepareStart());
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("missing.fdb")), qPrintable(m_prompter->texts().first()));
        // The folders are made before the copy is tried, so they remain after the failure.
        QVERIFY(QFileInfo(choice.radice + QStringLiteral("Corvallo/Database")).isDir());
        // No connection file is written when the database could not be placed.
        QVERIFY(!QFileInfo::exists(choice.radice + QStringLiteral("Corvallo/Sys/Dazeroziza.cnt")));
    }

    // A root given by --root or by the caller is used as it stands: nothing is made there.
    void givenRootIsNotMade()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // The QString form sets a given root. prepareStart creates nothing there and fails on the
        // missing folders.
        frm_avvio->setDataRoot(root() + QStringLiteral("dati/"));
        QVERIFY(!frm_avvio->prepareStart());
        // Not even the root folder itself is created.
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("dati")));
    }

    void missingConnectionFileIsWrittenWithTheLocalServer()
    {
        QTemporaryDir dir;
        // This local DataPaths named root hides the member root() for the rest of the function.
        const core::DataPaths root(dir.path() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/Corvallo/Sys")));
        QString line, error;
        // Only Corvallo/Sys exists, without a connection file. readConnectionFile writes one and
        // returns its line.
        QVERIFY2(core::readConnectionFile(root, &line, &error), qPrintable(error));
        // The default line goes through the server on this computer ("localhost:") to
        // Corvallo/Database/Dazeroziza.FDB under the root.
        const QString expected = QStringLiteral("localhost:") + root.radice()
                                 + QStringLiteral("Corvallo/Database/Dazeroziza.FDB");
        QCOMPARE(line, expected);
        QCOMPARE(readAll(root.connectionFile()), expected.toUtf8() + "\r\n");
        // The file may carry a database password: only its owner reads it.
        QCOMPARE(QFileInfo(root.connectionFile()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // Lines after the connection string: a database user and its password, used only together.
    void connectionFileLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("one line: the installation's administrator")
            << QByteArray("localhost:/srv/x.fdb\r\n") << "" << "";
        // The password is the whole third line, kept with its semicolon and space.
        QTest::newRow("user and password") << QByteArray("srv:/x.fdb\r\ncorvallo\r\nla;pw x\r\n")
                                           << "corvallo" << "la;pw x";
        // LF-only line ends and a missing final line end still give both values.
        QTest::newRow("without line ends at the end") << QByteArray("srv:/x.fdb\ncorvallo\npw")
                                                       << "corvallo" << "pw";
        // A user is kept only together with a password. Without one, both stay empty.
        QTest::newRow("a user without password is ignored")
            << QByteArray("srv:/x.fdb\r\ncorvallo\r\n") << "" << "";
        // An empty second line drops the password on the third.
        QTest::newRow("an empty user line is ignored") << QByteArray("srv:/x.fdb\r\n\r\npw\r\n")
                                                       << "" << "";
    }
    void connectionFileLines()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const core::DataPaths root(dir.path() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/Corvallo/Sys")));
        QVERIFY(writeAll(root.connectionFile(), content));
        core::ConnectionFile file;
        QString error;
        QVERIFY2(core::readConnectionFile(root, &file, &error), qPrintable(error));
        // The connection line is the first line with its CR or spaces trimmed off.
        QCOMPARE(file.line, QString::fromUtf8(content.left(content.indexOf('\n'))).trimmed());
        QTEST(file.user, "user");
        QTEST(file.password, "password");
        QCOMPARE(readAll(root.connectionFile()), content); // never rewritten
    }

    // With the local server running, a first start on a root it can reach opens the database
    // named by the line it has just written.
    void firstStartOpensThroughTheServer()
    {
        // The root is made inside serverDir, taken through REQUIRE_SERVICE, so that the running
        // server can reach the database in it.
        REQUIRE_SERVICE(serverDir, "CORVALLO_TEST_FB_SERVER_DIR");
        m_root = std::make_unique<QTemporaryDir>(serverDir + QStringLiteral("/root-XXXXXX"));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("Corvallo/Sys")));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("Corvallo/Database")));
        // The root, Corvallo and Corvallo/Database get wider permissions, so the server process
        // can enter them and open the database file it creates.
        QFile::setPermissions(m_root->path(), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(root() + QStringLiteral("Corvallo"), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(root() + QStringLiteral("Corvallo/Database"),
                              QFileDevice::Permissions(0x7777));
        // The database is created through the server ("localhost:" prefix). The record's name is
        // an SQL literal, hence the inner quotes.
        const QString created = createLocalDatabase(
            QStringLiteral("localhost:") + paths().databaseFile(),
            {{QStringLiteral("denom"), QStringLiteral("'Liceo Statale Dante Alighieri'")}});
        QVERIFY2(created.isEmpty(), qPrintable(created));

        // No connection file exists yet. prepareStart writes the localhost line (see
        // missingConnectionFileIsWrittenWithTheLocalServer) and must then open the database
        // through the server.
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());
        // Success means no box at all.
        QCOMPARE(m_prompter->boxes().size(), 0);
        QCOMPARE(readAll(paths().connectionFile()),
                 QStringLiteral("localhost:%1Corvallo/Database/Dazeroziza.FDB\r\n").arg(root()).toUtf8());
        QCOMPARE(frm_menu->edt_denom->text(), QStringLiteral("Liceo Statale Dante Alighieri"));
    }

    void existingConnectionFileIsNeverRewritten()
    {
        prepareRoot({{QStringLiteral("denom"), QStringLiteral("'Scuola'")}});
        // A valid first line followed by a user line without a password. That extra line is
        // ignored for connecting, but it must survive untouched.
        const QByteArray content = paths().databaseFile().toUtf8() + "\r\nsecond line\r\n";
        QVERIFY(writeAll(paths().connectionFile(), content));
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());
        QCOMPARE(readAll(paths().connectionFile()), content);
        QCOMPARE(frm_menu->edt_denom->text(), QStringLiteral("Scuola"));
    }

    // The cause told from a connection line and the database's text. A server's file is
    // opened by the server, often in a folder this user may not enter: only the server's text
    // says it is missing.
    void localFailureCause_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("expected");
        // The start-up's own sentence. It is the whole message when no cause is recognized.
        const QString failed = QStringLiteral("Connessione al database fallita!");
        // The text for a missing file: appended after "\r", with %1 replaced by the path alone,
        // without its host.
        const QString missing = failed + QStringLiteral(
            "\rIl file del database \"%1\" non esiste: verificare il percorso scritto in "
            "Corvallo/Sys/Dazeroziza.cnt, oppure ripristinare il file da una copia di sicurezza.");
        // A refused login is no recognized cause, so only the base sentence is shown.
        QTest::newRow("server refuses the password")
            << "localhost:/var/lib/firebird/3.0/data/nessuno.fdb"
            << "Your user name and password are not defined. Ask your database administrator to "
               "set up a Firebird login.\nUnable to open database"
            << failed;
        QTest::newRow("server on this computer, file missing")
            << "127.0.0.1:/var/lib/firebird/3.0/data/nessuno.fdb"
            << "I/O error during \"open\" operation for file \"/var/lib/firebird/3.0/data/"
               "nessuno.fdb\"\nError while trying to open file\nNo such file or directory"
            << missing.arg("/var/lib/firebird/3.0/data/nessuno.fdb");
        const QString refusal = QStringLiteral(
            "Il database localhost:/srv/scuola.fdb è chiuso per manutenzione sul server "
            "\"localhost\": un ripristino da copia non è terminato. Riavviare il programma sul "
            "computer da cui è stato avviato il ripristino, che lo completa, poi riprovare.");
        // A text that is already the start-up's own refusal is appended as it stands after the
        // base sentence.
        QTest::newRow("server database left in maintenance by a restore")
            << "localhost:/srv/scuola.fdb" << refusal << failed + QLatin1Char('\r') + refusal;
        // A "shutdown" text from a server other than this computer gives the maintenance message
        // naming that server.
        QTest::newRow("server database held by a restore")
            << "segreteria:/srv/scuola.fdb" << "database /srv/scuola.fdb shutdown"
            << failed + QStringLiteral(
                   "\rIl database sul server \"segreteria\" è chiuso per manutenzione (un "
                   "ripristino da copia in corso o non terminato, o un intervento "
                   "dell'amministratore): attendere la fine del ripristino, o riavviare il "
                   "programma sul computer da cui è stato avviato, poi premere di nuovo "
                   "\"Procedi \".");
        // For a bare path the embedded engine's text is generic. The path itself is missing, so
        // the missing-file message is shown.
        QTest::newRow("bare path, missing") << "/nonexistent/Dazeroziza.FDB"
                                            << "Unable to open database"
                                            << missing.arg("/nonexistent/Dazeroziza.FDB");
        // A path running through a regular file cannot exist either, and gets the same message.
        QTest::newRow("bare path under a file") << "/etc/hostname/Dazeroziza.FDB"
                                                << "Unable to open database"
                                                << missing.arg("/etc/hostname/Dazeroziza.FDB");
    }
    void localFailureCause()
    {
        QFETCH(QString, line);
        QFETCH(QString, errorText);
        QFETCH(QString, expected);
        QCOMPARE(core::localDatabaseFailureMessage(line, errorText), expected);
    }

    // The start-up's own sentence first; then, when the cause is known, what it is. %1 stands
    // for the database folder of the data root.
    void unreachableDatabaseThenCorrectedFile_data()
    {
        QTest::addColumn<QByteArray>("badContent");
        // Besides a null value, fileBytes may carry the marker "copy, read-only", which copies the
        // real database read-only (see below).
        QTest::addColumn<QByteArray>("fileBytes"); // written to %1/altro.fdb first, when not null
        QTest::addColumn<QString>("expected");
        const QString failed = QStringLiteral("Connessione al database fallita!");
        QTest::newRow("missing database file")
            << QByteArray("/nonexistent/Dazeroziza.FDB\r\n") << QByteArray()
            << failed + "\rIl file del database \"/nonexistent/Dazeroziza.FDB\" non esiste: "
                        "verificare il percorso scritto in Corvallo/Sys/Dazeroziza.cnt, oppure "
                        "ripristinare il file da una copia di sicurezza.";
        // Bytes that are no database, big enough to be read as one, give the damaged-file message.
        QTest::newRow("damaged database file")
            << QByteArray("%1/altro.fdb\r\n") << QByteArray(16384, '\x5a')
            << failed + "\rIl file del database \"%1/altro.fdb\" è danneggiato o non è un "
                        "database Firebird: ripristinarlo da una copia di sicurezza.";
        // The local database's own file, which the program may not write.
        QTest::newRow("read-only database")
            << QByteArray("%1/altro.fdb\r\n") << QByteArray("copy, read-only")
            << failed + "\rIl database \"%1/altro.fdb\" non si può scrivere: la cartella dei dati "
                        "è in sola lettura o il file non ha il permesso di scrittura. Il programma "
                        "deve poterlo scrivere: correggere i permessi o usare una cartella dei dati "
                        "scrivibile.";
        // A server name that nothing answers on gives the message about an unreachable server.
        QTest::newRow("server that does not answer")
            << QByteArray("localhost/1:/srv/Dazeroziza.FDB\r\n") << QByteArray()
            << failed + "\rIl server Firebird \"localhost/1\" non risponde: verificare che sia "
                        "acceso e raggiungibile in rete (il nome del server è scritto in "
                        "Corvallo/Sys/Dazeroziza.cnt), poi premere di nuovo \"Procedi \".";
        // An empty file or an empty first line gives no path to explain, so only the base sentence
        // is shown.
        QTest::newRow("empty file") << QByteArray() << QByteArray() << failed;
        QTest::newRow("empty first line") << QByteArray("\r\n/whatever.fdb\r\n") << QByteArray()
                                          << failed;
    }
    void unreachableDatabaseThenCorrectedFile()
    {
        QFETCH(QByteArray, badContent);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, expected);
        // The record's name and postal code, checked once the corrected file lets the start
        // succeed.
        prepareRoot({{QStringLiteral("denom, cap"), QStringLiteral("'Scuola Media', '20100'")}});
        const QString folder = QFileInfo(paths().databaseFile()).absolutePath();
        const QString other = folder + QStringLiteral("/altro.fdb");
        // The marker value copies the real database and leaves it readable only, so the engine can
        // read it but not write it.
        if (fileBytes == "copy, read-only") {
            QVERIFY(QFile::copy(paths().databaseFile(), other));
            QVERIFY(QFile::setPermissions(other, QFile::ReadOwner | QFile::ReadGroup));
        }
        else if (!fileBytes.isNull()) {
            QVERIFY(writeAll(other, fileBytes));
        }
        // Replaces %1 in place with the database folder, so the file points next to the real
        // database.
        QVERIFY(writeAll(paths().connectionFile(), badContent.replace("%1", folder.toUtf8())));
        frm_avvio->setDataRoot(root());
        // The window is shown so that its visibility after the failed click can be checked.
        frm_avvio->show();

        // Goes through the button, as a user would, so the click handler's box and cursor handling
        // are covered too.
        QTest::mouseClick(frm_avvio->sbt_procedi, Qt::LeftButton);
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).title, QStringLiteral("Errore"));
        // The expected text is made with native separators, as the message shows paths.
        QCOMPARE(m_prompter->boxes().at(0).text,
                 expected.replace(QStringLiteral("%1"), QDir::toNativeSeparators(folder)));
        // A failed start keeps the start window, never shows the main window and leaves the fields
        // unfilled.
        QVERIFY(frm_avvio->isVisible());
        QVERIFY(!frm_menu->isVisible());
        QCOMPARE(frm_menu->edt_denom->text(), QString());
        // The busy cursor set during the attempt must be gone after a failure too.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        // The user corrects the file and presses again, without a restart.
        m_prompter->clear();
        useEmbeddedConnectionFile();
        // The same objects are used again, so a failed attempt must leave nothing that blocks a
        // later one.
        QVERIFY(frm_avvio->prepareStart());
        QCOMPARE(m_prompter->boxes().size(), 0);
        QCOMPARE(frm_menu->edt_denom->text(), QStringLiteral("Scuola Media"));
        QCOMPARE(frm_menu->edt_cap_ente->text(), QStringLiteral("20100"));
    }

    // Without Corvallo/Sys the default connection file cannot be written. One error box names the
    // file, and no folder is created.
    void connectionFileThatCannotBeWritten()
    {
        QTemporaryDir dir; // no Corvallo/Sys folder
        frm_avvio->setDataRoot(dir.path() + QLatin1Char('/'));
        QVERIFY(!frm_avvio->prepareStart());
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).title, QStringLiteral("Errore"));
        QVERIFY2(m_prompter->boxes().at(0).text.contains(QStringLiteral("Dazeroziza.cnt")),
                 qPrintable(m_prompter->boxes().at(0).text));
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/Corvallo")));
    }

    void recordIntoTheFields_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("expected"); // field=text for every filled field
        QTest::newRow("only the SISSI user filled")
            << "user_sissi" << "'segreteria'" << QStringList{"edt_user_sissi=segreteria"};
        // Doubled quotes in the SQL literals come back as single quotes in the fields, and
        // accented letters are kept.
        QTest::newRow("every column")
            << kAllColumns
            << "'Istituto \"Sant''Elia\" è', 'Via dell''Orso, 1', 'Sant''Angelo', '00100', 'RM', "
               "'97000000000', 'RMIC00000A', '06 1234567', '06 7654321', 'segreteria@scuola.it', "
               "'www.scuola.it', 'us', 'ps', 'ua', 'pa', 'Argo'"
            << QStringList{"edt_denom=Istituto \"Sant'Elia\" è", "edt_indir=Via dell'Orso, 1",
                           "edt_com_ente=Sant'Angelo", "edt_cap_ente=00100", "edt_pr_ente=RM",
                           "edt_cf_ente=97000000000", "edt_cm_ente=RMIC00000A",
                           "edt_tel_ente=06 1234567", "edt_fax_ente=06 7654321",
                           "edt_mail_ente=segreteria@scuola.it", "edt_sito_ente=www.scuola.it",
                           "edt_user_sissi=us", "edt_pw_sissi=ps", "edt_user_argo=ua",
                           "edt_pw_argo=pa", "cmb_connect=Argo"};
        // With no row in the table, every field stays empty.
        QTest::newRow("no row: every field empty") << "" << "" << QStringList{};
        // An empty denom shows as an empty field, like a null one, so only the province appears.
        QTest::newRow("empty texts are not null") << "denom, pr" << "'', 'MI'"
                                                  << QStringList{"edt_pr_ente=MI"};
    }
    void recordIntoTheFields()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        QFETCH(QStringList, expected);
        QList<EnteRow> rows;
        // An empty column list inserts no row, leaving the table empty.
        if (!columns.isEmpty())
            rows.append({columns, values});
        prepareRoot(rows);
        useEmbeddedConnectionFile();

        // Leftovers in every field must go: the action clears before it fills.
        for (int i = 0; i < core::kEnteColumnCount; ++i)
            frm_menu->setFieldText(QLatin1String(Tfrm_menu::enteField(i)), QStringLiteral("old"));
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());
        QCOMPARE(m_prompter->boxes().size(), 0);

        // Only non-empty fields are collected, in column order, so each expected list follows that
        // order.
        QStringList shown;
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            const QLatin1String field(Tfrm_menu::enteField(i));
            const QString text = frm_menu->fieldText(field);
            if (!text.isEmpty())
                shown << field + QLatin1Char('=') + text;
        }
        QCOMPARE(shown, expected);
    }

    void interfacesOfferedByFolders_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("current"); // the stored interface picked in the list, or -1
        // With both folders present, the stored interface is found in the list and picked, at
        // index 1.
        QTest::newRow("both folders, stored SISSI picked")
            << QStringList{"Argo/Bilancio", "SISSI"} << "Sissi/Axios"
            << QStringList{"Argo", "Sissi/Axios"} << 1;
        QTest::newRow("both folders, nothing stored, nothing picked")
            << QStringList{"Argo/Bilancio", "SISSI"} << "" << QStringList{"Argo", "Sissi/Axios"} << -1;
        QTest::newRow("only SISSI") << QStringList{"SISSI"} << "" << QStringList{"Sissi/Axios"} << -1;
        // The first interface counts only when its Bilancio subfolder exists. Another subfolder
        // alone offers nothing.
        QTest::newRow("Argo without Bilancio is not Argo")
            << QStringList{"Argo/Alunni"} << "" << QStringList{} << -1;
        // The stored text stays the combo's current text even though the list is empty and no
        // index is picked.
        QTest::newRow("none, stored Argo still shown") << QStringList{} << "Argo" << QStringList{} << -1;
    }
    void interfacesOfferedByFolders()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, stored);
        QFETCH(QStringList, offered);
        QFETCH(int, current);
        // The stored value becomes an SQL literal. An empty one stores '' rather than null.
        prepareRoot({{QStringLiteral("interfaccia"), QStringLiteral("'%1'").arg(stored)}});
        useEmbeddedConnectionFile();
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(root() + folder));
        // A leftover item must be gone after the start, so the list is rebuilt rather than added
        // to.
        frm_menu->cmb_connect->addItem(QStringLiteral("leftover"));
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());

        QStringList items;
        for (int i = 0; i < frm_menu->cmb_connect->count(); ++i)
            items << frm_menu->cmb_connect->itemText(i);
        QCOMPARE(items, offered);
        QCOMPARE(frm_menu->cmb_connect->currentText(), stored);
        QCOMPARE(frm_menu->cmb_connect->currentIndex(), current);
    }

    // The record is saved with every value bound: a quote in any field is stored as typed and
    // cannot change another column.
    void saveKeepsQuotesInEveryField()
    {
        // Two rows, because the save updates the table without a WHERE clause.
        prepareRoot({{QStringLiteral("denom"), QStringLiteral("'first'")},
                     {QStringLiteral("denom"), QStringLiteral("'second'")}});
        useEmbeddedConnectionFile();
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());

        core::EnteRecord values;
        const auto &columns = core::enteColumns();
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            // Each text, pasted into SQL, would close its literal and set pw_argo. Bound values
            // keep it as plain text.
            const QString text = QStringLiteral("'%1', pw_argo='x").arg(i);
            // Texts are cut to the column's maxLength when it is positive, so no value fails for
            // length. A zero maxLength leaves the text whole.
            values[i] = columns[i].maxLength > 0 ? text.left(columns[i].maxLength) : text;
        }
        const core::EnteSave save = core::saveEnte(*dm, frm_menu->enteLetto, values);
        QVERIFY2(save.outcome == core::EnteSave::Outcome::Saved, qPrintable(save.error));
        // written holds one entry per column, since every value was given.
        QCOMPARE(save.written.size(), core::kEnteColumnCount);
        // The dataset used for the save is closed afterwards.
        QVERIFY(!dm->t_ente.isOpen());

        data::Dataset check(&dm->db, QStringLiteral("select * from ente"));
        QVERIFY(check.open());
        QCOMPARE(check.recordCount(), 2); // no WHERE clause: every row is the record
        for (int row = 0; row < 2; ++row) {
            check.moveTo(row);
            for (int i = 0; i < core::kEnteColumnCount; ++i)
                QCOMPARE(check.asString(QLatin1String(columns[i].column)), *values[i]);
        }
    }

    void saveFailureReturnsTheDatabaseText()
    {
        prepareRoot({{QStringLiteral("denom"), QStringLiteral("'Scuola'")}});
        useEmbeddedConnectionFile();
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());
        core::EnteRecord values;
        values[0] = QStringLiteral("Nuovo nome");
        // Index 4 is pr, and this text is too long for it, so the database rejects the update.
        values[4] = QStringLiteral("TOO LONG FOR PR");
        const core::EnteSave save = core::saveEnte(*dm, frm_menu->enteLetto, values);
        // error carries the database's own text, which speaks of truncation or overflow.
        QCOMPARE(save.outcome, core::EnteSave::Outcome::Failed);
        const QString &error = save.error;
        QVERIFY2(error.contains(QStringLiteral("truncation"), Qt::CaseInsensitive)
                     || error.contains(QStringLiteral("overflow"), Qt::CaseInsensitive),
                 qPrintable(error));
        // denom was changed in the same save but reads back unchanged, so the failed save kept
        // none of its values.
        core::EnteRecord after;
        QVERIFY(core::readEnte(*dm, &after));
        QCOMPARE(after[0], std::optional<QString>(QStringLiteral("Scuola")));
    }

    // A table without its row: the save changes nothing and reports nothing.
    void saveWithoutARowChangesNothing()
    {
        // The table exists but holds no row.
        prepareRoot({});
        useEmbeddedConnectionFile();
        frm_avvio->setDataRoot(root());
        QVERIFY(frm_avvio->prepareStart());
        core::EnteRecord values;
        values[0] = QStringLiteral("Scuola");
        const core::EnteSave save = core::saveEnte(*dm, frm_menu->enteLetto, values);
        QVERIFY2(save.outcome == core::EnteSave::Outcome::Saved, qPrintable(save.error));
        // hasRow is false and the outcome still counts as saved, with no box shown.
        QVERIFY(!save.hasRow);
        data::Dataset check(&dm->db, QStringLiteral("select * from ente"));
        QVERIFY(check.open());
        // The save inserted nothing; the table still has no row.
        QCOMPARE(check.recordCount(), 0);
        QCOMPARE(m_prompter->boxes().size(), 0);
    }

    void missingTableIsShownAsTheDatabaseError()
    {
        prepareRoot({});
        useEmbeddedConnectionFile();
        bool ok = false;
        // Drops the table with isql after the database is made, so the start finds a database
        // without it.
        const QString output = runIsql(paths().databaseFile(), QStringLiteral("DROP TABLE ente;\nCOMMIT;\n"), &ok);
        QVERIFY2(ok, qPrintable(output));
        frm_avvio->setDataRoot(root());
        // The start fails with one error box whose text names the missing table.
        QVERIFY(!frm_avvio->prepareStart());
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).title, QStringLiteral("Errore"));
        QVERIFY2(m_prompter->boxes().at(0).text.contains(QStringLiteral("ENTE"), Qt::CaseInsensitive),
                 qPrintable(m_prompter->boxes().at(0).text));
    }

    // Qt's own windows speak the program's language whatever the system's (the tests run with
    // LANG=C): the print preview, the file dialogs and their messages.
    void qtWindowsSpeakItalian()
    {
        // The process runs with LANG=C, so any Italian text below can only come from the program's
        // set-up.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        // setUpApplication sets the application name and makes Qt's own texts Italian.
        core::setUpApplication();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Corvallo"));

        QPrintPreviewDialog preview;
        QStringList actions;
        // Only actions with text are kept; the check below looks for the Italian labels and the
        // absence of the English one.
        for (const QAction *action : preview.findChildren<QAction *>()) {
            if (!action->text().isEmpty())
                actions << action->text();
        }
        QVERIFY2(actions.contains(QStringLiteral("Stampa")), qPrintable(actions.join(u'|')));
        QVERIFY2(actions.contains(QStringLiteral("Pagina successiva")), qPrintable(actions.join(u'|')));
        QVERIFY2(!actions.contains(QStringLiteral("Print")), qPrintable(actions.join(u'|')));

        QFileDialog files;
        // The non-native dialog is needed, because only its widgets carry the object names looked
        // up below.
        files.setOption(QFileDialog::DontUseNativeDialog);
        const auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("Cerca in:"));
        const auto *buttons = files.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
        // The box a file dialog shows for a name that does not exist.
        const QString notFound = QCoreApplication::translate(
            "QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.");
        QVERIFY2(notFound.contains(QStringLiteral("File non trovato")), qPrintable(notFound));
    }

    // What a second start asks of the running one: a minimized window comes back and up.
    void bringToFrontRestoresAMinimizedWindow()
    {
        // The window is minimized first; bringToFront must restore it and leave it visible.
        frm_avvio->showMinimized();
        QVERIFY(frm_avvio->isMinimized());
        bringToFront(frm_avvio);
        QVERIFY(!frm_avvio->isMinimized());
        QVERIFY(frm_avvio->isVisible());
    }

    // "Procedi " hides the start window and runs the main window modally until the user
    // confirms the exit question.
    void procediShowsTheMainWindowUntilExit()
    {
        prepareRoot({{QStringLiteral("denom"), QStringLiteral("'Scuola'")}});
        useEmbeddedConnectionFile();
        frm_avvio->setDataRoot(root());
        frm_avvio->show();
        // Answers are handed out in order: the first exit question gets No, the second gets Yes.
        m_prompter->queueAnswer(gui::Prompter::Answer::No);
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);

        bool sawMainWindow = false;
        bool survivedNo = false;
        // sbt_procediClick runs the main window modally and returns only when it closes. The zero
        // timer therefore fires inside that modal loop, while the main window is up.
        QTimer::singleShot(0, this, [&] {
            sawMainWindow = frm_menu->isVisible() && !frm_avvio->isVisible()
                            && frm_menu->windowTitle() == QStringLiteral("Stampe Dazeroziza");
            // The first close is answered No, so the main window must still be visible.
            frm_menu->close(); // answered No
            survivedNo = frm_menu->isVisible();
            frm_menu->close(); // answered Yes
        });
        // This call returns only after the second close was answered Yes.
        frm_avvio->sbt_procediClick();
        QVERIFY(sawMainWindow);
        QVERIFY(survivedNo);
        QVERIFY(!frm_menu->isVisible());
        // The exit question was asked once per close attempt.
        QCOMPARE(m_prompter->texts(),
                 QStringList({QStringLiteral("Uscire dal programma?"),
                              QStringLiteral("Uscire dal programma?")}));
        QCOMPARE(m_prompter->boxes().at(0).title, QStringLiteral("Conferma"));
        // Both queued answers were used, so no question was skipped.
        QVERIFY(m_prompter->allAnswersUsed());
    }

    // The program's own start: the start window alone first; the data module and the main
    // window once it is drawn, while the local database engine is loaded on a thread of its
    // own; no print window until a print needs one. "Procedi " then shows the main window
    // filled from the local database.
    void startBuildsTheRestOnceTheStartWindowIsDrawn()
    {
        prepareRoot({{QStringLiteral("denom"), QStringLiteral("'Scuola Verdi'")}});
        useEmbeddedConnectionFile();
        // Deletes the objects init made, so startProgram builds them in its own order.
        deleteProgramObjects();
        startProgram(core::DataRootChoice{root()});
        QVERIFY(frm_avvio->isVisible());
        // Right after the start only the start window exists; the main window is built later.
        QVERIFY(!frm_menu);
        // QTRY_VERIFY runs the event loop until the main window has been built once the start
        // window is drawn.
        QTRY_VERIFY(frm_menu);
        QVERIFY(dm);
        // No print window is built by the start.
        QVERIFY(!frm_stampe);
        QVERIFY(!frm_stampe2);

        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        bool sawMainWindow = false;
        QString denom;
        QTimer::singleShot(0, this, [&] {
            sawMainWindow = frm_menu->isVisible() && !frm_avvio->isVisible();
            denom = frm_menu->fieldText(QStringLiteral("edt_denom"));
            frm_menu->close();
        });
        // Clicking the button runs the main window modally; the zero timer reads its state and
        // closes it, and the queued Yes ends it.
        frm_avvio->sbt_procedi->click();
        QVERIFY(sawMainWindow);
        QCOMPARE(denom, QStringLiteral("Scuola Verdi"));
        // Showing the main window still builds no print window.
        QVERIFY(!frm_stampe);
        QVERIFY(!frm_stampe2);
        QVERIFY(m_prompter->allAnswersUsed());
    }
};

// QTEST_MAIN makes the application object and runs every test slot. The .moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
