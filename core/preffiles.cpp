#include "core/preffiles.h"

#include "data/textlines.h"
#include "slips/printlimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

// The files are shared with installations that write them in the Western European ANSI code
// page; Latin-1 would turn the euro sign and the curly quotes into other characters.
constexpr const char *codePage = "windows-1252";

QString describe(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(codePage);
    if (!decoder.isValid()) {
        qWarning("core::readLines: no %s codec, reading as Latin-1", codePage);
        return QString::fromLatin1(bytes);
    }
    return decoder.decode(bytes);
}

void setLine(QStringList &lines, int index, const QString &value)
{
    if (index < 0)
        return;
    while (lines.size() <= index)
        lines.append(QString());
    lines[index] = value;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

namespace {

// The current lines of a file about to be rewritten. A missing file has none; a file that
// exists but cannot be read is an error, or its other lines would be lost by the rewrite.
bool readForUpdate(const QString &path, QStringList *lines, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        lines->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, describe(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read that broke off half-way would otherwise write back only the lines before it.
    if (file.error() != QFileDevice::NoError)
        return fail(error, describe(path, file.errorString()));
    *lines = decodeLines(bytes);
    return true;
}

// A CR that is not followed by LF: a line end to the readers, but never left by a writer here.
bool hasLoneCarriageReturn(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n'))
            return true;
    }
    return false;
}

bool roundTrips(const QString &text)
{
    QStringEncoder encoder(codePage);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder(codePage);
    return QString(decoder.decode(bytes)) == text;
}

// How a refusal names the value: by its field when the caller said which, else by its line.
QString valueName(const LineCaptions &captions, qsizetype line)
{
    const QString caption = captions.value(int(line));
    if (!caption.isEmpty())
        return QStringLiteral("il campo \"%1\"").arg(caption);
    return QStringLiteral("il valore della riga %1").arg(line);
}

QString refusal(const LineCaptions &captions, qsizetype line, const QString &what)
{
    return QStringLiteral("salvataggio non eseguito, %1 contiene %2, che il file non può "
                          "contenere. Correggere il valore e salvare di nuovo.")
        .arg(valueName(captions, line), what);
}

// ".~" + six lower-case letters or digits + ".tmp": see isTemporaryFor().
QString temporarySuffix()
{
    static const char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix = QStringLiteral(".~");
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(symbols[QRandomGenerator::global()->bounded(36)]);
    return suffix + QStringLiteral(".tmp");
}

void removeStaleTemporaries(const QFileInfo &target)
{
    const QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (isTemporaryFor(target.fileName(), name))
            QFile::remove(folder.filePath(name));
    }
}

// Makes the rename itself durable; a folder that cannot be synced (some network shares) is
// no reason to report a write that has already happened as failed.
void syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QStringList decodeLines(const QByteArray &bytes)
{
    return data::splitTextLines(decode(bytes));
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeLines(file.readAll());
}

QString lineAt(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? lines.at(index) : QString();
}

QString unwritableCharacter(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    if (roundTrips(composed))
        return {};
    for (qsizetype i = 0; i < composed.size();) {
        const bool pair = composed.at(i).isHighSurrogate() && i + 1 < composed.size()
                          && composed.at(i + 1).isLowSurrogate();
        const QString character = composed.mid(i, pair ? 2 : 1);
        if (!roundTrips(character))
            return character;
        i += character.size();
    }
    return {};
}

bool encodeLines(const QStringList &lines, QByteArray *bytes, QString *error,
                 const LineCaptions &captions)
{
    QStringEncoder encoder(codePage);
    if (!encoder.isValid())
        return fail(error,
                    QStringLiteral("codifica %1 non disponibile").arg(QLatin1String(codePage)));
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).normalized(QString::NormalizationForm_C);
        // A line end inside a value would shift every later line to the wrong meaning.
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            return fail(error, refusal(captions, i, QStringLiteral("un a capo")));
        // The encoder would put a substitute byte in its place and lose the letter for good.
        const QString character = unwritableCharacter(line);
        if (!character.isEmpty()) {
            const QString code = QStringLiteral("U+%1")
                                     .arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0'))
                                     .toUpper();
            return fail(error, refusal(captions, i,
                                       QStringLiteral("il carattere \"%1\" (%2)")
                                           .arg(character, code)));
        }
        out += encoder.encode(line);
        out += "\r\n";
    }
    *bytes = out;
    return true;
}

