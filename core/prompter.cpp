/*
 * Routes every message box, file dialog and print dialog through one Prompter: the one given to
 * setPrompter, else a function-local DialogPrompter that shows real Qt dialogs. showError,
 * showWarning, showInformation and confirm only pick a Kind and call message() on whichever
 * prompter is current, so installing another prompter redirects all of them at once. BusyCursor
 * shows the wait cursor from its construction to its destruction.
 */
#include "core/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace core {

namespace {

class DialogPrompter final : public Prompter
{
public:
    // Builds a modal box titled by titleOf(kind) and blocks in exec(). A confirmation gets "Si"
    // and "No" with "Si" as default and answers Yes only when "Si" was clicked, so any other way
    // of closing the box counts as No; every other kind gets one "OK" button and always answers
    // Ok.
    Answer message(QWidget *parent, Kind kind, const QString &text) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(titleOf(kind));
        // Messages break their lines with a bare carriage return; the box shows them as lines.
        box.setTextFormat(Qt::PlainText);
        // CR LF is replaced before a lone CR, so that it becomes one line break and not two.
        box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        .replace(QLatin1Char('\r'), QLatin1Char('\n')));
        switch (kind) {
        case Kind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Kind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Kind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Kind::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        }
        if (kind == Kind::Confirmation) {
            QPushButton *yes = box.addButton(QStringLiteral("Si"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes ? Answer::Yes : Answer::No;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return Answer::Ok;
    }

    QString openFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }

    QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override
    {
        // The dialog asks before overwriting an existing file.
        return QFileDialog::getSaveFileName(parent, title, dir, filter);
    }

    // A positive pages limits the range the dialog offers to 1..pages; zero or less leaves the
    // dialog's own range. True only when the user accepts.
    bool printDialog(QWidget *parent, QPrinter *printer, int pages) override
    {
        QPrintDialog dialog(printer, parent);
        if (pages > 0)
            dialog.setMinMax(1, pages);
        return dialog.exec() == QDialog::Accepted;
    }
};

// Made on first use and kept until the program ends, so prompter() can always return a reference.
DialogPrompter &dialogs()
{
    static DialogPrompter instance;
    return instance;
}

// Not owned: setPrompter only stores the pointer, so the caller must keep the prompter alive while
// it is installed; null means the real dialogs.
Prompter *installed = nullptr;

} // namespace

Prompter::~Prompter() = default;

// The Italian window title of each kind; the empty return after the switch is reached only for a
// value outside the four kinds.
QString Prompter::titleOf(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QStringLiteral("Informazione");
    case Kind::Warning:
        return QStringLiteral("Attenzione");
    case Kind::Error:
        return QStringLiteral("Errore");
    case Kind::Confirmation:
        return QStringLiteral("Conferma");
    }
    return {};
}

// Looked up at every call, so a setPrompter takes effect from the next message on.
Prompter &prompter()
{
    return installed ? *installed : static_cast<Prompter &>(dialogs());
}

// Passing nullptr goes back to the real dialogs.
void setPrompter(Prompter *prompter)
{
    installed = prompter;
}

void showError(QWidget *parent, const QString &text)
{
    prompter().message(parent, Prompter::Kind::Error, text);
}

void showWarning(QWidget *parent, const QString &text)
{
    prompter().message(parent, Prompter::Kind::Warning, text);
}

void showInformation(QWidget *parent, const QString &text)
{
    prompter().message(parent, Prompter::Kind::Information, text);
}

// True only for Answer::Yes; any other answer, from any prompter, is a refusal.
bool confirm(QWidget *parent, const QString &text)
{
    return prompter().message(parent, Prompter::Kind::Confirmation, text) == Prompter::Answer::Yes;
}

// Does nothing, leaving the printer's settings as they are.
void Prompter::choosePrinter(QPrinter *) {}

// Each instance pushes one override cursor and its destructor pops one, so nested instances
// restore the cursors in reverse order.
BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace core
