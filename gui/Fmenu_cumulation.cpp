// The main window's operations on the marks of the orders page: leaving orders out of a print
// (exclusion), merging several orders paid into one account into one slip (cumulation), and the
// saved payment reasons of cumulated slips.
#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include "core/ente.h"
#include "core/preffiles.h"
#include "data/dataset.h"
#include "gui/TEditTyped.h"
#include "gui/prompter.h"
#include "orders/marks.h"
#include "orders/ordersmodel.h"
#include "orders/shownorders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {

QList<orders::OrderMark> orderMarks(const Tfrm_menu *w)
{
    const data::Dataset &q_op = dm->q_op;
    const int number = q_op.fieldIndex(QStringLiteral("NumeroMandato"));
    const int account = q_op.fieldIndex(QStringLiteral("ContoCorrente"));
    const int notes = q_op.fieldIndex(QStringLiteral("NotePagamento"));
    const int creditor = q_op.fieldIndex(QStringLiteral("Creditore"));
    const int amount = q_op.fieldIndex(QStringLiteral("ImportoPagato"));
    const auto at = [&](int row, int column) {
        return column < 0 ? QVariant() : q_op.valueAt(row, column);
    };
    QList<orders::OrderMark> rows;
    if (!q_op.isOpen())
        return rows;
    for (int row = 0; row < q_op.recordCount(); ++row) {
        orders::OrderMark mark;
        mark.number = at(row, number);
        mark.account = at(row, account);
        mark.notes = at(row, notes);
        mark.creditor = at(row, creditor).toString();
        mark.units = data::variantToUnits(at(row, amount), orders::kAmountDecimals);
        mark.marked = w->opModel->isMarked(row);
        rows << mark;
    }
    return rows;
}

// The saved reasons as the box lists them, in the order of Causali.txt.
QStringList reasonItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QString reasonCaption()
{
    return QStringLiteral("Causale da riportare sul bollettino cumulato");
}

} // namespace

// --- Exclusion -------------------------------------------------------------------------------

void Tfrm_menu::showExclusionSwitch(bool on)
{
    lbl_attdis->setText(on ? QStringLiteral("Disattiva esclusione")
                           : QStringLiteral("Escludi alcuni mandati"));
    // On a light patch of its own, so both colours can be read on the dark print-mode strip.
    lbl_attdis->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #f4f6fb; border-radius: 3px; "
                       "background: #f4f6fb; padding: 2px 6px; text-decoration: underline; "
                       "color: %1; } QPushButton:focus { border: 1px dotted black; }")
            .arg(on ? QStringLiteral("#c00000") : QStringLiteral("#0000c0")));
}

void Tfrm_menu::lbl_attdisClick()
{
    if (!exclusionOn()) {
        showExclusionSwitch(true);
        ckb_esc_ord->show();
        rdb_cumno->setChecked(true);
        lbl_detot->hide();
        lbl_tot->hide();
        bbt_escludi->show();
        bbt_cumula->hide();
        enablePrintButtons(false);
        for (QWidget *w : {static_cast<QWidget *>(dbg_dist), p_base, static_cast<QWidget *>(rdb_cumno),
                           static_cast<QWidget *>(rdb_cumsi)})
            w->setEnabled(false);
        // The marks already set (orders with a faulty account) start out ticked.
        opModel->setTicking(true);
        return;
    }

    showExclusionSwitch(false);
    {
        const QSignalBlocker quiet(ckb_esc_ord);
        ckb_esc_ord->setChecked(false);
    }
    ckb_esc_ord->hide();
    memo_noesc.clear();
    reloadOrders();
    opModel->setTicking(false);
    rdb_cumno->setChecked(true);
    lbl_detot->show();
    lbl_tot->show();
    bbt_escludi->hide();
    bbt_cumula->hide();
    pnl_cumulo->hide();
    enablePrintButtons(!shownOrders->nothingLeft());
    dbg_dist->setEnabled(true);
    p_base->setEnabled(true);
    lbl_escludi->hide();
}

void Tfrm_menu::ckb_esc_ordClick()
{
    for (int row = 0; row < opModel->rowCount(); ++row)
        opModel->setMarked(row, ckb_esc_ord->isChecked());
}

void Tfrm_menu::bbt_escludiClick()
{
    const orders::ExclusionOutcome outcome = orders::confirmExclusion(orderMarks(this));
    memo_noesc = outcome.keep;
    if (!outcome.refusal.isEmpty()) {
        gui::showWarning(this, outcome.refusal);
        return;
    }
    // Until the kept orders are shown, nothing may be printed as if they were.
    if (!reloadOrders()) {
        memo_noesc.clear();
        return;
    }
    bbt_escludi->hide();
    {
        // Unticked quietly: the kept orders' own marks (faulty accounts) must stay.
        const QSignalBlocker quiet(ckb_esc_ord);
        ckb_esc_ord->setChecked(false);
    }
    ckb_esc_ord->hide();
    lbl_escludi->show();
    enablePrintButtons(true);
    opModel->setTicking(false);
}

