// The main window's backup and restore (the Servizi page): the choice of the archive, the
// question before a restore, the progress and the messages. The archive, its checks and the
// order in which a restore switches the files are core::backup.
#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include "core/backup.h"
#include "core/dataroot.h"
#include "core/preffiles.h"
#include "core/startup.h"
#include "gui/progresswindow.h"
#include "gui/prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The filter both file dialogs offer; a name typed without ".zip" on the save side gets the suffix
// added separately after the dialog.
const QString kFilter = QStringLiteral("Copie di sicurezza (*.zip)");

// A progress callback for core::backup over a progress window that shows itself only when the
// work takes more than a moment.
core::backup::Progress progressOn(gui::ProgressWindow *window)
{
    return [window](const QString &text, qint64 value, qint64 maximum) {
        // The window always gets a scale of 0 to 1000 instead of the raw counts, so totals of any
        // size fit an int; value 3 of maximum 8 gives 3 * 1000 / 8 = 375. A maximum of 0 or less
        // is passed on as 0 of 0.
        const int scaled = maximum > 0 ? int(value * 1000 / maximum) : 0;
        // Whatever step returns is handed back to core::backup as the callback's result.
        return window->step(text, scaled, maximum > 0 ? 1000 : 0);
    };
}

// Shows the reading error itself and returns false, so each caller only returns; both buttons read
// the connection file before any dialog, so an unreadable one stops the work before an archive is
// chosen.
bool readConnection(QWidget *parent, const core::DataPaths &paths, core::ConnectionFile *file)
{
    QString error;
    if (!core::readConnectionFile(paths, file, &error)) {
        gui::showError(parent, error);
        return false;
    }
    return true;
}

} // namespace

