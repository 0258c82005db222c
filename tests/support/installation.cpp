/*
 * Sets the program up on a temporary data root and inspects it the way a user would see it.
 * ProgramObjects creates the program's global windows and data module in the program's order and
 * deletes them together. Installation::start prepares folders, the local database with one ente
 * row, the connection, preferences and reasons files, then runs the start-up action and shows the
 * main window, which connects and loads. The query helpers then read dm's datasets and frm_menu's
 * grids, while sissiSum opens a connection of its own. SentLog keeps a byte offset into a data
 * source's log, so a test reads only what was sent after that point.
 */
#include "tests/support/installation.h"

#include "core/Fdm.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "core/startup.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/Fstampe2.h"
#include "gui/accessibility.h"
#include "orders/accounting.h"
#include "tests/support/fbdatabase.h"
#include "tests/support/files.h"
#include "tests/support/services.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest>

ProgramObjects::ProgramObjects()
{
    // Resetting the print request keeps one test's print settings out of the next test.
    printRequest() = PrintRequest();
    // Qt's own texts in Italian, as the program has them.
    core::installItalianQtTranslations();
    // What screen readers are told, as the program tells them.
    gui::installAccessibility();
    frm_avvio = new Tfrm_avvio;
    dm = new Tdm;
    frm_menu = new Tfrm_menu;
    // frm_stampe is parented to frm_menu, so frm_menu must be created first.
    frm_stampe = new Tfrm_stampe(frm_menu);
    frm_stampe2 = new Tfrm_stampe2;
}

ProgramObjects::~ProgramObjects()
{
    deleteProgramObjects();
}

const QString kPostalMode = QStringLiteral("[3] versamento su c/c postale");

void SentLog::mark()
{
    // The mark is the log's current size; a log that does not exist yet gives 0, so everything
    // written to it later counts.
    m_offset = QFileInfo(m_path).size();
}

QString SentLog::sinceMark() const
{
    // Only the bytes written after the mark are read; an unreadable log gives an empty text.
    return QString::fromUtf8(readAll(m_path).mid(m_offset));
}

bool SentLog::contains(const QString &statement) const
{
    // Removing the tabs makes a multi-line statement match as written, e.g. "select a\n\tfrom b"
    // becomes "select a\nfrom b".
    return sinceMark().replace(QStringLiteral("\n\t"), QStringLiteral("\n")).contains(statement);
}

QString Installation::sissiUser()
{
    return serviceSetting("CORVALLO_TEST_SISSI_USER");
}

QString Installation::sissiPassword()
{
    return serviceSetting("CORVALLO_TEST_SISSI_PASSWORD");
}

