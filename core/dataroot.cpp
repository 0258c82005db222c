#include "core/dataroot.h"

#include <QDir>
#include <QStorageInfo>

namespace core {

QString radiceFor(const QString &executableDir)
{
#ifdef Q_OS_WIN
    // The drive root of the executable: "C:\".
    return QDir::toNativeSeparators(executableDir.left(2) + QLatin1Char('/'));
#else
    QString root = QStorageInfo(executableDir).rootPath();
    if (root.isEmpty())
        root = QStringLiteral("/");
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
#endif
}

} // namespace core

namespace core {
QString radice;
} // namespace core
