// The main window in-process, on a prepared data root with the real Firebird engine and the
// accounting stand-ins through ODBC: the opening of a configured installation, the connection
// to SISSI/AXIOS and ARGO, the lists and the orders with their checks and totals, the base
// settings with their date checks, the page-change rules, and what reaches the data sources,
// character for character.
#include "core/backup.h"
#include "core/Fdm.h"
#include "core/commandline.h"
#include "core/dataroot.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "data/datasetmodel.h"
#include "gui/Favvio.h"
#include "gui/Finfo.h"
#include "gui/Fodbc.h"
#include "gui/Fmenu.h"
#include "gui/TEditTyped.h"
#include "gui/widgets.h"
#include "orders/accounting.h"
#include "orders/ordersmodel.h"
#include "tests/support/contrast.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "tests/support/installation.h"
#include "tests/support/windowfixtures.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"
#include "tests/support/whenshown.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Each test function opens the program in init and closes it in cleanup, so no window, connection
// or recorded box carries over from one test to the next. Inside a test, START takes an Install
// (empty braces for the default configured SISSI installation) and must come before frm_menu is
// used. m_prompter records every box with its text and kind and gives queued answers and file
// names; m_install reads the grids back as order numbers, marked orders, list rows and sums.
class TestMainWindow : public QObject, private InstalledProgramFixture
{
    Q_OBJECT
private:

    // The ODBC manager reads its configuration folder once per process, so a check on a broken
    // data source runs in a child process of this test: the named test function again, with a
    // copy of the data sources in which one key of one source is changed.
    void runWithBrokenSource(const char *function, const QByteArray &source,
                             const QByteArray &key, const QByteArray &value)
    {
        // odbc is the folder named by ODBCSYSINI, which holds the data sources this process
        // already uses; the broken copy starts from its odbc.ini.
        REQUIRE_SERVICE(odbc, "ODBCSYSINI");
        QTemporaryDir broken;
        QVERIFY(broken.isValid());
        QByteArray ini = readAll(odbc + QStringLiteral("/odbc.ini"));
        // The section header is searched with its brackets, so a source whose name is a prefix of
        // another, such as Alunni inside a longer name, is not mistaken for it.
        const int section = ini.indexOf("[" + source + "]");
        QVERIFY(section >= 0);
        // Only the first "key=" after the section header is taken, and it is replaced up to the
        // end of its line. For example, with source SISSI, key Port and value 1, the Port line of
        // the SISSI section becomes "Port=1" and every other line stays as it was.
        const int at = ini.indexOf(key + "=", section);
        QVERIFY(at >= 0);
        const int end = ini.indexOf('\n', at);
        ini.replace(at, end - at, key + "=" + value);
        QVERIFY(writeAll(broken.path() + QStringLiteral("/odbc.ini"), ini));
        // The driver list goes into the copy unchanged, so the child finds the same drivers and
        // only the one data source differs.
        QVERIFY(QFile::copy(odbc + QStringLiteral("/odbcinst.ini"),
                            broken.path() + QStringLiteral("/odbcinst.ini")));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child reads the broken copy. The second variable makes the named test function take
        // its broken-source branch instead of starting yet another child.
        env.insert(QStringLiteral("ODBCSYSINI"), broken.path());
        env.insert(QStringLiteral("CORVALLO_TEST_BROKEN_SOURCE"), QLatin1String(source));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // QtTest runs only the function named on the command line. The child is therefore this one
        // test, in a fresh process whose ODBC manager reads the broken copy from the start.
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(function)});
        // At most two minutes; a child that hangs fails the test here instead of blocking the
        // whole run.
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        // A zero exit code is not enough on its own. The merged output must also hold the PASS
        // line of this exact function, so a child that ran nothing or skipped the test fails as
        // well.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("PASS   : TestMainWindow::" + QByteArray(function) + "()"),
                 output.constData());
    }

    // The notice the program gives for orders without a proper account, as the prompter records
    // it. Its lines are separated by \r, and numbers is the list of order numbers joined by " - ",
    // for example "15 - 16 - 17".
    QString faultyMessage(const QString &numbers) const
    {
        return QStringLiteral("NUMERO C/C MANCANTE O IMPROPRIO per i seguenti mandati:\r") + numbers
               + QStringLiteral("\rDi tali mandati non verrà stampato il solo codice di "
                                "c/c...verificare!\rN.B. Per le ragioni sopra riportate il "
                                "cumulo non può essere effettuato.");
    }

    // The statement of the orders of a list of the SISSI school, as the accounting product
    // must receive it.
    static QString sissiOrders(int list, const QString &clause = QString(),
                               const QString &deduction = QString())
    {
        // list is the list number in the subquery on tb_cnt_distp. A clause goes right after the
        // fixed conditions and must end in a space. A non-empty deduction turns the amount into
        // fdc_pag_imp-(deduction): "1.5" gives "tb_cnt_ord_pag.fdc_pag_imp-(1.5) as
        // ImportoPagato". School, year, progressive and payment mode 3 are those the default
        // installation connects with. The spacing as written, doubled or absent, is part of what
        // the log comparison checks.
        return QStringLiteral(
                   "SELECT tb_cnt_ord_pag.fi_pag_num as NumeroMandato, ")
               + (deduction.isEmpty()
                      ? QStringLiteral("tb_cnt_ord_pag.fdc_pag_imp as ImportoPagato, ")
                      : QStringLiteral("tb_cnt_ord_pag.fdc_pag_imp-(") + deduction
                            + QStringLiteral(") as ImportoPagato, "))
               + QStringLiteral(
                   "tb_mag_fornit.fs_fornit_ragsoc as Creditore, tb_cnt_ord_pag.fs_pag_nccb as "
                   "ContoCorrente, tb_cnt_ord_pag.fs_pag_nota as NotePagamento, "
                   "tb_cnt_ord_pag.fd_pag_data as DataPagamento, "
                   "tb_mag_fornit.fs_fornit_citta_id as IdCittàCreditore, "
                   "tb_mag_fornit.fs_fornit_indi as IndirizzoCreditore, "
                   "tb_mag_fornit.fs_fornit_cap as CapCreditore, tb_cnt_ord_pag.fs_pag_desc as "
                   "DescrizionePagamento, tb_usr_user.fs_user_tipo as Istituto, "
                   "tb_usr_user.fs_user_nome as Intitolazione, tb_usr_user.fs_user_cod_mec as "
                   "CodMecc, tb_usr_user.fs_user_cod_fis as CodFisc, tb_usr_user.fs_user_indi as "
                   "IndirizzoIstituto, tb_usr_user.fs_user_cap as CapIstituto, "
                   "tb_usr_comuni.fs_comuni_desc as CittàIstituto, tb_usr_comuni.fs_comuni_pr as "
                   "PrIstituto, tb_cnt_ord_pag.fs_pag_anno as Esercizio FROM "
                   "sissi.tb_cnt_ord_pag, sissi.tb_mag_fornit, sissi.tb_usr_user, "
                   "sissi.tb_usr_comuni WHERE tb_cnt_ord_pag.fi_pag_num IN (SELECT "
                   "tb_cnt_distp.fi_distp_npag  FROM sissi.tb_cnt_distp  WHERE "
                   "tb_cnt_distp.fs_distp_sc='BNIC85200V' AND tb_cnt_distp.fs_distp_anno='2026' "
                   "AND tb_cnt_distp.fi_distp_prgcnt=3 AND tb_cnt_distp.fi_distp_num=")
               + QString::number(list)
               + QStringLiteral(
                   ") AND tb_cnt_ord_pag.fs_pag_anno='2026' AND "
                   "tb_cnt_ord_pag.fs_pag_sc='BNIC85200V' AND tb_cnt_ord_pag.fs_pag_mod=3 AND "
                   "tb_cnt_ord_pag.fi_pag_prgcnt=3 ")
               + clause
               + QStringLiteral(
                   "AND tb_mag_fornit.fs_fornit_id IN (SELECT tb_cnt_imp.fs_imp_debcre FROM "
                   "sissi.tb_cnt_imp WHERE tb_cnt_imp.fs_imp_sc=tb_cnt_ord_pag.fs_pag_sc AND "
                   "tb_cnt_imp.fs_imp_anno=tb_cnt_ord_pag.fs_pag_anno AND "
                   "tb_cnt_imp.fi_imp_prgcnt=tb_cnt_ord_pag.fi_pag_prgcnt AND "
                   "tb_cnt_imp.fs_imp_annoc=tb_cnt_ord_pag.fs_pag_annoc AND "
                   "tb_cnt_imp.fi_imp_num=tb_cnt_ord_pag.fi_pag_nimp) AND "
                   "tb_mag_fornit.fs_fornit_tipo='C' AND "
                   "tb_usr_user.fs_user_id='BNIC85200V'AND "
                   "tb_usr_user.fs_user_com_id=tb_usr_comuni.fs_comuni_id  ORDER BY NumeroMandato");
    }


    // What a screen reader reads as the name of a widget.
    static QString spokenName(QObject *object)
    {
        // Qt may have no accessible interface for the object; the name is then empty, and every
        // comparison with a real caption fails.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    // The row of an order in the orders grid; -1 when it is not loaded.
    int orderRow(const QString &number) const { return m_install.orderNumbers().indexOf(number); }

    // Ticks or unticks an order as a user does: a click on its row, or the space bar on it.
    void clickOrder(const QString &number)
    {
        // Row of the order in the grid, found through m_install's list of order numbers, so both
        // must be in the same order.
        const int row = orderRow(number);
        QVERIFY2(row >= 0, qPrintable(number));
        QTableView *grid = frm_menu->dbg_op;
        // The cell is scrolled into view first, because visualRect gives no point inside the
        // viewport for a row that is off screen. Column 2 is the creditor, away from the tick in
        // column 0, so the click proves that a click anywhere on the row toggles the tick.
        grid->scrollTo(grid->model()->index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 2)).center());
    }
    void spaceOnOrder(const QString &number)
    {
        const int row = orderRow(number);
        QVERIFY2(row >= 0, qPrintable(number));
        QTableView *grid = frm_menu->dbg_op;
        // The grid must have the focus and a current cell on the row, column 1 here, for the space
        // bar to act on that row.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 1));
        QTest::keyClick(grid, Qt::Key_Space);
    }
    // The orders whose tick box is ticked; empty when the grid shows no tick boxes.
    QStringList tickedOrders() const
    {
        QStringList ticked;
        // The tick state is read from column 0 of each row, and the numbers come out in the grid's
        // row order, which the comparisons with fixed lists rely on.
        QAbstractItemModel *model = frm_menu->dbg_op->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                ticked << m_install.orderNumbers().at(row);
        }
        return ticked;
    }
    static bool anyTickBox()
    {
        QAbstractItemModel *model = frm_menu->dbg_op->model();
        // Only row 0 is asked, so an empty grid counts as having no tick boxes; an invalid
        // check-state value on that row means the grid is not showing them.
        return model->rowCount() > 0 && model->index(0, 0).data(Qt::CheckStateRole).isValid();
    }
    // The two checks are not opposites: with some print buttons on and some off both return false,
    // so each one pins all three buttons at once.
    static bool printButtonsEnabled()
    {
        return frm_menu->bbt_a4->isEnabled() && frm_menu->bbt_2->isEnabled()
               && frm_menu->bbt_3->isEnabled();
    }
    static bool printButtonsDisabled()
    {
        return !frm_menu->bbt_a4->isEnabled() && !frm_menu->bbt_2->isEnabled()
               && !frm_menu->bbt_3->isEnabled();
    }
    static QStringList genericFields()
    {
        // The order is fixed: account, amount, payee, reason, sender, street, postcode, town. The
        // cumulation tests compare whole lists in this order, so a change here must follow in
        // their expected values.
        return {frm_menu->edt_cc->text(),   frm_menu->edt_importo->text(),
                frm_menu->edt_dest->text(), frm_menu->edt_causale->text(),
                frm_menu->edt_mitt->text(), frm_menu->edt_via->text(),
                frm_menu->edt_cap->text(),  frm_menu->edt_citta->text()};
    }

    // The row of a pupil of the pupil grid by key; -1 when it is not loaded.
    static int pupilRow(const QString &key)
    {
        // The ID column is found by name, then every record is compared as text, so keys with
        // letters or a quote, such as D'A12, match as they are. The first matching row is
        // returned.
        const int column = dm->q_alu.fieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < dm->q_alu.recordCount(); ++row) {
            if (dm->q_alu.valueAt(row, column).toString() == key)
                return row;
        }
        return -1;
    }
    static QString pupilAt(int row, const char *column)
    {
        // The column is looked up by name on each call, so the helper works on whichever statement
        // loaded the pupils, SISSI's or ARGO's, as long as it has that alias.
        return dm->q_alu.valueAt(row, dm->q_alu.fieldIndex(QLatin1String(column))).toString();
    }
    static QStringList tickedPupils()
    {
        QStringList keys;
        // Tick state from column 0, keys in the grid's row order, which is the order the pupil
        // clause takes them in.
        QAbstractItemModel *model = frm_menu->dbg_alu->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                keys << pupilAt(row, "ID");
        }
        return keys;
    }
    // Ticks a pupil with the mouse, or with the space bar when byKeyboard.
    static void tickPupil(const QString &key, bool byKeyboard)
    {
        const int row = pupilRow(key);
        QVERIFY2(row >= 0, qPrintable(key));
        QTableView *grid = frm_menu->dbg_alu;
        // Column 1 is used for both paths. The mouse path clicks the cell centre after scrolling;
        // the keyboard path makes that cell current before the space bar.
        const QModelIndex cell = grid->model()->index(row, 1);
        grid->scrollTo(cell);
        if (byKeyboard) {
            grid->setFocus();
            grid->setCurrentIndex(cell);
            QTest::keyClick(grid, Qt::Key_Space);
        }
        else {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        }
    }

