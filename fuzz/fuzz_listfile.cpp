// The list file of the generic slips, read as the generic page reads it: the file's lines, then
// the eight fields. Then the fields saved again and read back must come out unchanged.
#include "check.h"
#include "core/preffiles.h"
#include "generic/listfile.h"
#include "slips/pdftool.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

bool holdsLineEnd(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FUZZ_CHECK(folder().isValid());
    const QString path = folder().filePath(QStringLiteral("elenco.txt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    const QStringList lines = core::readLines(path);
    const generic::ListFileContent content = generic::readListFile(lines);

    FUZZ_CHECK(content.marked == (!lines.isEmpty() && lines.first() == QLatin1String("ID")));
    for (int i = 0; i < generic::kFieldCount; ++i)
        FUZZ_CHECK(content.fields[i] == core::lineAt(lines, i + 1));

    // corvallo-pdf reads the same files: it must see the same slip, or refuse a file with NUL
    // bytes.
    QString pdfError;
    const std::optional<slips::pdftool::ListFile> pdf = slips::pdftool::readListFile(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &pdfError);
    const bool nul = std::find(data, data + size, 0) != data + size;
    FUZZ_CHECK(pdf.has_value() == !nul);
    FUZZ_CHECK(pdfError.isEmpty() == !nul);
    if (pdf) {
        FUZZ_CHECK(pdf->marked == content.marked);
        const slips::GenericFields &g = pdf->fields;
        const generic::GenericFields fields = {g.edt_cc,  g.edt_importo, g.edt_dest,
                                               g.edt_causale, g.edt_mitt, g.edt_via,
                                               g.edt_cap, g.edt_citta};
        FUZZ_CHECK(fields == content.fields);
    }

    // The amount check: empty, or exactly one "," with exactly two characters after it.
    static const QRegularExpression rule(QStringLiteral("^[^,]*,[^,]{2}\\z"));
    const QString &amount = content.fields[1];
    FUZZ_CHECK(generic::amountAccepted(amount) == (amount.isEmpty() || rule.match(amount).hasMatch()));

    // Save what was loaded and load it again.
    const QStringList saved = generic::listFileLines(content.fields);
    FUZZ_CHECK(saved.size() == generic::kLineCount);
    FUZZ_CHECK(saved.first() == QLatin1String("ID"));
    const QString copy = folder().filePath(QStringLiteral("copia.txt"));
    QFile::remove(copy);
    QString error;
    const bool written = core::writeLines(copy, saved, &error);
    const bool lineEnd = std::any_of(saved.cbegin(), saved.cend(), holdsLineEnd);
    FUZZ_CHECK(written == !lineEnd);
    FUZZ_CHECK(written == error.isEmpty());
    if (written) {
        const generic::ListFileContent again = generic::readListFile(core::readLines(copy));
        FUZZ_CHECK(again.marked);
        FUZZ_CHECK(again.fields == content.fields);
    }
    return 0;
}
