// The main window's pupil slips: the register of the accounting product with a tick box per
// pupil, and the filter that leaves in the pupil dataset only the ticked pupils, one slip each.
#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include "core/dataroot.h"
#include "core/ente.h"
#include "gui/tickgrid.h"
#include "data/dataset.h"
#include "generic/pupilrules.h"
#include "gui/accessibility.h"
#include "gui/progresswindow.h"
#include "gui/prompter.h"
#include "gui/widgets.h"
#include "orders/accounting.h"
#include "orders/orderrules.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

using gui::named;

namespace {

const auto kPupilsOn = QLatin1String("Disattiva Alunni");
const auto kPupilsOff = QLatin1String("Attiva Alunni");

bool argoChosen(const Tfrm_menu *w)
{
    return w->cmb_connect->currentText() == QLatin1String("Argo");
}

// The grid after a load of the pupil dataset: drawn anew, its first columns at their widths;
// a failed load is told.
bool showLoaded(Tfrm_menu *w, bool loaded)
{
    w->aluModel->reset();
    if (!loaded) {
        gui::showError(w, dm->q_alu.lastError());
        return false;
    }
    w->dbg_alu->setColumnWidth(0, 150);
    w->dbg_alu->setColumnWidth(1, 100);
    return true;
}

// How long a read of pupils goes before its progress window shows (ms).
constexpr int kReadShownAfterMs = 400;

enum class Read { Done, Failed, Cancelled };

// Reads a statement into the pupil dataset on a thread of its own, under the hourglass: the
// window repaints meanwhile, and a read that lasts shows a progress window with the text, whose
// "Annulla" gives the read up. Given up, the dataset, the grid and its ticks stay as they were.
Read readPupils(Tfrm_menu *w, const QString &statement, const QString &text)
{
    data::Dataset &q_alu = dm->q_alu;
    const QString before = q_alu.statement();
    q_alu.setStatement(statement);
    data::Dataset::AsideRead read;
    {
        gui::ProgressWindow progress(QStringLiteral("Alunni"), w);
        progress.showAfter(kReadShownAfterMs);
        std::optional<gui::BusyCursor> busy;
        busy.emplace();
        read = q_alu.openAside([&] {
            const bool go = progress.step(text, 0, 0);
            // The window stands: its button takes the mouse; given up: the windows still repaint
            // until the rows come.
            if (progress.isVisible())
                busy.reset();
            if (!go)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return go;
        });
    }
    if (read == data::Dataset::AsideRead::GivenUp) {
        q_alu.setStatement(before);
        return Read::Cancelled;
    }
    return showLoaded(w, read == data::Dataset::AsideRead::Read) ? Read::Done : Read::Failed;
}

// Pupil mode off: no register, no ticks, the caption that switches it on again.
void switchPupilsOff(Tfrm_menu *w)
{
    dm->q_alu.close();
    w->aluModel->reset();
    {
        const QSignalBlocker quiet(w->ckb_alu);
        w->ckb_alu->setChecked(false);
    }
    w->ckb_alu->hide();
    w->dbg_alu->setEnabled(false);
    w->btn_alu->setText(kPupilsOff);
    gui::tellNameChanged(w->btn_alu);
}

} // namespace

