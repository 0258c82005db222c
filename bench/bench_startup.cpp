// How soon the program's windows appear, against a bare Qt program. Each measurement is a fresh
// process started from here and timed from its launch to the first paint of each window, the
// time the process itself reads at the paint and writes on its standard output
// (gui/windowtrace.h, asked for by its environment):
//   bare     bench_startup_bare: a QDialog with one button; pressing it opens a second,
//            maximized QDialog; Qt Widgets only;
//   program  the program's own executable (build/corvallo --root DIR) on a data root with the
//            local database, for the embedded engine.
// On each side the start window's button ("Procedi ") is pressed through the trace as soon as the
// window is drawn (or --press-after milliseconds later, as a user would); the second time is that
// of the window it opens (the main window). The process is then ended as a logout ends it.
// The two sides run alternately; the medians and the ratios to the bare program are printed
// (targets: start window within 1.5 times, main window within 3 times).
//
// bench_startup [--runs N] [--platform offscreen|xcb] [--press-after MS]
//
// The platform is xcb when DISPLAY is set (e.g. under xvfb-run), else offscreen.
// Needs isql-fb and the embedded Firebird engine (scripts/setup); no other service.

#include "bench/benchsupport.h"
#include "gui/windowtrace.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Side
{
    QString label;
    QString program;
    QStringList arguments;
    QString startWindow; // object names, as the trace writes them
    QString mainWindow;
};

struct Times
{
    double start = 0; // ms from launch to the first paint of the start window
    double main = 0;  // ms from launch to the first paint of the main window
};

// The system's monotonic clock in ms, the clock of the trace's lines.
double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The time of the trace's line "painted <window> <ms>" in `out`, from `launch`; 0 while absent.
double paintedAt(const QByteArray &out, const QString &window, double launch)
{
    const QByteArray prefix = "painted " + window.toUtf8() + ' ';
    const qsizetype at = out.indexOf(prefix);
    if (at < 0)
        return 0;
    const qsizetype end = out.indexOf('\n', at);
    if (end < 0)
        return 0;
    bool ok = false;
    const double ms = out.mid(at + prefix.size(), end - at - prefix.size()).toDouble(&ok);
    if (!ok)
        bench::fail(QStringLiteral("unreadable trace line: %1").arg(QString::fromUtf8(out.mid(at, end - at))));
    return std::max(ms - launch, 0.001);
}

