// What a large CSV batch costs corvallo-pdf, every run a child process of its own (so that each
// has its own peak), with the same slips and the same options:
//  - memory: the peak resident size of a run of 100,000 slips against one of 10 (target: at
//    most 1.5 times): rows are read and pages written as they go;
//  - time: the cost of a slip in the run of 100,000 against the run of 1,000 (target: at most
//    1.2 times): the processor time of the run (user and system, steadier than the wall time on
//    a shared machine) less that of the run of 10, which is the start and the fixed work, over
//    the slips beyond 10.
//
// With --floor, corvallo-pdf's A4 slips against bench_bareslips, a program of its own that draws
// the same ink (bench/slipink) with bare QPainter calls, every run a process of its own:
//  - 100 slips in instructions, both counted by callgrind with the same options (target: at most
//    1.15 times);
//  - 1,000 slips in wall time, the runs of the two interleaved, medians (target: at most 1.15);
//  - the peak memory of 100,000 slips against 10 (target: at most 1.5 times).
//
// bench_pdftool [--rows N] [--layout boll2|boll3|bollA4]   (N: the large run, 100000 unless said)
// bench_pdftool --floor [--runs N] [--rows N]   (--runs: the timed runs of 1,000 slips on each
//                                               side, 5 unless said; --rows: the large run)
// --tool PATH: the corvallo-pdf to measure (the build's unless said); --keep DIR: the inputs, the
// PDFs and callgrind's profiles are kept there (for callgrind_annotate)

#include "bench/benchsupport.h"
#include "data/dataset.h"
#include "slips/amounts.h"
#include "slips/slipmodel.h"

#include <QCoreApplication>
#include <QDir>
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
    const auto quoted = [](QString text) {
        return text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(';'))
                   ? QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\""))
                         + QLatin1Char('"')
                   : text;
    };
    for (int i = 0; i < rows; ++i) {
        const slips::GenericFields f = bench::typedSlip(i);
        const QStringList fields = {f.account,   f.amount, f.payee, f.reason,
                                    f.payer, f.street,     f.postcode,  f.town};
        QStringList row;
        for (const QString &field : fields)
            row << quoted(field);
        file.write(row.join(QLatin1Char(';')).toUtf8() + "\r\n");
    }
    if (!file.flush())
        bench::fail(path + QStringLiteral(": ") + file.errorString());
}

