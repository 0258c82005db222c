// Amount texts of a slip: words, digit boxes, the A4 figure and the typed amount.
#include "slips/amounts.h"

#include <QtTest>

namespace {

// "  12345" style: one character per box, a blank for an empty box; easier to read in a table.
QString joined(const QStringList &boxes)
{
    // Builds one character per box so a whole row can be compared against a single string; a box
    // holding more than one character returns a marker text instead, which makes the comparison
    // fail and shows the offending size in the message. An empty box and a box holding a space
    // both become a blank, so the two are not told apart here.
    QString text;
    for (const QString &box : boxes) {
        if (box.size() > 1)
            return QStringLiteral("<box of %1 characters>").arg(box.size());
        text += box.isEmpty() ? QStringLiteral(" ") : box;
    }
    return text;
}

} // namespace

// Each private slot is a test function run by QtTest, and every slot named with a _data suffix
// supplies the named rows that the slot of the same name reads through QFETCH.
class TestAmounts : public QObject
{
    Q_OBJECT
private slots:
    void centsText_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // Cents are written as a plain decimal integer with no padding, no separator and no comma,
        // so 12345 stays "12345" rather than "123,45"; the comma only appears in the A4 figure
        // further down.
        QTest::newRow("ordinary amount") << qint64(12345) << "12345";
        QTest::newRow("below ten cents has no leading zero") << qint64(5) << "5";
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("thousand euros without separator") << qint64(100000) << "100000";
        // The sign is kept as it is, so -5 gives "-5" and is not turned into a positive amount or
        // an empty text.
        QTest::newRow("negative keeps its sign") << qint64(-5) << "-5";
    }
    void centsText()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(slips::testo_centesimi(cents), text);
    }

    void numberInWords_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::addColumn<QString>("words");
        // Zero gives no words at all; the word "zero" is supplied by euro_in_lettere for
        // unreadable input, not by this function.
        QTest::newRow("zero is empty") << 0u << "";
        QTest::newRow("1") << 1u << "uno";
        QTest::newRow("8") << 8u << "otto";
        QTest::newRow("20 is a unit, not tens") << 20u << "venti";
        QTest::newRow("21 drops the vowel") << 21u << "ventuno";
        QTest::newRow("23 no accent") << 23u << "ventitre";
        QTest::newRow("28 drops the vowel") << 28u << "ventotto";
        QTest::newRow("38 drops the vowel") << 38u << "trentotto";
        QTest::newRow("41") << 41u << "quarantuno";
        QTest::newRow("99") << 99u << "novantanove";
        QTest::newRow("100") << 100u << "cento";
        // Rows in this group separate the elided vowel of the tens before "uno" and "otto"
        // (ventuno, trentotto) from the hundreds, which keep theirs (centouno, centoottanta).
        QTest::newRow("101 hundreds keep the vowel") << 101u << "centouno";
        QTest::newRow("108 hundreds keep the vowel") << 108u << "centootto";
        QTest::newRow("118 teen after hundreds") << 118u << "centodiciotto";
        QTest::newRow("121") << 121u << "centoventuno";
        QTest::newRow("180 hundreds keep the vowel") << 180u << "centoottanta";
        QTest::newRow("1000") << 1000u << "mille";
        QTest::newRow("1001") << 1001u << "milleuno";
        QTest::newRow("1100") << 1100u << "millecento";
        QTest::newRow("2000 mila") << 2000u << "duemila";
        QTest::newRow("21000") << 21000u << "ventunomila";
        QTest::newRow("28000") << 28000u << "ventottomila";
        QTest::newRow("101000") << 101000u << "centounomila";
        QTest::newRow("123456") << 123456u << "centoventitremilaquattrocentocinquantasei";
        // One million and one billion take the "un" form and the singular, while two or more take
        // the plural: unmilione against duemilioni, unmiliardo against duemiliardi.
        QTest::newRow("1000000") << 1000000u << "unmilione";
        QTest::newRow("1000001") << 1000001u << "unmilioneuno";
        QTest::newRow("2500000") << 2500000u << "duemilionicinquecentomila";
        QTest::newRow("21000000") << 21000000u << "ventunomilioni";
        QTest::newRow("1000000000") << 1000000000u << "unmiliardo";
        QTest::newRow("2000000000") << 2000000000u << "duemiliardi";
        // 2099999999 is the upper edge of the words: it still reads in full, while 2100000000 in
        // the next row already gives an empty text.
        QTest::newRow("2099999999 last with words")
            << 2099999999u
            << "duemiliardinovantanovemilioninovecentonovantanovemilanovecentonovantanove";
        QTest::newRow("2100000000 is empty") << 2100000000u << "";
        // quint32(-5) wraps to 4294967291, which lies above the 2099999999 limit, so it ends in
        // the same empty text as any other number that is too large.
        QTest::newRow("negative as unsigned is empty") << quint32(-5) << "";
    }
    void numberInWords()
    {
        QFETCH(quint32, n);
        QFETCH(QString, words);
        QCOMPARE(slips::numero_in_lettere(n), words);
    }

    void euroInWords_data()
    {
        QTest::addColumn<QString>("euros");
        QTest::addColumn<QString>("words");
        QTest::newRow("whole number") << "123"
                                      << "centoventitre";
        // The euro text is read as a whole integer: leading zeros and a plus sign are accepted,
        // while any blank, letter, comma, lone sign or value above the 32-bit signed range makes
        // the result the word "zero".
        QTest::newRow("leading zeros are a number") << "007"
                                                    << "sette";
        QTest::newRow("plus sign accepted") << "+5"
                                            << "cinque";
        QTest::newRow("empty text is zero") << ""
                                            << "zero";
        // "0" itself parses correctly, so its words are the empty text from numero_in_lettere,
        // unlike the unreadable rows, which give "zero".
        QTest::newRow("zero itself has no words") << "0"
                                                  << "";
        QTest::newRow("lone sign is zero") << "-"
                                           << "zero";
        QTest::newRow("letters are zero") << "12a"
                                          << "zero";
        QTest::newRow("blank is zero") << " 12"
                                       << "zero";
        QTest::newRow("decimal separator is zero") << "1,5"
                                                   << "zero";
        QTest::newRow("beyond 32 bits is zero") << "2147483648"
                                                << "zero";
        // 2147483647 parses but lies above 2099999999, so it yields empty words rather than
        // "zero"; one more, 2147483648, no longer parses and gives "zero".
        QTest::newRow("largest 32-bit value is beyond words") << "2147483647"
                                                              << "";
        // A negative number parses, so it gives empty words rather than "zero".
        QTest::newRow("negative gives empty words") << "-5"
                                                    << "";
    }
    void euroInWords()
    {
        QFETCH(QString, euros);
        QFETCH(QString, words);
        QCOMPARE(slips::euro_in_lettere(euros), words);
    }

    void amountInWords_data()
    {
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("words");
        // The cents text is split into euros and the last two digits, joined by a slash; when
        // there are no euro digits, as in "0" and "50", the euro part reads "zero", and a lone
        // digit is padded, so "5" becomes "zero/05".
        QTest::newRow("zero") << "0"
                              << "zero/00";
        QTest::newRow("one digit gets a zero before it") << "5"
                                                         << "zero/05";
        QTest::newRow("below one euro the empty euros read zero") << "50"
                                                                  << "zero/50";
        QTest::newRow("one euro") << "100"
                                  << "uno/00";
        QTest::newRow("21 euros") << "2100"
                                  << "ventuno/00";
        QTest::newRow("euros and cents") << "12345"
                                         << "centoventitre/45";
        QTest::newRow("million and one cent") << "100000001"
                                              << "unmilione/01";
        QTest::newRow("order of 1 234,50") << "123450"
                                           << "milleduecentotrentaquattro/50";
        // 210000000000 cents give the euro part 2100000000, which parses but lies beyond the
        // words, so only "/00" is left.
        QTest::newRow("2 100 000 000 euros: empty words") << "210000000000"
                                                          << "/00";
        // -500 cents split into euros "-5" and cents "00"; the negative euro part has empty words,
        // as in euroInWords.
        QTest::newRow("negative amount: empty words") << "-500"
                                                      << "/00";
        // 999999999999 cents give the euro part 9999999999, which no longer fits in 32 bits and so
        // reads "zero", while the cents still read 99.
        QTest::newRow("euros beyond 32 bits read zero") << "999999999999"
                                                        << "zero/99";
    }
    void amountInWords()
    {
        QFETCH(QString, cents);
        QFETCH(QString, words);
        QCOMPARE(slips::importo_in_lettere(cents), words);
    }

    void amountBoxes_data()
    {
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("boxes"); // ten characters, blank for an empty box
        // The digits are right-aligned in ten boxes, and amounts below one euro are first padded
        // to three digits, so 5 fills boxes 8 to 10 with "005".
        QTest::newRow("12345 in boxes 6 to 10") << "12345"
                                                << "     12345";
        QTest::newRow("5 cents as 005") << "5"
                                        << "       005";
        QTest::newRow("50 cents as 050") << "50"
                                         << "       050";
        QTest::newRow("zero as 000") << "0"
                                     << "       000";
        QTest::newRow("1 234,50 in boxes 5 to 10") << "123450"
                                                   << "    123450";
        QTest::newRow("exactly ten digits") << "1234567890"
                                            << "1234567890";
        // Twelve digits keep only their last ten, so the first two, "12", are dropped;
        // amountFitsTheBoxes and amountsBeyondTheBoxes cover how such amounts are refused when
        // they are typed.
        QTest::newRow("longer text keeps its last ten") << "123456789012"
                                                        << "3456789012";
        // An empty text is not padded to "000": every box stays empty.
        QTest::newRow("no amount: all boxes empty") << ""
                                                    << "          ";
    }
    void amountBoxes()
    {
        QFETCH(QString, cents);
        QFETCH(QString, boxes);
        const QStringList result = slips::caselle_importo(cents);
        // The size is checked before joining because joined would give a shorter string for a
        // shorter list, and that mismatch would be harder to read.
        QCOMPARE(result.size(), 10);
        QCOMPARE(joined(result), boxes);
    }

    void boxesFromRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("boxes");
        // Text is right-aligned into k boxes, blanks fill the left, and the characters are copied
        // as they are, with no padding zeros and no filtering.
        QTest::newRow("account without leading zeros") << "1234" << 10 << "      1234";
        // Twelve characters in ten boxes lose their first two, here the leading "00".
        QTest::newRow("account of 12 characters loses the first two")
            << "000012345679" << 10 << "0012345679";
        QTest::newRow("account characters used as they are") << "CC12AB34" << 10 << "  CC12AB34";
        QTest::newRow("empty text") << "" << 10 << "          ";
        // With k = 3 only the last three characters, "345", are kept, so the box count comes from
        // the argument and not from a fixed ten.
        QTest::newRow("other box count") << "12345" << 3 << "345";
    }
    void boxesFromRight()
    {
        QFETCH(QString, text);
        QFETCH(int, k);
        QFETCH(QString, boxes);
        const QStringList result = slips::caselle_da_destra(text, k);
        QCOMPARE(result.size(), k);
        QCOMPARE(joined(result), boxes);
    }

    void boxesFromLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("boxes");
        // From the left the text fills the first boxes and the leftover boxes on the right stay
        // empty; a longer text is cut after k characters.
        QTest::newRow("short text leaves the right boxes empty") << "ROMA" << 6 << "ROMA  ";
        QTest::newRow("longer text is cut after k") << "00185 ROMA" << 5 << "00185";
        QTest::newRow("blanks keep their boxes") << "A B" << 4 << "A B ";
        QTest::newRow("empty text") << "" << 3 << "   ";
        // The accented letter must fill a single box; joined would report a box of two characters
        // if it were split.
        QTest::newRow("accented letter in one box") << "Agliè" << 5 << "Agliè";
    }
    void boxesFromLeft()
    {
        QFETCH(QString, text);
        QFETCH(int, k);
        QFETCH(QString, boxes);
        const QStringList result = slips::caselle_da_sinistra(text, k);
        QCOMPARE(result.size(), k);
        QCOMPARE(joined(result), boxes);
    }

    // Box 35 of the payee is its 35th character: the row continues on the second line.
    void payeeBoxesContinueOnSecondLine()
    {
        // The payee is 84 characters long: "FORNITORE ALFA - ROMA " takes 22 (index 20 is the last
        // "A" of ROMA and 21 is the blank), followed by 62 letters and digits, so 68 boxes cut it
        // off.
        const QString payee = QStringLiteral("FORNITORE ALFA - ROMA ") +
                              QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QStringList boxes = slips::caselle_da_sinistra(payee, 68);
        QCOMPARE(boxes.at(0), QStringLiteral("F"));
        QCOMPARE(boxes.at(20), QStringLiteral("A"));
        QCOMPARE(boxes.at(21), QStringLiteral(" "));
        // Boxes 34 and 67 are compared with the payee's own characters at the same index, showing
        // that the row is not split or restarted after box 34 and that the last of the 68 boxes is
        // filled.
        QCOMPARE(boxes.at(34), QString(payee.at(34)));
        QCOMPARE(boxes.at(67), QString(payee.at(67)));
    }

    void a4Figure_data()
    {
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("figure");
        // The figure puts a comma before the last two digits and pads below one euro, so "5"
        // becomes "0,05".
        QTest::newRow("euros and cents") << "12345"
                                         << "123,45";
        QTest::newRow("below one euro gets a zero") << "50"
                                                    << "0,50";
        QTest::newRow("one digit") << "5"
                                   << "0,05";
        QTest::newRow("zero") << "0"
                              << "0,00";
        QTest::newRow("no thousands separator") << "100000"
                                                << "1000,00";
        QTest::newRow("1 234,50 whole") << "123450"
                                        << "1234,50";
        // Unlike the ten boxes, the figure keeps every digit, so 12 digits give "1234567890,12".
        QTest::newRow("longer than the boxes keeps every digit") << "123456789012"
                                                                 << "1234567890,12";
        // No amount gives an empty figure rather than "0,00".
        QTest::newRow("no amount") << ""
                                   << "";
    }
    void a4Figure()
    {
        QFETCH(QString, cents);
        QFETCH(QString, figure);
        QCOMPARE(slips::importo_a4(cents), figure);
    }

    void typedAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QVariant>("cents"); // invalid QVariant: no amount
        // An empty field counts as valid with no amount; invalid input also has no amount, so
        // valid and cents together separate the two cases.
        QTest::newRow("empty field: no amount") << "" << true << QVariant();
        QTest::newRow("decimal comma") << "1234,50" << true << QVariant("123450");
        QTest::newRow("one decimal is tenths") << "0,5" << true << QVariant("50");
        QTest::newRow("whole euros") << "12" << true << QVariant("1200");
        // 1,555 euros are 155.5 cents, which round half up to 156; 1,554 are 155.4 and give 155.
        QTest::newRow("third decimal rounds half up") << "1,555" << true << QVariant("156");
        QTest::newRow("third decimal below half") << "1,554" << true << QVariant("155");
        // Rounding goes away from zero, so -155.5 cents become -156 and not -155.
        QTest::newRow("negative rounds away from zero") << "-1,555" << true << QVariant("-156");
        QTest::newRow("five cents") << "0,05" << true << QVariant("5");
        QTest::newRow("zero") << "0" << true << QVariant("0");
        // 1,5E2 reads as 150 euros, so the cents are 15000.
        QTest::newRow("exponent the field allows") << "1,5E2" << true << QVariant("15000");
        // Only the comma is a decimal separator, so "1234.50" and "1.234,50" are both refused.
        QTest::newRow("point is not the separator") << "1234.50" << false << QVariant();
        QTest::newRow("thousands point is not accepted") << "1.234,50" << false << QVariant();
        QTest::newRow("letters") << "dieci" << false << QVariant();
        QTest::newRow("lone sign") << "-" << false << QVariant();
        QTest::newRow("blanks only") << "  " << false << QVariant();
        QTest::newRow("two commas") << "1,2,3" << false << QVariant();
    }
    void typedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QVariant, cents);
        const slips::ImportoDigitato result = slips::testo_centesimi_digitato(typed);
        QCOMPARE(result.ok(), valid);
        // The presence of cents is compared on its own before the value, so an amount that is
        // missing where one is expected fails here rather than when it is dereferenced.
        QCOMPARE(result.centesimi.has_value(), cents.isValid());
        if (result.centesimi)
            QCOMPARE(*result.centesimi, cents.toString());
        if (!valid)
            QVERIFY2(result.errore.contains(typed), qPrintable(result.errore));
    }

    // Ten boxes hold 99999999,99 at most: a larger amount is refused rather than printed with
    // its leading digits lost (and, past 21 million euros in cents, with "zero" in words).
    void amountsBeyondTheBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fits");
        // 99999999,99 euros are 9999999999 cents, ten digits that fill every box exactly; one more
        // cent needs eleven digits.
        QTest::newRow("largest that fits") << "99999999,99" << true;
        QTest::newRow("one cent more") << "100000000,00" << false;
        // 3000000000,00 gives 300000000000 cents, whose euro part would read "zero" in words, so
        // the amount must be refused before it reaches the slip.
        QTest::newRow("3000000000,00 is not zero/00") << "3000000000,00" << false;
        QTest::newRow("twelve digits of euros") << "123456789012,34" << false;
        // 1234567890123456789,00 euros are about 1.2 × 10^20 cents, more than a qint64 can hold,
        // and must still be refused with a message rather than wrapping.
        QTest::newRow("more digits than a number of cents holds")
            << "1234567890123456789,00" << false;
        QTest::newRow("twenty digits") << "12345678901234567890" << false;
    }
    void amountsBeyondTheBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fits);
        const slips::ImportoDigitato result = slips::testo_centesimi_digitato(typed);
        QCOMPARE(result.ok(), fits);
        if (fits) {
            // The only row that fits is checked by filling the boxes, and every one of the ten
            // must hold a 9.
            QCOMPARE(slips::caselle_importo(*result.centesimi).join(QString()), QStringLiteral("9999999999"));
            return;
        }
        // A refused amount carries no cents, so nothing can be printed from it by mistake.
        QVERIFY(!result.centesimi);
        // The message must contain the typed text, the 99999999,99 limit and the phrase "non entra
        // nelle caselle".
        QVERIFY2(result.errore.contains(typed) && result.errore.contains(QStringLiteral("99999999,99"))
                     && result.errore.contains(QStringLiteral("non entra nelle caselle")),
                 qPrintable(result.errore));
    }

    void amountFitsTheBoxes_data()
    {
        QTest::addColumn<QString>("cents");
        QTest::addColumn<bool>("fits");
        // An empty amount fits, because the boxes simply stay empty.
        QTest::newRow("no amount") << "" << true;
        QTest::newRow("five cents, padded to three") << "5" << true;
        // The limit is the digit count of the cents text: ten digits fit and eleven do not,
        // whatever their value.
        QTest::newRow("ten digits") << "9999999999" << true;
        QTest::newRow("eleven digits") << "10000000000" << false;
        QTest::newRow("twelve digits") << "300000000000" << false;
    }
    void amountFitsTheBoxes()
    {
        QFETCH(QString, cents);
        QFETCH(bool, fits);
        QCOMPARE(slips::importo_nelle_caselle(cents), fits);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication without a GUI, and the moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAmounts)
#include "tst_amounts.moc"
