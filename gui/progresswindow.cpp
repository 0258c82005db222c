/*
 * Shows the progress of an operation that runs on the interface thread. The operation calls step()
 * repeatedly, and step() decides whether to stay hidden, update the text and bar, or only turn the
 * event loop. Cancelling sets m_cancelled, which every later step returns as false. The window
 * never closes itself; Esc and the close button only cancel.
 */
#include "gui/progresswindow.h"

#include "gui/prompter.h"
#include "gui/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace gui {

// With no parent, it goes over the modal window in use, so it still takes input above that window.
ProgressWindow::ProgressWindow(const QString &title, QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeModalWidget())
{
    setObjectName(QStringLiteral("frm_avanzamento"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    m_text = named(new QLabel, "lbl_avanzamento");
    // Sized for the longest expected text, so the window keeps its width as the numbers grow.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(
        QStringLiteral("Preparazione dell'anteprima: pagina 00.000 di 00.000")));
    layout->addWidget(m_text);
    m_bar = named(new QProgressBar, "pgb_avanzamento");
    m_bar->setAccessibleName(QStringLiteral("Avanzamento"));
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_cancel = named(new QPushButton(QStringLiteral("Annulla")), "btn_annulla");
    m_cancel->setAccessibleName(m_cancel->text());
    // Enter anywhere in the window presses it, as Space does on it.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
}

ProgressWindow::~ProgressWindow() = default;

bool ProgressWindow::step(const QString &text, int value, int maximum)
{
    // The first step is always due, because the timer has not yet been started.
    const bool due = !m_sinceTurn.isValid() || m_sinceTurn.elapsed() >= kTurnMs;
    // Applies only after showAfter(): with showAfter(500), steps in the first 500 ms turn the loop
    // at most every 20 ms, without user input, and return false only once cancelled.
    if (!m_shown && m_hidden.isValid() && m_hidden.elapsed() < m_showAfter) {
        if (due) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_sinceTurn.start();
        }
        return !m_cancelled;
    }
    // The prompter is told of every visible step, not only the due ones.
    if (prompter().progress(this, text) == Prompter::Answer::Cancel)
        cancel();
    if (m_cancelled)
        return false;
    // Once shown, a step that comes 5 ms after the last turn returns without repainting.
    if (m_shown && !due)
        return true;
    m_text->setText(text);
    // A maximum of 0 makes the range 0..0, which QProgressBar draws as busy.
    m_bar->setRange(0, std::max(0, maximum));
    if (maximum > 0)
        m_bar->setValue(std::clamp(value, 0, maximum));
    if (!m_shown) {
        m_shown = true;
        show();
        m_cancel->setFocus(Qt::OtherFocusReason);
    }
    // Here a click on "Annulla" can run cancel(), so m_cancelled is read again afterwards.
    QCoreApplication::processEvents();
    m_sinceTurn.start();
    return !m_cancelled;
}

void ProgressWindow::showAfter(int ms)
{
    m_showAfter = ms;
    m_hidden.start();
}

void ProgressWindow::cancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_text->setText(QStringLiteral("Annullamento in corso..."));
}

// Esc cancels instead of closing the dialog.
void ProgressWindow::reject()
{
    cancel();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    cancel();
    // The event is ignored, so the window stays until its owner deletes it.
    event->ignore();
}

} // namespace gui
