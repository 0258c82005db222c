// What a screen reader is told: the interfaces and events of assistive technology, read
// in-process as the platform bridge reads them (QAccessible), on the program's own windows over
// the stand-ins.
#include "core/tickmodel.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "gui/TEditTyped.h"
#include "gui/accessibility.h"
#include "gui/widgets.h"
#include "tests/support/installation.h"
#include "tests/support/windowfixtures.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"

#include <QAccessible>
#include <QDate>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// The line a reader builds of a field from its runs of text attributes, as Orca does: run after
// run from the start, each from its start to its end.
QString lineFromRuns(QAccessibleTextInterface *text)
{
    QString line;
    int offset = 0;
    const int count = text->characterCount();
    while (offset < count) {
        int start = 0;
        int end = 0;
        text->attributes(offset, &start, &end);
        line += text->text(start, end);
        if (end <= offset)
            ++offset; // an empty run: the reader moves on by one character, losing nothing more
        else
            offset = end;
    }
    return line;
}

} // namespace

class TestScreenReader : public QObject, private InstalledProgramFixture
{
    Q_OBJECT
private:

private slots:
    void init()
    {
        openProgram();
    }

    void cleanup()
    {
        closeProgram();
    }

    // A field's value is read whole from its runs of text, and a password is never handed out.
    void fieldsAreReadWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("read");
        QTest::newRow("margin") << "108" << false << "108";
        QTest::newRow("postcode") << "82019" << false << "82019";
        QTest::newRow("street") << "Via Roma, 12" << false << "Via Roma, 12";
        QTest::newRow("one letter") << "B" << false << "B";
        QTest::newRow("accents") << "Cefalù è" << false << "Cefalù è";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("password") << "segreta" << true << "";
    }
    void fieldsAreReadWhole()
    {
        QFETCH(QString, value);
        QFETCH(bool, password);
        QFETCH(QString, read);
        gui::installAccessibility();
        QLineEdit field;
        field.setText(value);
        if (password)
            field.setEchoMode(QLineEdit::Password);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&field);
        QVERIFY(iface);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), value.size());
        QCOMPARE(lineFromRuns(text), read);
        QCOMPARE(iface->state().passwordEdit, password);
        // Tab into a field selects its text: the selection is the whole value (none is told of a
        // password, whose text is not handed out).
        field.selectAll();
        QCOMPARE(text->selectionCount(), read.isEmpty() ? 0 : 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, read.size());
        QCOMPARE(text->text(start, end), read);
    }

    // Captions padded with dots to the width of their column are said without the dots.
    void spokenCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("account") << "N° C/C......." << "N° C/C";
        QTest::newRow("amount") << "Importo......" << "Importo";
        QTest::newRow("town") << "Località......" << "Località";
        QTest::newRow("dots inside") << "N° C/C....... testo" << "N° C/C testo";
        QTest::newRow("no dots") << "Intestato a" << "Intestato a";
        QTest::newRow("trailing blanks") << "Procedi " << "Procedi";
        QTest::newRow("one dot stays") << "Sez. A" << "Sez. A";
        QTest::newRow("initials stay") << "G. D'Annunzio" << "G. D'Annunzio";
    }
    void spokenCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, spoken);
        QCOMPARE(gui::spokenCaption(caption), spoken);
    }

    // On screen the captions keep their dots; the labels and the fields they name are said
    // without them, and the day buttons name their date after a comma.
    void namesWithoutPadding()
    {
        START(Install());
        const QList<QLabel *> labels = frm_menu->findChildren<QLabel *>();
        int padded = 0;
        for (QLabel *label : labels) {
            if (!label->buddy() || !label->text().contains(QLatin1String("..")))
                continue;
            ++padded;
            const QString spoken = gui::spokenCaption(label->text());
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), spoken);
            QCOMPARE(QAccessible::queryAccessibleInterface(label->buddy())->text(QAccessible::Name),
                     spoken);
        }
        QVERIFY2(padded >= 5, "the generic page's padded captions were not found");
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_menu->edt_cc)->text(QAccessible::Name),
                 QStringLiteral("N° C/C"));
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_menu->SpinButton1Up)->text(QAccessible::Name),
                 QStringLiteral("Giorno successivo, da data"));
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_menu->SpinButton2Down)->text(QAccessible::Name),
                 QStringLiteral("Giorno precedente, a data"));
    }

    // A date field entered by Tab selects its whole date, as the other fields do (and so tells a
    // screen reader it has the focus before moving its cursor); typed digits replace the date.
    void dateFieldsEnteredByTab()
    {
        START(Install());
        frm_menu->activateWindow();
        for (QLineEdit *date : {frm_menu->mke_dadata, frm_menu->mke_adata}) {
            const QString before = date->text();
            QVERIFY(!before.trimmed().isEmpty());
            date->setFocus(Qt::TabFocusReason);
            QCOMPARE(date->selectedText(), before);
            QTest::keyClicks(date, QStringLiteral("02032026"));
            QCOMPARE(date->text(), QStringLiteral("02/03/2026"));
            frm_menu->sbt_tutto_anno->setFocus(Qt::TabFocusReason);
            date->setFocus(Qt::BacktabFocusReason);
            QCOMPARE(date->selectedText(), QStringLiteral("02/03/2026"));
        }
    }

    // Tab reaches each total, and a screen reader hears its caption and amount there.
    void totalsAreReachedByTab()
    {
        START(Install());
        QVERIFY(m_install.clickList(3));
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        for (QLabel *total : {frm_menu->lbl_tot, frm_menu->lbl_tot_dist}) {
            // Each on its page of lists: the orders of the list first, then the lists.
            if (total == frm_menu->lbl_tot_dist) {
                frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_eledist);
                frm_menu->dbg_dist->setFocus(Qt::TabFocusReason);
            }
            QVERIFY(total->isVisible());
            QWidget *start = QApplication::focusWidget();
            QVERIFY(start);
            bool reached = false;
            for (int i = 0; i < 60 && !reached; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached = QApplication::focusWidget() == total;
            }
            QVERIFY2(reached, qPrintable(total->objectName()));
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(total);
            QVERIFY(iface->state().focused);
            QVERIFY(iface->text(QAccessible::Name).endsWith(total->text()));
        }
    }

    // A pupil's tick is in its cell's state and in its name, so reading the row says it; Space
    // ticks the row under the cursor and brings the cursor to its tick.
    void ticksAreHeard()
    {
        START(Install());
        frm_menu->btn_alu->click();
        QVERIFY(frm_menu->aluModel->rowCount() > 2);
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(frm_menu->dbg_alu);
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        const QString pupil = frm_menu->aluModel->index(1, 0).data().toString();
        QVERIFY(!pupil.isEmpty());
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), pupil + QStringLiteral(", non spuntato"));
        QVERIFY(table->cellAt(1, 0)->state().checkable);
        QVERIFY(!table->cellAt(1, 0)->state().checked);

        // The cursor stands on another column of the row: Space brings it to the tick.
        frm_menu->dbg_alu->setFocus(Qt::TabFocusReason);
        frm_menu->dbg_alu->setCurrentIndex(frm_menu->aluModel->index(1, 2));
        QTest::keyClick(frm_menu->dbg_alu, Qt::Key_Space);
        QVERIFY(frm_menu->aluModel->isTicked(1));
        QCOMPARE(frm_menu->dbg_alu->currentIndex(), frm_menu->aluModel->index(1, 0));
        const QString ticked = pupil + QStringLiteral(", spuntato");
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), ticked);
        QVERIFY(table->cellAt(1, 0)->state().checked);

        // Space again unticks it. (What the reader is then sent, the platform's bridge alone
        // carries: scripts/screen-reader hears "…, spuntato" and "…, non spuntato".)
        QTest::keyClick(frm_menu->dbg_alu, Qt::Key_Space);
        QVERIFY(!frm_menu->aluModel->isTicked(1));
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), pupil + QStringLiteral(", non spuntato"));
    }

    // Ctrl+Tab changes the page from anywhere in it, and the focus goes to the page's tab, which
    // names it; Ctrl+Shift+Tab comes back.
    void pageChangesAreSaid()
    {
        START(Install());
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        // In the lists grid, inside the inner tab control of the lists.
        frm_menu->dbg_dist->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frm_menu->dbg_dist, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_alunni);
        QCOMPARE(QApplication::focusWidget(), frm_menu->pgc_tiposta->tabBar());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_eledist);
        // The orders page, whose tab is hidden while no list is chosen, is stepped over.
        QVERIFY(!frm_menu->pgc_tiposta->isTabVisible(frm_menu->pgc_tiposta->indexOf(frm_menu->p_dist)));
    }

    // Landing on the base settings hides the tabs of the lists: the base tab, which then has the
    // focus, tells it in its description, which a reader speaks with the tab; once the lists are
    // loaded again it tells nothing more.
    void hiddenTabsAreSaid()
    {
        START(Install());
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        QTabWidget *pages = frm_menu->pgc_tiposta;
        QCOMPARE(pages->currentWidget(), frm_menu->p_eledist);
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(pages->tabBar());
        const int base = pages->indexOf(frm_menu->p_base);
        QCOMPARE(bar->child(base)->text(QAccessible::Description), QString());

        pages->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pages->tabBar(), Qt::Key_Left);
        QCOMPARE(pages->currentWidget(), frm_menu->p_base);
        QVERIFY(!pages->isTabVisible(pages->indexOf(frm_menu->p_eledist)));
        QCOMPARE(bar->child(base)->text(QAccessible::Description),
                 QStringLiteral("Schede \"Elenco distinte\" e \"Dazeroziza ordinari\" nascoste: "
                                "tornano con \"Salva dati e Visualizza Distinte/Mandati\"."));
        QVERIFY(bar->child(base)->state().focused);

        frm_menu->bbt_filtri->click();
        QVERIFY(pages->isTabVisible(pages->indexOf(frm_menu->p_eledist)));
        QCOMPARE(bar->child(base)->text(QAccessible::Description), QString());
    }

    // What a button changes by the keyboard is said where the focus goes: "Tutto l'anno" to the
    // first date it set, "Attiva Alunni" to the register it read; "Disattiva Alunni" keeps the
    // focus on the button, named anew.
    void changesByButtonsAreSaid()
    {
        START(Install());
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
        frm_menu->showPage(frm_menu->p_base);
        frm_menu->mke_dadata->setText(QStringLiteral("15/03/2026"));
        frm_menu->sbt_tutto_anno->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frm_menu->sbt_tutto_anno, Qt::Key_Space);
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(QApplication::focusWidget(), frm_menu->mke_dadata);
        QCOMPARE(frm_menu->mke_dadata->selectedText(), QStringLiteral("01/01/") + year);
        QCOMPARE(frm_menu->mke_adata->text(), QStringLiteral("31/12/") + year);

        frm_menu->showPage(frm_menu->p_alunni);
        frm_menu->btn_alu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frm_menu->btn_alu, Qt::Key_Space);
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Disattiva Alunni"));
        QCOMPARE(QApplication::focusWidget(), frm_menu->dbg_alu);
        frm_menu->btn_alu->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(frm_menu->btn_alu, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), frm_menu->btn_alu);
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_menu->btn_alu)->text(QAccessible::Name),
                 QStringLiteral("Attiva Alunni"));
    }

    // The main window is the application's window (a frame), not a dialogue.
    void mainWindowIsAFrame()
    {
        START(Install());
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(frm_menu);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Stampe Dazeroziza"));
        // The windows that ask something stay dialogues.
        QCOMPARE(QAccessible::queryAccessibleInterface(frm_avvio)->role(), QAccessible::Dialog);
    }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
