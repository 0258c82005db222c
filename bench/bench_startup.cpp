// How soon the program's windows appear, against a bare Qt program. Each measurement is a fresh
// process, timed from its launch to the first paint of a window (read from its output):
//   bare     a QDialog with one button; pressing it opens a second, maximized QDialog;
//   program  the program's own start (startProgram, as main does), on a data root with the
//            local database, "Procedi " pressed as soon as the start window is drawn (or
//            --press-after milliseconds later, as a user would);
//   eager    the same, but with every single object built before the start window is shown
//            (the order the program used to start in), for comparison.
// The kinds run alternately a few times in one run; the medians and the ratios to the bare
// program are printed (targets: start window within 1.5 times, main window within 3 times).
//
// bench_startup [--runs N] [--platform offscreen|xcb] [--press-after MS]
//
// The platform is xcb when DISPLAY is set (e.g. an Xvfb), else offscreen.
// Needs isql-fb and the embedded Firebird engine (scripts/setup); no other service.

#include "core/CheckPrevious.h"
#include "core/Favvio.h"
#include "core/Fmenu.h"
#include "core/startup.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(text));
    std::exit(1);
}

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Says "start" on the first paint of the first window and "main" on the first paint of the
// second, then ends the event loops.
class FirstPaints : public QObject
{
public:
    FirstPaints(std::function<QWidget *()> start, std::function<QWidget *()> main,
                std::function<void()> pressStart, int pressAfter)
        : m_start(std::move(start)), m_main(std::move(main)), m_press(std::move(pressStart)),
          m_pressAfter(pressAfter)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_startSeen && watched == m_start()) {
            m_startSeen = true;
            say("start");
            // The user presses once the window is drawn.
            QTimer::singleShot(m_pressAfter, qApp, m_press);
        } else if (m_startSeen && !m_mainSeen && watched == m_main()) {
            m_mainSeen = true;
            say("main");
            // Ended as the program ends, so its instance lock is left free for the next run.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    std::function<QWidget *()> m_start, m_main;
    std::function<void()> m_press;
    int m_pressAfter = 0;
    bool m_startSeen = false, m_mainSeen = false;
};

int runBare(int argc, char *argv[], int pressAfter)
{
    QApplication app(argc, argv);
    QDialog first;
    auto *button = new QPushButton(QStringLiteral("Procedi "), &first);
    QDialog *second = nullptr;
    QObject::connect(button, &QPushButton::clicked, [&] {
        second = new QDialog;
        auto *layout = new QVBoxLayout(second);
        layout->addWidget(new QLabel(QStringLiteral("Stampe")));
        second->setWindowState(Qt::WindowMaximized);
        second->exec();
    });
    FirstPaints paints([&] { return &first; }, [&] { return second; },
                       [button] { button->click(); }, pressAfter);
    first.show();
    return app.exec();
}

int runProgram(int argc, char *argv[], int pressAfter, const QString &radice, bool eager)
{
    core::blockStopSignals();
    QApplication app(argc, argv);
    InstanceGuard guard(QCoreApplication::applicationFilePath());
    QString error;
    if (guard.registerInstance(&error) != InstanceGuard::Result::First)
        fail(QStringLiteral("another run holds the instance lock ") + error);
    core::setUpApplication();
    core::StopSignals stopSignals;
    FirstPaints paints([] { return frm_avvio; }, [] { return frm_menu; },
                       [] { frm_avvio->sbt_procedi->click(); }, pressAfter);
    if (eager) {
        frm_avvio = new Tfrm_avvio;
        frm_avvio->setDataRoot(radice);
        createRemainingObjects();
        createPrintWindows();
        frm_avvio->show();
    } else {
        startProgram(core::DataRootChoice{radice});
    }
    const int status = app.exec();
    deleteProgramObjects();
    return status;
}

struct Times
{
    double start = 0; // ms from launch to the first window
    double main = 0;  // ms from launch to the second window
};

