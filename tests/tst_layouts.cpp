// The three slip layouts in real PDFs: every character where the form expects it.
#include "data/dataset.h"
#include "slips/layouts.h"
#include "slips/printlimits.h"
#include "tests/support/pdftext.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace slips;

namespace {

// Column names of the order dataset, in the order that order() and fullOrder() list their values;
// setRows pairs names and values by position, so a new column needs a value at the same index in
// both rows.
const QStringList kOrderColumns = {
    QStringLiteral("NumeroMandato"),        QStringLiteral("ImportoPagato"),
    QStringLiteral("Creditore"),            QStringLiteral("ContoCorrente"),
    QStringLiteral("NotePagamento"),        QStringLiteral("IdCittàCreditore"),
    QStringLiteral("DescrizionePagamento"), QStringLiteral("Esercizio")};

// Builds one order row that matches kOrderColumns: number, amount written with a decimal point,
// payee, account "12345678", a null payment note, town id, reason and year; the tests change only
// the number, amount and payee.
QVariantList order(int number, const QString &amount, const QString &payee = QStringLiteral("FORNITORE ALFA"))
{
    // The row carries the town id "h501" in lower case while orderInputs registers "H501";
    // twoSectionOrder still expects ROMA to follow the payee, so the lookup has to match the two.
    return {number, amount, payee, QStringLiteral("12345678"), QVariant(), QStringLiteral("h501"),
            QStringLiteral("Acquisto libri"), QStringLiteral("2026")};
}

// Fills the inputs shared by the order tests: the order print kind, the institution's name,
// address, postcode, town, province and tax code, and the town lookup. Only the pointer to towns
// is stored, so the caller must keep that lookup alive while the returned inputs are in use. Each
// test passes lastOrder as the highest NumeroMandato of its rows, for example "57" for the single
// order 57 or "5" for orders 1 to 5.
SlipInputs orderInputs(MemoryTownLookup *towns, const QString &lastOrder)
{
    SlipInputs in;
    in.printKind = PrintKind::Order;
    in.interfaccia_attiva = QStringLiteral("Sissi/Axios");
    in.ente.Denom = QStringLiteral("Istituto Comprensivo Dante");
    in.ente.Indir = QStringLiteral("Via Roma 1");
    in.ente.Cap = QStringLiteral("00100");
    in.ente.Comune = QStringLiteral("ROMA");
    in.ente.Pr = QStringLiteral("RM");
    in.ente.CF = QStringLiteral("97000000000");
    towns->add(QStringLiteral("H501"), QStringLiteral("ROMA"));
    in.towns = towns;
    in.lastOrderNumber = lastOrder;
    return in;
}

// The word holding exactly `text` whose centre lies in the box (mm, page coordinates), allowing
// half a millimetre around it.
bool inBox(const PdfPage &page, const QString &text, const QRectF &box)
{
    // The word's horizontal centre must lie within 0.5 mm of the box's centre, but vertically the
    // whole word must fit inside the box grown by 0.5 mm. For the box at 30.2 mm, 3.7 mm wide, the
    // centre is 32.05: a word centred at 32.4 passes and one centred at 32.6 fails. Because only
    // centres are compared across, a wide word centred on the box also passes.
    for (const PdfWord &word : page.find(text)) {
        const QPointF centre = word.box.center();
        if (qAbs(centre.x() - box.center().x()) <= 0.5 && word.box.top() >= box.top() - 0.5
            && word.box.bottom() <= box.bottom() + 0.5)
            return true;
    }
    // Also false when no word on the page has this text at all.
    return false;
}

// A word starting at the label's left edge and standing within its height.
bool atLabel(const PdfPage &page, const QString &text, double left, double top, double height)
{
    // Only the left edge is matched, within 0.5 mm, and the word must lie vertically between top -
    // 0.5 and top + height + 0.5; the right edge is not checked, so a word that runs past the
    // label still passes.
    for (const PdfWord &word : page.find(text)) {
        if (qAbs(word.box.left() - left) <= 0.5 && word.box.top() >= top - 0.5
            && word.box.bottom() <= top + height + 0.5)
            return true;
    }
    return false;
}

// Lists every word on the page as text@(left,top), in millimetres with one decimal; the tests use
// it as the failure message, so a misplaced character can be found against the expected
// coordinates.
QString describe(const PdfPage &page)
{
    QStringList list;
    for (const PdfWord &word : page.words)
        list << QStringLiteral("%1@(%2,%3)").arg(word.text).arg(word.box.left(), 0, 'f', 1).arg(word.box.top(), 0, 'f', 1);
    return list.join(QLatin1Char(' '));
}

// Every box of the slips is 3.7 mm wide and 4.5 mm high.
constexpr double kBoxW = 3.7;
// twoSectionOrder and threeSectionPageAndBoxes write 3.7 and 4.5 as literals, so a change to the
// box size has to be made there as well.
constexpr double kBoxH = 4.5;

// The top-left corners of a row of boxes as the form measures them (mm from the band's corner).
QList<QPointF> boxRow(double top, const QList<double> &lefts)
{
    // Every corner in the row gets the same top. The lefts are relative to the band, and callers
    // add the margins before they compare.
    QList<QPointF> corners;
    for (double left : lefts)
        corners << QPointF(left, top);
    return corners;
}

// An order whose every text fills its boxes to the last one, with a letter of its own at the
// first and the last box of each line, filler letters between: payee 68 characters (two lines
// of 34), payer 46 (two of 23), street 23, town 17; account number and amount ten digits each.
data::Dataset *fullOrder(data::Dataset *rows)
{
    // Traced through the boxes: 'P' fills box 1, the 32 fillers boxes 2 to 33, 'Q' box 34 (the end
    // of line one), 'R' box 35 (the start of line two), an 'x' box 36, and 'S' box 68.
    const QString payee = QLatin1Char('P') + QString(32, u'x') + QStringLiteral("QR") + QString(32, u'x')
                          + QLatin1Char('S');
    // The blank payee town id: no town after the payee.
    const QVariantList row = {57, QStringLiteral("12345678.90"), payee, QStringLiteral("1234567890"),
                              QVariant(), QStringLiteral(" "), QStringLiteral("Acquisto libri"),
                              QStringLiteral("2026")};
    // The caller owns rows. Returning it lets the call sit inline in the SlipReport constructor.
    // The amount "12345678.90" and the account "1234567890" have ten digits each, so '1' must land
    // in the first box of each row and '0' in the last.
    rows->setRows(kOrderColumns, {row});
    return rows;
}

SlipInputs fullOrderInputs(MemoryTownLookup *towns)
{
    // Traced through the payer boxes: 'D' fills box 1, 'E' box 23 (1 + 21 + 1), 'G' box 24 as the
    // first of line two, an 'x' box 44, and 'H' box 46. In the street, 'V' fills box 1 and 'W' box
    // 23. In the town, 'T' fills box 1 and 'U' box 17. The postcode "82019" puts '8' in box 1 and
    // '9' in box 5.
    SlipInputs in = orderInputs(towns, QStringLiteral("57"));
    in.ente.Denom = QLatin1Char('D') + QString(21, u'x') + QStringLiteral("EG") + QString(21, u'x')
                    + QLatin1Char('H');
    in.ente.Indir = QLatin1Char('V') + QString(21, u'x') + QLatin1Char('W');
    in.ente.Cap = QStringLiteral("82019");
    in.ente.Comune = QLatin1Char('T') + QString(15, u'x') + QLatin1Char('U');
    // With no province, the town text is just its 17 letters; twoSectionOrder shows that a
    // province follows the town in its boxes, as in "ROMA (RM)", which would take 'U' out of the
    // last box.
    in.ente.Pr.reset();
    return in;
}


// Dark pixels along the cut line under the first and under the second band of each A4 sheet
// (top margin topMm), over 100 mm of its length: a solid line gives about 1000, a dotted one
// fewer, none 0.
report::RunResult cutLines(SlipReport &slips, double topMm, QList<int> *underFirst,
                           QList<int> *underSecond)
{
    // At 10 px per mm the sampled stretch from 20 mm to 120 mm covers pixel columns 200 to 1199,
    // which is 1000 columns; that is where the figure of about 1000 comes from.
    constexpr double pxPerMm = 10;
    // The callback runs once for each rendered image and appends one entry to each list, so entry
    // i of both lists comes from the i-th image; the page index argument is ignored.
    return slips.report().renderImages(pxPerMm, [&](int, const QImage &image) {
        auto darkAlong = [&](double yMm) {
            int dark = 0;
            const int y = qRound(yMm * pxPerMm);
            // Each column counts at most once. It looks at rows y-1 to y+2 and stops at the first
            // pixel with grey below 128, so a line a few pixels thick, or one pixel off, still
            // adds exactly one; rows past the bottom of the image are skipped.
            for (int x = qRound(20 * pxPerMm); x < qRound(120 * pxPerMm); ++x) {
                for (int dy = -1; dy <= 2; ++dy) {
                    if (y + dy < image.height() && qGray(image.pixel(x, y + dy)) < 128) {
                        ++dark;
                        break;
                    }
                }
            }
            return dark;
        };
        // Just under the first band (where the next band's own top cut line also runs) and
        // just under the second band.
        *underFirst << darkAlong(topMm + 101.6);
        *underSecond << darkAlong(topMm + 101.3 + 101.6);
    });
}

} // namespace

