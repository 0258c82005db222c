#pragma once

#include "report/report.h"
#include "slips/printlimits.h"
#include "slips/slipmodel.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace data {
class Dataset;
}

// The three slip reports: the two- and three-section strips (boll2, boll3) and the A4 sheet with
// two slips (bollA4), built on the report engine and composed by the slip field model.
namespace slips {

// What the print settings decide about a report.
struct PrintSettings
{
    QString layout = QStringLiteral("boll2"); // "boll2", "boll3" or "bollA4"
    int fontSize = 10;                         // payee, reason and payer labels (6 to 10)
    int reasonWidth = 440;                     // pixels at 96 dpi (440 is the standard)
    bool comma = false;                        // "," between euros and cents in the boxes
    bool plainPaper = true;                    // A4: plain sheet with the form drawn
    double topMm = kBoll2Margins.top;
    double leftMm = kBoll2Margins.left;
    int copies = 1;
    bool positionPanelVisible = false; // A4: the single-slip position is offered
    bool lowerHalf = false;            // A4: the single slip in the lower half (+102 mm)
};

// A text of a slip that would not be printed whole: the row of the slip and the field, named as
// the CSV columns of corvallo-pdf name it ("intestato_a", "causale", "eseguito_da", "via",
// "localita", and "importo" for the amount in words).
struct CutText
{
    int row = 0;
    QString field;
    bool operator==(const CutText &) const = default;
};

// One report of slips. rows: the report's dataset (orders, pupils, or the driving rows of a typed
// slip); orderRows: the orders dataset whose row count the A4 cut lines look at (the same as rows
// except for a pupil print). Neither is owned; both must live as long as the report runs.
class SlipReport
{
public:
    SlipReport(const PrintSettings &settings, const SlipInputs &inputs, data::Dataset *rows,
               const data::Dataset *orderRows);
    // Typed slips without a dataset: `rows` slips whose generic fields beforeCompose sets, paged
    // as if they were orders numbered 1 to rows (the last row is the last order).
    SlipReport(const PrintSettings &settings, const SlipInputs &inputs, int rows);
    ~SlipReport();
    SlipReport(const SlipReport &) = delete;
    SlipReport &operator=(const SlipReport &) = delete;

    report::Report &report() { return m_report; }
    SlipInputs &inputs() { return m_inputs; }

    // Called before each slip is composed, with its row: a caller that prints many typed slips
    // sets the generic fields of that row here.
    std::function<void(int row, SlipInputs &inputs)> beforeCompose;
    // Pages break as for order slips (one a page, two a sheet, none after the last row) even
    // though the slips are typed ones.
    bool breaksAsOrders = false;

    static constexpr int kFieldCount = 9; // the texts of a slip, account to town
    // The texts that the last first composition of the report (prepare(), or an export in one
    // pass) found cut or left out, by row and in the order of the slip's fields.
    const QList<CutText> &cutTexts() const { return m_cuts; }
    // When set, each text found cut is handed over as it is found and not kept in cutTexts():
    // a run of any length then keeps none.
    std::function<void(const CutText &cut)> cutFound;

private:
    struct Bindings;
    void build();
    bool compose(QString &error);
    void noteCutTexts(int row);
    void afterBand();
    int rowCount() const;
    bool lastOrder(int row) const;

    PrintSettings m_settings;
    SlipInputs m_inputs;
    data::Dataset *m_rows;
    const data::Dataset *m_orderRows;
    int m_rowCount = -1;       // typed slips without a dataset; -1 with one
    data::Dataset *m_noRows{}; // what composeSlip reads then: nothing
    QList<CutText> m_cuts;
    report::Report m_report;
    std::unique_ptr<Bindings> m_bind;
    A4SheetState m_sheet;
};

// Many typed slips straight to a PDF (the command-line tool).
struct SlipRun
{
    enum class Breaks {
        Typed,    // one typed slip printed in copies: no page is forced
        AsOrders, // each row its own slip, paged as order slips
    };
    PrintSettings settings;
    QList<GenericFields> slips; // one row each, unless slipAt is set
    // A batch too large to hold: `rows` slips, asked for in order from row 0 on every pass of
    // the report over them (a pass may start again at row 0). False stops the run with *error.
    int rows = 0;
    std::function<bool(int row, GenericFields *slip, QString *error)> slipAt;
    Breaks breaks = Breaks::Typed;
};

// cutFound, when given: each text of the slips that would not be printed whole, as it is found
// (row: the slip's position in the run; a typed run's copies are told once). strict: then
// nothing is written when there is any, and false comes back with *error empty.
bool renderSlipsToPdf(const SlipRun &run, const QString &path, QString *error,
                      const std::function<void(const CutText &cut)> &cutFound = {},
                      bool strict = false);

} // namespace slips