QWidget *Tfrm_menu::buildPupilPanel()
{
    auto *panel = named(new QWidget, "pnl_alunni");
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    btn_alu = named(new QPushButton(kPupilsOff), "btn_alu");
    btn_alu->setAutoDefault(false);
    ckb_alu = named(new QCheckBox(QStringLiteral("Seleziona tutti")), "ckb_alu");
    ckb_alu->hide();
    btn_filtra_alu = named(new QPushButton(QStringLiteral("...filtra per alunni...")), "btn_filtra_alu");
    btn_filtra_alu->setAutoDefault(false);
    btn_filtra_alu->hide();
    top->addWidget(btn_alu);
    top->addWidget(ckb_alu);
    top->addStretch(1);
    layout->addLayout(top);

    dbg_alu = named(new QTableView, "dbg_alu");
    dbg_alu->setAccessibleName(QStringLiteral("Alunni"));
    dbg_alu->setSelectionMode(QAbstractItemView::NoSelection);
    dbg_alu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg_alu->setAlternatingRowColors(true);
    dbg_alu->setTabKeyNavigation(false);
    dbg_alu->verticalHeader()->setDefaultSectionSize(dbg_alu->fontMetrics().height() + 6);
    dbg_alu->verticalHeader()->hide();
    aluModel = new core::RowTicks(&dm->q_alu, this);
    // A data source may fold the column names to lower case; the headers keep theirs.
    aluModel->setCaptions({QStringLiteral("Nominativo"), QStringLiteral("Localita"),
                           QStringLiteral("Indirizzo"), QStringLiteral("Cap"), QStringLiteral("ID")});
    dbg_alu->setModel(aluModel);
    gui::wholeHeaders(dbg_alu);
    // Empty and of no use until pupil mode is switched on: no Tab stop, no click.
    dbg_alu->setEnabled(false);
    gui::tickRowsByMouseAndKeyboard(dbg_alu, aluModel);
    layout->addWidget(dbg_alu, 1);
    layout->addWidget(btn_filtra_alu);
    return panel;
}

void Tfrm_menu::connectPupils()
{
    connect(btn_alu, &QPushButton::clicked, this, &Tfrm_menu::btn_aluClick);
    connect(ckb_alu, &QCheckBox::toggled, this, &Tfrm_menu::ckb_aluClick);
    connect(btn_filtra_alu, &QPushButton::clicked, this, &Tfrm_menu::btn_filtra_aluClick);
}

bool Tfrm_menu::pupilModeOn() const
{
    return btn_alu->text() == kPupilsOn;
}

void Tfrm_menu::btn_aluClick()
{
    if (cmb_connect->currentText().isEmpty()) {
        gui::showInformation(
            this, QStringLiteral("Nessuna interfaccia di connessione definita...funzione non attivabile!"));
        return;
    }
    const bool argo = argoChosen(this);
    if (!argo) {
        dm->q_alu.setConnection(&dm->db_sissi);
    }
    else {
        if (!QDir(core::DataPaths(core::radice).path(QStringLiteral("Argo/Alunni"))).exists()) {
            gui::showInformation(this, QStringLiteral("Non risulta installato il software per la "
                                                       "gestione degli alunni ARGO...funzione non "
                                                       "attivabile!"));
            return;
        }
        dm->q_alu.setConnection(&dm->db_argo_alu);
    }

    if (pupilModeOn()) {
        switchPupilsOff(this);
        return;
    }

    if (argo) {
        core::EnteRecord record;
        if (!core::readEnte(*dm, &record)) {
            gui::showError(this, dm->t_ente.lastError());
            return;
        }
        dm->t_ente.close();
        if (!dm->db_argo_alu.isOpen()) {
            const orders::Credentials credentials = orders::credentialsOf(record, true);
            auto busy = std::make_optional<gui::BusyCursor>();
            dm->db_argo_alu.setDescription(QStringLiteral("ARGO Alunni"));
            if (!dm->db_argo_alu.openOdbc(
                    generic::argoPupilConnectionString(credentials.user, credentials.password))) {
                const orders::ConnectionFailure failure = orders::describeFailure(dm->db_argo_alu);
                dm->db_argo_alu.close();
                busy.reset();
                gui::showWarning(this, orders::connectionFailureMessage(true, failure,
                                                                        credentials.password));
                return;
            }
        }
    }
    // Given up, pupil mode stays off.
    const QString statement =
        argo ? generic::argoRegisterStatement() : generic::sissiRegisterStatement();
    if (readPupils(this, statement, QStringLiteral("Lettura del registro degli alunni")) != Read::Done)
        return;
    ckb_alu->show();
    dbg_alu->setEnabled(true);
    btn_alu->setText(kPupilsOn);
    gui::tellNameChanged(btn_alu);
    // From the button the keyboard goes on to the register just read: a screen reader says the
    // grid and how many pupils it holds.
    if (btn_alu->hasFocus())
        dbg_alu->setFocus(Qt::OtherFocusReason);
}

