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

#include "bench/benchsupport.h"
#include "core/Fdm.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "gui/Fmenu.h"
#include "orders/accounting.h"
#include "orders/orderrules.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

const QString kSchool = QStringLiteral("BNIC85200V");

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
            bench::fail(QStringLiteral("cannot reach SISSI: ") + connection.lastError());
        data::Dataset lists(&connection,
                            QStringLiteral("select fi_distp_num as n, count(*) as c from "
                                           "tb_cnt_distp where fs_distp_sc=%1 and "
                                           "fs_distp_anno=%2 group by fi_distp_num order by "
                                           "c desc, n")
                                .arg(quoted(kSchool), quoted(year)));
        if (!lists.open())
            bench::fail(lists.lastError());
        if (!lists.isEmpty())
            number = int(lists.asInteger(QStringLiteral("n")));
        lists.close();
        connection.close();
    }
    if (!number)
        bench::fail(QStringLiteral("SISSI has no list in ") + year);
    return *number;
}

int run(int argc, char **argv)
{
    bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString &name, const QString &fallback) {
        return bench::option(args, name, fallback);
    };
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const QString isqlProgram = option(QStringLiteral("--isql"), QStringLiteral("isql"));

    const auto [user, password] = bench::sissiLogin(QStringLiteral("scripts/bench-orders"));

    // The program's start on an installation of its own: the start-up action, then the main
    // window shown, which connects to SISSI, reads the year and its payment modes and loads the
    // lists of the year. Every box is answered "OK" or "No" and kept.
    ScriptedPrompter prompter;
    ProgramObjects objects;
    Installation installation;
    if (!installation.start())
        bench::fail(QStringLiteral("the start-up failed: ") + installation.error() +
                    QLatin1Char('\n') + prompter.texts().join(QLatin1Char('\n')));
    frm_menu->resize(1280, 800);
    QCoreApplication::processEvents();
    if (!prompter.texts().isEmpty() || !dm->q_dist.isOpen() ||
        frm_menu->lbl_mod_pag->text() != QLatin1String("3"))
        bench::fail(QStringLiteral("the window did not open on the lists of the postal mode: ") +
                    prompter.texts().join(QLatin1Char('\n')));

    const QString listOption = option(QStringLiteral("--list"), QString());
    const int listNumber = listOption.isEmpty()
                               ? largestList(user, password, frm_menu->lbl_anno_attuale->text())
                               : listOption.toInt();
    const int listRow = installation.listRow(listNumber);
    if (listRow < 0)
        bench::fail(QStringLiteral("list %1 is not in the lists grid").arg(listNumber));

    // The statement as the window builds it for that list (no keep-list, no deduction).
    dm->q_dist.moveTo(listRow);
    orders::SissiList list;
    list.id = dm->q_dist.asString(QStringLiteral("ID"));
    list.esercizio = dm->q_dist.asString(QStringLiteral("Esercizio"));
    list.prog = dm->q_dist.asInteger(QStringLiteral("Prog"));
    list.numero = dm->q_dist.asInteger(QStringLiteral("NumeroDistinta"));
    const QString statement =
        orders::sissiOrdersStatement(list, frm_menu->lbl_mod_pag->text(), QString(), QString());

    bench::PaintCounter *painted = new bench::PaintCounter(frm_menu->dbg_op->viewport());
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
        const qint64 cpuBefore = bench::cpuMs(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        frm_menu->dbg_distCellClick();
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.elapsed();
        *cpu = bench::cpuMs(RUSAGE_SELF) - cpuBefore;
        if (dm->q_op.statement() != statement)
            bench::fail(
                QStringLiteral("the window sent another statement than the one built here:\n") +
                dm->q_op.statement());
        if (painted->count == paintsBefore)
            bench::fail(QStringLiteral("the orders grid was not painted"));
        rows = dm->q_op.recordCount();
        faulty = int(frm_menu->dbg_op->selectionModel()->selectedRows().size());
        if (frm_menu->dbg_op->model()->rowCount() != rows || frm_menu->lbl_tot->text().isEmpty() ||
            frm_menu->lbl_tot_dist->text().isEmpty())
            bench::fail(QStringLiteral("the orders were not shown"));
        return elapsed;
    };

    // A first run of each, untimed: caches warm, and both sides fetch the same rows.
    qint64 cpu = 0;
    programRun(&cpu);
    bench::isqlRunFetching(isqlProgram, user, password, statement, rows);

    // The timed runs, alternately, with the processor time each side spent.
    bench::SideRuns program, isql;
    for (int i = 0; i < runs; ++i) {
        program.wall << programRun(&cpu);
        program.cpu << cpu;
        bench::addIsqlRun(isql, isqlProgram, user, password, statement);
    }

    // Where the program's time goes, each part timed on its own on the window's connection.
    QList<qint64> fetch, check, total, isqlStart;
    for (int i = 0; i < runs; ++i) {
        data::Dataset orders(&dm->db_sissi, statement);
        QElapsedTimer timer;
        timer.start();
        if (!orders.open())
            bench::fail(orders.lastError());
        fetch << timer.restart();
        const orders::OrdersCheck result =
            orders::checkOrders(orders, orders::AccountSource::AccountField);
        check << timer.restart();
        if (result.faultyRows.size() != faulty)
            bench::fail(QStringLiteral("the check found %1 faulty rows, the grid marks %2")
                            .arg(result.faultyRows.size())
                            .arg(faulty));
        orders.close();
        data::Dataset listTotal(&dm->db_sissi, orders::sissiListTotalStatement(list));
        timer.restart();
        if (!listTotal.open())
            bench::fail(listTotal.lastError());
        total << timer.elapsed();
        listTotal.close();
        isqlStart << bench::isqlRun(isqlProgram, user, password, QStringLiteral("select 1"));
    }

    std::printf("list %d of %s: %d orders loaded (%d with a faulty account), statement of %lld "
                "characters\n",
                listNumber, qPrintable(list.esercizio), rows, faulty, qlonglong(statement.size()));
    bench::printAgainstIsql(QStringLiteral("a click on the list until the grid is drawn"), program,
                            isqlProgram, isql, 1.5);
    const QByteArray toolName = isqlProgram.toLocal8Bit();
    const char *tool = toolName.constData();
    std::printf("parts (medians): the program fetching the statement into a dataset %.0f ms, "
                "checking the accounts and summing %.0f ms, fetching the list total %.0f ms; %s "
                "starting and connecting %.0f ms\n",
                bench::median(fetch), bench::median(check), bench::median(total), tool,
                bench::median(isqlStart));

    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runGuarded(argv[0], [&] { return run(argc, argv); });
}
