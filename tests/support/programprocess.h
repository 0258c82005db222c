#pragma once

#include <QProcess>
#include <QString>

// The built program, for tests that run it as a process of its own.

// Copies the built program to `target` (its folder must exist) and makes the copy executable;
// false when it cannot be copied. A copy in a folder of its own shares its instance name with no
// other run.
bool copyProgram(const QString &target);

// What a short run of an executable without a display printed, and how it ended.
struct HeadlessRun
{
    bool finished = false; // ended by itself, normally, within the time allowed
    int status = -1;
    QString out;
    QString err;
};

// Runs `program` with `arguments` in the test's environment without DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM, as from a text console, and waits up to 30 s for it to end.
HeadlessRun runWithoutDisplay(const QString &program, const QStringList &arguments);

// A process with its standard output and error read together, killed when it goes out of scope
// if it is still running.
class ProgramProcess
{
public:
    ProgramProcess();
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment);

    // Waits until the process has printed the text; false after ms, or when the process ended
    // without printing it.
    bool waitFor(const QString &text, int ms);
    // Waits for the process to end, keeping what it printed last; false after ms.
    bool waitForEnd(int ms);

    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }
    const QString &output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};
