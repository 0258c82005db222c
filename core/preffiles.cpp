#include "core/preffiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtDebug>

#include <algorithm>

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

QStringList splitLines(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    if (text.isEmpty())
        return {};

    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty piece after it that is not a line of the file.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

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
    *lines = splitLines(file.readAll());
    return true;
}

} // namespace

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitLines(file.readAll());
}

QString lineAt(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? lines.at(index) : QString();
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line end inside a value would shift every later line to the wrong meaning.
        if (lines.at(i).contains(QLatin1Char('\n')) || lines.at(i).contains(QLatin1Char('\r')))
            return fail(error, describe(path, QStringLiteral("il valore della riga %1 contiene "
                                                             "un a capo")
                                                  .arg(i)));
    }

    QStringEncoder encoder(codePage);
    if (!encoder.isValid())
        return fail(
            error,
            describe(path,
                     QStringLiteral("codifica %1 non disponibile").arg(QLatin1String(codePage))));
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }

    // QSaveFile never creates the folder, and only commit() replaces the old file.
    // Unbuffered, so that a write the file system refuses is seen here and not lost in a flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(error, describe(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // A short write (the disk filled up after part of the data) leaves no error behind.
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("scrittura incompleta");
        file.cancelWriting();
        return fail(error, describe(path, reason));
    }
    if (!file.commit())
        return fail(error, describe(path, file.errorString()));
    return true;
}

QStringList padPreferences(QStringList lines)
{
    while (lines.size() < prefline::Count)
        lines.append(QString());
    return lines;
}

bool updatePreferences(const QString &path, const QMap<int, QString> &values, QString *error,
                       QStringList *written)
{
    // Read again right now: another window may have stored its lines since this one read it.
    QStringList lines;
    if (!readForUpdate(path, &lines, error))
        return false;
    lines = padPreferences(lines);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setLine(lines, it.key(), it.value());
    if (!writeLines(path, lines, error))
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
    if (layout == QLatin1String("boll2"))
        return {marginline::Boll2Top, marginline::Boll2Left, QStringLiteral("108"),
                QStringLiteral("4"), true};
    if (layout == QLatin1String("boll3"))
        return {marginline::Boll3Top, marginline::Boll3Left, QStringLiteral("107"),
                QStringLiteral("2"), true};
    if (layout == QLatin1String("bollA4"))
        return {marginline::A4Top, marginline::A4Left, QStringLiteral("5"), QStringLiteral("5"),
                false};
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
    return margins;
}

QStringList loadReasons(const QString &path)
{
    return readLines(path);
}

bool saveReasons(const QString &path, const QStringList &reasons, QString *error)
{
    return writeLines(path, reasons, error);
}

} // namespace core