// --- Cumulation ------------------------------------------------------------------------------

void Tfrm_menu::rdb_cumsiClick()
{
    opModel->setTicking(true);
    pnl_cumulo->show();
    lbl_detot->hide();
    lbl_tot->hide();
    bbt_cumula->show();
    enablePrintButtons(false);
    sbt_delcaus->hide();
    sbt_agg->hide();
}

void Tfrm_menu::rdb_cumnoClick()
{
    opModel->setTicking(false);
    pnl_cumulo->hide();
    lbl_detot->show();
    lbl_tot->show();
    bbt_cumula->hide();
    edt_caus_cum->setEditText(QString());
    // With every order of the list paid by printed cumulated slips there is nothing to print.
    enablePrintButtons(!shownOrders->nothingLeft());
    dbg_op->clearSelection();
}

void Tfrm_menu::bbt_cumulaClick()
{
    // Whatever stops the confirmation leaves the generic fields and memo_nocum as they were,
    // and nothing to print: the ticks may no longer be those of a slip confirmed before.
    const auto refuse = [this](const QString &message, bool error = false) {
        enablePrintButtons(false);
        if (error)
            gui::showError(this, message);
        else
            gui::showWarning(this, message);
    };
    const QString reason = edt_caus_cum->currentText();
    if (reason.isEmpty()) {
        refuse(QStringLiteral("Causale non ancora indicata!!"));
        return;
    }
    const orders::CumulationOutcome outcome = orders::cumulate(
        orderMarks(this),
        rdb_note->isChecked() ? orders::AccountSource::Notes : orders::AccountSource::AccountField);
    if (!outcome.refusal.isEmpty()) {
        refuse(outcome.refusal);
        return;
    }
    // The school is the payer, as it stands in its record now.
    core::EnteRecord record;
    if (!core::readEnte(*dm, &record)) {
        refuse(dm->t_ente.lastError(), true);
        return;
    }
    dm->t_ente.close();

    bbt_pul_genClick(); // the eight generic fields emptied
    memo_nocum = outcome.notCumulated;
    edt_cc->setText(outcome.account);
    edt_dest->setText(outcome.creditor);
    edt_mitt->setText(record[0].value_or(QString()));
    edt_via->setText(record[1].value_or(QString()));
    edt_cap->setText(record[3].value_or(QString()));
    edt_citta->setText(record[2].value_or(QString()));
    edt_importo->setText(outcome.amount);
    const QString slipReason = orders::cumulatedReason(reason, outcome.numbers);
    edt_caus_cum->setEditText(slipReason);
    edt_causale->setText(slipReason);
    gui::showInformation(this, orders::cumulationDoneMessage(outcome.amount));
    enablePrintButtons(true);
}

// --- Saved reasons ---------------------------------------------------------------------------

void Tfrm_menu::edt_caus_cumChange()
{
    const QString text = edt_caus_cum->currentText();
    if (text.isEmpty()) {
        sbt_agg->hide();
        sbt_delcaus->hide();
        return;
    }
    sbt_agg->show();
    const int selected = edt_caus_cum->currentIndex();
    if (selected >= 0 && text == edt_caus_cum->itemText(selected)) {
        sbt_delcaus->show();
        sbt_agg->hide();
    }
    else {
        sbt_delcaus->hide();
    }
}

void Tfrm_menu::sbt_aggClick()
{
    const QString text = edt_caus_cum->currentText();
    if (text.isEmpty())
        return;
    if (!reasonsWhole) {
        gui::showWarning(this, core::reasonsNotSavedMessage(reasonsPath()));
        return;
    }
    const QStringList reasons = reasonItems(edt_caus_cum) << text;
    QString error;
    if (!core::saveReasons(reasonsPath(), reasons, &error, reasonCaption())) {
        gui::showError(this, error);
        return;
    }
    {
        // Adding an item must not put another text in the box.
        const QSignalBlocker quiet(edt_caus_cum);
        edt_caus_cum->addItem(text);
        edt_caus_cum->setEditText(text);
    }
    sbt_agg->hide();
}

void Tfrm_menu::sbt_delcausClick()
{
    const int selected = edt_caus_cum->currentIndex();
    if (selected < 0)
        return;
    if (!reasonsWhole) {
        gui::showWarning(this, core::reasonsNotSavedMessage(reasonsPath()));
        return;
    }
    QStringList reasons = reasonItems(edt_caus_cum);
    reasons.removeAt(selected);
    QString error;
    if (!core::saveReasons(reasonsPath(), reasons, &error, reasonCaption())) {
        gui::showError(this, error);
        return;
    }
    {
        const QSignalBlocker quiet(edt_caus_cum);
        edt_caus_cum->removeItem(selected);
        edt_caus_cum->setCurrentIndex(-1);
        edt_caus_cum->setEditText(QString());
    }
    sbt_agg->hide();
    sbt_delcaus->hide();
}
