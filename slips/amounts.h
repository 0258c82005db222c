#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Amount texts of a slip. An amount travels as its cents text: the whole number of cents written
// in decimal digits with a leading "-" when negative, never with a separator inside it. Every
// printed form of the amount (digit boxes, words, the A4 figure) is made from that text.
namespace slips {

// The cents text of a whole number of cents: 12345 -> "12345", 5 -> "5", -5 -> "-5".
QString testo_centesimi(qint64 cents);

// Italian words of n, joined without blanks and without accents (23 -> "ventitre"); the empty
// text for 0 and for every n from 2 100 000 000 on.
QString numero_in_lettere(quint32 n);

// Words of the euros part of a cents text; "zero" when it is not a signed 32-bit whole number
// (the empty text included). A negative value reaches numero_in_lettere as its unsigned
// 32-bit value and so gives the empty text.
QString euro_in_lettere(const QString &e);

// The amount in words as printed: euros in words, "/", the two cents digits
// ("12345" -> "centoventitre/45", "5" -> "zero/05").
QString importo_in_lettere(const QString &centsText);

// k one-character texts filled from the right: the last character of t goes into the last box;
// boxes left of the text stay empty and a longer text loses its leading characters.
QStringList caselle_da_destra(const QString &t, int k);

// At least three digits for a non-empty amount ("5" -> "005", "50" -> "050"), so that the boxes
// always show euros and two cents; the empty text stays empty.
QString zeri_iniziali(const QString &centsText);

// The ten amount boxes of a slip: the leading-zero rule, then caselle_da_destra with k = 10.
QStringList caselle_importo(const QString &centsText);

// Boxes of the amount on the two- and three-section slips: euros and cents up to 99999999,99.
constexpr int kCaselleImporto = 10;

// Whether an amount fits the ten boxes whole; an amount that does not is never printed, since
// the boxes would show only its last digits.
bool importo_nelle_caselle(const QString &centsText);

// The message that refuses an amount too large for the slip; `amount` as the user knows it
// (for example "3000000000,00").
QString importo_troppo_grande(const QString &amount);

// The message for an amount to print below zero (an order less a deduction larger than it, a
// list file holding a minus sign); `amount` as the user reads it ("-1,50").
QString importo_negativo(const QString &amount);

// k one-character texts filled from the left: box i holds the i-th character of t, or nothing;
// characters after the k-th are not shown.
QStringList caselle_da_sinistra(const QString &t, int k);

// The amount figure of the A4 slips: euros, ",", cents, without thousands separators
// ("123456" -> "1234,56", "5" -> "0,05"); the empty text for no amount.
QString importo_a4(const QString &centsText);

// An amount typed in the generic amount field, read with the program's decimal comma.
struct ImportoDigitato
{
    std::optional<QString> centesimi; // the cents text; none when the field is empty
    QString errore;                   // not empty when the text is not a number
    bool ok() const { return errore.isEmpty(); }
};

// Empty text: no amount, so the slip shows no boxes, words or figure. Otherwise the text must be
// a number with "," as its decimal separator ("1234,50" -> "123450", "0,5" -> "50"); more than
// two decimals are rounded half away from zero to the cent ("1,555" -> "156"). A text that is
// not a number (a ".", letters, a lone sign) gives an error message to show, and so does an
// amount too large for the boxes of the slip.
ImportoDigitato testo_centesimi_digitato(const QString &typed);

} // namespace slips
