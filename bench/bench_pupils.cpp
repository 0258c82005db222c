// What pupil slips cost with a large register. The main window, offscreen on a data root of its
// own, on the generic page with a typed slip, over the SISSI stand-in's register of thousands of
// pupils:
//  - loading: pupil mode switched on ("Attiva Alunni") until the grid is drawn, against
//    unixODBC's isql fetching the very same statement text in a process of its own, its rows
//    thrown away (target: at most 1.5 times);
//  - "Seleziona tutti" until the grid is drawn again, and the filter of the ticked pupils that
//    the print buttons run first: their times;
//  - the print: the A4 button, the print-settings window, its print button in direct mode into
//    one PDF file, one slip per pupil, against the program's own A4 report of as many typed slips
//    rendered without windows or database (target: at most 1.3 times); and the peak memory. The
//    register's streets do not all fit the slips: the question about the texts that would be cut
//    is answered "Si", as the user who wants the slips answers it;
//  - the longest block of the window: the longest the event loop went without turning (the
//    longest gap between two turns of a timer due every millisecond), during the print, from the
//    A4 button (the filter of the ticked pupils included) until the window closes, and over each
//    of the steps above (target: 200 ms).
// Each side runs a few times, alternately, in one run; the medians and ratios are printed, and
// at the end every figure beside its reference.
//
// bench_pupils [--runs N] [--print-runs N] [--isql PROGRAM]
// bench_pupils --slips-child ROWS   (used by the above: the typed slips alone, prints VmHWM in kB)
//
// It reads the data sources from ODBCSYSINI and the logins from the CORVALLO_TEST_* settings, as
// exported by scripts/lib/services.sh; scripts/bench-pupils starts services with 5,000 pupils and
// runs it.

#include "bench/benchsupport.h"
#include "core/Fdm.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "core/tickmodel.h"
#include "data/dataset.h"
#include "generic/pupilrules.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/TEditTyped.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/whenshown.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using bench::fail;