Times measure(const Side &side, const QString &platform, int pressAfter, const QString &runtimeDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QString::fromLatin1(gui::WindowTrace::kVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Times are taken by the process itself at each paint, against the moment it was started
    // here: how soon this side reads the lines does not count.
    const double launch = monotonicMs();
    process.start(side.program, side.arguments);
    Times times;
    QByteArray out;
    while (times.main == 0) {
        if (!process.waitForReadyRead(30000))
            bench::fail(QStringLiteral("%1 did not show its windows (output: %2)")
                            .arg(side.label, QString::fromUtf8(out)));
        out += process.readAllStandardOutput();
        if (times.start == 0) {
            times.start = paintedAt(out, side.startWindow, launch);
            if (times.start != 0) {
                if (pressAfter > 0)
                    QThread::msleep(pressAfter);
                process.write("press sbt_procedi\n");
            }
        }
        if (times.start != 0)
            times.main = paintedAt(out, side.mainWindow, launch);
    }
    // SIGTERM: the program closes as on a logout, releasing its database and instance lock.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return bench::runGuarded(argv[0], [] {
        const QStringList args = QCoreApplication::arguments().mid(1);
        int runs = 9;
        int pressAfter = 0;
        QString platform = qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen")
                                                                  : QStringLiteral("xcb");
        for (int i = 0; i < args.size(); i += 2) {
            if (i + 1 < args.size() && args.at(i) == QLatin1String("--runs"))
                runs = std::max(1, args.at(i + 1).toInt());
            else if (i + 1 < args.size() && args.at(i) == QLatin1String("--platform"))
                platform = args.at(i + 1);
            else if (i + 1 < args.size() && args.at(i) == QLatin1String("--press-after"))
                pressAfter = std::max(0, args.at(i + 1).toInt());
            else
                bench::fail(QStringLiteral("usage: bench_startup [--runs N] "
                                           "[--platform offscreen|xcb] [--press-after MS]"));
        }

        // A data root as an installation has it, with the embedded engine.
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("Corvallo/Sys"));
        QDir().mkpath(root + QStringLiteral("Corvallo/Database"));
        QDir().mkpath(root + QStringLiteral("runtime"));
        QFile::setPermissions(root + QStringLiteral("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString database = root + QStringLiteral("Corvallo/Database/Dazeroziza.FDB");
        const QString made = createLocalDatabase(
            database, {{QStringLiteral("denom, comune"), QStringLiteral("'Scuola', 'Forlì'")}});
        if (!made.isEmpty())
            bench::fail(made);
        if (!writeAll(root + QStringLiteral("Corvallo/Sys/Dazeroziza.cnt"), database.toUtf8() + "\r\n"))
            bench::fail(QStringLiteral("cannot write the connection file"));

        const QString binaries = QStringLiteral(CORVALLO_BINARY_DIR "/");
        const Side bare{QStringLiteral("bench_startup_bare"),
                        binaries + QStringLiteral("bench_startup_bare"), {},
                        QStringLiteral("bare_start"), QStringLiteral("bare_main")};
        const Side program{QStringLiteral("corvallo"), binaries + QStringLiteral("corvallo"),
                           {QStringLiteral("--root"), root}, QStringLiteral("frm_avvio"),
                           QStringLiteral("frm_menu")};
        const QString runtime = root + QStringLiteral("runtime");

        // One of each first, not counted: fills the file cache.
        measure(bare, platform, pressAfter, runtime);
        measure(program, platform, pressAfter, runtime);
        QList<qint64> bareStart, bareMain, programStart, programMain;
        for (int run = 0; run < runs; ++run) {
            const Times b = measure(bare, platform, pressAfter, runtime);
            const Times p = measure(program, platform, pressAfter, runtime);
            bareStart << qRound64(b.start);
            bareMain << qRound64(b.main);
            programStart << qRound64(p.start);
            programMain << qRound64(p.main);
        }
        const double bs = bench::median(bareStart), bm = bench::median(bareMain);
        const double ps = bench::median(programStart), pm = bench::median(programMain);
        std::printf("platform %s, %d runs each, interleaved; \"Procedi \" pressed %d ms after the "
                    "start window is drawn; medians in ms from launch to the first paint\n",
                    qPrintable(platform), runs, pressAfter);
        std::printf("%-30s %8s %8s   runs (start/main)\n", "", "start", "main");
        const auto line = [](const char *name, double s, double m, const QList<qint64> &starts,
                             const QList<qint64> &mains) {
            std::printf("%-30s %8.0f %8.0f   %s / %s\n", name, s, m,
                        qPrintable(bench::joined(starts)), qPrintable(bench::joined(mains)));
        };
        line("bare Qt dialogs (Widgets only)", bs, bm, bareStart, bareMain);
        line("corvallo", ps, pm, programStart, programMain);
        // Both windows against the bare program's first dialog; with a delayed press the main
        // window is also given against the bare second dialog, which follows the same press.
        QList<bench::Figure> figures;
        figures << bench::Figure{QStringLiteral("start window / bare first dialog"),
                                 QString::number(ps / bs, 'f', 2), QStringLiteral("1.5"),
                                 ps / bs <= 1.5};
        if (pressAfter == 0)
            figures << bench::Figure{QStringLiteral("main window / bare first dialog"),
                                     QString::number(pm / bs, 'f', 2), QStringLiteral("3"),
                                     pm / bs <= 3};
        else
            figures << bench::Figure{QStringLiteral("main window / bare second dialog"),
                                     QString::number(pm / bm, 'f', 2), QStringLiteral("3"),
                                     pm / bm <= 3};
        bench::printFigures(figures);
        return 0;
    });
}
