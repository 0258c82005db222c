// The print road in-process: the main window on a prepared installation, the print-settings
// window opened for each layout, the print job in its three modes with the printer replaced by
// a PDF file, and the PDF read back; options and margins stored and proposed again.
#include "core/Fdm.h"
#include "core/preffiles.h"
#include "core/printrequest.h"
#include "core/startup.h"
#include "core/tickmodel.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/Fstampe2.h"
#include "gui/TEditTyped.h"
#include "gui/progresswindow.h"
#include "orders/ordersmodel.h"
#include "printing/printjob.h"
#include "tests/support/captions.h"
#include "tests/support/contrast.h"
#include "tests/support/files.h"
#include "tests/support/installation.h"
#include "tests/support/windowfixtures.h"
#include "tests/support/pdftext.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"
#include "tests/support/whenshown.h"

#include <QAccessible>
#include <QLocale>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

// The question asked before a print in which texts would be cut.
const QString kCutTexts = QStringLiteral("Alcuni testi non entrano nel bollettino");

// Counts the paint events of a widget and its children.
class PaintCount : public QObject
{
public:
    PaintCount(QWidget *widget, int *count) : m_count(count)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_count;
        return false;
    }

private:
    int *m_count;
};

class TestPrintJob : public QObject, private InstalledProgramFixture
{
    Q_OBJECT
private:
    QTemporaryDir m_out;
    int m_serial = 0;

    QString pdfPath() const { return m_out.filePath(QStringLiteral("printed-%1.pdf").arg(m_serial)); }

    // Opens the print-settings window with a button of the main window; `inside` runs in the
    // window, then its print button is pressed (unless `press` is false), and the window is
    // closed if it is still open. Returns what the window showed.
    void openAndPrint(QPushButton *button, const std::function<void()> &inside = {},
                      bool press = true)
    {
        ++m_serial;
        m_prompter->setPrinterOutput(pdfPath());
        bool opened = false;
        // The pupil filter turns the event loop before the window opens.
        WhenShown settings(frm_stampe, [&] {
            opened = frm_stampe->isVisible();
            if (inside)
                inside();
            if (press) {
                QPushButton *print = frm_stampe->sbt_mandati->isVisible() ? frm_stampe->sbt_mandati
                                                                          : frm_stampe->sbt_alunni;
                print->click();
            }
            if (frm_stampe->isVisible())
                frm_stampe->reject();
        });
        button->click();
        QVERIFY(opened);
        QVERIFY(!frm_stampe->isVisible());
    }

    // Lines 2 to 9 of filid.orp as a fresh installation would have them after a direct print.
    static QStringList preferences(const QString &mode = QStringLiteral("D"))
    {
        return {kPostalMode, QStringLiteral("2"), mode, QString(), QString(), QString(),
                QString(), QString(), QString(), QString()};
    }

    QList<PdfPage> printedPages() const
    {
        QString error;
        const QList<PdfPage> pages = readPdfWords(pdfPath(), &error);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return pages;
    }

    static int count(const PdfPage &page, const QString &text) { return int(page.find(text).size()); }

    void writeMargins(const QStringList &lines)
    {
        QString error;
        QVERIFY2(core::writeLines(m_install.paths().marginsFile(), lines, &error), qPrintable(error));
    }

    // The generic page with a typed slip.
    void typeGenericSlip()
    {
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        frm_menu->edt_cc->setText(QStringLiteral("12345678"));
        frm_menu->edt_importo->setText(QStringLiteral("25,50"));
        frm_menu->edt_dest->setText(QStringLiteral("Comune di Benevento"));
        frm_menu->edt_causale->setText(QStringLiteral("Tassa di iscrizione"));
        frm_menu->edt_mitt->setText(QStringLiteral("Rossi Mario"));
        frm_menu->edt_via->setText(QStringLiteral("Via Napoli, 3"));
        frm_menu->edt_cap->setText(QStringLiteral("82100"));
        frm_menu->edt_citta->setText(QStringLiteral("Benevento"));
    }

