/*
 * Composes the fields of one slip from a data row: an order slip from the order's columns, a town
 * lookup and the institution record, a generic slip from typed fields and, with pupils, a pupil
 * row. composeSlip picks the composer by print kind; each returns a SlipResult whose error text,
 * when set, stops the slip, and the order composer then empties the fields. The database town
 * lookup reads the whole towns table on its first find and keeps it until reset. newPageAfterSlip
 * and A4SheetState decide page breaks and the bottom line across a run; startRun must come before
 * the beforeBand and afterBand calls of each band.
 */
#include "slips/slipmodel.h"

#include "data/connection.h"
#include "slips/amounts.h"

namespace slips {

namespace {

const QString kInterfacciaArgo = QStringLiteral("Argo");

// Blanks and control characters at either end, as the account field may carry them ("\t", CR).
bool isTrimmed(QChar c)
{
    // Code points up to 0x20 cover space, tab, CR and LF; the category test also catches other
    // control characters such as DEL.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QString trimBlanks(const QString &text)
{
    // Only the ends are trimmed: "\t123 \r" gives "123", while inner blanks stay.
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Present: not null and not blank once trimmed.
bool hasText(const data::Dataset &row, const QString &column)
{
    // A column holding only blanks counts as absent.
    return !row.isNull(column) && !trimBlanks(row.asString(column)).isEmpty();
}

QString nullColumnError(const QString &column)
{
    return QStringLiteral("Errore di conversione dei dati: il campo \"%1\" è nullo e non può "
                          "essere convertito")
        .arg(column);
}

// A column read without a null test: its text, or the data-conversion error naming it.
bool readRequired(const data::Dataset &row, const QString &column, QString *text, QString *error)
{
    // Only null is refused; an empty but non-null text is returned as it is.
    if (row.isNull(column)) {
        *error = nullColumnError(column);
        return false;
    }
    *text = row.asString(column);
    return true;
}

bool readRequired(const std::optional<QString> &value, const QString &column, QString *text,
                  QString *error)
{
    if (!value) {
        *error = nullColumnError(column);
        return false;
    }
    *text = *value;
    return true;
}

// The dataset moved to one row without touching the caller's current row; the copy shares the
// rows with the original.
std::optional<data::Dataset> rowAt(const data::Dataset &source, int rowIndex)
{
    // An index outside the rows gives nullopt, which callers turn into the "Riga ... inesistente"
    // error.
    if (rowIndex < 0 || rowIndex >= source.recordCount())
        return std::nullopt;
    data::Dataset row = source;
    row.moveTo(rowIndex);
    return row;
}

QString rowMissingError(int rowIndex)
{
    // Shown one-based: row index 4 is reported as "Riga 5".
    return QStringLiteral("Riga %1 inesistente nei dati da stampare").arg(rowIndex + 1);
}

QString mandText(qint64 n)
{
    // For order 42 this gives "(N° Mand.42)".
    return QStringLiteral("(N\u00B0 Mand.") + QString::number(n) + QLatin1Char(')');
}

// Rule B: Creditore, then " - " and the payee's town when it is known.
bool composePayee(const SlipInputs &in, const data::Dataset &order, QString *payee, QString *error)
{
    // A null Creditore fails the whole slip.
    if (!readRequired(order, QStringLiteral("Creditore"), payee, error))
        return false;
    // With the Argo interface the town comes straight from ComuneCreditore; a null one leaves the
    // payee without a town.
    if (in.interfaccia_attiva == kInterfacciaArgo) {
        if (!order.isNull(QStringLiteral("ComuneCreditore")))
            *payee += QStringLiteral(" - ") + order.asString(QStringLiteral("ComuneCreditore"));
        return true;
    }
    // The id is compared untrimmed, so only a single blank means "no town".
    const QString id = order.asString(QStringLiteral("IdCittàCreditore"));
    // The accounting product writes one blank for a payee without town.
    if (id == QStringLiteral(" "))
        return true;
    // A missing lookup is an error only when a town is actually needed.
    if (!in.towns) {
        *error = QStringLiteral("La tabella dei comuni non è disponibile");
        return false;
    }
    const TownLookup::Result town = in.towns->find(id);
    switch (town.status) {
    // An unknown id prints the payee alone; a failed lookup passes its own error up.
    case TownLookup::Result::NotFound:
        return true;
    case TownLookup::Result::Failed:
        *error = town.error;
        return false;
    case TownLookup::Result::Found:
        break;
    }
    QString name;
    // A found town whose name is null is a conversion error naming fs_comuni_desc; otherwise the
    // payee becomes, for example, "Rossi - Roma".
    if (!readRequired(town.name, QStringLiteral("fs_comuni_desc"), &name, error))
        return false;
    *payee += QStringLiteral(" - ") + name;
    return true;
}

// Rule C: the reason option with the order number.
bool composeReason(const SlipInputs &in, const data::Dataset &order, QString *reason,
                   QString *error)
{
    // The order number is required by every reason option, so it is checked first.
    if (order.isNull(QStringLiteral("NumeroMandato"))) {
        *error = nullColumnError(QStringLiteral("NumeroMandato"));
        return false;
    }
    const QString mand = mandText(order.asInteger(QStringLiteral("NumeroMandato")));
    // Notes are judged on their trimmed text but printed as stored.
    const bool notes = hasText(order, QStringLiteral("NotePagamento"));
    const QString noteText = order.asString(QStringLiteral("NotePagamento")); // untrimmed

    // With payment notes this gives "Saldo (N° Mand.42)", or just "(N° Mand.42)" without notes.
    if (in.reason == ReasonOption::PaymentNotes) {
        *reason = notes ? noteText + QLatin1Char(' ') + mand : mand;
        return true;
    }
    QString description;
    // The description is required only by the options that print it.
    if (!readRequired(order, QStringLiteral("DescrizionePagamento"), &description, error))
        return false;
    // With notes: "Affitto - Saldo (N° Mand.42)"; any other case: "Affitto (N° Mand.42)".
    if (in.reason == ReasonOption::DescriptionAndNotes && notes)
        *reason = description + QStringLiteral(" - ") + noteText + QLatin1Char(' ') + mand;
    else
        *reason = description + QLatin1Char(' ') + mand;
    return true;
}

// The payer's lines of an order slip: the institution record.
bool composeInstitution(const SlipInputs &in, SlipFields *f, QString *error)
{
    const EnteRecord &ente = in.ente;
    QString denom;
    if (!readRequired(ente.Denom, QStringLiteral("Denom"), &denom, error))
        return false;
    // The fiscal code is read only when it goes first, giving "C.F.: <CF>-<Denom>".
    if (in.fiscalCodeFirst) {
        QString cf;
        if (!readRequired(ente.CF, QStringLiteral("CF"), &cf, error))
            return false;
        f->payer = QStringLiteral("C.F.: ") + cf + QLatin1Char('-') + denom;
    } else {
        f->payer = denom;
    }
    if (!readRequired(ente.Indir, QStringLiteral("Indir"), &f->street, error))
        return false;
    if (!readRequired(ente.Cap, QStringLiteral("Cap"), &f->postcode, error))
        return false;
    if (!readRequired(ente.Comune, QStringLiteral("Comune"), &f->town, error))
        return false;
    // The province is optional; when present the town reads, for example, "Roma (RM)".
    if (ente.Pr)
        f->town += QStringLiteral(" (") + *ente.Pr + QLatin1Char(')');
    return true;
}

SlipResult composeOrderSlip(const SlipInputs &in, const data::Dataset &source, int rowIndex)
{
    SlipResult result;
    const std::optional<data::Dataset> order = rowAt(source, rowIndex);
    if (!order) {
        result.error = rowMissingError(rowIndex);
        return result;
    }
    SlipFields &f = result.fields;
    // Marked rows get an empty account; the account is set before the amount checks.
    f.account = contoMandato(*order, in.markedRows.contains(rowIndex), in.accountSource);

    // A null amount and an amount that does not parse give different messages.
    if (order->isNull(QStringLiteral("ImportoPagato"))) {
        result.error = nullColumnError(QStringLiteral("ImportoPagato"));
        return result;
    }
    const std::optional<qint64> cents = order->asCents(QStringLiteral("ImportoPagato"));
    if (!cents) {
        result.error = QStringLiteral("Errore di conversione dei dati: il campo "
                                      "\"ImportoPagato\" non contiene un importo ('%1')")
                           .arg(order->asString(QStringLiteral("ImportoPagato")));
        return result;
    }
    f.cents = testo_centesimi(*cents);
    // A slip with a negative amount (the fee deduction larger than the order) cannot be paid:
    // its boxes would show a minus sign and its words nothing.
    if (*cents < 0 || !importo_nelle_caselle(f.cents)) {
        // A negative amount is reported with a minus before the formatted magnitude; both errors
        // empty the fields and, when the order number is known, begin with "Mandato n. ...".
        result.error = *cents < 0 ? importo_negativo(QLatin1Char('-') + importo_a4(f.cents.mid(1)))
                                          + QStringLiteral(" Ridurre la trattenuta o escludere il "
                                                           "mandato dalla stampa.")
                                  : importo_troppo_grande(importo_a4(f.cents));
        result.fields = {};
        if (!order->isNull(QStringLiteral("NumeroMandato")))
            result.error.prepend(QStringLiteral("Mandato n. %1: ")
                                     .arg(order->asString(QStringLiteral("NumeroMandato"))));
        return result;
    }
    f.words = importo_in_lettere(f.cents);

    // The chain stops at the first composer that fails, which has already written the error; the
    // fields are emptied so no partial slip is printed.
    if (!composePayee(in, *order, &f.payee, &result.error) ||
        !composeReason(in, *order, &f.reason, &result.error) ||
        !composeInstitution(in, &f, &result.error)) {
        result.fields = {};
        return result;
    }
    return result;
}

SlipResult composeGenericSlip(const SlipInputs &in, const data::Dataset &source, int rowIndex)
{
    SlipResult result;
    SlipFields &f = result.fields;
    const GenericFields &g = in.generic;
    f.account = g.account;

    const ImportoDigitato amount = testo_centesimi_digitato(g.amount);
    // A refused typed amount ends the slip with the message of the amount check.
    if (!amount.ok()) {
        result.error = amount.errore;
        return result;
    }
    // A minus sign can come only from a list file: no slip is paid with it.
    if (amount.centesimi && amount.centesimi->startsWith(QLatin1Char('-'))) {
        result.error = importo_negativo(g.amount.trimmed());
        return result;
    }
    // When the check gives no cents, the amount and words boxes stay empty.
    if (amount.centesimi) {
        f.cents = *amount.centesimi;
        f.words = importo_in_lettere(f.cents);
    }
    f.payee = g.payee;
    f.reason = g.reason;

    // Without pupils every payer line is typed; with pupils they come from the pupil row while the
    // amount, payee and reason stay typed.
    if (!in.pupils) {
        f.payer = g.payer;
        f.street = g.street;
        f.postcode = g.postcode;
        f.town = g.town;
        return result;
    }
    const std::optional<data::Dataset> pupil = rowAt(source, rowIndex);
    if (!pupil) {
        // The whole result is reset so the amount already composed is not kept.
        result = {};
        result.error = rowMissingError(rowIndex);
        return result;
    }
    // asString gives the empty text for a null column, which is what a null pupil column prints.
    f.payer = pupil->asString(QStringLiteral("Nominativo"));
    f.street = pupil->asString(QStringLiteral("Indirizzo"));
    f.postcode = pupil->asString(QStringLiteral("Cap"));
    f.town = pupil->asString(QStringLiteral("Localita"));
    return result;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed: " 42 " gives 42, while "" or "4a" give nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// --- towns ---------------------------------------------------------------------------------

void MemoryTownLookup::add(const QString &id, const std::optional<QString> &name)
{
    // Ids match without regard to case; for a duplicate id the first name added is kept.
    const QString key = id.toCaseFolded();
    if (!m_byId.contains(key))
        m_byId.insert(key, name);
}

TownLookup::Result MemoryTownLookup::find(const QString &id)
{
    Result result;
    // A miss returns the Result as default-constructed, with no name.
    const auto it = m_byId.constFind(id.toCaseFolded());
    if (it != m_byId.cend()) {
        result.status = Result::Found;
        result.name = it.value();
    }
    return result;
}

SissiTownLookup::SissiTownLookup(data::Connection *connection) : m_connection(connection) {}

void SissiTownLookup::reset()
{
    // The next find reads the table again.
    m_towns.reset();
}

TownLookup::Result SissiTownLookup::find(const QString &id)
{
    // The table is read once per load; a failed read is not cached, so the next find tries again,
    // and every attempt is counted in m_statements.
    if (!m_towns) {
        data::Dataset t_com(
            m_connection, QStringLiteral("select fs_comuni_id, fs_comuni_desc from tb_usr_comuni"));
        ++m_statements;
        if (!t_com.open()) {
            Result failed;
            failed.status = Result::Failed;
            failed.error = t_com.lastError();
            return failed;
        }
        MemoryTownLookup towns;
        for (t_com.first(); !t_com.eof(); t_com.next()) {
            // Rows without an id are skipped; a null description is kept as nullopt, so such a
            // town is found without a name.
            if (t_com.isNull(QStringLiteral("fs_comuni_id")))
                continue;
            const QString desc = QStringLiteral("fs_comuni_desc");
            towns.add(t_com.asString(QStringLiteral("fs_comuni_id")),
                      t_com.isNull(desc) ? std::nullopt
                                         : std::optional<QString>(t_com.asString(desc)));
        }
        t_com.close();
        m_towns = std::move(towns);
    }
    return m_towns->find(id);
}

// --- institution ---------------------------------------------------------------------------

EnteRecord EnteRecord::fromDataset(const data::Dataset &ente)
{
    EnteRecord record;
    // An empty institution dataset gives a record whose every column is nullopt, so
    // composeInstitution then reports Denom.
    const std::optional<data::Dataset> row = rowAt(ente, 0);
    if (!row)
        return record;
    auto read = [&](const char *column) -> std::optional<QString> {
        const QString name = QLatin1String(column);
        if (row->isNull(name))
            return std::nullopt;
        return row->asString(name);
    };
    record.Denom = read("Denom");
    record.Indir = read("Indir");
    record.Cap = read("Cap");
    record.Comune = read("Comune");
    record.Pr = read("Pr");
    record.CF = read("CF");
    return record;
}

// --- composition ---------------------------------------------------------------------------

QString scansione_cifre(const QString &notes)
{
    // Keeps the first run of at least four consecutive digits; shorter runs are dropped when a new
    // run starts, so with no long run the last run is returned. "rif 12 cc 12345678 x9" gives
    // "12345678"; "a1 b23" gives "23"; no digits give "".
    QString digits;
    bool complete = false;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QChar c = notes.at(i);
        if (!isDigit(c) || complete)
            continue;
        if (digits.isEmpty()) {
            digits = c;
        } else if (isDigit(notes.at(i - 1))) {
            digits += c;
        } else if (digits.size() >= 4) {
            complete = true;
        } else {
            digits = c; // a short run is not an account number
        }
    }
    return digits;
}

QString contoMandato(const data::Dataset &order, bool marked, AccountSource source)
{
    // A marked row prints no account.
    if (marked)
        return {};
    // The account field is trimmed of blanks and control characters; a null column gives an empty
    // account.
    if (source == AccountSource::AccountField) {
        const QString account = trimBlanks(order.asString(QStringLiteral("ContoCorrente")));
        return order.isNull(QStringLiteral("ContoCorrente")) ? QString() : account;
    }
    // Otherwise the account is the digit run scanned from the payment notes.
    if (!hasText(order, QStringLiteral("NotePagamento")))
        return {};
    return scansione_cifre(order.asString(QStringLiteral("NotePagamento")));
}

SlipResult composeSlip(const SlipInputs &inputs, const data::Dataset &rowSource, int rowIndex)
{
    // Every kind other than A is composed as an order slip.
    if (inputs.printKind == PrintKind::A)
        return composeGenericSlip(inputs, rowSource, rowIndex);
    return composeOrderSlip(inputs, rowSource, rowIndex);
}

// --- page breaks ---------------------------------------------------------------------------

bool isLastOrder(const data::Dataset &rowSource, int rowIndex, const QString &lastOrderNumber)
{
    const std::optional<data::Dataset> row = rowAt(rowSource, rowIndex);
    const std::optional<qint64> last = wholeNumber(lastOrderNumber);
    // A missing row, a last-order text that is not a whole number or a null order number all mean
    // "not the last".
    if (!row || !last || row->isNull(QStringLiteral("NumeroMandato")))
        return false;
    return row->asInteger(QStringLiteral("NumeroMandato")) == *last;
}

bool newPageAfterSlip(const SlipInputs &inputs, const data::Dataset &rowSource, int rowIndex)
{
    // Orders break the page after every slip but the last order; generic slips without pupils
    // never break.
    if (inputs.printKind == PrintKind::Order)
        return !isLastOrder(rowSource, rowIndex, inputs.lastOrderNumber);
    if (!inputs.pupils)
        return false;
    const std::optional<data::Dataset> pupil = rowAt(rowSource, rowIndex);
    if (!pupil)
        return false;
    // The last pupil is recognised by its name or by its id.
    return pupil->asString(QStringLiteral("Nominativo")) != inputs.lastPupilName &&
           pupil->asString(QStringLiteral("ID")) != inputs.lastPupilId;
}

void A4SheetState::startRun(int orderRows, bool plainPaper)
{
    // A lone order on plain paper has no slip below it on its sheet.
    m_lineaFondo = orderRows == 1 && plainPaper;
    // The band counter restarts at each run; the bottom line starts on only for a single order on
    // plain paper.
    m_counter = 0;
}

void A4SheetState::beforeBand(int orderRows, bool positionPanelVisible, bool plainPaper,
                              bool lastOrder)
{
    // With an odd number of orders the last one stands alone at the top of its sheet; once
    // enabled the line stays for the rest of the run.
    if (orderRows % 2 == 1 && !positionPanelVisible && plainPaper && lastOrder)
        m_lineaFondo = true;
    // Counts the bands placed on the current sheet.
    ++m_counter;
}

bool A4SheetState::afterBand(PrintKind kind, bool lastOrder)
{
    // Order prints break after every second band, except after the last order; a break resets the
    // counter, so bands 1 and 2 share a sheet and band 3 starts a new one.
    if (kind == PrintKind::A || m_counter != 2 || lastOrder)
        return false;
    m_counter = 0;
    return true;
}

} // namespace slips
