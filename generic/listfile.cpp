#include "generic/listfile.h"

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
        const int line = i + 1;
        if (line < lines.size())
            content.fields[i] = lines.at(line);
    }
    return content;
}

bool amountAccepted(const QString &amount)
{
    if (amount.isEmpty())
        return true;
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