// Each test fills a dataset, prints it through SlipReport, and checks either the PDF words read
// back with their positions in millimetres or the pixels of rendered sheets; the rule tests call
// the margin and font-size checks directly.
class TestLayouts : public QObject
{
    Q_OBJECT
private:
    // Every PDF written by the tests goes here. Each file is read back at once, so a name reused
    // across data rows (twoSectionOrder writes "boll2" twice) simply overwrites the earlier file.
    QTemporaryDir m_dir;
    // The page of fullOrder() printed on each strip layout, printed once.
    QHash<QString, PdfPage> m_fullOrder;

    // Exports one PDF and reads back its pages. On failure it logs the error and returns an empty
    // list, so the caller's page-count QCOMPARE fails instead of indexing an empty list.
    QList<PdfPage> print(SlipReport &slips, const QString &name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
        const report::RunResult result = slips.report().exportPdf(path);
        if (!result.completed) {
            qWarning() << result.error;
            return {};
        }
        return readPdfWords(path);
    }

private slots:
    // The largest amount the boxes hold, 99999999,99, prints whole on every layout: ten nines in
    // the boxes, and the words on one line inside each words label, however narrow the label.
    void largestAmountPrintsWhole_data()
    {
        // Labels and box corners are in millimetres relative to the band; the test adds the
        // layout's default margins, which are also the margins it prints with.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<QRectF>>("wordsLabels");
        QTest::addColumn<QList<QPointF>>("amountBoxes");
        // Two words labels and twenty boxes in two rows of ten; the right row stands 0.2 mm lower
        // than the left.
        QTest::newRow("boll2")
            << "boll2"
            << QList<QRectF>{{28.6, 16.9, 98.7, 4.5}, {181.2, 16.4, 111.4, 4.5}}
            << boxRow(9.3, {79.6, 84.1, 88.6, 92.9, 97.4, 101.6, 106.4, 110.6, 115.9, 120.1})
                   + boxRow(9.5, {245.8, 250.3, 254.8, 259.0, 263.5, 267.8, 272.5, 276.8, 282.0, 286.3});
        // Three words labels and thirty boxes; the first two sections put their amount row at 17.5
        // mm and the third at 9.0 mm.
        QTest::newRow("boll3")
            << "boll3"
            << QList<QRectF>{{12.7, 24.3, 68.0, 4.5}, {95.0, 24.3, 68.0, 4.5}, {215.6, 16.1, 109.0, 4.5}}
            << boxRow(17.5, {22.5, 27.0, 31.5, 35.7, 40.2, 44.5, 49.2, 53.4, 58.7, 63.0})
                   + boxRow(17.5, {105.0, 109.5, 114.0, 118.3, 122.8, 127.0, 131.8, 136.0, 141.3, 145.5})
                   + boxRow(9.0, {280.5, 285.0, 289.5, 293.7, 298.2, 302.4, 307.2, 311.4, 316.7, 320.9});
        // The A4 sheet has no boxes: the amount in figures is free text.
        QTest::newRow("bollA4") << "bollA4"
                                << QList<QRectF>{{37.8, 13.8, 89.4, 4.5}, {186.0, 13.8, 97.4, 4.5}}
                                << QList<QPointF>();
    }
    // The order is printed at the layout's default margins. The test then checks the amount in
    // words once for each label, and either one nine in each amount box or, on A4, the amount in
    // figures as free text.
    void largestAmountPrintsWhole()
    {
        QFETCH(QString, layout);
        QFETCH(QList<QRectF>, wordsLabels);
        QFETCH(QList<QPointF>, amountBoxes);
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(57, QStringLiteral("99999999.99"))});
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = layout;
        const Margins margins = defaultMargins(layout);
        settings.topMm = margins.top;
        settings.leftMm = margins.left;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("57")), &rows, &rows);
        const QList<PdfPage> pages = print(slips, QStringLiteral("largest-") + layout);
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();

        // The words form a single unbroken word, so when page.find matches it whole this also
        // shows that the label did not wrap or split it.
        const QString words =
            QStringLiteral("novantanovemilioninovecentonovantanovemilanovecentonovantanove/99");
        for (const QRectF &label : wordsLabels) {
            const QRectF frame = label.translated(margins.left, margins.top);
            bool found = false;
            for (const PdfWord &word : page.find(words)) {
                // The left edge and the vertical fit allow 0.5 mm, but the right edge allows only
                // 0.1 mm past the label, so the words may not overrun even a narrow label.
                found = found
                        || (qAbs(word.box.left() - frame.left()) <= 0.5 && word.box.right() <= frame.right() + 0.1
                            && word.box.top() >= frame.top() - 0.5 && word.box.bottom() <= frame.bottom() + 0.5);
            }
            QVERIFY2(found, qPrintable(QStringLiteral("words label at %1 mm: ").arg(label.left())
                                       + describe(page)));
        }
        // The count must equal the number of labels, so no extra copy of the words is printed
        // anywhere else.
        QCOMPARE(page.find(words).size(), wordsLabels.size());

        if (amountBoxes.isEmpty()) {
            // Two matches, one for each section, written with a decimal comma and no thousands
            // separator.
            QCOMPARE(page.find(QStringLiteral("99999999,99")).size(), 2);
            return;
        }
        for (const QPointF &corner : amountBoxes) {
            QVERIFY2(inBox(page, QStringLiteral("9"),
                           QRectF(margins.left + corner.x(), margins.top + corner.y(), kBoxW, kBoxH)),
                     qPrintable(QStringLiteral("box at %1 mm: ").arg(corner.x()) + describe(page)));
        }
        // Exactly one lone "9" for each box (20 on boll2, 30 on boll3), so no digit is printed
        // twice or outside a box.
        QCOMPARE(page.find(QStringLiteral("9")).size(), amountBoxes.size());
    }

    // The boxes of the strips where the forms have them: the first and the last box of every
    // row of boxes, each line of the two-line rows, with the character that belongs there.
    void boxesWhereTheFormsHaveThem_data()
    {
        // Rows name a single box in fullOrder's print, the character that must appear there, and
        // the box's band-relative corner.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("character");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        struct Box
        {
            const char *name;
            const char *character;
            double left;
            double top;
        };
        // In a two-line row, box 36 (142.6) stands 4.5 mm right of box 35 (138.1), the pitch
        // between boxes; box 44 of the payer stands two boxes before box 46 and holds a filler
        // 'x'.
        const Box boll2[] = {
            {"lbl_cc11", "1", 30.2, 9.3},     {"lbl_cc10", "0", 69.6, 9.3},
            {"lbl_imp11", "1", 79.6, 9.3},    {"lbl_imp110", "0", 120.1, 9.3},
            {"lbl_cc21", "1", 163.8, 9.5},    {"lbl_cc20", "0", 203.2, 9.5},
            {"lbl_imp21", "1", 245.8, 9.5},   {"lbl_imp210", "0", 286.3, 9.5},
            {"lbl_cred1", "P", 138.1, 24.9},  {"lbl_cred34", "Q", 283.6, 24.9},
            {"lbl_cred35", "R", 138.1, 29.9}, {"lbl_cred36", "x", 142.6, 29.9},
            {"lbl_cred68", "S", 283.6, 29.9}, {"lbl_scu1", "D", 186.5, 52.1},
            {"lbl_scu23", "E", 283.9, 52.1},  {"lbl_scu24", "G", 186.8, 57.1},
            {"lbl_scu44", "x", 275.2, 57.1},  {"lbl_scu46", "H", 283.9, 57.1},
            {"lbl_ind1", "V", 186.8, 65.4},   {"lbl_ind23", "W", 283.6, 65.4},
            {"lbl_cap1", "8", 186.5, 73.8},   {"lbl_cap5", "9", 204.0, 73.8},
            {"lbl_citta1", "T", 213.0, 73.8}, {"lbl_citta17", "U", 283.6, 73.8},
        };
        // On the three-section strip the first two sections put their account and amount in
        // stacked rows at 9.0 mm and 17.5 mm, while the third puts both side by side at 9.0 mm.
        const Box boll3[] = {
            {"lbl_cc01", "1", 22.5, 9.0},     {"lbl_cc00", "0", 61.9, 9.0},
            {"lbl_imp01", "1", 22.5, 17.5},   {"lbl_imp010", "0", 63.0, 17.5},
            {"lbl_cc11", "1", 105.0, 9.0},    {"lbl_cc10", "0", 144.5, 9.0},
            {"lbl_imp11", "1", 105.0, 17.5},  {"lbl_imp110", "0", 145.5, 17.5},
            {"lbl_cc21", "1", 198.2, 9.0},    {"lbl_cc20", "0", 237.6, 9.0},
            {"lbl_imp21", "1", 280.5, 9.0},   {"lbl_imp210", "0", 320.9, 9.0},
            {"lbl_cred1", "P", 172.0, 24.3},  {"lbl_cred34", "Q", 317.0, 24.3},
            {"lbl_cred35", "R", 172.0, 29.4}, {"lbl_cred36", "x", 176.5, 29.4},
            {"lbl_cred68", "S", 317.0, 29.4}, {"lbl_scu1", "D", 220.7, 52.1},
            {"lbl_scu23", "E", 318.0, 52.1},  {"lbl_scu24", "G", 220.9, 57.1},
            {"lbl_scu44", "x", 309.3, 57.1},  {"lbl_scu46", "H", 318.0, 57.1},
            {"lbl_ind1", "V", 220.9, 65.4},   {"lbl_ind23", "W", 317.8, 65.4},
            {"lbl_cap1", "8", 220.7, 73.8},   {"lbl_cap5", "9", 238.1, 73.8},
            {"lbl_citta1", "T", 247.1, 73.8}, {"lbl_citta17", "U", 317.8, 73.8},
        };
        // Row names combine the layout and the box name, for example "boll2 lbl_cc11".
        for (const Box &box : boll2)
            QTest::addRow("boll2 %s", box.name) << "boll2" << box.character << box.left << box.top;
        for (const Box &box : boll3)
            QTest::addRow("boll3 %s", box.name) << "boll3" << box.character << box.left << box.top;
    }
    void boxesWhereTheFormsHaveThem()
    {
        QFETCH(QString, layout);
        QFETCH(QString, character);
        QFETCH(double, left);
        QFETCH(double, top);
        // The full order is printed once for each layout and cached. If printing fails, QCOMPARE
        // returns before the insert, so every later row of that layout prints again and fails the
        // same way.
        if (!m_fullOrder.contains(layout)) {
            data::Dataset rows;
            MemoryTownLookup towns;
            PrintSettings settings;
            settings.layout = layout;
            const Margins margins = defaultMargins(layout);
            settings.topMm = margins.top;
            settings.leftMm = margins.left;
            SlipReport slips(settings, fullOrderInputs(&towns), fullOrder(&rows), &rows);
            const QList<PdfPage> pages = print(slips, QStringLiteral("full-") + layout);
            QCOMPARE(pages.size(), 1);
            m_fullOrder.insert(layout, pages.first());
        }
        const PdfPage &page = m_fullOrder[layout];
        // The band-relative corner is shifted by the same default margins the cached page was
        // printed with.
        const Margins margins = defaultMargins(layout);
        QVERIFY2(inBox(page, character, QRectF(margins.left + left, margins.top + top, kBoxW, kBoxH)),
                 qPrintable(describe(page)));
    }

    // An order of 1 234,50 on the two-section strip: boxes, words, payee, reason, comma.
    void twoSectionOrder_data()
    {
        // Toggles whether a decimal comma is printed between the euro and cent boxes.
        QTest::addColumn<bool>("comma");
        QTest::newRow("without comma") << false;
        QTest::newRow("with comma") << true;
    }
    // The margins 108 and 4 are given explicitly; 108 is the strip's default top according to
    // marginRule. The page must come out 300 by 210.1 mm.
    void twoSectionOrder()
    {
        QFETCH(bool, comma);
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(57, QStringLiteral("1234.50"))});
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = QStringLiteral("boll2");
        settings.topMm = 108;
        settings.leftMm = 4;
        settings.comma = comma;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("57")), &rows, &rows);
        const QList<PdfPage> pages = print(slips, QStringLiteral("boll2"));
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();
        QVERIFY(qAbs(page.size.width() - 300) < 0.5);
        QVERIFY(qAbs(page.size.height() - 210.1) < 0.5);

        const double x0 = 4, y0 = 108;
        // This duplicates kBoxW and kBoxH and places the box relative to the explicit margins x0
        // and y0.
        auto box = [&](double left, double top) { return QRectF(x0 + left, y0 + top, 3.7, 4.5); };
        // Amount boxes 5 to 10 of both sections hold 1 2 3 4 5 0; boxes 1 to 4 nothing.
        const QList<double> leftAmount = {97.4, 101.6, 106.4, 110.6, 115.9, 120.1};
        const QList<double> rightAmount = {263.5, 267.8, 272.5, 276.8, 282.0, 286.3};
        const QStringList digits = {"1", "2", "3", "4", "5", "0"};
        // The amount is right-aligned with its cents in the last two boxes: "1234.50" has six
        // digits, so it starts at box 5 of 10.
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(inBox(page, digits[i], box(leftAmount[i], 9.3)), qPrintable(describe(page)));
            QVERIFY2(inBox(page, digits[i], box(rightAmount[i], 9.5)), qPrintable(digits[i]));
        }
        // Account 12345678 in boxes 3 to 10 of the left section.
        QVERIFY(inBox(page, QStringLiteral("1"), box(39.2, 9.3)));
        QVERIFY(inBox(page, QStringLiteral("8"), box(69.6, 9.3)));
        QVERIFY(!inBox(page, QStringLiteral("1"), box(30.2, 9.3)));

        // Same band-relative positions as the boll2 words labels in largestAmountPrintsWhole.
        QVERIFY(atLabel(page, QStringLiteral("milleduecentotrentaquattro/50"), x0 + 28.6, y0 + 16.9, 4.5));
        QVERIFY(atLabel(page, QStringLiteral("milleduecentotrentaquattro/50"), x0 + 181.2, y0 + 16.4, 4.5));
        // Payee "FORNITORE ALFA - ROMA": free text on the left, one character a box on the right.
        QVERIFY(atLabel(page, QStringLiteral("FORNITORE"), x0 + 7.7, y0 + 25.4, 10.3));
        QVERIFY(inBox(page, QStringLiteral("F"), box(138.1, 24.9)));
        QVERIFY(inBox(page, QStringLiteral("E"), box(173.8, 24.9)));  // 9th
        // "FORNITORE ALFA - ROMA" is 21 characters, so the A of ROMA fills box 21: 138.1 plus 20
        // steps of about 4.42 mm gives 226.5.
        QVERIFY(inBox(page, QStringLiteral("A"), box(226.5, 24.9)));  // 21st, the last
        QVERIFY(atLabel(page, QStringLiteral("Acquisto"), x0 + 7.7, y0 + 38.6, 10.1));
        QVERIFY(atLabel(page, QStringLiteral("Acquisto"), x0 + 139.2, y0 + 38.6, 10.1));
        // Some word on the page must be exactly "Mand.57)", carrying the order number from the
        // row.
        QVERIFY(page.texts().contains(QStringLiteral("Mand.57)")));
        // Payer and town of the institution, also in their boxes.
        QVERIFY(atLabel(page, QStringLiteral("Istituto"), x0 + 7.9, y0 + 53.2, 9.8));
        QVERIFY(inBox(page, QStringLiteral("I"), box(186.5, 52.1)));
        // The town row starts at 213.0 mm, so the sixth box is 213.0 + 5 × 4.5 = 235.5.
        QVERIFY(inBox(page, QStringLiteral("("), box(235.5, 73.8))); // "ROMA (RM)": 6th town box

        // With the comma switched on, each section prints exactly one "," as a separate word; with
        // it off, none.
        QCOMPARE(page.find(QStringLiteral(",")).size(), comma ? 2 : 0);
        if (comma) {
            // The slots are 1.3 mm wide, between the eighth and ninth amount boxes, just before
            // the two cent digits: on the right, box 8 ends at 276.8 + 3.7 = 280.5.
            QVERIFY(inBox(page, QStringLiteral(","), QRectF(x0 + 114.6, y0 + 9.5, 1.3, 4.5)));
            QVERIFY(inBox(page, QStringLiteral(","), QRectF(x0 + 280.5, y0 + 9.5, 1.3, 4.5)));
        }
    }

    // Prints 1 234,50 on the three-section strip with commas at margins 107 and 2: the page is 360
    // by 210.1 mm, there is one comma for each of the three sections, the final cent '0' sits in
    // the last box of each section, and the words appear in the first and third labels.
    void threeSectionPageAndBoxes()
    {
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(57, QStringLiteral("1234.50"))});
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = QStringLiteral("boll3");
        settings.topMm = 107;
        settings.leftMm = 2;
        settings.comma = true;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("57")), &rows, &rows);
        const QList<PdfPage> pages = print(slips, QStringLiteral("boll3"));
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();
        QVERIFY(qAbs(page.size.width() - 360) < 0.5);
        QVERIFY(qAbs(page.size.height() - 210.1) < 0.5);
        const double x0 = 2, y0 = 107;
        // The last amount box of each section holds the last cent digit.
        QVERIFY(inBox(page, QStringLiteral("0"), QRectF(x0 + 63.0, y0 + 17.5, 3.7, 4.5)));
        QVERIFY(inBox(page, QStringLiteral("0"), QRectF(x0 + 145.5, y0 + 17.5, 3.7, 4.5)));
        QVERIFY(inBox(page, QStringLiteral("0"), QRectF(x0 + 320.9, y0 + 9.0, 3.7, 4.5)));
        QCOMPARE(page.find(QStringLiteral(",")).size(), 3);
        QVERIFY(atLabel(page, QStringLiteral("milleduecentotrentaquattro/50"), x0 + 12.7, y0 + 24.3, 4.5));
        QVERIFY(atLabel(page, QStringLiteral("milleduecentotrentaquattro/50"), x0 + 215.6, y0 + 16.1, 4.5));
    }

    // One slip a page, no empty page after the last.
    void orderSlipsEachOnItsPage_data()
    {
        // Strips take one slip per page; A4 takes two per sheet, so five orders give three sheets
        // and four give two.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("pages");
        QTest::newRow("boll2, three orders") << "boll2" << 3 << 3;
        QTest::newRow("boll3, two orders") << "boll3" << 2 << 2;
        QTest::newRow("A4, five orders: two a sheet") << "bollA4" << 5 << 3;
        QTest::newRow("A4, four orders") << "bollA4" << 4 << 2;
    }
    void orderSlipsEachOnItsPage()
    {
        QFETCH(QString, layout);
        QFETCH(int, orders);
        QFETCH(int, pages);
        data::Dataset rows;
        QList<QVariantList> list;
        for (int n = 1; n <= orders; ++n)
            list << order(n, QStringLiteral("%1.00").arg(n * 10), QStringLiteral("PAYEE%1").arg(n));
        rows.setRows(kOrderColumns, list);
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = layout;
        const Margins margins = defaultMargins(layout);
        settings.topMm = margins.top;
        settings.leftMm = margins.left;
        // The last order number passed is the count, which equals the highest NumeroMandato in the
        // rows.
        SlipReport slips(settings, orderInputs(&towns, QString::number(orders)), &rows, &rows);
        const QList<PdfPage> printed = print(slips, layout + QString::number(orders));
        QCOMPARE(printed.size(), pages);
        // Every payee once, in order, on the page it belongs to.
        const int perPage = layout == QLatin1String("bollA4") ? 2 : 1;
        for (int n = 1; n <= orders; ++n) {
            // Order n belongs on page (n - 1) / perPage: on A4 the fifth order gives 4 / 2, the
            // third page.
            const PdfPage &page = printed.at((n - 1) / perPage);
            QVERIFY2(!page.find(QStringLiteral("PAYEE%1").arg(n)).isEmpty(), qPrintable(describe(page)));
        }
    }

    // Plain paper: the whole form; the pre-printed form: only the data.
    void a4FormOnlyOnPlainPaper_data()
    {
        // Switches between printing the whole form on plain paper and printing only the data on a
        // pre-printed form.
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain sheet") << true;
        QTest::newRow("pre-printed form") << false;
    }
    void a4FormOnlyOnPlainPaper()
    {
        QFETCH(bool, plain);
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(7, QStringLiteral("1234.50"))});
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = QStringLiteral("bollA4");
        settings.topMm = 5;
        settings.leftMm = 5;
        settings.plainPaper = plain;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("7")), &rows, &rows);
        const QList<PdfPage> pages = print(slips, QStringLiteral("a4form%1").arg(plain));
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages.first();
        // A4 landscape, 297 by 210 mm.
        QVERIFY(qAbs(page.size.width() - 297) < 0.5);
        QVERIFY(qAbs(page.size.height() - 210) < 0.5);
        // The amount without thousands separator, the words, in both sections.
        QVERIFY2(atLabel(page, QStringLiteral("1234,50"), 5 + 81.8, 5 + 7.1, 4.5), qPrintable(describe(page)));
        QVERIFY(atLabel(page, QStringLiteral("1234,50"), 5 + 245.8, 5 + 7.4, 4.5));
        QVERIFY(atLabel(page, QStringLiteral("milleduecentotrentaquattro/50"), 5 + 37.8, 5 + 13.8, 4.5));
        QVERIFY(atLabel(page, QStringLiteral("12345678"), 5 + 34.1, 5 + 8.2, 4.5));
        const QStringList texts = page.texts();
        // Comparing with plain checks both directions: the form's headings must be printed on
        // plain paper and absent on the pre-printed form.
        QCOMPARE(texts.contains(QStringLiteral("CONTI")), plain);
        QCOMPARE(texts.contains(QStringLiteral("AVVERTENZE")), plain);
        QCOMPARE(texts.contains(QStringLiteral("BOLLO")), plain);
        if (plain) {
            QVERIFY(atLabel(page, QStringLiteral("CONTI"), 5 + 9.8, 5 + 1.6, 4));
            QVERIFY(atLabel(page, QStringLiteral("CAUSALE"), 5 + 9.5, 5 + 31.8, 3));
        }
    }

    // The dotted cut line under a slip that has no slip below it: only under the fifth of five.
    void a4BottomCutLine()
    {
        // Five orders on A4 must give three sheets, two slips on each of the first two and one on
        // the last.
        data::Dataset rows;
        QList<QVariantList> list;
        for (int n = 1; n <= 5; ++n)
            list << order(n, QStringLiteral("10.00"));
        rows.setRows(kOrderColumns, list);
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = QStringLiteral("bollA4");
        settings.topMm = 5;
        settings.leftMm = 5;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("5")), &rows, &rows);

        QList<int> darkUnderFirstBand, darkUnderSecondBand;
        // The top margin given to cutLines must equal settings.topMm, or the sampled rows miss the
        // lines.
        const report::RunResult result =
            cutLines(slips, 5, &darkUnderFirstBand, &darkUnderSecondBand);
        QVERIFY2(result.completed, qPrintable(result.error));
        QCOMPARE(result.pages, 3);
        // Sheets 1 and 2 carry two slips: a cut line between them, none under the second.
        QVERIFY(darkUnderFirstBand[0] > 100);
        QVERIFY(darkUnderFirstBand[1] > 100);
        QCOMPARE(darkUnderSecondBand[0], 0);
        QCOMPARE(darkUnderSecondBand[1], 0);
        // Sheet 3 has the fifth slip alone: its own bottom line, dotted (ink and gaps).
        QVERIFY(darkUnderFirstBand[2] > 100);
        QVERIFY(darkUnderFirstBand[2] < 900);
    }

    // Pupils on A4 plain paper: they follow their one driving row, so two to a sheet as they
    // fit and the dotted cut line under every slip, the last pupil's alone on its sheet too.
    void a4PupilSheets()
    {
        // Three pupils with ids 12, 15 and 40; the second has no town, address or postcode.
        data::Dataset pupils;
        pupils.setRows({QStringLiteral("Nominativo"), QStringLiteral("Localita"),
                        QStringLiteral("Indirizzo"), QStringLiteral("Cap"), QStringLiteral("ID")},
                       {{QStringLiteral("BIANCHI LUCA"), QStringLiteral("ROMA"), QStringLiteral("VIA A 1"),
                         QStringLiteral("00100"), 12},
                        {QStringLiteral("DE LUCA NICCOLÒ"), QVariant(), QVariant(), QVariant(), 15},
                        {QStringLiteral("ROSSI ANNA"), QStringLiteral("ROMA"), QStringLiteral("VIA B 2"),
                         QStringLiteral("00100"), 40}});
        // A single driving row, order number 1; the pupils are passed as the rows dataset and this
        // as the driving one.
        data::Dataset driving;
        driving.setRows({QStringLiteral("NumeroMandato")}, {{1}});
        MemoryTownLookup towns;
        SlipInputs in = orderInputs(&towns, QStringLiteral("1"));
        // A non-order print kind with the pupils flag; the eight generic texts give an account, an
        // amount already written with a comma, "COMUNE", "GITA" and four empty texts.
        in.printKind = PrintKind::A;
        in.pupils = true;
        in.generic = {QStringLiteral("12345678"), QStringLiteral("25,50"), QStringLiteral("COMUNE"),
                      QStringLiteral("GITA"), QString(), QString(), QString(), QString()};
        // The last pupil's name and id match the third row.
        in.lastPupilName = QStringLiteral("ROSSI ANNA");
        in.lastPupilId = QStringLiteral("40");
        PrintSettings settings;
        settings.layout = QStringLiteral("bollA4");
        settings.topMm = 5;
        settings.leftMm = 5;
        SlipReport slips(settings, in, &pupils, &driving);

        QList<int> underFirst, underSecond;
        const report::RunResult result = cutLines(slips, 5, &underFirst, &underSecond);
        QVERIFY2(result.completed, qPrintable(result.error));
        // Three pupils at two per sheet make two sheets.
        QCOMPARE(result.pages, 2);
        QVERIFY(underFirst[0] > 100);
        // Unlike orders, the second pupil on a full sheet also gets a line under it.
        QVERIFY(underSecond[0] > 100);
        // The third pupil alone on the second sheet, its cut line under it.
        QVERIFY(underFirst[1] > 100);
        QVERIFY(underFirst[1] < 900);
        QCOMPARE(underSecond[1], 0);
    }

    // One order, "in basso": the slip stands 102 mm lower.
    void a4LowerHalf()
    {
        // The same single order as elsewhere, with the lower-half option and its panel turned on.
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(1, QStringLiteral("10.00"))});
        MemoryTownLookup towns;
        PrintSettings settings;
        settings.layout = QStringLiteral("bollA4");
        settings.topMm = 5;
        settings.leftMm = 5;
        settings.positionPanelVisible = true;
        settings.lowerHalf = true;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("1")), &rows, &rows);
        const QList<PdfPage> pages = print(slips, QStringLiteral("a4lower"));
        QCOMPARE(pages.size(), 1);
        // The amount in figures stands at 5 + 102 = 107 mm plus the band's own 7.1 mm, instead of
        // 5 + 7.1.
        QVERIFY2(atLabel(pages.first(), QStringLiteral("10,00"), 5 + 81.8, 107 + 7.1, 4.5),
                 qPrintable(describe(pages.first())));
    }

    // A composition failure stops the run with its text.
    // What a margin may be, for the window and corvallo-pdf alike: a number of millimetres from
    // 0 to the layout's largest, with a decimal comma or point.
    void marginRule_data()
    {
        // "number" says whether millimetresFromText must parse the text, and "accepted" whether
        // the parsed value lies in the layout's range for that side. The rows put the largest top
        // at 129 for boll2, 111 for boll3 and 33 for A4, and the largest left at 7, 35 and 13.
        // "1E2" parses as 100, "1e309" cannot be held, and "-0,5" parses but is rejected.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("strip default") << "boll2" << true << "108" << true << true;
        QTest::newRow("zero") << "boll3" << true << "0" << true << true;
        QTest::newRow("two-section top at its largest") << "boll2" << true << "129" << true << true;
        QTest::newRow("two-section top past it") << "boll2" << true << "129,5" << true << false;
        QTest::newRow("three-section top at its largest") << "boll3" << true << "111" << true << true;
        QTest::newRow("three-section top past it") << "boll3" << true << "112" << true << false;
        QTest::newRow("typed -50") << "boll2" << true << "-50" << true << false;
        QTest::newRow("stored -99999") << "boll2" << true << "-99999" << true << false;
        QTest::newRow("below zero by a little") << "boll2" << false << "-0,5" << true << false;
        QTest::newRow("exponent") << "boll3" << true << "1E2" << true << true;
        QTest::newRow("A4 top at its largest") << "bollA4" << true << "33" << true << true;
        QTest::newRow("A4 top past it") << "bollA4" << true << "34" << true << false;
        QTest::newRow("A4 top that a strip accepts") << "bollA4" << true << "108" << true << false;
        QTest::newRow("two-section left at its largest") << "boll2" << false << "7" << true << true;
        QTest::newRow("two-section left past it") << "boll2" << false << "7,5" << true << false;
        QTest::newRow("three-section left at its largest") << "boll3" << false << "35" << true << true;
        QTest::newRow("A4 left at its largest, point") << "bollA4" << false << "13.0" << true << true;
        QTest::newRow("A4 left past it") << "bollA4" << false << "14" << true << false;
        QTest::newRow("stored 1e308") << "boll2" << false << "1e308" << true << false;
        QTest::newRow("too large to hold") << "boll2" << false << "1e309" << false << false;
        QTest::newRow("empty") << "boll2" << true << "" << false << false;
        QTest::newRow("two separators") << "boll2" << true << "1,2,3" << false << false;
        QTest::newRow("unit typed") << "boll2" << false << "12mm" << false << false;
        QTest::newRow("position letter is not part of it") << "boll2" << true << "C52" << false << false;
    }
    // Three checks: whether parsing succeeds; whether marginInRange agrees with the expected
    // answer; and, for every parsed number, whether marginRange's inclusive bounds give the same
    // answer, so the two functions cannot disagree.
    void marginRule()
    {
        QFETCH(QString, layout);
        QFETCH(bool, top);
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(bool, accepted);
        const std::optional<double> mm = millimetresFromText(text);
        QCOMPARE(bool(mm), number);
        const MarginSide side = top ? MarginSide::Top : MarginSide::Left;
        QCOMPARE(mm && marginInRange(layout, side, *mm), accepted);
        if (number) {
            const MarginRange range = marginRange(layout, side);
            QCOMPARE(accepted, *mm >= range.lowest && *mm <= range.highest);
        }
    }

    // The font sizes of the option: the ones the list offers, no other.
    void fontSizeRule_data()
    {
        // The rows set the accepted sizes between 6 and 10 points and reject 5, 11, 0, negative
        // sizes and 100000.
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("smallest") << 6 << true;
        QTest::newRow("standard") << 10 << true;
        QTest::newRow("below") << 5 << false;
        QTest::newRow("above") << 11 << false;
        QTest::newRow("stored 100000") << 100000 << false;
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -8 << false;
    }
    void fontSizeRule()
    {
        QFETCH(int, points);
        QFETCH(bool, accepted);
        // The check and the offered list must agree; the list holds the sizes as text, for example
        // "10".
        QCOMPARE(fontSizeInRange(points), accepted);
        QCOMPARE(fontSizes().contains(QString::number(points)), accepted);
    }

    // At the largest margins the rule accepts, every field of the slip is still on the sheet: the
    // same words print as at the layout's own margins.
    void slipOnTheSheetAtTheLargestMargins_data()
    {
        // Only A4 sets the lower half, which puts the single slip lowest on the sheet, where a
        // large top margin is most likely to push it off.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("lowerHalf");
        QTest::newRow("boll2") << "boll2" << false;
        QTest::newRow("boll3") << "boll3" << false;
        QTest::newRow("A4, single slip in the lower half") << "bollA4" << true;
    }
    void slipOnTheSheetAtTheLargestMargins()
    {
        QFETCH(QString, layout);
        QFETCH(bool, lowerHalf);
        data::Dataset rows;
        rows.setRows(kOrderColumns, {order(1, QStringLiteral("99999999.99"))});
        MemoryTownLookup towns;
        // Prints at the given margins with only the fields, and keeps just the words whose box
        // lies wholly inside the page rectangle, so a field pushed partly off the sheet drops out.
        const auto words = [&](double top, double left, const QString &name) {
            PrintSettings settings;
            settings.layout = layout;
            settings.topMm = top;
            settings.leftMm = left;
            settings.positionPanelVisible = lowerHalf;
            settings.lowerHalf = lowerHalf;
            settings.plainPaper = false; // the fields only, on the pre-printed form
            SlipReport slips(settings, orderInputs(&towns, QStringLiteral("1")), &rows, &rows);
            const QList<PdfPage> pages = print(slips, name + layout);
            QStringList texts;
            // Only what stands on the sheet.
            for (const PdfPage &page : pages)
                for (const PdfWord &word : page.words)
                    if (QRectF(QPointF(0, 0), page.size).contains(word.box))
                        texts << word.text;
            // Moving the margins can change the order in which words come back; sorting makes the
            // comparison depend only on which words are present.
            texts.sort();
            return texts;
        };
        const Margins own = defaultMargins(layout);
        const QStringList atOwn = words(own.top, own.left, QStringLiteral("own-"));
        // More than ten words guards against an empty print, which would make the two lists
        // trivially equal.
        QVERIFY(atOwn.size() > 10);
        // Both sides at their highest at once, the corner furthest from the sheet's origin.
        const QStringList atLargest = words(marginRange(layout, MarginSide::Top).highest,
                                            marginRange(layout, MarginSide::Left).highest,
                                            QStringLiteral("largest-"));
        QCOMPARE(atLargest, atOwn);
    }

    // The second order's amount is a QVariant holding no value. With default settings the export
    // must fail, name the ImportoPagato column in its error, and leave no PDF file at the path.
    void nullAmountStopsTheRun()
    {
        data::Dataset rows;
        QList<QVariantList> list = {order(1, QStringLiteral("10.00"))};
        QVariantList broken = order(2, QString());
        broken[1] = QVariant();
        list << broken;
        rows.setRows(kOrderColumns, list);
        MemoryTownLookup towns;
        PrintSettings settings;
        SlipReport slips(settings, orderInputs(&towns, QStringLiteral("2")), &rows, &rows);
        // This exports directly instead of calling print(), which would log the failure and return
        // no result to check.
        const report::RunResult result = slips.report().exportPdf(m_dir.filePath(QStringLiteral("broken.pdf")));
        QVERIFY(!result.completed);
        QVERIFY2(result.error.contains(QStringLiteral("ImportoPagato")), qPrintable(result.error));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("broken.pdf"))));
    }
};

// QTEST_MAIN creates the application and runs each private slot, feeding it the rows of its _data
// slot. The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
