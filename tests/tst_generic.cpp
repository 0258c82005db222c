// Generic slips: the rules of the typed slip and of its list files, then the generic page of the
// main window in-process, with its dialogs answered and the list files read back byte for byte.
#include "core/Fdm.h"
#include "core/dataroot.h"
#include "generic/listfile.h"
#include "generic/pupilrules.h"
#include "gui/Fmenu.h"
#include "gui/TEditTyped.h"
#include "tests/support/captions.h"
#include "tests/support/files.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/windowfixtures.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This warning is expected when an opened file's first line is not exactly ID.
const QString kNotAListFile = QStringLiteral(
    "Il contenuto del file selezionato potrebbe essere non conforme alle caratteristiche "
    "necessarie...verificare!");
// This Information text is expected when the amount field is left holding a value that
// amountAccepted refuses.
const QString kTwoDecimals = QStringLiteral("L'importo deve avere due decimali!");

// Fills up to kFieldCount entries from texts. Missing entries stay empty and extra ones are
// dropped, so fieldsOf({}) is all empty.
generic::GenericFields fieldsOf(const QStringList &texts)
{
    generic::GenericFields fields;
    for (int i = 0; i < generic::kFieldCount && i < texts.size(); ++i)
        fields[i] = texts.at(i);
    return fields;
}

// Flattens the fields into a list in index order, so QCOMPARE can print both sides.
QStringList textsOf(const generic::GenericFields &fields)
{
    return QStringList(fields.begin(), fields.end());
}

// Also remembers what each file dialog was opened on.
class RecordingPrompter : public ScriptedPrompter
{
public:
    // The directory proposed to each open dialog, in call order.
    QStringList openProposed;
    // The starting path of each save dialog, in call order; it may be a folder or a file.
    QStringList saveProposed;
    // The filters of both dialog kinds, in one list in call order.
    QStringList filters;

    // Records what was offered, then lets the scripted queue give the answer, so tests can check
    // both the proposal and the choice.
    QString openFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override
    {
        openProposed << dir;
        filters << filter;
        return ScriptedPrompter::openFileName(parent, title, dir, filter);
    }
    QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override
    {
        saveProposed << dir;
        filters << filter;
        return ScriptedPrompter::saveFileName(parent, title, dir, filter);
    }
};

} // namespace

// The fixture supplies root(), openRoot/closeRoot and the prompter m_prompter. Each test drives
// the Tfrm_menu window through frm_menu and reads from the prompter which dialogs and messages
// appeared.
class TestGeneric : public QObject, private EmptyRootFixture<RecordingPrompter>
{
    Q_OBJECT
private:
    // root() ends with a separator, so this is root plus Corvallo/Generici; listFolder must return
    // the same path.
    QString folder() const { return root() + QStringLiteral("Corvallo/Generici"); }

    QList<QLineEdit *> fields() const
    {
        return {frm_menu->edt_cc,   frm_menu->edt_importo, frm_menu->edt_dest,
                frm_menu->edt_causale, frm_menu->edt_mitt, frm_menu->edt_via,
                frm_menu->edt_cap,  frm_menu->edt_citta};
    }
    QStringList fieldTexts() const
    {
        QStringList texts;
        for (QLineEdit *field : fields())
            texts << field->text();
        return texts;
    }
    void setFieldTexts(const QStringList &texts)
    {
        // texts.value(i) yields an empty string past the end of the list, so a shorter list clears
        // the remaining fields.
        for (int i = 0; i < generic::kFieldCount; ++i)
            fields().at(i)->setText(texts.value(i));
    }
    void activate()
    {
        // Key clicks reach only the active window, so every test that types waits for activation
        // first.
        frm_menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm_menu));
    }
    void typeText(QWidget *field, const QString &text)
    {
        // QTest::keyClicks takes ASCII only; other letters go as key events with their text.
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(field, c.toLatin1());
            }
            else {
                // Key_unknown with a text makes the line edit insert that letter; both press and
                // release are sent, as a real key would send them.
                QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), {});
                QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), {});
            }
        }
    }

