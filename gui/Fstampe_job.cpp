// The print job of the print-settings window: options and margins stored, the report of the
// layout prepared and run in the chosen print mode.
#include "gui/Fstampe.h"

#include "core/Fdm.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "data/dataset.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe2.h"
#include "gui/TEditTyped.h"
#include "gui/progresswindow.h"
#include "gui/prompter.h"
#include "printing/printjob.h"
#include "slips/calibration.h"
#include "slips/layouts.h"
#include "slips/printlimits.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTableView>

#include <tuple>
#include <utility>

namespace {

// What the slips of a run read from the windows.
slips::SlipInputs slipInputs(const Tfrm_stampe &w, slips::TownLookup *towns)
{
    slips::SlipInputs in;
    in.printKind = printRequest().kind == QLatin1String("A") ? slips::PrintKind::A
                                                                       : slips::PrintKind::Order;
    in.fiscalCodeFirst = w.rdb_cms->isChecked();
    in.reason = w.rdb_notepag->isChecked()     ? slips::ReasonOption::PaymentNotes
                : w.rdb_mand_note->isChecked() ? slips::ReasonOption::DescriptionAndNotes
                                               : slips::ReasonOption::OrderDescription;
    in.accountSource = frm_menu->rdb_note->isChecked() ? slips::AccountSource::Notes
                                                       : slips::AccountSource::AccountField;
    if (in.printKind == slips::PrintKind::Order) {
        const QModelIndexList marked = frm_menu->dbg_op->selectionModel()->selectedRows();
        for (const QModelIndex &index : marked)
            in.markedRows.insert(index.row());
    }
    in.generic = {frm_menu->edt_cc->text(),   frm_menu->edt_importo->text(),
                  frm_menu->edt_dest->text(), frm_menu->edt_causale->text(),
                  frm_menu->edt_mitt->text(), frm_menu->edt_via->text(),
                  frm_menu->edt_cap->text(),  frm_menu->edt_citta->text()};
    in.interfaccia_attiva = frm_menu->interfaccia_attiva;
    in.towns = towns;
    in.lastOrderNumber = frm_menu->lbl_num_mand->text();
    in.lastPupilName = frm_menu->lbl_ult_nome->text();
    in.lastPupilId = frm_menu->lbl_ult_matricola->text();
    return in;
}

// Puts a field's text back when it goes out of scope, unless told to keep the new one.
class PayerRestore
{
public:
    explicit PayerRestore(QLineEdit *field) : m_field(field), m_before(field->text()) {}
    ~PayerRestore()
    {
        if (!m_kept && m_field->text() != m_before)
            m_field->setText(m_before);
    }
    PayerRestore(const PayerRestore &) = delete;
    PayerRestore &operator=(const PayerRestore &) = delete;
    void keep() { m_kept = true; }

private:
    QLineEdit *m_field;
    QString m_before;
    bool m_kept = false;
};

} // namespace

bool Tfrm_stampe::confirmCutTexts(const slips::SlipReport &slips, const data::Dataset &rows,
                                  bool orders, bool pupils)
{
    const QList<slips::CutText> &cuts = slips.cutTexts();
    if (cuts.isEmpty())
        return true;
    // Orders are named by their number; pupils' slips by their place and the pupil; typed and
    // cumulated slips by their place.
    const int number = orders ? rows.fieldIndex(QStringLiteral("NumeroMandato")) : -1;
    const int pupil = pupils ? rows.fieldIndex(QStringLiteral("Nominativo")) : -1;
    QStringList lines;
    for (const slips::CutText &cut : cuts) {
        const QString slip = printing::cutSlipName(
            cut.row, number >= 0 ? rows.valueAt(cut.row, number).toString() : QString(),
            pupil >= 0 ? rows.valueAt(cut.row, pupil).toString() : QString());
        lines << printing::cutTextLine(slip, cut.field);
    }
    return gui::confirm(this, printing::cutTextsQuestion(lines));
}

bool Tfrm_stampe::sbt_mandClick()
{
    // Pressed again while a print runs (its progress window turns the event loop): the print
    // under way goes on alone.
    if (m_printing)
        return false;
    m_printing = true;
    const bool printed = printJob();
    m_printing = false;
    if (printed)
        accept();
    return printed;
}

