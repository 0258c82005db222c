#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs `act` once the window next shows, from the window's own event loop (a modal window's
// exec), and never when it does not show while this object lives. For a window opened by work
// that turns the event loop first: a timer of no delay set before the click could run before
// the window is there.
class WhenShown : public QObject
{
public:
    WhenShown(QWidget *window, std::function<void()> act);
    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_act;
    bool m_shown = false;
};
