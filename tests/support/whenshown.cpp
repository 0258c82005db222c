#include "tests/support/whenshown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

WhenShown::WhenShown(QWidget *window, std::function<void()> act)
    : m_window(window), m_act(std::move(act))
{
    window->installEventFilter(this);
}

bool WhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        m_window->removeEventFilter(this);
        // Posted: a modal window is shown before its exec turns the loop that closes it.
        QTimer::singleShot(0, this, [this] { m_act(); });
    }
    return false;
}
