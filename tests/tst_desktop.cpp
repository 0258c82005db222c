// The program's place on the desktop: the icon its windows carry, and the desktop entry they
// are tied to, which must name the same icon and claim the windows' class.
#include "core/startup.h"
#include "gui/desktop.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QWidget>
#include <QtTest>

namespace {

const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QList<QSize> squares(const QList<int> &sides)
{
    QList<QSize> sizes;
    for (int side : sides)
        sizes << QSize(side, side);
    return sizes;
}

QList<QSize> sorted(QList<QSize> sizes)
{
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    return sizes;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void iconHasEverySizeDrawn();
    void windowsCarryTheIconAndTheDesktopEntry();
    void desktopEntryMatchesTheWindows();
};

void TestDesktop::iconHasEverySizeDrawn()
{
    const QIcon icon = gui::programIcon();
    QCOMPARE(sorted(icon.availableSizes()), squares(kIconSizes));
    for (int side : kIconSizes) {
        // Each size is its own drawing, not a scaled neighbour, and not an empty square.
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        const QRgb corner = image.pixel(0, 0);
        const QRgb centre = image.pixel(side / 2, side / 2);
        QVERIFY2(qAlpha(centre) > 0 && centre != corner, qPrintable(QString::number(side)));
    }
}

void TestDesktop::windowsCarryTheIconAndTheDesktopEntry()
{
    gui::joinDesktop();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("it.corvallo.Corvallo"));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(sorted(window.windowIcon().availableSizes()), squares(kIconSizes));
}

void TestDesktop::desktopEntryMatchesTheWindows()
{
    core::setUpApplication();
    const QString path = QStringLiteral(CORVALLO_SOURCE_DIR "/packaging/%1.desktop")
                             .arg(QLatin1String(gui::kDesktopFileName));
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QLatin1String(gui::kDesktopFileName));
    // Qt on X11 takes the window class from the application name.
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(),
             QCoreApplication::applicationName());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
