// Amount texts: every printed form of an amount (boxes, words, A4 figure) must agree with the
// cents it came from, and the A4 figure typed back into the amount field gives the same cents.
#include "check.h"
#include "slips/amounts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

bool lowerLetters(const QString &t)
{
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

void checkWords(quint32 n)
{
    const QString words = slips::numero_in_lettere(n);
    FUZZ_CHECK(lowerLetters(words));
    FUZZ_CHECK(words.isEmpty() == (n == 0 || n >= 2100000000u));
    FUZZ_CHECK(words.size() < 200);
}

void checkCents(qint64 cents)
{
    const QString t = slips::testo_centesimi(cents);
    FUZZ_CHECK(t == QString::number(cents));
    const qint64 euros = cents / 100;
    const QString twoDigits = QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));

    // Words: the euros, "/", the two cents digits.
    const QString words = slips::importo_in_lettere(t);
    FUZZ_CHECK(words.endsWith(QLatin1Char('/') + twoDigits));
    const QString euroWords = words.left(words.size() - 3);
    if (euros == 0 || euros > std::numeric_limits<qint32>::max())
        FUZZ_CHECK(euroWords == QLatin1String("zero"));
    else
        FUZZ_CHECK(euroWords == slips::numero_in_lettere(quint32(euros)));

    // Boxes: ten, one character at most each, the amount's last digits right-aligned.
    const QStringList boxes = slips::caselle_importo(t);
    FUZZ_CHECK(boxes.size() == 10);
    for (const QString &box : boxes)
        FUZZ_CHECK(box.size() <= 1);
    const QString padded = t.size() >= 3 ? t : QString(3 - t.size(), u'0') + t;
    FUZZ_CHECK(boxes.join(QString()) == padded.right(10));
    FUZZ_CHECK(boxes.at(8) + boxes.at(9) == twoDigits);

    // The A4 figure read back as the amount field reads it.
    const QString figure = slips::importo_a4(t);
    FUZZ_CHECK(figure == QString::number(euros) + QLatin1Char(',') + twoDigits);
    // An amount the ten boxes cannot hold whole is refused, never printed cut.
    const bool fits = slips::importo_nelle_caselle(t);
    if (cents >= 0)
        FUZZ_CHECK(fits == (cents <= 9999999999LL)); // 99999999,99
    const slips::ImportoDigitato back = slips::testo_centesimi_digitato(figure);
    FUZZ_CHECK(back.ok() == fits);
    if (fits)
        FUZZ_CHECK(back.centesimi && *back.centesimi == t);
    else
        FUZZ_CHECK(back.errore == slips::importo_troppo_grande(figure));
}

void checkTyped(const QString &typed)
{
    static const QRegularExpression cents(QStringLiteral("^-?(0|[1-9][0-9]*)\\z"));
    static const QRegularExpression fieldRule(QStringLiteral("^([0-9]{0,15}),([0-9]{2})\\z"));
    const slips::ImportoDigitato amount = slips::testo_centesimi_digitato(typed);
    if (typed.isEmpty())
        FUZZ_CHECK(amount.ok() && !amount.centesimi);
    if (typed.contains(QLatin1Char('.')))
        FUZZ_CHECK(!amount.ok());
    if (amount.ok() && amount.centesimi)
        FUZZ_CHECK(cents.match(*amount.centesimi).hasMatch());
    // What the generic field lets through converts to its digits without the comma, unless it is
    // too large for the ten boxes of the slip.
    const QRegularExpressionMatch m = fieldRule.match(typed);
    if (m.hasMatch()) {
        QString digits = m.captured(1) + m.captured(2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() <= slips::kCaselleImporto) {
            FUZZ_CHECK(amount.ok() && amount.centesimi);
            FUZZ_CHECK(*amount.centesimi == digits);
        } else {
            FUZZ_CHECK(!amount.ok());
        }
    }
    // Texts that are not cents texts still give bounded output.
    FUZZ_CHECK(slips::caselle_importo(typed).size() == 10);
    FUZZ_CHECK(slips::importo_in_lettere(typed).contains(QLatin1Char('/')));
    const QString figure = slips::importo_a4(typed);
    FUZZ_CHECK(figure.isEmpty() == typed.isEmpty());

    // The euros part: a signed 32-bit whole number, or "zero".
    static const QRegularExpression whole(QStringLiteral("^([+-]?)0*([0-9]*)\\z"));
    const QRegularExpressionMatch w = whole.match(typed);
    std::optional<qint64> value;
    if (w.hasMatch() && typed != w.captured(1) && w.captured(2).size() <= 11) {
        const qint64 magnitude = w.captured(2).isEmpty() ? 0 : w.captured(2).toLongLong();
        const qint64 v = w.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
            value = v;
    }
    FUZZ_CHECK(slips::euro_in_lettere(typed) ==
               (value ? slips::numero_in_lettere(quint32(qint32(*value))) : QStringLiteral("zero")));
}

void checkBoxes(const QString &t, int k)
{
    const QStringList right = slips::caselle_da_destra(t, k);
    const QStringList left = slips::caselle_da_sinistra(t, k);
    FUZZ_CHECK(right.size() == k && left.size() == k);
    for (int i = 0; i < k; ++i)
        FUZZ_CHECK(right.at(i).size() <= 1 && left.at(i).size() <= 1);
    FUZZ_CHECK(right.join(QString()) == t.right(k));
    FUZZ_CHECK(left.join(QString()) == t.left(k));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const quint32 n = in.ConsumeIntegral<quint32>();
    checkWords(n);
    // Two different numbers never read the same.
    const quint32 m = in.ConsumeIntegral<quint32>();
    if (n != m && !slips::numero_in_lettere(n).isEmpty())
        FUZZ_CHECK(slips::numero_in_lettere(n) != slips::numero_in_lettere(m));
    checkCents(in.ConsumeIntegralInRange<qint64>(0, 999999999999999999LL));
    const int k = in.ConsumeIntegralInRange(0, 40);
    const QString typed = fuzz::latin1(in.ConsumeRandomLengthString(40));
    checkTyped(typed);
    checkBoxes(fuzz::utf16(in.ConsumeRemainingBytesAsString()), k);
    return 0;
}