bool Installation::start(const Install &install)
{
    const QString argoUser = serviceSetting("CORVALLO_TEST_ARGO_USER");
    const QString argoPassword = serviceSetting("CORVALLO_TEST_ARGO_PASSWORD");
    // An empty user name means the test services were not set up, so nothing is prepared.
    if (sissiUser().isEmpty() || argoUser.isEmpty()) {
        m_error = QStringLiteral("the accounting stand-ins are not running: run the tests "
                                 "through scripts/test (or eval \"$(scripts/services start)\")");
        return false;
    }
    // Each start gets a new temporary directory; the previous one is released with its unique_ptr.
    m_root = std::make_unique<QTemporaryDir>();
    if (!m_root->isValid() || !QDir().mkpath(root() + QStringLiteral("Corvallo/Sys"))
        || !QDir().mkpath(root() + QStringLiteral("Corvallo/Database"))) {
        m_error = QStringLiteral("cannot make the data root");
        return false;
    }
    // Failures to make the extra folders are not reported.
    for (const QString &folder : install.folders)
        QDir().mkpath(root() + folder);
    auto quoted = [](const QString &text) {
        return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''"))
               + QLatin1Char('\'');
    };
    // The fixed institution values contain apostrophes, which quoted doubles; their order follows
    // the column list below.
    QStringList values = {quoted(QStringLiteral("Istituto Comprensivo \"G. D'Annunzio\"")),
                          quoted(QStringLiteral("Via Roma, 1")),
                          quoted(QStringLiteral("Sant'Agata de' Goti")),
                          quoted(QStringLiteral("82019")), quoted(QStringLiteral("BN")),
                          quoted(QStringLiteral("80001230621")),
                          quoted(QStringLiteral("BNIC85200V"))};
    QString columns = QStringLiteral("denom, indir, comune, cap, pr, cf, cm, interfaccia");
    values << quoted(install.interfaccia);
    if (install.credentials) {
        columns += QStringLiteral(", user_sissi, pw_sissi, user_argo, pw_argo");
        // An empty install.sissiPassword means the correct password from the service settings is
        // used.
        values << quoted(sissiUser())
               << quoted(install.sissiPassword.isEmpty() ? sissiPassword() : install.sissiPassword)
               << quoted(argoUser) << quoted(argoPassword);
    }
    m_error = createLocalDatabase(paths().databaseFile(),
                                  {{columns, values.join(QStringLiteral(", "))}});
    if (!m_error.isEmpty())
        return false;
    if (!install.localSql.isEmpty()) {
        bool ok = false;
        const QString output = runIsql(paths().databaseFile(), install.localSql, &ok);
        if (!ok) {
            m_error = output;
            return false;
        }
    }
    // The connection file holds the database path followed by CR LF.
    if (!writeAll(paths().connectionFile(), paths().databaseFile().toUtf8() + "\r\n")) {
        m_error = QStringLiteral("cannot write the connection file");
        return false;
    }
    // An empty preferences list writes no file; otherwise the lines are padded by
    // core::padPreferences before they are written.
    if (!install.preferences.isEmpty()
        && !core::writeLines(paths().preferencesFile(), core::padPreferences(install.preferences),
                             &m_error))
        return false;
    // A null byte array means no Causali.txt; an empty but non-null one writes an empty file.
    if (!install.reasons.isNull() && !writeAll(paths().reasonsFile(), install.reasons)) {
        m_error = QStringLiteral("cannot write Causali.txt");
        return false;
    }
    frm_avvio->setDataRoot(root());
    if (!frm_avvio->prepareStart()) {
        m_error = QStringLiteral("the start-up action failed");
        return false;
    }
    frm_menu->show();
    // Success waits until the main window is exposed, since its show operation connects and loads.
    if (!QTest::qWaitForWindowExposed(frm_menu)) {
        m_error = QStringLiteral("the main window was not shown");
        return false;
    }
    return true;
}

int Installation::listRow(int number) const
{
    // Linear search that returns the first matching row; a value that is not a number reads as 0.
    const int column = dm->q_dist.fieldIndex(QStringLiteral("NumeroDistinta"));
    for (int row = 0; row < dm->q_dist.recordCount(); ++row) {
        if (dm->q_dist.valueAt(row, column).toInt() == number)
            return row;
    }
    return -1;
}

bool Installation::clickList(int number)
{
    const int row = listRow(number);
    if (row < 0)
        return false;
    QTableView *grid = frm_menu->dbg_dist;
    // The row is scrolled into view first because visualRect gives an invalid rectangle for a cell
    // that is not shown.
    grid->scrollTo(grid->model()->index(row, 1));
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    if (!cell.isValid())
        return false;
    // visualRect is in viewport coordinates, so the click goes to the viewport at the cell's
    // centre.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    return true;
}

QStringList Installation::orderNumbers() const
{
    QStringList numbers;
    const int column = dm->q_op.fieldIndex(QStringLiteral("NumeroMandato"));
    for (int row = 0; row < dm->q_op.recordCount(); ++row)
        numbers << dm->q_op.valueAt(row, column).toString();
    return numbers;
}

QStringList Installation::markedOrders() const
{
    QList<int> rows;
    for (const QModelIndex &index : frm_menu->dbg_op->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows comes in selection order; sorting puts the numbers in dataset order.
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    const int column = dm->q_op.fieldIndex(QStringLiteral("NumeroMandato"));
    for (int row : rows)
        numbers << dm->q_op.valueAt(row, column).toString();
    return numbers;
}

QStringList Installation::items(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

QString Installation::sissiSum(const QString &where) const
{
    // A separate named connection keeps this query apart from the program's own connection and
    // from its statement log checks.
    data::Connection connection(QStringLiteral("test-sum"));
    if (!connection.openOdbc(orders::connectionString(orders::sissiConnectionPrefix(), sissiUser(),
                                                      sissiPassword())))
        return QStringLiteral("connection failed: ") + connection.lastError();
    data::Dataset sum(&connection,
                      QStringLiteral("select sum(fdc_pag_imp) as s from sissi.tb_cnt_ord_pag where ")
                          + where);
    if (!sum.open())
        return sum.lastError();
    // A sum over no rows is null, and value_or(-1) formats it as -1 cents.
    const QString text = orders::formatCents(sum.asCents(QStringLiteral("s")).value_or(-1));
    sum.close();
    return text;
}
