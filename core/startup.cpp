#include "core/startup.h"

#include "data/dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace core {

namespace {
QString g_shortDateFormat = QStringLiteral("dd/MM/yyyy");
QString g_helpFile;
}

QString helpFile()
{
    return g_helpFile;
}

void setHelpFile(const QString &path)
{
    g_helpFile = path;
}

QString chooseShortDateFormat(const QString &systemFormat)
{
    if (systemFormat.size() == 10 && systemFormat.startsWith(QLatin1String("dd"))
        && systemFormat.mid(3, 2) == QLatin1String("MM"))
        return systemFormat;
    return QStringLiteral("dd/MM/yyyy");
}

QString shortDateFormat()
{
    return g_shortDateFormat;
}

void setShortDateFormat(const QString &format)
{
    g_shortDateFormat = format;
    data::setDateTextFormat(format);
}

QString defaultConnectionLine(const QString &radice)
{
    return QStringLiteral("localhost:") + radice + QStringLiteral("Corvallo")
           + QDir::separator() + QStringLiteral("Database") + QDir::separator()
           + QStringLiteral("Dazeroziza.FDB");
}

bool readConnectionFile(const DataPaths &paths, QString *line, QString *error)
{
    const QString path = paths.connectionFile();
    if (!QFileInfo::exists(path)) {
        QSaveFile out(path);
        // The folder Corvallo/Sys must exist already: the program does not make its own folders.
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || out.write(defaultConnectionLine(paths.radice()).toLocal8Bit() + "\r\n") < 0
            || !out.commit()) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString());
            return false;
        }
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), in.errorString());
        return false;
    }
    QByteArray first = in.readLine();
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    *line = QString::fromLocal8Bit(first);
    return true;
}

QStringList offeredInterfaces(const DataPaths &paths)
{
    QStringList items;
    if (QFileInfo(paths.argoBilancioDir()).isDir())
        items << QStringLiteral("Argo");
    if (QFileInfo(paths.sissiDir()).isDir())
        items << QStringLiteral("Sissi/Axios");
    return items;
}

} // namespace core
