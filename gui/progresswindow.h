#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace gui {

// The window of a long operation that runs on the user-interface thread: a text, a bar and
// "Annulla". It stands application-modal over the window in use, so that nothing else of the
// program takes input while the operation runs, and each step() turns the event loop when
// kTurnMs have passed since the last turn: the windows repaint, and the keys and the button of
// this window work. "Annulla", Esc and the title-bar button all ask the operation to stop; the
// window stays until its owner deletes it.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    // parent: the window the operation belongs to; none: the modal window in use, if any.
    explicit ProgressWindow(const QString &title, QWidget *parent = nullptr);
    ~ProgressWindow() override;

    // One step of the work: its text and how far it has gone (value of maximum; maximum 0: not
    // known). The first step shows the window. The prompter is told of every step, and may stop
    // the operation as "Annulla" does. False once the operation was asked to stop.
    bool step(const QString &text, int value, int maximum);

    QPushButton *cancelButton() const { return m_cancel; }

    // For a wait that may well end sooner: steps in the first ms milliseconds after this call
    // neither show the window nor tell the prompter; they turn the event loop without the
    // user's input (the windows repaint, clicks and keys wait for the window or the end).
    void showAfter(int ms);

    // The longest the operation runs between two turns of the event loop, a step aside (ms).
    static constexpr int kTurnMs = 20;

protected:
    void reject() override; // Esc
    void closeEvent(QCloseEvent *event) override;

private:
    void cancel();

    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QElapsedTimer m_sinceTurn;
    QElapsedTimer m_hidden; // since showAfter()
    int m_showAfter = 0;
    bool m_shown = false;
    bool m_cancelled = false;
};

} // namespace gui
