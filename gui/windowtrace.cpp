/*
 * Lets an outside program time the windows and drive them. An application-wide event filter writes
 * one line the first time each top-level window paints. A notifier on standard input turns each
 * complete "press" line into a queued button click. Both run from the application's event loop,
 * and windows are told apart only by object name.
 */
#include "gui/windowtrace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace gui {

WindowTrace *WindowTrace::installIfAsked()
{
    if (!qEnvironmentVariableIsSet(kVariable))
        return nullptr;
    return new WindowTrace;
}

// Parented to qApp, so the application deletes it; a QApplication must already exist when this
// runs.
WindowTrace::WindowTrace() : QObject(qApp)
{
    qApp->installEventFilter(this);
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WindowTrace::readInput);
}

bool WindowTrace::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Two windows that share an object name, or several unnamed ones, report only the first paint
    // among them.
    if (!widget->isWindow() || m_painted.contains(widget->objectName()))
        return false;
    m_painted.insert(widget->objectName());
    // With the time read here, so that a late reader of the line does not count.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("painted %s %.3f\n", qPrintable(widget->objectName()),
                double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    std::fflush(stdout);
    // Always false, so the paint still reaches the window.
    return false;
}

void WindowTrace::readInput()
{
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read error (-1) ends the input the same way end of file (0) does.
    if (got <= 0) {
        // Standard input closed: nothing more will come.
        m_notifier->setEnabled(false);
        return;
    }
    // A line split across two reads waits in m_input until its newline arrives.
    m_input.append(buffer, got);
    qsizetype end;
    while ((end = m_input.indexOf('\n')) >= 0) {
        const QByteArray line = m_input.left(end).trimmed();
        m_input.remove(0, end + 1);
        if (!line.startsWith("press "))
            continue;
        const QString name = QString::fromUtf8(line.mid(6));
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *button = window->findChild<QAbstractButton *>(name);
            if (button && button->isVisible()) {
                // Queued: the button's action may run a modal window of its own.
                QTimer::singleShot(0, button, [button] { button->click(); });
                break;
            }
        }
    }
}

} // namespace gui
