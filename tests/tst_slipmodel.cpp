// The slip field model: what each slip says for order, generic and pupil prints, the failures
// that stop a run, and where the pages break.
#include "data/connection.h"
#include "data/dataset.h"
#include "slips/amounts.h"
#include "slips/slipmodel.h"
#include "tests/support/services.h"

#include <QtTest>

using slips::AccountSource;
using slips::PrintKind;
using slips::ReasonOption;

namespace {

// Label inside the bracketed suffix that every expected order reason ends with, as "(" + kMand +
// number + ")". Building it once keeps the expected strings equal to the model's text character
// for character, the escaped non-ASCII character included.
const QString kMand = QStringLiteral("N\u00B0 Mand.");

// One SISSI/AXIOS order row; the columns are the aliases of the order statement, in mixed case
// as a driver may return them.
struct Order
{
    // The default number 57 equals orderInputs' lastOrderNumber "57", so an unchanged order is the
    // last of its run, and its reason ends in "57)".
    QVariant numero = 57;
    // Given as text so that no binary rounding is involved: "1234.50" must become cents "123450"
    // and the words "milleduecentotrentaquattro/50".
    QVariant importo = QStringLiteral("1234.50");
    QVariant creditore = QStringLiteral("FORNITORE ALFA");
    QVariant conto = QStringLiteral("12345678");
    // Null by default, so the reason options that read notes fall back to their no-notes form
    // unless a test sets a value.
    QVariant note;
    // "H501" is in towns() with the name ROMA, which gives the default payee "FORNITORE ALFA -
    // ROMA".
    QVariant idCitta = QStringLiteral("H501");
    QVariant descrizione = QStringLiteral("Acquisto libri");
    // Null by default; payeeRuleB shows it is read only when the interface is "Argo", and the town
    // table is ignored in that case.
    QVariant comuneArgo; // ComuneCreditore of ARGO
};

// Builds one dataset row per Order. The values in each QVariantList must follow the header order
// below, or every column after a mismatch is shifted.
data::Dataset orders(const QList<Order> &rows)
{
    data::Dataset q_op;
    QList<QVariantList> values;
    for (const Order &o : rows)
        values << QVariantList{o.numero, o.importo, o.creditore,   o.conto,
                               o.note,   o.idCitta, o.descrizione, o.comuneArgo};
    // The headers are deliberately in mixed case and one holds an accented letter. The failure
    // messages tested later spell the names differently (for example "ImportoPagato"), so the
    // model must find these columns whatever their case.
    q_op.setRows({QStringLiteral("NUMEROMANDATO"), QStringLiteral("importopagato"),
                  QStringLiteral("Creditore"), QStringLiteral("ContoCorrente"),
                  QStringLiteral("NotePagamento"), QStringLiteral("idcittàcreditore"),
                  QStringLiteral("DescrizionePagamento"), QStringLiteral("ComuneCreditore")},
                 values);
    return q_op;
}

// Single-order convenience used by most tests, where row 0 is the slip composed.
data::Dataset orders(const Order &one)
{
    return orders(QList<Order>{one});
}

// Pupil rows must follow the column order ID, Nominativo, Indirizzo, Cap, Localita. pupilSlip and
// pupilBreaks put QVariant() where a column is null.
data::Dataset pupils(const QList<QVariantList> &rows)
{
    data::Dataset q_alu;
    q_alu.setRows({QStringLiteral("ID"), QStringLiteral("Nominativo"), QStringLiteral("Indirizzo"),
                   QStringLiteral("Cap"), QStringLiteral("Localita")},
                  rows);
    return q_alu;
}

// An institution record with every field present. Tests reset single optionals from it to separate
// the columns whose null stops a slip from those that only shorten it.
slips::EnteRecord school()
{
    slips::EnteRecord ente;
    ente.Denom = QStringLiteral("Istituto Comprensivo Statale");
    ente.Indir = QStringLiteral("Via Roma 1");
    ente.Cap = QStringLiteral("00185");
    ente.Comune = QStringLiteral("ROMA");
    ente.Pr = QStringLiteral("RM");
    ente.CF = QStringLiteral("80012345678");
    return ente;
}

// The towns the hand-made orders use; the one-blank id is in the table so that a lookup of it
// would show.
slips::MemoryTownLookup &towns()
{
    // Built once by the lambda and kept for the whole process. The pointer that orderInputs stores
    // in SlipInputs::towns therefore stays valid after that function returns, and every test
    // shares the same entries.
    static slips::MemoryTownLookup table = [] {
        slips::MemoryTownLookup t;
        t.add(QStringLiteral("H501"), QStringLiteral("ROMA"));
        t.add(QStringLiteral("I197"), QStringLiteral("Sant'Agata de' Goti"));
        // A lookup of the one-blank id would put this name into the payee. payeeRuleB expects the
        // bare creditor instead, which proves a one-blank id is never looked up.
        t.add(QStringLiteral(" "), QStringLiteral("TOWN OF THE BLANK ID"));
        // payeeRuleB expects this name when idCitta is null, so a null code is looked up as the
        // empty string rather than skipped.
        t.add(QStringLiteral(""), QStringLiteral("TOWN OF THE EMPTY ID"));
        // A code that is found but has no name. nullColumnFailures passes it in lower case
        // ("n000") to make the town description null, which must stop the slip.
        t.add(QStringLiteral("N000"), std::nullopt);
        return t;
    }();
    return table;
}

// The baseline inputs of an order print. Tests copy them and change one field, so any difference
// in a result comes from that field alone.
slips::SlipInputs orderInputs()
{
    slips::SlipInputs in;
    in.printKind = PrintKind::Order;
    in.interfaccia_attiva = QStringLiteral("SISSI");
    in.ente = school();
    // Points at the static table in towns(), so the pointer outlives this call. Tests that swap in
    // another lookup keep it alive for the whole composition.
    in.towns = &towns();
    in.lastOrderNumber = QStringLiteral("57");
    return in;
}

// The slip of order 57 carrying this amount, or a typed slip with it in the amount field.
slips::SlipResult composeWithAmount(bool order, const QVariant &amount)
{
    // Both branches compose row 0 of a default order, so an order failure can name order 57 while
    // a typed failure cannot.
    slips::SlipInputs in = orderInputs();
    Order o;
    if (order) {
        o.importo = amount;
    } else {
        // For a typed slip the amount comes from generic.amount as text. The order row is still
        // passed, but only to drive the single slip.
        in.printKind = PrintKind::A;
        in.generic.amount = amount.toString();
    }
    return slips::composeSlip(in, orders(o), 0);
}

// On failure it logs the model's error and still returns the fields. The later QCOMPARE mismatch
// then comes with its cause in the test log.
slips::SlipFields compose(const slips::SlipInputs &in, const data::Dataset &rows, int row = 0)
{
    const slips::SlipResult result = slips::composeSlip(in, rows, row);
    if (!result.ok())
        qWarning("composition failed: %s", qPrintable(result.error));
    return result.fields;
}

// Shows one character per box, with "_" for an empty box. For example, caselle_importo("123450")
// yields ten boxes that render as "____123450": four empty boxes, then the six digits
// right-aligned.
QString joined(const QStringList &boxes)
{
    QString text;
    for (const QString &box : boxes)
        text += box.isEmpty() ? QStringLiteral("_") : box;
    return text;
}

// Both values are substituted in one arg() call. A user or password that contains "%2" is
// therefore not substituted a second time.
QString sissiString(const QString &user, const QString &password)
{
    return QStringLiteral("Provider=MSDASQL.1; Persist Security Info=True; Data Source=SISSI; "
                          "Mode=Read; USER ID=%1; PASSWORD=%2")
        .arg(user, password);
}

// Slips placed on A4 sheets by the state of a run: the sheet of each slip and whether the
// bottom cut line is drawn under it.
struct A4Run
{
    // The sheet number of each slip in row order, starting at 1 and rising by one after each
    // forced page.
    QList<int> sheets;
    // One entry per slip, read from lineaFondo() right after that slip's beforeBand.
    QList<bool> lineUnder;
};

// Replays the report's band loop for orders numbered 101 to 100+orderCount. lbl_num_mand holds the
// highest of them, so isLastOrder is true only on the final row. With orderCount 5 the numbers are
// 101 to 105 and the label is "105".
A4Run runA4(int orderCount, bool plainPaper, bool positionPanelVisible = false,
            PrintKind kind = PrintKind::Order)
{
    QList<Order> list;
    for (int i = 0; i < orderCount; ++i) {
        Order o;
        o.numero = 101 + i;
        list << o;
    }
    const data::Dataset q_op = orders(list);
    const QString lbl_num_mand = QString::number(100 + orderCount);
    slips::A4SheetState state;
    // Must come before the first band. a4GenericAndRestart shows that startRun clears the counter
    // and the cut line left by an earlier run.
    state.startRun(q_op.recordCount(), plainPaper);
    A4Run run;
    int sheet = 1;
    for (int row = 0; row < q_op.recordCount(); ++row) {
        const bool last = slips::isLastOrder(q_op, row, lbl_num_mand);
        // The cut line for this slip is decided here, so lineaFondo() is read only after this
        // call.
        state.beforeBand(q_op.recordCount(), positionPanelVisible, plainPaper, last);
        run.sheets << sheet;
        // Recorded before afterBand, so a page break moves the next slip to a new sheet, not this
        // one.
        run.lineUnder << state.lineaFondo();
        // A true result means a new page, so every later slip counts on the next sheet.
        if (state.afterBand(kind, last))
            ++sheet;
    }
    return run;
}

} // namespace