void Tfrm_stampe::showProgressOf(report::Report &report)
{
    // One window for each run of the report, over the window in use when the run starts: this
    // one, or the preview when it prints.
    report.progress = [this](const report::Progress &progress) {
        if (progress.ended) {
            m_progress.reset();
            return true;
        }
        if (!m_progress)
            m_progress = std::make_unique<gui::ProgressWindow>(QStringLiteral("Stampa dei bollettini"));
        return m_progress->step(printing::progressText(progress.stage, progress.done, progress.total),
                                progress.done, progress.total);
    };
}

void Tfrm_stampe::done(int result)
{
    // The window stays while a print runs; it is closed when the print is over.
    if (m_printing)
        return;
    QDialog::done(result);
}

bool Tfrm_stampe::printJob()
{
    const QString layout = printRequest().layout;
    const bool generic = frm_menu->pgc_tiposta->currentWidget() == frm_menu->p_alunni;
    const bool cumulated = printRequest().closingCumulation == QLatin1String("S");

    // 2. A font size, and (on the generic page) a number of slips that can be printed.
    if (cmb_font->currentText().isEmpty()) {
        gui::showInformation(this,
                              QStringLiteral("Selezionare la dimenzione dei caratteri per la stampa!"));
        return false;
    }
    const std::optional<int> slipsCount = generic ? printing::slipCount(edt_ncopie->text())
                                                  : std::optional<int>(1);
    if (!slipsCount) {
        gui::showWarning(this, QStringLiteral("Il numero di bollettini da stampare deve essere "
                                               "un numero intero maggiore di zero!"));
        return false;
    }
    const int count = *slipsCount;

    // 3. The options; the cumulated slip's payer gets the fiscal code in front. The payer is
    // put back if the job stops before it prints, so that trying again does not add it twice.
    printing::Options options;
    options.mode = rdb_sta->isChecked()   ? printing::Options::Mode::PrinterChoice
                   : rdb_dir->isChecked() ? printing::Options::Mode::Direct
                                          : printing::Options::Mode::Preview;
    options.fiscalCode = rdb_cms->isChecked();
    options.plainPaper = rdb_provasi->isChecked();
    options.font = cmb_font->currentText();
    options.reason = rdb_notepag->isChecked() ? 2 : rdb_mand_note->isChecked() ? 3 : 1;
    options.comma = rdb_virgsi->isChecked();
    PayerRestore payer(frm_menu->edt_mitt);
    if (options.fiscalCode && !frm_menu->edt_mitt->text().isEmpty()
        && frm_menu->rdb_cumsi->isChecked())
        frm_menu->edt_mitt->setText(QStringLiteral("C.F.: ") + frm_menu->lbl_cf->text()
                                    + QLatin1Char('-') + frm_menu->edt_mitt->text());

    // 4. Stored in filid.orp. A number in the settings that cannot be read stops the job with
    // the options stored; slips that cannot be composed stop it with nothing stored.
    QString error;
    const auto storeOptions = [&] {
        if (core::updatePreferences(frm_menu->preferencesPath(),
                                    printing::preferenceLines(options), &error,
                                    &frm_menu->memo_filtri))
            return true;
        gui::showError(this, error);
        return false;
    };
    const auto notANumber = [&](const QString &text) {
        if (storeOptions())
            gui::showError(this, printing::notANumberMessage(text));
        return false;
    };

    // 5-10. Margins, position, reason width, font size, copies. An empty reason width is
    // written back as the standard one.
    if (frm_menu->edt_dim_caus->text().isEmpty())
        frm_menu->edt_dim_caus->setText(QString::number(slips::PrintSettings{}.reasonWidth));
    Refusal refusal;
    std::optional<slips::PrintSettings> read = settingsInWindow(&refusal);
    if (!read && refusal.notANumber)
        return notANumber(refusal.text);
    // A number out of range is refused before anything is stored.
    if (!read) {
        gui::showWarning(this, refusal.message);
        refusal.field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    slips::PrintSettings settings = *read;
    settings.positionPanelVisible = !pnl_posiz->isHidden();
    settings.lowerHalf = settings.positionPanelVisible && rdb_giu->isChecked()
                         && !(generic && count > 1);
    settings.copies = generic ? printing::copiesFor(layout, count) : 1;

    // 11. A typed or cumulated slip is driven by rows of its own, numbered like the first
    // orders of a year; the orders of the list stay as they are.
    // The reports of a run are kept until the next one, so what they read lives as long.
    q_boll2.reset();
    if (!frm_stampe2)
        frm_stampe2 = new Tfrm_stampe2;
    frm_stampe2->q_boll3.reset();
    frm_stampe2->q_bollA4.reset();
    data::Dataset *rows = &dm->q_op;
    if (generic || cumulated) {
        const int n = generic ? printing::drivingRows(layout, count) : 1;
        QList<QVariantList> numbers;
        for (int i = 1; i <= n; ++i)
            numbers.append(QVariantList{i});
        drivingRows = std::make_unique<data::Dataset>();
        drivingRows->setRows({QStringLiteral("NumeroMandato")}, numbers);
        rows = drivingRows.get();
    }
    // In pupil mode the pupils left by the filter are the rows, one slip each; the driving rows
    // still stand for the orders the A4 sheet counts. An empty register prints the typed slip.
    const data::Dataset *orderRows = rows;
    const bool pupils = generic && dm->q_alu.isOpen() && !dm->q_alu.isEmpty();
    if (pupils)
        rows = &dm->q_alu;

    // 12. The report of the layout, run in the print mode.
    towns.reset();
    if (frm_menu->interfaccia_attiva != QLatin1String("Argo"))
        towns = std::make_unique<slips::SissiTownLookup>(&dm->db_sissi);
    slips::SlipInputs inputs = slipInputs(*this, towns.get());
    inputs.pupils = pupils && inputs.printKind == slips::PrintKind::A;
    const std::optional<slips::EnteRecord> ente = readEnte();
    if (!ente)
        return false;
    inputs.ente = *ente;

    std::unique_ptr<slips::SlipReport> &slot = layout == QLatin1String("boll2")   ? q_boll2
                                               : layout == QLatin1String("boll3") ? frm_stampe2->q_boll3
                                                                                  : frm_stampe2->q_bollA4;
    slot = std::make_unique<slips::SlipReport>(settings, inputs, rows, orderRows);
    report::Report &report = slot->report();
    // After a run sent to the printer: whether a cumulated print or an exclusion was printed.
    report.afterPrint = [] {
        PrintRequest &request = printRequest();
        request.printed.clear();
        if (request.closingCumulation == QLatin1String("S") || !frm_menu->lbl_escludi->isHidden())
            request.printed = QStringLiteral("S");
    };

    // A long print shows how far it has gone and can be stopped; a short one runs under the
    // wait cursor.
    const bool longRun = printing::showsProgress(rows->recordCount() * settings.copies);
    if (longRun)
        showProgressOf(report);

    // Every slip is composed once before anything is shown or sent, whatever the print mode:
    // a slip that cannot be composed is reported here, and the window stays open with nothing
    // stored.
    report::RunResult prepared;
    {
        std::optional<gui::BusyCursor> busy;
        if (!longRun)
            busy.emplace();
        prepared = report.prepare();
    }
    if (prepared.cancelled)
        return false;
    if (!prepared.completed) {
        gui::showError(this, prepared.error);
        return false;
    }
    // Texts that the form cannot hold are told before anything is printed or stored.
    if (!confirmCutTexts(*slot, *rows, inputs.printKind == slips::PrintKind::Order, inputs.pupils))
        return false;

    // The options are stored once the print has run, so that a print stopped half way leaves
    // everything as it was before it; they are stored also when the print failed.
    const report::RunResult result = runInPrintMode(report, prepared.pages);
    if (result.cancelled)
        return false;
    if (!result.completed && !result.error.isEmpty()) {
        storeOptions();
        return false;
    }
    payer.keep();
    if (!storeOptions())
        return false;

    // 13-14. The margins of the layout, and the window closes.
    if (!core::updateMargins(frm_menu->marginsPath(), layout, lbl_centro_lato->text(),
                             edt_top->text(), edt_left->text(), &error,
                             &frm_menu->memo_margini)) {
        gui::showError(this, error);
        return false;
    }
    return true;
}

std::optional<slips::EnteRecord> Tfrm_stampe::readEnte()
{
    if (!dm->t_ente.open()) {
        gui::showError(this, dm->t_ente.lastError());
        return std::nullopt;
    }
    const slips::EnteRecord ente = slips::EnteRecord::fromDataset(dm->t_ente);
    dm->t_ente.close();
    return ente;
}

std::optional<slips::PrintSettings> Tfrm_stampe::settingsInWindow(Refusal *refusal) const
{
    const auto notANumber = [refusal](const QString &text) {
        refusal->notANumber = true;
        refusal->text = text;
        return std::nullopt;
    };
    slips::PrintSettings settings;
    settings.layout = printRequest().layout;
    for (const auto &[field, side, target] :
         {std::tuple{edt_top, slips::MarginSide::Top, &settings.topMm},
          std::tuple{edt_left, slips::MarginSide::Left, &settings.leftMm}}) {
        const std::optional<double> mm = slips::millimetresFromText(field->text());
        if (!mm)
            return notANumber(field->text());
        if (!slips::marginInRange(settings.layout, side, *mm)) {
            const slips::MarginRange range = slips::marginRange(settings.layout, side);
            refusal->message = printing::marginOutOfRangeMessage(field->accessibleName(),
                                                                 field->text(), range.lowest,
                                                                 range.highest);
            refusal->field = field;
            return std::nullopt;
        }
        *target = *mm;
    }
    const QString widthText = frm_menu->edt_dim_caus->text();
    if (!widthText.isEmpty()) {
        const std::optional<int> width = printing::wholeFromText(widthText);
        if (!width)
            return notANumber(widthText);
        settings.reasonWidth = *width;
    }
    const std::optional<int> font = printing::wholeFromText(cmb_font->currentText());
    if (!font)
        return notANumber(cmb_font->currentText());
    if (!slips::fontSizeInRange(*font)) {
        refusal->message = printing::fontSizeOutOfRangeMessage(cmb_font->accessibleName(),
                                                               cmb_font->currentText());
        refusal->field = cmb_font;
        return std::nullopt;
    }
    settings.fontSize = *font;
    settings.comma = rdb_virgsi->isChecked();
    settings.plainPaper = rdb_provasi->isChecked();
    return settings;
}

report::RunResult Tfrm_stampe::runInPrintMode(report::Report &report, int pages)
{
    report.printerSetup = [](QPrinter &printer) { gui::prompter().choosePrinter(&printer); };
    const QString pdfName = printing::pdfFileName(printRequest().layout, QDate::currentDate());
    report.printDialog = [this, pdfName](QPrinter &printer) {
        return gui::prompter().printDialog(this, &printer, 0, pdfName);
    };
    report::RunResult result;
    if (rdb_ant->isChecked()) {
        result = report.preview(this);
    }
    else {
        QPrinter printer(QPrinter::HighResolution);
        report.setupPrinter(printer);
        gui::prompter().choosePrinter(&printer);
        bool print = true;
        if (rdb_sta->isChecked()) {
            gui::prompter().printDialog(this, &printer, pages, pdfName);
            print = gui::confirm(this, QStringLiteral("Avviare la stampa?"));
        }
        if (print)
            result = report.print(printer);
        else
            result.completed = true;
    }
    if (!result.completed && !result.error.isEmpty())
        gui::showError(this, result.error);
    return result;
}

bool Tfrm_stampe::sbt_provaClick()
{
    if (m_printing)
        return false;
    // The settings of the print as the window holds them; a number that cannot be read is
    // reported, and nothing is stored.
    Refusal refusal;
    const std::optional<slips::PrintSettings> settings = settingsInWindow(&refusal);
    if (!settings && refusal.notANumber) {
        gui::showError(this, printing::notANumberMessage(refusal.text));
        return false;
    }
    if (!settings) {
        gui::showWarning(this, refusal.message);
        refusal.field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const std::optional<slips::EnteRecord> ente = readEnte();
    if (!ente)
        return false;
    slips::CalibrationSheet sheet(*settings, *ente);
    report::RunResult prepared;
    {
        gui::BusyCursor busy;
        prepared = sheet.report().prepare();
    }
    if (!prepared.completed) {
        gui::showError(this, prepared.error);
        return false;
    }
    const report::RunResult result = runInPrintMode(sheet.report(), prepared.pages);
    return result.completed;
}
