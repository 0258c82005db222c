// The single-instance guard, with the real executable in separate processes.
#include "gui/CheckPrevious.h"
#include "tests/support/programprocess.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// A copy of the program in a folder of its own, so no other run shares its instance name; an
// empty text when it cannot be copied.
QString programIn(const QTemporaryDir &dir, const QString &subfolder)
{
    // mkpath creates every missing level, so nested subfolders such as "office/bin" work; the
    // copy's path, and so its guard key, differs with the subfolder.
    const QString folder = dir.path() + QLatin1Char('/') + subfolder;
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/corvallo");
    return copyProgram(target) ? target : QString();
}

// Killed instances leave their lock and socket files behind (harmless, but they pile up).
void removeLeftovers(const QStringList &programs)
{
    for (const QString &program : programs) {
        // The guard key is derived from the program's path, and both the key file and its ".lock"
        // companion are removed; missing files are simply skipped.
        const QString key = InstanceGuard::keyFor(program);
        QFile::remove(key + QStringLiteral(".lock"));
        QFile::remove(key);
    }
}

// One start of a copy of the program, which logs what its guard does.
class Instance : public ProgramProcess
{
public:
    explicit Instance(const QString &program)
    {
        // The offscreen platform lets each instance run without a display, and the logging rule
        // turns on the guard's info messages that waitFor looks for.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvallo.guard.info=true"));
        start(program, {}, env);
    }
    // Waits up to 15 seconds for the text to appear in the instance's output.
    bool waitFor(const QString &text) { return ProgramProcess::waitFor(text, 15000); }
};

} // namespace

class TestGuard : public QObject
{
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirstAndEnds()
    {
        QTemporaryDir dir;
        const QString program = programIn(dir, QStringLiteral("bin"));
        QVERIFY(!program.isEmpty());
        Instance first(program);
        // The second start follows only once the first has logged "registered", so the first is
        // already the holder when the second checks.
        QVERIFY2(first.waitFor(QStringLiteral("registered")), qPrintable(first.output()));

        Instance second(program);
        // The second instance must end on its own, with a normal exit and code 0, instead of
        // staying open.
        QVERIFY(second.process().waitForFinished(15000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(second.waitFor(QStringLiteral("another instance runs")), qPrintable(second.output()));
        // The first instance receives the second's request and must keep running afterwards.
        QVERIFY2(first.waitFor(QStringLiteral("raise requested")), qPrintable(first.output()));
        QCOMPARE(first.process().state(), QProcess::Running);
        // The kill and removeLeftovers clean up after the test.
        first.process().kill();
        first.process().waitForFinished(5000);
        removeLeftovers({program});
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        QTemporaryDir dir;
        const QString program = programIn(dir, QStringLiteral("bin"));
        QVERIFY(!program.isEmpty());
        {
            Instance first(program);
            QVERIFY2(first.waitFor(QStringLiteral("registered")), qPrintable(first.output()));
            ::kill(pid_t(first.process().processId()), SIGKILL);
            // SIGKILL gives the guard no chance to clean up, so its files stay behind for the next
            // start to cope with.
            QVERIFY(first.process().waitForFinished(5000));
        }
        Instance next(program);
        QVERIFY2(next.waitFor(QStringLiteral("registered")), qPrintable(next.output()));
        // The short wait shows that the new holder keeps running after registering, instead of
        // quitting.
        QTest::qWait(300);
        QCOMPARE(next.process().state(), QProcess::Running);

        // And the one after that is again turned away by the new holder.
        Instance third(program);
        QVERIFY(third.process().waitForFinished(15000));
        QVERIFY2(third.waitFor(QStringLiteral("another instance runs")), qPrintable(third.output()));
        next.process().kill();
        next.process().waitForFinished(5000);
        removeLeftovers({program});
    }

    // Each copy has its own path and so its own key: both register and neither turns the other
    // away.
    void copiesInDifferentFoldersAreIndependent()
    {
        QTemporaryDir dir;
        const QString office = programIn(dir, QStringLiteral("office/bin"));
        QVERIFY(!office.isEmpty());
        const QString home = programIn(dir, QStringLiteral("home/bin"));
        QVERIFY(!home.isEmpty());
        Instance one(office);
        Instance two(home);
        QVERIFY2(one.waitFor(QStringLiteral("registered")), qPrintable(one.output()));
        QVERIFY2(two.waitFor(QStringLiteral("registered")), qPrintable(two.output()));
        QTest::qWait(300);
        QCOMPARE(one.process().state(), QProcess::Running);
        QCOMPARE(two.process().state(), QProcess::Running);
        // Both copies are killed and waited for before their leftover files are removed.
        for (Instance *instance : {&one, &two}) {
            instance->process().kill();
            instance->process().waitForFinished(5000);
        }
        removeLeftovers({office, home});
    }
};

// The test process needs no GUI of its own; only the started instances use one.
QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