bool isTemporaryFor(const QString &targetName, const QString &fileName)
{
    constexpr qsizetype randomLength = 6;
    const qsizetype base = targetName.size();
    if (targetName.isEmpty() || fileName.size() != base + 2 + randomLength + 4)
        return false;
    if (!fileName.startsWith(targetName, Qt::CaseInsensitive)
        || fileName.mid(base, 2) != QLatin1String(".~")
        || !fileName.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = base + 2; i < base + 2 + randomLength; ++i) {
        const char16_t c = fileName.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QFileInfo info(path);
    // Through a symbolic link the file it points at is replaced, not the link.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        info = QFileInfo(info.canonicalFilePath());
    const QString target = info.absoluteFilePath();
    if (info.exists() && !info.isDir() && !info.isWritable())
        return fail(error, describe(path, qt_error_string(EACCES)));

    // Where the system has no unnamed temporary files (FAT sticks, network shares) a named one
    // stands beside the target until the rename; one left by a write that never finished is
    // recognised by its name and goes now.
    removeStaleTemporaries(info);

    QFile temporary;
    for (int attempt = 0;; ++attempt) {
        temporary.setFileName(target + temporarySuffix());
        if (temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        // Only a name already taken is worth another try.
        if (attempt == 9 || !QFileInfo::exists(temporary.fileName()))
            return fail(error, describe(path, temporary.errorString()));
    }
    const auto abandon = [&](const QString &reason) {
        temporary.close();
        temporary.remove();
        return fail(error, describe(path, reason));
    };
    if (info.exists())
        temporary.setPermissions(info.permissions()); // FAT keeps none: nothing to lose there

    // Unbuffered, so that a write the file system refuses is seen here and not lost in a flush.
    if (temporary.write(bytes) != bytes.size()) {
        // A short write (the disk filled up after part of the data) leaves no error behind.
        return abandon(temporary.error() != QFileDevice::NoError
                           ? temporary.errorString()
                           : QStringLiteral("scrittura incompleta"));
    }
    // On the disk before the rename makes it the file: after a power cut the target must hold
    // the old content or the new, never an empty file.
    if (::fsync(temporary.handle()) != 0)
        return abandon(qt_error_string(errno));
    temporary.close();
    if (temporary.error() != QFileDevice::NoError)
        return abandon(temporary.errorString());
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target).constData())
        != 0) {
        const int code = errno;
        QFile::remove(temporary.fileName());
        return fail(error, describe(path, qt_error_string(code)));
    }
    syncFolder(info.absolutePath());
    return true;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error,
                const LineCaptions &captions)
{
    QByteArray bytes;
    QString reason;
    if (!encodeLines(lines, &bytes, &reason, captions))
        return fail(error, describe(path, reason));
    return writeFileAtomically(path, bytes, error);
}

bool repairLineEnds(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !hasLoneCarriageReturn(bytes))
        return false;
    file.close();
    return writeLines(path, decodeLines(bytes), error);
}

QStringList padPreferences(QStringList lines)
{
    while (lines.size() < prefline::Count)
        lines.append(QString());
    return lines;
}

bool updatePreferences(const QString &path, const QMap<int, QString> &values, QString *error,
                       QStringList *written, const LineCaptions &captions)
{
    // Read again right now: another window may have stored its lines since this one read it.
    QStringList lines;
    if (!readForUpdate(path, &lines, error))
        return false;
    lines = padPreferences(lines);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setLine(lines, it.key(), it.value());
    if (!writeLines(path, lines, error, captions))
        return false;
    if (written)
        *written = lines;
    return true;
}

QStringList padMargins(QStringList lines)
{
    if (std::all_of(lines.cbegin(), lines.cend(), isBlank))
        return QStringList(marginline::Count, QString());
    const qsizetype n = lines.size();
    const int missing = (n == 4 || n == 5) ? 4 : (n == 6 || n == 7) ? 2 : 0;
    for (int i = 0; i < missing; ++i)
        lines.append(QString());
    return lines;
}

MarginSlots marginSlots(const QString &layout)
{
    const auto slotsAt = [&layout](int topLine, int leftLine, bool hasPosition) {
        const slips::Margins defaults = slips::defaultMargins(layout);
        return MarginSlots{topLine, leftLine, QString::number(defaults.top),
                           QString::number(defaults.left), hasPosition};
    };
    if (layout == QLatin1String("boll2"))
        return slotsAt(marginline::Boll2Top, marginline::Boll2Left, true);
    if (layout == QLatin1String("boll3"))
        return slotsAt(marginline::Boll3Top, marginline::Boll3Left, true);
    if (layout == QLatin1String("bollA4"))
        return slotsAt(marginline::A4Top, marginline::A4Left, false);
    return {};
}

