/*
 * Works out a start's data root from a --root folder, the user's data folder for a program under
 * /usr, or the root of the executable's file system. Every root built here passes through
 * withSeparator, so relative paths such as "Corvallo/Sys/filid.orp" can be appended directly.
 */
#include "core/dataroot.h"

#include <QDir>
#include <QStorageInfo>

namespace core {

namespace {
// A folder as a data root is written: clean, and ending with a separator.
QString withSeparator(QString folder)
{
    // cleanPath drops a trailing separator except on "/" itself, so "/srv/ufficio/" becomes
    // "/srv/ufficio" and then gets exactly one back, while "/" is kept as it is.
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString radiceFor(const QString &executableDir)
{
#ifdef Q_OS_WIN
    // The drive root of the executable: "C:\".
    return QDir::toNativeSeparators(executableDir.left(2) + QLatin1Char('/'));
#else
    // rootPath is empty when the storage of the folder cannot be read, and "/" is used then.
    const QString root = QStorageInfo(executableDir).rootPath();
    return withSeparator(root.isEmpty() ? QStringLiteral("/") : root);
#endif
}

bool isInstalledUnderUsr(const QString &executableDir)
{
    // Adding the separator first makes "/usr" itself match while "/usrx" does not.
    return withSeparator(executableDir).startsWith(QLatin1String("/usr/"));
}

QString userDataRoot(const QString &xdgDataHome, const QString &home)
{
    // XDG: a relative value is invalid and is ignored.
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : home + QStringLiteral("/.local/share");
    // With XDG_DATA_HOME empty and home "/home/u", this gives "/home/u/.local/share/corvallo/".
    return withSeparator(base + QStringLiteral("/corvallo"));
}

DataRootChoice chooseDataRoot(const QString &executableDir, const std::optional<QString> &rootOption,
                              const QString &xdgDataHome, const QString &home,
                              const std::function<QString(const QString &)> &driveRootOf)
{
    if (rootOption)
        return {withSeparator(QDir::current().absoluteFilePath(*rootOption)), DataRootKind::Given};
    if (isInstalledUnderUsr(executableDir))
        return {userDataRoot(xdgDataHome, home), DataRootKind::UserData};
    return {driveRootOf(executableDir), DataRootKind::Drive};
}

std::optional<QString> rootOptionOf(const QStringList &arguments, QString *error)
{
    std::optional<QString> root;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A later --root replaces an earlier one, and the word after --root is taken even if it
        // starts with a dash; --root as the last argument, or "--root=", yields an empty folder,
        // which is refused below.
        if (argument == QLatin1String("--root"))
            root = i + 1 < arguments.size() ? arguments[++i] : QString();
        else if (argument.startsWith(QLatin1String("--root=")))
            root = argument.mid(7);
        else
            continue;
        if (root->isEmpty()) {
            *error = QStringLiteral("--root vuole una cartella");
            return std::nullopt;
        }
    }
    return root;
}

} // namespace core

namespace core {
QString radice;
} // namespace core