    // The orders of an ARGO list of the stand-in's year, chosen as the user chooses them.
    void showArgoList(const QString &list)
    {
        frm_menu->mke_dadata->setText(QStringLiteral("01/01/2026"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2026"));
        QVERIFY(frm_menu->bbt_filtriClick());
        const int index = frm_menu->cmb_dist->findText(list);
        QVERIFY(index > 0);
        frm_menu->cmb_dist->setCurrentIndex(index);
        emit frm_menu->cmb_dist->activated(index);
    }

    // Pupil mode on the generic page with a typed slip and the pupils of these keys ticked;
    // returns their names in the order the slips come (by name).
    QStringList tickPupils(const QStringList &keys)
    {
        typeGenericSlip();
        frm_menu->btn_alu->click();
        const int id = dm->q_alu.fieldIndex(QStringLiteral("ID"));
        const int name = dm->q_alu.fieldIndex(QStringLiteral("Nominativo"));
        QStringList names;
        for (int row = 0; row < dm->q_alu.recordCount(); ++row) {
            if (keys.contains(dm->q_alu.valueAt(row, id).toString())) {
                frm_menu->aluModel->setTicked(row, true);
                names << dm->q_alu.valueAt(row, name).toString();
            }
        }
        return names;
    }

    // A confirmed cumulation of orders of the loaded list, ticked by the program's own hooks.
    void cumulate(const QStringList &numbers, const QString &reason)
    {
        frm_menu->rdb_cumsi->click();
        QVERIFY(frm_menu->rdb_cumsi->isChecked());
        const QStringList loaded = m_install.orderNumbers();
        for (const QString &number : numbers) {
            QVERIFY(loaded.contains(number));
            frm_menu->opModel->setMarked(int(loaded.indexOf(number)), true);
        }
        frm_menu->edt_caus_cum->setEditText(reason);
        m_prompter->clear();
        frm_menu->bbt_cumula->click();
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Information);
        QVERIFY(frm_menu->bbt_2->isEnabled());
        m_prompter->clear();
    }

    // Pupil mode on the generic page with a typed slip and every pupil of the register ticked
    // ("Seleziona tutti"); returns how many.
    int tickAllPupils()
    {
        typeGenericSlip();
        frm_menu->btn_alu->click();
        frm_menu->ckb_alu->click();
        return int(frm_menu->aluModel->tickedRows().size());
    }

    // The progress windows that stand on the screen.
    static int progressWindowsShown()
    {
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<gui::ProgressWindow *>(w) && w->isVisible())
                ++shown;
        }
        return shown;
    }

    // The words of every printed page run together, blanks left out.
    QString printedRunTogether() const
    {
        QString all;
        for (const PdfPage &page : printedPages())
            all += page.texts().join(QString());
        return all;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_SERVICE(user, "CORVALLO_TEST_SISSI_USER");
        QVERIFY(m_out.isValid());
        // Qt's own windows speak Italian, as in the program (the test's program objects
        // load the translation).
        QVERIFY(core::installItalianQtTranslations());
    }

    void init()
    {
        openProgram();
        // Some of the stand-in's payees do not fit the one line of the three-section strip: the
        // question asked then is answered "Si" unless a test is about it.
        m_prompter->answerByRule(kCutTexts, gui::Prompter::Answer::Yes);
    }

    void cleanup()
    {
        closeProgram();
    }

    // --- Order slips ---------------------------------------------------------------------------

    void orderSlipsOfASissiList_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("size");
        // List 3: orders 21 to 25. One slip a strip, two a sheet.
        QTest::newRow("boll2") << "bbt_2" << 5 << QSizeF(300, 210.1);
        QTest::newRow("boll3") << "bbt_3" << 5 << QSizeF(360, 210.1);
        QTest::newRow("bollA4") << "bbt_a4" << 3 << QSizeF(297, 210);
    }

    void orderSlipsOfASissiList()
    {
        QFETCH(QString, button);
        QFETCH(int, pages);
        QFETCH(QSizeF, size);
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        QCOMPARE(m_install.orderNumbers().size(), 5);
        // The school's town is longer than the strips' 17 town boxes, which show what they
        // hold, as on every slip of the school, and the payees of orders 21 to 24 with their
        // town ("Comune di Sant'Agata de' Goti - Sant'Agata de' Goti") fit the three-section
        // strip's one line once printed smaller: no reason to ask.
        m_prompter->answerByRule(QString(), gui::Prompter::Answer::No);
        openAndPrint(frm_menu->findChild<QPushButton *>(button));
        QCOMPARE(m_prompter->texts(), QStringList());

        const QList<PdfPage> printed = printedPages();
        QCOMPARE(printed.size(), pages);
        for (const PdfPage &page : printed) {
            QVERIFY2(qAbs(page.size.width() - size.width()) < 1.0, qPrintable(QString::number(page.size.width())));
            QVERIFY(qAbs(page.size.height() - size.height()) < 1.0);
        }
        // Order 25's account number is on its slip (in boxes, one digit a word, on the strips).
        QString all;
        for (const PdfPage &page : printed)
            all += page.texts().join(QString());
        QVERIFY2(all.contains(QStringLiteral("33445566")), qPrintable(all.left(600)));
        // The request was an order print, and the window closed after it.
        QCOMPARE(printRequest().layout, button == QLatin1String("bbt_2")   ? QStringLiteral("boll2")
                                            : button == QLatin1String("bbt_3") ? QStringLiteral("boll3")
                                                                               : QStringLiteral("bollA4"));
        QCOMPARE(printRequest().kind, QString());
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    // Every list of the school's year on the three-section strip, the layout with the narrowest
    // lines: its payees with their towns, the school as payer and its streets and towns all print
    // whole once printed smaller, so no print asks about cut texts. (A question on every print
    // would teach the office to answer it unread.)
    void everyListOfTheSchoolPrintsWithoutCutTexts()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QStringList lists;
        const int column = dm->q_dist.fieldIndex(QStringLiteral("NumeroDistinta"));
        for (int row = 0; row < dm->q_dist.recordCount(); ++row)
            lists << dm->q_dist.valueAt(row, column).toString();
        QVERIFY(lists.size() >= 20);
        int printedLists = 0;
        QStringList asked;
        for (const QString &list : std::as_const(lists)) {
            QVERIFY(m_install.clickList(list.toInt()));
            if (m_install.orderNumbers().isEmpty())
                continue;
            frm_menu->showPage(frm_menu->p_dist);
            ++m_serial;
            m_prompter->setPrinterOutput(pdfPath());
            m_prompter->clear();
            // Any question is answered "No", so a list that asked prints nothing.
            m_prompter->answerByRule(QString(), gui::Prompter::Answer::No);
            bool opened = false;
            WhenShown settings(frm_stampe, [&] {
                opened = true;
                frm_stampe->sbt_mandati->click();
                if (frm_stampe->isVisible())
                    frm_stampe->reject();
            });
            frm_menu->bbt_3->click();
            for (const QString &text : m_prompter->texts()) {
                if (text.startsWith(kCutTexts))
                    asked << QStringLiteral("list %1: %2").arg(list, text);
            }
            if (opened && QFile::exists(pdfPath()))
                ++printedLists;
        }
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        QVERIFY2(printedLists >= 20, qPrintable(QString::number(printedLists)));
    }

    void orderSlipsOfAnArgoList_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("pages");
        QTest::newRow("boll2") << "bbt_2" << 5;
        QTest::newRow("boll3") << "bbt_3" << 5;
        QTest::newRow("bollA4") << "bbt_a4" << 3;
    }

    void orderSlipsOfAnArgoList()
    {
        QFETCH(QString, button);
        QFETCH(int, pages);
        Install install;
        install.interfaccia = QStringLiteral("Argo");
        install.preferences = preferences();
        START(install);
        showArgoList(QStringLiteral("3"));
        QCOMPARE(m_install.orderNumbers().size(), 5);
        openAndPrint(frm_menu->findChild<QPushButton *>(button));
        const QList<PdfPage> printed = printedPages();
        QCOMPARE(printed.size(), pages);
        // ARGO rows carry the payee's town by name.
        QString all;
        for (const PdfPage &page : printed)
            all += page.texts().join(QString());
        QVERIFY2(all.contains(QStringLiteral("33445566")), qPrintable(all.left(600)));
    }

    void commaAndFontSizeReachTheSlips()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        auto commasAndHeight = [this](const QList<PdfPage> &pages) {
            int commas = 0;
            double height = 0;
            for (const PdfWord &word : pages.first().words) {
                if (word.text == QLatin1String(","))
                    ++commas;
                if (word.text.startsWith(QLatin1String("Contributo")))
                    height = word.box.height();
            }
            return std::make_pair(commas, height);
        };
        openAndPrint(frm_menu->bbt_2);
        const auto plain = commasAndHeight(printedPages());
        openAndPrint(frm_menu->bbt_2, [] {
            frm_stampe->rdb_virgsi->setChecked(true);
            frm_stampe->cmb_font->setCurrentIndex(frm_stampe->cmb_font->findText(QStringLiteral("6")));
        });
        const auto marked = commasAndHeight(printedPages());
        // The two comma labels of the strip appear only when asked for.
        QCOMPARE(marked.first - plain.first, 2);
        // The reason is printed smaller with a smaller font.
        QVERIFY(plain.second > 0);
        QVERIFY2(marked.second < plain.second * 0.8,
                 qPrintable(QStringLiteral("%1 %2").arg(marked.second).arg(plain.second)));
    }

    void singleOrderOnTheLowerHalf()
    {
        // An exclusion in force keeps one order of list 3: the A4 sheet offers the position.
        Install install;
        install.preferences = preferences();
        START(install);
        frm_menu->memo_noesc = {QStringLiteral("25")};
        frm_menu->lbl_attdis->setText(QStringLiteral("Disattiva esclusione"));
        QVERIFY(m_install.clickList(3));
        QCOMPARE(m_install.orderNumbers(), QStringList{QStringLiteral("25")});
        bool offered = false;
        openAndPrint(frm_menu->bbt_a4, [&] { offered = frm_stampe->pnl_posiz->isVisible(); });
        QVERIFY(offered);
        const QList<PdfPage> up = printedPages();
        openAndPrint(frm_menu->bbt_a4, [] { frm_stampe->rdb_giu->setChecked(true); });
        const QList<PdfPage> down = printedPages();
        QCOMPARE(up.size(), 1);
        QCOMPARE(down.size(), 1);
        const QList<PdfWord> a = up.first().find(QStringLiteral("33445566"));
        const QList<PdfWord> b = down.first().find(QStringLiteral("33445566"));
        QVERIFY(!a.isEmpty());
        QCOMPARE(a.size(), b.size());
        QVERIFY(qAbs(b.first().box.top() - a.first().box.top() - 102.0) < 0.5);
    }

    void noOrdersNoWindow()
    {
        START({});
        m_install.clickList(5); // a list without postal orders
        frm_menu->showPage(frm_menu->p_dist);
        m_prompter->clear();
        bool opened = false;
        QTimer::singleShot(0, frm_stampe, [&] {
            opened = frm_stampe->isVisible();
            frm_stampe->reject();
        });
        frm_menu->bbt_2->click();
        QVERIFY(!opened);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Selezionare prima una distinta che abbia almeno un mandato!")});
        QCoreApplication::processEvents();
    }

    // --- Options and margins ----------------------------------------------------------------

    void optionsAreStoredAndShownAgain()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        openAndPrint(frm_menu->bbt_2, [] {
            // A fresh window proposes the defaults of the layout.
            QCOMPARE(frm_stampe->edt_top->text(), QStringLiteral("108"));
            QCOMPARE(frm_stampe->edt_left->text(), QStringLiteral("4"));
            QCOMPARE(frm_stampe->cmb_font->currentText(), QStringLiteral("10"));
            QVERIFY(frm_stampe->rdb_dir->isChecked());
            QVERIFY(frm_stampe->pnl_virgola->isVisible());
            QVERIFY(!frm_stampe->pnl_prova->isVisible());
            QVERIFY(!frm_stampe->pnl_posiz->isVisible());
            QVERIFY(frm_stampe->pnl_cm->isVisible());
            QVERIFY(!frm_stampe->edt_ncopie->isVisible());
            frm_stampe->rdb_cms->setChecked(true);
            frm_stampe->rdb_notepag->setChecked(true);
            frm_stampe->rdb_virgsi->setChecked(true);
            frm_stampe->cmb_font->setCurrentIndex(frm_stampe->cmb_font->findText(QStringLiteral("8")));
            frm_stampe->edt_top->setText(QStringLiteral("100,5"));
            frm_stampe->edt_left->setText(QStringLiteral("6"));
        });
        const QStringList prefs = core::readLines(m_install.paths().preferencesFile());
        QCOMPARE(prefs.mid(2, 8), QStringList({"D", "S", "S", "8", "2", "", "", "S"}));
        QCOMPARE(core::lineAt(prefs, 0), kPostalMode);
        const QStringList margins = core::readLines(m_install.paths().marginsFile());
        QCOMPARE(margins.mid(0, 2), QStringList({"L100,5", "6"}));

        // The next opening proposes them, and an A4 print leaves the strip's lines alone.
        openAndPrint(frm_menu->bbt_a4, [] {
            QCOMPARE(frm_stampe->edt_top->text(), QStringLiteral("5"));
            QVERIFY(frm_stampe->rdb_cms->isChecked());
            QVERIFY(frm_stampe->rdb_notepag->isChecked());
            QCOMPARE(frm_stampe->cmb_font->currentText(), QStringLiteral("8"));
            QVERIFY(frm_stampe->pnl_prova->isVisible());
            QVERIFY(!frm_stampe->pnl_virgola->isVisible());
            frm_stampe->edt_top->setText(QStringLiteral("7"));
        });
        const QStringList after = core::readLines(m_install.paths().marginsFile());
        QCOMPARE(after.size(), 8);
        QCOMPARE(after.mid(0, 6), QStringList({"L100,5", "6", "", "", "7", "5"}));
        openAndPrint(frm_menu->bbt_2, [] {
            QCOMPARE(frm_stampe->edt_top->text(), QStringLiteral("100,5"));
            QCOMPARE(frm_stampe->lbl_centro_lato->text(), QStringLiteral("Laterale"));
        }, false);
    }

    void storedMarginsAreProposed_data()
    {
        QTest::addColumn<QStringList>("marid");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("stored");
        QTest::newRow("C52") << QStringList{"C52", "7"} << "bbt_2" << "52" << "7" << "Centrale"
                             << "C52";
        QTest::newRow("L108") << QStringList{"L108", "4"} << "bbt_2" << "108" << "4" << "Laterale"
                              << "L108";
        QTest::newRow("108 without a letter") << QStringList{"108", ""} << "bbt_2" << "108" << "4"
                                              << "Laterale" << "L108";
        QTest::newRow("short file: defaults")
            << QStringList{"C52", "7"} << "bbt_3" << "107" << "2" << "Laterale" << "L107";
        QTest::newRow("A4 numbers") << QStringList{"", "", "", "", "9", "8,5"} << "bbt_a4" << "9"
                                    << "8,5" << "" << "9";
    }

    void storedMarginsAreProposed()
    {
        QFETCH(QStringList, marid);
        QFETCH(QString, button);
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(QString, position);
        QFETCH(QString, stored);
        Install install;
        install.preferences = preferences();
        START(install);
        writeMargins(marid);
        QVERIFY(m_install.clickList(3));
        QString shownTop, shownLeft, shownPosition;
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            shownTop = frm_stampe->edt_top->text();
            shownLeft = frm_stampe->edt_left->text();
            shownPosition = frm_stampe->lbl_centro_lato->text();
        });
        QCOMPARE(shownTop, top);
        QCOMPARE(shownLeft, left);
        if (!position.isEmpty())
            QCOMPARE(shownPosition, position);
        const QStringList lines = core::readLines(m_install.paths().marginsFile());
        const int line = button == QLatin1String("bbt_2") ? 0 : button == QLatin1String("bbt_3") ? 2 : 4;
        QCOMPARE(core::lineAt(lines, line), stored);
        QCOMPARE(core::lineAt(lines, line + 1), left);
    }

    void commaFollowsTheStoredLineEveryShowing()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        openAndPrint(frm_menu->bbt_2, [] { frm_stampe->rdb_virgsi->setChecked(true); }, false);
        // Not printed: nothing stored, and the comma is back to "No" at the next showing.
        openAndPrint(frm_menu->bbt_2, [] { QVERIFY(frm_stampe->rdb_virgno->isChecked()); }, false);
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
    }

    void positionPanelOnlyForASingleA4Slip()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3)); // five orders
        bool shown = true;
        openAndPrint(frm_menu->bbt_a4, [&] { shown = frm_stampe->pnl_posiz->isVisible(); }, false);
        QVERIFY(!shown);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        for (QPushButton *button : {frm_menu->BitBtn4, frm_menu->BitBtn5}) {
            openAndPrint(button, [&] { shown = frm_stampe->pnl_posiz->isVisible(); }, false);
            QVERIFY(!shown);
        }
        openAndPrint(frm_menu->BitBtn2, [&] {
            shown = frm_stampe->pnl_posiz->isVisible();
            QVERIFY(frm_stampe->rdb_su->isChecked());
            QVERIFY(frm_stampe->edt_ncopie->isVisible());
            QVERIFY(frm_stampe->sbt_alunni->isVisible());
            QVERIFY(!frm_stampe->sbt_mandati->isVisible());
            QVERIFY(!frm_stampe->pnl_cm->isVisible());
            QVERIFY(!frm_stampe->pnl_caus->isVisible());
            frm_stampe->rdb_giu->setChecked(true);
            frm_stampe->edt_ncopie->setText(QStringLiteral("7"));
        }, false);
        QVERIFY(shown);
        // The next showing starts again from "in alto" and no number of slips.
        openAndPrint(frm_menu->BitBtn2, [&] {
            QVERIFY(frm_stampe->rdb_su->isChecked());
            QCOMPARE(frm_stampe->edt_ncopie->text(), QString());
        }, false);
    }

    // --- Generic slips --------------------------------------------------------------------------

    void genericSlips_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("slips");
        QTest::newRow("boll2, 1") << "BitBtn4" << "1" << 1 << 1;
        QTest::newRow("boll2, 3") << "BitBtn4" << "3" << 3 << 3;
        QTest::newRow("boll2, 5") << "BitBtn4" << "5" << 5 << 5;
        QTest::newRow("boll3, empty") << "BitBtn5" << "" << 1 << 1;
        QTest::newRow("boll3, 3") << "BitBtn5" << "3" << 3 << 3;
        QTest::newRow("boll3, 5") << "BitBtn5" << "5" << 5 << 5;
        QTest::newRow("A4, 1") << "BitBtn2" << "1" << 1 << 1;
        QTest::newRow("A4, 3") << "BitBtn2" << "3" << 2 << 4;
        QTest::newRow("A4, 5") << "BitBtn2" << "5" << 3 << 6;
    }

    void genericSlips()
    {
        QFETCH(QString, button);
        QFETCH(QString, copies);
        QFETCH(int, pages);
        QFETCH(int, slips);
        Install install;
        install.preferences = preferences();
        START(install);
        const QStringList ordersBefore = m_install.orderNumbers();
        typeGenericSlip();
        openAndPrint(frm_menu->findChild<QPushButton *>(button),
                     [&] { frm_stampe->edt_ncopie->setText(copies); });
        QCOMPARE(m_prompter->texts(), QStringList());
        const QList<PdfPage> printed = printedPages();
        QCOMPARE(printed.size(), pages);
        // The payee stands once in each section: two on a strip of two, three of three, and on
        // the A4 sheet two for each of its slips.
        const int perSlip = button == QLatin1String("BitBtn5") ? 3 : 2;
        int found = 0;
        for (const PdfPage &page : printed)
            found += count(page, QStringLiteral("Benevento"));
        QVERIFY2(found >= slips * perSlip, qPrintable(QString::number(found)));
        QCOMPARE(printRequest().kind, QStringLiteral("A"));
        // Nothing was asked of the accounting product for the driving rows, and the orders
        // shown stay as they were.
        QCOMPARE(m_install.orderNumbers(), ordersBefore);
    }

    // The program starts without its print windows: the first print makes them, the settings
    // window as a child of the main window, and prints as every later one does.
    void printWindowsAreMadeByTheFirstPrint()
    {
        delete frm_stampe2;
        delete frm_stampe;
        frm_stampe2 = nullptr;
        frm_stampe = nullptr;
        Install install;
        install.preferences = preferences();
        START(install);
        typeGenericSlip();
        ++m_serial;
        m_prompter->setPrinterOutput(pdfPath());
        bool opened = false;
        QTimer::singleShot(0, frm_menu, [&] {
            if (!frm_stampe)
                return;
            opened = frm_stampe->isVisible() && frm_stampe->parent() == frm_menu;
            if (opened)
                (frm_stampe->sbt_mandati->isVisible() ? frm_stampe->sbt_mandati
                                                      : frm_stampe->sbt_alunni)
                    ->click();
            if (frm_stampe->isVisible())
                frm_stampe->reject();
        });
        frm_menu->findChild<QPushButton *>(QStringLiteral("BitBtn5"))->click();
        QVERIFY(opened);
        QVERIFY(frm_stampe2);
        QCOMPARE(printedPages().size(), 1);
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    void lowerHalfIs102MillimetresLower()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        typeGenericSlip();
        openAndPrint(frm_menu->BitBtn2);
        const QList<PdfPage> up = printedPages();
        openAndPrint(frm_menu->BitBtn2, [] { frm_stampe->rdb_giu->setChecked(true); });
        const QList<PdfPage> down = printedPages();
        QCOMPARE(up.size(), 1);
        QCOMPARE(down.size(), 1);
        const QList<PdfWord> a = up.first().find(QStringLiteral("82100"));
        const QList<PdfWord> b = down.first().find(QStringLiteral("82100"));
        QVERIFY(!a.isEmpty());
        QCOMPARE(a.size(), b.size());
        QVERIFY2(qAbs(b.first().box.top() - a.first().box.top() - 102.0) < 0.5,
                 qPrintable(QStringLiteral("%1 -> %2").arg(a.first().box.top()).arg(b.first().box.top())));
    }

    void badNumberOfSlipsIsRefused_data()
    {
        QTest::addColumn<QString>("copies");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-2";
        QTest::newRow("sign only") << "+";
    }

    void badNumberOfSlipsIsRefused()
    {
        QFETCH(QString, copies);
        Install install;
        install.preferences = preferences();
        START(install);
        typeGenericSlip();
        bool stillOpen = false;
        openAndPrint(frm_menu->BitBtn4, [&] {
            frm_stampe->edt_ncopie->setText(copies);
            frm_stampe->sbt_alunni->click();
            stillOpen = frm_stampe->isVisible();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Il numero di bollettini da stampare deve essere un "
                                            "numero intero maggiore di zero!")});
        QVERIFY(!QFile::exists(pdfPath()));
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 5), QString());
    }

    void marginThatIsNotANumber()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        bool stillOpen = false;
        openAndPrint(frm_menu->bbt_2, [&] {
            frm_stampe->edt_top->setText(QStringLiteral("1-2"));
            frm_stampe->sbt_mandati->click();
            stillOpen = frm_stampe->isVisible();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("'1-2' non è un numero valido!")});
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
        // The options were stored before the margins were read.
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 5),
                 QStringLiteral("10"));
    }

    void payerOfACumulatedSlipKeptWhenTheJobStops()
    {
        // The fiscal code goes in front of the payer only for a print that goes ahead: a job
        // stopped on a margin leaves the payer as typed, so a second try does not add it twice.
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        cumulate({QStringLiteral("21"), QStringLiteral("22")}, QStringLiteral("Mensa"));
        const QString payer = frm_menu->edt_mitt->text();
        QVERIFY(!payer.isEmpty());
        m_prompter->clear();
        openAndPrint(frm_menu->bbt_2, [&] {
            frm_stampe->rdb_cms->setChecked(true);
            frm_stampe->edt_top->setText(QStringLiteral("1-2"));
            frm_stampe->sbt_mandati->click();
            QVERIFY(frm_stampe->isVisible());
            QCOMPARE(frm_menu->edt_mitt->text(), payer);
        }, false);
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("'1-2' non è un numero valido!")});
    }

    void slipsThatCannotBeComposedAreReported_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Anteprima") << "A";
        QTest::newRow("Scelta stampante") << "S";
        QTest::newRow("Stampa diretta") << "D";
    }

    void slipsThatCannotBeComposedAreReported()
    {
        // Order slips carry the institution as payer: without its name they cannot be composed.
        QFETCH(QString, mode);
        Install install;
        install.preferences = preferences(mode);
        START(install);
        QVERIFY(dm->db.execInTransaction(QStringLiteral("UPDATE ente SET denom = NULL")));
        QVERIFY(m_install.clickList(3));
        m_prompter->clear();
        bool stillOpen = false;
        openAndPrint(frm_menu->bbt_2, [&] {
            frm_stampe->cmb_font->setCurrentIndex(frm_stampe->cmb_font->findText(QStringLiteral("8")));
            frm_stampe->sbt_mandati->click();
            stillOpen = frm_stampe->isVisible();
        }, false);
        // The error is shown and nothing else happens: no printer dialog, no question, no
        // pages, and neither the options nor the margins are stored.
        QVERIFY(stillOpen);
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Error);
        QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("\"Denom\"")),
                 qPrintable(m_prompter->texts().first()));
        QCOMPARE(m_prompter->printDialogs(), 0);
        QVERIFY(!QFile::exists(pdfPath()));
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
        const QStringList prefs = core::readLines(m_install.paths().preferencesFile());
        QCOMPARE(core::lineAt(prefs, 2), mode);
        QCOMPARE(core::lineAt(prefs, 5), QString());
    }

    // A deduction larger than an order would leave its slip below zero: the whole print stops
    // on the first such order, named with its amount, before anything is shown or stored.
    void orderBelowZeroAfterTheDeductionIsReported()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        frm_menu->edt_meno->setText(QStringLiteral("1,50"));
        QVERIFY(m_install.clickList(3));
        m_prompter->clear();
        bool stillOpen = false;
        openAndPrint(frm_menu->bbt_2, [&] {
            frm_stampe->sbt_mandati->click();
            stillOpen = frm_stampe->isVisible();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral(
                     "Mandato n. 23: L'importo da stampare è negativo (-1,05): un bollettino non "
                     "può portarlo. Ridurre la trattenuta o escludere il mandato dalla stampa.")});
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Error);
        QVERIFY(!QFile::exists(pdfPath()));
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
    }

    // --- Print modes -------------------------------------------------------------------------

    void previewClosedWithoutPrinting()
    {
        Install install;
        install.preferences = preferences(QStringLiteral("A"));
        START(install);
        QVERIFY(m_install.clickList(3));
        bool previewed = false;
        openAndPrint(frm_menu->bbt_2, [&] {
            QTimer::singleShot(0, frm_stampe, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w); preview && preview->isVisible()) {
                        previewed = true;
                        preview->reject();
                    }
                }
            });
        });
        QVERIFY(previewed);
        QVERIFY(!QFile::exists(pdfPath()));
        QCOMPARE(printRequest().printed, QString());
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().marginsFile()), 0),
                 QStringLiteral("L108"));
    }

    void printFromThePreview()
    {
        Install install;
        install.preferences = preferences(QStringLiteral("A"));
        START(install);
        QVERIFY(m_install.clickList(3));
        m_prompter->queuePrintDialog(true);
        bool pressed = false;
        openAndPrint(frm_menu->bbt_a4, [&] {
            QTimer::singleShot(0, frm_stampe, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
                    if (!preview || !preview->isVisible())
                        continue;
                    if (auto *print = preview->findChild<QAction *>(QStringLiteral("previewPrint"))) {
                        pressed = true;
                        print->trigger();
                    }
                    if (preview->isVisible())
                        preview->reject();
                }
            });
        });
        QVERIFY(pressed);
        QCOMPARE(m_prompter->printDialogs(), 1);
        QCOMPARE(printedPages().size(), 3);
    }

    void previewByKeyboard_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("prints");
        QTest::newRow("Ctrl+P prints") << QKeyCombination(Qt::ControlModifier, Qt::Key_P) << true;
        QTest::newRow("Esc closes") << QKeyCombination(Qt::NoModifier, Qt::Key_Escape) << false;
        QTest::newRow("Ctrl+W closes") << QKeyCombination(Qt::ControlModifier, Qt::Key_W) << false;
    }

    void previewByKeyboard()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(bool, prints);
        Install install;
        install.preferences = preferences(QStringLiteral("A"));
        START(install);
        QVERIFY(m_install.clickList(3));
        if (prints)
            m_prompter->queuePrintDialog(true);
        bool shown = false;
        bool printReached = false;
        bool closed = false;
        QStringList unnamed;
        openAndPrint(frm_menu->bbt_2, [&] {
            QTimer::singleShot(0, frm_stampe, [&] {
                QPrintPreviewDialog *preview = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *p = qobject_cast<QPrintPreviewDialog *>(w); p && p->isVisible())
                        preview = p;
                }
                if (!preview)
                    return;
                shown = true;
                preview->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(preview));
                // Every tool button stands on the bar (none behind its overflow arrow), takes
                // the focus and has a name; the page field and the zoom list are named by what
                // they are, not by the value they show.
                QWidget *printButton = nullptr;
                for (QToolButton *button : preview->findChildren<QToolButton *>()) {
                    if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
                        if (button->isVisible())
                            unnamed << QStringLiteral("overflow arrow shown");
                        continue;
                    }
                    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
                    const QString name = a ? a->text(QAccessible::Name) : QString();
                    if (name.isEmpty() || !button->isVisible() || !(button->focusPolicy() & Qt::TabFocus))
                        unnamed << QStringLiteral("button '%1'").arg(name);
                    if (button->defaultAction()
                        && button->defaultAction()->objectName() == QLatin1String("previewPrint"))
                        printButton = button;
                }
                // As a screen reader reads them. The zoom list's own field is not the page field.
                const auto spoken = [](QObject *object) {
                    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(object);
                    return a ? a->text(QAccessible::Name) : QString();
                };
                QLineEdit *page = nullptr;
                for (QLineEdit *field : preview->findChildren<QLineEdit *>()) {
                    if (!qobject_cast<QComboBox *>(field->parentWidget()))
                        page = field;
                }
                auto *zoom = preview->findChild<QComboBox *>();
                if (!page || spoken(page) != QLatin1String("Pagina"))
                    unnamed << QStringLiteral("page field '%1'").arg(page ? spoken(page) : QString());
                if (!zoom || spoken(zoom) != QLatin1String("Zoom"))
                    unnamed << QStringLiteral("zoom list '%1'").arg(zoom ? spoken(zoom) : QString());
                // Tab reaches the print button.
                const auto focused = [preview] {
                    return preview->focusWidget() ? preview->focusWidget()
                                                  : static_cast<QWidget *>(preview);
                };
                for (int i = 0; i < 40 && printButton && focused() != printButton; ++i)
                    QTest::keyClick(focused(), Qt::Key_Tab);
                printReached = printButton && focused() == printButton;
                QTest::keyClick(focused(), key.key(), key.keyboardModifiers());
                closed = !preview->isVisible();
                if (preview->isVisible())
                    preview->reject();
            });
        });
        QVERIFY(shown);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
        QVERIFY(printReached);
        QVERIFY(closed);
        QCOMPARE(m_prompter->printDialogs(), prints ? 1 : 0);
        QCOMPARE(QFile::exists(pdfPath()), prints);
        if (prints)
            QCOMPARE(printedPages().size(), 5);
    }

    void printerChoice_data()
    {
        QTest::addColumn<bool>("dialogAccepted");
        QTest::addColumn<bool>("start");
        QTest::newRow("dialog, Si") << true << true;
        QTest::newRow("dialog cancelled, Si") << false << true;
        QTest::newRow("dialog, No") << true << false;
    }

    void printerChoice()
    {
        QFETCH(bool, dialogAccepted);
        QFETCH(bool, start);
        Install install;
        install.preferences = preferences(QStringLiteral("S"));
        START(install);
        QVERIFY(m_install.clickList(3));
        m_prompter->queuePrintDialog(dialogAccepted);
        m_prompter->queueAnswer(start ? gui::Prompter::Answer::Yes : gui::Prompter::Answer::No);
        openAndPrint(frm_menu->bbt_3);
        QCOMPARE(m_prompter->printDialogs(), 1);
        QCOMPARE(m_prompter->lastDialogPages(), 5);
        QCOMPARE(m_prompter->lastDialogPdfName(),
                 printing::pdfFileName(QStringLiteral("boll3"), QDate::currentDate()));
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Avviare la stampa?")});
        QCOMPARE(QFile::exists(pdfPath()), start);
        if (start)
            QCOMPARE(printedPages().size(), 5);
        // Options and margins are stored whatever the answer.
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().marginsFile()), 2),
                 QStringLiteral("L107"));
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 2),
                 QStringLiteral("S"));
    }

    // The names of the visible controls that Tab reaches, in the order it reaches them.
    static QStringList tabChain(QWidget *from)
    {
        QStringList chain;
        QWidget *w = from;
        for (int i = 0; i < 100; ++i, w = w->nextInFocusChain()) {
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty()
                && !w->objectName().startsWith(QLatin1String("qt_")) && !chain.contains(w->objectName()))
                chain << w->objectName();
        }
        return chain;
    }

    static void checkOrder(const QStringList &chain, const QStringList &order)
    {
        int last = -1;
        for (const QString &name : order) {
            const int at = int(chain.indexOf(name));
            QVERIFY2(at > last, qPrintable(name + QStringLiteral(" in ") + chain.join(u' ')));
            last = at;
        }
    }

    void settingsWindowForKeyboardAndScreenReaders()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        openAndPrint(frm_menu->bbt_2, [] {
            // Fields are named by their captions.
            const QList<QLabel *> labels = frm_stampe->findChildren<QLabel *>();
            for (QWidget *field : {static_cast<QWidget *>(frm_stampe->edt_top),
                                   static_cast<QWidget *>(frm_stampe->edt_left),
                                   static_cast<QWidget *>(frm_stampe->cmb_font),
                                   static_cast<QWidget *>(frm_stampe->edt_ncopie)}) {
                QVERIFY2(std::any_of(labels.begin(), labels.end(),
                                     [field](QLabel *l) { return l->buddy() == field; }),
                         qPrintable(field->objectName()));
                QVERIFY(!field->accessibleName().isEmpty());
            }
            QCOMPARE(frm_stampe->edt_top->accessibleName(), QStringLiteral("Margine superiore"));
            // The font list is named by its caption as a screen reader reads it, not by the
            // size it shows.
            QAccessibleInterface *font = QAccessible::queryAccessibleInterface(frm_stampe->cmb_font);
            QVERIFY(!frm_stampe->cmb_font->currentText().isEmpty());
            QCOMPARE(font->text(QAccessible::Name),
                     QStringLiteral("Dimensione carattere campi su stampa"));
            QCOMPARE(font->text(QAccessible::Value), frm_stampe->cmb_font->currentText());
            // Tab goes down the window: margins, options, font, print button.
            checkOrder(tabChain(frm_stampe->edt_top),
                       {"edt_top", "edt_left", "rdb_dir", "rdb_cmn", "rdb_mand", "rdb_virgno",
                        "cmb_font", "sbt_mandati", "sbt_prova"});
            // What a screen reader reads as the button's name: its caption.
            QAccessibleInterface *prova = QAccessible::queryAccessibleInterface(frm_stampe->sbt_prova);
            QVERIFY(prova);
            QCOMPARE(prova->text(QAccessible::Name), QStringLiteral("Stampa di prova"));
            // No push button is a default one, so Enter in a field or on an option prints
            // nothing and leaves the window open.
            for (QPushButton *button : frm_stampe->findChildren<QPushButton *>())
                QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
            for (QWidget *w : {static_cast<QWidget *>(frm_stampe->edt_top),
                               static_cast<QWidget *>(frm_stampe->edt_left),
                               static_cast<QWidget *>(frm_stampe->cmb_font),
                               static_cast<QWidget *>(frm_stampe->rdb_sta)}) {
                w->setFocus();
                QTest::keyClick(w, Qt::Key_Return);
                QTest::keyClick(w, Qt::Key_Enter);
                QVERIFY2(frm_stampe->isVisible(), qPrintable(w->objectName()));
            }
        }, false);
        QVERIFY(!QFile::exists(pdfPath()));
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
        QCOMPARE(m_prompter->texts(), QStringList());

        // From the generic page the number of slips comes before its print button.
        typeGenericSlip();
        openAndPrint(frm_menu->BitBtn4, [] {
            checkOrder(tabChain(frm_stampe->edt_top),
                       {"edt_top", "edt_left", "cmb_font", "edt_ncopie", "sbt_alunni", "sbt_prova"});
        }, false);
    }

    void sameSizeAndWholeCaptionsAtEveryOpening()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        // The outer size at the first opening, the same client area at every later one (the
        // frame is the window manager's), from both pages.
        QList<QSize> client;
        const auto look = [&client](const QString &where) {
            QVERIFY(QTest::qWaitForWindowExposed(frm_stampe));
            if (client.isEmpty()) {
                // A window manager frames the window a moment after it is first shown.
                QTRY_COMPARE(frm_stampe->frameGeometry().size(), QSize(321, 577));
            }
            QCoreApplication::processEvents();
            client << frm_stampe->size();
            const QStringList clipped = clippedCaptions(frm_stampe);
            QVERIFY2(clipped.isEmpty(), qPrintable(where + QStringLiteral(": ") + clipped.join(QStringLiteral("; "))));
            // Every text of the window can be read against what is behind it.
            int checked = 0;
            const QStringList unreadable = unreadableTexts(frm_stampe, frm_stampe, &checked);
            QVERIFY(checked > 10);
            QVERIFY2(unreadable.isEmpty(), qPrintable(where + QStringLiteral(": ") + unreadable.join(QStringLiteral("; "))));
        };
        for (QPushButton *button : {frm_menu->bbt_2, frm_menu->bbt_a4, frm_menu->bbt_3})
            openAndPrint(button, [&] { look(button->objectName()); }, false);
        typeGenericSlip();
        for (QPushButton *button : {frm_menu->BitBtn2, frm_menu->BitBtn4, frm_menu->BitBtn5})
            openAndPrint(button, [&] { look(button->objectName()); }, false);
        QCOMPARE(client.size(), 6);
        for (const QSize &size : client)
            QCOMPARE(size, client.first());
    }

    // "Stampa di prova": the calibration sheet at the margins in the window, printed in the
    // chosen mode. Nothing is stored, no print of orders is counted, and the window stays open.
    void calibrationSheetStoresNothing()
    {
        Install install;
        install.preferences = preferences(QStringLiteral("D"));
        START(install);
        QVERIFY(dm->db.execInTransaction(QStringLiteral("UPDATE ente SET denom = 'LICEO DELLE PROVE'")));
        writeMargins({QStringLiteral("C52"), QStringLiteral("7")});
        const QString prefsFile = m_install.paths().preferencesFile();
        const QString marginsFile = m_install.paths().marginsFile();
        const QByteArray prefsBefore = readAll(prefsFile);
        const QByteArray marginsBefore = readAll(marginsFile);
        QVERIFY(!prefsBefore.isEmpty() && !marginsBefore.isEmpty());
        QVERIFY(m_install.clickList(3));
        const QString first = m_out.filePath(QStringLiteral("calibration-60.pdf"));
        const QString second = m_out.filePath(QStringLiteral("calibration-70.pdf"));
        bool stillOpen = false;
        QString stampato;
        openAndPrint(frm_menu->bbt_2, [&] {
            printRequest().printed = QStringLiteral("X");
            // Options that a print would store.
            frm_stampe->rdb_virgsi->setChecked(true);
            frm_stampe->cmb_font->setCurrentIndex(frm_stampe->cmb_font->findText(QStringLiteral("8")));
            frm_stampe->edt_left->setText(QStringLiteral("7"));
            for (const auto &[top, pdf] : {std::pair{QStringLiteral("60"), first},
                                           std::pair{QStringLiteral("70"), second}}) {
                m_prompter->setPrinterOutput(pdf);
                frm_stampe->edt_top->setText(top);
                frm_stampe->sbt_prova->click();
            }
            stillOpen = frm_stampe->isVisible();
            stampato = printRequest().printed;
            printRequest().printed.clear();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(stampato, QStringLiteral("X"));
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(readAll(prefsFile), prefsBefore);
        QCOMPARE(readAll(marginsFile), marginsBefore);
        QVERIFY(!QFile::exists(pdfPath()));

        // One sheet each: the sample with the school as payer, the rulers, and the slip moved
        // down by the 10 mm the top margin grew.
        QList<QPointF> payee;
        for (const QString &pdf : {first, second}) {
            const QList<PdfPage> pages = readPdfWords(pdf);
            QCOMPARE(pages.size(), 1);
            const PdfPage &page = pages.first();
            for (const QString &word : {QStringLiteral("ALLINEAMENTO"), QStringLiteral("milleduecentotrentaquattro/56"),
                                        QStringLiteral("LICEO"), QStringLiteral("10"), QStringLiteral("290")})
                QVERIFY2(!page.find(word).isEmpty(), qPrintable(word + QStringLiteral(" in ") + pdf));
            payee << page.find(QStringLiteral("ALLINEAMENTO")).first().box.topLeft();
        }
        QVERIFY(qAbs(payee.at(1).y() - payee.at(0).y() - 10) <= 0.1);
        QVERIFY(qAbs(payee.at(1).x() - payee.at(0).x()) <= 0.1);
    }

    // Stored margins and font sizes that a print would refuse give way to the layout's defaults
    // when the window opens; the user is told once, and the print stores the defaults.
    void storedValuesOutOfRangeGiveWayToDefaults_data()
    {
        QTest::addColumn<QStringList>("marid");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("shown"); // top, left, font
        QTest::addColumn<QStringList>("stored"); // the layout's two lines of marid.orp
        QTest::addColumn<QStringList>("told");
        QTest::newRow("margins -99999 and 1e308")
            << QStringList{"-99999", "1e308"} << "" << "bbt_2" << QStringList{"108", "4", "10"}
            << QStringList{"L108", "4"}
            << QStringList{"Margine superiore: -99999 sostituito da 108",
                           "Margine sinistro: 1e308 sostituito da 4"};
        QTest::newRow("font size 100000")
            << QStringList{"", "", "C100", "3"} << "100000" << "bbt_3"
            << QStringList{"100", "3", "10"} << QStringList{"C100", "3"}
            << QStringList{"Dimensione carattere campi su stampa: 100000 sostituito da 10"};
        QTest::newRow("A4 top of a strip and font 5")
            << QStringList{"", "", "", "", "108", "5"} << "5" << "bbt_a4"
            << QStringList{"5", "5", "10"} << QStringList{"5", "5"}
            << QStringList{"Margine superiore: 108 sostituito da 5",
                           "Dimensione carattere campi su stampa: 5 sostituito da 10"};
    }

    void storedValuesOutOfRangeGiveWayToDefaults()
    {
        QFETCH(QStringList, marid);
        QFETCH(QString, font);
        QFETCH(QString, button);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, told);
        Install install;
        install.preferences = preferences();
        install.preferences[5] = font;
        START(install);
        writeMargins(marid);
        QVERIFY(m_install.clickList(3));
        QStringList proposed;
        QStringList messages;
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            // The message comes once the window stands.
            QTRY_VERIFY(!m_prompter->texts().isEmpty());
            messages = m_prompter->texts();
            proposed = {frm_stampe->edt_top->text(), frm_stampe->edt_left->text(),
                        frm_stampe->cmb_font->currentText()};
        });
        QCOMPARE(proposed, shown);
        QCOMPARE(messages, QStringList{printing::replacedValuesMessage(told)});
        for (const QString &line : told)
            QVERIFY2(messages.first().contains(line), qPrintable(line));
        // Printed at the defaults, which are stored.
        QVERIFY(!printedPages().isEmpty());
        QVERIFY(!printedPages().first().words.isEmpty());
        const int line = button == QLatin1String("bbt_2") ? 0 : button == QLatin1String("bbt_3") ? 2 : 4;
        QCOMPARE(core::readLines(m_install.paths().marginsFile()).mid(line, 2), stored);
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().preferencesFile()), 5),
                 QStringLiteral("10"));

        // Told once in a run: the values come back only if the file holds them again.
        m_prompter->clear();
        writeMargins(marid);
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            QCoreApplication::processEvents();
            proposed = {frm_stampe->edt_top->text(), frm_stampe->edt_left->text()};
        }, false);
        QCOMPARE(proposed, shown.mid(0, 2));
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    // A margin typed outside what a print accepts is refused with a message naming the field:
    // nothing is printed or stored, the window stays open on the field.
    void typedMarginOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<QString>("message");
        QTest::newRow("top -50") << "bbt_2" << true << "-50" << false
            << "Margine superiore: il valore -50 non è ammesso. Indicare un numero di millimetri da 0 a 129.";
        QTest::newRow("left past the largest") << "bbt_3" << false << "36" << false
            << "Margine sinistro: il valore 36 non è ammesso. Indicare un numero di millimetri da 0 a 35.";
        QTest::newRow("A4 top of a strip") << "bbt_a4" << true << "108" << false
            << "Margine superiore: il valore 108 non è ammesso. Indicare un numero di millimetri da 0 a 33.";
        QTest::newRow("calibration sheet, top -50") << "bbt_2" << true << "-50" << true
            << "Margine superiore: il valore -50 non è ammesso. Indicare un numero di millimetri da 0 a 129.";
    }

    void typedMarginOutOfRangeIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(bool, top);
        QFETCH(QString, text);
        QFETCH(bool, calibration);
        QFETCH(QString, message);
        Install install;
        install.preferences = preferences();
        START(install);
        const QByteArray prefsBefore = readAll(m_install.paths().preferencesFile());
        QVERIFY(m_install.clickList(3));
        bool stillOpen = false;
        QWidget *focused = nullptr;
        QLineEdit *field = nullptr;
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            field = top ? static_cast<QLineEdit *>(frm_stampe->edt_top) : frm_stampe->edt_left;
            frm_stampe->cmb_font->setFocus();
            field->setText(text);
            (calibration ? frm_stampe->sbt_prova : frm_stampe->sbt_mandati)->click();
            stillOpen = frm_stampe->isVisible();
            focused = frm_stampe->focusWidget();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(focused, static_cast<QWidget *>(field));
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QVERIFY(!QFile::exists(pdfPath()));
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));
        QCOMPARE(readAll(m_install.paths().preferencesFile()), prefsBefore);
    }

    // Tab reaches each group of options on its ticked choice, so Space there changes nothing;
    // every opening starts on the first field.
    void tabLandsOnTheTickedChoice_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("fresh choices") << preferences()
            << QStringList{"edt_top", "edt_left", "rdb_dir", "rdb_cmn", "rdb_mand", "rdb_virgno",
                           "cmb_font", "sbt_mandati", "sbt_prova"};
        QTest::newRow("stored choices")
            << QStringList{kPostalMode, "2", "S", "S", "", "", "3", "", "", "S"}
            << QStringList{"edt_top", "edt_left", "rdb_sta", "rdb_cms", "rdb_mand_note",
                           "rdb_virgsi", "cmb_font", "sbt_mandati", "sbt_prova"};
    }

    void tabLandsOnTheTickedChoice()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, stops);
        Install install;
        install.preferences = stored;
        START(install);
        QVERIFY(m_install.clickList(3));
        const auto ticks = [] {
            QStringList ticked;
            for (QRadioButton *radio : frm_stampe->findChildren<QRadioButton *>())
                if (radio->isChecked())
                    ticked << radio->objectName();
            return ticked;
        };
        QStringList reached;
        QWidget *first = nullptr;
        // The window's own focus, as it passes to the screen when the window is active.
        openAndPrint(frm_menu->bbt_2, [&] {
            first = frm_stampe->focusWidget();
            const QStringList before = ticks();
            for (int i = 0; i < 20 && frm_stampe->focusWidget(); ++i) {
                QWidget *at = frm_stampe->focusWidget();
                reached << at->objectName();
                if (qobject_cast<QRadioButton *>(at))
                    QTest::keyClick(at, Qt::Key_Space);
                QCOMPARE(ticks(), before);
                if (at == frm_stampe->sbt_prova)
                    break;
                QTest::keyClick(at, Qt::Key_Tab);
            }
        }, false);
        QCOMPARE(first, static_cast<QWidget *>(frm_stampe->edt_top));
        QCOMPARE(reached, stops);

        // The focus was left on the last button: the next opening starts on the first field again.
        openAndPrint(frm_menu->bbt_2, [&] { first = frm_stampe->focusWidget(); }, false);
        QCOMPARE(first, static_cast<QWidget *>(frm_stampe->edt_top));
    }

    // Qt's printer dialog over the print settings keeps the platform's colours, and offers for a
    // PDF the folder of the last PDF of the run with a name from the layout and the day.
    void printerDialogKeepsThePlatformLook()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        const QString name = printing::pdfFileName(QStringLiteral("boll2"), QDate::currentDate());
        const QString folder = m_out.filePath(QStringLiteral("scelti"));
        QVERIFY(QDir().mkpath(folder));
        QStringList proposed;
        QStringList unreadable;
        int checked = 0;
        QString printedTo;
        openAndPrint(frm_menu->bbt_2, [&] {
            gui::setPrompter(nullptr); // the real dialogs
            for (int round = 0; round < 2; ++round) {
                QTimer::singleShot(0, [&, round] {
                    auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                    QVERIFY(dialog);
                    QVERIFY(QTest::qWaitForWindowExposed(dialog));
                    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                    QVERIFY(file && printers);
                    proposed << file->text();
                    if (round == 1) {
                        unreadable = unreadableTexts(dialog, dialog, &checked);
                        dialog->reject();
                        return;
                    }
                    printers->setCurrentIndex(printers->count() - 1); // to a PDF file
                    file->setText(QDir(folder).filePath(QStringLiteral("mio.pdf")));
                    dialog->accept();
                });
                QPrinter printer;
                const bool accepted = gui::prompter().printDialog(frm_stampe, &printer, 1, name);
                if (round == 0)
                    printedTo = accepted ? printer.outputFileName() : QString();
            }
            gui::setPrompter(m_prompter.get());
        }, false);
        QCOMPARE(printedTo, QDir(folder).filePath(QStringLiteral("mio.pdf")));
        QCOMPARE(proposed, QStringList({QDir::home().filePath(name), QDir(folder).filePath(name)}));
        QVERIFY(checked >= 4);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
    }

    void rulesOfTheJob()
    {
        QCOMPARE(printing::copiesFor(QStringLiteral("bollA4"), 3), 2);
        QCOMPARE(printing::copiesFor(QStringLiteral("bollA4"), 1), 1);
        QCOMPARE(printing::copiesFor(QStringLiteral("boll2"), 5), 5);
        QCOMPARE(printing::drivingRows(QStringLiteral("bollA4"), 3), 2);
        QCOMPARE(printing::drivingRows(QStringLiteral("bollA4"), 1), 1);
        QCOMPARE(printing::drivingRows(QStringLiteral("boll3"), 3), 1);
        QCOMPARE(printing::pdfFileName(QStringLiteral("bollA4"), QDate(2026, 12, 3)),
                 QStringLiteral("bollettini_bollA4_2026-12-03.pdf"));
        QCOMPARE(printing::slipCount(QString()), std::optional<int>(1));
        QVERIFY(!printing::slipCount(QStringLiteral("0")));
        // More than three dozen slips, copies counted, show their progress.
        QVERIFY(!printing::showsProgress(36));
        QVERIFY(printing::showsProgress(37));
    }

    // --- Exclusion and cumulation ----------------------------------------------------------------

    void cumulatedSlipInEveryLayout_data()
    {
        QTest::addColumn<bool>("argo");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("plainPaper");
        QTest::newRow("SISSI, two sections") << false << "bbt_2" << false;
        QTest::newRow("SISSI, three sections") << false << "bbt_3" << false;
        QTest::newRow("ARGO, A4 plain paper") << true << "bbt_a4" << true;
    }
    void cumulatedSlipInEveryLayout()
    {
        QFETCH(bool, argo);
        QFETCH(QString, button);
        QFETCH(bool, plainPaper);
        const QString log = qEnvironmentVariable(argo ? "CORVALLO_TEST_ARGO_TRACE" : "CORVALLO_TEST_PG_LOG");
        if (log.isEmpty())
            QSKIP("needs the statement log of the services (scripts/test)");
        Install install;
        install.preferences = preferences();
        if (argo)
            install.interfaccia = QStringLiteral("Argo");
        START(install);
        if (argo)
            showArgoList(QStringLiteral("3"));
        else
            QVERIFY(m_install.clickList(3));
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24", "25"}));
        // 120,00 + 35,50 + 0,45 into account 12345678.
        cumulate({QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23")},
                 QStringLiteral("Contributo mensa"));
        QCOMPARE(frm_menu->edt_importo->text(), QStringLiteral("155,95"));
        const QString payer = frm_menu->edt_mitt->text();
        QVERIFY(!payer.isEmpty());

        SentLog sent(log);
        bool offered = false;
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            if (plainPaper)
                frm_stampe->rdb_provasi->setChecked(true);
            offered = frm_stampe->pnl_posiz->isVisible();
        });
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(offered, button == QLatin1String("bbt_a4"));
        const QList<PdfPage> pages = printedPages();
        QCOMPARE(pages.size(), 1);
        const QString all = printedRunTogether();
        QVERIFY2(all.contains(QStringLiteral("centocinquantacinque/95")), qPrintable(all.left(800)));
        QVERIFY2(all.contains(QStringLiteral("Contributomensa(Mandati:21-22-23)")),
                 qPrintable(all.left(800)));
        QVERIFY(all.contains(QStringLiteral("12345678")));
        QVERIFY(all.contains(payer.section(u' ', 0, 0)));
        // The amount in figures: 155 euros and 95 cents in the boxes.
        QVERIFY2(all.contains(QStringLiteral("15595")) || all.contains(QStringLiteral("155,95")),
                 qPrintable(all.left(800)));
        // Only the driving row: none of the other orders' accounts.
        QVERIFY(!all.contains(QStringLiteral("33445566")));

        // Afterwards the grid holds the orders that did not go into the slip.
        QCOMPARE(m_install.orderNumbers(), QStringList({"24", "25"}));
        const QString column = argo ? QStringLiteral("mandati.NMandato")
                                    : QStringLiteral("tb_cnt_ord_pag.fi_pag_num");
        QVERIFY2(sent.contains(QStringLiteral("AND (\r\n(%1=24) OR \r\n(%1=25)) ").arg(column)),
                 qPrintable(sent.sinceMark().left(2000)));
        QVERIFY(frm_menu->rdb_cumno->isChecked());
        QVERIFY(!frm_menu->pnl_cumulo->isVisibleTo(frm_menu));
        QVERIFY(frm_menu->dbg_op->isVisibleTo(frm_menu));
        QCOMPARE(printRequest().closingCumulation, QString());
        QCOMPARE(printRequest().printed, QString());
    }

    void cumulatedPrintKeepsThePageLayout_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("print-settings window open") << false;
        QTest::newRow("preview open") << true;
    }
    void cumulatedPrintKeepsThePageLayout()
    {
        QFETCH(bool, preview);
        Install install;
        install.preferences = preferences(preview ? QStringLiteral("A") : QStringLiteral("D"));
        START(install);
        QVERIFY(m_install.clickList(3));
        cumulate({QStringLiteral("21"), QStringLiteral("22")}, QStringLiteral("Mensa"));
        // Where the reason panel and the "Conferma cumulo" button stand on the page.
        const auto places = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QList<QRect> rects;
            for (QWidget *w : {static_cast<QWidget *>(frm_menu->pnl_cumulo),
                               static_cast<QWidget *>(frm_menu->bbt_cumula),
                               static_cast<QWidget *>(frm_menu->lbl_attdis)})
                rects << QRect(w->mapTo(frm_menu, QPoint(0, 0)), w->size());
            return rects;
        };
        const QList<QRect> before = places();
        QList<QRect> during;
        bool gridHidden = false;
        const auto look = [&] {
            during = places();
            gridHidden = !frm_menu->dbg_op->isVisible();
        };
        openAndPrint(frm_menu->bbt_2, [&] {
            if (!preview) {
                look();
                return;
            }
            QTimer::singleShot(0, frm_stampe, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *p = qobject_cast<QPrintPreviewDialog *>(w); p && p->isVisible()) {
                        look();
                        p->reject();
                    }
                }
            });
        }, preview);
        // Only the cumulated slip is in view, and nothing else moved.
        QVERIFY(gridHidden);
        QCOMPARE(during, before);
        QVERIFY(frm_menu->dbg_op->isVisibleTo(frm_menu));
    }

    void cumulatedPrintClosedWithoutPrinting()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        cumulate({QStringLiteral("21"), QStringLiteral("22")}, QStringLiteral("Mensa"));
        openAndPrint(frm_menu->bbt_3, {}, false);
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24", "25"}));
        QVERIFY(frm_menu->rdb_cumno->isChecked());
        QCOMPARE(m_install.markedOrders(), QStringList());
    }

    // Cumulated slips printed one after the other until every order of the list is paid: each
    // print leaves exactly the orders that went into no slip, none at the end (nothing to
    // print), also when the orders are read again for a deduction, until the list is chosen
    // again.
    void cumulationsUntilNoOrderIsLeft_data()
    {
        QTest::addColumn<bool>("argo");
        QTest::newRow("SISSI") << false;
        QTest::newRow("ARGO") << true;
    }
    void cumulationsUntilNoOrderIsLeft()
    {
        QFETCH(bool, argo);
        Install install;
        install.preferences = preferences();
        if (argo)
            install.interfaccia = QStringLiteral("Argo");
        START(install);
        frm_menu->mke_dadata->setText(QStringLiteral("01/12/2025"));
        frm_menu->mke_adata->setText(QStringLiteral("31/12/2025"));
        QVERIFY(frm_menu->bbt_filtriClick());
        const auto chooseList = [&] {
            if (argo) {
                const int index = frm_menu->cmb_dist->findText(QStringLiteral("43"));
                QVERIFY(index > 0);
                frm_menu->cmb_dist->setCurrentIndex(index);
                emit frm_menu->cmb_dist->activated(index);
            }
            else {
                QVERIFY(m_install.clickList(43));
            }
        };
        chooseList();
        QCOMPARE(m_install.orderNumbers(), QStringList({"306", "307", "308", "309"}));

        cumulate({QStringLiteral("306"), QStringLiteral("307")}, QStringLiteral("Mensa"));
        openAndPrint(frm_menu->bbt_2);
        QVERIFY2(printedRunTogether().contains(QStringLiteral("sessantacinque/00")),
                 qPrintable(printedRunTogether().left(600)));
        QCOMPARE(m_install.orderNumbers(), QStringList({"308", "309"}));
        QCOMPARE(frm_menu->lbl_tot->text(), QStringLiteral("19,50"));

        cumulate({QStringLiteral("308"), QStringLiteral("309")}, QStringLiteral("Rifiuti"));
        openAndPrint(frm_menu->bbt_2);
        QVERIFY2(printedRunTogether().contains(QStringLiteral("diciannove/50")),
                 qPrintable(printedRunTogether().left(600)));
        // Every order is paid: none comes back, and nothing can be printed.
        QCOMPARE(m_install.orderNumbers(), QStringList());
        QCOMPARE(frm_menu->lbl_tot->text(), QStringLiteral("0,00"));
        QVERIFY(frm_menu->rdb_cumno->isChecked());
        QVERIFY(!frm_menu->bbt_a4->isEnabled() && !frm_menu->bbt_2->isEnabled()
                && !frm_menu->bbt_3->isEnabled());
        QVERIFY(frm_menu->pnl_tiposta->isHidden());

        // A deduction typed now reads nothing back either.
        frm_menu->edt_meno->setText(QStringLiteral("1"));
        QVERIFY(frm_menu->ordersFollowTheDeduction());
        QCOMPARE(m_install.orderNumbers(), QStringList());
        QVERIFY(!frm_menu->bbt_2->isEnabled());
        frm_menu->edt_meno->clear();

        // The list chosen again: all of its orders, to print.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_eledist);
        chooseList();
        QCOMPARE(m_install.orderNumbers(), QStringList({"306", "307", "308", "309"}));
        QVERIFY(frm_menu->bbt_a4->isEnabled() && frm_menu->bbt_2->isEnabled()
                && frm_menu->bbt_3->isEnabled());
        QVERIFY(!frm_menu->pnl_tiposta->isHidden());
    }

    // The fee deduction switched off, or changed, after the orders were read: the grid, the
    // total and the print carry what the switch and the field say now.
    void deductionSwitchedOrChangedReachesThePrint()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->sbt_meno->click();
        QVERIFY(frm_menu->edt_meno->isVisibleTo(frm_menu));
        frm_menu->edt_meno->setText(QStringLiteral("1,50"));
        QVERIFY(m_install.clickList(1));
        const QStringList orders = m_install.orderNumbers();
        QCOMPARE(orders.size(), 8);
        const int first = 0; // order 1: 150,00
        QCOMPARE(orders.at(first), QStringLiteral("1"));
        const auto amountOf = [](int row) {
            return dm->q_op.valueAt(row, dm->q_op.fieldIndex(QStringLiteral("ImportoPagato"))).toString();
        };
        QVERIFY2(amountOf(first).startsWith(QStringLiteral("148.5")), qPrintable(amountOf(first)));
        const QString reduced = frm_menu->lbl_tot->text();

        // Switched off: read again without it.
        m_prompter->clear();
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->sbt_meno->click();
        QCOMPARE(frm_menu->sbt_meno->text(), QStringLiteral("Attiva possibilità di sottrarre Euro"));
        QCOMPARE(m_install.orderNumbers(), orders);
        QVERIFY2(amountOf(first).startsWith(QStringLiteral("150")), qPrintable(amountOf(first)));
        const QString whole = frm_menu->lbl_tot->text();
        QVERIFY(whole != reduced);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_dist);
        openAndPrint(frm_menu->bbt_2);
        QString all = printedRunTogether();
        QVERIFY2(all.contains(QStringLiteral("centocinquanta/00")), qPrintable(all.left(600)));
        QVERIFY(!all.contains(QStringLiteral("centoquarantotto/50")));

        // On again and a value typed without leaving the field: the print reads the orders
        // again with it before anything is shown.
        m_prompter->clear();
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        frm_menu->sbt_meno->click();
        frm_menu->edt_meno->setText(QStringLiteral("2"));
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_dist);
        openAndPrint(frm_menu->bbt_2);
        all = printedRunTogether();
        QVERIFY2(all.contains(QStringLiteral("centoquarantotto/00")), qPrintable(all.left(600)));
        QVERIFY(!all.contains(QStringLiteral("centocinquanta/00")));
        QVERIFY(frm_menu->lbl_tot->text() != whole);
    }

    // A cumulated slip printed under an exclusion ends the exclusion: the orders left out come
    // back, those paid with the slip do not.
    void cumulatedPrintUnderAnExclusionShowsEveryOrderNotPaid_data()
    {
        QTest::addColumn<QStringList>("cumulated");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("some kept orders cumulated")
            << QStringList{"21", "22"} << QStringList{"23", "24", "25"};
        QTest::newRow("every kept order cumulated")
            << QStringList{"21", "22", "23", "24"} << QStringList{"25"};
    }
    void cumulatedPrintUnderAnExclusionShowsEveryOrderNotPaid()
    {
        QFETCH(QStringList, cumulated);
        QFETCH(QStringList, after);
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        frm_menu->lbl_attdis->click();
        frm_menu->opModel->setMarked(4, true); // 25 left out
        frm_menu->bbt_escludi->click();
        QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24"}));
        cumulate(cumulated, QStringLiteral("Mensa"));
        openAndPrint(frm_menu->bbt_2);
        QCOMPARE(printedPages().size(), 1);
        // The print ended the exclusion: the order left out is back, the paid ones are not.
        QCOMPARE(frm_menu->lbl_attdis->text(), QStringLiteral("Escludi alcuni mandati"));
        QVERIFY(frm_menu->lbl_escludi->isHidden());
        QCOMPARE(m_install.orderNumbers(), after);
        QVERIFY(frm_menu->rdb_cumno->isChecked());
        QVERIFY(frm_menu->bbt_2->isEnabled());
    }

    // Only a print of the kept orders ends the exclusion when the window closes; a window closed
    // without printing, or a preview closed, leaves it as confirmed with the same orders.
    void printOfTheKeptOrdersEndsTheExclusion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << "D" << true;
        QTest::newRow("preview closed") << "A" << false;
        QTest::newRow("window closed without printing") << "" << false;
    }
    void printOfTheKeptOrdersEndsTheExclusion()
    {
        QFETCH(QString, how);
        QFETCH(bool, printed);
        Install install;
        install.preferences = preferences(how.isEmpty() ? QStringLiteral("D") : how);
        START(install);
        QVERIFY(m_install.clickList(3));
        frm_menu->lbl_attdis->click();
        frm_menu->opModel->setMarked(0, true); // 21
        frm_menu->opModel->setMarked(1, true); // 22
        frm_menu->bbt_escludi->click();
        QCOMPARE(m_install.orderNumbers(), QStringList({"23", "24", "25"}));
        openAndPrint(frm_menu->bbt_2, [&] {
            if (how != QLatin1String("A"))
                return;
            QTimer::singleShot(0, frm_stampe, [] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w); preview && preview->isVisible())
                        preview->reject();
                }
            });
        }, !how.isEmpty());
        if (printed) {
            QCOMPARE(printedPages().size(), 3);
            const QString all = printedRunTogether();
            QVERIFY(all.contains(QStringLiteral("33445566")));
            // The window closed after the print: the exclusion is off and every order is back.
            QCOMPARE(frm_menu->lbl_attdis->text(), QStringLiteral("Escludi alcuni mandati"));
            QVERIFY(frm_menu->lbl_escludi->isHidden());
            QCOMPARE(m_install.orderNumbers(), QStringList({"21", "22", "23", "24", "25"}));
            QVERIFY(frm_menu->dbg_dist->isEnabled());
        }
        else {
            QVERIFY(!QFile::exists(pdfPath()));
            QCOMPARE(frm_menu->lbl_attdis->text(), QStringLiteral("Disattiva esclusione"));
            QVERIFY(!frm_menu->lbl_escludi->isHidden());
            QCOMPARE(m_install.orderNumbers(), QStringList({"23", "24", "25"}));
            QVERIFY(!frm_menu->dbg_dist->isEnabled());
        }
    }

    // --- Pupils ----------------------------------------------------------------------------------

    void oneSlipPerTickedPupil_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("three sections") << "BitBtn5";
        QTest::newRow("two sections") << "BitBtn4";
    }
    void oneSlipPerTickedPupil()
    {
        QFETCH(QString, button);
        Install install;
        install.preferences = preferences();
        START(install);
        const QStringList names = tickPupils({QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("40")});
        QCOMPARE(names.size(), 3);
        bool copiesOffered = true;
        openAndPrint(frm_menu->findChild<QPushButton *>(button), [&] {
            copiesOffered = frm_stampe->edt_ncopie->isEnabled();
            QVERIFY(frm_stampe->sbt_alunni->isVisible());
        });
        QVERIFY(!copiesOffered);
        QCOMPARE(m_prompter->texts(), QStringList());
        const QList<PdfPage> pages = printedPages();
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString page = pages[i].texts().join(QString());
            // The pupil of this slip is its payer; the rest is the typed slip.
            QVERIFY2(page.contains(QString(names[i]).remove(u' ')), qPrintable(names[i] + page.left(400)));
            for (int other = 0; other < 3; ++other) {
                if (other != i)
                    QVERIFY(!page.contains(QString(names[other]).remove(u' ')));
            }
            QVERIFY(!page.contains(QStringLiteral("RossiMario")));
            QVERIFY(page.contains(QStringLiteral("12345678")));
            QVERIFY(page.contains(QStringLiteral("venticinque/50")));
            QVERIFY(page.contains(QStringLiteral("ComunediBenevento")));
            QVERIFY(page.contains(QStringLiteral("Tassadiiscrizione")));
        }
        QCOMPARE(printRequest().kind, QStringLiteral("A"));
    }

    // A filter that cannot ask for the ticked pupils opens no print-settings window, whatever
    // stops it; a failed statement also switches pupil mode off, its register being gone.
    void pupilFilterThatCannotRunOpensNoWindow_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("modeStaysOn");
        QTest::newRow("nothing ticked") << "none" << "Nessun Alunno selezionato!!" << true;
        QTest::newRow("key that is not a whole number")
            << "letters"
            << "L'alunno Bianchi Anna ha un codice non numerico (\"12 OR 1=1\"): gli alunni non "
               "sono stati richiesti."
            << true;
        QTest::newRow("no key")
            << "no key"
            << "Gli alunni selezionati non hanno un codice nel registro: nessun bollettino può "
               "essere stampato."
            << true;
        QTest::newRow("statement that fails") << "closed" << "" << false;
        QTest::newRow("pupil no longer in the register")
            << "gone"
            << "Nessuno degli alunni selezionati è più presente nel registro degli alunni: nessun "
               "bollettino è stato stampato. Premere \"Attiva Alunni\" per leggere di nuovo il "
               "registro."
            << false;
    }
    void pupilFilterThatCannotRunOpensNoWindow()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QFETCH(bool, modeStaysOn);
        Install install;
        install.preferences = preferences();
        START(install);
        tickPupils(fixture == QLatin1String("none") ? QStringList() : QStringList{QStringLiteral("12")});
        QCOMPARE(frm_menu->btn_alu->text(), QStringLiteral("Disattiva Alunni"));
        if (fixture == QLatin1String("letters") || fixture == QLatin1String("no key")
            || fixture == QLatin1String("gone")) {
            // A register as a data source other than the stand-in could give it, or as it was
            // before the pupil left the school.
            const QVariant key = fixture == QLatin1String("letters") ? QVariant(QStringLiteral("12 OR 1=1"))
                                 : fixture == QLatin1String("gone")  ? QVariant(QStringLiteral("99999"))
                                                                     : QVariant();
            dm->q_alu.setRows({QStringLiteral("Nominativo"), QStringLiteral("Localita"),
                               QStringLiteral("Indirizzo"), QStringLiteral("Cap"), QStringLiteral("ID")},
                              {{QStringLiteral("Bianchi Anna"), QStringLiteral("Benevento"),
                                QStringLiteral("Via Roma 1"), QStringLiteral("82100"), key}});
            frm_menu->aluModel->reset();
            frm_menu->aluModel->setTicked(0, true);
        }
        else if (fixture == QLatin1String("closed")) {
            dm->db_sissi.close();
        }
        m_prompter->clear();
        bool opened = false;
        WhenShown settings(frm_stampe, [&] {
            opened = frm_stampe->isVisible();
            frm_stampe->reject();
        });
        frm_menu->BitBtn2->click();
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QVERIFY(!frm_stampe->isVisible());
        QCOMPARE(frm_menu->nessun_alunno, QStringLiteral("S"));
        QCOMPARE(m_prompter->boxes().size(), 1);
        if (!message.isEmpty())
            QCOMPARE(m_prompter->texts(), QStringList{message});
        else
            QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Error);
        QCOMPARE(frm_menu->pupilModeOn(), modeStaysOn);
        QCOMPARE(!frm_menu->ckb_alu->isHidden(), modeStaysOn);
        QCOMPARE(dm->q_alu.isOpen(), modeStaysOn);
    }

    void oddNumberOfPupilsOnA4Sheets()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        const QStringList names = tickPupils({QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("40")});
        openAndPrint(frm_menu->BitBtn2, [] { frm_stampe->rdb_provasi->setChecked(true); });
        const QList<PdfPage> pages = printedPages();
        // Two slips on the first sheet, the third pupil alone on the second.
        QCOMPARE(pages.size(), 2);
        const QString first = pages[0].texts().join(QString());
        const QString second = pages[1].texts().join(QString());
        QVERIFY(first.contains(QString(names[0]).remove(u' ')));
        QVERIFY(first.contains(QString(names[1]).remove(u' ')));
        QVERIFY(second.contains(QString(names[2]).remove(u' ')));
        QVERIFY(!second.contains(QString(names[0]).remove(u' ')));
    }

    // --- Long prints -----------------------------------------------------------------------------

    // A print of every pupil of the register shows its progress, and "Annulla" stops it in every
    // stage, through the seam or by the keys of the progress window: nothing is printed or
    // written, options and margins stay as they were, no print is counted, and the settings
    // window stays open as before; the same print then runs to its end.
    void longPrintStoppedLeavesNothing_data()
    {
        QTest::addColumn<QString>("mode");   // print mode in filid.orp
        QTest::addColumn<QString>("stopAt"); // the step at which the print is stopped
        QTest::addColumn<QString>("how");
        QTest::newRow("direct, preparing the slips")
            << "D" << "Preparazione dei bollettini: 50 di " << "seam";
        QTest::newRow("direct, on the last slip prepared")
            << "D" << "Preparazione dei bollettini: %rows di " << "seam";
        QTest::newRow("direct, writing the pages")
            << "D" << "Scrittura del file PDF: pagina 40 di " << "seam";
        QTest::newRow("direct, on the last page") << "D" << "Scrittura del file PDF: pagina %pages di "
                                                  << "seam";
        QTest::newRow("direct, Esc") << "D" << "Scrittura del file PDF: pagina 20 di " << "Esc";
        QTest::newRow("direct, Space on Annulla")
            << "D" << "Preparazione dei bollettini: 120 di " << "Space on Annulla";
        QTest::newRow("printer choice, writing the pages")
            << "S" << "Scrittura del file PDF: pagina 2 di " << "seam";
        QTest::newRow("preview, drawing it")
            << "A" << "Preparazione dell'anteprima: pagina 30 di " << "seam";
        QTest::newRow("preview, its own print")
            << "A" << "Scrittura del file PDF: pagina 60 di " << "preview's print";
    }
    void longPrintStoppedLeavesNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stopAt);
        QFETCH(QString, how);
        Install install;
        install.preferences = preferences(mode);
        START(install);
        const int pupils = tickAllPupils();
        QVERIFY2(printing::showsProgress(pupils), qPrintable(QString::number(pupils)));
        const int pages = (pupils + 1) / 2;
        stopAt.replace(QStringLiteral("%rows"), QString::number(pupils))
            .replace(QStringLiteral("%pages"), QString::number(pages));
        const QString prefsFile = m_install.paths().preferencesFile();
        const QString marginsFile = m_install.paths().marginsFile();
        const QByteArray prefsBefore = readAll(prefsFile);
        const bool marginsBefore = QFile::exists(marginsFile);
        if (mode == QLatin1String("S")) {
            m_prompter->queuePrintDialog(true);
            m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        }
        if (how == QLatin1String("preview's print"))
            m_prompter->queuePrintDialog(true);

        // Where the print was stopped, and the progress window as it stood then.
        QString stoppedAt;
        bool windowShown = false, modal = false, annullaFocused = false;
        if (how == QLatin1String("seam") || how == QLatin1String("preview's print"))
            m_prompter->cancelProgressAt(stopAt);
        m_prompter->onProgress = [&](QWidget *window, const QString &text) {
            if (!stoppedAt.isEmpty() || !text.startsWith(stopAt))
                return;
            stoppedAt = text;
            auto *progress = qobject_cast<gui::ProgressWindow *>(window);
            QVERIFY(progress);
            windowShown = progress->isVisible();
            modal = progress->windowModality() == Qt::ApplicationModal;
            annullaFocused = progress->focusWidget() == progress->cancelButton()
                             && progress->cancelButton()->text() == QLatin1String("Annulla");
            if (how == QLatin1String("Esc"))
                QTest::keyClick(progress, Qt::Key_Escape);
            else if (how == QLatin1String("Space on Annulla"))
                QTest::keyClick(progress->cancelButton(), Qt::Key_Space);
        };
        // The preview's print button, once the preview stands alone on the screen.
        bool previewStayed = false;
        QTimer previewWatch;
        previewWatch.setInterval(10);
        connect(&previewWatch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
                if (!preview || !preview->isVisible() || progressWindowsShown() > 0)
                    continue;
                previewWatch.stop();
                if (how == QLatin1String("preview's print")) {
                    preview->findChild<QAction *>(QStringLiteral("previewPrint"))->trigger();
                    previewStayed = preview->isVisible();
                }
                preview->reject();
                return;
            }
        });

        bool stillOpen = false;
        QString stampato = QStringLiteral("?");
        QByteArray prefsAfterStop;
        bool marginsAfterStop = !marginsBefore;
        bool pdfAfterStop = true;
        int windowsLeft = -1;
        openAndPrint(frm_menu->BitBtn2, [&] {
            previewWatch.start();
            frm_stampe->sbt_alunni->click();
            previewWatch.stop();
            stillOpen = frm_stampe->isVisible();
            stampato = printRequest().printed;
            prefsAfterStop = readAll(prefsFile);
            marginsAfterStop = QFile::exists(marginsFile);
            pdfAfterStop = QFile::exists(pdfPath());
            windowsLeft = progressWindowsShown();

            // The same print again, directly, to its end.
            m_prompter->onProgress = {};
            m_prompter->clear();
            frm_stampe->rdb_dir->setChecked(true);
            frm_stampe->sbt_alunni->click();
        }, false);
        QCOMPARE(stoppedAt.left(stopAt.size()), stopAt);
        QVERIFY(windowShown);
        QVERIFY(modal);
        if (how != QLatin1String("seam") && how != QLatin1String("preview's print"))
            QVERIFY(annullaFocused);
        if (how == QLatin1String("preview's print"))
            QVERIFY(previewStayed);
        QVERIFY(stillOpen);
        QCOMPARE(stampato, QString());
        QVERIFY(!pdfAfterStop);
        QCOMPARE(prefsAfterStop, prefsBefore);
        QCOMPARE(marginsAfterStop, marginsBefore);
        QCOMPARE(windowsLeft, 0);
        QCOMPARE(m_prompter->texts(), QStringList());

        QCOMPARE(printedPages().size(), pages);
        QCOMPARE(core::lineAt(core::readLines(prefsFile), 2), QStringLiteral("D"));
        QCOMPARE(core::lineAt(core::readLines(marginsFile), 4), QStringLiteral("5"));
        const QStringList &steps = m_prompter->progressTexts();
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.first(), QStringLiteral("Preparazione dei bollettini: 0 di %1").arg(pupils));
        QVERIFY(steps.contains(QStringLiteral("Preparazione dei bollettini: %1 di %1").arg(pupils)));
        QCOMPARE(steps.last(), QStringLiteral("Scrittura del file PDF: pagina %1 di %1").arg(pages));
        QCOMPARE(progressWindowsShown(), 0);
    }

    // While a long print runs, the event loop turns: timers run and the main window repaints.
    // What the user could do to the settings window meanwhile (Esc, closing it, its print button
    // again) does not disturb the print, which runs once to its end and then closes the window.
    void windowsAnswerDuringALongPrint()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        const int pupils = tickAllPupils();
        QVERIFY(printing::showsProgress(pupils));

        int ticks = 0;
        QTimer ticking;
        ticking.setInterval(1);
        connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
        int paints = 0;
        PaintCount paintCount(frm_menu, &paints);
        int ticksAtFirst = -1, paintsAtFirst = -1, ticksAtLast = -1, paintsAtLast = -1;
        bool disturbed = false, openWhileDisturbed = false;
        m_prompter->onProgress = [&](QWidget *, const QString &text) {
            if (ticksAtFirst < 0) {
                ticksAtFirst = ticks;
                paintsAtFirst = paints;
                frm_menu->update();
            }
            ticksAtLast = ticks;
            paintsAtLast = paints;
            if (!disturbed && text.startsWith(QLatin1String("Scrittura del file PDF: pagina 10 di"))) {
                disturbed = true;
                QTest::keyClick(frm_stampe, Qt::Key_Escape);
                frm_stampe->close();
                frm_stampe->sbt_alunni->click();
                openWhileDisturbed = frm_stampe->isVisible();
            }
        };
        ticking.start();
        openAndPrint(frm_menu->BitBtn2);
        ticking.stop();
        QVERIFY(disturbed);
        QVERIFY(openWhileDisturbed);
        QVERIFY2(ticksAtLast - ticksAtFirst >= 10,
                 qPrintable(QStringLiteral("%1 -> %2").arg(ticksAtFirst).arg(ticksAtLast)));
        QVERIFY(paintsAtLast > paintsAtFirst);
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(printedPages().size(), (pupils + 1) / 2);
        QCOMPARE(core::lineAt(core::readLines(m_install.paths().marginsFile()), 4), QStringLiteral("5"));
    }

    // A read of pupils that lasts (another session holds the register locked) keeps the window
    // alive: timers run and it repaints. After a moment a progress window tells what is read,
    // and its "Annulla" gives it up. Switching pupil mode on, the mode stays off; the filter of a
    // print, the print is given up: no settings window, nothing printed or told, the register on
    // the grid as it was, still ticked. The same button then does its work.
    void longPupilReadsCanBeGivenUp_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::newRow("pupil mode switched on") << false;
        QTest::newRow("filter of the ticked pupils") << true;
    }

    void longPupilReadsCanBeGivenUp()
    {
        QFETCH(bool, filter);
        Install install;
        install.preferences = preferences();
        START(install);
        const int pupils = filter ? tickAllPupils() : 0;
        if (!filter)
            typeGenericSlip();
        const QString statementBefore = dm->q_alu.statement();
        PostgresLock lock;
        QString error;
        QVERIFY2(lock.hold(QStringLiteral("sissi"), QStringLiteral("sissi.tb_alu_alunni"), &error),
                 qPrintable(error));

        int ticks = 0;
        QTimer ticking;
        ticking.setInterval(1);
        connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
        int paints = 0;
        PaintCount paintCount(frm_menu, &paints);
        QString shownText;
        int ticksAtShow = -1, paintsAtShow = -1;
        bool modal = false, annullaFocused = false, pressed = false;
        m_prompter->clear();
        // The first step shows the window; at the next one Esc is pressed on it.
        m_prompter->onProgress = [&](QWidget *window, const QString &text) {
            auto *progress = qobject_cast<gui::ProgressWindow *>(window);
            if (shownText.isEmpty()) {
                shownText = text;
                ticksAtShow = ticks;
                paintsAtShow = paints;
                return;
            }
            if (pressed || !progress || !progress->isVisible())
                return;
            pressed = true;
            modal = progress->windowModality() == Qt::ApplicationModal;
            annullaFocused = progress->focusWidget() == progress->cancelButton();
            QTest::keyClick(progress, Qt::Key_Escape);
            lock.release();
        };
        ++m_serial;
        m_prompter->setPrinterOutput(pdfPath());
        bool opened = false;
        WhenShown settings(frm_stampe, [&] {
            opened = true;
            frm_stampe->reject();
        });
        frm_menu->update();
        ticking.start();
        (filter ? frm_menu->BitBtn2 : frm_menu->btn_alu)->click();
        ticking.stop();
        QCOMPARE(shownText, filter ? QStringLiteral("Lettura degli alunni selezionati: %1")
                                         .arg(QLocale(QLocale::Italian).toString(pupils))
                                   : QStringLiteral("Lettura del registro degli alunni"));
        QVERIFY(pressed);
        QVERIFY(modal);
        QVERIFY(annullaFocused);
        QVERIFY2(ticksAtShow >= 10, qPrintable(QString::number(ticksAtShow)));
        QVERIFY(paintsAtShow > 0);
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(progressWindowsShown(), 0);
        QCOMPARE(dm->q_alu.statement(), statementBefore);
        QCOMPARE(frm_menu->pupilModeOn(), filter);
        QCOMPARE(dm->q_alu.isOpen(), filter);
        QCOMPARE(frm_menu->aluModel->rowCount(), pupils);
        QCOMPARE(int(frm_menu->aluModel->tickedRows().size()), pupils);
        if (filter) {
            QVERIFY(!opened);
            QVERIFY(!QFile::exists(pdfPath()));
            QCOMPARE(frm_menu->nessun_alunno, QStringLiteral("S"));
        }

        m_prompter->onProgress = {};
        m_prompter->clear();
        if (!filter) {
            frm_menu->btn_alu->click();
            QVERIFY(frm_menu->pupilModeOn());
            QVERIFY(dm->q_alu.recordCount() > 0);
            QCOMPARE(m_prompter->texts(), QStringList());
            return;
        }
        openAndPrint(frm_menu->BitBtn2);
        QCOMPARE(frm_menu->nessun_alunno, QString());
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(printedPages().size(), (pupils + 1) / 2);
    }

    // A few dozen slips are done before a window could be read: no progress is shown.
    void shortPrintShowsNoProgress()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        tickPupils({QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("40")});
        openAndPrint(frm_menu->BitBtn2);
        QCOMPARE(printedPages().size(), 2);
        QCOMPARE(m_prompter->progressTexts(), QStringList());
    }

    void progressText_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        using Stage = report::Progress::Stage;
        QTest::newRow("slips, thousands with a dot")
            << int(Stage::Composing) << 1234 << 5000 << "Preparazione dei bollettini: 1.234 di 5.000";
        QTest::newRow("preview") << int(Stage::Previewing) << 7 << 2500
                                 << "Preparazione dell'anteprima: pagina 7 di 2.500";
        QTest::newRow("printer") << int(Stage::Printing) << 12 << 90
                                 << "Invio alla stampante: pagina 12 di 90";
        QTest::newRow("PDF file") << int(Stage::Writing) << 1000 << 1000
                                  << "Scrittura del file PDF: pagina 1.000 di 1.000";
        QTest::newRow("total not known") << int(Stage::Printing) << 3 << 0
                                         << "Invio alla stampante: pagina 3";
        QTest::newRow("the first page, before it is begun")
            << int(Stage::Writing) << 0 << 90 << "Scrittura del file PDF: pagina 1 di 90";
        QTest::newRow("no slip prepared yet")
            << int(Stage::Composing) << 0 << 180 << "Preparazione dei bollettini: 0 di 180";
    }
    void progressText()
    {
        QFETCH(int, stage);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(printing::progressText(report::Progress::Stage(stage), done, total), text);
    }

    // F1 in the print-settings window opens the guide at its section, usable over the window.
    void guideOfThePrintSettings()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        QVERIFY(m_install.clickList(3));
        QString section;
        bool enabled = false;
        openAndPrint(frm_menu->bbt_2, [&] {
            QTest::keyClick(frm_stampe->edt_top, Qt::Key_F1);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frm_guida") && w->isVisible()) {
                    section = w->findChild<QTextBrowser *>()->source().fragment();
                    // A child of the modal window in use, so that window does not block it.
                    enabled = w->parentWidget() == frm_stampe;
                    w->close();
                }
            }
        }, false);
        QCOMPARE(section, QStringLiteral("stampa"));
        QVERIFY(enabled);
    }

    // A text that the form cannot hold: the user is asked first; "No" prints and stores nothing
    // and leaves the window open.
    void cutTextIsToldBeforePrinting()
    {
        Install install;
        install.preferences = preferences();
        START(install);
        typeGenericSlip();
        // 200 characters: more than the one line of the three-section strip's payee holds in its
        // smallest size.
        frm_menu->edt_dest->setText(QStringLiteral("Agenzia Viaggi e Turismo Scolastico "
                                                   "Internazionale del Sannio e dell'Irpinia ").repeated(3)
                                        .left(200));
        const QByteArray before = readAll(m_install.paths().preferencesFile());
        m_prompter->answerByRule(QString(), gui::Prompter::Answer::No);
        bool stillOpen = false;
        openAndPrint(frm_menu->BitBtn5, [&] {
            frm_stampe->sbt_alunni->click();
            stillOpen = frm_stampe->isVisible();
        }, false);
        QVERIFY(stillOpen);
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("\rBollettino 1: intestatario tagliato\r")),
                 qPrintable(m_prompter->texts().first()));
        QVERIFY(!QFile::exists(pdfPath()));
        QCOMPARE(readAll(m_install.paths().preferencesFile()), before);
        QVERIFY(!QFile::exists(m_install.paths().marginsFile()));

        // "Si" prints it.
        m_prompter->clear();
        m_prompter->queueAnswer(gui::Prompter::Answer::Yes);
        openAndPrint(frm_menu->BitBtn5);
        QCOMPARE(m_prompter->texts().size(), 1);
        QCOMPARE(printedPages().size(), 1);
    }

    void cutSlipName_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QString>("name");
        QTest::newRow("an order by its number") << 4 << "15" << "" << "Mandato 15";
        QTest::newRow("a pupil's slip by its place and the pupil")
            << 1 << "" << "Rossi Mario" << "Bollettino 2 (Rossi Mario)";
        QTest::newRow("a typed slip by its place") << 0 << "" << "" << "Bollettino 1";
        QTest::newRow("a pupil without a name by its place") << 2 << "" << "  " << "Bollettino 3";
    }
    void cutSlipName()
    {
        QFETCH(int, row);
        QFETCH(QString, orderNumber);
        QFETCH(QString, pupil);
        QFETCH(QString, name);
        QCOMPARE(printing::cutSlipName(row, orderNumber, pupil), name);
        QCOMPARE(printing::cutTextLine(printing::cutSlipName(row, orderNumber, pupil),
                                       QStringLiteral("localita")),
                 name + QStringLiteral(": località tagliata"));
    }

    void cutTextsQuestionText()
    {
        QCOMPARE(printing::cutTextLine(QStringLiteral("Mandato 15"), QStringLiteral("causale")),
                 QStringLiteral("Mandato 15: causale tagliata"));
        QCOMPARE(printing::cutTextLine(QStringLiteral("Bollettino 2"), QStringLiteral("importo")),
                 QStringLiteral("Bollettino 2: importo in lettere tagliato"));
        QStringList lines;
        for (int i = 1; i <= 23; ++i)
            lines << printing::cutTextLine(QStringLiteral("Mandato %1").arg(i), QStringLiteral("localita"));
        const QString question = printing::cutTextsQuestion(lines);
        QVERIFY(question.startsWith(QStringLiteral("Alcuni testi non entrano nel bollettino e "
                                                   "verrebbero stampati tagliati:\rMandato 1: "
                                                   "località tagliata\r")));
        QVERIFY(question.contains(QStringLiteral("\rMandato 20: località tagliata\r... e altri 3\r\r")));
        QVERIFY(!question.contains(QStringLiteral("Mandato 21")));
        QVERIFY(question.endsWith(QStringLiteral("Stampare comunque?")));
    }
};

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
