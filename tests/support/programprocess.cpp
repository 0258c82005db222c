/*
 * Runs the built program as a process separate from the test, in two ways. runWithoutDisplay runs
 * it once with no display and collects its output and exit status. ProgramProcess keeps a
 * long-lived child whose merged output piles up in m_output. waitFor and waitForEnd both add what
 * they read to that one buffer, so a later wait still sees text that an earlier wait read. start
 * must come before either wait.
 */
#include "tests/support/programprocess.h"

#include <QElapsedTimer>
#include <QFile>

bool copyProgram(const QString &target)
{
    // CORVALLO_BINARY_DIR is a string macro joined to the literal at compile time. QFile::copy
    // does not overwrite, so an existing target makes this return false.
    if (!QFile::copy(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo"), target))
        return false;
    // Only the owner's execute bit is added; the other permission bits of the copy are kept.
    return QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
}

HeadlessRun runWithoutDisplay(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    HeadlessRun run;
    // A crash counts as not finished, and so does a run still going after 30 s. In both cases
    // status stays -1 rather than an exit code that means nothing.
    run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    run.status = run.finished ? process.exitCode() : -1;
    // Both channels are read even on timeout, so a hung run still shows what it printed.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ProgramProcess::ProgramProcess()
{
    // Merged channels put stderr into the same readAll stream that waitFor searches.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramProcess::~ProgramProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ProgramProcess::start(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
}

bool ProgramProcess::waitFor(const QString &text, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Polls in 100 ms slices, so the deadline is checked even while the process prints nothing.
    // The loop ends early once the text is anywhere in what has been read so far.
    while (!m_output.contains(text) && timer.elapsed() < ms) {
        if (m_process.state() == QProcess::NotRunning) {
            // The process may have printed its last lines just before it ended, so they are read
            // once more before giving up.
            m_output += QString::fromUtf8(m_process.readAll());
            break;
        }
        m_process.waitForReadyRead(100);
        m_output += QString::fromUtf8(m_process.readAll());
    }
    return m_output.contains(text);
}

bool ProgramProcess::waitForEnd(int ms)
{
    // A process that has already ended counts as ended; no further output is read.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    const bool ended = m_process.waitForFinished(ms);
    m_output += QString::fromUtf8(m_process.readAll());
    return ended;
}
