// The CSV reader of corvallo-pdf. Any bytes: a list of slips whose amounts follow the field's
// rule, or an error, never both. Slips written out as a CSV (columns in any order, quoted or
// not, CR LF or LF, with or without BOM) must be read back as they were.
#include "check.h"
#include "slips/pdftool.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringConverter>

#include <algorithm>
#include <array>

namespace {

using slips::GenericFields;
namespace pdftool = slips::pdftool;

const QStringList kColumns = {QStringLiteral("cc"),          QStringLiteral("importo"),
                              QStringLiteral("intestato_a"), QStringLiteral("causale"),
                              QStringLiteral("eseguito_da"), QStringLiteral("via"),
                              QStringLiteral("cap"),         QStringLiteral("localita")};

std::array<QString, 8> asArray(const GenericFields &g)
{
    return {g.account, g.amount, g.payee, g.reason,
            g.payer, g.street, g.postcode, g.town};
}

void checkAnyBytes(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<QList<GenericFields>> slips = pdftool::readCsv(bytes, &error);
    FUZZ_CHECK(slips.has_value() == error.isEmpty());
    if (!slips)
        return;
    // A header line, then one slip a line at most (a line ends at CR LF, LF or a lone CR).
    qsizetype lineEnds = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lineEnds;
    }
    FUZZ_CHECK(slips->size() <= lineEnds);
    for (const GenericFields &slip : *slips) {
        FUZZ_CHECK(pdftool::amountFollowsTheFieldRule(slip.amount));
        for (const QString &field : asArray(slip)) {
            FUZZ_CHECK(field == field.trimmed());
            FUZZ_CHECK(!field.contains(QLatin1Char('\n')));
        }
    }
}

// A field's text: printable Latin-1 characters (the reader refuses control characters),
// blanks at either end dropped (the reader trims every field).
QString text(FuzzedDataProvider &in)
{
    QString t = QString::fromLatin1(QByteArray::fromStdString(in.ConsumeRandomLengthString(20)));
    t.removeIf([](QChar c) { return !c.isPrint(); });
    return t.trimmed();
}

QString amount(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return {};
    // Up to 99999999,99, the most the boxes of a slip hold.
    const QString euros = in.ConsumeBool()
                              ? QString()
                              : QString::number(in.ConsumeIntegralInRange(0, 99999999));
    return euros + QLatin1Char(',') + QString::number(in.ConsumeIntegralInRange(0, 9)) +
           QString::number(in.ConsumeIntegralInRange(0, 9));
}

QString field(FuzzedDataProvider &in, const QString &value)
{
    const bool mustQuote = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"'));
    if (!mustQuote && in.ConsumeBool())
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    const QString around = in.ConsumeBool() ? QStringLiteral(" ") : QString();
    return around + QLatin1Char('"') + quoted + QLatin1Char('"') + around;
}

void checkRoundTrip(FuzzedDataProvider &in)
{
    std::array<int, 8> order = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 7; i > 0; --i)
        std::swap(order[i], order[in.ConsumeIntegralInRange(0, i)]);
    const bool extraColumn = in.ConsumeBool();
    const QString lineEnd = in.ConsumeBool() ? QStringLiteral("\r\n") : QStringLiteral("\n");

    QStringList header;
    for (int c : order)
        header << (in.ConsumeBool() ? kColumns.at(c).toUpper() : kColumns.at(c));
    if (extraColumn)
        header << QStringLiteral("note");
    QString csv = header.join(QLatin1Char(';')) + lineEnd;

    QList<GenericFields> expected;
    const int rows = in.ConsumeIntegralInRange(0, 6);
    for (int r = 0; r < rows; ++r) {
        std::array<QString, 8> values;
        for (int c = 0; c < 8; ++c)
            values[c] = c == 1 ? amount(in) : text(in);
        QStringList record;
        for (int c : order)
            record << field(in, values[c]);
        if (extraColumn)
            record << field(in, text(in));
        csv += record.join(QLatin1Char(';'));
        if (r + 1 < rows || in.ConsumeBool())
            csv += lineEnd;
        expected << GenericFields{values[0], values[1], values[2], values[3],
                                  values[4], values[5], values[6], values[7]};
    }

    QByteArray bytes = csv.toUtf8();
    if (in.ConsumeBool())
        bytes.prepend("\xEF\xBB\xBF");
    QString error;
    const std::optional<QList<GenericFields>> slips = pdftool::readCsv(bytes, &error);
    FUZZ_CHECK(slips.has_value());
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(slips->size() == expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(asArray(slips->at(i)) == asArray(expected.at(i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkAnyBytes(data, size);
    FuzzedDataProvider in(data, size);
    checkRoundTrip(in);
    return 0;
}