private slots:
    // Every test starts from a fresh main window on an empty data root, on the generic page.
    // The page needs no database: the start-up is not run.

    void init()
    {
        // A new window on an empty root for each test keeps field texts, listFileName and
        // memo_alunni from carrying over from the previous test.
        QVERIFY(openRoot());
        frm_menu = new Tfrm_menu;
        frm_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm_menu));
        // Every test starts on the page held by p_alunni, and the compare stops the test if the
        // switch did not happen.
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), frm_menu->p_alunni);
    }

    // cleanup only closes the root.
    void cleanup() { closeRoot(); }

    // --- Rules ------------------------------------------------------------------------------

    void amountCheck_data()
    {
        // The rule accepts an empty text, or one with a single comma followed by exactly two
        // characters; the part before the comma may be empty.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("two decimals") << "12,50" << true;
        QTest::newRow("no comma") << "12" << false;
        QTest::newRow("one decimal") << "12,5" << false;
        QTest::newRow("three decimals") << "12,500" << false;
        QTest::newRow("nothing before the comma") << ",50" << true;
        QTest::newRow("two commas") << "1,,5" << false;
        // Two commas are refused even when the last one has two digits after it, so the rule
        // counts commas and does not only look at the tail.
        QTest::newRow("two commas, two after the last") << "1,2,50" << false;
        QTest::newRow("comma last") << "12," << false;
        // A point is not taken as the separator by this rule.
        QTest::newRow("point is not a comma") << "12.50" << false;
    }

    void amountCheck()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        QCOMPARE(generic::amountAccepted(amount), accepted);
    }

    void listFileLines()
    {
        // A list file's lines are ID followed by the eight fields in page order.
        const QStringList every = {"1234567890", "12,50", "Payee", "Reason",
                                   "Payer", "Street", "82019", "Town"};
        QCOMPARE(generic::listFileLines(fieldsOf(every)), QStringList{"ID"} + every);

        // Only the town typed: nine lines, eight of them empty.
        const QStringList town = {"", "", "", "", "", "", "", "Forlì"};
        QCOMPARE(generic::listFileLines(fieldsOf(town)),
                 (QStringList{"ID", "", "", "", "", "", "", "", "Forlì"}));
    }

    void readListFile_data()
    {
        // readListFile returns the eight fields and whether the first line is exactly ID.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("marked");
        const QStringList eight = {"1", "2,00", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("nine lines") << QStringList{"ID"} + eight << eight << true;
        // Missing lines leave their fields empty, and the file still counts as marked.
        QTest::newRow("four lines")
            << QStringList{"ID", "123", "12,50", "Payee"}
            << QStringList{"123", "12,50", "Payee", "", "", "", "", ""} << true;
        // The mark must match exactly: small letters or a trailing blank unmark the file, but its
        // fields are read all the same.
        QTest::newRow("mark in small letters") << QStringList{"id"} + eight << eight << false;
        QTest::newRow("mark with a blank") << QStringList{"ID "} + eight << eight << false;
        QTest::newRow("lines past the ninth ignored")
            << QStringList{"ID"} + eight + QStringList{"9", "10"} << eight << true;
        // With no lines at all the result is eight empty fields and no mark.
        QTest::newRow("no lines") << QStringList() << QStringList(8, QString()) << false;
    }

    void readListFile()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, fields);
        QFETCH(bool, marked);
        const generic::ListFileContent content = generic::readListFile(lines);
        QCOMPARE(textsOf(content.fields), fields);
        QCOMPARE(content.marked, marked);
    }

    void nothingTyped()
    {
        QVERIFY(generic::allEmpty(fieldsOf({})));
        QVERIFY(!generic::allEmpty(fieldsOf({"", "", "", "", "", "", "", "Roma"})));
        // A blank counts as typed, so allEmpty looks for empty strings, not blank ones.
        QVERIFY(!generic::allEmpty(fieldsOf({"", "", " "})));
    }

    // --- The page -----------------------------------------------------------------------------

    void pageTextsCaptionsAndTabOrder()
    {
        QCOMPARE(frm_menu->lbl_generici->text(),
                 QStringLiteral("Questa funzione serve a stampare bollettini generici, singolo e/o "
                                "multiplo, per vario uso (tasse alunni, gite, ECDL, ecc...). "
                                "Impostare i dati  da stampare e poi il numero di bollettini da "
                                "produrre."));
        // The captions in fields() order. Each field must be the buddy of exactly one label, and
        // that label must carry its caption.
        const QStringList captions = {"N° C/C.......", "Importo......", "Intestato a",
                                      "Causale.....",  "Eseguito da",   "Via - Piazza",
                                      "Cap...........", "Località......"};
        const QList<QLabel *> labels = frm_menu->p_alunni->findChildren<QLabel *>();
        for (int i = 0; i < generic::kFieldCount; ++i) {
            QLineEdit *field = fields().at(i);
            QStringList buddies;
            for (QLabel *label : labels) {
                if (label->buddy() == field)
                    buddies << label->text();
            }
            QCOMPARE(buddies, QStringList{captions.at(i)});
            // Every field needs a non-empty accessible name; a failure prints its objectName.
            QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
        }
        QCOMPARE(frm_menu->BitBtn3->text(), QStringLiteral(" Apri elenco..."));
        QCOMPARE(frm_menu->bbt_pul_gen->text(), QStringLiteral("Pulisci campi"));
        QCOMPARE(frm_menu->BitBtn1->text(), QStringLiteral(" Salva con nome..."));
        QCOMPARE(frm_menu->BitBtn2->text(), QStringLiteral("2 Dazeroziza su foglio (A4)"));
        QCOMPARE(frm_menu->BitBtn4->text(), QStringLiteral("Bollettino a 2 sez.(singolo)"));
        QCOMPARE(frm_menu->BitBtn5->text(), QStringLiteral("Bollettino a 3 sez.(singolo)"));
        // Returns the title of the nearest QGroupBox ancestor, or an empty string when there is
        // none.
        auto groupOf = [](QWidget *w) {
            for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
                if (auto *group = qobject_cast<QGroupBox *>(p))
                    return group->title();
            }
            return QString();
        };
        QCOMPARE(groupOf(frm_menu->BitBtn2), QStringLiteral("STAMPE (su fogli A4)"));
        QCOMPARE(groupOf(frm_menu->BitBtn4), QStringLiteral("STAMPE (con stampanti INK-JET)"));
        QCOMPARE(groupOf(frm_menu->BitBtn5), QStringLiteral("STAMPE (con stampanti INK-JET)"));
        // Every caption of the page stands whole, the group titles with their brackets.
        const QStringList clipped = clippedCaptions(frm_menu->p_alunni);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        // These three fields show no context menu.
        for (QWidget *field : {static_cast<QWidget *>(frm_menu->edt_cc),
                               static_cast<QWidget *>(frm_menu->edt_importo),
                               static_cast<QWidget *>(frm_menu->edt_cap)})
            QCOMPARE(field->contextMenuPolicy(), Qt::NoContextMenu);

        // The Tab key walks the page from top to bottom.
        activate();
        const QList<QWidget *> expected = {
            frm_menu->edt_cc,   frm_menu->edt_importo, frm_menu->edt_dest,    frm_menu->edt_causale,
            frm_menu->edt_mitt, frm_menu->edt_via,     frm_menu->edt_cap,     frm_menu->edt_citta,
            frm_menu->BitBtn3,  frm_menu->bbt_pul_gen, frm_menu->BitBtn1,     frm_menu->BitBtn2,
            frm_menu->BitBtn4,  frm_menu->BitBtn5};
        // TabFocusReason makes this first focus an entry by Tab; from then on, each step asks the
        // current focus widget for the next one.
        frm_menu->edt_cc->setFocus(Qt::TabFocusReason);
        QList<QWidget *> walked = {QApplication::focusWidget()};
        // Thirteen Tab presses follow, one for each remaining entry of expected, so a misplaced
        // widget or a field that keeps the focus shows up in walked.
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
    }

    void typingLimitsAndKeys_data()
    {
        // Each row names the field by objectName, the keys typed one at a time, and the text that
        // must remain.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // Only digits go in, ten at most: of 1234567890123 the first ten remain.
        QTest::newRow("account: digits, 10") << "edt_cc" << "12a-34567.890123" << "1234567890";
        QTest::newRow("amount: point becomes comma") << "edt_importo" << "12.50" << "12,50";
        // Letters, minus and e are dropped, and the 1, 2, comma, 5 and 0 that remain give 12,50.
        QTest::newRow("amount: letters and signs refused") << "edt_importo" << "1x2-,5e0" << "12,50";
        // The amount holds eleven characters; the eleventh is the comma, so the decimals are
        // refused.
        QTest::newRow("amount: 11") << "edt_importo" << "1234567890,99" << "1234567890,";
        QTest::newRow("payee: 200") << "edt_dest" << QString(205, u'd') << QString(200, u'd');
        QTest::newRow("reason: 200") << "edt_causale" << QString(201, u'c') << QString(200, u'c');
        // Free-text fields take any key, accented letters and quotes included.
        QTest::newRow("payer: 200, any key") << "edt_mitt" << "Caffè & Co. 'Ò'" << "Caffè & Co. 'Ò'";
        QTest::newRow("street: 50") << "edt_via" << QString(51, u'v') << QString(50, u'v');
        // Digits only, five at most: 82019123 is cut to 82019.
        QTest::newRow("cap: digits, 5") << "edt_cap" << "8a20 19123" << "82019";
        // The accented letter counts as one character, so 5 plus 45 t reach the limit of 50.
        QTest::newRow("town: 50") << "edt_citta" << QStringLiteral("Forlì") + QString(50, u't')
                                  << QStringLiteral("Forlì") + QString(45, u't');
    }

    void typingLimitsAndKeys()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto *edit = frm_menu->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        activate();
        edit->setFocus();
        typeText(edit, keys);
        QCOMPARE(edit->text(), text);
        // Backspace removes the last character whatever the limit, so shortening is never blocked.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), text.chopped(1));
    }

    // The limits hold typing and pasting; a text the program puts in stays whole and can only
    // be shortened.
    void typingLimitsLeaveLoadedTextsWhole()
    {
        activate();
        QLineEdit *payee = frm_menu->edt_dest;
        // setText goes past the 200 limit, and the 250 letters stay whole.
        const QString long250 = QString(250, u'p');
        payee->setText(long250);
        QCOMPARE(payee->text(), long250);
        payee->setFocus();
        payee->end(false);
        // Typing at the end of a text longer than the limit is refused.
        QTest::keyClick(payee, Qt::Key_X);
        QCOMPARE(payee->text(), long250);
        QTest::keyClick(payee, Qt::Key_Backspace);
        // At 249 the text is still over 200, so X is still refused.
        QTest::keyClick(payee, Qt::Key_X);
        QCOMPARE(payee->text(), QString(249, u'p'));
        // Over a selection, what goes in is no longer than what it replaces.
        payee->setSelection(0, 3);
        QApplication::clipboard()->setText(QStringLiteral("abcd"));
        // Only three of abcd replace the three selected letters, which keeps the length at 249:
        // abc plus 246 p.
        QTest::keyClick(payee, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(payee->text(), QStringLiteral("abc") + QString(246, u'p'));
        payee->setSelection(0, 3);
        // x replaces the selection and leaves 247 characters; y would lengthen the text and is
        // refused.
        QTest::keyClicks(payee, QStringLiteral("xy"));
        QCOMPARE(payee->text(), QStringLiteral("x") + QString(246, u'p'));
        // Once shortened to the limit, typing works up to it.
        payee->setSelection(0, 48);
        // Deleting 48 of the 247 leaves 199 p. The first z brings the text to 200 and the second
        // is refused.
        QTest::keyClick(payee, Qt::Key_Backspace);
        QTest::keyClicks(payee, QStringLiteral("zz"));
        QCOMPARE(payee->text(), QStringLiteral("z") + QString(199, u'p'));

        // Pasting: cut at the first line end and at the limit.
        QLineEdit *street = frm_menu->edt_via;
        street->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("Via Roma, 1\r\nsecond line"));
        QTest::keyClick(street, Qt::Key_V, Qt::ControlModifier);
        // Only the part before the CR LF is pasted, 11 characters.
        QCOMPARE(street->text(), QStringLiteral("Via Roma, 1"));
        QApplication::clipboard()->setText(QString(60, u's'));
        QTest::keyClick(street, Qt::Key_V, Qt::ControlModifier);
        // 50 minus 11 leaves room for 39 of the 60 letters.
        QCOMPARE(street->text(), QStringLiteral("Via Roma, 1") + QString(39, u's'));

        // A typed field takes a paste only as it would take it typed, and only as far as it fits.
        TEditTyped *account = frm_menu->edt_cc;
        account->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("12ab"));
        QTest::keyClick(account, Qt::Key_V, Qt::ControlModifier);
        // The paste is first cut to ten characters; 12ab still contains letters, so it is refused
        // whole and the field stays empty.
        QCOMPARE(account->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("123456789012ab"));
        QTest::keyClick(account, Qt::Key_V, Qt::ControlModifier);
        // Cut to ten, the paste is 1234567890, all digits, so it goes in; the letters fall past
        // the cut.
        QCOMPARE(account->text(), QStringLiteral("1234567890"));
        TEditTyped *amount = frm_menu->edt_importo;
        amount->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("7.25"));
        QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        // A pasted point becomes a comma, as a typed one does.
        QCOMPARE(amount->text(), QStringLiteral("7,25"));
    }

    void amountCheckedOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        // The verdicts match amountCheck: a text is kept when amountAccepted accepts it.
        QTest::newRow("12,50") << "12,50" << true;
        QTest::newRow("12") << "12" << false;
        QTest::newRow("12,5") << "12,5" << false;
        QTest::newRow(",50") << ",50" << true;
        QTest::newRow("1,,5") << "1,,5" << false;
        QTest::newRow("empty") << "" << true;
    }

    void amountCheckedOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        activate();
        TEditTyped *amount = frm_menu->edt_importo;
        // Entering by Tab lets the later Tab count as leaving the field; no message is expected
        // while typing, only on leaving.
        amount->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(amount, typed);
        QCOMPARE(amount->text(), typed);
        QCOMPARE(m_prompter->texts(), QStringList());
        // Focus moves on to the payee even when the amount is refused; the refused text is then
        // cleared and an Information box shown.
        QTest::keyClick(amount, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), frm_menu->edt_dest);
        QCOMPARE(m_prompter->texts(), kept ? QStringList() : QStringList{kTwoDecimals});
        if (!kept)
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Information);
        QCOMPARE(amount->text(), kept ? typed : QString());
    }

    void amountNotCheckedWhenTheWindowLosesTheFocus()
    {
        activate();
        TEditTyped *amount = frm_menu->edt_importo;
        amount->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(amount, QStringLiteral("12"));
        // A message box or another program taking the focus is not leaving the field.
        for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            // The events are sent straight to the field, so no real change of window is needed;
            // neither reason may trigger the check.
            QFocusEvent out(QEvent::FocusOut, reason);
            QApplication::sendEvent(amount, &out);
        }
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(amount->text(), QStringLiteral("12"));
        // Enter moves on to the payee, and that leaves the field.
        amount->setFocus(Qt::TabFocusReason);
        // Return moves on to the payee, which counts as leaving, so 12 is refused and cleared.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), frm_menu->edt_dest);
        QCOMPARE(m_prompter->texts(), QStringList{kTwoDecimals});
        QCOMPARE(amount->text(), QString());
    }

    void clearButtonAndShowingThePageEmptyTheFields()
    {
        const QStringList filled = {"1", "2,00", "3", "4", "5", "6", "7", "8"};
        setFieldTexts(filled);
        // The clear button empties all eight fields.
        QTest::mouseClick(frm_menu->bbt_pul_gen, Qt::LeftButton);
        QCOMPARE(fieldTexts(), QStringList(8, QString()));

        // Switching to either other page and back also empties the fields, and no path shows a
        // message.
        for (QWidget *other : {frm_menu->p_servizi, frm_menu->p_base}) {
            setFieldTexts(filled);
            frm_menu->pgc_tiposta->setCurrentWidget(other);
            QCOMPARE(frm_menu->pgc_tiposta->currentWidget(), other);
            frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
            QCOMPARE(fieldTexts(), QStringList(8, QString()));
        }
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    void saveRefusedWhenNothingTyped()
    {
        const QString path = folder() + QStringLiteral("/nothing.txt");
        // A name is queued but must stay unused, because the warning comes before any save dialog.
        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Nessun campo digitato... Salvataggio non consentito!")});
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Warning);
        QCOMPARE(m_prompter->saveProposed, QStringList()); // no dialog
        QVERIFY(!QFileInfo::exists(path));
    }

    void saveWritesTheListFileAndOpenReadsItBack_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("bytes");
        // Nine lines, each ended by CR LF, the last included; empty fields give empty lines.
        QTest::newRow("only the town")
            << QStringList{"", "", "", "", "", "", "", "Roma"}
            << QByteArray("ID\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nRoma\r\n");
        // The file is written in the single-byte code page, one byte per accented letter, and the
        // bytes must match exactly.
        QTest::newRow("every field, accented letters in the code page")
            << QStringList{"1234567890",
                           "12,50",
                           "Società Sportiva",
                           "Quota € gita \"Perù\"",
                           "Caffè Né",
                           "Piazza Unità d'Italia, 1",
                           "82019",
                           "Forlì"}
            << QByteArray("ID\r\n1234567890\r\n12,50\r\nSociet\xE0 Sportiva\r\nQuota \x80 gita "
                          "\"Per\xF9\"\r\nCaff\xE8 N\xE9\r\nPiazza Unit\xE0 d'Italia, 1\r\n82019\r\n"
                          "Forl\xEC\r\n");
    }

    void saveWritesTheListFileAndOpenReadsItBack()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, bytes);
        // The payer is typed, so that accented letters take the keyboard's road.
        setFieldTexts(texts);
        activate();
        frm_menu->edt_mitt->clear();
        frm_menu->edt_mitt->setFocus();
        typeText(frm_menu->edt_mitt, texts.at(4));
        QCOMPARE(fieldTexts(), texts);

        const QString path = folder() + QStringLiteral("/gita.txt");
        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Dati memorizzati correttamente!")});
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Information);
        // The file is compared byte for byte, line ends and encoding included.
        QCOMPARE(readAll(path), bytes);
        // memo_alunni holds the lines just written, ID first.
        QCOMPARE(frm_menu->memo_alunni, QStringList{"ID"} + texts);

        // The fields are cleared first, so the later compare proves they came back from the file.
        QTest::mouseClick(frm_menu->bbt_pul_gen, Qt::LeftButton);
        // Recorded boxes are dropped, so the open is checked to show no message.
        m_prompter->clear();
        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(fieldTexts(), texts);
        QVERIFY(m_prompter->allAnswersUsed());
    }

    void openFillsTheFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("warned");
        QTest::newRow("four lines, no line end after the last")
            << QByteArray("ID\r\n001234567\r\n12,50\r\nComune di Forl\xEC")
            << QStringList{"001234567", "12,50", "Comune di Forlì", "", "", "", "", ""} << false;
        QTest::newRow("first line in small letters")
            << QByteArray("id\r\n1\r\n2,00\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n")
            << QStringList{"1", "2,00", "3", "4", "5", "6", "7", "8"} << true;
        QTest::newRow("lines past the ninth ignored")
            << QByteArray("ID\r\n1\r\n2,00\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nnine\r\nten\r\n")
            << QStringList{"1", "2,00", "3", "4", "5", "6", "7", "8"} << false;
        QTest::newRow("values longer than the typing limits, amount unchecked")
            << QByteArray("ID\r\n123456789012\r\n1,5\r\n") + QByteArray(250, 'p')
                   + QByteArray("\r\n\r\n\r\n\r\n8201999\r\n")
            << QStringList{"123456789012", "1,5", QString(250, u'p'), "", "", "", "8201999", ""}
            << false;
        // An empty file has no mark, warns, and clears all eight fields.
        QTest::newRow("empty file") << QByteArray() << QStringList(8, QString()) << true;
        // Valid UTF-8 is read as UTF-8 (no "Ã" or "â‚¬"), anything else as Windows-1252.
        QTest::newRow("UTF-8")
            << QByteArray("ID\r\n1\r\n2,00\r\nComune di Forl\xC3\xAC\r\nQuota 10 \xE2\x82\xAC\r\n")
            << QStringList{"1", "2,00", "Comune di Forlì", "Quota 10 €", "", "", "", ""} << false;
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBFID\r\n1\r\n2,00\r\nCitt\xC3\xA0\r\n")
            << QStringList{"1", "2,00", "Città", "", "", "", "", ""} << false;
        QTest::newRow("Windows-1252 euro and curly quotes")
            << QByteArray("ID\r\n1\r\n2,00\r\n\x93Scuola\x94\r\nQuota 10 \x80\r\n")
            << QStringList{"1", "2,00", "“Scuola”", "Quota 10 €", "", "", "", ""} << false;
        // A lone CR ends a line, as for the Windows programs that write these files too.
        QTest::newRow("lone CR ends a line")
            << QByteArray("ID\r1\r\n2,00\r3\r4\r\n5\r6\r7\r8\r")
            << QStringList{"1", "2,00", "3", "4", "5", "6", "7", "8"} << false;
    }

    void openFillsTheFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        QFETCH(bool, warned);
        QVERIFY(QDir().mkpath(folder()));
        const QString path = folder() + QStringLiteral("/elenco.txt");
        QVERIFY(writeAll(path, bytes));
        // Every field starts filled, so an empty expected value proves that the file overwrote it.
        setFieldTexts({"old", "9,99", "old", "old", "old", "old", "11111", "old"});
        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), warned ? QStringList{kNotAListFile} : QStringList());
        if (warned)
            QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Warning);
        QCOMPARE(fieldTexts(), texts);
        // The name is remembered even when the mark was missing.
        QCOMPARE(frm_menu->listFileName, path);
    }

    // A file that no field can hold is refused with its line and byte, as corvallo-pdf refuses
    // it: the fields and the remembered name stay as they were.
    void openRefusesWhatNoFieldCanHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        QTest::newRow("byte undefined in Windows-1252")
            << QByteArray("ID\r\n1\r\n2,00\r\nScuola\x81\r\n") << "riga 4, byte 7" << "0x81";
        QTest::newRow("escape sequence")
            << QByteArray("ID\r\n1\r\n2,00\r\n\x1B[31mScuola\r\n") << "riga 4, byte 1" << "U+001B";
        QTest::newRow("C1 control character in UTF-8")
            << QByteArray("ID\r\n1\r\n\xC2\x9B" "2,00\r\n") << "riga 3, byte 1" << "U+009B";
        // The explicit length of 8 keeps the NUL byte, which would otherwise end the literal.
        QTest::newRow("NUL byte")
            << QByteArray("ID\r\n1\0\r\n", 8) << "riga 2, byte 2" << "0x00";
        // A file read as UTF-8 up to a byte that is not UTF-8 is refused at that byte, not read
        // again in the other code page: Perch is five bytes, so the sixth fails.
        QTest::newRow("UTF-8 with a Windows-1252 byte")
            << QByteArray("ID\r\n1\r\n2,00\r\nCitt\xC3\xA0\r\nPerch\xE8\r\n") << "riga 5, byte 6" << "0xE8";
        QTest::newRow("no line end: not a text file")
            << QByteArray("ID\r\n") + QByteArray(20000, 'x') << "riga 2" << "8192";
    }
    void openRefusesWhatNoFieldCanHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        QFETCH(QString, what);
        QVERIFY(QDir().mkpath(folder()));
        const QString path = folder() + QStringLiteral("/elenco.txt");
        QVERIFY(writeAll(path, bytes));
        const QStringList filled = {"1", "2,00", "3", "4", "5", "6", "7", "8"};
        setFieldTexts(filled);
        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        // Exactly one Error box is expected, naming the path, the place and the offending byte or
        // code point.
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
        const QString text = m_prompter->texts().at(0);
        QVERIFY2(text.contains(path) && text.contains(where) && text.contains(what), qPrintable(text));
        // The page is left exactly as it was, and listFileName stays empty.
        QCOMPARE(fieldTexts(), filled);
        QCOMPARE(frm_menu->listFileName, QString());
    }

    void cancelledOrFailedFileOperationsChangeNothing()
    {
        const QStringList filled = {"1", "2,00", "3", "4", "5", "6", "7", "8"};
        setFieldTexts(filled);

        // Open cancelled.
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        // With no file name queued, the open dialog still opens once and nothing changes.
        QCOMPARE(m_prompter->openProposed.size(), 1);
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(fieldTexts(), filled);

        // Save cancelled: nothing written.
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->saveProposed.size(), 1);
        QCOMPARE(m_prompter->texts(), QStringList());
        // The folder holds no file after a cancelled save.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());

        // A file that cannot be read: the system's error, the fields as they were.
        const QString missing = folder() + QStringLiteral("/gone.txt");
        m_prompter->queueFileName(missing);
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
        // The error text starts with the path and a colon, followed by the system's reason.
        QVERIFY2(m_prompter->texts().at(0).startsWith(missing + QStringLiteral(": ")),
                 qPrintable(m_prompter->texts().at(0)));
        QCOMPARE(fieldTexts(), filled);
        QCOMPARE(frm_menu->listFileName, QString());

        // A file that cannot be written: the system's error, no file, no name remembered.
        m_prompter->clear();
        // A path inside folders that do not exist cannot be written.
        const QString unwritable = root() + QStringLiteral("no/such/folder/elenco.txt");
        m_prompter->queueFileName(unwritable);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
        QVERIFY2(m_prompter->texts().at(0).startsWith(unwritable + QStringLiteral(": ")),
                 qPrintable(m_prompter->texts().at(0)));
        QVERIFY(!QFileInfo::exists(unwritable));
        QCOMPARE(frm_menu->listFileName, QString());
        QCOMPARE(fieldTexts(), filled);
    }

    void saveRefusesLettersTheFileCannotHold_data()
    {
        QTest::addColumn<QByteArray>("before");
        // The field is given by its index in fields() order. The message must name the caption
        // without its trailing dots and the first character the file's code page cannot hold.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("character");
        QTest::newRow("payer, new file") << QByteArray() << 4 << QStringLiteral("Łukasz Woźniak")
                                         << QStringLiteral("Eseguito da") << QStringLiteral("Ł");
        QTest::newRow("town, over an older list file")
            << QByteArray("ID\r\n1\r\n") << 7 << QStringLiteral("Gdańsk")
            << QStringLiteral("Località") << QStringLiteral("ń");
        QTest::newRow("account caption without its dots")
            << QByteArray("ID\r\n") << 0 << QStringLiteral("１２")
            << QStringLiteral("N° C/C") << QStringLiteral("１");
    }

    void saveRefusesLettersTheFileCannotHold()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, character);
        QVERIFY(QDir().mkpath(folder()));
        const QString path = folder() + QStringLiteral("/gita.txt");
        // Rows with before first write an older list file, to prove that a refused save leaves it
        // byte for byte.
        if (!before.isEmpty())
            QVERIFY(writeAll(path, before));
        setFieldTexts({"1", "2,00", "Scuola", "Gita", "Rossi", "Via Roma", "82019", "Roma"});
        fields().at(field)->setText(text);

        m_prompter->queueFileName(path);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Error);
        const QString message = m_prompter->texts().at(0);
        const QString named = QStringLiteral("il campo \"%1\" contiene il carattere \"%2\"")
                                  .arg(caption, character);
        QVERIFY2(message.contains(named), qPrintable(message));
        // Nothing written, nothing left beside it, and the name is not taken as saved.
        QCOMPARE(QFileInfo::exists(path), !before.isEmpty());
        if (!before.isEmpty())
            QCOMPARE(readAll(path), before);
        // At most that one file is left: no partial or temporary file stands beside it.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), before.isEmpty() ? 0 : 1);
        QCOMPARE(frm_menu->listFileName, QString());
        QCOMPARE(fields().at(field)->text(), text);
    }

    void listFolderIsMadeWhenMissing()
    {
        // listFolder returns the folder path without making the folder.
        QCOMPARE(frm_menu->listFolder(), folder());
        QVERIFY(!QFileInfo::exists(folder()));
        // Opening makes the missing folder before it shows the dialog.
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QVERIFY(QFileInfo(folder()).isDir());
        QCOMPARE(m_prompter->openProposed, QStringList{folder()});
        QCOMPARE(m_prompter->filters, QStringList{QStringLiteral("File (*.txt)")});

        // A folder that cannot be made: the dialogs open all the same.
        const QString blocker = root() + QStringLiteral("blocker");
        QVERIFY(writeAll(blocker, "not a folder"));
        // core::radice now points below a regular file, so the folder cannot be made; the dialogs
        // still propose its path and no error is shown.
        core::radice = blocker + QLatin1Char('/');
        // A typed town keeps the save from being refused as empty, so its dialog opens too.
        frm_menu->edt_citta->setText(QStringLiteral("Roma"));
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->openProposed.size(), 2);
        QCOMPARE(m_prompter->openProposed.last(), blocker + QStringLiteral("/Corvallo/Generici"));
        QCOMPARE(m_prompter->saveProposed, QStringList{blocker + QStringLiteral("/Corvallo/Generici")});
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    void savedListFileEndsInTxt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // .txt is added unless the name already ends in .txt in any case; any other suffix is kept
        // and .txt added after it.
        QTest::newRow("bare name") << "gita" << "gita.txt";
        QTest::newRow(".txt kept") << "gita.txt" << "gita.txt";
        QTest::newRow(".TXT kept") << "GITA.TXT" << "GITA.TXT";
        QTest::newRow(".Txt kept") << "gita.Txt" << "gita.Txt";
        QTest::newRow("other suffix") << "gita.csv" << "gita.csv.txt";
        // A name that ends in txt without a dot still gets the suffix.
        QTest::newRow("txt without dot") << "gitatxt" << "gitatxt.txt";
    }

    void savedListFileEndsInTxt()
    {
        // Only names the open dialog lists ("File (*.txt)") are written.
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QVERIFY(QDir().mkpath(folder()));
        frm_menu->edt_citta->setText(QStringLiteral("Roma"));
        m_prompter->queueFileName(folder() + QLatin1Char('/') + typed);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Dati memorizzati correttamente!")});
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{saved});
        QCOMPARE(frm_menu->listFileName, folder() + QLatin1Char('/') + saved);
        // The open dialog then finds it, under the name proposed for the next save.
        m_prompter->queueFileName(frm_menu->listFileName);
        QTest::mouseClick(frm_menu->bbt_pul_gen, Qt::LeftButton);
        // After clearing, the open finds the saved file and the town comes back.
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        QCOMPARE(frm_menu->edt_citta->text(), QStringLiteral("Roma"));
    }

    void savingUnderANameGivenTheSuffixAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Si replaces") << true;
        QTest::newRow("No keeps the file") << false;
    }

    void savingUnderANameGivenTheSuffixAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        QVERIFY(QDir().mkpath(folder()));
        const QString existing = folder() + QStringLiteral("/gita.txt");
        const QByteArray before = "ID\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nNapoli\r\n";
        QVERIFY(writeAll(existing, before));
        frm_menu->edt_citta->setText(QStringLiteral("Roma"));
        // gita becomes gita.txt, which exists, so the program asks first; the queued answer goes
        // to that confirmation.
        m_prompter->queueFileName(folder() + QStringLiteral("/gita"));
        m_prompter->queueAnswer(replace ? gui::Prompter::Answer::Yes : gui::Prompter::Answer::No);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QVERIFY(m_prompter->allAnswersUsed());
        QCOMPARE(m_prompter->boxes().first().kind, gui::Prompter::Kind::Confirmation);
        QCOMPARE(m_prompter->texts().first(),
                 QStringLiteral("Il file %1 esiste già. Sostituirlo?").arg(QDir::toNativeSeparators(existing)));
        // Yes writes the new content, and No leaves the old bytes as they were.
        QCOMPARE(readAll(existing) != before, replace);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("gita.txt")});
    }

    void saveProposesTheLastListFile()
    {
        QVERIFY(QDir().mkpath(folder()));
        const QString opened = folder() + QStringLiteral("/aperto.txt");
        const QString saved = folder() + QStringLiteral("/salvato.txt");
        QVERIFY(writeAll(opened, "ID\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nRoma\r\n"));

        // Nothing opened or saved yet: the folder.
        frm_menu->edt_citta->setText(QStringLiteral("Roma"));
        // With nothing queued, this save proposes the folder and is cancelled.
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        m_prompter->queueFileName(opened);
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);
        // After an open, that file; after a save, the file saved.
        m_prompter->queueFileName(saved);
        // The first save proposes the opened file and writes to saved; the second proposes saved
        // and is cancelled.
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(frm_menu->BitBtn1, Qt::LeftButton);
        // The open dialog always starts from the folder with no name.
        QTest::mouseClick(frm_menu->BitBtn3, Qt::LeftButton);

        // Save proposals follow the last file opened or saved, while open proposals are always the
        // folder.
        QCOMPARE(m_prompter->saveProposed, (QStringList{folder(), opened, saved}));
        QCOMPARE(m_prompter->openProposed, (QStringList{folder(), folder()}));
        // Only one of the three saves succeeded.
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("Dati memorizzati correttamente!")});
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(frm_menu->listFileName, saved);
    }

    // --- Pupils --------------------------------------------------------------------------------

    void pupilClause_data()
    {
        QTest::addColumn<QStringList>("keys");
        // Each row gives the keys, the argo mode, the expected clause lines and the refusal; names
        // are passed by index beside the keys.
        QTest::addColumn<bool>("argo");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("refusal");
        // The clause has this shape: AND (, then one (key) OR line per key, with the last one
        // closed by )) and a blank.
        QTest::newRow("three SISSI pupils")
            << QStringList{"12", "15", "40"} << false
            << QStringList{"AND (", "(fs_alu_id=12) OR ", "(fs_alu_id=15) OR ", "(fs_alu_id=40)) "}
            << QString();
        QTest::newRow("one ARGO pupil")
            << QStringList{"A7"} << true << QStringList{"AND (", "(matricola='A7')) "} << QString();
        // With argo true each key is quoted and any quote inside it doubled, so D'A12 stays a
        // single value.
        QTest::newRow("an ARGO key with a quote selects that pupil")
            << QStringList{"A7", "D'A12"} << true
            << QStringList{"AND (", "(matricola='A7') OR ", "(matricola='D''A12')) "} << QString();
        // Quoted keys are not trimmed, so the trailing blank stays inside the quotes.
        QTest::newRow("an ARGO key is quoted as it stands")
            << QStringList{"A7 "} << true << QStringList{"AND (", "(matricola='A7 ')) "} << QString();
        // Blank keys are skipped, and keys used without quotes are trimmed.
        QTest::newRow("blank keys are skipped")
            << QStringList{"", "12", "  "} << false
            << QStringList{"AND (", "(fs_alu_id=12)) "} << QString();
        // A key that is not all digits refuses the whole list, with no lines and a message naming
        // the pupil at that key's index, here the second name.
        QTest::newRow("a SISSI key that is not a whole number is refused")
            << QStringList{"12", "4) OR (1=1"} << false << QStringList()
            << QStringLiteral("L'alunno Rossi Anna ha un codice non numerico (\"4) OR (1=1\"): gli "
                              "alunni non sono stati richiesti.");
        QTest::newRow("no key, no clause") << QStringList() << true << QStringList() << QString();
        // Leading zeros stay and the blanks around the digits go, giving 0015 and 7.
        QTest::newRow("a SISSI key of digits is sent as it stands")
            << QStringList{"0015", " 7 "} << false
            << QStringList{"AND (", "(fs_alu_id=0015) OR ", "(fs_alu_id=7)) "} << QString();
        // A sign is not a digit. The key is first, so the message takes the first name.
        QTest::newRow("a SISSI key with a sign is refused")
            << QStringList{"+15"} << false << QStringList()
            << QStringLiteral("L'alunno Bianchi Luca ha un codice non numerico (\"+15\"): gli "
                              "alunni non sono stati richiesti.");
        // Only ASCII digits count; digits of other scripts are refused.
        QTest::newRow("a SISSI key of other digits is refused")
            << QStringList{"\u0661\u0665"} << false << QStringList()
            << QStringLiteral("L'alunno Bianchi Luca ha un codice non numerico (\"\u0661\u0665\"): "
                              "gli alunni non sono stati richiesti.");
    }
    void pupilClause()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, argo);
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        const generic::PupilClause clause =
            generic::pupilClause(keys, argo, {QStringLiteral("Bianchi Luca"), QStringLiteral("Rossi Anna")});
        QCOMPARE(clause.lines, lines);
        QCOMPARE(clause.refusal, refusal);
    }

    void pupilStatementsAndConnection()
    {
        // The clause goes in verbatim after WHERE 1=1 and before ORDER BY; its own trailing blank
        // plus the separating one give the double space.
        QCOMPARE(generic::sissiTickedStatement(QStringLiteral("AND (\r\n(fs_alu_id=12)) ")),
                 QStringLiteral("select fs_alu_cogn||' '||fs_alu_nome as Nominativo, fs_alu_indi as "
                                "Indirizzo, tb_usr_comuni.fs_comuni_cap as Cap, "
                                "tb_usr_comuni.fs_comuni_desc as Localita, fs_alu_id as ID FROM "
                                "tb_alu_alunni LEFT JOIN tb_usr_comuni ON fs_alu_com_id=fs_comuni_id "
                                "WHERE 1=1 AND (\r\n(fs_alu_id=12))  ORDER BY nominativo"));
        QCOMPARE(generic::argoTickedStatement(QStringLiteral("AND (\r\n(matricola='A7')) ")),
                 QStringLiteral("select cognome||' '||nome as Nominativo, comuni.comune as Localita, "
                                "via as Indirizzo, comuni.Cap, matricola as ID FROM alu_alunni, "
                                "comuni WHERE comune_residenza=cod_comune AND (\r\n(matricola='A7')) "
                                " ORDER BY nominativo"));
        // The password is appended as it stands, last, so its semicolon stays part of it when read
        // back, as the parser's password rows show.
        QCOMPARE(generic::argoPupilConnectionString(QStringLiteral("argo"), QStringLiteral("pw;x")),
                 QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Data Source=Alunni; "
                                "USER ID=argo; PASSWORD=pw;x"));
    }
};

// QTEST_MAIN creates a QApplication here, which the main window and its dialogs need.
QTEST_MAIN(TestGeneric)
#include "tst_generic.moc"
