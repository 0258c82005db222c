/*
 * Turns the eight generic fields into the nine lines of a list file and back, builds the Italian
 * message shown when a file fails the text check, and holds the amount check and the test for
 * nothing typed. listFileLines writes the mark "ID" first, then one line per field in order;
 * readListFile reads the same layout, so reading lines just written gives the same fields with
 * marked set. None of the functions keeps any state.
 */
#include "generic/listfile.h"

#include <QDir>

namespace generic {

QStringList listFileLines(const GenericFields &fields)
{
    QStringList lines;
    lines.reserve(kLineCount);
    lines << kListMark;
    for (const QString &field : fields)
        lines << field;
    return lines;
}

ListFileContent readListFile(const QStringList &lines)
{
    ListFileContent content;
    content.marked = !lines.isEmpty() && lines.first() == kListMark;
    for (int i = 0; i < kFieldCount; ++i) {
        // Field i sits on line i+1, so a list of 5 lines fills fields 0 to 3 and leaves 4 to 7
        // empty.
        const int line = i + 1;
        if (line < lines.size())
            content.fields[i] = lines.at(line);
    }
    return content;
}

QString listFileRefusal(const QString &path, const data::TextFault &fault)
{
    using Kind = data::TextFault::Kind;
    // Formats a code in upper-case hex, padded to the given number of digits: 0x1b with 4 digits
    // gives "001B".
    const auto hex = [](uint code, int digits) {
        return QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    };
    // The default place names the line and the byte; the long-line and read-error cases replace it
    // with the line alone, because they point at no single byte.
    QString where = QStringLiteral("alla riga %1, byte %2, ").arg(fault.line).arg(fault.column);
    QString what;
    switch (fault.kind) {
    case Kind::Nul:
        what = QStringLiteral("c'è un byte nullo (0x00), che un file di testo non contiene");
        break;
    case Kind::LongLine:
        where = QStringLiteral("alla riga %1 ").arg(fault.line);
        what = QStringLiteral("non si va a capo entro %1 byte, come in un file che non è di testo")
                   .arg(data::kMaxLineBytes);
        break;
    case Kind::Control:
        what = QStringLiteral("c'è il carattere di controllo U+%1, che nessun campo può contenere")
                   .arg(hex(fault.code, 4));
        break;
    case Kind::NotUtf8:
        what = QStringLiteral("il byte 0x%1 non è UTF-8, mentre il resto del file è scritto in "
                              "UTF-8")
                   .arg(hex(fault.code, 2));
        break;
    case Kind::Undefined:
        what = QStringLiteral("il byte 0x%1 non è un carattere né in UTF-8 né in Windows-1252")
                   .arg(hex(fault.code, 2));
        break;
    case Kind::ReadError:
        where = QStringLiteral("alla riga %1 ").arg(fault.line);
        what = QStringLiteral("la lettura non è riuscita (%1)").arg(fault.reason);
        break;
    }
    return QStringLiteral("Il file %1 non è stato aperto: %2%3. Aprire un elenco salvato con "
                          "\"Salva con nome...\" oppure correggere il file con un editor di "
                          "testo; i campi non sono stati cambiati.")
        .arg(QDir::toNativeSeparators(path), where, what);
}

bool amountAccepted(const QString &amount)
{
    if (amount.isEmpty())
        return true;
    // Exactly one comma, then exactly two characters after it. For "12,50" the comma is at 2 and
    // 5-2-1 gives 2, so it passes; "12,5" gives 1 and fails.
    if (amount.count(QLatin1Char(',')) != 1)
        return false;
    const qsizetype comma = amount.indexOf(QLatin1Char(','));
    return amount.size() - comma - 1 == 2;
}

bool allEmpty(const GenericFields &fields)
{
    for (const QString &field : fields) {
        if (!field.isEmpty())
            return false;
    }
    return true;
}

} // namespace generic