bool updateMargins(const QString &path, const QString &layout, const QString &position,
                   const QString &top, const QString &left, QString *error, QStringList *written)
{
    const MarginSlots place = marginSlots(layout);
    if (place.topLine < 0)
        return fail(error, describe(path, QStringLiteral("layout sconosciuto \"%1\"").arg(layout)));

    QStringList lines;
    if (!readForUpdate(path, &lines, error))
        return false;
    lines = padMargins(lines);
    setLine(lines, place.topLine, place.hasPosition ? position.left(1) + top : top);
    setLine(lines, place.leftLine, left);
    if (!writeLines(path, lines, error))
        return false;
    if (written)
        *written = lines;
    return true;
}

TopMargin readTopMargin(const QString &line, const QString &defaultValue)
{
    if (isBlank(line))
        return {defaultValue, false};
    const QChar first = line.at(0);
    const bool lettered = first == QLatin1Char('C') || first == QLatin1Char('L');
    return {lettered ? line.mid(1) : line, first == QLatin1Char('C')};
}

LayoutMargins readLayoutMargins(const QStringList &marginLines, const QString &layout)
{
    const MarginSlots place = marginSlots(layout);
    if (place.topLine < 0)
        return {};

    LayoutMargins margins;
    const QString topLine = lineAt(marginLines, place.topLine);
    if (place.hasPosition) {
        const TopMargin top = readTopMargin(topLine, place.defaultTop);
        margins.top = top.value;
        margins.central = top.central;
    } else {
        margins.top = isBlank(topLine) ? place.defaultTop : topLine;
    }
    const QString leftLine = lineAt(marginLines, place.leftLine);
    margins.left = isBlank(leftLine) ? place.defaultLeft : leftLine;

    // A number that a print would refuse gives way to the default.
    const auto keepInRange = [&layout](QString *value, QString *refused, slips::MarginSide side,
                                       const QString &defaultValue) {
        const std::optional<double> mm = slips::millimetresFromText(*value);
        if (mm && !slips::marginInRange(layout, side, *mm)) {
            *refused = *value;
            *value = defaultValue;
        }
    };
    keepInRange(&margins.top, &margins.refusedTop, slips::MarginSide::Top, place.defaultTop);
    keepInRange(&margins.left, &margins.refusedLeft, slips::MarginSide::Left, place.defaultLeft);
    return margins;
}

StoredFontSize readFontSize(const QStringList &preferenceLines)
{
    const QString line = lineAt(preferenceLines, prefline::FontSize);
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    if (!whole.match(line).hasMatch())
        return {line, QString()};
    bool ok = false;
    const int points = line.toInt(&ok);
    if (ok && slips::fontSizeInRange(points))
        return {line, QString()};
    return {QString::number(slips::kStandardFontSize), line};
}

Reasons loadReasons(const QString &path)
{
    Reasons reasons;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reasons;
    QByteArray bytes = file.read(kMaxReasonBytes);
    // Whole when nothing follows the first kMaxReasonBytes (a device that never ends included).
    char more = 0;
    if (bytes.size() == kMaxReasonBytes && file.read(&more, 1) == 1) {
        reasons.whole = false;
        // The last line read is only a piece of a line: it is left out.
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(end < 0 ? 0 : end + 1);
    }
    reasons.items = decodeLines(bytes);
    if (reasons.items.size() > kMaxReasons) {
        reasons.whole = false;
        reasons.items.resize(kMaxReasons);
    }
    return reasons;
}

QString reasonsTooLargeMessage(const QString &path, qsizetype loaded)
{
    return QStringLiteral("Il file delle causali %1 è troppo grande (più di %2 righe o di 1 MB): "
                          "sono state caricate solo le prime %3 causali. Il file non è stato "
                          "modificato; per aggiungere o eliminare causali ridurlo con un editor di "
                          "testo e riavviare il programma.")
        .arg(QDir::toNativeSeparators(path))
        .arg(QLocale(QLocale::Italian).toString(kMaxReasons))
        .arg(QLocale(QLocale::Italian).toString(loaded));
}

QString reasonsNotSavedMessage(const QString &path)
{
    return QStringLiteral("Causali non salvate: il file %1 è troppo grande per essere caricato "
                          "intero e salvandolo si perderebbero le causali non caricate. Ridurre il "
                          "file con un editor di testo (al massimo %2 righe) e riavviare il "
                          "programma.")
        .arg(QDir::toNativeSeparators(path))
        .arg(QLocale(QLocale::Italian).toString(kMaxReasons));
}

bool saveReasons(const QString &path, const QStringList &reasons, QString *error,
                 const QString &caption)
{
    LineCaptions captions;
    for (int i = 0; i < reasons.size() && !caption.isEmpty(); ++i)
        captions.insert(i, caption);
    return writeLines(path, reasons, error, captions);
}

} // namespace core
