#pragma once

#include "report/report.h"
#include "slips/slipmodel.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace data {
class Dataset;
}

// The three slip reports: the two- and three-section strips (boll2, boll3) and the A4 sheet with
// two slips (bollA4), built on the report engine and composed by the slip field model.
namespace slips {

struct Margins
{
    double top;
    double left;
};

// The margins a layout proposes when none are stored: 108/4, 107/2, 5/5 mm.
Margins defaultMargins(const QString &layout);

// What the print settings decide about a report.
struct PrintSettings
{
    QString layout = QStringLiteral("boll2"); // "boll2", "boll3" or "bollA4"
    int fontSize = 10;                         // payee, reason and payer labels (6 to 10)
    int reasonWidth = 440;                     // pixels at 96 dpi (440 is the standard)
    bool comma = false;                        // "," between euros and cents in the boxes
    bool plainPaper = true;                    // A4: plain sheet with the form drawn
    double topMm = 108;
    double leftMm = 4;
    int copies = 1;
    bool positionPanelVisible = false; // A4: the single-slip position is offered
    bool lowerHalf = false;            // A4: the single slip in the lower half (+102 mm)
};

// One report of slips. rows: the report's dataset (orders, pupils, or the driving rows of a typed
// slip); orderRows: the orders dataset whose row count the A4 cut lines look at (the same as rows
// except for a pupil print). Neither is owned; both must live as long as the report runs.
class SlipReport
{
public:
    SlipReport(const PrintSettings &settings, const SlipInputs &inputs, data::Dataset *rows,
               const data::Dataset *orderRows);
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

private:
    struct Bindings;
    void build();
    bool compose(QString &error);
    void afterBand();

    PrintSettings m_settings;
    SlipInputs m_inputs;
    data::Dataset *m_rows;
    const data::Dataset *m_orderRows;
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
    QList<GenericFields> slips; // one row each
    Breaks breaks = Breaks::Typed;
};

bool renderSlipsToPdf(const SlipRun &run, const QString &path, QString *error);

} // namespace slips
