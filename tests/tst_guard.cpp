// The single-instance guard, with the real executable in separate processes.
#include "gui/CheckPrevious.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// A copy of the program in a folder of its own, so no other run shares its instance name.
QString copyProgram(const QTemporaryDir &dir, const QString &subfolder)
{
    const QString folder = dir.path() + QLatin1Char('/') + subfolder;
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/corvallo");
    QFile::copy(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo"), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    return target;
}

// Killed instances leave their lock and socket files behind (harmless, but they pile up).
void removeLeftovers(const QStringList &programs)
{
    for (const QString &program : programs) {
        const QString key = InstanceGuard::keyFor(program);
        QFile::remove(key + QStringLiteral(".lock"));
        QFile::remove(key);
    }
}

class Instance
{
public:
    explicit Instance(const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvallo.guard.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {});
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits until the process has printed the text; false after the timeout.
    bool waitFor(const QString &text, int ms = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(text)) {
            if (timer.elapsed() > ms)
                return false;
            m_process.waitForReadyRead(100);
            m_output += QString::fromUtf8(m_process.readAll());
            if (m_process.state() == QProcess::NotRunning) {
                m_output += QString::fromUtf8(m_process.readAll());
                return m_output.contains(text);
            }
        }
        return true;
    }
    QProcess &process() { return m_process; }
    const QString &output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestGuard : public QObject
{
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirstAndEnds()
    {
        QTemporaryDir dir;
        const QString program = copyProgram(dir, QStringLiteral("bin"));
        Instance first(program);
        QVERIFY2(first.waitFor(QStringLiteral("registered")), qPrintable(first.output()));

        Instance second(program);
        QVERIFY(second.process().waitForFinished(15000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(second.waitFor(QStringLiteral("another instance runs")), qPrintable(second.output()));
        QVERIFY2(first.waitFor(QStringLiteral("raise requested")), qPrintable(first.output()));
        QCOMPARE(first.process().state(), QProcess::Running);
        first.process().kill();
        first.process().waitForFinished(5000);
        removeLeftovers({program});
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        QTemporaryDir dir;
        const QString program = copyProgram(dir, QStringLiteral("bin"));
        {
            Instance first(program);
            QVERIFY2(first.waitFor(QStringLiteral("registered")), qPrintable(first.output()));
            ::kill(pid_t(first.process().processId()), SIGKILL);
            QVERIFY(first.process().waitForFinished(5000));
        }
        Instance next(program);
        QVERIFY2(next.waitFor(QStringLiteral("registered")), qPrintable(next.output()));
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

    void copiesInDifferentFoldersAreIndependent()
    {
        QTemporaryDir dir;
        const QString office = copyProgram(dir, QStringLiteral("office/bin"));
        const QString home = copyProgram(dir, QStringLiteral("home/bin"));
        Instance one(office);
        Instance two(home);
        QVERIFY2(one.waitFor(QStringLiteral("registered")), qPrintable(one.output()));
        QVERIFY2(two.waitFor(QStringLiteral("registered")), qPrintable(two.output()));
        QTest::qWait(300);
        QCOMPARE(one.process().state(), QProcess::Running);
        QCOMPARE(two.process().state(), QProcess::Running);
        for (Instance *instance : {&one, &two}) {
            instance->process().kill();
            instance->process().waitForFinished(5000);
        }
        removeLeftovers({office, home});
    }
};

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
