// The three preference files (filid.orp, marid.orp, Causali.txt): any bytes on disk are read
// without failing, every update keeps the lines it does not set, writes only what it can read
// back unchanged, and leaves the old file alone when it refuses.
#include "check.h"
#include "core/preffiles.h"
#include "slips/printlimits.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

void writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A value as a window could hold it: any text the files' code page can store.
QString value(FuzzedDataProvider &in)
{
    const std::string bytes = in.ConsumeRandomLengthString(24);
    QStringDecoder decoder("windows-1252");
    FUZZ_CHECK(decoder.isValid());
    return decoder.decode(QByteArray::fromStdString(bytes));
}

bool holdsLineEnd(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool anyLineEnd(const QStringList &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), holdsLineEnd);
}

// Lines of the file as the rules say: one per line end (CR LF, a lone LF, a lone CR), and one
// more for text after the last line end.
qsizetype expectedLineCount(const std::string &bytes)
{
    qsizetype ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++ends;
    }
    const bool open = !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
    return ends + (open ? 1 : 0);
}

void checkPreferences(FuzzedDataProvider &in, const QString &path, const QStringList &before)
{
    const QStringList padded = core::padPreferences(before);
    FUZZ_CHECK(padded.size() == std::max<qsizetype>(before.size(), core::prefline::Count));
    FUZZ_CHECK(padded.mid(0, before.size()) == before);

    QMap<int, QString> values;
    const int count = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i)
        values.insert(in.ConsumeIntegralInRange(0, core::prefline::Count + 2), value(in));

    QStringList expected = padded;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        while (expected.size() <= it.key())
            expected.append(QString());
        expected[it.key()] = it.value();
    }

    const QByteArray old = fileBytes(path);
    QString error;
    QStringList written;
    const bool ok = core::updatePreferences(path, values, &error, &written);
    FUZZ_CHECK(ok == !anyLineEnd(expected));
    if (!ok) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(fileBytes(path) == old);
        return;
    }
    FUZZ_CHECK(written == expected);
    FUZZ_CHECK(core::readLines(path) == expected);
}

void checkMargins(FuzzedDataProvider &in, const QString &path, const QStringList &before)
{
    const QStringList padded = core::padMargins(before);
    const bool blank = std::all_of(before.cbegin(), before.cend(), core::isBlank);
    const qsizetype n = before.size();
    if (blank) {
        FUZZ_CHECK(padded == QStringList(core::marginline::Count, QString()));
    } else {
        const qsizetype added = (n == 4 || n == 5) ? 4 : (n == 6 || n == 7) ? 2 : 0;
        FUZZ_CHECK(padded.size() == n + added);
        FUZZ_CHECK(padded.mid(0, n) == before);
    }

    static const QStringList layouts = {QStringLiteral("boll2"), QStringLiteral("boll3"),
                                        QStringLiteral("bollA4"), QStringLiteral("boll4")};
    static const QStringList positions = {QStringLiteral("Centrale"), QStringLiteral("Laterale"),
                                          QStringLiteral("C"), QStringLiteral("L")};
    const QString layout = layouts.at(in.ConsumeIntegralInRange<qsizetype>(0, layouts.size() - 1));
    const QString position =
        positions.at(in.ConsumeIntegralInRange<qsizetype>(0, positions.size() - 1));
    const QString top = value(in);
    const QString left = value(in);
    const core::MarginSlots place = core::marginSlots(layout);

    // The lines as they must be stored: the layout's two set, the others as read.
    QStringList expected = padded;
    if (place.topLine >= 0) {
        while (expected.size() <= place.leftLine)
            expected.append(QString());
        expected[place.topLine] = place.hasPosition ? position.left(1) + top : top;
        expected[place.leftLine] = left;
    }

    const QByteArray old = fileBytes(path);
    QString error;
    QStringList written;
    const bool ok = core::updateMargins(path, layout, position, top, left, &error, &written);
    if (place.topLine < 0 || anyLineEnd(expected)) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(fileBytes(path) == old);
        return;
    }
    FUZZ_CHECK(ok);
    FUZZ_CHECK(written == expected);
    FUZZ_CHECK(core::readLines(path) == expected);

    // What the print-settings window proposes next time is what was just stored, except a
    // number that a print refuses: the default stands in its place, and the stored text is told.
    const core::LayoutMargins margins = core::readLayoutMargins(written, layout);
    if (place.hasPosition)
        FUZZ_CHECK(margins.central == position.startsWith(QLatin1Char('C')));
    else
        FUZZ_CHECK(!margins.central);
    const auto proposed = [&layout](const QString &stored, slips::MarginSide side,
                                    const QString &fallback, const QString &shown,
                                    const QString &refused) {
        const std::optional<double> mm = slips::millimetresFromText(stored);
        if (mm && !slips::marginInRange(layout, side, *mm)) {
            FUZZ_CHECK(shown == fallback);
            FUZZ_CHECK(refused == stored);
        } else {
            FUZZ_CHECK(shown == stored);
            FUZZ_CHECK(refused.isEmpty());
        }
    };
    proposed(place.hasPosition || !core::isBlank(top) ? top : place.defaultTop,
             slips::MarginSide::Top, place.defaultTop, margins.top, margins.refusedTop);
    proposed(core::isBlank(left) ? place.defaultLeft : left, slips::MarginSide::Left,
             place.defaultLeft, margins.left, margins.refusedLeft);
}