// The texts the A4 sheet prints for the same slips, composed as the program composes them, nine
// lines a slip: what bench_bareslips draws.
void writeInk(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        bench::fail(path + QStringLiteral(": ") + file.errorString());
    slips::SlipInputs inputs;
    inputs.printKind = slips::PrintKind::A;
    const data::Dataset none;
    for (int i = 0; i < rows; ++i) {
        inputs.generic = bench::typedSlip(i);
        const slips::SlipResult slip = slips::composeSlip(inputs, none, i);
        if (!slip.ok())
            bench::fail(slip.error);
        const slips::SlipFields &f = slip.fields;
        const QStringList texts = {
            f.account, slips::importo_a4(f.cents),
            f.hasAmount() ? slips::importo_in_lettere(f.cents) : QString(),
            f.payee,   f.reason, f.payer, f.street, f.postcode, f.town};
        file.write(texts.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    if (!file.flush())
        bench::fail(path + QStringLiteral(": ") + file.errorString());
}

// One run of a program, waited for: its wall time and its own peak resident size. Fails the
// benchmark when it does not end with status 0.
Run spawn(const QByteArrayList &command)
{
    std::vector<QByteArray> args(command.begin(), command.end());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        bench::fail(QStringLiteral("cannot start ") + QString::fromUtf8(command.first()));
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
        bench::fail(QStringLiteral("failed: ") + QString::fromUtf8(command.join(' ')));
    return run;
}

QByteArray toolPath(const QStringList &args)
{
    return QFile::encodeName(
        bench::option(args, QStringLiteral("--tool"), QStringLiteral(CORVALLO_BINARY_DIR "/corvallo-pdf")));
}

QByteArrayList toolCommand(const QByteArray &tool, const QString &layout, const QString &csv,
                           const QString &pdf)
{
    return {tool, "--layout", layout.toUtf8(), "--csv", QFile::encodeName(csv), "-o",
            QFile::encodeName(pdf)};
}

QByteArrayList bareCommand(const QString &ink, const QString &pdf)
{
    return {CORVALLO_BINARY_DIR "/bench_bareslips", QFile::encodeName(ink),
            QFile::encodeName(pdf)};
}

// The instructions a command executes, counted by callgrind (total Ir).
double instructions(const QByteArrayList &command, const QString &outFile)
{
    QByteArrayList counted = {"valgrind", "--tool=callgrind", "-q",
                              "--callgrind-out-file=" + QFile::encodeName(outFile)};
    spawn(counted + command);
    QFile out(outFile);
    if (!out.open(QIODevice::ReadOnly))
        bench::fail(outFile + QStringLiteral(": no callgrind output"));
    double total = -1;
    while (!out.atEnd()) {
        const QByteArray line = out.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            total = line.split(' ').value(1).toDouble();
    }
    if (total <= 0)
        bench::fail(outFile + QStringLiteral(": no total in the callgrind output"));
    return total;
}

// The A4 slips of corvallo-pdf at the floor: against bench_bareslips drawing the same ink with bare
// QPainter calls, each a process of its own: 100 slips in instructions (callgrind, same options
// for both), 1,000 in wall time (interleaved runs, medians); and the peak memory of `large` slips
// against 10.
int atTheFloor(const QStringList &args, const QDir &dir)
{
    const QByteArray tool = toolPath(args);
    const int runs = bench::option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    const int large = bench::option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt();
    const QString a4 = QStringLiteral("bollA4");
    const auto file = [dir](const QString &kind, int rows) {
        return dir.filePath(QStringLiteral("%1-%2").arg(rows).arg(kind));
    };
    for (const int rows : {10, 100, 1000}) {
        writeCsv(file(QStringLiteral("slips.csv"), rows), rows);
        writeInk(file(QStringLiteral("ink.txt"), rows), rows);
    }
    QList<bench::Figure> figures;

    std::printf("100 A4 slips under callgrind...\n");
    std::fflush(stdout);
    const double programIr =
        instructions(toolCommand(tool, a4, file(QStringLiteral("slips.csv"), 100),
                                 file(QStringLiteral("program.pdf"), 100)),
                     file(QStringLiteral("program.callgrind"), 100));
    const double bareIr = instructions(bareCommand(file(QStringLiteral("ink.txt"), 100),
                                                   file(QStringLiteral("bare.pdf"), 100)),
                                       file(QStringLiteral("bare.callgrind"), 100));
    std::printf("  corvallo-pdf %.0f M instructions, bare QPainter program %.0f M\n", programIr / 1e6,
                bareIr / 1e6);
    figures << bench::Figure{QStringLiteral("100 A4 slips, instructions / bare"),
                             QString::number(programIr / bareIr, 'f', 2), QStringLiteral("<= 1.15"),
                             programIr / bareIr <= 1.15};

    std::printf("1,000 A4 slips, %d interleaved runs each...\n", runs);
    std::fflush(stdout);
    QList<qint64> program, bare;
    for (int i = 0; i < runs; ++i) {
        program << spawn(toolCommand(tool, a4, file(QStringLiteral("slips.csv"), 1000),
                                     file(QStringLiteral("program.pdf"), 1000)))
                       .ms;
        bare << spawn(bareCommand(file(QStringLiteral("ink.txt"), 1000),
                                  file(QStringLiteral("bare.pdf"), 1000)))
                    .ms;
    }
    const double p = bench::median(program), b = bench::median(bare);
    std::printf("  corvallo-pdf median %.0f ms (runs: %s), bare QPainter program median %.0f ms "
                "(runs: %s)\n",
                p, qPrintable(bench::joined(program)), b, qPrintable(bench::joined(bare)));
    std::printf("  PDF sizes: corvallo-pdf %lld kB, bare %lld kB\n",
                QFile(file(QStringLiteral("program.pdf"), 1000)).size() / 1024,
                QFile(file(QStringLiteral("bare.pdf"), 1000)).size() / 1024);
    figures << bench::Figure{QStringLiteral("1,000 A4 slips, wall time / bare (medians)"),
                             QString::number(p / b, 'f', 2), QStringLiteral("<= 1.15"), p / b <= 1.15};

    std::printf("peak memory, %d A4 slips against 10...\n", large);
    std::fflush(stdout);
    const Run small = spawn(toolCommand(tool, a4, file(QStringLiteral("slips.csv"), 10),
                                        file(QStringLiteral("program.pdf"), 10)));
    writeCsv(file(QStringLiteral("slips.csv"), large), large);
    const Run big = spawn(toolCommand(tool, a4, file(QStringLiteral("slips.csv"), large),
                                      file(QStringLiteral("program.pdf"), large)));
    QFile::remove(file(QStringLiteral("program.pdf"), large));
    std::printf("  10 slips %ld kB, %d slips %ld kB (%lld ms)\n", small.peakKb, large, big.peakKb,
                big.ms);
    const double memory = double(big.peakKb) / double(small.peakKb);
    figures << bench::Figure{QStringLiteral("%1 A4 slips, peak memory / 10 slips").arg(large),
                             QString::number(memory, 'f', 2), QStringLiteral("<= 1.5"), memory <= 1.5};
    bench::printFigures(figures);
    for (const bench::Figure &figure : figures) {
        if (!figure.met)
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return bench::runGuarded(argv[0], [&] {
        const QStringList args = app.arguments();
        QTemporaryDir dir;
        if (!dir.isValid())
            bench::fail(QStringLiteral("no temporary folder"));
        if (args.contains(QStringLiteral("--floor"))) {
            const QString keep = bench::option(args, QStringLiteral("--keep"), QString());
            if (!keep.isEmpty() && !QDir().mkpath(keep))
                bench::fail(keep + QStringLiteral(": cannot be made"));
            return atTheFloor(args, QDir(keep.isEmpty() ? dir.path() : keep));
        }
        const int large = bench::option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt();
        const QString layout = bench::option(args, QStringLiteral("--layout"), QStringLiteral("boll2"));
        if (large < 1000)
            bench::fail(QStringLiteral("--rows: at least 1000"));
        const QByteArray tool = toolPath(args);

        std::printf("corvallo-pdf --layout %s, CSV of 10, 1,000 and %d slips\n", qPrintable(layout),
                    large);
        std::fflush(stdout);
        QList<Run> runs;
        for (const int rows : {10, 1000, large}) {
            const QString csv = dir.filePath(QStringLiteral("slips-%1.csv").arg(rows));
            writeCsv(csv, rows);
            const Run run = spawn(toolCommand(tool, layout, csv, dir.filePath(QStringLiteral("slips-%1.pdf").arg(rows))));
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
