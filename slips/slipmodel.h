#pragma once

#include "data/dataset.h"
#include "slips/accountsource.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace data {
class Connection;
}

// The slip field model: the nine texts of one slip and how each is composed from a payment-order
// row, the generic fields or a pupil row. The layouts only place these texts; everything a slip
// says is decided here, without windows, so that the program and the command-line tool print the
// same slips.
namespace slips {

// The nine texts of one slip.
struct SlipFields
{
    QString account; // account number, whole (the boxes show its last 10 characters)
    QString cents;   // cents text of the amount; empty when the slip has no amount
    QString words;   // importo_in_lettere of the cents; empty when there is no amount
    QString payee;   // "INTESTATO A"
    QString reason;  // "CAUSALE"
    QString payer;   // "ESEGUITO DA"
    QString street;
    QString postcode;
    QString town;
    bool hasAmount() const { return !cents.isEmpty(); }
};

// Outcome of the composition of one slip. A failure stops the report run and its text is shown
// to the user.
struct SlipResult
{
    SlipFields fields;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Town of the payee of a SISSI/AXIOS order, from tb_usr_comuni by fs_comuni_id without regard to
// case.
class TownLookup
{
public:
    struct Result
    {
        enum Status { NotFound, Found, Failed };
        Status status = NotFound;
        std::optional<QString> name; // fs_comuni_desc of the row found; none when it is null
        QString error;               // Failed: the data source's own text
    };
    virtual ~TownLookup() = default;
    virtual Result find(const QString &id) = 0;
};

// Towns given by the caller: tests and the command-line tool, which has no accounting source.
class MemoryTownLookup : public TownLookup
{
public:
    // A null name stands for a row whose fs_comuni_desc is null. Of two ids equal without regard
    // to case the first added wins, as a search through the table would find it.
    void add(const QString &id, const std::optional<QString> &name);
    Result find(const QString &id) override;

private:
    QHash<QString, std::optional<QString>> m_byId; // case-folded id -> fs_comuni_desc
};

// The towns table of an open SISSI/AXIOS connection. The table is read once, on the first
// lookup, into a hash keyed by the case-folded id; keep one object for a whole report run.
//
// One plain statement rather than a keyed query per slip: it runs unchanged on any data source
// behind the ODBC name, binds nothing, and a case-insensitive WHERE on the code would scan the
// table for every id anyway (upper() defeats the key's index), whereas the 7,904 towns load in
// one round trip and every slip after that costs one hash probe, as with ten towns. Folding the
// case here also makes the comparison the program's own rather than the data source's collation.
class SissiTownLookup : public TownLookup
{
public:
    explicit SissiTownLookup(data::Connection *connection);
    Result find(const QString &id) override;
    // Forget the towns read, so that the next lookup reads the table again (a new run).
    void reset();
    // Statements sent to the data source so far.
    int statementsRun() const { return m_statements; }

private:
    data::Connection *m_connection;
    std::optional<MemoryTownLookup> m_towns;
    int m_statements = 0;
};

// Which print is running: a print request's kind not "A" (payment orders) or "A" (generic,
// pupil and cumulated slips).
enum class PrintKind { Order, A };

// The reason option of the print settings; exactly one is selected.
enum class ReasonOption {
    OrderDescription,    // "Descrizione mandato"
    PaymentNotes,        // "Note di pagamento"
    DescriptionAndNotes, // "Descrizione mandato + note di pagamento"
};

// The eight generic fields of the main window, typed or filled by a cumulation, in the order of
// the page and of the list file.
struct GenericFields
{
    QString account, amount, payee, reason, payer, street, postcode, town;
};

// The institution record (table ente). A null column stays detectable: a slip that reads one of
// them without a null test cannot be composed.
struct EnteRecord
{
    std::optional<QString> Denom, Indir, Cap, Comune, Pr, CF;
    // The first row of a dataset opened with "select * from ente"; all null when it has no row.
    static EnteRecord fromDataset(const data::Dataset &ente);
};

// Everything the composition and the page breaks read, filled by the windows or the tool.
struct SlipInputs
{
    PrintKind printKind = PrintKind::Order;
    // "A" with dm.q_alu open and holding at least one row: the rows are pupils.
    bool pupils = false;
    bool fiscalCodeFirst = false; // fiscal code in front of the institution's name
    ReasonOption reason = ReasonOption::OrderDescription;
    AccountSource accountSource = AccountSource::AccountField;
    // Rows of the orders grid dbg_op marked as faulty, by row index of the orders dataset.
    QSet<int> markedRows;
    GenericFields generic;
    QString interfaccia_attiva; // "Argo", or the SISSI/AXIOS interface
    EnteRecord ente;
    TownLookup *towns = nullptr; // needed by order slips of SISSI/AXIOS
    QString lastOrderNumber;     // number of the last loaded order
    QString lastPupilName;       // name of the last selected pupil
    QString lastPupilId;         // id of the last selected pupil
};

// Composes the slip of row rowIndex of rowSource (the orders dataset for order slips, the pupils
// for a pupil print; not read for other "A" slips). The dataset's own current row is left alone.
SlipResult composeSlip(const SlipInputs &inputs, const data::Dataset &rowSource, int rowIndex);

// The account-number digits of payment notes: the first run of four or more consecutive digits,
// or, when there is none, the last run; empty when the notes hold no digit.
QString scansione_cifre(const QString &notes);

// Rule A of an order row (already made current in the dataset): empty for a marked row,
// otherwise the trimmed account field or the digits of the notes.
QString contoMandato(const data::Dataset &order, bool marked, AccountSource source);

// Whether a row's NumeroMandato is the last loaded order (lastOrderNumber). A lastOrderNumber that is
// not a whole number matches no order.
bool isLastOrder(const data::Dataset &rowSource, int rowIndex, const QString &lastOrderNumber);

// After a slip of the two- or three-section report: whether a new page follows.
bool newPageAfterSlip(const SlipInputs &inputs, const data::Dataset &rowSource, int rowIndex);

// Slip counter and bottom cut line of the A4 sheet, for one run of the report: two slips to a
// sheet for orders, and the dotted line under a slip that has no slip below it on plain paper.
class A4SheetState
{
public:
    // Start of a run. orderRows: rows of dm.q_op (also for a pupil print, whose one or two
    // driving rows they are); plainPaper: rdb_provasi.
    void startRun(int orderRows, bool plainPaper);
    // Before each band. positionPanelVisible: pnl_posiz of the print settings is shown;
    // lastOrder: the current order row's NumeroMandato equals lastOrderNumber.
    void beforeBand(int orderRows, bool positionPanelVisible, bool plainPaper, bool lastOrder);
    // After each band: true when a new page must be started.
    bool afterBand(PrintKind kind, bool lastOrder);

    bool lineaFondo() const { return m_lineaFondo; } // enabled state of linea_fondo
    int counter() const { return m_counter; }

private:
    bool m_lineaFondo = false;
    int m_counter = 0;
};

} // namespace slips