class TestSlipModel : public QObject
{
    Q_OBJECT
private slots:
    // Order 57 of 1 234,50 to FORNITORE ALFA in Rome, reason "Descrizione mandato".
    void orderSlip()
    {
        // Composes the default order with the baseline inputs; every field below comes from that
        // single row and from school().
        const slips::SlipFields f = compose(orderInputs(), orders(Order{}));
        QCOMPARE(f.account, QStringLiteral("12345678"));
        QCOMPARE(f.cents, QStringLiteral("123450"));
        // The ten amount boxes are right-aligned, so "123450" leaves the first four empty.
        QCOMPARE(joined(slips::caselle_importo(f.cents)), QStringLiteral("____123450"));
        QCOMPARE(f.words, QStringLiteral("milleduecentotrentaquattro/50"));
        QCOMPARE(f.payee, QStringLiteral("FORNITORE ALFA - ROMA"));
        // Left-aligned boxes: "FORNITORE ALFA - ROMA" is 21 characters long, so its final "A" is
        // at index 20 and box 21 is the first empty one.
        const QStringList payeeBoxes = slips::caselle_da_sinistra(f.payee, 68);
        QCOMPARE(payeeBoxes.at(20), QStringLiteral("A"));
        QCOMPARE(payeeBoxes.at(21), QString());
        // Under the default reason option the description is followed by a space and the bracketed
        // order number.
        QCOMPARE(f.reason, QStringLiteral("Acquisto libri (") + kMand + QStringLiteral("57)"));
        QCOMPARE(f.payer, QStringLiteral("Istituto Comprensivo Statale"));
        QCOMPARE(f.street, QStringLiteral("Via Roma 1"));
        QCOMPARE(f.postcode, QStringLiteral("00185"));
        // The town box joins Comune and the province in brackets, here "ROMA" and "RM".
        QCOMPARE(f.town, QStringLiteral("ROMA (RM)"));
        QVERIFY(f.hasAmount());
    }

    // Amounts as the drivers deliver them: exact text, a double from SQLite, an integer, and the
    // result of a fee deduction with a third decimal.
    void orderAmount_data()
    {
        // Each row checks that a driver type (text, double or int) reaches the same whole-cent
        // string.
        QTest::addColumn<QVariant>("importo");
        QTest::addColumn<QString>("cents");
        QTest::newRow("high-precision text") << QVariant(QStringLiteral("1234.50")) << "123450";
        QTest::newRow("double 98.5 not 9849") << QVariant(98.5) << "9850";
        QTest::newRow("integer column") << QVariant(1500) << "150000";
        // Zero cents is the single digit "0"; the boxes pad it to "000" (see zeroAmountIsASlip).
        QTest::newRow("zero amount") << QVariant(QStringLiteral("0.00")) << "0";
        // 1.555 has a third decimal that is exactly half a cent; rounding away from zero gives 156
        // cents, not 155.
        QTest::newRow("deduction with three decimals rounds half away")
            << QVariant(QStringLiteral("1.555")) << "156";
    }
    void orderAmount()
    {
        QFETCH(QVariant, importo);
        QFETCH(QString, cents);
        Order o;
        o.importo = importo;
        const slips::SlipFields f = compose(orderInputs(), orders(o));
        QCOMPARE(f.cents, cents);
        // The words are compared with importo_in_lettere of the expected cents, so they must
        // always be derived from the cents string.
        QCOMPARE(f.words, slips::importo_in_lettere(cents));
    }

