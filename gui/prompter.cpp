#include "gui/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace gui {

namespace {

// The window a dialog belongs to. The windows keep their look in a style sheet below their top
// level, so a dialog of Qt's own given the window as its parent keeps the platform's colours.
QWidget *ownerOf(QWidget *parent)
{
    return parent ? parent->window() : nullptr;
}

class DialogPrompter final : public Prompter
{
public:
    Answer message(QWidget *parent, Kind kind, const QString &text) override
    {
        QMessageBox box(ownerOf(parent));
        box.setWindowTitle(titleOf(kind));
        // Messages break their lines with a bare carriage return; the box shows them as lines.
        box.setTextFormat(Qt::PlainText);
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
        return QFileDialog::getOpenFileName(ownerOf(parent), title, dir, filter);
    }

    QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override
    {
        // The dialog asks before overwriting an existing file.
        return QFileDialog::getSaveFileName(ownerOf(parent), title, dir, filter);
    }

    bool printDialog(QWidget *parent, QPrinter *printer, int pages, const QString &pdfName) override
    {
        QPrintDialog dialog(printer, ownerOf(parent));
        if (pages > 0)
            dialog.setMinMax(1, pages);
        // The file offered for printing to a PDF: in the folder of the last one of the run.
        auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
        if (file && !pdfName.isEmpty())
            file->setText(QDir(m_pdfFolder.isEmpty() ? QDir::homePath() : m_pdfFolder).filePath(pdfName));
        const bool accepted = dialog.exec() == QDialog::Accepted;
        if (accepted && printer->outputFormat() == QPrinter::PdfFormat
            && !printer->outputFileName().isEmpty())
            m_pdfFolder = QFileInfo(printer->outputFileName()).absolutePath();
        return accepted;
    }

private:
    QString m_pdfFolder; // where the last PDF of the run went; none yet: the home folder
};

DialogPrompter &dialogs()
{
    static DialogPrompter instance;
    return instance;
}

Prompter *installed = nullptr;

} // namespace

Prompter::~Prompter() = default;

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

Prompter &prompter()
{
    return installed ? *installed : static_cast<Prompter &>(dialogs());
}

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

bool confirm(QWidget *parent, const QString &text)
{
    return prompter().message(parent, Prompter::Kind::Confirmation, text) == Prompter::Answer::Yes;
}

void Prompter::choosePrinter(QPrinter *) {}

Prompter::Answer Prompter::progress(QWidget *, const QString &)
{
    return Answer::Ok;
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace gui
