/*
 * Builds the three printable slip layouts (two-section, three-section and A4) as constant plain
 * data from literal millimetre coordinates. Small helpers turn space-separated edge lists into
 * numbers, generate box names and make text-label specs. The make functions assemble each layout,
 * and boll2, boll3 and bollA4 build their layout on first call and hand out the same constant
 * object afterwards. SlipReport::build then walks these lists in order, turning each entry into a
 * band element.
 */
#include "slips/geometry.h"

namespace slips::geometry {

namespace {

QList<double> parse(const char *edges)
{
    QList<double> list;
    for (const QString &part : QString::fromLatin1(edges).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list << part.toDouble();
    return list;
}

// Ten digit boxes named prefix + 1..9 then prefix + last ("0" for accounts, "10" for amounts).
QStringList tenBoxes(const QString &prefix, const QString &last)
{
    QStringList names;
    // With prefix "lbl_imp1" and last "10" this gives lbl_imp11 to lbl_imp19, then lbl_imp110. The
    // tenth name is appended on its own because it does not follow the 1 to 9 count.
    for (int i = 1; i <= 9; ++i)
        names << prefix + QString::number(i);
    names << prefix + last;
    return names;
}

// Boxes prefix + from .. prefix + to.
QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList names;
    // Both ends are inclusive, so numbered("lbl_cred", 35, 68) gives 34 names. When from is
    // greater than to, the list is empty.
    for (int i = from; i <= to; ++i)
        names << prefix + QString::number(i);
    return names;
}

// The list is taken by value, so the caller's list is untouched and a changed copy is returned.
// index must lie inside the list. A second row of boxes can reuse the first row's edges with one
// box moved.
QList<double> except(QList<double> edges, int index, double value)
{
    edges[index] = value;
    return edges;
}

// Text labels: name, field, left, top, width, height, font from option, auto size, reason offset.
TextSpec text(const char *name, const char *field, double left, double top, double width,
              double height, bool font = false, bool autoSize = false)
{
    // reasonOffset stays 0 and isReason stays false, so SlipReport::build keeps the width given
    // here.
    return {name, field, left, top, width, height, font, autoSize, 0, false};
}

TextSpec reason(const char *name, double left, double top, double width, double height,
                int offset)
{
    // Reason labels always take the print option's font size and never size themselves to their
    // text. SlipReport::build computes their width as the reasonWidth setting plus this offset, in
    // design pixels converted to mm. For example, reasonWidth 300 with offset 126 gives 426
    // pixels.
    return {name, "reason", left, top, width, height, true, false, offset, true};
}

// The two-section strip has one account row and one amount row of ten boxes per section, plus
// character rows for payee, payer, street, postcode and town. The commas sit in the amount rows
// between euros and cents.
Layout makeBoll2()
{
    Layout l;
    l.bandHeight = 108.2;
    l.bandWidth = 210.1;
    l.commas = {{"qvirgola21", 114.6, 9.5, 1.3, 4.5}, {"qvirgola22", 280.5, 9.5, 1.3, 4.5}};
    l.texts = {
        text("lbl_lett1", "words", 28.6, 16.9, 98.7, 4.5),
        text("lbl_lett2", "words", 181.2, 16.4, 111.4, 4.5),
        text("lbl_creditore1", "payee", 7.7, 25.4, 117.7, 10.3, true),
        reason("lbl_causale1", 7.7, 38.6, 117.7, 10.1, 5),
        reason("lbl_causale2", 139.2, 38.6, 149.8, 10.1, 126),
        text("lbl_scuola1", "payer", 7.9, 53.2, 63.2, 9.8, true),
        text("lbl_via", "street", 20.6, 63.8, 49.5, 4.5, true),
        text("lbl_cap", "postcode", 20.9, 69.8, 11.1, 4.5, true, true),
        text("lbl_citta", "town", 18.0, 75.7, 12.2, 4.5, true, true),
    };
    // Each edge list must hold at least as many values as its row has names, because build reads
    // lefts.at(i) for every name. Here there are 34 edges for lbl_cred1 to lbl_cred34.
    const QList<double> payee = parse(
        "138.1 142.9 147.1 151.3 155.8 160.1 164.8 169.1 173.8 178.1 182.0 186.5 191.0 195.3 "
        "199.8 204.0 208.8 213.0 217.8 222.0 226.5 231.0 235.5 240.0 244.2 248.7 252.9 257.4 "
        "261.7 266.2 270.4 274.9 279.1 283.6");
    const QList<double> payer = parse(
        "186.5 191.3 195.5 200.0 204.3 209.0 213.3 218.0 222.2 226.7 231.2 235.7 240.2 244.5 "
        "249.0 253.2 257.7 261.9 266.4 270.7 274.9 279.4 283.9");
    // A field spread over two rows gives its second row a firstIndex equal to the first row's
    // length (34 for payee, 23 for payer). compose then fills lbl_cred35 with character 34 of the
    // text. build takes the field's box count as the largest firstIndex plus row length: 68 for
    // payee, 46 for payer.
    l.boxes = {
        {"account", tenBoxes("lbl_cc1", "0"), 9.3,
         parse("30.2 34.7 39.2 43.4 47.9 52.1 56.9 61.1 65.4 69.6"), 0},
        {"amount", tenBoxes("lbl_imp1", "10"), 9.3,
         parse("79.6 84.1 88.6 92.9 97.4 101.6 106.4 110.6 115.9 120.1"), 0},
        {"account", tenBoxes("lbl_cc2", "0"), 9.5,
         parse("163.8 168.3 172.8 177.0 181.5 185.7 190.5 194.7 199.0 203.2"), 0},
        {"amount", tenBoxes("lbl_imp2", "10"), 9.5,
         parse("245.8 250.3 254.8 259.0 263.5 267.8 272.5 276.8 282.0 286.3"), 0},
        {"payee", numbered("lbl_cred", 1, 34), 24.9, payee, 0},
        {"payee", numbered("lbl_cred", 35, 68), 29.9, except(payee, 1, 142.6), 34},
        {"payer", numbered("lbl_scu", 1, 23), 52.1, payer, 0},
        {"payer", numbered("lbl_scu", 24, 46), 57.1, except(except(payer, 0, 186.8), 20, 275.2), 23},
        {"street", numbered("lbl_ind", 1, 23), 65.4,
         parse("186.8 191.0 195.3 199.8 204.0 208.8 213.0 217.8 222.0 226.5 231.0 235.5 240.0 "
               "244.2 248.7 252.9 257.4 261.7 266.2 270.4 275.2 279.1 283.6"), 0},
        {"postcode", numbered("lbl_cap", 1, 5), 73.8, parse("186.5 191.0 195.3 199.8 204.0"), 0},
        {"town", numbered("lbl_citta", 1, 17), 73.8,
         parse("213.0 217.8 222.0 226.5 231.0 235.5 240.0 244.2 248.7 252.9 257.4 261.7 266.2 "
               "270.4 274.9 279.1 283.6"), 0},
    };
    return l;
}

// The three-section strip repeats the data labels with suffixes 0, 1 and 2. The two narrow
// sections take reason widths of the option minus 155 design pixels, and the wide one takes the
// option plus 127.
Layout makeBoll3()
{
    Layout l;
    l.bandHeight = 108.2;
    l.bandWidth = 210.1;
    l.commas = {{"qvirgola31", 57.4, 17.7, 1.3, 4.5},
                {"qvirgola32", 140.0, 17.7, 1.3, 4.5},
                {"qvirgola33", 315.1, 9.0, 1.3, 4.5}};
    l.texts = {
        text("lbl_lett0", "words", 12.7, 24.3, 68.0, 4.5),
        text("lbl_lett1", "words", 95.0, 24.3, 68.0, 4.5),
        text("lbl_lett2", "words", 215.6, 16.1, 109.0, 4.5),
        text("lbl_creditore0", "payee", 14.6, 28.8, 65.1, 4.5, true),
        text("lbl_creditore1", "payee", 96.8, 29.1, 65.1, 4.5, true),
        reason("lbl_causale0", 2.4, 37.3, 75.4, 10.1, -155),
        reason("lbl_causale1", 84.4, 37.6, 75.4, 10.1, -155),
        reason("lbl_causale2", 172.5, 37.0, 150.0, 10.1, 127),
        text("lbl_scuola0", "payer", 14.6, 84.1, 65.1, 4.5, true),
        text("lbl_scuola1", "payer", 96.8, 84.1, 65.1, 4.5, true),
        text("lbl_via0", "street", 14.8, 89.2, 64.6, 4.5, true),
        text("lbl_via", "street", 97.1, 89.2, 64.6, 4.5, true),
        text("lbl_cap0", "postcode", 6.3, 94.2, 13.0, 4.5, true, true),
        text("lbl_cap", "postcode", 88.6, 94.2, 11.1, 4.5, true, true),
        text("lbl_citta0", "town", 33.9, 94.2, 45.8, 4.5, true),
        text("lbl_citta", "town", 116.2, 94.2, 45.8, 4.5, true),
    };
    // These edges are shared by two rows as with boll2. The second payer row changes boxes 0 and
    // 20.
    const QList<double> payee = parse(
        "172.0 176.7 181.0 185.2 189.7 193.9 198.7 202.9 207.7 211.9 215.9 220.4 224.9 229.1 "
        "233.6 237.9 242.6 246.9 251.4 255.6 260.1 264.6 269.1 273.6 277.8 282.0 286.3 290.8 "
        "295.0 299.5 303.7 308.2 312.5 317.0");
    const QList<double> payer = parse(
        "220.7 225.4 229.7 234.2 238.4 243.2 247.4 252.1 256.4 260.9 265.4 269.9 274.4 278.6 "
        "283.1 287.3 291.8 296.1 300.6 304.8 309.0 313.5 318.0");
    // Every account and amount row has ten boxes and firstIndex 0. compose indexes digit boxes by
    // position alone, so each section's row shows the same right-aligned digits.
    l.boxes = {
        {"account", tenBoxes("lbl_cc0", "0"), 9.0,
         parse("22.5 27.0 31.5 35.7 40.2 44.5 49.2 53.4 57.7 61.9"), 0},
        {"amount", tenBoxes("lbl_imp0", "10"), 17.5,
         parse("22.5 27.0 31.5 35.7 40.2 44.5 49.2 53.4 58.7 63.0"), 0},
        {"account", tenBoxes("lbl_cc1", "0"), 9.0,
         parse("105.0 109.5 114.0 118.3 122.8 127.0 131.8 136.0 140.2 144.5"), 0},
        {"amount", tenBoxes("lbl_imp1", "10"), 17.5,
         parse("105.0 109.5 114.0 118.3 122.8 127.0 131.8 136.0 141.3 145.5"), 0},
        {"account", tenBoxes("lbl_cc2", "0"), 9.0,
         parse("198.2 202.7 207.2 211.4 215.9 220.1 224.9 229.1 233.4 237.6"), 0},
        {"amount", tenBoxes("lbl_imp2", "10"), 9.0,
         parse("280.5 285.0 289.5 293.7 298.2 302.4 307.2 311.4 316.7 320.9"), 0},
        {"payee", numbered("lbl_cred", 1, 34), 24.3, payee, 0},
        {"payee", numbered("lbl_cred", 35, 68), 29.4, except(payee, 1, 176.5), 34},
        {"payer", numbered("lbl_scu", 1, 23), 52.1, payer, 0},
        {"payer", numbered("lbl_scu", 24, 46), 57.1, except(except(payer, 0, 220.9), 20, 309.3), 23},
        {"street", numbered("lbl_ind", 1, 23), 65.4,
         parse("220.9 225.2 229.4 233.9 238.1 242.9 247.1 251.9 256.1 260.6 265.1 269.6 274.1 "
               "278.3 282.8 287.1 291.6 295.8 300.3 304.5 309.3 313.3 317.8"), 0},
        {"postcode", numbered("lbl_cap", 1, 5), 73.8, parse("220.7 225.2 229.4 233.9 238.1"), 0},
        {"town", numbered("lbl_citta", 1, 17), 73.8,
         parse("247.1 251.9 256.1 260.6 265.1 269.6 274.1 278.3 282.8 287.1 291.6 295.8 300.3 "
               "304.5 309.0 313.3 317.8"), 0},
    };
    return l;
}

// The A4 sheet has no one-character boxes or commas: account and amount are auto-sized text
// labels. On plain paper the form itself (lines, outlines, printed captions and pictures) is drawn
// as well.
A4Layout makeBollA4()
{
    A4Layout l;
    l.bandHeight = 101.3;
    l.bandWidth = 297.1;
    // Labels ending in "a42" belong to the right-hand section. sectionRight in layouts.cpp limits
    // how far an auto-sized label may grow, using the end of the "words" label of its section.
    l.texts = {
        text("lbl_impa4", "amount", 81.8, 7.1, 14.8, 4.5, false, true),
        text("lbl_impa42", "amount", 245.8, 7.4, 16.7, 4.5, false, true),
        text("lbl_cca4", "account", 34.1, 8.2, 13.0, 4.5, false, true),
        text("lbl_cca42", "account", 161.1, 8.2, 14.8, 4.5, false, true),
        text("lbl_letta4", "words", 37.8, 13.8, 89.4, 4.5),
        text("lbl_letta42", "words", 186.0, 13.8, 97.4, 4.5),
        text("lbl_creditorea4", "payee", 9.8, 21.4, 117.2, 10.1, true),
        text("lbl_creditorea42", "payee", 137.1, 22.0, 146.8, 9.8, true),
        reason("lbl_causalea4", 10.3, 34.7, 116.4, 9.8, 0),
        reason("lbl_causalea42", 138.1, 34.7, 145.5, 9.8, 110),
        text("lbl_scuolaa4", "payer", 10.6, 48.4, 63.0, 9.0, true),
        text("lbl_scuolaa42", "payer", 186.5, 49.5, 97.1, 9.0, true),
        text("lbl_viaa4", "street", 24.1, 59.0, 49.5, 4.5, true),
        text("lbl_viaa42", "street", 186.5, 62.4, 96.8, 4.5, true),
        text("lbl_capa4", "postcode", 24.3, 64.0, 14.8, 4.5, true, true),
        text("lbl_cittaa4", "town", 24.3, 68.8, 49.2, 4.5, true),
        text("lbl_capa42", "postcode", 186.5, 70.4, 16.7, 4.5, true, true),
        text("lbl_cittaa42", "town", 213.8, 70.4, 69.6, 4.5, true),
    };
    // For a vertical line, length runs downward from (left, top); otherwise it runs to the right.
    // penOf maps each Stroke to the report's pen width, colour or style.
    l.lines = {
        {"separatore", 0.0, 0.3, 297.1, false, Stroke::Dotted},
        {"q1", 0.0, 0.8, 297.1, false, Stroke::Thick},
        {"q8", 0.0, 5.3, 297.1, false, Stroke::Thick},
        {"q34", 129.9, 1.3, 83.3, true, Stroke::Dotted},
        {"q56", 130.2, 84.1, 167.0, false, Stroke::Thin},
        {"q35", 81.5, 12.4, 45.8, false, Stroke::Grey},
        {"q55", 246.1, 12.4, 37.6, false, Stroke::Grey},
        {"q36", 36.2, 18.3, 91.5, false, Stroke::Grey},
        {"q54", 185.7, 18.8, 98.2, false, Stroke::Grey},
        {"q27", 8.7, 57.7, 65.4, false, Stroke::Grey},
        {"q28", 8.7, 63.2, 65.4, false, Stroke::Grey},
        {"q29", 8.7, 68.3, 65.4, false, Stroke::Grey},
        {"q37", 186.5, 59.0, 97.1, false, Stroke::Grey},
        {"q38", 186.5, 66.7, 97.1, false, Stroke::Grey},
        {"q39", 186.5, 75.4, 24.6, false, Stroke::Grey},
        {"q40", 213.8, 75.4, 69.8, false, Stroke::Grey},
    };
    // build draws each rectangle with the Thick stroke; the spec carries no stroke of its own.
    l.rects = {
        {"q22", 8.5, 33.1, 119.3, 11.9},
        {"q23", 135.5, 33.1, 149.0, 11.9},
        {"q25", 8.5, 46.6, 65.9, 27.3},
    };
    // Families the system may lack are swapped by availableFamily when the labels are built:
    // Miriam Transparent becomes Liberation Mono, and Verdana becomes DejaVu Sans.
    const QString arial = QStringLiteral("Arial");
    const QString miriam = QStringLiteral("Miriam Transparent");
    // The notice contains a non-ASCII letter, so it is decoded as UTF-8. fromLatin1 would misread
    // its bytes.
    const QString notice = QString::fromUtf8(kA4FormNotice);
    // Entries ending in width and height (q31, q32) become wrapped blocks of that size. All others
    // leave both at 0 and are printed as one auto-sized line.
    l.formTexts = {
        {"q2", 9.8, 1.6, QStringLiteral("CONTI CORRENTI POSTALI - Ricevuta di versamento -"), arial, 8, false},
        {"q3", 110.3, 1.3, QStringLiteral("Banco"), arial, 8, false},
        {"q4", 118.5, 1.3, QStringLiteral("Posta"), arial, 8, true},
        {"q5", 136.0, 1.6, QStringLiteral("CONTI CORRENTI POSTALI - Ricevuta di Accredito -"), arial, 8, false},
        {"q6", 270.4, 1.3, QStringLiteral("Banco"), arial, 8, false},
        {"q7", 278.6, 1.3, QStringLiteral("Posta"), arial, 8, true},
        {"q10", 18.8, 8.7, QStringLiteral("sul C/C n."), arial, 8, false},
        {"q11", 70.9, 8.7, QStringLiteral("di Euro"), arial, 8, false},
        {"q13", 145.8, 8.7, QStringLiteral("sul C/C n."), arial, 8, false},
        {"q14", 235.5, 8.5, QStringLiteral("di Euro"), arial, 8, false},
        {"q16", 136.8, 14.0, QStringLiteral("TD   123"), miriam, 10, true},
        {"q15", 9.5, 14.8, QStringLiteral("IMPORTO IN LETTERE"), arial, 7, true},
        {"q17", 157.7, 14.8, QStringLiteral("IMPORTO IN LETTERE"), arial, 7, true},
        {"q18", 9.5, 18.3, QStringLiteral("INTESTATO A"), arial, 7, true},
        {"q19", 136.5, 19.1, QStringLiteral("INTESTATO A"), arial, 7, true},
        {"q20", 9.5, 31.8, QStringLiteral("CAUSALE"), arial, 7, true},
        {"q21", 136.5, 31.8, QStringLiteral("CAUSALE"), arial, 7, true},
        {"q24", 9.5, 45.0, QStringLiteral("ESEGUITO DA"), arial, 7, true},
        {"q26", 186.5, 46.6, QStringLiteral("ESEGUITO DA"), arial, 7, true},
        {"q48", 9.5, 58.2, QStringLiteral("VIA - PIAZZA"), arial, 6, true},
        {"q49", 9.5, 63.8, QStringLiteral("CAP"), arial, 6, true},
        {"q50", 9.5, 68.8, QStringLiteral("LOCALITA'"), arial, 6, true},
        {"q51", 186.8, 59.5, QStringLiteral("VIA - PIAZZA"), arial, 6, true},
        {"q52", 186.8, 67.2, QStringLiteral("CAP"), arial, 6, true},
        {"q53", 213.5, 67.2, QStringLiteral("LOCALITA'"), arial, 6, true},
        {"q30", 36.0, 74.3, QStringLiteral("AVVERTENZE"), arial, 6, true},
        {"q31", 9.3, 76.7, notice, arial, 5, true, 65.9, 14.6},
        {"q33", 89.7, 78.1, QStringLiteral("BOLLO DELL'UFFICIO POSTALE"), arial, 5, true},
        {"q41", 143.9, 78.1, QStringLiteral("BOLLO DELL'UFFICIO POSTALE"), arial, 5, true},
        {"q43", 205.3, 78.1,
         QStringLiteral("I M P O R T A N T E :   N O N   S C R I V E R E   N E L L A   Z O N A   "
                        "S O T T O S T A N T E "),
         QStringLiteral("Verdana"), 4, true},
        {"q42", 148.4, 81.0, QStringLiteral("codice bancoposta"), arial, 5, true},
        {"q44", 216.7, 81.0, QStringLiteral("importo in euro"), arial, 5, true},
        {"q45", 252.7, 81.0, QStringLiteral("numero conto"), arial, 5, true},
        {"q46", 272.8, 81.0, QStringLiteral("tipo documento"), arial, 5, true},
        {"q32", 32.8, 90.2,
         QStringLiteral("IMPORTANTE: NON SCRIVERE SUL RETRO DELLA RICEVUTA DI ACCREDITO"), arial, 8,
         true, 62.7, 8.2},
        {"q47", 276.2, 90.2, QStringLiteral("123>"), miriam, 11, false},
    };
    // formPicture renders these at 20 pixels per millimetre. q9, at 6.9 by 6.6 mm, becomes a 138
    // by 132 pixel image.
    l.pictures = {
        {"q9", 9.8, 7.1, 6.9, 6.6, FormPictureKind::EuroSign},
        {"q12", 136.8, 7.1, 6.9, 6.6, FormPictureKind::EuroSign},
        {"q57", 3.2, 21.2, 3.7, 50.5, FormPictureKind::LeftEdgeText},
        {"q58", 285.2, 40.0, 2.6, 33.3, FormPictureKind::RightEdgeText},
    };
    // Kept apart from lines because build adds it disabled and switches it for each slip from
    // m_sheet.lineaFondo(), whereas the form lines follow only the plain-paper setting.
    l.bottomCut = {"linea_fondo", 0.0, 101.6, 297.1, false, Stroke::Dotted};
    return l;
}

} // namespace

const Layout &boll2()
{
    // A function-local static is initialised once, on the first call, even if several threads call
    // at the same time. The returned reference stays valid until the program ends.
    static const Layout layout = makeBoll2();
    return layout;
}

const Layout &boll3()
{
    // Built once on first use, like boll2.
    static const Layout layout = makeBoll3();
    return layout;
}

const A4Layout &bollA4()
{
    // Built once on first use. The form pictures are rendered here, not on each print.
    static const A4Layout layout = makeBollA4();
    return layout;
}

} // namespace slips::geometry