    void reason_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QVariant>("note");
        QTest::addColumn<QString>("expected");
        // The bracketed order number that every expected reason ends with, whatever the option.
        const QString n = QStringLiteral("(") + kMand + QStringLiteral("57)");
        // Two leading blanks and one trailing blank. The expected texts keep them and then add one
        // space before n, which gives "  fattura 12  (" and so on.
        const QVariant notes = QStringLiteral("  fattura 12 ");
        // Only blanks and a tab; the expected rows show that such notes count as absent.
        const QVariant blank = QStringLiteral(" \t ");
        const auto mand = int(ReasonOption::OrderDescription);
        const auto notepag = int(ReasonOption::PaymentNotes);
        const auto both = int(ReasonOption::DescriptionAndNotes);

        // The description-only option ignores the notes even when they hold text.
        QTest::newRow("mand: notes ignored") << mand << notes << "Acquisto libri " + n;
        QTest::newRow("mand: no notes") << mand << QVariant() << "Acquisto libri " + n;
        QTest::newRow("notepag: notes used untrimmed") << notepag << notes << "  fattura 12  " + n;
        QTest::newRow("notepag: null notes give the number alone") << notepag << QVariant() << n;
        QTest::newRow("notepag: empty notes") << notepag << QVariant(QString()) << n;
        // Whitespace-only notes give the same bare number as null or empty notes.
        QTest::newRow("notepag: blank notes count as absent") << notepag << blank << n;
        // Description and notes are joined by " - ", and the notes keep their own blanks.
        QTest::newRow("mand_note: both joined by a dash")
            << both << notes << "Acquisto libri -   fattura 12  " + n;
        // With no usable notes the combined option falls back to the description-only text, with
        // no dangling dash.
        QTest::newRow("mand_note: null notes") << both << QVariant() << "Acquisto libri " + n;
        QTest::newRow("mand_note: blank notes") << both << blank << "Acquisto libri " + n;
    }
    void reason()
    {
        QFETCH(int, option);
        QFETCH(QVariant, note);
        QFETCH(QString, expected);
        slips::SlipInputs in = orderInputs();
        // The data column stores the option as an int, so it is cast back to the enum here.
        in.reason = ReasonOption(option);
        Order o;
        o.note = note;
        QCOMPARE(compose(in, orders(o)).reason, expected);
    }

    // "Note di pagamento" never reads the description, so a null one is no failure there.
    void notesReasonIgnoresNullDescription()
    {
        // Unlike nullColumnFailures, where a null description stops the slip under the two options
        // that read it.
        slips::SlipInputs in = orderInputs();
        in.reason = ReasonOption::PaymentNotes;
        Order o;
        o.descrizione = QVariant();
        const slips::SlipResult result = slips::composeSlip(in, orders(o), 0);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // With no notes and no description read, the reason is the bracketed number alone.
        QCOMPARE(result.fields.reason, QStringLiteral("(") + kMand + QStringLiteral("57)"));
    }

    // The expected rows imply the rule: take the first run of four or more ASCII digits; if there
    // is none, take the last run. For example, in "c/c 12 34" no run reaches four digits, so the
    // result is "34". In "123 45678", 45678 is the first long run.
    void digitScan_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("digits");
        QTest::newRow("account at the end") << "versamento su c/c 12345678"
                                            << "12345678";
        // The run is returned as text, so leading zeros survive: "001234567", not 1234567.
        QTest::newRow("short run before, long run kept with its zeros")
            << "rata 2 c/c 001234567 scad. 30"
            << "001234567";
        QTest::newRow("only short runs: the last") << "c/c 12 34"
                                                   << "34";
        QTest::newRow("two long runs: the first") << "12345 e 678901"
                                                  << "12345";
        QTest::newRow("four digits are enough") << "IBAN non disponibile c/c 1234"
                                                << "1234";
        QTest::newRow("three digits then a long run") << "123 45678"
                                                      << "45678";
        QTest::newRow("long run then short run stops at the long") << "c/c 33445566 del 3/4"
                                                                   << "33445566";
        QTest::newRow("exactly four digits end the search") << "c/c 1234 del 56"
                                                            << "1234";
        QTest::newRow("run at the very start") << "98765 versamento"
                                               << "98765";
        QTest::newRow("no digits") << "nessun conto"
                                   << "";
        QTest::newRow("empty notes") << ""
                                     << "";
        QTest::newRow("a single digit") << "rata 2"
                                        << "2";
        QTest::newRow("accented text around the account") << "città: però c/c 11223344 è"
                                                          << "11223344";
        // The Arabic-Indic digits are not counted as digits, so the only run is "56".
        QTest::newRow("non-ASCII digits are not digits") << "c/c \u0661\u0662\u0663\u0664 56"
                                                         << "56";
    }
    void digitScan()
    {
        QFETCH(QString, notes);
        QFETCH(QString, digits);
        QCOMPARE(slips::scansione_cifre(notes), digits);
    }

    void accountRuleA_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QVariant>("conto");
        QTest::addColumn<QVariant>("note");
        QTest::addColumn<QString>("account");
        // AccountField reads the account column; Notes scans the payment notes with
        // scansione_cifre.
        const int cc = int(AccountSource::AccountField), note = int(AccountSource::Notes);
        const QVariant noteAccount = QStringLiteral("IBAN non disponibile c/c 1234");
        QTest::newRow("C/C as it is") << cc << false << QVariant("1017") << QVariant() << "1017";
        // Blanks and control characters are trimmed at both ends only; the next rows show that
        // inner characters stay.
        QTest::newRow("C/C blanks and tab trimmed")
            << cc << false << QVariant(" 76543210\t") << QVariant() << "76543210";
        QTest::newRow("C/C CR LF and control characters trimmed")
            << cc << false << QVariant(QStringLiteral("\u00017654\r\n")) << QVariant() << "7654";
        QTest::newRow("C/C inner characters kept")
            << cc << false << QVariant("CC12 AB34") << QVariant() << "CC12 AB34";
        QTest::newRow("C/C twelve digits kept whole")
            << cc << false << QVariant("000012345679") << QVariant() << "000012345679";
        // A null or blank account column gives an empty account even though the notes hold one, so
        // there is no fallback to the notes.
        QTest::newRow("C/C null") << cc << false << QVariant() << noteAccount << "";
        QTest::newRow("C/C blank") << cc << false << QVariant("   ") << noteAccount << "";
        QTest::newRow("C/C of a marked row is empty")
            << cc << true << QVariant("12345678") << QVariant() << "";
        // The account column "99999999" is ignored; the notes scan yields "1234".
        QTest::newRow("NOTE scanned")
            << note << false << QVariant("99999999") << noteAccount << "1234";
        QTest::newRow("NOTE null") << note << false << QVariant("99999999") << QVariant() << "";
        QTest::newRow("NOTE blank")
            << note << false << QVariant("99999999") << QVariant(" \t") << "";
        QTest::newRow("NOTE of a marked row is empty")
            << note << true << QVariant() << noteAccount << "";
    }
    void accountRuleA()
    {
        QFETCH(int, source);
        QFETCH(bool, marked);
        QFETCH(QVariant, conto);
        QFETCH(QVariant, note);
        QFETCH(QString, account);
        slips::SlipInputs in = orderInputs();
        in.accountSource = AccountSource(source);
        Order other, o;
        o.conto = conto;
        o.note = note;
        // The order is the second row: marks go by row index.
        if (marked)
            in.markedRows.insert(1);
        else
            in.markedRows.insert(0);
        // Row 1 is composed, while the unmarked case marks row 0. This also proves that a mark on
        // another row does not clear this row's account.
        const slips::SlipFields f = compose(in, orders({other, o}), 1);
        QCOMPARE(f.account, account);
        // A marked row loses its account only; the rest of the slip is printed.
        QCOMPARE(f.cents, QStringLiteral("123450"));
        QCOMPARE(f.payee, QStringLiteral("FORNITORE ALFA - ROMA"));
    }

    void payeeRuleB_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QVariant>("idCitta");
        QTest::addColumn<QVariant>("comune");
        QTest::addColumn<QString>("payee");
        // The rows cover two groups of interfaces: those that look the code up in the towns table
        // and "Argo", which takes the town from comuneArgo.
        const QString sissi = QStringLiteral("SISSI"), argo = QStringLiteral("Argo");
        QTest::newRow("SISSI town found")
            << sissi << QVariant("H501") << QVariant() << "FORNITORE ALFA - ROMA";
        // "i197" finds the entry stored as "I197", so the lookup ignores the case of the code.
        QTest::newRow("SISSI lower-case code found")
            << sissi << QVariant("i197") << QVariant() << "FORNITORE ALFA - Sant'Agata de' Goti";
        // An unknown code leaves the bare creditor, without " - ".
        QTest::newRow("SISSI code not found: no town")
            << sissi << QVariant("X999") << QVariant() << "FORNITORE ALFA";
        QTest::newRow("SISSI one blank is not looked up")
            << sissi << QVariant(" ") << QVariant() << "FORNITORE ALFA";
        QTest::newRow("SISSI null code is the empty code")
            << sissi << QVariant() << QVariant() << "FORNITORE ALFA - TOWN OF THE EMPTY ID";
        // Outside "Argo", comuneArgo is never read, even when the code lookup finds nothing.
        QTest::newRow("SISSI ignores ARGO's town")
            << sissi << QVariant("X999") << QVariant("NAPOLI") << "FORNITORE ALFA";
        QTest::newRow("AXIOS interface looks up like SISSI")
            << "AXIOS" << QVariant("H501") << QVariant() << "FORNITORE ALFA - ROMA";
        QTest::newRow("Argo town present")
            << argo << QVariant("H501") << QVariant("NAPOLI") << "FORNITORE ALFA - NAPOLI";
        QTest::newRow("Argo town null: no town")
            << argo << QVariant("H501") << QVariant() << "FORNITORE ALFA";
        // An empty but non-null town still adds " - ", so only null drops the dash.
        QTest::newRow("Argo empty town still gets the dash")
            << argo << QVariant() << QVariant(QString()) << "FORNITORE ALFA - ";
    }
    void payeeRuleB()
    {
        QFETCH(QString, interface);
        QFETCH(QVariant, idCitta);
        QFETCH(QVariant, comune);
        QFETCH(QString, payee);
        slips::SlipInputs in = orderInputs();
        in.interfaccia_attiva = interface;
        if (interface == QStringLiteral("Argo"))
            in.towns = nullptr; // ARGO orders need no towns table
        Order o;
        o.idCitta = idCitta;
        o.comuneArgo = comune;
        QCOMPARE(compose(in, orders(o)).payee, payee);
    }

    void payerAndTown_data()
    {
        QTest::addColumn<bool>("fiscalCode");
        QTest::addColumn<QVariant>("pr");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("town");
        QTest::newRow("name only, town with province")
            << false << QVariant("RM") << "Istituto Comprensivo Statale"
            << "ROMA (RM)";
        QTest::newRow("fiscal code in front of the name")
            << true << QVariant("RM") << "C.F.: 80012345678-Istituto Comprensivo Statale"
            << "ROMA (RM)";
        QTest::newRow("null province: town alone")
            << false << QVariant() << "Istituto Comprensivo Statale"
            << "ROMA";
        QTest::newRow("empty province is not null")
            << false << QVariant(QString()) << "Istituto Comprensivo Statale"
            << "ROMA ()";
    }
    void payerAndTown()
    {
        QFETCH(bool, fiscalCode);
        QFETCH(QVariant, pr);
        QFETCH(QString, payer);
        QFETCH(QString, town);
        slips::SlipInputs in = orderInputs();
        in.fiscalCodeFirst = fiscalCode;
        // Maps a null QVariant to nullopt and anything else to a present string. The "empty
        // province" row therefore keeps a present but empty Pr, which yields "ROMA ()".
        in.ente.Pr = pr.isNull() ? std::nullopt : std::optional<QString>(pr.toString());
        const slips::SlipFields f = compose(in, orders(Order{}));
        QCOMPARE(f.payer, payer);
        QCOMPARE(f.town, town);
        // The boxes show the composed texts exactly.
        QCOMPARE(slips::caselle_da_sinistra(f.payer, 46).first(), payer.left(1));
        // Dropping the "_" markers leaves only the characters in boxes. Comparing them with the
        // first 17 characters of the town shows the 17 boxes hold the text, cut to 17 if longer.
        QCOMPARE(joined(slips::caselle_da_sinistra(f.town, 17)).remove(u'_'), town.left(17));
    }

    // The institution record as read from "select * from ente", column names in upper case.
    void enteFromDataset()
    {
        data::Dataset ente;
        // Upper-case column names as the query returns them; fromDataset must map them onto Denom,
        // Comune and the other fields.
        ente.setRows({QStringLiteral("DENOM"), QStringLiteral("INDIR"), QStringLiteral("CAP"),
                      QStringLiteral("COMUNE"), QStringLiteral("PR"), QStringLiteral("CF")},
                     {{QStringLiteral("Scuola"), QStringLiteral("Via A 1"), QStringLiteral("10011"),
                       QStringLiteral("Agliè"), QVariant(), QStringLiteral("CF1")}});
        const slips::EnteRecord record = slips::EnteRecord::fromDataset(ente);
        QCOMPARE(record.Denom, std::optional<QString>(QStringLiteral("Scuola")));
        QCOMPARE(record.Comune, std::optional<QString>(QStringLiteral("Agliè")));
        // A null PR column becomes an absent optional, not an empty string.
        QVERIFY(!record.Pr.has_value());
        QCOMPARE(record.CF, std::optional<QString>(QStringLiteral("CF1")));
        data::Dataset empty;
        // A header with no rows gives a record whose fields have no value, without failing.
        empty.setRows({QStringLiteral("DENOM")}, {});
        QVERIFY(!slips::EnteRecord::fromDataset(empty).Denom.has_value());
    }

    // Columns read without a null test stop the slip with an error naming the column.
    void nullColumnFailures_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("fiscalCode");
        // The description matters only under the two options that read it; PaymentNotes is left
        // out.
        const int mand = int(ReasonOption::OrderDescription), both = int(ReasonOption::DescriptionAndNotes);
        QTest::newRow("ImportoPagato") << "ImportoPagato" << mand << false;
        QTest::newRow("Creditore") << "Creditore" << mand << false;
        QTest::newRow("NumeroMandato") << "NumeroMandato" << mand << false;
        QTest::newRow("DescrizionePagamento under mand") << "DescrizionePagamento" << mand << false;
        QTest::newRow("DescrizionePagamento under mand_note")
            << "DescrizionePagamento" << both << false;
        // "n000" finds the towns() entry whose name is nullopt, so the town description itself is
        // null.
        QTest::newRow("fs_comuni_desc of the town found") << "fs_comuni_desc" << mand << false;
        QTest::newRow("Denom") << "Denom" << mand << false;
        QTest::newRow("Indir") << "Indir" << mand << false;
        QTest::newRow("Cap") << "Cap" << mand << false;
        QTest::newRow("Comune") << "Comune" << mand << false;
        // CF is read only with fiscalCodeFirst set; nullTestedColumnsDoNotFail resets it without
        // the option.
        QTest::newRow("CF with the fiscal-code option") << "CF" << mand << true;
    }
    void nullColumnFailures()
    {
        QFETCH(QString, column);
        QFETCH(int, option);
        QFETCH(bool, fiscalCode);
        slips::SlipInputs in = orderInputs();
        in.reason = ReasonOption(option);
        in.fiscalCodeFirst = fiscalCode;
        Order o;
        // The notes get a value, so the column chosen by the row is the only null input.
        o.note = QStringLiteral("nota");
        if (column == QStringLiteral("ImportoPagato"))
            o.importo = QVariant();
        else if (column == QStringLiteral("Creditore"))
            o.creditore = QVariant();
        else if (column == QStringLiteral("NumeroMandato"))
            o.numero = QVariant();
        else if (column == QStringLiteral("DescrizionePagamento"))
            o.descrizione = QVariant();
        else if (column == QStringLiteral("fs_comuni_desc"))
            o.idCitta = QStringLiteral("n000");
        else if (column == QStringLiteral("Denom"))
            in.ente.Denom.reset();
        else if (column == QStringLiteral("Indir"))
            in.ente.Indir.reset();
        else if (column == QStringLiteral("Cap"))
            in.ente.Cap.reset();
        else if (column == QStringLiteral("Comune"))
            in.ente.Comune.reset();
        else if (column == QStringLiteral("CF"))
            in.ente.CF.reset();
        const slips::SlipResult result = slips::composeSlip(in, orders(o), 0);
        QVERIFY(!result.ok());
        // The error quotes the column name in double quotes, so a test can find it.
        QVERIFY2(result.error.contains(QLatin1Char('"') + column + QLatin1Char('"')),
                 qPrintable(result.error));
        QVERIFY2(result.error.startsWith(QStringLiteral("Errore di conversione")),
                 qPrintable(result.error));
        // A failed composition returns empty fields, not a partly filled slip.
        QCOMPARE(result.fields.payee, QString());
        QCOMPARE(result.fields.cents, QString());
    }

    // Columns tested for null only shorten the slip.
    void nullTestedColumnsDoNotFail()
    {
        slips::SlipInputs in = orderInputs();
        // Pr is tested for null (the town shortens to "ROMA"), and CF is not read without the
        // option.
        in.ente.Pr.reset();
        in.ente.CF.reset(); // read only with the fiscal-code option
        Order o;
        // A null account column and null notes give an empty account, not a failure.
        o.conto = QVariant();
        o.note = QVariant();
        const slips::SlipResult result = slips::composeSlip(in, orders(o), 0);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.fields.account, QString());
        QCOMPARE(result.fields.town, QStringLiteral("ROMA"));
    }

    void amountThatIsNotANumberFails()
    {
        Order o;
        // Text that is not a number fails like a null amount, and the error names the same column.
        o.importo = QStringLiteral("n/d");
        const slips::SlipResult result = slips::composeSlip(orderInputs(), orders(o), 0);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(QStringLiteral("ImportoPagato")), qPrintable(result.error));
    }

    // An order or a typed amount too large for the ten boxes stops the slip with a message
    // that names it, before anything is printed; the largest that fits is composed whole.
    void amountBeyondTheBoxesFails_data()
    {
        QTest::addColumn<bool>("order");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("shown");
        // The refusal shows the amount with a comma and two decimals, next to the largest amount
        // that fits, 99999999,99 (ten digits of cents).
        QTest::newRow("order of 3000000000,00")
            << true << QVariant(QStringLiteral("3000000000.00")) << "3000000000,00";
        // 100000000,00 is one cent above 99999999,99 and needs eleven boxes; a double input is
        // shown in the same comma format.
        QTest::newRow("order one cent over") << true << QVariant(100000000.0) << "100000000,00";
        // Typed amounts use a comma as the decimal separator, as genericAmountNotANumberFails
        // shows by refusing "12.50".
        QTest::newRow("typed 123456789012,34")
            << false << QVariant(QStringLiteral("123456789012,34")) << "123456789012,34";
        QTest::newRow("typed with twenty digits")
            << false << QVariant(QStringLiteral("12345678901234567890,00")) << "12345678901234567890,00";
    }
    void amountBeyondTheBoxesFails()
    {
        QFETCH(bool, order);
        QFETCH(QVariant, amount);
        QFETCH(QString, shown);
        const slips::SlipResult result = composeWithAmount(order, amount);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(shown) && result.error.contains(QStringLiteral("99999999,99")),
                 qPrintable(result.error));
        // Only an order failure names order 57; a typed amount has no order to name.
        if (order)
            QVERIFY2(result.error.contains(QStringLiteral("57")), qPrintable(result.error));
        QVERIFY(result.fields.cents.isEmpty());
    }

    // An order less a deduction larger than it, or a list file's amount with a minus sign: no
    // slip is paid below zero, so it is refused with the amount; zero itself is still a slip.
    void amountBelowZeroFails_data()
    {
        QTest::addColumn<bool>("order");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("shown");
        // Text and double inputs are both refused; "-0.01" is shown as "-0,01".
        QTest::newRow("order one cent below") << true << QVariant(QStringLiteral("-0.01")) << "-0,01";
        QTest::newRow("order five cents below") << true << QVariant(-0.05) << "-0,05";
        QTest::newRow("order euros below") << true << QVariant(QStringLiteral("-1.50")) << "-1,50";
        QTest::newRow("order far below")
            << true << QVariant(QStringLiteral("-3000000000.00")) << "-3000000000,00";
        QTest::newRow("typed from a list file") << false << QVariant(QStringLiteral("-5,00")) << "-5,00";
        QTest::newRow("typed one cent below") << false << QVariant(QStringLiteral("-0,01")) << "-0,01";
    }
    void amountBelowZeroFails()
    {
        QFETCH(bool, order);
        QFETCH(QVariant, amount);
        QFETCH(QString, shown);
        const slips::SlipResult result = composeWithAmount(order, amount);
        QVERIFY(!result.ok());
        const QString refusal = QStringLiteral("L'importo da stampare è negativo (%1): un bollettino "
                                               "non può portarlo.").arg(shown);
        if (order)
            QCOMPARE(result.error, QStringLiteral("Mandato n. 57: ") + refusal
                                       + QStringLiteral(" Ridurre la trattenuta o escludere il "
                                                        "mandato dalla stampa."));
        else
            QCOMPARE(result.error, refusal);
        QVERIFY(result.fields.cents.isEmpty());
    }

    void zeroAmountIsASlip()
    {
        Order o;
        o.importo = QStringLiteral("0.00");
        const slips::SlipResult zero = slips::composeSlip(orderInputs(), orders(o), 0);
        QVERIFY2(zero.ok(), qPrintable(zero.error));
        // "0.00" becomes cents "0", and the boxes pad it to three digits, "000", with seven empty
        // boxes in front.
        QCOMPARE(joined(slips::caselle_importo(zero.fields.cents)), QStringLiteral("_______000"));
    }

    void largestAmountIsComposedWhole()
    {
        Order o;
        o.importo = QStringLiteral("99999999.99");
        const slips::SlipResult result = slips::composeSlip(orderInputs(), orders(o), 0);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // 99999999,99 fills all ten boxes and is accepted whole, with no truncation.
        QCOMPARE(joined(slips::caselle_importo(result.fields.cents)), QStringLiteral("9999999999"));
        QCOMPARE(result.fields.words,
                 QStringLiteral("novantanovemilioninovecentonovantanovemilanovecentonovantanove/99"));
    }

    // A data source error of the towns table stops the slip with the driver's own text.
    void townsSourceErrorStopsTheSlip()
    {
        // The connection is never opened, and its name is unique so it cannot clash with the real
        // connection in sissiTowns.
        data::Connection notConnected(QStringLiteral("slipmodel-not-connected"));
        slips::SissiTownLookup sissiTowns(&notConnected);
        slips::SlipInputs in = orderInputs();
        in.towns = &sissiTowns;
        const slips::SlipResult result = slips::composeSlip(in, orders(Order{}), 0);
        QVERIFY(!result.ok());
        // The lookup's error text reaches result.error unchanged, with no prefix from the model.
        QCOMPARE(result.error, QStringLiteral("Connessione al database non attiva."));
    }

    void rowOutsideTheDatasetFails()
    {
        // The dataset has one row, so row 1 is out of range and must fail rather than read past
        // the end.
        const slips::SlipResult result = slips::composeSlip(orderInputs(), orders(Order{}), 1);
        QVERIFY(!result.ok());
    }

    void genericSlip_data()
    {
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("boxes");
        // "0,50" becomes cents "50" with no leading zero, the words "zero/50", and boxes padded to
        // "050".
        QTest::newRow("0,50 reads 0 5 0 in the last boxes") << "0,50"
                                                            << "50"
                                                            << "zero/50"
                                                            << "_______050";
        QTest::newRow("1234,50") << "1234,50"
                                 << "123450"
                                 << "milleduecentotrentaquattro/50"
                                 << "____123450";
        // An empty amount gives empty cents, no words, all ten boxes empty, and hasAmount() false.
        QTest::newRow("empty amount: no boxes, no words") << ""
                                                          << ""
                                                          << ""
                                                          << "__________";
    }
    void genericSlip()
    {
        QFETCH(QString, importo);
        QFETCH(QString, cents);
        QFETCH(QString, words);
        QFETCH(QString, boxes);
        slips::SlipInputs in;
        in.printKind = PrintKind::A;
        // The aggregate fills the generic fields in declaration order: account, amount, payee,
        // reason, payer, street, postcode and town, as the checks below read them back.
        in.generic = {QStringLiteral("000012345679"),  importo,
                      QStringLiteral("Comune"),        QStringLiteral("Gita"),
                      QStringLiteral("C.F.: X-Mario"), QStringLiteral("Via B 2"),
                      QStringLiteral("10011"),         QStringLiteral("Agliè (TO)")};
        // The order row of a generic print is a driving row only: none of it is read, and an
        // institution record without values does not matter.
        Order driving;
        // These nulls would stop an order slip (see nullColumnFailures); here they must not.
        driving.importo = QVariant();
        driving.creditore = QVariant();
        const slips::SlipResult result = slips::composeSlip(in, orders(driving), 0);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const slips::SlipFields &f = result.fields;
        QCOMPARE(f.account, QStringLiteral("000012345679"));
        QCOMPARE(f.cents, cents);
        QCOMPARE(f.hasAmount(), !cents.isEmpty());
        QCOMPARE(f.words, words);
        QCOMPARE(joined(slips::caselle_importo(f.cents)), boxes);
        // importo_a4 turns the cents back into the typed form: "123450" gives "1234,50", "50"
        // gives "0,50", and "" gives "".
        QCOMPARE(slips::importo_a4(f.cents), importo);
        QCOMPARE(f.payee, QStringLiteral("Comune"));
        QCOMPARE(f.reason, QStringLiteral("Gita"));
        QCOMPARE(f.payer, QStringLiteral("C.F.: X-Mario"));
        QCOMPARE(f.street, QStringLiteral("Via B 2"));
        QCOMPARE(f.postcode, QStringLiteral("10011"));
        QCOMPARE(f.town, QStringLiteral("Agliè (TO)"));
    }

    void genericAmountNotANumberFails()
    {
        slips::SlipInputs in;
        in.printKind = PrintKind::A;
        // A dot is not accepted as the decimal separator in a typed amount, and the error quotes
        // the typed text.
        in.generic.amount = QStringLiteral("12.50");
        const slips::SlipResult result = slips::composeSlip(in, orders(Order{}), 0);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(QStringLiteral("12.50")), qPrintable(result.error));
    }

    void pupilSlip_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("town");
        QTest::newRow("every column present") << 0 << "Rossi Mario"
                                              << "Via C 3"
                                              << "82019"
                                              << "Sant'Agata de' Goti";
        QTest::newRow("null town and postcode leave them empty") << 1 << "D'Angelo Nicolò"
                                                                 << "Via D 4"
                                                                 << ""
                                                                 << "";
        QTest::newRow("all null") << 2 << ""
                                  << ""
                                  << ""
                                  << "";
    }
    void pupilSlip()
    {
        QFETCH(int, row);
        QFETCH(QString, payer);
        QFETCH(QString, street);
        QFETCH(QString, postcode);
        QFETCH(QString, town);
        // The third pupil has only an ID, so every printed column is null.
        const data::Dataset q_alu =
            pupils({{1, QStringLiteral("Rossi Mario"), QStringLiteral("Via C 3"),
                     QStringLiteral("82019"), QStringLiteral("Sant'Agata de' Goti")},
                    {6, QStringLiteral("D'Angelo Nicolò"), QStringLiteral("Via D 4"), QVariant(),
                     QVariant()},
                    {7, QVariant(), QVariant(), QVariant(), QVariant()}});
        slips::SlipInputs in;
        in.printKind = PrintKind::A;
        in.pupils = true;
        in.generic.account = QStringLiteral("1017");
        // A whole number without decimals is accepted: "15" gives "1500" cents.
        in.generic.amount = QStringLiteral("15");
        in.generic.payee = QStringLiteral("Istituto");
        in.generic.reason = QStringLiteral("Gita");
        // These generic values must not appear. Pupil columns replace payer, street, postcode and
        // town even when they are null, and leave them empty rather than "x".
        in.generic.payer = QStringLiteral("not the payer of a pupil slip");
        in.generic.street = in.generic.postcode = in.generic.town = QStringLiteral("x");
        const slips::SlipResult result = slips::composeSlip(in, q_alu, row);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const slips::SlipFields &f = result.fields;
        QCOMPARE(f.payer, payer);
        QCOMPARE(f.street, street);
        QCOMPARE(f.postcode, postcode);
        QCOMPARE(f.town, town);
        // Account, amount, payee and reason still come from the generic fields on a pupil slip.
        QCOMPARE(f.account, QStringLiteral("1017"));
        QCOMPARE(f.cents, QStringLiteral("1500"));
        QCOMPARE(f.payee, QStringLiteral("Istituto"));
        QCOMPARE(f.reason, QStringLiteral("Gita"));
    }

    // Three orders, the last loaded being 59: a page after the first and the second only.
    void ordersBreakAfterEachButLast()
    {
        Order a, b, c;
        a.numero = 57;
        b.numero = 58;
        c.numero = 59;
        const data::Dataset q_op = orders({a, b, c});
        slips::SlipInputs in = orderInputs();
        // A row breaks the page unless its order number equals this text, so rows 57 and 58 break
        // and 59 does not.
        in.lastOrderNumber = QStringLiteral("59");
        QList<bool> breaks;
        for (int row = 0; row < 3; ++row)
            breaks << slips::newPageAfterSlip(in, q_op, row);
        QCOMPARE(breaks, (QList<bool>{true, true, false}));
        // A number that is no order's never spares a page.
        in.lastOrderNumber = QStringLiteral("not a number");
        // No row matches, so even the final row asks for a new page.
        QVERIFY(slips::newPageAfterSlip(in, q_op, 2));
    }

    void pupilBreaks_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("lastId");
        QTest::addColumn<QList<bool>>("breaks");
        // A row counts as last when its name equals lastPupilName or its ID equals lastPupilId,
        // and only rows that are not last break the page. In the second row, "Rossi Mario" matches
        // row 0, so rows 0 and 2 are both last. In the third, ID "1" makes only row 0 last.
        QTest::newRow("three pupils: after the first and second")
            << "Verdi Anna"
            << "3" << QList<bool>{true, true, false};
        // Two pupils named alike: the name alone marks the first as the last too.
        QTest::newRow("same name as the last pupil: no page")
            << "Rossi Mario"
            << "3" << QList<bool>{false, true, false};
        QTest::newRow("same id as the last pupil: no page")
            << "Nessuno"
            << "1" << QList<bool>{false, true, true};
    }
    void pupilBreaks()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, lastId);
        QFETCH(QList<bool>, breaks);
        const data::Dataset q_alu =
            pupils({{1, QStringLiteral("Rossi Mario"), QVariant(), QVariant(), QVariant()},
                    {2, QStringLiteral("Bianchi Luca"), QVariant(), QVariant(), QVariant()},
                    {3, QStringLiteral("Verdi Anna"), QVariant(), QVariant(), QVariant()}});
        slips::SlipInputs in;
        in.printKind = PrintKind::A;
        in.pupils = true;
        in.lastPupilName = lastName;
        in.lastPupilId = lastId;
        QList<bool> result;
        for (int row = 0; row < 3; ++row)
            result << slips::newPageAfterSlip(in, q_alu, row);
        QCOMPARE(result, breaks);
    }

    void genericSlipNeverBreaks()
    {
        slips::SlipInputs in;
        in.printKind = PrintKind::A;
        in.lastOrderNumber = QStringLiteral("1");
        // Neither order is numbered "1", yet an "A" print reports no break for either row.
        const data::Dataset q_op = orders({Order{}, Order{}});
        QVERIFY(!slips::newPageAfterSlip(in, q_op, 0));
        QVERIFY(!slips::newPageAfterSlip(in, q_op, 1));
    }

    void a4Sheets_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("plainPaper");
        QTest::addColumn<bool>("panelVisible");
        QTest::addColumn<QList<int>>("sheets");
        QTest::addColumn<QList<bool>>("lineUnder");
        // Two slips per sheet. In these rows the cut line appears only under a final slip that is
        // alone on its sheet, and only on plain paper.
        QTest::newRow("five orders: line under the fifth only")
            << 5 << true << false << QList<int>{1, 1, 2, 2, 3}
            << QList<bool>{false, false, false, false, true};
        QTest::newRow("four orders: two sheets, no line")
            << 4 << true << false << QList<int>{1, 1, 2, 2}
            << QList<bool>{false, false, false, false};
        // A single slip keeps the line even with the position panel shown, while the three-order
        // run with the panel shown has none.
        QTest::newRow("one order on plain paper has the line")
            << 1 << true << true << QList<int>{1} << QList<bool>{true};
        QTest::newRow("three orders with the position panel shown: no line")
            << 3 << true << true << QList<int>{1, 1, 2} << QList<bool>{false, false, false};
        QTest::newRow("pre-printed form: no cut line")
            << 5 << false << false << QList<int>{1, 1, 2, 2, 3}
            << QList<bool>{false, false, false, false, false};
    }
    void a4Sheets()
    {
        QFETCH(int, count);
        QFETCH(bool, plainPaper);
        QFETCH(bool, panelVisible);
        QFETCH(QList<int>, sheets);
        QFETCH(QList<bool>, lineUnder);
        const A4Run run = runA4(count, plainPaper, panelVisible);
        QCOMPARE(run.sheets, sheets);
        QCOMPARE(run.lineUnder, lineUnder);
    }

    // "A" prints never force a page; the counter and the line start afresh with every run.
    void a4GenericAndRestart()
    {
        // afterBand never returns true for an "A" print, so all four slips stay on sheet 1.
        const A4Run generic = runA4(4, true, false, PrintKind::A);
        QCOMPARE(generic.sheets, (QList<int>{1, 1, 1, 1}));

        slips::A4SheetState state;
        state.startRun(1, true);
        // The arguments are record count 1, position panel shown, plain paper and last slip, the
        // case that draws the line.
        state.beforeBand(1, true, true, true);
        QVERIFY(state.lineaFondo());
        QCOMPARE(state.counter(), 1);
        // A new run clears both the counter and the cut line from the previous run.
        state.startRun(2, true);
        QVERIFY(!state.lineaFondo());
        QCOMPARE(state.counter(), 0);
        // One driving row of a pupil print: the line stays under every pupil slip.
        state.startRun(1, true);
        for (int i = 0; i < 3; ++i) {
            // The run has one driving row that is never last, yet the line stays on and no page is
            // forced, band after band.
            state.beforeBand(1, false, true, false);
            QVERIFY(state.lineaFondo());
            QVERIFY(!state.afterBand(PrintKind::A, false));
        }
    }

    // The real towns table of the SISSI data source: 7,904 towns keyed by cadastral code.
    void sissiTowns()
    {
        // Each REQUIRE_SERVICE names an environment variable; user and password are then used to
        // build the connection string.
        REQUIRE_SERVICE(odbc, "ODBCSYSINI");
        REQUIRE_SERVICE(user, "CORVALLO_TEST_SISSI_USER");
        REQUIRE_SERVICE(password, "CORVALLO_TEST_SISSI_PASSWORD");
        data::Connection db(QStringLiteral("slipmodel-sissi"));
        QVERIFY2(db.openOdbc(sissiString(user, password)), qPrintable(db.lastError()));
        slips::SissiTownLookup lookup(&db);

        // Looked up first, so this find runs the only statement the lookup needs until reset.
        slips::TownLookup::Result aglie = lookup.find(QStringLiteral("A074"));
        QCOMPARE(aglie.status, slips::TownLookup::Result::Found);
        QCOMPARE(aglie.name, std::optional<QString>(QStringLiteral("Agliè")));
        QCOMPARE(lookup.find(QStringLiteral("a074")).name, aglie.name);
        QCOMPARE(lookup.find(QStringLiteral("X999")).status, slips::TownLookup::Result::NotFound);
        // A one-blank code is not found in the real table either.
        QCOMPARE(lookup.find(QStringLiteral(" ")).status, slips::TownLookup::Result::NotFound);

        // A thousand slips over distinct towns cost no further statement.
        data::Dataset codes(&db, QStringLiteral("select fs_comuni_id from tb_usr_comuni"));
        QVERIFY2(codes.open(), qPrintable(codes.lastError()));
        QCOMPARE(codes.recordCount(), 7904);
        int found = 0;
        for (int i = 0; i < 1000; ++i) {
            // Rows 0, 7, … up to 6993 are all within the 7904 codes and are all distinct, so the
            // loop checks a thousand different towns.
            codes.moveTo(i * 7);
            // Lower-cased, so each find also exercises the lookup ignoring case.
            const QString code = codes.asString(QStringLiteral("fs_comuni_id")).toLower();
            found += lookup.find(code).status == slips::TownLookup::Result::Found;
        }
        QCOMPARE(found, 1000);
        // One statement in total: the first find loaded the table, and every later find, including
        // the thousand above, was answered without another query.
        QCOMPARE(lookup.statementsRun(), 1);

        // The payee's town of an order slip through the real table, code in lower case.
        slips::SlipInputs in = orderInputs();
        in.towns = &lookup;
        Order o;
        o.idCitta = QStringLiteral("i197");
        QCOMPARE(compose(in, orders(o)).payee,
                 QStringLiteral("FORNITORE ALFA - Sant'Agata de' Goti"));

        // Clears what the lookup holds, so the next find must run a second statement.
        lookup.reset();
        QCOMPARE(lookup.find(QStringLiteral("A074")).name, aglie.name);
        QCOMPARE(lookup.statementsRun(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSlipModel)
#include "tst_slipmodel.moc"
