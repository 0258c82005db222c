// The slip field model over fuzzed rows, settings and typed fields: a slip is either composed
// whole, with its amount texts in agreement, or refused with a message and nothing printed.
#include "check.h"
#include "data/dataset.h"
#include "slips/amounts.h"
#include "slips/slipmodel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDate>
#include <QRegularExpression>

#include <cstring>

namespace {

using namespace slips;

// Column names a driver row may carry; the entry point keeps each one only nine times in ten, so
// composeSlip also meets rows lacking any of them.
const QStringList kColumns = {
    QStringLiteral("NumeroMandato"),   QStringLiteral("ImportoPagato"),
    QStringLiteral("Creditore"),       QStringLiteral("ContoCorrente"),
    QStringLiteral("NotePagamento"),   QStringLiteral("IdCittàCreditore"),
    QStringLiteral("DescrizionePagamento"), QStringLiteral("ComuneCreditore"),
    QStringLiteral("Nominativo"),      QStringLiteral("Indirizzo"),
    QStringLiteral("Cap"),             QStringLiteral("Localita"),
    QStringLiteral("ID")};

// Takes up to max bytes of the fuzz input and turns them into a QString through fuzz::latin1.
QString text(FuzzedDataProvider &in, std::size_t max = 16)
{
    return fuzz::latin1(in.ConsumeRandomLengthString(max));
}

// A column value as a driver may hand it over.
QVariant value(FuzzedDataProvider &in)
{
    // Chooses one of seven shapes: null, int, qint64, double, date, or text for 5 and 6. This way
    // every variant type a column may hold reaches composeSlip's conversions.
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return {};
    case 1:
        return in.ConsumeIntegral<int>();
    case 2:
        return in.ConsumeIntegral<qint64>();
    case 3: {
        // The double is built from raw bits rather than drawn from a range, so NaN, infinities and
        // subnormals reach the amount code too.
        const quint64 bits = in.ConsumeIntegral<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 4:
        // Days stop at 28, so every year and month drawn gives a valid QDate.
        return QDate(in.ConsumeIntegralInRange(1, 9999), in.ConsumeIntegralInRange(1, 12),
                     in.ConsumeIntegralInRange(1, 28));
    default:
        return text(in);
    }
}

// Half the time there is no value at all, so absent settings are tested as well as empty ones.
std::optional<QString> optionalText(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return std::nullopt;
    return text(in);
}

// Compares the nine printed fields one by one; used to prove that composing twice from the same
// inputs gives the same slip.
bool sameFields(const SlipFields &a, const SlipFields &b)
{
    return a.account == b.account && a.cents == b.cents && a.words == b.words &&
           a.payee == b.payee && a.reason == b.reason && a.payer == b.payer &&
           a.street == b.street && a.postcode == b.postcode && a.town == b.town;
}

// The digits of the notes, by their runs: the first of four or more, else the last.
QString expectedDigits(const QString &notes)
{
    static const QRegularExpression run(QStringLiteral("[0-9]+"));
    QString last;
    // Walks each maximal digit run: "a12 b3456 c7" returns "3456" at the second run, while "a12
    // b34" has no long run and returns "34". This is the oracle for scansione_cifre.
    for (auto it = run.globalMatch(notes); it.hasNext();) {
        const QString digits = it.next().captured();
        if (digits.size() >= 4)
            return digits;
        last = digits;
    }
    return last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);

