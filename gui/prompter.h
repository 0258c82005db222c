#pragma once

#include <QString>

class QWidget;
class QPrinter;

namespace gui {

// Every modal question of the program goes through here, so tests can answer them.
// The default shows real Qt dialogs; a test installs its own for the length of a test.
class Prompter
{
public:
    enum class Kind { Information, Warning, Error, Confirmation };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Prompter();
    // A message box with the title of its kind ("Informazione", "Attenzione", "Errore",
    // "Conferma"); Confirmation offers "Si" and "No", the others "OK".
    virtual Answer message(QWidget *parent, Kind kind, const QString &text) = 0;
    // Open and save dialogs: the chosen path, or an empty text when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                                 const QString &filter) = 0;
    // The printer dialog: true when the user accepted it. pages: the pages prepared, offered as
    // the page range (0: no range). pdfName: the name of the file offered for printing to a PDF,
    // in the folder where the last PDF of the run was printed (the home folder before the
    // first); empty: the dialog's own proposal.
    virtual bool printDialog(QWidget *parent, QPrinter *printer, int pages = 0,
                             const QString &pdfName = QString()) = 0;
    // Where a printer's pages go, asked of every printer before it is used: the default leaves
    // the system's default printer; a test sends the pages to a PDF file.
    virtual void choosePrinter(QPrinter *printer);
    // Every step of a long operation that shows a progress window (the window, and the text of
    // the step): Cancel stops the operation as the window's "Annulla" does. The default lets it
    // go on, the user answering in the window itself.
    virtual Answer progress(QWidget *window, const QString &text);

    static QString titleOf(Kind kind);
};

// The prompter in use; the real dialogs unless a test replaced it.
Prompter &prompter();
// Installs a prompter (not owned) or, with nullptr, the real dialogs again.
void setPrompter(Prompter *prompter);

// Shorthands for the boxes the program shows.
void showError(QWidget *parent, const QString &text);
void showWarning(QWidget *parent, const QString &text);
void showInformation(QWidget *parent, const QString &text);
bool confirm(QWidget *parent, const QString &text); // true for "Si"

// The hourglass cursor for the length of a scope (a database call blocks the window).
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace gui