private slots:
    void initTestCase()
    {
        // Every test here needs both the SISSI and the ARGO user variables, so they are asked for
        // once, before any test.
        REQUIRE_SERVICE(user, "CORVALLO_TEST_SISSI_USER");
        REQUIRE_SERVICE(argoUser, "CORVALLO_TEST_ARGO_USER");
    }

    void init()
    {
        // A fresh program for every test function, and for every data row of a data-driven one.
        openProgram();
    }

    void cleanup()
    {
        // Closes what init opened, also after a failed check, since QtTest still calls cleanup
        // then.
        closeProgram();
    }

    // --- Opening --------------------------------------------------------------------------

    void configuredInstallationOpensOnTheListsOfTheYear()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        // The log is read from before START, so it holds the statements sent while the program
        // opened; the tests that want only later statements make their SentLog after START.
        SentLog sent(pgLog);
        START({});
        // A configured installation opens without any box at all.
        QCOMPARE(m_prompter->texts(), QStringList());

        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        QCOMPARE(frm_menu->pgc_tiposta->tabText(frm_menu->pgc_tiposta->currentIndex()),
                 QStringLiteral("Elenco distinte   "));
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));
        QVERIFY(frm_menu->pgc_distinte->isTabVisible(frm_menu->pgc_distinte->indexOf(frm_menu->p_sissi)));
        QVERIFY(!frm_menu->pgc_distinte->isTabVisible(frm_menu->pgc_distinte->indexOf(frm_menu->p_argo)));
        // isVisible is false for every widget of a page that is not current, so this check only
        // bites when the services page is on screen. The next two use isVisibleTo, which asks only
        // whether the panel is shown within its page.
        QVERIFY(frm_menu->pnl_sissi->isVisible() || !frm_menu->p_servizi->isVisible());
        QVERIFY(!frm_menu->pnl_argo->isVisibleTo(frm_menu->p_servizi));
        QVERIFY(frm_menu->pnl_sissi->isVisibleTo(frm_menu->p_servizi));

        // The year of the last order of the accounting data, its school, its payment modes.
        QCOMPARE(frm_menu->mke_dadata->text(), QStringLiteral("01/01/2026"));
        QCOMPARE(frm_menu->mke_adata->text(), QStringLiteral("31/12/2026"));
        QCOMPARE(frm_menu->lbl_scuola->text(), QStringLiteral("BNIC85200V"));
        QCOMPARE(frm_menu->lbl_anno_attuale->text(), QStringLiteral("2026"));
        QCOMPARE(dm->db_sissi.dataSource(), QStringLiteral("SISSI"));
        // SISSI offers only the payment modes with pagris 'C', as the first statement checked
        // below asks; the data hold eight of them, among them the postal mode chosen in the
        // preferences.
        const QStringList modes = Installation::items(frm_menu->cmb_conto);
        QCOMPARE(modes.size(), 8);
        QVERIFY(modes.contains(kPostalMode));
        QVERIFY(modes.contains(QStringLiteral("[6] postagiro - bollettino premarcato")));
        QCOMPARE(frm_menu->cmb_conto->currentText(), kPostalMode);
        // lbl_mod_pag shows the number in brackets at the start of the chosen mode's text.
        QCOMPARE(frm_menu->lbl_mod_pag->text(), QStringLiteral("3"));
        QCOMPARE(frm_menu->interfaccia_attiva, QStringLiteral("Sissi/Axios"));
        QCOMPARE(frm_menu->periodo_da, QDate(2026, 1, 1));
        QCOMPARE(frm_menu->periodo_a, QDate(2026, 12, 31));
        // The orders dataset works on the SISSI connection as long as that interface is active;
        // the ARGO test checks the switch to db_argo.
        QCOMPARE(dm->q_op.connection(), &dm->db_sissi);

        // The lists of 2026 only, year ascending and number descending.
        QVERIFY(dm->q_dist.recordCount() >= 7);
        QCOMPARE(frm_menu->dbg_dist->model()->rowCount(), dm->q_dist.recordCount());
        // previous starts above any list number, and each number must be strictly below the one
        // before, so the check also rules out a list read twice. Column 0 is the year, column 1
        // the number.
        int previous = INT_MAX;
        for (int row = 0; row < dm->q_dist.recordCount(); ++row) {
            const int number = dm->q_dist.valueAt(row, 1).toInt();
            QVERIFY(number < previous);
            previous = number;
            QCOMPARE(dm->q_dist.valueAt(row, 0).toString(), QStringLiteral("2026"));
        }
        // List 41 must not be among the loaded rows of this period.
        QCOMPARE(m_install.listRow(41), -1);
        // The header is the alias of the second column in the lists statement checked below.
        QCOMPARE(frm_menu->dbg_dist->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("NumeroDistinta"));

        // What SISSI was asked, character for character.
        QVERIFY(sent.contains(QStringLiteral(
            "select * from tb_fin_pag where fs_pag_sc='BNIC85200V' AND fs_pag_pagris='C'")));
        // The missing space before ORDER BY is part of the text compared: the log must show the
        // statement exactly as sent.
        QVERIFY(sent.contains(QStringLiteral(
            "SELECT tb_cnt_dist.fs_dist_anno as Esercizio, tb_cnt_dist.fi_dist_num as "
            "NumeroDistinta, tb_cnt_dist.fd_dist_data as DataDistinta, tb_cnt_dist.fs_dist_sc as "
            "ID, tb_cnt_dist.fi_dist_prgcnt as Prog FROM sissi.tb_cnt_dist WHERE "
            "tb_cnt_dist.fd_dist_data BETWEEN '2026-01-01' AND '2026-12-31'ORDER BY "
            "Esercizio,NumeroDistinta DESC")));
        QVERIFY(sent.contains(QStringLiteral("select * from tb_cnt_ord_pag")));

        // The preferences were stored again, the payment mode first.
        const QStringList prefs = core::readLines(m_install.paths().preferencesFile());
        QCOMPARE(core::lineAt(prefs, 0), kPostalMode);
        QCOMPARE(core::lineAt(prefs, 1), QStringLiteral("2"));
    }

    void incompleteConfigurationStaysOnTheBaseSettings_data()
    {
        // preferences are the lines of the preferences file, credentials whether the installation
        // stores them, and messages the expected boxes by their opening words.
        QTest::addColumn<QStringList>("preferences");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QStringList>("messages");
        // With no preferences at all the program stays on the base settings without any box.
        QTest::newRow("no payment mode") << QStringList() << true << QStringList();
        // The stored interface cannot connect without them; the period stays unknown.
        QTest::newRow("no credentials")
            << QStringList{kPostalMode, QStringLiteral("2")} << false
            << QStringList{QStringLiteral("Verificare User Name e Password nella sezione SERVIZI...")};
    }

    void incompleteConfigurationStaysOnTheBaseSettings()
    {
        // Each data row starts its own program through init, so the Install of one row does not
        // reach the next.
        QFETCH(QStringList, preferences);
        QFETCH(bool, credentials);
        QFETCH(QStringList, messages);
        Install install;
        install.preferences = preferences;
        install.credentials = credentials;
        START(install);
        // The lists and orders pages stay hidden until the settings are complete, while the
        // generic slips page can still be reached.
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_base);
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_eledist));
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));
        QVERIFY(frm_menu->isPageTabVisible(frm_menu->p_alunni));
        // The count must match exactly, but each box is compared by its start only, so text that
        // follows the expected words does not matter.
        QCOMPARE(m_prompter->texts().size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(m_prompter->texts().at(i).startsWith(messages.at(i)),
                     qPrintable(m_prompter->texts().at(i)));
    }

    // --- SISSI/AXIOS lists and orders -----------------------------------------------------

    void pickingAListLoadsItsPostalOrders()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        // The log is opened after START, so only the statements of picking the list are in it.
        START({});
        SentLog sent(pgLog);
        QVERIFY(m_install.clickList(2));

        // Orders 13 to 19 are postal (20 is a bank transfer); 15, 16 and 17 have no account.
        QCOMPARE(m_install.orderNumbers(), QStringList({"13", "14", "15", "16", "17", "18", "19"}));
        // One box only, and it is informative: the list opens all the same, with the faulty orders
        // marked.
        QCOMPARE(m_prompter->texts(), QStringList{faultyMessage(QStringLiteral("15 - 16 - 17"))});
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Information);
        QCOMPARE(m_install.markedOrders(), QStringList({"15", "16", "17"}));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        QCOMPARE(frm_menu->pgc_tiposta->tabText(frm_menu->pgc_tiposta->currentIndex()),
                 QStringLiteral("Dazeroziza ordinari   "));
        // The cumulation choice is set to single and locked, because the list has orders with
        // faulty accounts.
        QVERIFY(frm_menu->pnl_tit1->hasFocus());
        QVERIFY(frm_menu->rdb_cumno->isChecked());
        QVERIFY(!frm_menu->rdb_cumno->isEnabled());
        QVERIFY(!frm_menu->rdb_cumsi->isEnabled());
        QVERIFY(frm_menu->pnl_tiposta->isVisible());
        QVERIFY(frm_menu->pnl_mand->isVisible());
        // The grid has one column for each of the 19 aliases of the statement in sissiOrders, in
        // its order, so column 6 is the seventh alias.
        QCOMPARE(frm_menu->dbg_op->columnWidth(2), 200);
        QCOMPARE(frm_menu->dbg_op->model()->columnCount(), 19);
        QCOMPARE(frm_menu->dbg_op->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("IdCittàCreditore"));

        // Totals: the postal orders, and the whole list whatever the mode.
        QCOMPARE(frm_menu->lbl_tot->text(),
                 m_install.sissiSum(QStringLiteral("fs_pag_sc='BNIC85200V' and fs_pag_anno='2026' and "
                                         "fi_pag_num between 13 and 19")));
        QCOMPARE(frm_menu->lbl_tot_dist->text(),
                 m_install.sissiSum(QStringLiteral("fs_pag_sc='BNIC85200V' and fs_pag_anno='2026' and "
                                         "fi_pag_num between 13 and 20")));
        // lbl_num_mand shows the number of the last order loaded.
        QCOMPARE(frm_menu->lbl_num_mand->text(), QStringLiteral("19"));
        QVERIFY(!frm_menu->lbl_cf->text().isEmpty());
        // The tax code shown is the CodFisc field of the dataset, not a text of its own.
        QCOMPARE(frm_menu->lbl_cf->text(), dm->q_op.asString(QStringLiteral("CodFisc")));

        // The statements, character for character.
        QVERIFY2(sent.contains(sissiOrders(2)), qPrintable(sent.sinceMark().left(4000)));
        // The list total is read by a second statement that joins the list to its orders with no
        // payment-mode condition, which is why it covers the bank transfer too.
        QVERIFY(sent.contains(QStringLiteral(
            "SELECT tb_cnt_distp.fs_distp_anno as Esercizio, tb_cnt_distp.fi_distp_num as "
            "NumeroDistinta, tb_cnt_distp.fi_distp_npag as NumMandato, tb_cnt_ord_pag.fdc_pag_imp "
            "as ImportoMandato FROM sissi.tb_cnt_distp, sissi.tb_cnt_ord_pag WHERE "
            "tb_cnt_distp.fs_distp_sc='BNIC85200V' AND tb_cnt_distp.fs_distp_anno='2026' AND "
            "tb_cnt_distp.fi_distp_prgcnt=3 AND tb_cnt_distp.fi_distp_num=2 AND "
            "tb_cnt_ord_pag.fs_pag_sc=tb_cnt_distp.fs_distp_sc AND "
            "tb_cnt_ord_pag.fs_pag_anno=tb_cnt_distp.fs_distp_anno AND "
            "tb_cnt_ord_pag.fi_pag_prgcnt=tb_cnt_distp.fi_distp_prgcnt AND "
            "tb_cnt_ord_pag.fi_pag_num=tb_cnt_distp.fi_distp_npag")));

        // Changing the payment mode or the account source hides the orders.
        emit frm_menu->cmb_conto->activated(0);
        QVERIFY(!frm_menu->pnl_mand->isVisible());
        // Choosing the list again shows its orders again.
        QVERIFY(m_install.clickList(2));
        QVERIFY(frm_menu->pnl_mand->isVisible());
        // Switching to the notes source hides the orders, even within their own page.
        QTest::mouseClick(frm_menu->rdb_note, Qt::LeftButton);
        QVERIFY(!frm_menu->pnl_mand->isVisibleTo(frm_menu->p_dist));
        // The chosen account source reads black on yellow, the other white on blue.
        QCOMPARE(frm_menu->rdb_note->styleSheet(),
                 QStringLiteral("background: yellow; color: black;"));
        QCOMPARE(frm_menu->rdb_ccb->styleSheet(),
                 QStringLiteral("background: rgb(35, 83, 171); color: white;"));
    }

    void accountsInTheNotes()
    {
        START({});
        // The note source is chosen before the list is opened, so the accounts are taken from the
        // notes of each order.
        frm_menu->rdb_note->click();
        QVERIFY(m_install.clickList(6));
        // 34 one account among one-digit day and month, 41 twelve digits, 43 amid accents;
        // 35 has a four-digit year too, 36 short runs only, 37 no digit, 38-40 null or blank,
        // 42 two candidate runs.
        QCOMPARE(m_install.orderNumbers(),
                 QStringList({"34", "35", "36", "37", "38", "39", "40", "41", "42", "43"}));
        // In notes mode 41 and 43 are accepted, while 35 is marked for its four-digit year and 42
        // for its two candidate runs.
        QCOMPARE(m_install.markedOrders(), QStringList({"35", "36", "37", "38", "39", "40", "42"}));
        QCOMPARE(m_prompter->texts(),
                 QStringList{faultyMessage(QStringLiteral("35 - 36 - 37 - 38 - 39 - 40 - 42"))});

        // The same list in C/C mode: no account field at all from 36 on.
        m_prompter->clear();
        // In C/C mode the marks change: 35 is accepted, so its account field is proper, while 41
        // and 43, which carried their account only in the notes, are now marked.
        frm_menu->rdb_ccb->click();
        QVERIFY(m_install.clickList(6));
        QCOMPARE(m_install.markedOrders(), QStringList({"36", "37", "38", "39", "40", "41", "42", "43"}));
    }

    void listWithoutPostalOrders()
    {
        START({});
        // List 5 holds orders 31 to 33 and none of them is postal.
        QVERIFY(m_install.clickList(5));
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("La distinta selezionata è priva di mandati con c/c postale!")});
        // The orders page stays hidden and the lists page current: an empty list is never opened.
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        // The postal total is zero, yet the list total of all three orders is not.
        QCOMPARE(frm_menu->lbl_tot->text(), QStringLiteral("0,00"));
        QVERIFY(!frm_menu->pnl_tiposta->isVisibleTo(frm_menu->p_dist));
        QCOMPARE(frm_menu->lbl_tot_dist->text(),
                 m_install.sissiSum(QStringLiteral("fs_pag_sc='BNIC85200V' and fs_pag_anno='2026' and "
                                         "fi_pag_num between 31 and 33")));
        QVERIFY(frm_menu->lbl_tot_dist->text() != QStringLiteral("0,00"));
    }

    // The lists grid's model under Qt's model checker (which checks every index, row count and
    // reset signal after each change) while the lists are read, read again, found missing for a
    // period and read back: the grid shows the dataset's rows as they are after each step.
    void listsModelPassesTheModelChecker()
    {
        START({});
        // The checker is set up after START, so it starts on a model already filled with the lists
        // of the period.
        data::DatasetModel *model = frm_menu->distModel;
        QAbstractItemModelTester checker(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int lists = dm->q_dist.recordCount();
        QVERIFY(lists > 0);
        QCOMPARE(model->rowCount(), lists);
        QCOMPARE(model->columnCount(), dm->q_dist.fieldCount());

        // Reading the lists again for the same period, and opening a list, leave the row count as
        // it was.
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(model->rowCount(), lists);
        QVERIFY(m_install.clickList(3));
        QCOMPARE(model->rowCount(), lists);

        // A period in which no list was made: the dataset and the model both become empty, and
        // list 3 is no longer found.
        frm_menu->mke_dadata->setText(QStringLiteral("10/05/2008"));
        frm_menu->mke_adata->setText(QStringLiteral("10/05/2008"));
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(dm->q_dist.recordCount(), 0);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(m_install.listRow(3), -1);

        // The year's period again: the rows come back and list 3 is found again.
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(model->rowCount(), lists);
        QCOMPARE(model->columnCount(), dm->q_dist.fieldCount());
        QVERIFY(m_install.listRow(3) >= 0);
    }

    void keysMoveThroughTheListsWithoutOpeningThem()
    {
        START({});
        frm_menu->showPage(frm_menu->p_eledist);
        QTableView *grid = frm_menu->dbg_dist;
        // At least seven lists are needed, so that rows 0 to 4 and the last row are all different.
        const int last = grid->model()->rowCount() - 1;
        QVERIFY(last >= 6);
        // Where a key goes from a row; Page Up/Down go at least one row, as far as a page.
        enum Reach { Exactly, Below, Above };
        struct Move
        {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int from;
            Reach reach;
            int to;
        };
        // Exactly means the key must land on row to, Below on any row past to, Above on any row
        // from 0 up to but not including to. For example, Page Down from row 0 passes on row 1 or
        // further, and Page Up from the last row passes anywhere above it.
        const Move moves[] = {
            {"Down", Qt::Key_Down, {}, 0, Exactly, 1},
            {"Down from the second list reaches the third", Qt::Key_Down, {}, 1, Exactly, 2},
            {"Up", Qt::Key_Up, {}, 3, Exactly, 2},
            {"Page Down", Qt::Key_PageDown, {}, 0, Below, 0},
            {"Page Up", Qt::Key_PageUp, {}, last, Above, last},
            {"Home", Qt::Key_Home, {}, 4, Exactly, 0},
            {"End", Qt::Key_End, {}, 1, Exactly, last},
            {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 4, Exactly, 0},
            {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 1, Exactly, last},
        };
        m_prompter->clear();
        for (const Move &move : moves) {
            // Each move starts from its own row, so a failed move does not shift the ones after
            // it.
            grid->setCurrentIndex(frm_menu->distModel->index(move.from, 1));
            grid->setFocus();
            QTest::keyClick(grid, move.key, move.modifiers);
            // The row reached is read from the current index, which the key moves without opening
            // the list.
            const int row = grid->currentIndex().row();
            const bool reached = move.reach == Exactly ? row == move.to
                                 : move.reach == Below ? row > move.to
                                                       : row >= 0 && row < move.to;
            QVERIFY2(reached, qPrintable(QStringLiteral("%1: row %2").arg(move.name).arg(row)));
            // Nothing was opened: the orders page is still hidden and the lists page current,
            // and list 5, which has no postal orders, has shown no message on the way.
            QVERIFY2(!frm_menu->isPageTabVisible(frm_menu->p_dist), move.name);
            QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
            QCOMPARE(frm_menu->lbl_num_mand->text(), QString());
            QCOMPARE(m_prompter->texts(), QStringList());
        }
    }

    void enterOrSpaceOpensTheCurrentList_data()
    {
        // The keypad Enter arrives with KeypadModifier, so it is a separate case from Return.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void enterOrSpaceOpensTheCurrentList()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        START({});
        frm_menu->showPage(frm_menu->p_eledist);
        QTableView *grid = frm_menu->dbg_dist;
        // Lists are in descending order: walking down from list 3 reaches list 2.
        grid->setCurrentIndex(frm_menu->distModel->index(m_install.listRow(3), 1));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), m_install.listRow(2));
        QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Order 13 first and 19 as the last number show that it is list 2 that was opened.
        QCOMPARE(m_install.orderNumbers().first(), QStringLiteral("13"));
        QCOMPARE(frm_menu->lbl_num_mand->text(), QStringLiteral("19"));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
    }

    void onlyAPressOfEnterOpensAList()
    {
        START({});
        // The list without postal orders: each opening shows its message.
        frm_menu->showPage(frm_menu->p_eledist);
        // List 5 is chosen because opening it always shows a box, which makes every opening
        // visible in the prompter.
        const int row = m_install.listRow(5);
        QVERIFY(row >= 0);
        frm_menu->dbg_dist->setCurrentIndex(frm_menu->distModel->index(row, 0));
        frm_menu->dbg_dist->setFocus();
        m_prompter->clear();
        // The Enter that closed a box is released over the grid, which never saw it pressed.
        QTest::keyRelease(frm_menu->dbg_dist, Qt::Key_Return);
        QCOMPARE(m_prompter->texts(), QStringList());
        // A key pressed and released opens the list once.
        QTest::keyClick(frm_menu->dbg_dist, Qt::Key_Return);
        const QString none = QStringLiteral("La distinta selezionata è priva di mandati con c/c postale!");
        QCOMPARE(m_prompter->texts(), QStringList({none}));
        // A key held down repeats its press: the list is not opened again at every repeat.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(frm_menu->dbg_dist, &repeat);
        QCOMPARE(m_prompter->texts(), QStringList({none}));
    }

    void deductionIsSubtractedFromEveryAmount()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        // The log is opened after START, so only the orders statement of list 3 and what follows
        // are in it.
        SentLog sent(pgLog);
        frm_menu->edt_meno->setText(QStringLiteral("1,50"));
        QVERIFY(m_install.clickList(3));
        // The typed "1,50" reaches the statement as "1.5": the comma becomes a point and the
        // trailing zero goes.
        QVERIFY(sent.contains(sissiOrders(3, QString(), QStringLiteral("1.5"))));
        // Orders 21-25, five amounts, each 1.50 less; the list total is not deducted.
        QCOMPARE(m_install.orderNumbers().size(), 5);
        const QString whole = m_install.sissiSum(QStringLiteral(
            "fs_pag_sc='BNIC85200V' and fs_pag_anno='2026' and fi_pag_num between 21 and 25"));
        // Dropping both separators turns a total shown with two decimals into cents: "120,00"
        // becomes 12000. Five orders less 150 cents each take 750 off, so a whole of 12000 cents
        // would be shown as "112,50".
        const qint64 wholeCents = QString(whole).remove(u'.').remove(u',').toLongLong();
        QCOMPARE(frm_menu->lbl_tot->text(), orders::formatCents(wholeCents - 5 * 150));

        // A text that is not a number is never spliced into a statement, and a value below
        // zero, which would add to every amount, is refused naming its field: nothing is read
        // again and the orders shown stay as they were.
        const QList<QPair<QString, QString>> refused{
            {QStringLiteral("--1"), QStringLiteral("Il valore da sottrarre --1 non è un numero valido!")},
            {QStringLiteral("-1"),
             QStringLiteral("Il campo \"Sottrarre da tutti i bollettini il valore di Euro\" non "
                            "accetta valori negativi (-1): indicare la somma da togliere a ogni "
                            "bollettino, senza il segno meno.")}};
        const QStringList before = m_install.orderNumbers();
        const QString totalBefore = frm_menu->lbl_tot->text();
        // Each refused text is tried on list 2, so a read that did go through would show orders 13
        // to 19 in place of 21 to 25.
        for (const auto &[typed, message] : refused) {
            sent.mark();
            m_prompter->clear();
            frm_menu->edt_meno->setText(typed);
            QVERIFY(m_install.clickList(2));
            QCOMPARE(m_prompter->texts(), QStringList{message});
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Warning);
            // Both the orders statement and the list-total statement name tb_cnt_ord_pag, so
            // neither was sent after the mark.
            QVERIFY(!sent.sinceMark().contains(QStringLiteral("tb_cnt_ord_pag")));
            QCOMPARE(m_install.orderNumbers(), before);
            QCOMPARE(frm_menu->lbl_tot->text(), totalBefore);
        }
    }

    void keepListRestrictsTheOrders()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        SentLog sent(pgLog);
        // An exclusion in force keeps orders 21 and 23 only.
        frm_menu->memo_noesc = {QStringLiteral("21"), QStringLiteral("23")};
        frm_menu->lbl_attdis->setText(QStringLiteral("Disattiva esclusione"));
        QVERIFY(m_install.clickList(3));
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "23"}));
        // Each kept order becomes "(tb_cnt_ord_pag.fi_pag_num=N)", the terms are joined by " OR
        // \r\n", and the group is "AND (\r\n" ... ") ", with the trailing space sissiOrders
        // expects of a clause.
        QVERIFY(sent.contains(sissiOrders(
            3, QStringLiteral("AND (\r\n(tb_cnt_ord_pag.fi_pag_num=21) OR \r\n"
                              "(tb_cnt_ord_pag.fi_pag_num=23)) "))));
        // While it is in force, the user cannot leave the orders page.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_base);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        QCOMPARE(m_prompter->texts().last(),
                 QStringLiteral("Esclusione mandati attiva su \"Dazeroziza ordinari\"!!! "
                                "Disattivarla prima di cambiare pannello!"));
    }

    void axiosAnswersWhenSissiCannot()
    {
        // In this process the test starts a child with SISSI broken; in the child, where the
        // variable names SISSI, it runs its checks.
        if (qEnvironmentVariable("CORVALLO_TEST_BROKEN_SOURCE") != QLatin1String("SISSI")) {
            // SISSI points at a port where nothing listens.
            runWithBrokenSource("axiosAnswersWhenSissiCannot", "SISSI", "Port", "1");
            return;
        }
        START({});
        QCOMPARE(m_prompter->texts(), QStringList());
        // With SISSI out of reach the program connects to the AXSDB source and shows that data's
        // school, without any box.
        QCOMPARE(dm->db_sissi.dataSource(), QStringLiteral("AXSDB"));
        QCOMPARE(frm_menu->lbl_scuola->text(), QStringLiteral("NAPS11000C"));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        QVERIFY(m_install.listRow(1) >= 0);
    }

    void argoThatCannotConnect()
    {
        // Same two-process pattern: the child runs the checks with the Bilancio source pointing at
        // a file that cannot be opened.
        if (qEnvironmentVariable("CORVALLO_TEST_BROKEN_SOURCE") != QLatin1String("Bilancio")) {
            // Bilancio names a database file that does not exist (and may not be created).
            runWithBrokenSource("argoThatCannotConnect", "Bilancio", "Database",
                                "/nonexistent/Bilancio.db");
            return;
        }
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        // The program starts on ARGO and the connection stays closed.
        QVERIFY(!dm->db_argo.isOpen());
        QVERIFY(!m_prompter->boxes().isEmpty());
        const ScriptedPrompter::Box box = m_prompter->boxes().at(0);
        // The box is a warning; its text is checked by its opening words and the driver's text
        // after them.
        QCOMPARE(box.kind, gui::Prompter::Kind::Warning);
        // The cause, not the password, then the driver's own text.
        const QString prefix = QStringLiteral(
            "Il file \"/nonexistent/Bilancio.db\" dell'origine dati \"Bilancio\" non esiste o non "
            "si può aprire: indicare il file giusto in SERVIZI con \"Origini dati ODBC...\".\r");
        QVERIFY2(box.text.startsWith(prefix), qPrintable(box.text));
        QVERIFY(box.text.size() > prefix.size()); // the data source's own text follows
        // No payment modes are read without a connection, and the base settings stay current.
        QCOMPARE(frm_menu->cmb_conto->count(), 0);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_base);
    }

    void wrongPasswordShowsTheDataSourceText()
    {
        Install install;
        // A wrong SISSI password: the connection is refused by the server.
        install.sissiPassword = QStringLiteral("not-the-password");
        START(install);
        QVERIFY(!dm->db_sissi.isOpen());
        QVERIFY(m_prompter->texts().size() >= 1);
        const ScriptedPrompter::Box box = m_prompter->boxes().at(0);
        QCOMPARE(box.kind, gui::Prompter::Kind::Warning);
        const QString prefix = QStringLiteral(
            "Verificare User Name e Password nella sezione SERVIZI... In caso di persistenza "
            "della segnalazione, comunicare al servizio assistenza la seguente causale: \r");
        // The server's own words must follow the opening text, so the user can report the cause as
        // the box asks.
        QVERIFY2(box.text.startsWith(prefix), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("password authentication failed")),
                 qPrintable(box.text));
        // The password typed is never repeated in the box.
        QVERIFY(!box.text.contains(QStringLiteral("not-the-password")));
        QCOMPARE(frm_menu->cmb_conto->count(), 0);
        // Nothing is read: no payment modes and no school code.
        QVERIFY(frm_menu->lbl_scuola->text().isEmpty());
    }

    // --- What may reach the accounting products ---------------------------------------------

    // A payment-mode text that is not "[number] description" (a damaged or hand-edited
    // preferences file) is refused when the orders are asked for: a warning, and nothing sent.
    void paymentModeThatIsNotANumberIsNotSent_data()
    {
        // interfaccia selects the accounting product; mode is the payment-mode text chosen, which
        // the program must refuse before building any statement.
        QTest::addColumn<QString>("interfaccia");
        QTest::addColumn<QString>("mode");
        QTest::newRow("SISSI, a second statement")
            << "Sissi/Axios" << "[3; delete from sissi.tb_cnt_ord_pag where 1=0; --] versamento";
        QTest::newRow("SISSI, a quote") << "Sissi/Axios" << "[3'] versamento";
        QTest::newRow("ARGO, a second statement")
            << "Argo" << "[3; delete from mandati where 1=0; --] versamento";
        // A mode with no number in brackets at all.
        QTest::newRow("ARGO, no code") << "Argo" << "versamento su c/c postale";
    }
    void paymentModeThatIsNotANumberIsNotSent()
    {
        QFETCH(QString, interfaccia);
        QFETCH(QString, mode);
        // ARGO's statements are read from its trace, SISSI's from the PostgreSQL log.
        const bool argo = interfaccia == QLatin1String("Argo");
        REQUIRE_SERVICE(log, argo ? "CORVALLO_TEST_ARGO_TRACE" : "CORVALLO_TEST_PG_LOG");
        Install install;
        install.interfaccia = interfaccia;
        START(install);
        // The mode is set by its text and stored with the base settings; the prompter is cleared
        // after the save so only the request's boxes count.
        gui::setComboText(frm_menu->cmb_conto, mode);
        QCOMPARE(frm_menu->cmb_conto->currentText(), mode);
        QVERIFY(frm_menu->bbt_filtriClick());
        m_prompter->clear();

        // The log starts after the save, so it holds only what the request for the orders sent.
        SentLog sent(log);
        if (argo)
            QTest::mouseClick(frm_menu->sbt_mand_argo, Qt::LeftButton);
        else
            QVERIFY(m_install.clickList(2));
        // lbl_mod_pag holds the code as it was taken from the mode text, and the message quotes it
        // back.
        const QString code = frm_menu->lbl_mod_pag->text();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("La modalità di pagamento scelta (\"") + code
                             + QStringLiteral("\") non ha un codice numerico valido: i mandati "
                                              "non sono stati richiesti. Scegliere di nuovo la "
                                              "modalità C/C Postale nelle Impostazioni base e "
                                              "salvare.")});
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Warning);
        // NumeroMandato is an alias of both orders statements, so its absence means no orders
        // statement was sent, and no delete went either.
        QVERIFY2(!sent.sinceMark().contains(QStringLiteral("NumeroMandato")),
                 qPrintable(sent.sinceMark()));
        QVERIFY2(!sent.sinceMark().contains(QStringLiteral("delete"), Qt::CaseInsensitive),
                 qPrintable(sent.sinceMark()));
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));
        // The dataset stays empty and the orders page hidden.
        QCOMPARE(dm->q_op.recordCount(), 0);
    }

    // A statement on an accounting connection that is closed names the product in Italian.
    void closedConnectionIsReportedInItalian()
    {
        START({});
        // The connection is closed by hand, below the program, to see what a statement on it
        // reports.
        dm->db_sissi.close();
        QVERIFY(m_install.clickList(2));
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Connessione a SISSI/AXIOS non attiva: scegliere di "
                                            "nuovo l'interfaccia nelle Impostazioni base.")});
        // An error box, unlike the warnings for refused input.
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
    }

    // After a restart of the accounting server the lists and the orders load as before, with
    // no message about the lost connection.
    void listsLoadAgainAfterTheServerRestarts()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        const int lists = dm->q_dist.recordCount();
        QVERIFY(lists > 0);

        QString error;
        // The server is restarted under the open program; its connection is then stale.
        QVERIFY2(controlPostgres(QStringLiteral("restart"), &error), qPrintable(error));
        SentLog sent(pgLog);
        // The lists are read again from the base settings; no box about the lost connection may
        // appear.
        frm_menu->showPage(frm_menu->p_base);
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(dm->q_dist.recordCount(), lists);
        QVERIFY(m_install.clickList(2));
        QCOMPARE(m_prompter->texts(), QStringList{faultyMessage(QStringLiteral("15 - 16 - 17"))});
        QCOMPARE(m_install.orderNumbers(), QStringList({"13", "14", "15", "16", "17", "18", "19"}));
        // The statement sent after the restart is the same, character for character.
        QVERIFY(sent.contains(sissiOrders(2)));

        // A restart while the orders are shown: choosing the list again reads them again.
        QVERIFY2(controlPostgres(QStringLiteral("restart"), &error), qPrintable(error));
        m_prompter->clear();
        QVERIFY(m_install.clickList(2));
        QCOMPARE(m_prompter->texts(), QStringList{faultyMessage(QStringLiteral("15 - 16 - 17"))});
        QCOMPARE(m_install.orderNumbers(), QStringList({"13", "14", "15", "16", "17", "18", "19"}));
    }

    // --- ARGO -----------------------------------------------------------------------------

    void argoOrdersWithAndWithoutAChosenList()
    {
        REQUIRE_SERVICE(trace, "CORVALLO_TEST_ARGO_TRACE");
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        // The trace is opened before START, so it holds the payment-mode statement sent while
        // connecting.
        SentLog sent(trace);
        START(install);

        // The connection: ARGO's payment modes, the calendar year, the ARGO credentials box.
        QVERIFY(dm->db_argo.isOpen());
        QVERIFY(!dm->db_sissi.isOpen());
        QVERIFY(frm_menu->pnl_argo->isVisibleTo(frm_menu->p_servizi));
        QVERIFY(!frm_menu->pnl_sissi->isVisibleTo(frm_menu->p_servizi));
        // ARGO offers all its modes (SISSI only those with pagris 'C').
        QCOMPARE(Installation::items(frm_menu->cmb_conto).size(), 10);
        QVERIFY(Installation::items(frm_menu->cmb_conto).contains(kPostalMode));
        // ARGO's period starts on the calendar year of the day the test runs.
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(frm_menu->lbl_anno_attuale->text(), year);
        QCOMPARE(frm_menu->mke_dadata->text(), QStringLiteral("01/01/") + year);
        QVERIFY(sent.contains(QStringLiteral("select * from modpagamento")));

        // The period of the stand-in's year, and its lists.
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        sent.mark();
        QVERIFY(frm_menu->bbt_filtriClick());
        QVERIFY(sent.contains(QStringLiteral("SELECT distinta FROM mandati WHERE "
                                             "a_finanziario='2026' GROUP BY distinta ORDER BY "
                                             "distinta DESC")));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        QCOMPARE(frm_menu->pgc_distinte->currentWidget(), frm_menu->p_argo);
        QVERIFY(!frm_menu->pgc_distinte->isTabVisible(frm_menu->pgc_distinte->indexOf(frm_menu->p_sissi)));
        QCOMPARE(dm->q_op.connection(), &dm->db_argo);
        // The first item is empty and stands for no list chosen; the numbers follow, highest
        // first.
        const QStringList lists = Installation::items(frm_menu->cmb_dist);
        QVERIFY(lists.size() >= 8);
        QCOMPARE(lists.first(), QString());
        // The loop starts from the pair of items 1 and 2, since the empty first item would read as
        // 0.
        for (int i = 2; i < lists.size(); ++i)
            QVERIFY(lists.at(i).toInt() < lists.at(i - 1).toInt());
        QVERIFY(lists.contains(QStringLiteral("3")));

        // Every list: the postal orders of the whole period, by number.
        sent.mark();
        // With the empty item current, the orders of every list of the period are read, those with
        // no list excluded.
        frm_menu->sbt_mand_argoClick();
        QVERIFY(sent.contains(QStringLiteral(
            "SELECT MANDATI.NMandato as NumeroMandato, Mandati.Importo as ImportoPagato, "
            "Creditori.DENOMRAGSOC as Creditore, Mandati.ccbancaposta as ContoCorrente, "
            "Mandati.CausaleAgg as NotePagamento, Mandati.DataEmissione as DataPagamento, "
            "Creditori.comune as ComuneCreditore, Creditori.indirizzo as IndirizzoCreditore, "
            "Creditori.cap as CapCreditore, Mandati.Causale as DescrizionePagamento, "
            "Mandati.A_FINANZIARIO as Esercizio FROM mandati, creditori, modpagamento WHERE "
            "modpagamento.modpag=mandati.modpag AND creditori.NCREDITORE=mandati.NCREDITORE AND "
            "modpagamento.modpag=3 AND mandati.distinta is not null AND mandati.DataEmissione "
            "BETWEEN '2026-01-01' AND '2026-12-31' ORDER BY NumeroMandato")));
        // Order numbers rise strictly, so none is read twice; the first four are 1, 2, 4 and 6.
        const QStringList all = m_install.orderNumbers();
        QVERIFY(all.size() > 30);
        QCOMPARE(all.mid(0, 4), QStringList({"1", "2", "4", "6"}));
        for (int i = 1; i < all.size(); ++i)
            QVERIFY(all.at(i).toInt() > all.at(i - 1).toInt());
        QCOMPARE(frm_menu->lbl_num_mand->text(), all.last());
        // The grid has one column for each of the 11 aliases of the ARGO statement; column 6 is
        // ComuneCreditore.
        QCOMPARE(frm_menu->dbg_op->model()->columnCount(), 11);
        QCOMPARE(frm_menu->dbg_op->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("ComuneCreditore"));
        // ARGO gives no tax code and no list total: the code stays empty and the total reads
        // "...".
        QCOMPARE(frm_menu->lbl_cf->text(), QString());
        QCOMPARE(frm_menu->lbl_tot_dist->text(), QStringLiteral("..."));

        // Picking list 3 shows its orders at once.
        m_prompter->clear();
        sent.mark();
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand after it.
        const int index = frm_menu->cmb_dist->findText(QStringLiteral("3"));
        frm_menu->cmb_dist->setCurrentIndex(index);
        emit frm_menu->cmb_dist->activated(index);
        // Picking a list adds its number as a condition to the same statement.
        QVERIFY(sent.contains(QStringLiteral("AND mandati.distinta=3 AND")));
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24", "25"}));
        QCOMPARE(m_prompter->texts(), QStringList());
        // Orders 21 to 25 have proper accounts, so the cumulation choice is open.
        QVERIFY(frm_menu->rdb_cumno->isEnabled());
        // ARGO's orders 21 to 25 carry the same amounts as SISSI's, so SISSI's sum checks the ARGO
        // total.
        QCOMPARE(frm_menu->lbl_tot->text(),
                 m_install.sissiSum(QStringLiteral("fs_pag_sc='BNIC85200V' and fs_pag_anno='2026' and "
                                         "fi_pag_num between 21 and 25")));
        // The ARGO widths, widened where a header would not fit.
        const int widths[] = {50, 70, 200, 70, 200};
        QHeaderView *header = frm_menu->dbg_op->horizontalHeader();
        for (int column = 0; column < 5; ++column)
            QCOMPARE(frm_menu->dbg_op->columnWidth(column),
                     std::max(widths[column], header->sectionSizeHint(column)));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);

        // The chosen number survives a reload of the lists.
        frm_menu->showPage(frm_menu->p_base);
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(frm_menu->cmb_dist->currentText(), QStringLiteral("3"));
    }

    void argoPeriodOverTheTurnOfTheYear()
    {
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        // A period that crosses from one year into the next.
        frm_menu->mke_dadata->setText(QStringLiteral("01/12/2025"));
        frm_menu->mke_adata->setText(QStringLiteral("31/01/2026"));
        QVERIFY(frm_menu->bbt_filtriClick());
        // The lists of the end date's year only; the orders of the whole period by issue date.
        const QStringList lists = Installation::items(frm_menu->cmb_dist);
        // Lists 41 and 42 are not offered, while list 1 of the end date's year is.
        QVERIFY(!lists.contains(QStringLiteral("41")));
        QVERIFY(!lists.contains(QStringLiteral("42")));
        QVERIFY(lists.contains(QStringLiteral("1")));
        frm_menu->sbt_mand_argoClick();
        const QStringList numbers = m_install.orderNumbers();
        QVERIFY2(numbers.contains(QStringLiteral("301")) && numbers.contains(QStringLiteral("305")),
                 qPrintable(numbers.join(u' ')));
        QVERIFY(numbers.contains(QStringLiteral("1")));
        // Order 13 is excluded because its issue date lies after the end of the period.
        QVERIFY(!numbers.contains(QStringLiteral("13"))); // issued in February
        QCOMPARE(numbers.first(), QStringLiteral("1"));   // sorted by number
    }

    void choosingTheSameProductAgain()
    {
        // SISSI already connected: only the payment modes are read again, the period stays.
        START({});
        frm_menu->mke_dadata->setText(QStringLiteral("01/03/2026"));
        emit frm_menu->cmb_connect->activated(frm_menu->cmb_connect->currentIndex());
        QCOMPARE(frm_menu->mke_dadata->text(), QStringLiteral("01/03/2026"));
        QCOMPARE(Installation::items(frm_menu->cmb_conto).size(), 8);
        QCOMPARE(m_prompter->texts(), QStringList());

        // ARGO: the period goes back to the calendar year every time.
        const int argo = frm_menu->cmb_connect->findText(QStringLiteral("Argo"));
        frm_menu->cmb_connect->setCurrentIndex(argo);
        emit frm_menu->cmb_connect->activated(argo);
        frm_menu->mke_dadata->setText(QStringLiteral("01/03/2026"));
        // Choosing ARGO again resets the start date to the first day of the current year.
        emit frm_menu->cmb_connect->activated(argo);
        QCOMPARE(frm_menu->mke_dadata->text(),
                 QStringLiteral("01/01/%1").arg(QDate::currentDate().year()));
    }

    void noToTheExitQuestionChangesNothing()
    {
        START({});
        QVERIFY(m_install.clickList(3));
        m_prompter->clear();
        // The close asks its question first; the window stays open, so the answer given was No.
        frm_menu->close(); // answered No
        QVERIFY(frm_menu->isVisible());
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Uscire dal programma?")});
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Confirmation);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        QVERIFY(frm_menu->isPageTabVisible(frm_menu->p_eledist));
        // Orders 21 to 25 of list 3 are still loaded and the pages unchanged.
        QCOMPARE(m_install.orderNumbers().size(), 5);
    }

    void choosingArgoAfterSissi()
    {
        START({});
        QVERIFY(dm->db_sissi.isOpen());
        // A SISSI list's total, then ARGO's lists: no total of the other product stays shown.
        QVERIFY(m_install.clickList(2));
        // The SISSI list total is a real amount before the switch.
        QVERIFY(frm_menu->lbl_tot_dist->text() != QLatin1String("..."));
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_base);
        frm_menu->cmb_connect->setCurrentIndex(frm_menu->cmb_connect->findText(QStringLiteral("Argo")));
        emit frm_menu->cmb_connect->activated(frm_menu->cmb_connect->currentIndex());
        // Choosing ARGO closes the SISSI connection and opens ARGO's.
        QVERIFY(!dm->db_sissi.isOpen());
        QVERIFY(dm->db_argo.isOpen());
        QCOMPARE(frm_menu->cmb_conto->currentText(), kPostalMode);
        // Every ARGO mode reads "[number] description", with no capital letter in the description.
        for (const QString &item : Installation::items(frm_menu->cmb_conto))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d+\\] [^A-Z]+$")).match(item).hasMatch(),
                     qPrintable(item));
        // Typing into the lists has no effect.
        for (QComboBox *combo : {frm_menu->cmb_connect, frm_menu->cmb_conto, frm_menu->cmb_dist}) {
            const QString before = combo->currentText();
            combo->setFocus();
            QTest::keyClicks(combo, QStringLiteral("xyz"));
            QTest::keyClick(combo, Qt::Key_Backspace);
            QCOMPARE(combo->currentText(), before);
        }
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        // After the lists of ARGO are read, the list total shows "..." and the screen reader hears
        // it with its caption.
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(frm_menu->pgc_distinte->currentWidget(), frm_menu->p_argo);
        QCOMPARE(frm_menu->lbl_tot_dist->text(), QStringLiteral("..."));
        QCOMPARE(spokenName(frm_menu->lbl_tot_dist), QStringLiteral("TOTALE Distinta: ..."));
    }

    // --- Base settings ----------------------------------------------------------------------

    void saveChecks_data()
    {
        // field is the object name of the field changed, text what it is set to, message the only
        // box expected, and saved whether the school's record must be stored all the same.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saved");
        // The name, the tax code and the SISSI password are checked before anything is stored; the
        // date checks come after the record is saved.
        QTest::newRow("no name") << "edt_denom" << "" << "Dati essenziali mancanti!" << false;
        QTest::newRow("no tax code") << "edt_cf_ente" << "" << "Dati essenziali mancanti!" << false;
        QTest::newRow("no SISSI password")
            << "edt_pw_sissi" << "" << "Indicare User e Password di connessione interfaccia!"
            << false;
        QTest::newRow("no end date") << "mke_adata" << "" << "Indicare date e modalita di pagamento!"
                                     << true;
        // A start on the first day of next year lies after the end of the current year, which ARGO
        // sets as the period.
        QTest::newRow("start after end")
            << "mke_dadata" << QStringLiteral("01/01/%1").arg(QDate::currentDate().year() + 1)
            << "Incongruenza fra le date!" << true;
        QTest::newRow("not a date") << "mke_adata" << "31/02/2026"
                                    << "31/02/2026 non è una data valida!" << true;
    }

    void saveChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, saved);
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        // ARGO is used so the lists are in cmb_dist, whose count shows whether they were read
        // again.
        START(install);
        const int listsBefore = frm_menu->cmb_dist->count();
        frm_menu->showPage(frm_menu->p_base);
        // The website field serves as a mark: it reaches the stored record only if the save went
        // through.
        frm_menu->edt_sito_ente->setText(QStringLiteral("www.scuola.example"));
        frm_menu->setFieldText(field, text);
        m_prompter->clear();
        frm_menu->bbt_filtriClick();
        QCOMPARE(m_prompter->texts(), QStringList{message});
        core::EnteRecord record;
        // record[10] is where the stored record holds the website field.
        QVERIFY(core::readEnte(*dm, &record));
        dm->t_ente.close();
        QCOMPARE(record[10].value_or(QString()) == QStringLiteral("www.scuola.example"), saved);
        // A refused save does not read the lists again and leaves the base settings current.
        QCOMPARE(frm_menu->cmb_dist->count(), listsBefore);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_base);
    }

    void equalDatesAreAPeriod()
    {
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        // A period of a single day is accepted: the dates are kept and the lists page opens
        // without a box.
        frm_menu->mke_dadata->setText(QStringLiteral("10/05/2008"));
        frm_menu->mke_adata->setText(QStringLiteral("10/05/2008"));
        m_prompter->clear();
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(frm_menu->periodo_da, QDate(2008, 5, 10));
        QCOMPARE(frm_menu->periodo_a, QDate(2008, 5, 10));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
    }

    void dateFieldsAndSpinButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        // Up on the start date goes one day later, across the end of the year; Down on the end
        // date goes one day earlier, onto the leap day.
        QTest::newRow("up over the year") << "SpinButton1Up" << "31/12/2008" << "01/01/2009" << "";
        QTest::newRow("down to a leap day")
            << "SpinButton2Down" << "01/03/2008" << "29/02/2008" << "";
        // An empty field stays empty and shows only its mask, two slashes among blanks.
        QTest::newRow("empty stays empty") << "SpinButton1Down" << "" << "  /  /    " << "";
        QTest::newRow("not a date") << "SpinButton2Up" << "31/02/2008" << "31/02/2008"
                                    << "31/02/2008 non è una data valida!";
    }

    void dateFieldsAndSpinButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, error);
        START({});
        frm_menu->showPage(frm_menu->p_base);
        // The buttons named SpinButton1 work on the start date, those named SpinButton2 on the end
        // date.
        QLineEdit *field = button.startsWith(QLatin1String("SpinButton1")) ? frm_menu->mke_dadata
                                                                            : frm_menu->mke_adata;
        field->setText(text);
        m_prompter->clear();
        auto *spin = frm_menu->findChild<QToolButton *>(button);
        QVERIFY(spin);
        QTest::mouseClick(spin, Qt::LeftButton);
        // displayText shows the mask's blanks, which text would not.
        QCOMPARE(field->displayText(), result);
        QCOMPARE(m_prompter->texts(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void leavingADateFieldChecksIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // The typed keys are digits only; the mask puts the slashes in.
        QTest::newRow("a real date") << "29022008" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no such day") << "31022008" << "31/02/2008 non è una data valida!";
        // A half-typed date is named in the message as the field shows it, blanks included.
        QTest::newRow("half typed") << "1205" << "12/05/     non è una data valida!";
        QTest::newRow("month 13") << "01132008" << "01/13/2008 non è una data valida!";
    }

    void leavingADateFieldChecksIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        START({});
        frm_menu->showPage(frm_menu->p_base);
        // Tab only moves the focus, and so runs the check on leaving, in an active window.
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        frm_menu->mke_adata->clear();
        // The field is emptied and the cursor set at its start, so the typed digits fill the mask
        // from the day on.
        frm_menu->mke_adata->setFocus(Qt::TabFocusReason);
        frm_menu->mke_adata->setCursorPosition(0);
        QTest::keyClicks(frm_menu->mke_adata, typed);
        m_prompter->clear();
        // The check runs when the focus leaves the field.
        QTest::keyClick(frm_menu->mke_adata, Qt::Key_Tab);
        QVERIFY(!frm_menu->mke_adata->hasFocus());
        QCOMPARE(m_prompter->texts(), error.isEmpty() ? QStringList() : QStringList{error});
        if (!error.isEmpty())
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
    }

    void wholeYearAndArrowKeys()
    {
        START({});
        frm_menu->showPage(frm_menu->p_base);
        // The button sets the whole current year.
        QTest::mouseClick(frm_menu->sbt_tutto_anno, Qt::LeftButton);
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(frm_menu->mke_dadata->text(), QStringLiteral("01/01/") + year);
        QCOMPARE(frm_menu->mke_adata->text(), QStringLiteral("31/12/") + year);
        frm_menu->mke_adata->setFocus();
        // Up adds one day: the last day of the year becomes the first day of the next.
        QTest::keyClick(frm_menu->mke_adata, Qt::Key_Up);
        QCOMPARE(frm_menu->mke_adata->text(),
                 QStringLiteral("01/01/") + QString::number(year.toInt() + 1));
    }

    void pageChangeRules()
    {
        START({});
        QVERIFY(m_install.clickList(3));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);

        // A cumulation in progress keeps the orders page, and the list tabs stay.
        m_prompter->clear();
        // Choosing a cumulation keeps the user on the orders page and leaves both list tabs shown.
        frm_menu->rdb_cumsi->setChecked(true);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_base);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Operazione di cumulo in corso su \"Dazeroziza "
                                            "ordinari\"!!! Disattivarlo prima di cambiare pannello!")});
        QVERIFY(frm_menu->isPageTabVisible(frm_menu->p_eledist));
        QVERIFY(frm_menu->isPageTabVisible(frm_menu->p_dist));
        frm_menu->rdb_cumno->setChecked(true);

        // Back on the base settings, the lists must be loaded again.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_base);
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_eledist));
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));

        // The reason width is never left below 160 on the services page.
        frm_menu->edt_dim_caus->setText(QStringLiteral("100"));
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        QCOMPARE(frm_menu->edt_dim_caus->text(), QStringLiteral("440"));
        frm_menu->edt_dim_caus->setText(QStringLiteral("160"));
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        QCOMPARE(frm_menu->edt_dim_caus->text(), QStringLiteral("160"));
    }

    void reasonWidth_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << "Nessun valore indicato!" << "" << "";
        // A width below 160 is refused: the field is set to 440 and nothing is stored.
        QTest::newRow("159") << "159" << "Il valore non può essere inferiore a 160!!!" << "440"
                             << "";
        QTest::newRow("160") << "160" << "Larghezza impostata correttamente!" << "160" << "160";
    }

    void reasonWidth()
    {
        QFETCH(QString, width);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        START({});
        frm_menu->edt_dim_caus->setText(width);
        m_prompter->clear();
        QTest::mouseClick(frm_menu->SpeedButton4, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QCOMPARE(frm_menu->edt_dim_caus->text(), field);
        const QStringList prefs = core::readLines(m_install.paths().preferencesFile());
        QCOMPARE(core::lineAt(prefs, 8), stored);
        QCOMPARE(core::lineAt(prefs, 0), kPostalMode);
    }

    void preferencesRestored()
    {
        Install install;
        install.preferences = {kPostalMode, QStringLiteral("1"), QString(), QString(), QString(),
                               QString(), QString(), QString(), QStringLiteral("300"), QString(),
                               QStringLiteral("S")};
        START(install);
        QVERIFY(frm_menu->rdb_note->isChecked());
        QCOMPARE(frm_menu->edt_dim_caus->text(), QStringLiteral("300"));
        // The switch offers to turn the deduction off, and its field and label show on the lists
        // page.
        QCOMPARE(frm_menu->sbt_meno->text(),
                 QStringLiteral("Disattiva possibilità di sottrarre Euro"));
        QVERIFY(frm_menu->edt_meno->isVisibleTo(frm_menu->p_eledist));
        QVERIFY(frm_menu->lbl_meno2->isVisibleTo(frm_menu->p_eledist));
        // Stored again with the note source.
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 1), QStringLiteral("1"));

        // The switch turns the deduction off, after its question.
        m_prompter->clear();
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        QTest::mouseClick(frm_menu->sbt_meno, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), QStringList({QStringLiteral("Confermi operazione?"),
                                                   QStringLiteral("Operazione eseguita correttamente.")}));
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 10), QString());
        QVERIFY(!frm_menu->edt_meno->isVisibleTo(frm_menu->p_eledist));
        QCOMPARE(frm_menu->sbt_meno->text(), QStringLiteral("Attiva possibilità di sottrarre Euro"));
    }

    void storingCredentialsEndsTheProgram()
    {
        START({});
        frm_menu->showPage(frm_menu->p_servizi);
        // The password holds a quote, which must be stored as typed.
        frm_menu->edt_user_sissi->setText(QStringLiteral("nuovo"));
        frm_menu->edt_pw_sissi->setText(QStringLiteral("segreto'1"));
        m_prompter->clear();
        QTest::mouseClick(frm_menu->BitBtn6, Qt::LeftButton);
        QCOMPARE(m_prompter->texts().last(),
                 QStringLiteral("User Name e Password modificati correttamente. Riaccedere al "
                                "programma!"));
        // The program ends without asking the exit question.
        QVERIFY(!m_prompter->texts().contains(QStringLiteral("Uscire dal programma?")));
        QVERIFY(!frm_menu->isVisible());
        core::EnteRecord record;
        QVERIFY(core::readEnte(*dm, &record));
        dm->t_ente.close();
        // The credentials read back from the record with credentialsOf(record, false) are those
        // typed in the SISSI fields.
        QCOMPARE(orders::credentialsOf(record, false).user, QStringLiteral("nuovo"));
        QCOMPARE(orders::credentialsOf(record, false).password, QStringLiteral("segreto'1"));
    }

    void storingIncompleteCredentialsKeepsTheProgram()
    {
        START({});
        // The ARGO password is cleared, so the pair is incomplete and nothing is stored.
        frm_menu->edt_pw_argo->clear();
        m_prompter->clear();
        QTest::mouseClick(frm_menu->BitBtn6, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Indicare User e Password di connessione interfaccia!")});
        QVERIFY(frm_menu->isVisible());
    }

    void helpFromButtonAndF1_data()
    {
        // page is the object name of the page shown, section the anchor the guide must open at.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("section");
        QTest::newRow("base settings") << "p_base" << "impostazioni";
        QTest::newRow("orders") << "p_dist" << "mandati";
        QTest::newRow("generic slips") << "p_alunni" << "generici";
        QTest::newRow("services") << "p_servizi" << "servizi";
    }
    // Without a help file of the installation's own, the guide opens inside the program at the
    // section of the page in use, from the help button and from F1 in any window.
    void helpFromButtonAndF1()
    {
        QFETCH(QString, page);
        QFETCH(QString, section);
        START({});
        // A list is opened so the orders page can be shown too.
        QVERIFY(m_install.clickList(3));
        frm_menu->showPage(frm_menu->findChild<QWidget *>(page));
        m_prompter->clear();
        // The first visible top-level window named frm_guida, or null when the guide is closed.
        const auto guide = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frm_guida") && w->isVisible())
                    return w;
            }
            return static_cast<QWidget *>(nullptr);
        };
        // The guide's section is the fragment of its source, the part after "#".
        const auto shownSection = [&] {
            auto *text = guide()->findChild<QTextBrowser *>(QStringLiteral("txt_guida"));
            return text ? text->source().fragment() : QString();
        };
        // F1 is sent to the current page, not to the window, as a key pressed anywhere on it.
        QTest::keyClick(frm_menu->pgc_tiposta->currentWidget(), Qt::Key_F1);
        QVERIFY(guide());
        QCOMPARE(shownSection(), section);
        QCOMPARE(guide()->windowTitle(), QStringLiteral("Guida di Corvallo"));
        auto *text = guide()->findChild<QTextBrowser *>(QStringLiteral("txt_guida"));
        QVERIFY(text->toPlainText().contains(QStringLiteral("Guida di Corvallo")));
        // The section's heading is in the guide, in Italian.
        QVERIFY(text->document()->toHtml().contains(QStringLiteral("name=\"%1\"").arg(section))
                || text->document()->toHtml().contains(QStringLiteral("id=\"%1\"").arg(section)));
        // Escape closes the guide; the search then finds no visible guide window.
        QTest::keyClick(guide(), Qt::Key_Escape);
        QVERIFY(!guide());

        QTest::mouseClick(frm_menu->SpeedButton5, Qt::LeftButton);
        QCOMPARE(shownSection(), section);
        // F1 in the start window opens the guide at that window's own section.
        QTest::keyClick(frm_avvio, Qt::Key_F1); // another window of the program
        QCOMPARE(shownSection(), QStringLiteral("avvio"));
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    // --- Keyboard and assistive technology ------------------------------------------------------

    void fieldsAreNamedByTheirCaptions()
    {
        START({});
        const QList<QWidget *> fields = {frm_menu->edt_denom,      frm_menu->edt_indir,
                                         frm_menu->edt_com_ente,   frm_menu->edt_cap_ente,
                                         frm_menu->edt_pr_ente,    frm_menu->edt_cf_ente,
                                         frm_menu->edt_cm_ente,    frm_menu->edt_tel_ente,
                                         frm_menu->edt_fax_ente,   frm_menu->edt_mail_ente,
                                         frm_menu->edt_sito_ente,  frm_menu->mke_dadata,
                                         frm_menu->mke_adata,      frm_menu->edt_dim_caus,
                                         frm_menu->edt_user_argo,  frm_menu->edt_pw_argo,
                                         frm_menu->edt_user_sissi, frm_menu->edt_pw_sissi,
                                         frm_menu->edt_meno,       frm_menu->cmb_dist};
        // A field counts as captioned when some label of the window has it as its buddy.
        const QList<QLabel *> labels = frm_menu->findChildren<QLabel *>();
        for (QWidget *field : fields) {
            QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
            const bool hasBuddy = std::any_of(labels.begin(), labels.end(),
                                              [field](QLabel *l) { return l->buddy() == field; });
            QVERIFY2(hasBuddy, qPrintable(field->objectName()));
        }
        // The credentials show a "*" for every character.
        for (QLineEdit *secret : {frm_menu->edt_user_argo, frm_menu->edt_pw_argo,
                                  frm_menu->edt_user_sissi, frm_menu->edt_pw_sissi}) {
            QCOMPARE(secret->echoMode(), QLineEdit::Password);
            // The style's password character must be '*', so the hidden text looks the same on
            // every platform.
            QCOMPARE(secret->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                secret),
                     int('*'));
        }
        QCOMPARE(frm_menu->edt_denom->accessibleName(), QStringLiteral("Denominazione"));
        QCOMPARE(frm_menu->mke_dadata->accessibleName(),
                 QStringLiteral("Visualizza elenco distinte da data"));
        for (QWidget *widget : frm_menu->findChildren<QWidget *>()) {
            // Buttons, combos, line edits and grids are the controls that must have a name.
            const bool control = qobject_cast<QAbstractButton *>(widget)
                                 || qobject_cast<QComboBox *>(widget)
                                 || qobject_cast<QLineEdit *>(widget)
                                 || qobject_cast<QTableView *>(widget);
            // Parts of a list or grid are named by it.
            if (!control || qobject_cast<QComboBox *>(widget->parentWidget())
                || qobject_cast<QAbstractItemView *>(widget->parentWidget()))
                continue;
            // A control without an accessible name may be named by its own text, as a button's
            // caption.
            const QString name = widget->accessibleName().isEmpty()
                                     ? widget->property("text").toString()
                                     : widget->accessibleName();
            // A nameless control is reported with its object name, class and parent, so it can be
            // found.
            QVERIFY2(!name.trimmed().isEmpty(),
                     qPrintable(widget->objectName() + QLatin1Char(' ')
                                + QLatin1String(widget->metaObject()->className())
                                + QLatin1Char(' ') + widget->parentWidget()->objectName()));
        }
    }

    void tabOrderFollowsThePage()
    {
        START({});
        frm_menu->showPage(frm_menu->p_base);
        // The SISSI panel is shown on purpose; it is not in the expected chain.
        frm_menu->pnl_sissi->show();
        const QStringList expected = {
            "edt_denom",     "edt_indir",     "edt_com_ente", "edt_cap_ente",  "edt_pr_ente",
            "edt_cf_ente",   "edt_cm_ente",   "edt_tel_ente", "edt_fax_ente",  "edt_mail_ente",
            "edt_sito_ente", "cmb_connect",   "cmb_conto",    "rdb_ccb",       "mke_dadata",
            "SpinButton1Up", "SpinButton1Down", "mke_adata",  "SpinButton2Up", "SpinButton2Down",
            "sbt_tutto_anno", "bbt_filtri"};
        QStringList chain;
        QWidget *w = frm_menu->edt_denom;
        // The walk follows the focus chain from the name field, at most 200 steps, and stops once
        // as many widgets as expected are collected.
        for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
            // Only widgets a Tab can stop on count: shown, enabled and taking tab focus.
            if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled())
                continue;
            // Widgets without a name, or with Qt's own qt_ names, are inner parts and are skipped.
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            chain << w->objectName();
        }
        QCOMPARE(chain, expected);
    }


    // --- Keyboard, screen readers and display -----------------------------------------------------

    void enterInAFieldPressesNoButton_data()
    {
        // field is the object name of the widget with the focus; services is true for a field on
        // the services page.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("services");
        QTest::newRow("institution name") << "edt_denom" << false;
        QTest::newRow("tax code") << "edt_cf_ente" << false;
        QTest::newRow("start date") << "mke_dadata" << false;
        QTest::newRow("end date") << "mke_adata" << false;
        QTest::newRow("account source") << "rdb_ccb" << false;
        QTest::newRow("reason width") << "edt_dim_caus" << true;
        QTest::newRow("SISSI user") << "edt_user_sissi" << true;
    }

    void enterInAFieldPressesNoButton()
    {
        QFETCH(QString, field);
        QFETCH(bool, services);
        START({});
        frm_menu->showPage(services ? frm_menu->p_servizi : frm_menu->p_base);
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        // Two dates that sbt_tutto_anno would replace, so a press of that button would show here.
        frm_menu->mke_dadata->setText(QStringLiteral("10/05/2025"));
        frm_menu->mke_adata->setText(QStringLiteral("20/05/2025"));
        auto *widget = frm_menu->findChild<QWidget *>(field);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        m_prompter->clear();
        // Return and the keypad Enter both go to the field.
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(frm_menu->mke_dadata->text(), QStringLiteral("10/05/2025"));
        QCOMPARE(frm_menu->mke_adata->text(), QStringLiteral("20/05/2025"));
        QCOMPARE(m_prompter->texts(), QStringList());
        QVERIFY(frm_menu->isVisible());
        // No push button of the main window is a default button, so Enter in a field can never
        // press one.
        for (QPushButton *button : frm_menu->findChildren<QPushButton *>()) {
            if (button->window() == frm_menu)
                QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        }
        // A button with the focus is still pressed by Enter.
        frm_menu->showPage(frm_menu->p_base);
        // Enter on a focused button still presses it: the dates become the whole current year.
        frm_menu->sbt_tutto_anno->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frm_menu->sbt_tutto_anno, Qt::Key_Return);
        QCOMPARE(frm_menu->mke_dadata->text(),
                     QStringLiteral("01/01/") + QString::number(QDate::currentDate().year()));
    }

    void hiddenPagesCannotBeReached()
    {
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        // The program starts on ARGO, whose lists page shows while the orders page stays hidden.
        QTabWidget *pages = frm_menu->pgc_tiposta;
        QTabBar *tabs = pages->tabBar();
        QCOMPARE(pages->currentWidget(), frm_menu->p_eledist);
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_dist));
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));

        // The inner tabs: only ARGO's is shown, and the keys stay on it.
        QTabBar *inner = frm_menu->pgc_distinte->tabBar();
        // Left and Right on the inner tabs stay on ARGO's, since SISSI's is hidden.
        inner->setFocus();
        QTest::keyClick(inner, Qt::Key_Left);
        QTest::keyClick(inner, Qt::Key_Right);
        QCOMPARE(frm_menu->pgc_distinte->currentWidget(), frm_menu->p_argo);

        // The arrow keys skip the hidden orders page, both ways.
        tabs->setFocus();
        // Right from the lists skips the hidden orders page and lands on the pupils.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(pages->currentWidget(), frm_menu->p_alunni);
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(pages->currentWidget(), frm_menu->p_eledist);

        // Back on the base settings both list pages are hidden: keys, Ctrl+Tab, the wheel.
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);
        QVERIFY(!frm_menu->isPageTabVisible(frm_menu->p_eledist));
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(pages->currentWidget(), frm_menu->p_alunni);
        QTest::keyClick(tabs, Qt::Key_Left);
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);
        // Ctrl+Tab and Ctrl+Shift+Backtab skip the hidden pages the same way.
        QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pages->currentWidget(), frm_menu->p_alunni);
        QTest::keyClick(pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);
        const QPoint at = tabs->tabRect(0).center();
        // One notch of the wheel down, -120, goes to the next shown page; one notch up, 120, comes
        // back.
        QWheelEvent down(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &down);
        QCOMPARE(pages->currentWidget(), frm_menu->p_alunni);
        QWheelEvent up(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &up);
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);

        // Nor through the screen reader's action on the hidden tab.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs);
        QVERIFY(bar);
        QAccessibleInterface *listsTab = bar->child(pages->indexOf(frm_menu->p_eledist));
        QVERIFY(listsTab && listsTab->actionInterface());
        listsTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);
        QVERIFY(!frm_menu->p_eledist->isVisible());
        QVERIFY(!frm_menu->p_dist->isVisible());
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    void storedValuesLongerThanTheTypingLimitsStayWhole()
    {
        // An older installation whose record holds texts longer than the fields let one type.
        const QString name = QStringLiteral("Istituto Comprensivo Statale ").repeated(6);
        const QString mail = QStringLiteral("segreteria.amministrativa.istituto@") + QString(30, u'x')
                             + QStringLiteral(".example.it");
        Install install;
        // The SQL widens the columns before storing the long texts in the record, as an older
        // installation holds them.
        install.localSql = QStringLiteral(
                               "ALTER TABLE ente ALTER COLUMN denom TYPE VARCHAR(400);\n"
                               "ALTER TABLE ente ALTER COLUMN pr TYPE VARCHAR(10);\n"
                               "ALTER TABLE ente ALTER COLUMN mail TYPE VARCHAR(200);\n"
                               "COMMIT;\n"
                               "UPDATE ente SET denom='%1', pr='BNX', mail='%2';\n"
                               "COMMIT;\n")
                               .arg(name, mail);
        START(install);
        QVERIFY(name.size() > 150 && mail.size() > 50);
        QCOMPARE(frm_menu->edt_denom->text(), name);
        QCOMPARE(frm_menu->edt_pr_ente->text(), QStringLiteral("BNX"));
        QCOMPARE(frm_menu->edt_mail_ente->text(), mail);

        // The start saved the record once: nothing was cut; nor by a save of the user's.
        auto stored = [] {
            core::EnteRecord record;
            if (!core::readEnte(*dm, &record))
                return QStringList();
            dm->t_ente.close();
            return QStringList{record[0].value_or(QString()), record[4].value_or(QString()),
                               record[9].value_or(QString())};
        };
        const QStringList expected = {name, QStringLiteral("BNX"), mail};
        QCOMPARE(stored(), expected);
        frm_menu->showPage(frm_menu->p_base);
        // A save through the base settings keeps the three texts whole.
        QVERIFY(frm_menu->bbt_filtriClick());
        QCOMPARE(stored(), expected);

        // The limit still holds for typing: a full field takes no more, and can be shortened.
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        frm_menu->edt_pr_ente->setFocus();
        frm_menu->edt_pr_ente->end(false);
        // The province is full at "BNX", so "Z" is not taken. Two backspaces leave "B", then of
        // "NA" only "N" fits: the typing limit is two characters, below the three stored.
        QTest::keyClicks(frm_menu->edt_pr_ente, QStringLiteral("Z"));
        QCOMPARE(frm_menu->edt_pr_ente->text(), QStringLiteral("BNX"));
        QTest::keyClick(frm_menu->edt_pr_ente, Qt::Key_Backspace);
        QTest::keyClick(frm_menu->edt_pr_ente, Qt::Key_Backspace);
        QTest::keyClicks(frm_menu->edt_pr_ente, QStringLiteral("NA"));
        QCOMPARE(frm_menu->edt_pr_ente->text(), QStringLiteral("BN"));
        frm_menu->edt_cap_ente->clear();
        frm_menu->edt_cap_ente->setFocus();
        // The postcode takes five digits of the seven typed.
        QTest::keyClicks(frm_menu->edt_cap_ente, QStringLiteral("8201999"));
        QCOMPARE(frm_menu->edt_cap_ente->text(), QStringLiteral("82019"));
    }

    void totalsAreReadWithTheirCaptions()
    {
        START({});
        QVERIFY(m_install.clickList(3));
        struct Total
        {
            QLabel *value;
            QString caption;
        };
        for (const Total &total : {Total{frm_menu->lbl_tot, QStringLiteral("TOTALE Mandati C/C Postale:")},
                                   Total{frm_menu->lbl_tot_dist, QStringLiteral("TOTALE Distinta:")}}) {
            // A loaded list has real totals, not "...".
            QVERIFY(total.value->text() != QStringLiteral("..."));
            // The screen reader hears the caption, a space and the value.
            QCOMPARE(spokenName(total.value), total.caption + QLatin1Char(' ') + total.value->text());
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(total.value);
            // The totals can take the focus, so Tab reaches them and the reader reads them.
            QVERIFY(iface->state().focusable);
            QVERIFY(!iface->state().invisible || !total.value->isVisible());
        }
        // The name follows the value when another list is loaded.
        const QString before = frm_menu->lbl_tot->text();
        QVERIFY(m_install.clickList(2));
        QVERIFY(frm_menu->lbl_tot->text() != before);
        QCOMPARE(spokenName(frm_menu->lbl_tot),
                 QStringLiteral("TOTALE Mandati C/C Postale: ") + frm_menu->lbl_tot->text());
        // Reading the window finds them.
        QStringList names;
        // A breadth-first walk over the accessibility tree of the orders page gathers the name of
        // every node.
        QList<QAccessibleInterface *> todo = {QAccessible::queryAccessibleInterface(frm_menu->p_dist)};
        while (!todo.isEmpty()) {
            QAccessibleInterface *iface = todo.takeFirst();
            names << iface->text(QAccessible::Name);
            for (int i = 0; i < iface->childCount(); ++i)
                todo << iface->child(i);
        }
        QVERIFY(names.contains(QStringLiteral("TOTALE Mandati C/C Postale: ") + frm_menu->lbl_tot->text()));
    }

    void controlsAreToldApartByTheirCaptions()
    {
        START({});
        // The lists are labelled by a caption of their own, not only by the box they share.
        for (QComboBox *combo : {frm_menu->cmb_connect, frm_menu->cmb_conto}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
            QStringList labels;
            // Only label relations to a QLabel are counted: exactly one per combo, and it must not
            // contain the combo's value.
            for (const auto &[other, relation] : iface->relations(QAccessible::Label)) {
                if (qobject_cast<QLabel *>(other->object()))
                    labels << other->text(QAccessible::Name);
            }
            QCOMPARE(labels.size(), 1);
            QVERIFY2(!labels.first().contains(combo->currentText()) || combo->currentText().isEmpty(),
                     qPrintable(labels.first()));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_menu->cmb_conto)
                     ->relations(QAccessible::Label)
                     .first()
                     .first->text(QAccessible::Name),
                 QStringLiteral("Modalità C/C Postale:"));

        // No two controls of the base settings share a name.
        QStringList names;
        // Focusable widgets of the base settings, the combos and their inner parts excepted, must
        // have names that differ.
        for (QWidget *widget : frm_menu->p_base->findChildren<QWidget *>()) {
            if (widget->focusPolicy() == Qt::NoFocus || widget->window() != frm_menu
                || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QComboBox *>(widget->parentWidget()))
                continue;
            names << spokenName(widget);
        }
        QStringList repeated;
        for (const QString &name : names) {
            if (names.count(name) > 1 && !repeated.contains(name))
                repeated << name;
        }
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QStringLiteral(" | "))));
        // A spin button is named by its action and the date it works on, which keeps the four
        // apart.
        QVERIFY(names.contains(QStringLiteral("Giorno successivo, a data")));

        // Tab reaches a group of radio buttons on its chosen one.
        frm_menu->showPage(frm_menu->p_base);
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        // The ccb button is tried twice, so the Tab stop follows the choice back as well.
        for (QRadioButton *chosen : {frm_menu->rdb_ccb, frm_menu->rdb_note, frm_menu->rdb_ccb}) {
            QTest::mouseClick(chosen, Qt::LeftButton);
            QVERIFY(chosen->isChecked());
            frm_menu->cmb_conto->setFocus(Qt::TabFocusReason);
            // Tab from the payment-mode combo reaches the group on its chosen button, and Backtab
            // from the start date comes back to it.
            QTest::keyClick(frm_menu->cmb_conto, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chosen);
            QTest::keyClick(chosen, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), frm_menu->mke_dadata);
            QTest::keyClick(frm_menu->mke_dadata, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), chosen);
        }
        // The arrow keys still move the choice within the group.
        frm_menu->rdb_ccb->setFocus(Qt::TabFocusReason);
        // Up moves the choice from ccb to the note button and the focus with it.
        QTest::keyClick(frm_menu->rdb_ccb, Qt::Key_Up);
        QVERIFY(frm_menu->rdb_note->isChecked());
        QCOMPARE(QApplication::focusWidget(), frm_menu->rdb_note);
    }

    void listsAreNamedByTheirCaptions()
    {
        START({});
        // Each list gets a current text, so its value can be told apart from its name.
        frm_menu->edt_caus_cum->setEditText(QStringLiteral("Contributo mensa"));
        // An item is added so the list of lists has a text to show.
        frm_menu->cmb_dist->addItem(QStringLiteral("3"));
        frm_menu->cmb_dist->setCurrentIndex(frm_menu->cmb_dist->count() - 1);
        struct Named
        {
            QComboBox *list;
            QString name;
        };
        const Named lists[] = {
            {frm_menu->cmb_connect, QStringLiteral("Interfaccia di connessione")},
            {frm_menu->cmb_conto, QStringLiteral("Modalità C/C Postale")},
            {frm_menu->edt_caus_cum, QStringLiteral("Causale da riportare sul bollettino cumulato:")},
            {frm_menu->cmb_dist, QStringLiteral("DISTINTA")},
        };
        for (const Named &named : lists) {
            const QString shown = named.list->currentText();
            QVERIFY2(!shown.isEmpty(), qPrintable(named.list->objectName()));
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(named.list);
            QCOMPARE(iface->text(QAccessible::Name), named.name);
            // The text shown is its value, not its name.
            QCOMPARE(iface->text(QAccessible::Value), shown);
            // The field of the list, where a reader finds the focus, answers to the same name.
            QAccessibleInterface *focus = iface->focusChild();
            QVERIFY2(focus, qPrintable(named.list->objectName()));
            QCOMPARE(focus->text(QAccessible::Name), named.name);
            QCOMPARE(focus->text(QAccessible::Value), shown);
        }
    }

    void gridHeadersAreWhole_data()
    {
        // argo runs the same checks on the ARGO orders.
        QTest::addColumn<bool>("argo");
        QTest::newRow("SISSI orders") << false;
        QTest::newRow("ARGO orders") << true;
    }
    void gridHeadersAreWhole()
    {
        QFETCH(bool, argo);
        Install install;
        if (argo)
            install.interfaccia = QStringLiteral("Argo");
        START(install);
        if (argo) {
            frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
            frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
            QVERIFY(frm_menu->bbt_filtriClick());
            frm_menu->sbt_mand_argoClick();
        }
        else {
            QVERIFY(m_install.clickList(3));
        }
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        // Every column of both grids is at least as wide as its header needs.
        QTableView *grids[] = {frm_menu->dbg_op, frm_menu->dbg_dist};
        for (QTableView *grid : grids) {
            QHeaderView *header = grid->horizontalHeader();
            // The lists grid may have no columns, as under ARGO, where the lists are in a combo.
            QVERIFY(header->count() > 0 || grid == frm_menu->dbg_dist);
            for (int column = 0; column < header->count(); ++column) {
                const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
                QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                         qPrintable(grid->objectName() + QLatin1Char(' ') + caption));
            }
        }
        // Narrowed by hand below its header, a column keeps the header whole.
        frm_menu->dbg_op->setColumnWidth(0, 20);
        QCOMPARE(frm_menu->dbg_op->columnWidth(0),
                 frm_menu->dbg_op->horizontalHeader()->sectionSizeHint(0));
    }

    void pupilGridIsATabStopOnlyInPupilMode()
    {
        START({});
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        // The widgets Tab reaches, once round the page, from the pupil switch.
        const auto tabStops = [] {
            frm_menu->btn_alu->setFocus(Qt::TabFocusReason);
            QList<QWidget *> reached;
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *focus = QApplication::focusWidget();
                if (!focus || focus == frm_menu->btn_alu)
                    break;
                reached << focus;
            }
            return reached;
        };
        QVERIFY(!tabStops().contains(frm_menu->dbg_alu));
        // A click on the grid does not give it the focus while pupil mode is off.
        QTest::mouseClick(frm_menu->dbg_alu->viewport(), Qt::LeftButton);
        QVERIFY(!frm_menu->dbg_alu->hasFocus());
        // Pupil mode on: the grid becomes a Tab stop; off again, it is passed by.
        frm_menu->btn_alu->click();
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Disattiva Alunni"));
        QVERIFY(tabStops().contains(frm_menu->dbg_alu));
        frm_menu->btn_alu->click();
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QVERIFY(!tabStops().contains(frm_menu->dbg_alu));
    }

    void everyTextCanBeRead()
    {
        Install install;
        install.preferences = {kPostalMode, QStringLiteral("2"), QString(), QString(), QString(),
                               QString(), QString(), QString(), QString(), QString(),
                               QStringLiteral("S")};
        START(install);
        QVERIFY(m_install.clickList(3));
        // Everything that a page can show at once.
        frm_menu->lbl_escludi->show();
        frm_menu->pnl_cumulo->show();
        frm_menu->pnl_argo->show();
        frm_menu->pnl_sissi->show();
        struct View
        {
            QWidget *page;
            QWidget *inner;
        };
        const View views[] = {{frm_menu->p_base, nullptr},
                              {frm_menu->p_eledist, frm_menu->p_sissi},
                              {frm_menu->p_eledist, frm_menu->p_argo},
                              {frm_menu->p_dist, nullptr},
                              {frm_menu->p_alunni, nullptr},
                              {frm_menu->p_servizi, nullptr}};
        QStringList unreadable;
        int checked = 0;
        for (const View &view : views) {
            frm_menu->showPage(view.page);
            if (view.inner) {
                // Both inner tabs are shown in turn, ARGO's included, so the texts of each are
                // checked.
                frm_menu->pgc_distinte->setTabVisible(frm_menu->pgc_distinte->indexOf(view.inner), true);
                frm_menu->pgc_distinte->setCurrentWidget(view.inner);
                QCOMPARE(frm_menu->pgc_distinte->currentWidget(), view.inner);
            }
            QApplication::processEvents();
            const QString where = view.inner ? view.inner->objectName() : view.page->objectName();
            // unreadableTexts lists the texts of the page that cannot be read on their background;
            // checked counts the texts looked at.
            for (const QString &text : unreadableTexts(frm_menu, view.page, &checked))
                unreadable << text + QStringLiteral(" on ") + where;
        }
        // The orders page while orders are being left out: the switch reads in red.
        frm_menu->showPage(frm_menu->p_dist);
        // The exclusion is switched on, so its switch is checked in the colours it then takes.
        frm_menu->lbl_attdisClick();
        QApplication::processEvents();
        for (const QString &text : unreadableTexts(frm_menu, frm_menu->p_dist, &checked))
            unreadable << text + QStringLiteral(" on p_dist, exclusion on");
        // More than twenty texts checked, so an empty walk cannot pass.
        QVERIFY(checked > 20);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    void amountsShowTwoDecimals_data()
    {
        // value is what the dataset gives, shown the text a column of amounts must show.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole, as text") << QVariant(QStringLiteral("1500")) << "1500,00";
        QTest::newRow("one decimal") << QVariant(QStringLiteral("420.8")) << "420,80";
        QTest::newRow("two decimals") << QVariant(QStringLiteral("35.20")) << "35,20";
        QTest::newRow("negative, one decimal") << QVariant(QStringLiteral("-3.5")) << "-3,50";
        // More than two decimals are shown as they are, not rounded: "1.555" stays "1,555".
        QTest::newRow("more decimals, not rounded") << QVariant(QStringLiteral("1.555")) << "1,555";
        QTest::newRow("whole, as a number") << QVariant(qlonglong(1500)) << "1500,00";
        QTest::newRow("a double") << QVariant(420.8) << "420,80";
        QTest::newRow("null") << QVariant() << "";
    }

    void amountsShowTwoDecimals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // The column type is Double, as for amounts.
        QCOMPARE(data::DatasetModel::displayText(value, QMetaType(QMetaType::Double)), shown);
        // Whole numbers of other columns (order numbers) stay whole.
        QCOMPARE(data::DatasetModel::displayText(QVariant(qlonglong(25)), QMetaType(QMetaType::LongLong)),
                 QStringLiteral("25"));
    }

    void argoAmountsInTheGrid()
    {
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        QVERIFY(frm_menu->bbt_filtriClick());
        frm_menu->sbt_mand_argoClick();
        QAbstractItemModel *model = frm_menu->dbg_op->model();
        QVERIFY(model->rowCount() > 30);
        // Every amount of the ARGO grid is an optional minus, digits, a comma and two decimals.
        const QRegularExpression amount(QStringLiteral("^-?\\d+,\\d\\d$"));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString shown = model->index(row, 1).data().toString();
            QVERIFY2(amount.match(shown).hasMatch(), qPrintable(shown));
        }
    }

    void typedNumberField_data()
    {
        // whole selects the whole-number field; keys are typed one by one and text is what the
        // field must show.
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("point becomes comma") << false << "12.5" << "12,5";
        // Only the first separator is taken: "1,2,3" becomes "1,23".
        QTest::newRow("one separator only") << false << "1,2,3" << "1,23";
        // Letters are refused except an E, so "1a2Eb" becomes "12E".
        QTest::newRow("letters refused") << false << "1a2Eb" << "12E";
        QTest::newRow("signs") << false << "-+1" << "-+1";
        QTest::newRow("whole: no separator") << true << "12,5e" << "125";
    }

    void typedNumberField()
    {
        QFETCH(bool, whole);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QWidget window;
        // The field is tried on its own, in a window with a second field after it.
        auto *field = new TEditTyped(whole ? TEditTyped::Kind::WholeNumber : TEditTyped::Kind::Number,
                                     &window);
        auto *next = new QLineEdit(&window);
        window.show();
        field->setFocus();
        QTest::keyClicks(field, keys);
        QCOMPARE(field->text(), text);
        // Backspace removes the last character.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), text.chopped(1));
        // A pasted text with a character the field refuses is not taken at all; a valid one is
        // added at the end.
        QApplication::clipboard()->setText(QStringLiteral("9x"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), text.chopped(1));
        QApplication::clipboard()->setText(QStringLiteral("9"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), text.chopped(1) + QLatin1Char('9'));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        // Return moves the focus to the next field, as Tab would.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(next->hasFocus());
    }

    // --- Exclusion, cumulation and saved reasons -------------------------------------------

    void exclusionStartsFromTheFaultyOrdersAndKeepsTheRest()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        // The log starts after list 2 is loaded, so it holds only the statements of the exclusion.
        QVERIFY(m_install.clickList(2)); // orders 13-19; 15, 16 and 17 without an account
        m_prompter->clear();
        SentLog sent(pgLog);
        QPushButton *link = frm_menu->lbl_attdis;
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("Escludi alcuni mandati"));
        // The switch is a push button that looks like a link: a pointing hand and underlined text.
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link->font().underline() || link->styleSheet().contains(QStringLiteral("underline")));
        // Tick boxes appear only once the exclusion is on.
        QVERIFY(!anyTickBox());

        // Switched on from the keyboard.
        link->setFocus();
        // The space bar switches it on, as a click would.
        QTest::keyClick(link, Qt::Key_Space);
        QCOMPARE(link->text(), QStringLiteral("Disattiva esclusione"));
        QVERIFY(frm_menu->ckb_esc_ord->isVisible());
        QVERIFY(frm_menu->bbt_escludi->isVisible());
        // During the exclusion the cumulation button, the totals and the print buttons are out of
        // reach.
        QVERIFY(!frm_menu->bbt_cumula->isVisible());
        QVERIFY(!frm_menu->lbl_tot->isVisible());
        QVERIFY(!frm_menu->lbl_detot->isVisible());
        QVERIFY(printButtonsDisabled());
        // The lists grid, the base settings and the cumulation choice are disabled.
        for (QWidget *w : {static_cast<QWidget *>(frm_menu->dbg_dist), frm_menu->p_base,
                           static_cast<QWidget *>(frm_menu->rdb_cumno),
                           static_cast<QWidget *>(frm_menu->rdb_cumsi)})
            QVERIFY(!w->isEnabled());
        // The faulty orders start out ticked; each tick box is named by its order and its tick.
        QCOMPARE(tickedOrders(), QStringList({"15", "16", "17"}));
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(frm_menu->dbg_op);
        QVERIFY(table && table->tableInterface());
        // The cell in column 0 speaks the order's number and whether it is ticked, and is
        // checkable and checked.
        QAccessibleInterface *cell = table->tableInterface()->cellAt(orderRow("16"), 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Mandato 16, spuntato"));
        QVERIFY(cell->state().checkable);
        QVERIFY(cell->state().checked);

        // 17 unticked by the space bar, 19 ticked by the mouse.
        spaceOnOrder("17");
        clickOrder("19");
        QCOMPARE(tickedOrders(), QStringList({"15", "16", "19"}));
        QCOMPARE(m_install.markedOrders(), QStringList({"15", "16", "19"}));

        // The ticked orders 15, 16 and 19 are left out of 13 to 19, so 13, 14, 17 and 18 are kept.
        frm_menu->bbt_escludi->click();
        QCOMPARE(frm_menu->memo_noesc, QStringList({"13", "14", "17", "18"}));
        QVERIFY2(sent.contains(sissiOrders(
                     2, QStringLiteral("AND (\r\n(tb_cnt_ord_pag.fi_pag_num=13) OR \r\n"
                                       "(tb_cnt_ord_pag.fi_pag_num=14) OR \r\n"
                                       "(tb_cnt_ord_pag.fi_pag_num=17) OR \r\n"
                                       "(tb_cnt_ord_pag.fi_pag_num=18)) "))),
                 qPrintable(sent.sinceMark().left(3000)));
        QCOMPARE(m_install.orderNumbers(), QStringList({"13", "14", "17", "18"}));
        // 17 is still faulty: reported and marked again, printed without its account.
        QCOMPARE(m_prompter->texts(), QStringList{faultyMessage(QStringLiteral("17"))});
        QCOMPARE(m_install.markedOrders(), QStringList{"17"});
        QVERIFY(!anyTickBox());
        QVERIFY(!frm_menu->bbt_escludi->isVisible());
        QVERIFY(!frm_menu->ckb_esc_ord->isVisible());
        QVERIFY(printButtonsEnabled());
        // The warning about the exclusion in force shows, with the page name in capitals.
        QVERIFY(!frm_menu->lbl_escludi->isHidden());
        QCOMPARE(frm_menu->lbl_escludi->text(),
                 QStringLiteral("Attenzione è attiva l'esclusione sul pannello \"DAZEROZIZA "
                                "ORDINARI\". Per procedere bisogna disattivarla!"));
        QVERIFY(!frm_menu->dbg_dist->isEnabled());
        QVERIFY(!frm_menu->p_base->isEnabled());
        // The user stays on the orders page.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_eledist);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);

        // Switched off: every order again, and the rest as before.
        m_prompter->clear();
        sent.mark();
        // The switch off reads the whole list again.
        link->click();
        QCOMPARE(link->text(), QStringLiteral("Escludi alcuni mandati"));
        QVERIFY(sent.contains(sissiOrders(2)));
        QCOMPARE(m_install.orderNumbers(), QStringList({"13", "14", "15", "16", "17", "18", "19"}));
        QCOMPARE(m_install.markedOrders(), QStringList({"15", "16", "17"}));
        QVERIFY(frm_menu->memo_noesc.isEmpty());
        QVERIFY(frm_menu->lbl_escludi->isHidden());
        QVERIFY(frm_menu->lbl_tot->isVisible());
        QVERIFY(frm_menu->dbg_dist->isEnabled());
        QVERIFY(frm_menu->p_base->isEnabled());
        QVERIFY(printButtonsEnabled());
        // The reloaded list has faulty accounts: no cumulation.
        QVERIFY(!frm_menu->rdb_cumsi->isEnabled());
        QVERIFY(!frm_menu->rdb_cumno->isEnabled());
    }

    void exclusionOfEveryOrderOrOfNone()
    {
        START({});
        QVERIFY(m_install.clickList(3)); // orders 21-25, none faulty
        frm_menu->lbl_attdis->click();
        QCOMPARE(tickedOrders(), QStringList());
        m_prompter->clear();
        // The select-all box ticks every order.
        QTest::mouseClick(frm_menu->ckb_esc_ord, Qt::LeftButton, {},
                          frm_menu->ckb_esc_ord->rect().center());
        QCOMPARE(tickedOrders(), QStringList({"21", "22", "23", "24", "25"}));
        frm_menu->bbt_escludi->click();
        // Excluding every order is refused: the exclusion and its tick boxes stay.
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("ERRORE, tutti i mandati risultano esclusi!")});
        QCOMPARE(m_prompter->boxes().last().kind, gui::Prompter::Kind::Warning);
        QCOMPARE(frm_menu->lbl_attdis->text(), QStringLiteral("Disattiva esclusione"));
        QVERIFY(frm_menu->bbt_escludi->isVisible());
        QVERIFY(frm_menu->lbl_escludi->isHidden());
        QCOMPARE(m_install.orderNumbers().size(), 5);

        // Unticking the select-all box clears every tick; excluding none is refused too.
        frm_menu->ckb_esc_ord->setChecked(false);
        QCOMPARE(tickedOrders(), QStringList());
        frm_menu->bbt_escludi->click();
        QCOMPARE(m_prompter->texts().last(),
                 QStringLiteral("Nessun mandato da escludere selezionato!"));
        QVERIFY(frm_menu->memo_noesc.isEmpty());
        QVERIFY(frm_menu->bbt_escludi->isVisible());
        QVERIFY(printButtonsDisabled());
        QVERIFY(anyTickBox());

        // Kept orders that cannot be loaded are not printed as if they were.
        clickOrder("22");
        // A ticked order and a deduction that is not a number: the kept orders cannot be read, so
        // nothing is printed and the exclusion stays on.
        frm_menu->edt_meno->setText(QStringLiteral("5-"));
        m_prompter->clear();
        frm_menu->bbt_escludi->click();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Il valore da sottrarre 5- non è un numero valido!")});
        QVERIFY(frm_menu->lbl_escludi->isHidden());
        QVERIFY(printButtonsDisabled());
        QVERIFY(frm_menu->memo_noesc.isEmpty());
        QCOMPARE(frm_menu->lbl_attdis->text(), QStringLiteral("Disattiva esclusione"));
    }

    // The orders grid's model under Qt's model checker through a list's life: loaded with its
    // faulty orders marked, the tick boxes shown for an exclusion and ticked by key, mouse and
    // "select all", the kept orders loaded in place of the list, the whole list back, another
    // list, and a list without postal orders that leaves the grid empty.
    void ordersModelPassesTheModelChecker()
    {
        START({});
        orders::OrdersModel *model = frm_menu->opModel;
        QAbstractItemModelTester checker(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(m_install.clickList(2)); // orders 13-19; 15, 16 and 17 without an account
        // Seven orders loaded and no tick boxes yet.
        QCOMPARE(model->rowCount(), 7);
        QVERIFY(!model->ticking());

        frm_menu->lbl_attdis->click();
        QVERIFY(model->ticking());
        QCOMPARE(tickedOrders(), QStringList({"15", "16", "17"}));
        spaceOnOrder("17");
        clickOrder("19");
        QCOMPARE(tickedOrders(), QStringList({"15", "16", "19"}));
        // The select-all box ticks all seven and a second click clears them.
        QTest::mouseClick(frm_menu->ckb_esc_ord, Qt::LeftButton, {}, frm_menu->ckb_esc_ord->rect().center());
        QCOMPARE(tickedOrders().size(), 7);
        QTest::mouseClick(frm_menu->ckb_esc_ord, Qt::LeftButton, {}, frm_menu->ckb_esc_ord->rect().center());
        QCOMPARE(tickedOrders(), QStringList());
        clickOrder("13");
        clickOrder("14");
        // Orders 13 and 14 are left out, so 15 to 19 stay, and 15 to 17 are marked again.
        frm_menu->bbt_escludi->click();
        QCOMPARE(m_install.orderNumbers(), QStringList({"15", "16", "17", "18", "19"}));
        QCOMPARE(model->rowCount(), 5);
        QVERIFY(!model->ticking());
        QCOMPARE(m_install.markedOrders(), QStringList({"15", "16", "17"}));

        // The switch off brings back all seven, with the same marks.
        frm_menu->lbl_attdis->click();
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(m_install.markedOrders(), QStringList({"15", "16", "17"}));

        QVERIFY(m_install.clickList(3)); // orders 21-25, none faulty
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24", "25"}));
        QCOMPARE(m_install.markedOrders(), QStringList());
        // A list without postal orders leaves the grid empty and nothing marked.
        QVERIFY(m_install.clickList(5)); // no postal orders
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(m_install.markedOrders(), QStringList());
    }

    void argoExclusionOverTheWholeYear()
    {
        REQUIRE_SERVICE(trace, "CORVALLO_TEST_ARGO_TRACE");
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        QVERIFY(frm_menu->bbt_filtriClick());
        // The empty item stands for no list: the orders of the whole year.
        frm_menu->cmb_dist->setCurrentIndex(0); // no list chosen: every order of the year
        // ARGO's amounts come with the deduction too.
        frm_menu->edt_meno->setText(QStringLiteral("1"));
        SentLog loads(trace);
        frm_menu->sbt_mand_argoClick();
        // A deduction of "1" is subtracted from every ARGO amount in the statement.
        QVERIFY(loads.contains(QStringLiteral("Mandati.Importo-(1) as ImportoPagato")));
        const QStringList all = m_install.orderNumbers();
        QVERIFY(all.size() > 30);
        // The print-mode strip is offered for ARGO as for SISSI/AXIOS.
        QVERIFY(frm_menu->pnl_tiposta->isVisible());
        QVERIFY(frm_menu->lbl_attdis->isVisible());
        QVERIFY(frm_menu->rdb_cumsi->isVisible());

        frm_menu->lbl_attdis->click();
        const QStringList ticked = tickedOrders();
        // The first two orders are ticked; one already ticked as faulty is not clicked, since a
        // click would untick it.
        for (const QString &number : {all.at(0), all.at(1)}) {
            if (!ticked.contains(number))
                clickOrder(number);
        }
        SentLog sent(trace);
        m_prompter->clear();
        frm_menu->bbt_escludi->click();
        QStringList kept = all;
        // Everything ticked is left out, the first two orders among them; what remains must be
        // kept.
        for (const QString &number : tickedOrders() + QStringList{all.at(0), all.at(1)})
            kept.removeAll(number);
        QVERIFY(!kept.isEmpty());
        QVERIFY(!m_install.orderNumbers().contains(all.at(0)));
        QVERIFY(!m_install.orderNumbers().contains(all.at(1)));
        // The orders shown are those kept.
        QCOMPARE(m_install.orderNumbers(), frm_menu->memo_noesc);
        // The clause starts with the first kept order and ends with the last, in ARGO's own column
        // name.
        QVERIFY2(sent.contains(QStringLiteral("AND (\r\n(mandati.NMandato=%1) OR \r\n")
                                   .arg(frm_menu->memo_noesc.first())),
                 qPrintable(sent.sinceMark().left(2000)));
        QVERIFY(sent.contains(QStringLiteral("(mandati.NMandato=%1)) ").arg(frm_menu->memo_noesc.last())));
        QVERIFY(!frm_menu->lbl_escludi->isHidden());

        // The switch off brings back every order of the year.
        frm_menu->lbl_attdis->click();
        QCOMPARE(m_install.orderNumbers(), all);
    }

    // Whatever stops "Conferma cumulo" (a refusal, or the school's record that cannot be read)
    // leaves the generic fields and memo_nocum as they were and nothing to print, also after
    // a slip confirmed before it.
    void cumulationRefusals_data()
    {
        // ticks are the orders ticked, deduction the amount subtracted, reason the reason typed,
        // message the expected warning (empty for an error), and confirmedBefore whether a
        // cumulation was confirmed first.
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("confirmedBefore");
        QTest::newRow("no reason") << QStringList{"21", "22"} << "" << ""
                                   << "Causale non ancora indicata!!" << false;
        QTest::newRow("one order") << QStringList{"21"} << "" << "Mensa"
                                   << "Per effettuare un cumulo bisogna selezionare almeno due mandati!"
                                   << false;
        QTest::newRow("different accounts")
            << QStringList{"21", "25"} << "" << "Mensa"
            << "I conti correnti selezionati non sono tutti uguali... Cumulo non effettuabile!!!"
            << false;
        QTest::newRow("different accounts after a confirmed slip")
            << QStringList{"21", "25"} << "" << "Mensa"
            << "I conti correnti selezionati non sono tutti uguali... Cumulo non effettuabile!!!"
            << true;
        // Only order 24 ticked: the sum is zero and the cumulation is refused as if nothing were
        // ticked.
        QTest::newRow("a sum of zero") << QStringList{"24"} << "" << "Mensa"
                                       << "Nessun mandato selezionato!" << false;
        // Orders 23 and 24 less 1,50 each total -2,55, so their amounts add up to 0,45.
        QTest::newRow("a negative sum")
            << QStringList{"23", "24"} << "1,50" << "Mensa"
            << "Il totale dei mandati selezionati è negativo (-2,55): la somma sottratta supera "
               "gli importi e nessun bollettino può riportarlo. Cumulo non effettuabile!!!"
            << false;
        // An empty message: the school's record cannot be read (an error box).
        QTest::newRow("school record that cannot be read") << QStringList{"21", "22"} << ""
                                                           << "Mensa" << "" << false;
        QTest::newRow("school record that cannot be read, after a confirmed slip")
            << QStringList{"21", "22"} << "" << "Mensa" << "" << true;
    }
    void cumulationRefusals()
    {
        QFETCH(QStringList, ticks);
        QFETCH(QString, deduction);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(bool, confirmedBefore);
        START({});
        // The deduction is set before the list is opened, so the amounts are read with it.
        frm_menu->edt_meno->setText(deduction);
        QVERIFY(m_install.clickList(3));
        // A slip typed on the generic page before the cumulation.
        const QStringList typed{"11223344", "7,50", "Comune di Benevento", "Tassa",
                                "Rossi Mario", "Via Napoli, 3", "82100", "Benevento"};
        QLineEdit *fields[] = {frm_menu->edt_cc,   frm_menu->edt_importo, frm_menu->edt_dest,
                               frm_menu->edt_causale, frm_menu->edt_mitt, frm_menu->edt_via,
                               frm_menu->edt_cap,  frm_menu->edt_citta};
        // Eight fields, set in genericFields' order.
        for (int i = 0; i < 8; ++i)
            fields[i]->setText(typed[i]);
        // Cumulation on: tick boxes show and printing waits for the confirmation.
        QTest::mouseClick(frm_menu->rdb_cumsi, Qt::LeftButton, {},
                          frm_menu->rdb_cumsi->rect().center());
        QVERIFY(frm_menu->rdb_cumsi->isChecked());
        QVERIFY(frm_menu->pnl_cumulo->isVisible());
        QVERIFY(frm_menu->bbt_cumula->isVisible());
        QVERIFY(printButtonsDisabled());
        QVERIFY(anyTickBox());
        QStringList fieldsBefore = typed;
        QStringList keepBefore;
        if (confirmedBefore) {
            // Orders 22 and 23 cumulated first: 35,95, with 21, 24 and 25 left out. Their ticks
            // are then cleared again.
            clickOrder("22");
            clickOrder("23");
            frm_menu->edt_caus_cum->setEditText(QStringLiteral("Trasporto"));
            frm_menu->bbt_cumula->click();
            QVERIFY(printButtonsEnabled());
            fieldsBefore = genericFields();
            QCOMPARE(fieldsBefore.at(1), QStringLiteral("35,95"));
            keepBefore = frm_menu->memo_nocum;
            QCOMPARE(keepBefore, QStringList({"21", "24", "25"}));
            clickOrder("22");
            clickOrder("23");
        }
        for (const QString &number : ticks)
            clickOrder(number);
        QCOMPARE(tickedOrders(), ticks);
        frm_menu->edt_caus_cum->setEditText(reason);
        // With no message expected, the database is closed so the school's record cannot be read.
        if (message.isEmpty())
            dm->db.close();
        m_prompter->clear();
        frm_menu->bbt_cumula->click();
        // Exactly one box, whatever the cause of the refusal.
        QCOMPARE(m_prompter->boxes().size(), 1);
        if (message.isEmpty()) {
            QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Error);
        }
        else {
            QCOMPARE(m_prompter->texts(), QStringList{message});
            QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Warning);
        }
        QVERIFY(printButtonsDisabled());
        QVERIFY(frm_menu->rdb_cumsi->isChecked());
        // The generic fields and the orders left out are those from before the refused
        // confirmation.
        QCOMPARE(genericFields(), fieldsBefore);
        QCOMPARE(frm_menu->memo_nocum, keepBefore);
        // While the cumulation is chosen the user stays on the page; "Singolo" ends it.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_dist);
        // Single ends the cumulation: ticks, marks and reason cleared, prints and total back.
        frm_menu->rdb_cumno->click();
        QVERIFY(!anyTickBox());
        QCOMPARE(m_install.markedOrders(), QStringList());
        QVERIFY(!frm_menu->pnl_cumulo->isVisible());
        QCOMPARE(frm_menu->edt_caus_cum->currentText(), QString());
        QVERIFY(printButtonsEnabled());
        QVERIFY(frm_menu->lbl_tot->isVisible());
    }

    // By keyboard the cumulation is done in the order it is read: the ticked orders, the
    // reason and its buttons, "Conferma cumulo", then the prints.
    void cumulationByTabInReadingOrder()
    {
        START({});
        QVERIFY(m_install.clickList(3));
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        frm_menu->rdb_cumsi->click();
        QVERIFY(frm_menu->pnl_cumulo->isVisible());
        frm_menu->edt_caus_cum->setEditText(QStringLiteral("Contributo mensa"));
        frm_menu->dbg_op->setFocus();
        // Three presses of Tab from the orders grid.
        QStringList reached;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            // The focus may land on an unnamed inner widget, such as a combo's line edit; the
            // first named ancestor is recorded.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentWidget();
            reached << (focused ? focused->objectName() : QString());
        }
        // "Salva causale" shows for a reason not yet in the list; the prints wait for the
        // confirmation, so Tab passes them by until then.
        QCOMPARE(reached, QStringList({"edt_caus_cum", "sbt_agg", "bbt_cumula"}));
    }

    void cumulationFillsTheGenericFields()
    {
        START({});
        QVERIFY(m_install.clickList(3));
        // The cumulation is chosen by the space bar.
        frm_menu->rdb_cumsi->setFocus();
        QTest::keyClick(frm_menu->rdb_cumsi, Qt::Key_Space);
        QVERIFY(frm_menu->rdb_cumsi->isChecked());
        clickOrder("21");
        spaceOnOrder("22");
        clickOrder("23");
        QTest::keyClicks(frm_menu->edt_caus_cum, QStringLiteral("Contributo mensa"));
        m_prompter->clear();
        frm_menu->bbt_cumula->setFocus();
        QTest::keyClick(frm_menu->bbt_cumula, Qt::Key_Space);
        // 21, 22 and 23 together come to 155,95; with 22 and 23 at 35,95, order 21 alone is
        // 120,00.
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Cumulo effettuato correttamente!\rTOTALE CUMULO  === "
                                            "155,95 ===\r\rCLICCARE SU OK E POI STAMPARE IL "
                                            "BOLLETTINO!")});
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Information);
        // The reason gets the numbers of the orders cumulated in brackets.
        const QString reason = QStringLiteral("Contributo mensa (Mandati:21 - 22 - 23)");
        QCOMPARE(frm_menu->edt_caus_cum->currentText(), reason);
        const QString creditor = dm->q_op.valueAt(orderRow("23"), dm->q_op.fieldIndex(QStringLiteral("Creditore"))).toString();
        QVERIFY(!creditor.isEmpty());
        core::EnteRecord school;
        QVERIFY(core::readEnte(*dm, &school));
        dm->t_ente.close();
        // Account, total, creditor of order 23, reason, then the school's name, street, postcode
        // and town from indexes 0, 1, 3 and 2 of its record.
        QCOMPARE(genericFields(),
                 QStringList({"12345678", "155,95", creditor, reason, school[0].value_or(QString()),
                              school[1].value_or(QString()), school[3].value_or(QString()),
                              school[2].value_or(QString())}));
        QVERIFY(!frm_menu->edt_mitt->text().isEmpty());
        // 24 and 25 are the orders not cumulated.
        QCOMPARE(frm_menu->memo_nocum, QStringList({"24", "25"}));
        QVERIFY(printButtonsEnabled());

        // A refused confirmation after it leaves nothing to print.
        clickOrder("25");
        m_prompter->clear();
        frm_menu->bbt_cumula->click();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("I conti correnti selezionati non sono tutti uguali... "
                                            "Cumulo non effettuabile!!!")});
        QVERIFY(printButtonsDisabled());
    }

    void savedReasonsRoundTrip()
    {
        Install install;
        // The file holds è as the one byte \xe8, and the combo shows it as è.
        const QByteArray before = "Mensa\r\nGita a Caserta \xe8 bella\r\n";
        install.reasons = before;
        START(install);
        QVERIFY(m_install.clickList(3));
        frm_menu->rdb_cumsi->click();
        QComboBox *box = frm_menu->edt_caus_cum;
        QCOMPARE(Installation::items(box), QStringList({"Mensa", "Gita a Caserta è bella"}));
        // The save and delete buttons show only for a reason typed or picked.
        QVERIFY(!frm_menu->sbt_agg->isVisible());
        QVERIFY(!frm_menu->sbt_delcaus->isVisible());
        QCOMPARE(frm_menu->sbt_agg->toolTip(), QStringLiteral("Salva causale nell'elenco"));
        QCOMPARE(frm_menu->sbt_delcaus->toolTip(), QStringLiteral("Elimina causale dall'elenco"));

        // A picked reason offers its deletion, a typed one its saving.
        box->setCurrentIndex(1);
        QVERIFY(frm_menu->sbt_delcaus->isVisible());
        QVERIFY(!frm_menu->sbt_agg->isVisible());
        box->lineEdit()->clear();
        box->lineEdit()->insert(QStringLiteral("Quota assicurazione è annuale"));
        // Enter in the box saves nothing and adds nothing to the list.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(Installation::items(box), QStringList({"Mensa", "Gita a Caserta è bella"}));
        QCOMPARE(readAll(m_install.paths().reasonsFile()), before);
        QVERIFY(frm_menu->sbt_agg->isVisible());
        QVERIFY(!frm_menu->sbt_delcaus->isVisible());
        // The saved reason is added at the end of the file, è again one byte.
        frm_menu->sbt_agg->click();
        QVERIFY(!frm_menu->sbt_agg->isVisible());
        const QByteArray saved = before + "Quota assicurazione \xe8 annuale\r\n";
        QCOMPARE(readAll(m_install.paths().reasonsFile()), saved);

        box->setCurrentIndex(0);
        QVERIFY(frm_menu->sbt_delcaus->isVisible());
        // Deleting the first reason rewrites the file without it and empties the box.
        frm_menu->sbt_delcaus->click();
        QCOMPARE(box->currentText(), QString());
        QVERIFY(!frm_menu->sbt_agg->isVisible());
        QVERIFY(!frm_menu->sbt_delcaus->isVisible());
        QCOMPARE(readAll(m_install.paths().reasonsFile()),
                 QByteArray("Gita a Caserta \xe8 bella\r\nQuota assicurazione \xe8 annuale\r\n"));

        // A letter the file cannot hold is refused, and nothing is written.
        m_prompter->clear();
        const QByteArray kept = readAll(m_install.paths().reasonsFile());
        // Ł has no byte in the file's encoding: the box names it and the file is not written.
        box->lineEdit()->insert(QStringLiteral("Gita a Łódź"));
        frm_menu->sbt_agg->click();
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("Ł")),
                 qPrintable(m_prompter->texts().first()));
        QCOMPARE(readAll(m_install.paths().reasonsFile()), kept);
        QCOMPARE(Installation::items(box).size(), 2);

        // What the next start reads.
        QCOMPARE(core::loadReasons(m_install.paths().reasonsFile()).items,
                 QStringList({"Gita a Caserta è bella", "Quota assicurazione è annuale"}));
    }

    // A reasons file far past what an office saves by hand: the first reasons are offered, the
    // user is told, and the file is never written from the part that was read.
    void oversizedReasonsFileIsOfferedInPartAndLeftAlone()
    {
        Install install;
        QByteArray reasons;
        // kMaxReasons plus five lines; "Causale 10000" as the last item offered shows the limit is
        // 10000.
        for (int i = 1; i <= core::kMaxReasons + 5; ++i)
            reasons += "Causale " + QByteArray::number(i) + "\r\n";
        install.reasons = reasons;
        START(install);
        // The start tells, in one box, that the file is too big.
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("troppo grande"))
                     && m_prompter->texts().first().contains(QStringLiteral("10.000")),
                 qPrintable(m_prompter->texts().first()));
        QVERIFY(m_install.clickList(3));
        frm_menu->rdb_cumsi->click();
        QComboBox *box = frm_menu->edt_caus_cum;
        QCOMPARE(box->count(), core::kMaxReasons);
        QCOMPARE(box->itemText(0), QStringLiteral("Causale 1"));
        QCOMPARE(box->itemText(core::kMaxReasons - 1), QStringLiteral("Causale 10000"));

        // Saving or deleting is refused with a word, and the file stays as it was.
        m_prompter->clear();
        box->lineEdit()->clear();
        box->lineEdit()->insert(QStringLiteral("Nuova causale"));
        // Saving and deleting are both refused, each with its box, and the file stays byte for
        // byte.
        frm_menu->sbt_agg->click();
        box->setCurrentIndex(0);
        frm_menu->sbt_delcaus->click();
        QCOMPARE(m_prompter->texts().size(), 2);
        for (const QString &text : m_prompter->texts())
            QVERIFY2(text.startsWith(QStringLiteral("Causali non salvate")), qPrintable(text));
        QCOMPARE(readAll(m_install.paths().reasonsFile()), reasons);
        QCOMPARE(box->count(), core::kMaxReasons);
    }

    void deductionSwitchedOffSubtractsNothing()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        // The switch on, then off after typing 1,50: each click is answered Yes.
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->sbt_meno->click();
        QCOMPARE(frm_menu->sbt_meno->text(), QStringLiteral("Disattiva possibilità di sottrarre Euro"));
        frm_menu->edt_meno->setText(QStringLiteral("1,50"));
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->sbt_meno->click();
        QCOMPARE(frm_menu->sbt_meno->text(), QStringLiteral("Attiva possibilità di sottrarre Euro"));
        // Switching off clears the deduction typed.
        QCOMPARE(frm_menu->edt_meno->text(), QString());
        SentLog sent(pgLog);
        QVERIFY(m_install.clickList(3));
        QVERIFY(sent.contains(sissiOrders(3)));
        // No amount is reduced in the statement.
        QVERIFY(!sent.contains(QStringLiteral("fdc_pag_imp-(")));
    }

    // The deduction switch changes nothing before the first settings are stored, nor when its
    // question is answered No.
    void deductionSwitchThatChangesNothing_data()
    {
        // preferencesStored is false when the preferences file is removed before the click.
        QTest::addColumn<bool>("preferencesStored");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no preference file")
            << false
            << QStringList{QStringLiteral("Effettuare le impostazioni iniziali prima di attivare "
                                          "questa funzione")};
        QTest::newRow("answered No") << true << QStringList{QStringLiteral("Confermi operazione?")};
    }
    void deductionSwitchThatChangesNothing()
    {
        QFETCH(bool, preferencesStored);
        QFETCH(QStringList, messages);
        START({});
        const QString file = m_install.paths().preferencesFile();
        // Without the file the switch asks nothing and only tells that the settings come first.
        if (!preferencesStored)
            QVERIFY(QFile::remove(file));
        const QByteArray before = readAll(file);
        const QString caption = frm_menu->sbt_meno->text();
        QCOMPARE(caption, QStringLiteral("Attiva possibilità di sottrarre Euro"));
        m_prompter->clear();
        m_prompter->queueAnswer(gui::Prompter::Answer::No);
        frm_menu->sbt_meno->click();
        QCOMPARE(m_prompter->texts(), messages);
        // The file is neither made nor changed, and the switch keeps its caption.
        QCOMPARE(QFile::exists(file), preferencesStored);
        QCOMPARE(readAll(file), before);
        QCOMPARE(frm_menu->sbt_meno->text(), caption);
        QVERIFY(!frm_menu->edt_meno->isVisibleTo(frm_menu->p_eledist));
    }

    // --- Pupils --------------------------------------------------------------------------------

    void sissiPupilsTickedAndFiltered()
    {
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        START({});
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        // Pupil mode starts off, with no select-all box.
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QVERIFY(!frm_menu->ckb_alu->isVisible());
        SentLog sent(pgLog);
        frm_menu->btn_alu->setFocus();
        // The space bar switches it on and the register is read.
        QTest::keyClick(frm_menu->btn_alu, Qt::Key_Space);
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Disattiva Alunni"));
        QVERIFY(frm_menu->ckb_alu->isVisible());
        QVERIFY(sent.contains(QStringLiteral(
            "select fs_alu_cogn||' '||fs_alu_nome as Nominativo, tb_usr_comuni.fs_comuni_desc as "
            "Localita, fs_alu_indi as Indirizzo, tb_usr_comuni.fs_comuni_cap as Cap, fs_alu_id as ID "
            "FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON fs_alu_com_id=fs_comuni_id ORDER BY "
            "nominativo")));
        // 180 pupils, the name column 150 wide and the key's 100.
        QCOMPARE(frm_menu->dbg_alu->model()->rowCount(), 180);
        QCOMPARE(frm_menu->dbg_alu->columnWidth(0), 150);
        QCOMPARE(frm_menu->dbg_alu->columnWidth(1), 100);
        QCOMPARE(frm_menu->dbg_alu->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Nominativo"));
        QCOMPARE(tickedPupils(), QStringList());

        // Every tick box is named by its pupil and its tick.
        const int row12 = pupilRow(QStringLiteral("12"));
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(frm_menu->dbg_alu);
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row12, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), pupilAt(row12, "Nominativo") + QStringLiteral(", non spuntato"));
        QVERIFY(cell->state().checkable);

        // Ticked by mouse, by keyboard, by mouse.
        tickPupil(QStringLiteral("12"), false);
        tickPupil(QStringLiteral("15"), true);
        tickPupil(QStringLiteral("40"), false);
        QVERIFY(cell->state().checked);
        // The clause takes the pupils in the grid's order, by name.
        QList<int> rows;
        for (const QString &key : {QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("40")})
            rows << pupilRow(key);
        // The rows are sorted, as the grid is sorted by name, which is the order the clause takes
        // them in.
        std::sort(rows.begin(), rows.end());
        QStringList names, keys;
        for (int row : rows) {
            names << pupilAt(row, "Nominativo");
            keys << pupilAt(row, "ID");
        }

        sent.mark();
        m_prompter->clear();
        // The filter keeps only the ticked pupils.
        frm_menu->btn_filtra_aluClick();
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(frm_menu->nessun_alunno, QString());
        // memo_sql_alu1 holds the clause line by line: "AND (" first, then one term per key.
        QCOMPARE(frm_menu->memo_sql_alu1,
                 QStringList({"AND (", "(fs_alu_id=" + keys[0] + ") OR ",
                              "(fs_alu_id=" + keys[1] + ") OR ", "(fs_alu_id=" + keys[2] + ")) "}));
        // The keys are joined by " OR \r\n" inside "AND (\r\n" and "))", with two spaces before
        // ORDER BY.
        QVERIFY2(sent.contains(QStringLiteral(
                     "select fs_alu_cogn||' '||fs_alu_nome as Nominativo, fs_alu_indi as Indirizzo, "
                     "tb_usr_comuni.fs_comuni_cap as Cap, tb_usr_comuni.fs_comuni_desc as Localita, "
                     "fs_alu_id as ID FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON "
                     "fs_alu_com_id=fs_comuni_id WHERE 1=1 AND (\r\n(fs_alu_id=%1) OR \r\n"
                     "(fs_alu_id=%2) OR \r\n(fs_alu_id=%3))  ORDER BY nominativo")
                                   .arg(keys[0], keys[1], keys[2])),
                 qPrintable(sent.sinceMark().left(2000)));
        QCOMPARE(dm->q_alu.recordCount(), 3);
        QStringList loaded;
        for (int row = 0; row < 3; ++row)
            loaded << pupilAt(row, "Nominativo");
        QCOMPARE(loaded, names);
        // The last pupil loaded is named by its name and key.
        QCOMPARE(frm_menu->lbl_ult_nome->text(), names.last());
        QCOMPARE(frm_menu->lbl_ult_matricola->text(), pupilAt(2, "ID"));
        QCOMPARE(frm_menu->dbg_alu->columnWidth(0), 150);
        // The pupils left stay ticked, so the next print takes them again.
        QCOMPARE(tickedPupils().size(), 3);

        // Leaving the page ends pupil mode; back on it the grid is empty.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QVERIFY(!dm->q_alu.isOpen());
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QCOMPARE(frm_menu->dbg_alu->model()->rowCount(), 0);
        QVERIFY(!frm_menu->ckb_alu->isVisible());
    }

    void selectAllThenNoneAndNothingTicked()
    {
        START({});
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        frm_menu->btn_alu->click();
        const int all = frm_menu->dbg_alu->model()->rowCount();
        QVERIFY(all > 0);
        // The select-all box ticks every pupil and a second click clears them all.
        QTest::mouseClick(frm_menu->ckb_alu, Qt::LeftButton, {}, frm_menu->ckb_alu->rect().center());
        QCOMPARE(tickedPupils().size(), all);
        QTest::mouseClick(frm_menu->ckb_alu, Qt::LeftButton, {}, frm_menu->ckb_alu->rect().center());
        QCOMPARE(tickedPupils(), QStringList());
        m_prompter->clear();
        // Filtering with none ticked is refused, sets nessun_alunno to "S" and keeps the whole
        // register.
        frm_menu->btn_filtra_aluClick();
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Nessun Alunno selezionato!!")});
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Information);
        QCOMPARE(frm_menu->nessun_alunno, QStringLiteral("S"));
        QCOMPARE(dm->q_alu.recordCount(), all);
    }

    // The pupil grid's model under Qt's model checker: the register loaded, pupils ticked by
    // mouse and space bar, all and none, the ticked ones loaded alone, pupil mode ended (the
    // grid empty) and the register loaded again with nothing ticked.
    void pupilModelPassesTheModelChecker()
    {
        START({});
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        // The check starts before the register is read, so the checker sees it loaded.
        core::RowTicks *model = frm_menu->aluModel;
        QAbstractItemModelTester checker(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        frm_menu->btn_alu->click();
        const int all = model->rowCount();
        QVERIFY(all > 0);
        QCOMPARE(all, dm->q_alu.recordCount());

        tickPupil(QStringLiteral("12"), false);
        tickPupil(QStringLiteral("15"), true);
        QCOMPARE(model->tickedRows().size(), 2);
        // Ticking 15 again unticks it, leaving only 12.
        tickPupil(QStringLiteral("15"), false);
        QCOMPARE(model->tickedRows(), QList<int>{pupilRow(QStringLiteral("12"))});
        QTest::mouseClick(frm_menu->ckb_alu, Qt::LeftButton, {}, frm_menu->ckb_alu->rect().center());
        QCOMPARE(model->tickedRows().size(), all);
        QTest::mouseClick(frm_menu->ckb_alu, Qt::LeftButton, {}, frm_menu->ckb_alu->rect().center());
        QCOMPARE(model->tickedRows(), QList<int>());

        for (const char *key : {"12", "15", "40"})
            tickPupil(QLatin1String(key), false);
        m_prompter->clear();
        // After the filter the three pupils kept are all still ticked, rows 0 to 2.
        frm_menu->btn_filtra_aluClick();
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->tickedRows(), QList<int>({0, 1, 2}));

        // Leaving and coming back empties the grid; reading the register again starts with nothing
        // ticked.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->tickedRows(), QList<int>());

        frm_menu->btn_alu->click();
        QCOMPARE(model->rowCount(), all);
        QCOMPARE(model->tickedRows(), QList<int>());
    }

    void argoPupilsWithLettersAndQuotesInTheirKeys()
    {
        REQUIRE_SERVICE(trace, "CORVALLO_TEST_ARGO_PUPIL_TRACE");
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        // The ARGO pupil folder is among the installation's folders; argoPupilsNeedTheirSoftware
        // shows the message given without it.
        install.folders << QStringLiteral("Argo/Alunni");
        START(install);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        SentLog sent(trace);
        frm_menu->btn_alu->click();
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Disattiva Alunni"));
        QVERIFY(dm->db_argo_alu.isOpen());
        QVERIFY(sent.contains(QStringLiteral(
            "select cognome||' '||nome as Nominativo, comuni.comune as Localita, via as Indirizzo, "
            "comuni.Cap, matricola as ID FROM alu_alunni, comuni WHERE comune_residenza=cod_comune "
            "ORDER BY nominativo")));
        // The register holds keys with letters and a quote.
        QVERIFY(pupilRow(QStringLiteral("A7")) >= 0);
        QVERIFY(pupilRow(QStringLiteral("D'A12")) >= 0);
        tickPupil(QStringLiteral("A7"), false);
        tickPupil(QStringLiteral("D'A12"), true);
        QStringList keys = tickedPupils(); // in row order, as the clause takes them
        QCOMPARE(keys.size(), 2);
        sent.mark();
        frm_menu->btn_filtra_aluClick();
        QCOMPARE(m_prompter->texts(), QStringList());
        QStringList quoted;
        for (QString key : keys)
            quoted << QStringLiteral("(matricola='") + key.replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
        QVERIFY2(sent.contains(QStringLiteral("WHERE comune_residenza=cod_comune AND (\r\n%1 OR \r\n%2)  "
                                              "ORDER BY nominativo")
                                   .arg(quoted[0], quoted[1])),
                 qPrintable(sent.sinceMark().left(2000)));
        // Only the two pupils ticked are loaded.
        QCOMPARE(dm->q_alu.recordCount(), 2);
        QStringList found{pupilAt(0, "ID"), pupilAt(1, "ID")};
        found.sort();
        QCOMPARE(found, QStringList({"A7", "D'A12"}));
    }

    void argoPupilsNeedTheirSoftware()
    {
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        START(install);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        m_prompter->clear();
        frm_menu->btn_alu->click();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Non risulta installato il software per la gestione "
                                            "degli alunni ARGO...funzione non attivabile!")});
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QVERIFY(!dm->q_alu.isOpen());

        // Without a connection choice there is no register to read.
        frm_menu->setFieldText(QStringLiteral("cmb_connect"), QString());
        QCOMPARE(frm_menu->cmb_connect->currentText(), QString());
        m_prompter->clear();
        frm_menu->btn_alu->click();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Nessuna interfaccia di connessione definita...funzione "
                                            "non attivabile!")});
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
    }

    // The pupil database cannot be opened: the driver's text, never the password.
    void argoPupilDatabaseThatCannotBeOpened()
    {
        // Same two-process pattern: the child runs the checks with the Alunni source pointing at a
        // file that cannot be opened.
        if (qEnvironmentVariable("CORVALLO_TEST_BROKEN_SOURCE") != QLatin1String("Alunni")) {
            runWithBrokenSource("argoPupilDatabaseThatCannotBeOpened", "Alunni", "Database",
                                "/nonexistent/Alunni.db");
            return;
        }
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        install.folders << QStringLiteral("Argo/Alunni");
        START(install);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        m_prompter->clear();
        frm_menu->btn_alu->click();
        QCOMPARE(m_prompter->texts().size(), 1);
        const QString text = m_prompter->texts().first();
        QVERIFY2(text.startsWith(QStringLiteral(
                     "Il file \"/nonexistent/Alunni.db\" dell'origine dati \"Alunni\" non esiste o "
                     "non si può aprire: indicare il file giusto in SERVIZI con \"Origini dati "
                     "ODBC...\".\r")),
                 qPrintable(text));
        // The SQLite driver's text follows the opening words.
        QVERIFY(text.contains(QStringLiteral("[SQLite]"))); // the driver's own text follows
        // The ARGO password is never in the box.
        QVERIFY(!text.contains(qEnvironmentVariable("CORVALLO_TEST_ARGO_PASSWORD")));
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Warning);
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Attiva Alunni"));
        QVERIFY(!dm->db_argo_alu.isOpen());
    }

    // "Informazioni su Corvallo": the version, the data folder and the libraries' versions as
    // the installed libraries tell them, each read by Tab with its caption; Chiudi closes it.
    void informationWindow()
    {
        START(Install());
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        Tfrm_info *info = frm_menu->infoWindow();
        bool seen = false;
        // seen is set only at the end of checks; a failed check returns from the lambda early, so
        // the QVERIFY after the click reports it.
        const auto checks = [&] {
            QCOMPARE(info->lbl_versione->text(), QStringLiteral("Corvallo ") + core::programVersion());
            QCOMPARE(info->lbl_cartella->text(),
                     QDir::toNativeSeparators(m_install.paths().radice()));
            // The engine's version text begins with LI-V.
            QVERIFY2(info->lbl_firebird->text().startsWith(QStringLiteral("LI-V")),
                     qPrintable(info->lbl_firebird->text()));
            // The ODBC manager's version is four groups of digits, two, two, four and four,
            // separated by points.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}\\.\\d{4}$"))
                         .match(info->lbl_odbc->text())
                         .hasMatch(),
                     qPrintable(info->lbl_odbc->text()));
            QAccessibleInterface *odbc = QAccessible::queryAccessibleInterface(info->lbl_odbc);
            QVERIFY(odbc->text(QAccessible::Name).startsWith(QStringLiteral("Gestore ODBC")));
            QVERIFY(odbc->text(QAccessible::Name).endsWith(info->lbl_odbc->text()));
            QCOMPARE(info->lbl_odbc->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            // The close button has the focus, so Return closes the window.
            QCOMPARE(info->focusWidget(), info->btn_chiudi);
            QTest::keyClick(info->btn_chiudi, Qt::Key_Return);
            seen = true;
        };
        WhenShown check(info, [&] {
            checks();
            info->reject(); // a failed check leaves the window open: the test must go on
        });
        frm_menu->btn_info->click();
        QVERIFY(seen);
        QVERIFY(!info->isVisible());
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_servizi);
    }

    // A backup and its restore through the Servizi page by keyboard: what was changed after the
    // backup comes back, the window shows the institution as restored and goes on working.
    void backupAndRestoreByKeyboard()
    {
        Install install;
        install.reasons = "Gita d'istruzione\r\nTassa\r\n";
        START(install);
        // A folder of generic slips is added, so the backup has more than the database and
        // preference files to hold.
        const core::DataPaths paths = m_install.paths();
        QVERIFY(QDir().mkpath(paths.path(QStringLiteral("Corvallo/Generici"))));
        QVERIFY(writeAll(paths.path(QStringLiteral("Corvallo/Generici/gita.txt")), "ID\r\n123\r\n"));
        // A name an archive cannot hold is named in the message, not silently left out.
        QVERIFY(writeAll(paths.path(QStringLiteral("Corvallo/Generici/gita\\mare.txt")), "ID\r\n"));
        const QByteArray reasons = readAll(paths.reasonsFile());
        const QByteArray preferences = readAll(paths.preferencesFile());
        const QString denom = frm_menu->edt_denom->text();
        QTemporaryDir out;
        // The name has no extension: the backup adds ".zip".
        const QString archive = out.filePath(QStringLiteral("copia scuola"));

        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        m_prompter->clear();
        m_prompter->queueFileName(archive);
        frm_menu->btn_backup->setFocus();
        // The backup by keyboard: one box, which names the file left out.
        QTest::keyClick(frm_menu->btn_backup, Qt::Key_Space);
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().constFirst().startsWith(QStringLiteral("Copia di sicurezza salvata in "))
                     && m_prompter->texts().constFirst().contains(QStringLiteral("\n\nNon salvati: gita\\mare.txt (cartella ")),
                 qPrintable(m_prompter->texts().constFirst()));
        QVERIFY(QFileInfo::exists(archive + QStringLiteral(".zip")));
        QVERIFY(dm->db.isOpen());

        // Changes after the backup.
        QVERIFY(dm->db.execInTransaction(QStringLiteral("update ente set denom = ?"), {QStringLiteral("Altra scuola")}));
        frm_menu->edt_denom->setText(QStringLiteral("Altra scuola"));
        QVERIFY(writeAll(paths.reasonsFile(), "Nuova causale\r\n"));
        QVERIFY(QFile::remove(paths.path(QStringLiteral("Corvallo/Generici/gita.txt"))));

        m_prompter->clear();
        m_prompter->queueFileName(archive + QStringLiteral(".zip"));
        // The restore asks its question, answered Yes, then tells it is done: two boxes.
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->btn_restore->setFocus();
        QTest::keyClick(frm_menu->btn_restore, Qt::Key_Space);
        QCOMPARE(m_prompter->boxes().size(), 2);
        const auto &question = m_prompter->boxes().at(0);
        QCOMPARE(question.kind, gui::Prompter::Kind::Confirmation);
        // The question names the reasons file and the database and ends asking whether to go on.
        QVERIFY2(question.text.contains(QDir::toNativeSeparators(paths.reasonsFile()))
                     && question.text.contains(QDir::toNativeSeparators(paths.databaseFile()))
                     && question.text.endsWith(QStringLiteral("Procedere con il ripristino?")),
                 qPrintable(question.text));
        QVERIFY2(m_prompter->boxes().at(1).text.startsWith(QStringLiteral("Ripristino completato.")),
                 qPrintable(m_prompter->boxes().at(1).text));

        // Reasons, preferences and the removed slip file come back as they were at the backup.
        QCOMPARE(readAll(paths.reasonsFile()), reasons);
        QCOMPARE(readAll(paths.preferencesFile()), preferences);
        QCOMPARE(readAll(paths.path(QStringLiteral("Corvallo/Generici/gita.txt"))), QByteArray("ID\r\n123\r\n"));
        // The window shows the restored name and reasons.
        QCOMPARE(frm_menu->edt_denom->text(), denom);
        QCOMPARE(Installation::items(frm_menu->edt_caus_cum),
                 (QStringList{QStringLiteral("Gita d'istruzione"), QStringLiteral("Tassa")}));
        // Reconnected: the base settings save again.
        m_prompter->clear();
        // The record can be saved again: the connection was opened anew.
        QVERIFY(frm_menu->saveInstitutionRecord());
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    // A restore whose switch cannot go through: the journal cannot be written (nothing changed,
    // the program goes on), or the switch stops after it (the program does not go on with half
    // the data: it closes, and the next start completes the restore).
    void restoreThatCannotSwitch_data()
    {
        // afterJournal false stands for a journal that cannot be written, true for a restore
        // stopped after the journal was written.
        QTest::addColumn<bool>("afterJournal");
        QTest::newRow("journal not written") << false;
        QTest::newRow("stopped after the journal") << true;
    }

    void restoreThatCannotSwitch()
    {
        QFETCH(bool, afterJournal);
        START({});
        const core::DataPaths paths = m_install.paths();
        QTemporaryDir out;
        const QString archive = out.filePath(QStringLiteral("copia.zip"));
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        m_prompter->queueFileName(archive);
        // A backup first, then a change to the reasons file that a completed restore would undo.
        QTest::keyClick(frm_menu->btn_backup, Qt::Key_Space);
        QVERIFY(QFileInfo::exists(archive));
        QVERIFY(writeAll(paths.reasonsFile(), "Nuova causale\r\n"));

        const QString sys = paths.path(QStringLiteral("Corvallo/Sys"));
        // While the question is on screen, the disk changes under the program.
        m_prompter->onMessage = [&](const QString &text) {
            if (!text.startsWith(QStringLiteral("La copia del ")))
                return;
            if (afterJournal) {
                // A file where the folder Sys goes: the preference files cannot be put back.
                QVERIFY(QDir().rename(sys, sys + QStringLiteral(".via")));
                QVERIFY(writeAll(sys, "in mezzo"));
            } else {
                // A folder where the journal goes stands for a full disk.
                QVERIFY(QDir().mkpath(core::backup::journalFile(paths) + QStringLiteral("/x")));
            }
        };
        m_prompter->clear();
        m_prompter->queueFileName(archive);
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        QTest::keyClick(frm_menu->btn_restore, Qt::Key_Space);
        m_prompter->onMessage = {};
        QCOMPARE(m_prompter->boxes().size(), 2);
        const QString said = m_prompter->boxes().at(1).text;
        // Either way the second box is an error.
        QCOMPARE(m_prompter->boxes().at(1).kind, gui::Prompter::Kind::Error);
        if (!afterJournal) {
            QVERIFY2(said.startsWith(QStringLiteral("Ripristino non eseguito: "))
                         && said.endsWith(QStringLiteral(". Nessun dato è stato cambiato.")),
                     qPrintable(said));
            // Nothing was changed: no staging folder stays, and the reasons file keeps the change
            // made after the backup.
            QVERIFY(!QFileInfo::exists(core::backup::stagingFolder(paths)));
            QCOMPARE(readAll(paths.reasonsFile()), QByteArray("Nuova causale\r\n"));
            // The program goes on with its data.
            QVERIFY(dm->db.isOpen());
            QVERIFY(frm_menu->isEnabled());
            // The folder that stood for the journal is removed before returning.
            QVERIFY(QDir(core::backup::journalFile(paths)).removeRecursively());
            return;
        }
        QVERIFY2(said.startsWith(QStringLiteral("Ripristino interrotto: "))
                     && said.endsWith(QStringLiteral("Il ripristino verrà completato al prossimo avvio "
                                                     "del programma, che ora si chiude.")),
                 qPrintable(said));
        // The program closes and its database connection is not used again.
        QVERIFY(!dm->db.isOpen());
        QVERIFY(!frm_menu->isEnabled());
        QVERIFY(!frm_menu->isVisible());
        // The next start completes it.
        QVERIFY(QFile::remove(sys));
        QVERIFY(QDir().rename(sys + QStringLiteral(".via"), sys));
        QString error;
        QCOMPARE(core::backup::finishInterruptedRestore(paths, &error), core::backup::Pending::Completed);
        QVERIFY(readAll(paths.reasonsFile()) != QByteArray("Nuova causale\r\n"));
    }

    // A new user with the drivers installed and no data source: "Origini dati ODBC..." shows the
    // four sources undefined; SISSI defined there by keyboard connects with the stored
    // credentials; a wrong server is named; then the interface connects and the lists load.
    void odbcSourcesWindow()
    {
        // This process writes its own driver list and starts a child on it; the child runs the
        // checks.
        if (qEnvironmentVariableIsEmpty("CORVALLO_TEST_OWN_SOURCES")) {
            REQUIRE_SERVICE(odbc, "ODBCSYSINI");
            QTemporaryDir own;
            QVERIFY(own.isValid());
            // The drivers the system registered, as Debian lists them (the ANSI PostgreSQL
            // driver first, SQLite 2 without its library), and no data source at all.
            QVERIFY(writeAll(own.path() + QStringLiteral("/odbcinst.ini"),
                             "[PostgreSQL ANSI]\nDriver=psqlodbca.so\n\n"
                             "[SQLite]\nDriver=libsqliteodbc-non-installato.so\n\n"
                                 + readAll(odbc + QStringLiteral("/odbcinst.ini"))));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ODBCSYSINI"), own.path());
            // The child's own data sources go to this user file, which is read back afterwards.
            env.insert(QStringLiteral("ODBCINI"), own.path() + QStringLiteral("/utente.odbc.ini"));
            env.insert(QStringLiteral("CORVALLO_TEST_OWN_SOURCES"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("odbcSourcesWindow")});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.constData());
            QVERIFY2(output.contains("PASS   : TestMainWindow::odbcSourcesWindow()"), output.constData());
            // The child saved SISSI in the user file, with the server it was given.
            const QByteArray written = readAll(own.path() + QStringLiteral("/utente.odbc.ini"));
            QVERIFY2(written.contains("[SISSI]") && written.contains("Servername=127.0.0.1"),
                     written.constData());
            return;
        }
        const QString port = qEnvironmentVariable("CORVALLO_TEST_PG_PORT");
        Install install;
        // No interface is set, so nothing connects before the source is defined.
        install.interfaccia.clear(); // nothing connects before the source is defined
        START(install);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_servizi);
        QCOMPARE(frm_menu->btn_odbc->text().trimmed(), QStringLiteral("Origini dati ODBC..."));
        Tfrm_odbc *w = frm_menu->odbcWindow();
        // typeInto empties the field by selecting all and Delete, then types the text as a user
        // would.
        const auto typeInto = [](QLineEdit *edit, const QString &text) {
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        };
        bool seen = false;
        const auto checks = [&] {
            QCOMPARE(w->windowTitle(), QStringLiteral("Origini dati ODBC"));
            QTableWidget *table = w->tbl_origini;
            // Four sources, none of them defined.
            QCOMPARE(table->rowCount(), 4);
            QStringList headers;
            for (int c = 0; c < table->columnCount(); ++c)
                headers << table->horizontalHeaderItem(c)->text();
            QCOMPARE(headers, (QStringList{"Origine dati", "Definita", "Driver", "Destinazione",
                                           "Driver installato"}));
            for (int row = 0; row < 4; ++row)
                QCOMPARE(table->item(row, 1)->text(), QStringLiteral("non definita"));
            QCOMPARE(table->item(0, 0)->text(), QStringLiteral("SISSI"));
            // The cell's accessible text starts with its column's header.
            QCOMPARE(table->item(1, 1)->data(Qt::AccessibleTextRole).toString(),
                     QStringLiteral("Definita: non definita"));

            // Only the drivers whose library is there are offered.
            QStringList drivers;
            for (int i = 0; i < w->cmb_driver->count(); ++i)
                drivers << w->cmb_driver->itemText(i);
            // The SQLite entry whose library is missing is not offered.
            QCOMPARE(drivers, (QStringList{"PostgreSQL ANSI", "PostgreSQL Unicode", "SQLite3"}));
            // SISSI is chosen, with the Unicode PostgreSQL driver and its fields.
            QCOMPARE(w->cmb_origine->currentText(), QStringLiteral("SISSI"));
            QCOMPARE(w->cmb_driver->currentText(), QStringLiteral("PostgreSQL Unicode"));
            QVERIFY(w->edt_server->isVisibleTo(w));
            QVERIFY(!w->edt_file->isVisibleTo(w));
            QAccessibleInterface *server = QAccessible::queryAccessibleInterface(w->edt_server);
            QCOMPARE(server->text(QAccessible::Name), QStringLiteral("Server:"));
            typeInto(w->edt_server, QStringLiteral("127.0.0.1"));
            typeInto(w->edt_porta, port);
            typeInto(w->edt_database, QStringLiteral("sissi"));
            m_prompter->clear();
            w->btn_prova->setFocus(Qt::TabFocusReason);
            // The test connection reports the orders of a year.
            QTest::keyClick(w->btn_prova, Qt::Key_Space);
            QCOMPARE(m_prompter->boxes().size(), 1);
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Information);
            QVERIFY2(QRegularExpression(QStringLiteral("^Connessione a \"SISSI\" riuscita: \\d+ "
                                                       "mandati dell'anno \\d{4}\\.$"))
                         .match(m_prompter->texts().at(0))
                         .hasMatch(),
                     qPrintable(m_prompter->texts().at(0)));
            // The row of SISSI now shows it defined for this user, with its driver and
            // destination.
            QCOMPARE(table->item(0, 1)->text(), QStringLiteral("per questo utente"));
            QCOMPARE(table->item(0, 2)->text(), QStringLiteral("PostgreSQL Unicode"));
            QCOMPARE(table->item(0, 3)->text(),
                     QStringLiteral("server 127.0.0.1, porta %1, database sissi").arg(port));
            QCOMPARE(table->item(0, 4)->text(), QStringLiteral("sì"));

            // A server where nothing listens is named in the message.
            typeInto(w->edt_server, QStringLiteral("127.0.0.2"));
            m_prompter->clear();
            QTest::keyClick(w->btn_prova, Qt::Key_Space);
            QCOMPARE(m_prompter->boxes().size(), 1);
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Warning);
            const QString failed = m_prompter->texts().at(0);
            QVERIFY2(failed.startsWith(QStringLiteral("Il server \"127.0.0.2\" (porta %1) "
                                                      "dell'origine dati \"SISSI\" non risponde")
                                           .arg(port)),
                     qPrintable(failed));
            QVERIFY(!failed.contains(Installation::sissiPassword()));

            // Right again, saved with "Salva".
            typeInto(w->edt_server, QStringLiteral("127.0.0.1"));
            m_prompter->clear();
            QTest::mouseClick(w->btn_salva, Qt::LeftButton);
            QCOMPARE(m_prompter->texts(),
                     QStringList{QStringLiteral("Origine dati \"SISSI\" salvata per questo utente.")});

            // An ARGO source asks for a file, with the SQLite driver.
            w->cmb_origine->setFocus(Qt::TabFocusReason);
            // Two steps down the sources select Bilancio, the third row.
            QTest::keyClick(w->cmb_origine, Qt::Key_Down);
            QTest::keyClick(w->cmb_origine, Qt::Key_Down);
            QCOMPARE(w->cmb_origine->currentText(), QStringLiteral("Bilancio"));
            QCOMPARE(w->tbl_origini->currentRow(), 2);
            // An ARGO source uses SQLite3 and asks for a file with a browse button instead of a
            // server.
            QCOMPARE(w->cmb_driver->currentText(), QStringLiteral("SQLite3"));
            QVERIFY(w->edt_file->isVisibleTo(w));
            QVERIFY(w->btn_sfoglia->isVisibleTo(w));
            QVERIFY(!w->edt_server->isVisibleTo(w));
            seen = true;
            QTest::keyClick(w->btn_chiudi, Qt::Key_Space);
        };
        WhenShown check(w, [&] {
            checks();
            w->reject(); // a failed check leaves the window open: the test must go on
        });
        frm_menu->btn_odbc->click();
        QVERIFY(seen);
        QVERIFY(!w->isVisible());

        // The interface now connects to the source just defined, and the lists load.
        m_prompter->clear();
        // The interface is chosen and connected to the source just defined, then the lists are
        // read.
        frm_menu->cmb_connect->setCurrentText(QStringLiteral("Sissi/Axios"));
        frm_menu->cmb_connectClick();
        QCOMPARE(m_prompter->texts(), QStringList());
        QVERIFY(dm->db_sissi.isOpen());
        QCOMPARE(dm->db_sissi.dataSource(), QStringLiteral("SISSI"));
        QVERIFY(frm_menu->cmb_conto->count() > 0);
        frm_menu->cmb_conto->setCurrentIndex(0);
        frm_menu->bbt_filtriClick();
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
    }
};

// The same executable is started again by runWithBrokenSource and odbcSourcesWindow with one test
// function's name as its argument.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