void Tfrm_menu::ckb_aluClick()
{
    aluModel->setAllTicked(ckb_alu->isChecked());
}

void Tfrm_menu::btn_filtra_aluClick()
{
    const bool argo = argoChosen(this);
    dm->q_alu.setConnection(argo ? &dm->db_argo_alu : &dm->db_sissi);
    nessun_alunno.clear();
    data::Dataset &q_alu = dm->q_alu;
    if (!q_alu.isOpen() || q_alu.isEmpty())
        return;

    memo_sql_alu1.clear();
    memo_sql_alu2.clear();
    QStringList names;
    const int id = q_alu.fieldIndex(QStringLiteral("ID"));
    const int name = q_alu.fieldIndex(QStringLiteral("Nominativo"));
    for (int row : aluModel->tickedRows()) {
        memo_sql_alu2 << q_alu.valueAt(row, id).toString();
        names << q_alu.valueAt(row, name).toString();
    }
    if (memo_sql_alu2.isEmpty()) {
        gui::showInformation(this, QStringLiteral("Nessun Alunno selezionato!!"));
        nessun_alunno = QStringLiteral("S");
        return;
    }
    const generic::PupilClause clause = generic::pupilClause(memo_sql_alu2, argo, names);
    if (!clause.refusal.isEmpty()) {
        gui::showWarning(this, clause.refusal);
        nessun_alunno = QStringLiteral("S");
        return;
    }
    if (clause.lines.isEmpty()) {
        // Pupils without a key cannot be asked for; without a clause every pupil would come back.
        gui::showWarning(this, QStringLiteral("Gli alunni selezionati non hanno un codice nel "
                                               "registro: nessun bollettino può essere stampato."));
        nessun_alunno = QStringLiteral("S");
        return;
    }
    memo_sql_alu1 = clause.lines;
    const QString text = orders::memoText(memo_sql_alu1);
    // A statement that fails leaves no pupils to print: the print-settings window stays shut
    // rather than print one slip without a payer in their place, and pupil mode goes off, so
    // that the next print is not taken for one per pupil while the register is gone.
    const Read read = readPupils(
        this, argo ? generic::argoTickedStatement(text) : generic::sissiTickedStatement(text),
        QStringLiteral("Lettura degli alunni selezionati: %1")
            .arg(QLocale(QLocale::Italian).toString(clause.lines.size() - 1)));
    // Given up by the user: nothing is printed, and the register stays on the grid as ticked.
    if (read == Read::Cancelled) {
        nessun_alunno = QStringLiteral("S");
        return;
    }
    if (read == Read::Failed) {
        switchPupilsOff(this);
        nessun_alunno = QStringLiteral("S");
        return;
    }
    // None of the ticked pupils is in the register any more (it changed since it was read): a
    // print now would be one typed slip under "Disattiva Alunni". Pupil mode goes off, so the
    // register is read afresh when it is switched on again.
    if (q_alu.isEmpty()) {
        switchPupilsOff(this);
        nessun_alunno = QStringLiteral("S");
        gui::showWarning(this, QStringLiteral("Nessuno degli alunni selezionati è più presente "
                                               "nel registro degli alunni: nessun bollettino è "
                                               "stato stampato. Premere \"Attiva Alunni\" per "
                                               "leggere di nuovo il registro."));
        return;
    }
    // The pupils left are the ticked ones, and stay ticked for the next print.
    aluModel->setAllTicked(true);
    q_alu.last();
    lbl_ult_matricola->setText(q_alu.asString(QStringLiteral("ID")));
    lbl_ult_nome->setText(q_alu.asString(QStringLiteral("Nominativo")));
    q_alu.first();
}

void Tfrm_menu::printGeneric(const QString &layout)
{
    btn_filtra_aluClick();
    if (nessun_alunno != QLatin1String("S"))
        openPrintSettings(layout);
}
