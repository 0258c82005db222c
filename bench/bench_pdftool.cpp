// What a large CSV batch costs corvallo-pdf, every run a child process of its own (so that each
// has its own peak), with the same slips and the same options:
//  - memory: the peak resident size of a run of 100,000 slips against one of 10 (target: at
//    most 1.5 times): rows are read and pages written as they go;
//  - time: the cost of a slip in the run of 100,000 against the run of 1,000 (target: at most
//    1.2 times): the processor time of the run (user and system, steadier than the wall time on
//    a shared machine) less that of the run of 10, which is the start and the fixed work, over
//    the slips beyond 10.
//
// bench_pdftool [--rows N] [--layout boll2|boll3|bollA4]   (N: the large run, 100000 unless said)

#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    qint64 ms = 0;    // wall
    qint64 cpuMs = 0; // user and system
    long peakKb = 0;
};

// A CSV of `rows` slips, each different, as a school's batch looks.
void writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        bench::fail(path + QStringLiteral(": ") + file.errorString());
    file.write("cc;importo;intestato_a;causale;eseguito_da;via;cap;localita\r\n");
    for (int i = 0; i < rows; ++i) {
        const QString row =
            QStringLiteral("%1;%2,%3;\"Istituto Comprensivo \"\"Dante Alighieri\"\" di Forlì\";"
                           "Gita d'istruzione a Ravenna, classe %4A, saldo quota;Alunno Numero %5;"
                           "Via Roma %6;47121;Forlì\r\n")
                .arg(10000000 + i)
                .arg(10 + i % 900)
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 5)
                .arg(i)
                .arg(1 + i % 200);
        file.write(row.toUtf8());
    }
    if (!file.flush())
        bench::fail(path + QStringLiteral(": ") + file.errorString());
}

// One run of the tool, waited for: its wall time and its own peak resident size.
Run runTool(const QString &layout, const QString &csv, const QString &pdf)
{
    const QByteArray tool = CORVALLO_BINARY_DIR "/corvallo-pdf";
    std::vector<QByteArray> args = {tool, "--layout", layout.toUtf8(), "--csv",
                                    QFile::encodeName(csv), "-o", QFile::encodeName(pdf)};
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        bench::fail(QStringLiteral("cannot start ") + QString::fromUtf8(tool));
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            bench::fail(QStringLiteral("wait4 failed"));
    }
    Run run;
    run.ms = timer.elapsed();
    run.peakKb = usage.ru_maxrss;
    run.cpuMs = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        bench::fail(QStringLiteral("corvallo-pdf failed on %1").arg(csv));
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return bench::runGuarded(argv[0], [&] {
        const QStringList args = app.arguments();
        const int large = bench::option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt();
        const QString layout = bench::option(args, QStringLiteral("--layout"), QStringLiteral("boll2"));
        if (large < 1000)
            bench::fail(QStringLiteral("--rows: at least 1000"));
        QTemporaryDir dir;
        if (!dir.isValid())
            bench::fail(QStringLiteral("no temporary folder"));

        std::printf("corvallo-pdf --layout %s, CSV of 10, 1,000 and %d slips\n", qPrintable(layout),
                    large);
        std::fflush(stdout);
        QList<Run> runs;
        for (const int rows : {10, 1000, large}) {
            const QString csv = dir.filePath(QStringLiteral("slips-%1.csv").arg(rows));
            writeCsv(csv, rows);
            const Run run = runTool(layout, csv, dir.filePath(QStringLiteral("slips-%1.pdf").arg(rows)));
            std::printf("%7d slips: %8lld ms, processor %8lld ms, peak %ld kB, PDF %lld kB\n",
                        rows, run.ms, run.cpuMs, run.peakKb,
                        QFile(dir.filePath(QStringLiteral("slips-%1.pdf").arg(rows))).size() / 1024);
            std::fflush(stdout);
            QFile::remove(dir.filePath(QStringLiteral("slips-%1.pdf").arg(rows)));
            runs << run;
        }
        const double memory = double(runs.at(2).peakKb) / double(runs.at(0).peakKb);
        const auto perSlip = [&](int i, int rows) {
            return double(runs.at(i).cpuMs - runs.at(0).cpuMs) / (rows - 10);
        };
        const double ratio = perSlip(2, large) / perSlip(1, 1000);
        std::printf("processor time a slip: %.3f ms at 1,000 slips, %.3f ms at %d\n",
                    perSlip(1, 1000), perSlip(2, large), large);
        std::printf("peak memory %d slips / 10 slips: %.2f   target <= 1.5\n", large, memory);
        std::printf("time a slip %d slips / 1,000 slips: %.2f   target <= 1.2\n", large, ratio);
        return memory <= 1.5 && ratio <= 1.2 ? 0 : 1;
    });
}
