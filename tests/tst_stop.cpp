// How the real program ends when it is not closed by its user, on a display of its own (Xvfb)
// with the main window open and the embedded database engine attached: a stop signal (logout,
// service manager, Ctrl+C), a data root that goes away, a display that goes away. Each time
// the process must end promptly and leave the database and the instance lock free, so that the
// next start reaches the main window. The window manager's captions are checked here too, on
// the same real display.
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "tests/support/programprocess.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

bool haveTools()
{
    for (const char *tool : {"Xvfb", "xdotool", "unshare", "nsenter"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    }
    return true;
}

// Runs a helper program to its end; its standard output, or nothing on failure.
std::optional<QString> run(const QString &program, const QStringList &arguments, const QString &display = {},
            int ms = 20000)
{
    QProcess process;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:"
                             << process.readAllStandardError();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// An X server of its own for one test, on a display number it picks itself.
class XServer
{
public:
    XServer()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1366x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains('\n') && timer.elapsed() < 10000
               && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            out += m_server.readAllStandardOutput();
        }
        if (out.contains('\n'))
            m_name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~XServer() { stop(); }
    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A data root as an installation has it: the program deep below the root, the database and
// the connection file under Corvallo. The files live in a staging folder that each run of the
// program sees mounted at the root folder, in a mount namespace of its own, so the root is the
// mount point of the program's file system and can be taken away under the running program.
class DataRoot
{
public:
    bool prepare(QString *error)
    {
        m_stage = std::make_unique<QTemporaryDir>();
        m_mount = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        const QString stage = m_stage->path();
        for (const char *folder : {"/scuola/bin", "/Corvallo/Sys", "/Corvallo/Database"})
            QDir().mkpath(stage + QLatin1String(folder));
        const QString program = stage + QStringLiteral("/scuola/bin/corvallo");
        if (!copyProgram(program)) {
            *error = QStringLiteral("cannot copy the program");
            return false;
        }
        // The database as the program sees it, under the mount point.
        const QString seen = m_mount->path() + QStringLiteral("/Corvallo/Database/Dazeroziza.FDB");
        *error = createLocalDatabase(stage + QStringLiteral("/Corvallo/Database/Dazeroziza.FDB"),
                                     {{QStringLiteral("denom"), QStringLiteral("'Scuola'")}});
        if (!error->isEmpty())
            return false;
        return writeAll(stage + QStringLiteral("/Corvallo/Sys/Dazeroziza.cnt"), seen.toUtf8() + "\r\n");
    }

    QString stage() const { return m_stage->path(); }
    QString mountPoint() const { return m_mount->path(); }
    QString runtimeDir() const { return m_runtime->path(); }

    // The instance lock files in the program's private runtime folder.
    QStringList lockFiles() const
    {
        return QDir(runtimeDir()).entryList({QStringLiteral("*.lock")}, QDir::Files);
    }

private:
    std::unique_ptr<QTemporaryDir> m_stage;
    std::unique_ptr<QTemporaryDir> m_mount;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

// One run of the program on a data root and a display.
class Program : public ProgramProcess
{
public:
    Program(const DataRoot &root, const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.runtimeDir());
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("corvallo.guard.info=true\ncorvallo.start.info=true"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("--propagation"),
                              QStringLiteral("private")};
        if (::getuid() != 0)
            arguments.prepend(QStringLiteral("-r"));
        // unshare and sh exec the program: the process started here is the program itself.
        arguments << QStringLiteral("sh") << QStringLiteral("-c")
                  << QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$2/scuola/bin/corvallo\"")
                  << QStringLiteral("sh") << root.stage() << root.mountPoint();
        start(QStringLiteral("unshare"), arguments, env);
    }

    // Presses "Procedi " on the start window with the keyboard, as a user would.
    bool pressProcedi(const QString &display)
    {
        const QString window = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--all"), QStringLiteral("--pid"),
                                    QString::number(pid()), QStringLiteral("--name"),
                                    QStringLiteral("^Corvallo$")},
                                   display)
                                   .value_or(QString());
        if (window.isEmpty())
            return false;
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                    window.section(QLatin1Char('\n'), 0, 0), QStringLiteral("key"),
                    QStringLiteral("Return")},
                   display)
            .has_value();
    }

    // The caption of the program's visible window whose caption begins with `start`, as the
    // window manager reads it; an empty text when none appears.
    QString caption(const QString &display, const QString &start)
    {
        const QString windows = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--sync"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--all"), QStringLiteral("--pid"),
                                     QString::number(pid()), QStringLiteral("--name"),
                                     QLatin1Char('^') + start},
                                    display)
                                    .value_or(QString());
        QStringList names;
        for (const QString &window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString name = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("getwindowname"), window.trimmed()}, display)
                                     .value_or(QString());
            if (name.startsWith(start))
                return name;
            names << name;
        }
        qWarning() << "windows found for" << start << ":" << windows << names;
        return QString();
    }

    // Starts the program and opens its main window; false with the reason in *why.
    bool openMainWindow(const QString &display, QString *why)
    {
        if (!waitFor(QStringLiteral("registered"), 20000)) {
            *why = QStringLiteral("not registered: ") + output();
            return false;
        }
        if (!pressProcedi(display)) {
            *why = QStringLiteral("could not press Procedi: ") + output();
            return false;
        }
        if (caption(display, QStringLiteral("Stampe Dazeroziza")).isEmpty()) {
            *why = QStringLiteral("the main window did not open: ") + output();
            return false;
        }
        return true;
    }
};

} // namespace