namespace {

// The longest block of the window, of every run (the first ones included), and where it was.
struct WorstStep
{
    QString name;
    qint64 ms = -1;
};

// The question asked before a print in which texts would be cut.
const QString kCutTexts = QStringLiteral("Alcuni testi non entrano nel bollettino");
// The longest the window may stand still.
constexpr qint64 kBlockTargetMs = 200;

// The text of one page of a PDF, blanks left out, as pdftotext reads it.
QString pageText(const QString &pdf, int page)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        fail(QStringLiteral("pdftotext could not read page %1 of %2").arg(page).arg(pdf));
    return QString::fromUtf8(tool.readAllStandardOutput())
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

int pageCount(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {pdf});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        fail(QStringLiteral("pdfinfo could not read ") + pdf);
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(tool.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The slips of a printed run, two a sheet in pupil order: as many sheets as pairs, the first
// and last pupils on the first and last sheets.
void checkPrinted(const QString &pdf, const QStringList &names)
{
    const int sheets = int((names.size() + 1) / 2);
    const int pages = pageCount(pdf);
    if (pages != sheets)
        fail(QStringLiteral("%1 pupils printed on %2 pages, not %3")
                 .arg(names.size())
                 .arg(pages)
                 .arg(sheets));
    const QString first = pageText(pdf, 1), last = pageText(pdf, pages);
    if (!first.contains(withoutBlanks(names.first())) ||
        !last.contains(withoutBlanks(names.last())))
        fail(QStringLiteral("the first or last pupil is not on the first or last sheet: ") +
             names.first() + QStringLiteral(", ") + names.last());
    if (!first.contains(QStringLiteral("12345678")))
        fail(QStringLiteral("the typed slip's account is not on the first sheet"));
}

int run(int argc, char **argv)
{
    bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir out;
    if (!out.isValid())
        fail(QStringLiteral("no temporary folder"));

    if (args.size() == 3 && args[1] == QLatin1String("--slips-child")) {
        bench::typedA4SlipsToPdf(args[2].toInt(), out.filePath(QStringLiteral("child.pdf")));
        std::printf("%.0f\n", bench::peakKb());
        return 0;
    }

    const auto option = [&](const QString &name, const QString &fallback) {
        return bench::option(args, name, fallback);
    };
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int printRuns =
        std::max(1, option(QStringLiteral("--print-runs"), QStringLiteral("3")).toInt());
    const QString isqlProgram = option(QStringLiteral("--isql"), QStringLiteral("isql"));

    const auto [user, password] = bench::sissiLogin(QStringLiteral("scripts/bench-pupils"));

    // The program's start on an installation of its own, which prints directly on plain A4
    // sheets; every box is answered "OK" or "No" and kept.
    ScriptedPrompter prompter;
    // The stand-in's streets are as long as real ones, and some do not fit the slips: the user
    // prints them all the same.
    prompter.answerByRule(kCutTexts, gui::Prompter::Answer::Yes);
    // What the print's progress window shows at the moment, to tell where a block came.
    QString progressNow;
    prompter.onProgress = [&progressNow](QWidget *, const QString &text) { progressNow = text; };
    ProgramObjects objects;
    Installation installation;
    Install install;
    install.preferences = {kPostalMode,         QStringLiteral("2"), QStringLiteral("D"),
                           QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("10"),
                           QStringLiteral("1"), QString(),           QString(),
                           QStringLiteral("N")};
    if (!installation.start(install))
        fail(QStringLiteral("the start-up failed: ") + installation.error() + QLatin1Char('\n') +
             prompter.texts().join(QLatin1Char('\n')));
    frm_menu->resize(1280, 800);
    frm_menu->showPage(frm_menu->p_alunni);
    frm_menu->edt_cc->setText(QStringLiteral("12345678"));
    frm_menu->edt_importo->setText(QStringLiteral("25,50"));
    frm_menu->edt_dest->setText(QStringLiteral("Istituto Comprensivo \"G. D'Annunzio\""));
    frm_menu->edt_causale->setText(QStringLiteral("Contributo volontario per l'ampliamento "
                                                  "dell'offerta formativa, anno 2025/26"));
    frm_menu->edt_mitt->setText(QStringLiteral("Rossi Mario"));
    frm_menu->edt_via->setText(QStringLiteral("Via Napoli, 3"));
    frm_menu->edt_cap->setText(QStringLiteral("82100"));
    frm_menu->edt_citta->setText(QStringLiteral("Benevento"));
    QCoreApplication::processEvents();
    if (!prompter.texts().isEmpty() || !frm_menu->dbg_alu->isVisible())
        fail(QStringLiteral("the generic page with the pupil grid was not shown: ") +
             prompter.texts().join(QLatin1Char('\n')));

    const QString statement = generic::sissiRegisterStatement();
    data::Dataset &q_alu = dm->q_alu;
    auto *painted = new bench::PaintCounter(frm_menu->dbg_alu->viewport());
    WorstStep worst;
    // The longest block of each step, by its name, in the order first taken.
    QList<WorstStep> stepWorst;
    bench::LoopWatch stepWatch;
    // One step as the user takes it, until the events it left are handled (the grid drawn);
    // the processor time goes to *cpu when given. Its longest block is the longest the event
    // loop went without turning meanwhile, the start and the end included.
    const auto step = [&](const QString &name, const std::function<void()> &action, bool drawsGrid,
                          qint64 *cpu = nullptr) {
        prompter.clear();
        const int paintsBefore = painted->count;
        const qint64 cpuBefore = bench::cpuMs(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        stepWatch.start();
        action();
        QCoreApplication::processEvents();
        stepWatch.stop();
        const qint64 elapsed = timer.elapsed();
        if (cpu)
            *cpu = bench::cpuMs(RUSAGE_SELF) - cpuBefore;
        if (!prompter.texts().isEmpty())
            fail(name + QStringLiteral(" showed: ") + prompter.texts().join(QLatin1Char('\n')));
        if (drawsGrid && painted->count == paintsBefore)
            fail(QStringLiteral("the pupil grid was not drawn after ") + name);
        if (stepWatch.longestMs() > worst.ms)
            worst = {name, stepWatch.longestMs()};
        const auto known = std::find_if(stepWorst.begin(), stepWorst.end(),
                                        [&](const WorstStep &w) { return w.name == name; });
        if (known == stepWorst.end())
            stepWorst << WorstStep{name, stepWatch.longestMs()};
        else
            known->ms = std::max(known->ms, stepWatch.longestMs());
        return elapsed;
    };

    int rows = -1;
    // Pupil mode on, from off, until the grid shows the register.
    const auto loadRun = [&](qint64 *cpu) {
        if (frm_menu->pupilModeOn())
            step(
                QStringLiteral("pupil mode off"), [] { frm_menu->btn_alu->click(); }, false);
        const qint64 elapsed = step(
            QStringLiteral("pupil mode on"), [] { frm_menu->btn_alu->click(); }, true, cpu);
        if (!frm_menu->pupilModeOn() || q_alu.statement() != statement)
            fail(QStringLiteral("pupil mode did not load the register:\n") + q_alu.statement());
        rows = q_alu.recordCount();
        if (rows == 0 || frm_menu->aluModel->rowCount() != rows || !frm_menu->ckb_alu->isVisible())
            fail(QStringLiteral("the register was not shown"));
        return elapsed;
    };
    const auto tickAllRun = [&] {
        const qint64 elapsed = step(
            QStringLiteral("Seleziona tutti"), [] { frm_menu->ckb_alu->click(); }, true);
        if (!frm_menu->ckb_alu->isChecked() || frm_menu->aluModel->tickedRows().size() != rows)
            fail(QStringLiteral("'Seleziona tutti' did not tick every pupil"));
        return elapsed;
    };
    const auto filterRun = [&] {
        const qint64 elapsed = step(
            QStringLiteral("filter of the ticked pupils"), [] { frm_menu->btn_filtra_aluClick(); },
            true);
        if (!frm_menu->nessun_alunno.isEmpty() || q_alu.statement() == statement ||
            q_alu.recordCount() != rows || frm_menu->aluModel->tickedRows().size() != rows)
            fail(QStringLiteral("the filter did not leave every pupil, ticked"));
        return elapsed;
    };

    // A first run of each step, untimed: caches warm, and isql fetches the rows the grid shows.
    qint64 cpu = 0;
    loadRun(&cpu);
    bench::isqlRunFetching(isqlProgram, user, password, statement, rows);
    tickAllRun();
    filterRun();

    // The print, from the A4 button of the page to the window closed after its print button;
    // the print job alone (the print button's click) goes to *job, and the longest the event
    // loop went without turning over the whole of it to printBlock.
    int serial = 0;
    QString lastPdf;
    bench::LoopWatch watch;
    watch.place = [&progressNow] { return progressNow; };
    qint64 printBlock = -1;
    QString printBlockAfter;
    const auto printRun = [&](qint64 *job) {
        if (!lastPdf.isEmpty())
            QFile::remove(lastPdf);
        lastPdf = out.filePath(QStringLiteral("pupils-%1.pdf").arg(++serial));
        prompter.setPrinterOutput(lastPdf);
        prompter.clear();
        bool opened = false;
        // The filter of the ticked pupils turns the event loop before the window opens.
        WhenShown settings(frm_stampe, [&] {
            opened = frm_stampe->isVisible() && frm_stampe->sbt_alunni->isVisible() &&
                     frm_stampe->rdb_dir->isChecked() && frm_stampe->rdb_provasi->isChecked();
            QElapsedTimer timer;
            progressNow = QStringLiteral("the print-settings window shown");
            timer.start();
            frm_stampe->sbt_alunni->click();
            *job = timer.elapsed();
            if (frm_stampe->isVisible())
                frm_stampe->reject();
        });
        QElapsedTimer timer;
        timer.start();
        progressNow = QStringLiteral("the A4 button pressed");
        watch.start();
        frm_menu->BitBtn2->click();
        QCoreApplication::processEvents();
        watch.stop();
        const qint64 elapsed = timer.elapsed();
        if (watch.longestMs() > printBlock) {
            printBlock = watch.longestMs();
            printBlockAfter = watch.longestAfter();
        }
        if (!opened || frm_stampe->isVisible() || !prompter.texts().isEmpty() ||
            printRequest().kind != QLatin1String("A") || !QFileInfo::exists(lastPdf))
            fail(QStringLiteral("the print-settings window did not print directly on plain A4: ") +
                 prompter.texts().join(QLatin1Char('\n')));
        return elapsed;
    };
    // The progress of a print of every pupil: the slips prepared, then the pages written.
    const auto checkProgress = [&] {
        const QStringList &steps = prompter.progressTexts();
        const QLocale italian(QLocale::Italian);
        const QString slips = QStringLiteral("Preparazione dei bollettini: %1 di %1")
                                  .arg(italian.toString(rows));
        const QString pages = QStringLiteral("Scrittura del file PDF: pagina %1 di %1")
                                  .arg(italian.toString((rows + 1) / 2));
        if (!steps.contains(slips) || steps.isEmpty() || steps.last() != pages)
            fail(QStringLiteral("the print did not show its progress: ") +
                 steps.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" ... ") +
                 (steps.isEmpty() ? QString() : steps.last()));
    };
    const auto pupilNames = [&] {
        QStringList names;
        const int name = q_alu.fieldIndex(QStringLiteral("Nominativo"));
        for (int row = 0; row < q_alu.recordCount(); ++row)
            names << q_alu.valueAt(row, name).toString();
        return names;
    };

    // The print road warmed up with three pupils (fonts, the report, the PDF writer), and its
    // sheets checked; then pupil mode starts again from off.
    {
        frm_menu->ckb_alu->click(); // every pupil unticked, then the first three ticked
        for (int row = 0; row < 3; ++row)
            frm_menu->aluModel->setTicked(row, true);
        qint64 job = 0;
        printRun(&job);
        checkPrinted(lastPdf, pupilNames());
        if (q_alu.recordCount() != 3)
            fail(QStringLiteral("the warm-up print did not print three pupils"));
        bench::typedA4SlipsToPdf(20, out.filePath(QStringLiteral("warm-slips.pdf")));
    }

    // The timed runs, alternately, with the processor time of each side of the load.
    bench::SideRuns load, isql;
    QList<qint64> tickAll, filter;
    for (int i = 0; i < runs; ++i) {
        load.wall << loadRun(&cpu);
        load.cpu << cpu;
        bench::addIsqlRun(isql, isqlProgram, user, password, statement);
        tickAll << tickAllRun();
        filter << filterRun();
    }
    const QString filtered = q_alu.statement();

    // Where the time of the load and the filter goes, each part on its own on the window's
    // connection; isql on the filtered statement shows what the server takes for it.
    QList<qint64> fetch, clause, filteredFetch, filteredIsql, isqlStart;
    const int idField = q_alu.fieldIndex(QStringLiteral("ID"));
    QStringList keys;
    for (int row = 0; row < q_alu.recordCount(); ++row)
        keys << q_alu.valueAt(row, idField).toString();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        data::Dataset all(&dm->db_sissi, statement);
        if (!all.open())
            fail(all.lastError());
        fetch << timer.restart();
        all.close();
        const generic::PupilClause built = generic::pupilClause(keys, false);
        clause << timer.restart();
        if (built.lines.size() != keys.size() + 1)
            fail(QStringLiteral("the clause has %1 lines for %2 pupils")
                     .arg(built.lines.size())
                     .arg(keys.size()));
        data::Dataset some(&dm->db_sissi, filtered);
        timer.restart();
        if (!some.open())
            fail(some.lastError());
        filteredFetch << timer.elapsed();
        some.close();
        filteredIsql << bench::isqlRunFetching(isqlProgram, user, password, filtered, rows);
        isqlStart << bench::isqlRun(isqlProgram, user, password, QStringLiteral("select 1"));
    }

    // The prints of every pupil, alternately with the typed slips of the report alone.
    const double peakBeforePrint = bench::peakKb();
    QList<qint64> printClick, printJob, slips;
    for (int i = 0; i < printRuns; ++i) {
        qint64 job = 0;
        printClick << printRun(&job);
        printJob << job;
        if (i == 0) {
            checkPrinted(lastPdf, pupilNames());
            checkProgress();
        }
        slips << bench::typedA4SlipsToPdf(rows, out.filePath(QStringLiteral("slips.pdf")));
    }
    const double peakAfterPrint = bench::peakKb();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--slips-child"), QString::number(rows)});
    child.waitForFinished(-1);
    const double slipsPeak =
        QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();

    const QByteArray toolName = isqlProgram.toLocal8Bit();
    const char *tool = toolName.constData();
    std::printf("register of %d pupils, statement of %lld characters; filtered statement of %lld "
                "characters\n",
                rows, qlonglong(statement.size()), qlonglong(filtered.size()));
    bench::printAgainstIsql(QStringLiteral("pupil mode on until the grid is drawn"), load,
                            isqlProgram, isql, 1.5);
    std::printf("'Seleziona tutti' on until the grid is drawn: median %.0f ms (runs: %s)\n",
                bench::median(tickAll), qPrintable(bench::joined(tickAll)));
    std::printf("filter of the %d ticked pupils (clause, statement, grid drawn): median %.0f ms "
                "(runs: %s)\n",
                rows, bench::median(filter), qPrintable(bench::joined(filter)));
    std::printf("parts (medians): the register fetched into a dataset %.0f ms; the clause of the "
                "ticked pupils built %.0f ms, the filtered statement fetched %.0f ms, by %s %.0f "
                "ms; %s starting and connecting %.0f ms\n",
                bench::median(fetch), bench::median(clause), bench::median(filteredFetch), tool,
                bench::median(filteredIsql), tool, bench::median(isqlStart));
    std::printf("longest block of the window during the prints of %d pupils (every run): %lld "
                "ms, after \"%s\"   target <= %lld ms\n",
                rows, printBlock, qPrintable(printBlockAfter), kBlockTargetMs);
    QStringList eachStep;
    for (const WorstStep &w : std::as_const(stepWorst))
        eachStep << QStringLiteral("%1 %2 ms").arg(w.name).arg(w.ms);
    std::printf("longest block of the window in each step (every run): %s\n",
                qPrintable(eachStep.join(QStringLiteral("; "))));
    if (printBlock > worst.ms)
        worst = {QStringLiteral("the print, after \"") + printBlockAfter + QLatin1Char('"'),
                 printBlock};
    std::printf("longest block of the window (every step, every run): %s, %lld ms   target <= "
                "%lld ms\n",
                qPrintable(worst.name), worst.ms, kBlockTargetMs);
    const double p = bench::median(printJob), s = bench::median(slips);
    std::printf("print of %d pupils on A4 into one PDF, the print button until the window closes: "
                "median %.0f ms (runs: %s); from the A4 button, filter and window included: "
                "median %.0f ms\n",
                rows, p, qPrintable(bench::joined(printJob)), bench::median(printClick));
    std::printf("the report alone, %d typed A4 slips to PDF: median %.0f ms (runs: %s)\n", rows, s,
                qPrintable(bench::joined(slips)));
    std::printf("ratio print / typed slips (medians): %.2f   target <= 1.3\n", p / s);
    std::printf("peak memory (VmHWM): this process before the prints %.1f MB, after them %.1f MB; "
                "the %d typed slips alone in a process of their own %.1f MB\n",
                peakBeforePrint / 1024, peakAfterPrint / 1024, rows, slipsPeak / 1024);

    const double loadRatio = bench::median(load.wall) / bench::median(isql.wall);
    const auto ms = [](qint64 value) { return QString::number(value) + QStringLiteral(" ms"); };
    const auto ratio = [](double value) { return QString::number(value, 'f', 2); };
    const QString blockTarget = QStringLiteral("<= ") + ms(kBlockTargetMs);
    bench::printFigures({
        {QStringLiteral("pupil mode on / %1 (medians)").arg(isqlProgram), ratio(loadRatio),
         QStringLiteral("<= 1.5"), loadRatio <= 1.5},
        {QStringLiteral("print / typed slips (medians)"), ratio(p / s), QStringLiteral("<= 1.3"),
         p / s <= 1.3},
        {QStringLiteral("longest block during the print"), ms(printBlock), blockTarget,
         printBlock <= kBlockTargetMs},
        {QStringLiteral("longest block of every step"), ms(worst.ms), blockTarget,
         worst.ms <= kBlockTargetMs},
    });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runGuarded(argv[0], [&] { return run(argc, argv); });
}