    QStringList names;
    for (const QString &column : kColumns) {
        if (in.ConsumeProbability<float>() < 0.9f)
            names << column;
    }
    QList<QVariantList> rows;
    // With zero rows no move is made, and every rowIndex drawn below (-1 or 0) names no row.
    const int rowCount = in.ConsumeIntegralInRange(0, 3);
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        for (qsizetype c = 0; c < names.size(); ++c)
            row << value(in);
        rows << row;
    }
    data::Dataset source;
    source.setRows(names, rows);
    if (rowCount > 0)
        source.moveTo(in.ConsumeIntegralInRange(0, rowCount - 1));
    // The current record is kept so the checks after composeSlip and newPageAfterSlip can prove
    // that neither moves the cursor.
    const int current = source.recNo();

    MemoryTownLookup towns;
    const int townCount = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < townCount; ++i)
        towns.add(text(in, 4), optionalText(in));

    SlipInputs inputs;
    inputs.printKind = in.ConsumeBool() ? PrintKind::A : PrintKind::Order;
    inputs.pupils = in.ConsumeBool();
    inputs.fiscalCodeFirst = in.ConsumeBool();
    inputs.reason = in.PickValueInArray(
        {ReasonOption::OrderDescription, ReasonOption::PaymentNotes, ReasonOption::DescriptionAndNotes});
    inputs.accountSource = in.ConsumeBool() ? AccountSource::Notes : AccountSource::AccountField;
    // At most one row is marked; contoMandato reads the mark when it picks the account.
    if (rowCount > 0 && in.ConsumeBool())
        inputs.markedRows.insert(in.ConsumeIntegralInRange(0, rowCount - 1));
    inputs.generic = {text(in), text(in), text(in), text(in),
                      text(in), text(in), text(in), text(in)};
    inputs.interfaccia_attiva = in.ConsumeBool() ? QStringLiteral("Argo") : QStringLiteral("SISSI");
    inputs.ente = {optionalText(in), optionalText(in), optionalText(in),
                   optionalText(in), optionalText(in), optionalText(in)};
    // One time in ten the lookup is null, so composeSlip must compose without any towns.
    inputs.towns = in.ConsumeProbability<float>() < 0.9f ? &towns : nullptr;
    inputs.lastOrderNumber = text(in, 8);
    inputs.lastPupilName = text(in, 8);
    inputs.lastPupilId = text(in, 8);
    // The index runs from -1 to rowCount, one step past the rows at each end; rowExists below
    // tells which values name a real row.
    const int rowIndex = in.ConsumeIntegralInRange(-1, rowCount);

    const SlipResult result = composeSlip(inputs, source, rowIndex);
    FUZZ_CHECK(source.recNo() == current);
    // A second compose with the same inputs must give the same fields, so the result may not
    // depend on state left by the first call.
    FUZZ_CHECK(sameFields(composeSlip(inputs, source, rowIndex).fields, result.fields));

    const SlipFields &f = result.fields;
    if (result.ok()) {
        FUZZ_CHECK(f.words.isEmpty() == f.cents.isEmpty());
        if (f.hasAmount()) {
            // Cents are an optional minus, then an integer without leading zeros ("0", "1250" and
            // "-5" match; "007" does not). The words must be exactly what importo_in_lettere makes
            // of them, and there are always ten boxes.
            static const QRegularExpression cents(QStringLiteral("^-?(0|[1-9][0-9]*)\\z"));
            FUZZ_CHECK(cents.match(f.cents).hasMatch());
            FUZZ_CHECK(f.words == importo_in_lettere(f.cents));
            FUZZ_CHECK(caselle_importo(f.cents).size() == 10);
        }
    }

    const bool rowExists = rowIndex >= 0 && rowIndex < rowCount;
    if (inputs.printKind == PrintKind::A) {
        // For a typed slip the oracle parses the typed amount itself. The slip is accepted exactly
        // when the amount parses and is not negative, and, for pupil slips, when the row exists.
        const ImportoDigitato typed = testo_centesimi_digitato(inputs.generic.amount);
        const bool negative = typed.centesimi && typed.centesimi->startsWith(QLatin1Char('-'));
        FUZZ_CHECK(result.ok() == (typed.ok() && !negative && (!inputs.pupils || rowExists)));
        if (result.ok()) {
            FUZZ_CHECK(f.cents == typed.centesimi.value_or(QString()));
            FUZZ_CHECK(f.account == inputs.generic.account);
            FUZZ_CHECK(f.payee == inputs.generic.payee);
            FUZZ_CHECK(f.reason == inputs.generic.reason);
            // Without pupils, payer and town come straight from the typed fields; with pupils they
            // are not checked here.
            if (!inputs.pupils)
                FUZZ_CHECK(f.payer == inputs.generic.payer && f.town == inputs.generic.town);
        }
    } else if (result.ok()) {
        FUZZ_CHECK(rowExists);
        // An order below zero (a deduction larger than the order) is never a slip.
        FUZZ_CHECK(!f.cents.startsWith(QLatin1Char('-')));
        // The expected values are read at rowIndex through row, a Dataset made from source, and
        // then compared with each composed field.
        data::Dataset row = source;
        row.moveTo(rowIndex);
        FUZZ_CHECK(f.account == contoMandato(row, inputs.markedRows.contains(rowIndex),
                                             inputs.accountSource));
        FUZZ_CHECK(f.payee.startsWith(row.asString(QStringLiteral("Creditore"))));
        // The reason must end with the order number read as an integer: NumeroMandato 42 gives
        // "(N° Mand.42)".
        const QString mand = QStringLiteral("(N\u00B0 Mand.%1)")
                                 .arg(row.asInteger(QStringLiteral("NumeroMandato")));
        FUZZ_CHECK(f.reason.endsWith(mand));
        // These ente settings are dereferenced without a check, so this branch relies on an
        // accepted order slip having them all present.
        FUZZ_CHECK(f.payer.endsWith(*inputs.ente.Denom));
        FUZZ_CHECK(f.street == *inputs.ente.Indir && f.postcode == *inputs.ente.Cap);
    }
    // Whatever the other settings, an order slip for an index outside the rows is refused.
    if (!rowExists && inputs.printKind == PrintKind::Order)
        FUZZ_CHECK(!result.ok());

    // The account digits of the notes.
    const QString notes = text(in, 32);
    FUZZ_CHECK(scansione_cifre(notes) == expectedDigits(notes));

    // The page breaks read the same rows, also a missing one, without moving them.
    (void)newPageAfterSlip(inputs, source, rowIndex);
    FUZZ_CHECK(source.recNo() == current);
    return 0;
}
