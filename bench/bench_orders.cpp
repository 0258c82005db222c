// What loading a large SISSI list costs. The main window, offscreen on a data root of its own,
// loads the orders of the largest list of the SISSI stand-in the way a click in the lists grid
// does (dbg_distCellClick: the statement, the account check, the totals, the grid filled and
// painted, the faulty rows marked); unixODBC's isql fetches the very same statement text, in a
// process of its own, with its rows thrown away. Both run a few times, alternately, in one run;
// the medians and their ratio are printed (target: at most 1.5 times).
//
// bench_orders [--runs N] [--list N] [--isql PROGRAM]
//
// It reads the data sources from ODBCSYSINI and the SISSI login from CORVALLO_TEST_SISSI_USER
// and CORVALLO_TEST_SISSI_PASSWORD, as exported by scripts/lib/services.sh; scripts/bench-orders
// starts services with a list of 10,000 postal orders and runs it.

#include "core/Fdm.h"
#include "core/Fmenu.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "orders/accounting.h"
#include "orders/orderrules.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>

namespace {

const QString kSchool = QStringLiteral("BNIC85200V");

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_orders: %s\n", qPrintable(text));
    std::exit(1);
}

// Counts the paint events of a widget, to know that the grid was drawn.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The list of the year with the most orders, asked of SISSI on a connection of its own.
int largestList(const QString &user, const QString &password, const QString &year)
{
    std::optional<int> number;
    {
        data::Connection connection(QStringLiteral("bench-largest-list"));
        if (!connection.openOdbc(
                orders::connectionString(orders::sissiConnectionPrefix(), user, password)))
            fail(QStringLiteral("cannot reach SISSI: ") + connection.lastError());
        data::Dataset lists(&connection,
                            QStringLiteral("select fi_distp_num as n, count(*) as c from "
                                           "tb_cnt_distp where fs_distp_sc=%1 and "
                                           "fs_distp_anno=%2 group by fi_distp_num order by "
                                           "c desc, n")
                                .arg(quoted(kSchool), quoted(year)));
        if (!lists.open())
            fail(lists.lastError());
        if (!lists.isEmpty())
            number = int(lists.asInteger(QStringLiteral("n")));
        lists.close();
        connection.close();
    }
    if (!number)
        fail(QStringLiteral("SISSI has no list in ") + year);
    return *number;
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

qint64 best(const QList<qint64> &values)
{
    return *std::min_element(values.begin(), values.end());
}

QString joined(const QList<qint64> &values)
{
    QStringList texts;
    for (qint64 v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(' '));
}

// Processor time, user and system, in ms: of this process, or of its children waited for.
qint64 cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// One run of isql: process start, connection, the statement on its standard input, every row
// written out (to /dev/null, or read back when rowCount is given).
qint64 isqlRun(const QString &program, const QString &user, const QString &password,
               const QString &statement, int *rowCount = nullptr)
{
    QProcess isql;
    if (!rowCount)
        isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    isql.start(program, {QStringLiteral("-b"), QStringLiteral("-d|"), QStringLiteral("SISSI"), user,
                         password});
    if (!isql.waitForStarted(10000))
        fail(program + QStringLiteral(" did not start: ") + isql.errorString());
    isql.write(statement.toUtf8() + '\n');
    isql.closeWriteChannel();
    QByteArray output;
    if (rowCount) {
        while (isql.state() != QProcess::NotRunning) {
            isql.waitForReadyRead(1000);
            output += isql.readAllStandardOutput();
        }
        output += isql.readAllStandardOutput();
    }
    if (isql.state() != QProcess::NotRunning)
        isql.waitForFinished(-1);
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") +
             QString::fromLocal8Bit(isql.readAllStandardError()));
    const qint64 elapsed = timer.elapsed();
    if (rowCount) {
        *rowCount = int(output.count('\n'));
        if (output.contains("[ISQL]ERROR") || output.contains("[unixODBC]"))
            fail(program + QStringLiteral(" reported: ") + QString::fromUtf8(output.left(2000)));
    }
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString &name, const QString &fallback) {
        const int at = args.indexOf(name);
        return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const QString isqlProgram = option(QStringLiteral("--isql"), QStringLiteral("isql"));

    const QString user = qEnvironmentVariable("CORVALLO_TEST_SISSI_USER");
    const QString password = qEnvironmentVariable("CORVALLO_TEST_SISSI_PASSWORD");
    if (user.isEmpty() || qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        fail(QStringLiteral("ODBCSYSINI and CORVALLO_TEST_SISSI_USER are not set: run "
                            "scripts/bench-orders"));

    // The program's start on an installation of its own: the start-up action, then the main
    // window shown, which connects to SISSI, reads the year and its payment modes and loads the
    // lists of the year. Every box is answered "OK" or "No" and kept.
    ScriptedPrompter prompter;
    ProgramObjects objects;
    Installation installation;
    if (!installation.start())
        fail(QStringLiteral("the start-up failed: ") + installation.error() + QLatin1Char('\n')
             + prompter.texts().join(QLatin1Char('\n')));
    frm_menu->resize(1280, 800);
    QCoreApplication::processEvents();
    if (!prompter.texts().isEmpty() || !dm->q_dist.isOpen()
        || frm_menu->lbl_mod_pag->text() != QLatin1String("3"))
        fail(QStringLiteral("the window did not open on the lists of the postal mode: ")
             + prompter.texts().join(QLatin1Char('\n')));

    const QString listOption = option(QStringLiteral("--list"), QString());
    const int listNumber = listOption.isEmpty()
                               ? largestList(user, password, frm_menu->lbl_anno_attuale->text())
                               : listOption.toInt();
    const int listRow = installation.listRow(listNumber);
    if (listRow < 0)
        fail(QStringLiteral("list %1 is not in the lists grid").arg(listNumber));

    // The statement as the window builds it for that list (no keep-list, no deduction).
    dm->q_dist.moveTo(listRow);
    orders::SissiList list;
    list.id = dm->q_dist.asString(QStringLiteral("ID"));
    list.esercizio = dm->q_dist.asString(QStringLiteral("Esercizio"));
    list.prog = dm->q_dist.asInteger(QStringLiteral("Prog"));
    list.numero = dm->q_dist.asInteger(QStringLiteral("NumeroDistinta"));
    const QString statement =
        orders::sissiOrdersStatement(list, frm_menu->lbl_mod_pag->text(), QString(), QString());

    PaintCounter *painted = new PaintCounter(frm_menu->dbg_op->viewport());
    int rows = -1;
    int faulty = -1;
    // One click on the list, from the lists page as the user sees it, until the grid is drawn;
    // the processor time of the click goes to *cpu.
    const auto programRun = [&](qint64 *cpu) {
        frm_menu->showPage(frm_menu->p_eledist);
        QCoreApplication::processEvents();
        frm_menu->dbg_dist->setCurrentIndex(frm_menu->distModel->index(listRow, 1));
        prompter.clear();
        const int paintsBefore = painted->count;
        const qint64 cpuBefore = cpuMs(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        frm_menu->dbg_distCellClick();
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.elapsed();
        *cpu = cpuMs(RUSAGE_SELF) - cpuBefore;
        if (dm->q_op.statement() != statement)
            fail(QStringLiteral("the window sent another statement than the one built here:\n") +
                 dm->q_op.statement());
        if (painted->count == paintsBefore)
            fail(QStringLiteral("the orders grid was not painted"));
        rows = dm->q_op.recordCount();
        faulty = int(frm_menu->dbg_op->selectionModel()->selectedRows().size());
        if (frm_menu->dbg_op->model()->rowCount() != rows || frm_menu->lbl_tot->text().isEmpty() ||
            frm_menu->lbl_tot_dist->text().isEmpty())
            fail(QStringLiteral("the orders were not shown"));
        return elapsed;
    };

    // A first run of each, untimed: caches warm, and both sides fetch the same rows.
    qint64 cpu = 0;
    programRun(&cpu);
    int isqlRows = -1;
    isqlRun(isqlProgram, user, password, statement, &isqlRows);
    if (isqlRows != rows)
        fail(QStringLiteral("isql fetched %1 rows, the program %2").arg(isqlRows).arg(rows));

    // The timed runs, alternately, with the processor time each side spent.
    QList<qint64> program, isql, programCpu, isqlCpu;
    for (int i = 0; i < runs; ++i) {
        program << programRun(&cpu);
        programCpu << cpu;
        cpu = cpuMs(RUSAGE_CHILDREN);
        isql << isqlRun(isqlProgram, user, password, statement);
        isqlCpu << cpuMs(RUSAGE_CHILDREN) - cpu;
    }

    // Where the program's time goes, each part timed on its own on the window's connection.
    QList<qint64> fetch, check, total, isqlStart;
    for (int i = 0; i < runs; ++i) {
        data::Dataset orders(&dm->db_sissi, statement);
        QElapsedTimer timer;
        timer.start();
        if (!orders.open())
            fail(orders.lastError());
        fetch << timer.restart();
        const orders::OrdersCheck result =
            orders::checkOrders(orders, orders::AccountSource::AccountField);
        check << timer.restart();
        if (result.faultyRows.size() != faulty)
            fail(QStringLiteral("the check found %1 faulty rows, the grid marks %2")
                     .arg(result.faultyRows.size())
                     .arg(faulty));
        orders.close();
        data::Dataset listTotal(&dm->db_sissi, orders::sissiListTotalStatement(list));
        timer.restart();
        if (!listTotal.open())
            fail(listTotal.lastError());
        total << timer.elapsed();
        listTotal.close();
        isqlStart << isqlRun(isqlProgram, user, password, QStringLiteral("select 1"));
    }

    const double p = median(program), q = median(isql);
    const QByteArray toolName = isqlProgram.toLocal8Bit();
    const char *tool = toolName.constData();
    std::printf("list %d of %s: %d orders loaded (%d with a faulty account), statement of %lld "
                "characters\n",
                listNumber, qPrintable(list.esercizio), rows, faulty, qlonglong(statement.size()));
    std::printf(
        "program, a click on the list until the grid is drawn: median %.0f ms, best %lld ms "
        "(runs: %s)\n",
        p, best(program), qPrintable(joined(program)));
    std::printf("%s -b, the same statement, rows to /dev/null, process start included: median "
                "%.0f ms, best %lld ms (runs: %s)\n",
                tool, q, best(isql), qPrintable(joined(isql)));
    std::printf("ratio program / %s (medians): %.2f   target <= 1.5\n", tool, p / q);
    std::printf("processor time on the client side (medians): program %.0f ms, %s %.0f ms\n",
                median(programCpu), tool, median(isqlCpu));
    std::printf("parts (medians): the program fetching the statement into a dataset %.0f ms, "
                "checking the accounts and summing %.0f ms, fetching the list total %.0f ms; %s "
                "starting and connecting %.0f ms\n",
                median(fetch), median(check), median(total), tool, median(isqlStart));

    return 0;
}