class TestStop : public QObject
{
    Q_OBJECT
private:
    // The next start on the same root and lock reaches the main window: the database and the
    // instance lock were left free.
    void nextStartSucceeds(const DataRoot &root)
    {
        XServer display;
        QVERIFY(!display.name().isEmpty());
        Program next(root, display.name());
        QString why;
        QVERIFY2(next.openMainWindow(display.name(), &why), qPrintable(why));
        QVERIFY2(!next.output().contains(QStringLiteral("another instance runs")),
                 qPrintable(next.output()));
        ::kill(pid_t(next.pid()), SIGTERM);
        QVERIFY(next.waitForEnd(10000));
    }

private slots:
    void initTestCase()
    {
        if (!haveTools())
            QSKIP("needs Xvfb, xdotool, unshare and nsenter (installed by scripts/setup)");
    }

    // The window manager shows the captions as the windows give them, with nothing appended.
    void captionsAreShownExactlyAsGiven()
    {
        DataRoot root;
        QString error;
        QVERIFY2(root.prepare(&error), qPrintable(error));
        XServer display;
        QVERIFY(!display.name().isEmpty());
        Program program(root, display.name());
        QString why;
        QVERIFY2(program.openMainWindow(display.name(), &why), qPrintable(why));
        QCOMPARE(program.caption(display.name(), QStringLiteral("Stampe Dazeroziza")),
                 QStringLiteral("Stampe Dazeroziza"));
    }

    void stopSignalEndsAsClosingDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM, logout or service manager") << int(SIGTERM);
        QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGHUP, terminal or session gone") << int(SIGHUP);
    }
    void stopSignalEndsAsClosingDoes()
    {
        QFETCH(int, signalNumber);
        DataRoot root;
        QString error;
        QVERIFY2(root.prepare(&error), qPrintable(error));
        {
            XServer display;
            QVERIFY(!display.name().isEmpty());
            Program program(root, display.name());
            QString why;
            QVERIFY2(program.openMainWindow(display.name(), &why), qPrintable(why));

            ::kill(pid_t(program.pid()), signalNumber);
            QVERIFY2(program.waitForEnd(10000), "still running after the signal");
            // Ended through the program's own teardown, not killed by the signal.
            QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
            QVERIFY2(program.process().exitCode() == 0, qPrintable(program.output()));
            QVERIFY2(program.output().contains(QStringLiteral("ending: signal %1").arg(signalNumber)),
                     qPrintable(program.output()));
        }
        nextStartSucceeds(root);
    }

    void lostDataRootEndsTheProgram_data()
    {
        QTest::addColumn<bool>("unmount");
        QTest::newRow("folder Corvallo removed") << false;
        QTest::newRow("drive unmounted") << true;
    }
    void lostDataRootEndsTheProgram()
    {
        QFETCH(bool, unmount);
        DataRoot root;
        QString error;
        QVERIFY2(root.prepare(&error), qPrintable(error));
        XServer display;
        QVERIFY(!display.name().isEmpty());
        Program program(root, display.name());
        QString why;
        QVERIFY2(program.openMainWindow(display.name(), &why), qPrintable(why));

        QCOMPARE(root.lockFiles().size(), 1);
        const QString pid = QString::number(program.pid());
        if (unmount) {
            // Lazily, as a drive pulled out: the program keeps its open files.
            QStringList arguments{QStringLiteral("-t"), pid, QStringLiteral("-m")};
            if (::getuid() != 0)
                arguments << QStringLiteral("-U") << QStringLiteral("--preserve-credentials");
            arguments << QStringLiteral("umount") << QStringLiteral("-l") << root.mountPoint();
            QVERIFY(run(QStringLiteral("nsenter"), arguments).has_value());
        } else {
            QVERIFY(QDir(root.stage() + QStringLiteral("/Corvallo")).removeRecursively());
        }
        QVERIFY2(program.waitForEnd(10000), "still running without its data root");
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.output().contains(QStringLiteral("ending: data root")),
                 qPrintable(program.output()));
        // Ended through the teardown: the guard has released its lock.
        QCOMPARE(root.lockFiles(), QStringList());
    }

    void lostDisplayEndsTheProgram()
    {
        DataRoot root;
        QString error;
        QVERIFY2(root.prepare(&error), qPrintable(error));
        {
            XServer display;
            QVERIFY(!display.name().isEmpty());
            Program program(root, display.name());
            QString why;
            QVERIFY2(program.openMainWindow(display.name(), &why), qPrintable(why));
            display.stop();
            QVERIFY2(program.waitForEnd(10000), "still running without its display");
            // Qt ends the process itself; the local database is closed on the way out.
            QVERIFY2(program.output().contains(QStringLiteral("closing the connections")),
                     qPrintable(program.output()));
        }
        nextStartSucceeds(root);
    }
};

QTEST_GUILESS_MAIN(TestStop)
#include "tst_stop.moc"
