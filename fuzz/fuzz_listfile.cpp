// The list file of the generic slips, read as the generic page reads it: the file's lines, then
// the eight fields. Then the fields saved again and read back must come out unchanged.
#include "check.h"
#include "core/preffiles.h"
#include "data/textlines.h"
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

    // The generic page reads the file checked: UTF-8 or Windows-1252, or refused.
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const data::CheckedText text = data::readCheckedText(file, generic::kLineCount);
    // A NUL byte, a control character or a line past the limit is never read as a list file.
    const bool nul = std::find(data, data + size, 0) != data + size;
    const bool control = std::any_of(data, data + size, [](std::uint8_t c) {
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    });
    if (nul || control)
        FUZZ_CHECK(text.fault.has_value());

    // corvallo-pdf reads the same files: it must see the same slip, or refuse the same file.
    QString pdfError;
    const std::optional<slips::pdftool::ListFile> pdf = slips::pdftool::readListFile(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &pdfError);
    FUZZ_CHECK(pdf.has_value() == !text.fault.has_value());
    FUZZ_CHECK(pdfError.isEmpty() == pdf.has_value());
    if (text.fault) {
        FUZZ_CHECK(text.fault->line >= 1);
        FUZZ_CHECK(!generic::listFileRefusal(path, *text.fault).isEmpty());
        return 0;
    }
    const QStringList &lines = text.lines;
    FUZZ_CHECK(lines.size() <= generic::kLineCount);
    const generic::ListFileContent content = generic::readListFile(lines);

    FUZZ_CHECK(content.marked == (!lines.isEmpty() && lines.first() == QLatin1String("ID")));
    for (int i = 0; i < generic::kFieldCount; ++i) {
        FUZZ_CHECK(content.fields[i] == core::lineAt(lines, i + 1));
        // No control character reaches a field.
        FUZZ_CHECK(std::none_of(content.fields[i].cbegin(), content.fields[i].cend(), [](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                   || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
        }));
    }
    {
        FUZZ_CHECK(pdf->marked == content.marked);
        const slips::GenericFields &g = pdf->fields;
        const generic::GenericFields fields = {g.account,  g.amount, g.payee,
                                               g.reason, g.payer, g.street,
                                               g.postcode, g.town};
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
    const bool unwritable = std::any_of(saved.cbegin(), saved.cend(), [](const QString &line) {
        return !core::unwritableCharacter(line).isEmpty();
    });
    FUZZ_CHECK(!lineEnd);
    FUZZ_CHECK(written == !unwritable);
    FUZZ_CHECK(written == error.isEmpty());
    // A field that Windows-1252 cannot hold is refused by the writer; what was written reads
    // back unchanged.
    if (written) {
        QFile saved(copy);
        FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const data::CheckedText back = data::readCheckedText(bytes, generic::kLineCount);
        // Windows-1252 bytes that happen to be valid UTF-8 too ("Ã©") read as UTF-8, as the
        // rule says, and beside bytes that are not ("Ã© é") they make a file of both, which is
        // refused: only then may the text not come back as it was.
        const bool high = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
        const bool alsoUtf8 = high && QString::fromUtf8(bytes).toUtf8() == bytes;
        if (back.fault) {
            FUZZ_CHECK(back.fault->kind == data::TextFault::Kind::NotUtf8);
        } else {
            const generic::ListFileContent again = generic::readListFile(back.lines);
            FUZZ_CHECK(again.marked);
            // The writer stores letters in composed form (an accent typed as a separate mark
            // becomes the accented letter).
            generic::GenericFields composed = content.fields;
            for (QString &field : composed)
                field = field.normalized(QString::NormalizationForm_C);
            FUZZ_CHECK(alsoUtf8 || again.fields == composed);
        }
    }
    return 0;
}
