#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

namespace gui {

// A trace of the windows for timing the program from outside, off unless the environment
// variable CORVALLO_WINDOW_TRACE is set (to anything) when the program starts:
//   - the first paint of each window is written on standard output as one line,
//     "painted <object name> <ms>", ms being the system's monotonic clock (CLOCK_MONOTONIC)
//     at the paint;
//   - a line "press <object name>" read on standard input clicks the button of that name in
//     any open window, as the user would.
// It uses Qt Widgets only, so a bare Qt program timed beside this one can carry the same trace.
class WindowTrace : public QObject
{
public:
    static constexpr const char *kVariable = "CORVALLO_WINDOW_TRACE";

    // Installs the trace on the application when the variable is set; returns it, or nullptr.
    static WindowTrace *installIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowTrace();
    void readInput();

    QSet<QString> m_painted;
    QByteArray m_input;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace gui