void checkReasons(FuzzedDataProvider &in, const QString &path)
{
    QStringList reasons;
    const int count = in.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i)
        reasons << value(in);
    QString error;
    const bool ok = core::saveReasons(path, reasons, &error);
    FUZZ_CHECK(ok == !anyLineEnd(reasons));
    if (ok)
        FUZZ_CHECK(core::loadReasons(path).items == reasons);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FUZZ_CHECK(folder().isValid());
    FuzzedDataProvider in(data, size);
    const std::string bytes = in.ConsumeRandomLengthString(4096);

    const QString filid = folder().filePath(QStringLiteral("filid.orp"));
    const QString marid = folder().filePath(QStringLiteral("marid.orp"));
    const QString causali = folder().filePath(QStringLiteral("Causali.txt"));
    writeFile(filid, bytes);
    writeFile(marid, bytes);
    writeFile(causali, bytes);

    const QStringList lines = core::readLines(filid);
    FUZZ_CHECK(lines.size() == expectedLineCount(bytes));
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    // Causali.txt is read as the other files, unless it is past its limits: then the reasons
    // offered are its first lines, and it is said.
    const core::Reasons reasons = core::loadReasons(causali);
    FUZZ_CHECK(reasons.whole == (qint64(bytes.size()) <= core::kMaxReasonBytes && lines.size() <= core::kMaxReasons));
    FUZZ_CHECK(reasons.whole ? reasons.items == lines
                             : reasons.items.size() <= core::kMaxReasons
                                   && reasons.items == lines.first(reasons.items.size()));
    for (int i = -1; i <= lines.size(); ++i)
        FUZZ_CHECK(core::lineAt(lines, i) == (i >= 0 && i < lines.size() ? lines.at(i) : QString()));

    // A top-margin line: the letter C or L is the position, the rest the margin.
    for (const QString &line : lines.mid(0, 8)) {
        const core::TopMargin top = core::readTopMargin(line, QStringLiteral("108"));
        if (core::isBlank(line)) {
            FUZZ_CHECK(top.value == QLatin1String("108") && !top.central);
        } else {
            const bool lettered = line.startsWith(QLatin1Char('C')) || line.startsWith(QLatin1Char('L'));
            FUZZ_CHECK(top.value == (lettered ? line.mid(1) : line));
            FUZZ_CHECK(top.central == line.startsWith(QLatin1Char('C')));
        }
    }

    checkPreferences(in, filid, lines);
    checkMargins(in, marid, lines);
    checkReasons(in, causali);
    return 0;
}
