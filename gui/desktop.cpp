#include "gui/desktop.h"

#include <QDirIterator>
#include <QGuiApplication>

namespace gui {

QIcon programIcon()
{
    // One PNG a size (":/icons/<n>x<n>/corvallo.png"), drawn from the scalable icon at build time.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext())
        icon.addFile(sizes.next() + QStringLiteral("/corvallo.png"));
    return icon;
}

void joinDesktop()
{
    QGuiApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileName));
}

} // namespace gui