Times measure(const QString &kind, const QStringList &extra, const QString &platform)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), QStringList{kind} + extra);
    Times times;
    QByteArray out;
    while (times.main == 0) {
        if (!process.waitForReadyRead(30000))
            fail(QStringLiteral("%1 did not show its windows: %2").arg(kind, QString::fromUtf8(out)));
        const double now = clock.nsecsElapsed() / 1e6;
        out += process.readAllStandardOutput();
        if (times.start == 0 && out.contains("start\n"))
            times.start = now;
        if (out.contains("main\n"))
            times.main = now;
    }
    process.waitForFinished(10000);
    return times;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    // A measured child: kind, delay of the press, data root.
    if (args.value(0) == QLatin1String("bare"))
        return runBare(argc, argv, args.value(1).toInt());
    if (args.value(0) == QLatin1String("program") || args.value(0) == QLatin1String("eager"))
        return runProgram(argc, argv, args.value(1).toInt(), args.value(2),
                          args.value(0) == QLatin1String("eager"));

    int runs = 7;
    int pressAfter = 0;
    // The program's own platform when there is a display.
    QString platform = qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen")
                                                              : QStringLiteral("xcb");
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--platform"))
            platform = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--press-after"))
            pressAfter = std::max(0, args.at(i + 1).toInt());
        else
            fail(QStringLiteral("usage: bench_startup [--runs N] [--platform offscreen|xcb] "
                                "[--press-after MS]"));
    }

    QCoreApplication app(argc, argv);
    // A data root as an installation has it, with the embedded engine.
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QDir().mkpath(root + QStringLiteral("Corvallo/Sys"));
    QDir().mkpath(root + QStringLiteral("Corvallo/Database"));
    const QString database = root + QStringLiteral("Corvallo/Database/Dazeroziza.FDB");
    const QString made = createLocalDatabase(
        database, {{QStringLiteral("denom, comune"), QStringLiteral("'Scuola', 'Forlì'")}});
    if (!made.isEmpty())
        fail(made);
    if (!writeAll(root + QStringLiteral("Corvallo/Sys/Dazeroziza.cnt"), database.toUtf8() + "\r\n"))
        fail(QStringLiteral("cannot write the connection file"));

    QList<double> bareStart, bareMain, programStart, programMain, eagerStart, eagerMain;
    const QString press = QString::number(pressAfter);
    measure(QStringLiteral("bare"), {press}, platform); // warms the file cache
    measure(QStringLiteral("program"), {press, root}, platform);
    for (int run = 0; run < runs; ++run) {
        const Times bare = measure(QStringLiteral("bare"), {press}, platform);
        const Times program = measure(QStringLiteral("program"), {press, root}, platform);
        const Times eager = measure(QStringLiteral("eager"), {press, root}, platform);
        bareStart << bare.start;
        bareMain << bare.main;
        programStart << program.start;
        programMain << program.main;
        eagerStart << eager.start;
        eagerMain << eager.main;
    }
    const double bs = median(bareStart), bm = median(bareMain);
    std::printf("platform %s, %d runs, \"Procedi \" pressed %d ms after the start window is "
                "drawn; medians in ms from launch\n",
                qPrintable(platform), runs, pressAfter);
    std::printf("%-28s %10s %10s\n", "", "start", "main");
    std::printf("%-28s %10.1f %10.1f\n", "bare Qt dialogs", bs, bm);
    std::printf("%-28s %10.1f %10.1f\n", "program", median(programStart), median(programMain));
    std::printf("%-28s %10.1f %10.1f\n", "everything built first", median(eagerStart),
                median(eagerMain));
    // The windows against the bare program's first dialog (with the press at once, the main
    // window's target), and the main window against the bare program's second dialog, which
    // follows the same press.
    std::printf("ratio program / bare dialog:      start %.2f (target 1.5)", median(programStart) / bs);
    if (pressAfter == 0)
        std::printf(", main %.2f (target 3)", median(programMain) / bs);
    std::printf("\nratio built first / bare dialog:  start %.2f", median(eagerStart) / bs);
    if (pressAfter == 0)
        std::printf(", main %.2f", median(eagerMain) / bs);
    std::printf("\nmain window / bare second dialog: program %.2f, built first %.2f\n",
                median(programMain) / bm, median(eagerMain) / bm);
    return 0;
}
