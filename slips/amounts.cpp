/*
 * Turns a cents text into the forms a slip prints: digit boxes filled from the right or the left,
 * Italian words for the euros with the cents as two digits, and the comma figure of the A4 slips.
 * A typed amount enters through testo_centesimi_digitato, which yields either the cents text or an
 * error message. The box, word and figure functions then work on that text alone, and
 * zeri_iniziali pads it so that a euros digit and two cents digits always exist. numero_in_lettere
 * builds the words recursively from three fixed tables, and euro_in_lettere reaches it through a
 * strict signed 32-bit parse.
 */
#include "slips/amounts.h"

#include "data/decimal.h"

#include <QRegularExpression>

#include <array>
#include <limits>

namespace slips {

namespace {

// Indexed by the number itself, from 0 to 20. Entry 0 is empty so that a zero remainder adds
// nothing to a recursive result: 40 gives "quaranta", and 300 gives "trecento".
const std::array<const char *, 21> kUnits = {
    "",         "uno",        "due",         "tre",      "quattro", "cinque",
    "sei",      "sette",      "otto",        "nove",     "dieci",   "undici",
    "dodici",   "tredici",    "quattordici", "quindici", "sedici",  "diciassette",
    "diciotto", "diciannove", "venti"};

// Indexed by the tens digit; 0 and 1 are never used.
const std::array<const char *, 10> kTens = {"",         "",          "venti",    "trenta",
                                            "quaranta", "cinquanta", "sessanta", "settanta",
                                            "ottanta",  "novanta"};

// Indexed by the hundreds digit; 0 is never used.
const std::array<const char *, 10> kHundreds = {
    "",         "cento",      "duecento",  "trecento", "quattrocento", "cinquecento",
    "seicento", "settecento", "ottocento", "novecento"};

// The ordinary integer conversion: an optional sign and decimal digits, nothing else, within the
// signed 32-bit range.
std::optional<qint32> toInt32(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The running value may reach one past the largest qint32 so that "-2147483648" still
        // parses, and the range test after the sign then rejects "+2147483648". Stopping here also
        // keeps a long run of digits from overflowing qint64.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

} // namespace

QString testo_centesimi(qint64 cents)
{
    return QString::number(cents);
}

QString numero_in_lettere(quint32 n)
{
    if (n <= 20)
        return QLatin1String(kUnits[n]);
    if (n <= 99) {
        const quint32 t = n / 10, u = n % 10;
        QString tens = QLatin1String(kTens[t]);
        // The vowel of the tens falls before "uno" and "otto": ventuno, trentotto.
        if (u == 1 || u == 8) {
            tens.chop(1);
            return tens + QLatin1String(kUnits[u]);
        }
        return tens + numero_in_lettere(u);
    }
    if (n <= 999)
        return QLatin1String(kHundreds[n / 100]) + numero_in_lettere(n % 100);
    if (n <= 1999)
        return QStringLiteral("mille") + numero_in_lettere(n % 1000);
    if (n <= 999999)
        return numero_in_lettere(n / 1000) + QStringLiteral("mila") + numero_in_lettere(n % 1000);
    if (n <= 1999999)
        return QStringLiteral("unmilione") + numero_in_lettere(n % 1000000);
    if (n <= 999999999)
        return numero_in_lettere(n / 1000000) + QStringLiteral("milioni") +
               numero_in_lettere(n % 1000000);
    if (n <= 1999999999)
        return QStringLiteral("unmiliardo") + numero_in_lettere(n % 1000000000);
    if (n <= 2099999999)
        return numero_in_lettere(n / 1000000000) + QStringLiteral("miliardi") +
               numero_in_lettere(n % 1000000000);
    return {};
}

QString euro_in_lettere(const QString &e)
{
    const std::optional<qint32> value = toInt32(e);
    if (!value)
        return QStringLiteral("zero");
    return numero_in_lettere(quint32(*value));
}

QString importo_in_lettere(const QString &centsText)
{
    const qsizetype length = centsText.size();
    if (length < 2)
        return QStringLiteral("zero/0") + centsText;
    // With exactly two characters the euros text is empty, and euro_in_lettere turns an empty text
    // into "zero": "45" gives "zero/45".
    return euro_in_lettere(centsText.left(length - 2)) + QLatin1Char('/') + centsText.right(2);
}

QStringList caselle_da_destra(const QString &t, int k)
{
    QStringList boxes;
    boxes.reserve(k);
    const qsizetype length = t.size();
    for (int i = 1; i <= k; ++i) {
        // For example, with t = "12345" and k = 10, box 1 has position -4 and stays empty, box 6
        // has position 1 and holds "1", and box 10 holds "5".
        const qsizetype position = length - k + i; // from 1
        boxes << (position >= 1 ? QString(t.at(position - 1)) : QString());
    }
    return boxes;
}

QString zeri_iniziali(const QString &centsText)
{
    if (centsText.size() == 1)
        return QStringLiteral("00") + centsText;
    if (centsText.size() == 2)
        return QStringLiteral("0") + centsText;
    return centsText;
}

QStringList caselle_importo(const QString &centsText)
{
    return caselle_da_destra(zeri_iniziali(centsText), 10);
}

bool importo_nelle_caselle(const QString &centsText)
{
    // The count is taken after padding, so 99999999,99 ("9999999999", ten characters) fits and
    // 100000000,00 (eleven characters) does not.
    return zeri_iniziali(centsText).size() <= kCaselleImporto;
}

QString importo_troppo_grande(const QString &amount)
{
    return QStringLiteral("L'importo %1 non entra nelle caselle del bollettino: "
                          "l'importo più alto che si può stampare è 99999999,99.")
        .arg(amount);
}

QString importo_negativo(const QString &amount)
{
    return QStringLiteral("L'importo da stampare è negativo (%1): un bollettino non può portarlo.")
        .arg(amount);
}

QStringList caselle_da_sinistra(const QString &t, int k)
{
    QStringList boxes;
    boxes.reserve(k);
    for (int i = 0; i < k; ++i)
        boxes << (i < t.size() ? QString(t.at(i)) : QString());
    return boxes;
}

QString importo_a4(const QString &centsText)
{
    const qsizetype length = centsText.size();
    if (length == 0)
        return {};
    if (length == 1)
        return QStringLiteral("0,0") + centsText;
    // With two characters the euros part is empty, so "45" becomes ",45", which the next step
    // turns into "0,45".
    QString figure = centsText.left(length - 2) + QLatin1Char(',') + centsText.right(2);
    if (figure.startsWith(QLatin1Char(',')))
        figure.prepend(QLatin1Char('0'));
    return figure;
}

ImportoDigitato testo_centesimi_digitato(const QString &typed)
{
    ImportoDigitato result;
    // An empty field returns with neither cents nor an error, so ok() holds and the slip shows no
    // amount.
    if (typed.isEmpty())
        return result;
    // The program's decimal separator is the comma; a point is a thousands separator, which a
    // number read from a field may not hold.
    std::optional<qint64> cents;
    // A text holding a point is never converted and keeps no cents. The pattern below rejects a
    // point too, so such a text ends as "non è un numero valido".
    if (!typed.contains(QLatin1Char('.')))
        cents = data::decimalTextToCents(typed);
    // Digits beyond what a whole number of cents can hold are a number all the same: too large.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+(,[0-9]*)?\\s*$"));
    if (!cents && number.match(typed).hasMatch()) {
        // The text is trimmed so that the message quotes it without the surrounding blanks that
        // the pattern allows.
        result.errore = importo_troppo_grande(typed.trimmed());
        return result;
    }
    if (!cents) {
        result.errore = QStringLiteral("'%1' non è un numero valido").arg(typed);
        return result;
    }
    const QString centsText = testo_centesimi(*cents);
    // A text that does convert can still be too long for the boxes: "123456789,00" gives
    // "12345678900", which is eleven characters, so it is refused.
    if (!importo_nelle_caselle(centsText)) {
        result.errore = importo_troppo_grande(typed.trimmed());
        return result;
    }
    result.centesimi = centsText;
    return result;
}

} // namespace slips