void Tfrm_menu::btn_backupClick()
{
    const core::DataPaths paths(core::radice);
    core::ConnectionFile connection;
    if (!readConnection(this, paths, &connection))
        return;
    // The proposal sits in the home folder and carries today's date as yyyy-MM-dd.
    const QString proposed =
        QDir::home().filePath(QStringLiteral("Copia Corvallo %1.zip")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QString path = gui::prompter().saveFileName(this, QStringLiteral("Copia di sicurezza"),
                                                proposed, kFilter);
    if (path.isEmpty())
        return;
    // Compared without case: "copia.ZIP" stays as typed, "copia" becomes "copia.zip".
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");

    QString error;
    QStringList unsaved;
    bool saved = false;
    {
        gui::BusyCursor busy;
        gui::ProgressWindow progress(QStringLiteral("Copia di sicurezza"), this);
        progress.showAfter(500);
        saved = core::backup::makeBackup(*dm, paths, connection, edt_denom->text(), path, &error,
                                         progressOn(&progress), &unsaved);
    }
    if (!saved) {
        gui::showError(this, error);
        return;
    }
    QString text = QStringLiteral("Copia di sicurezza salvata in %1. Conservarla fuori da questo "
                                  "computer (una chiavetta, un disco di rete).")
                       .arg(QDir::toNativeSeparators(path));
    // A backup can succeed yet leave files out; they are named with their folder so the user can
    // rename them and copy again.
    if (!unsaved.isEmpty())
        text += QStringLiteral("\n\nNon salvati: %1 (cartella %2). I loro nomi contengono "
                               "caratteri che una copia non ammette: rinominarli e ripetere la "
                               "copia.")
                    .arg(unsaved.join(QStringLiteral(", ")),
                         QDir::toNativeSeparators(paths.path(QStringLiteral("Corvallo/Generici"))));
    gui::showInformation(this, text);
}

void Tfrm_menu::btn_restoreClick()
{
    const core::DataPaths paths(core::radice);
    core::ConnectionFile connection;
    if (!readConnection(this, paths, &connection))
        return;
    const QString path = gui::prompter().openFileName(this, QStringLiteral("Ripristina da copia"),
                                                      QDir::homePath(), kFilter);
    if (path.isEmpty())
        return;

    core::backup::Staged staged;
    QString error;
    bool checked = false;
    {
        gui::BusyCursor busy;
        gui::ProgressWindow progress(QStringLiteral("Ripristina da copia"), this);
        progress.showAfter(500);
        // Only checks and prepares the archive into staged; nothing in use changes before
        // switchRestore.
        checked = core::backup::stageRestore(path, paths, connection, &staged, &error,
                                             progressOn(&progress));
    }
    if (!checked) {
        gui::showError(this, error);
        return;
    }

    const core::backup::Manifest &manifest = staged.manifest;
    // The school's name falls back to "senza nome" when the manifest has none.
    QString question =
        QStringLiteral("La copia del %1 alle %2 (scuola: %3; Corvallo %4) sostituirà i dati in uso:")
            .arg(manifest.date.toString(QStringLiteral("dd/MM/yyyy")),
                 manifest.date.toString(QStringLiteral("HH:mm")),
                 manifest.school.isEmpty() ? QStringLiteral("senza nome") : manifest.school,
                 manifest.version);
    // Each file to be replaced is listed on its own line under the question.
    for (const QString &file : staged.replaced)
        question += QStringLiteral("\n- ") + file;
    if (staged.replaced.isEmpty())
        question += QStringLiteral("\n(nessun file: la cartella dei dati è vuota)");
    question += QStringLiteral("\n\nCiò che viene sostituito resta in una cartella \"Prima del "
                               "ripristino\" dentro %1. Procedere con il ripristino?")
                    .arg(QDir::toNativeSeparators(paths.path(QStringLiteral("Corvallo"))));
    if (!gui::confirm(this, question)) {
        // Declining drops the prepared copy, leaving the data in use as they were.
        core::backup::discardStaged(paths);
        return;
    }

    QString kept;
    // Starts as Unchanged, the outcome that promises nothing was touched.
    core::backup::Switched switched = core::backup::Switched::Unchanged;
    bool attached = false;
    {
        gui::BusyCursor busy;
        // The database file is replaced: no attachment may hold it.
        dm->t_ente.close();
        dm->db.close();
        switched = core::backup::switchRestore(staged, &kept, &error);
        // Half switched, the data are neither the old nor the new: the program does not go on
        // with them.
        if (switched != core::backup::Switched::Interrupted)
            attached = dm->db.reopen();
    }
    // Neither the old nor the new data can be trusted here, so the window is disabled and closed
    // and the application quits without reopening the database.
    if (switched == core::backup::Switched::Interrupted) {
        gui::showError(this, error + QStringLiteral(" Il ripristino verrà completato al prossimo "
                                                    "avvio del programma, che ora si chiude."));
        // Ends without the exit question: the next start completes the restore.
        setEnabled(false);
        done(QDialog::Accepted);
        QCoreApplication::quit();
        return;
    }
    if (switched == core::backup::Switched::Unchanged) {
        // The final full stop is cut so the error fits mid-sentence: "archivio danneggiato." is
        // shown as "Ripristino non eseguito: archivio danneggiato. Nessun dato…".
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        // When the reopen also failed, its error is appended with a request to restart.
        gui::showError(this, QStringLiteral("Ripristino non eseguito: %1. Nessun dato è stato "
                                            "cambiato.")
                                 .arg(error)
                             + (attached ? QString()
                                         : QStringLiteral(" Il database però non si riapre: %1. "
                                                          "Chiudere e riavviare il programma.")
                                               .arg(dm->db.lastError())));
        return;
    }
    // The files were switched but the database did not reopen: nothing below may read it, so the
    // window is not refreshed.
    if (!attached) {
        gui::showError(this, QStringLiteral("Ripristino fatto, ma il database non si apre: %1. "
                                            "Chiudere e riavviare il programma.")
                                 .arg(dm->db.lastError()));
        return;
    }

    // The window shows what was restored.
    core::EnteRecord record;
    // The window is reloaded from the restored files: the school's record, the saved reasons and
    // the preferences.
    if (core::readEnte(*dm, &record))
        showEnteRecord(record);
    else
        gui::showError(this, dm->t_ente.lastError());
    edt_caus_cum->clear();
    const core::Reasons reasons = core::loadReasons(reasonsPath());
    edt_caus_cum->addItems(reasons.items);
    // The box's typed text is emptied so no reason typed before the restore stays in it.
    edt_caus_cum->setEditText(QString());
    // Kept so that saving or deleting a reason later knows whether the restored list was read
    // whole.
    reasonsWhole = reasons.whole;
    memo_filtri = core::readLines(preferencesPath());
    // The preferences are applied only when the restored file exists; memo_filtri is reread either
    // way.
    if (QFileInfo::exists(preferencesPath()))
        applyPreferences();

    // kept is the folder where the replaced data were moved; when it is empty the message does not
    // mention it.
    gui::showInformation(
        this, kept.isEmpty()
                  ? QStringLiteral("Ripristino completato.")
                  : QStringLiteral("Ripristino completato. I dati sostituiti sono conservati in %1.")
                        .arg(QDir::toNativeSeparators(kept)));
}
