// The guide against the windows: every caption the guide quotes (the text of each <b> element of
// help/guida.html) must be one that a window of the program shows, so that the guide and the
// windows cannot drift apart. The windows are built in-process on an empty data root (no
// database is needed) and brought into the states whose captions differ: the print settings
// for each layout, the exclusion and the fee deduction switched on, the message boxes.
#include "core/Fdm.h"
#include "core/dataroot.h"
#include "core/preffiles.h"
#include "core/startup.h"
#include "gui/Favvio.h"
#include "gui/Finfo.h"
#include "gui/Fodbc.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/guide.h"
#include "gui/progresswindow.h"
#include "gui/prompter.h"
#include "tests/support/files.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/whenshown.h"
#include "tests/support/windowfixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

namespace {

// A caption as the guide and a window are compared: whitespace runs count as one blank, dots
// used as padding or as an ellipsis ("N° C/C.......", "Apri elenco...") and one trailing colon
// ("TOTALE Distinta:") are left out, letter case counts.
QString captionKey(const QString &caption)
{
    static const QRegularExpression dots(QStringLiteral("\\.{2,}|…"));
    QString key = QString(caption).replace(dots, QStringLiteral(" ")).simplified();
    if (key.endsWith(QLatin1Char(':')))
        key.chop(1);
    return key.simplified();
}

// A control's caption without the '&' that marks its keyboard mnemonic ("&&" is a real '&').
QString withoutMnemonic(const QString &text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

// The texts of the <b> elements of a guide, as a reader sees them (entities decoded, inner tags
// dropped).
QStringList quotedCaptions(const QString &html)
{
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList captions;
    for (auto it = bold.globalMatch(html); it.hasNext();)
        captions << QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText();
    return captions;
}

// The quoted captions that are not among the shown ones, each once, in the guide's order.
QStringList missingCaptions(const QStringList &quoted, const QSet<QString> &shown)
{
    QStringList missing;
    for (const QString &caption : quoted) {
        if (!shown.contains(captionKey(caption)) && !missing.contains(caption))
            missing << caption;
    }
    return missing;
}

// Every text a user reads on a window, hidden parts included (they show in other states): its
// title, the captions of its buttons, labels, group boxes and tabs, the headers of its grids and
// the items of its lists.
void collectCaptions(QWidget *window, QSet<QString> *shown)
{
    const auto add = [shown](const QString &text) {
        const QString key = captionKey(text);
        if (!key.isEmpty())
            shown->insert(key);
    };
    add(window->windowTitle());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->windowTitle().isEmpty() && w->isWindow())
            add(w->windowTitle());
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(withoutMnemonic(button->text()));
        }
        else if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->buddy() ? withoutMnemonic(label->text()) : label->text();
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            add(rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
        }
        else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            add(withoutMnemonic(box->title()));
        }
        else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(withoutMnemonic(tabs->tabText(i)));
        }
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        }
        else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            if (QAbstractItemModel *model = view->model()) {
                for (int column = 0; column < model->columnCount(); ++column)
                    add(model->headerData(column, Qt::Horizontal).toString());
            }
        }
    }
}

QString guidePath()
{
    return QStringLiteral(CORVALLO_SOURCE_DIR "/help/guida.html");
}

} // namespace

class TestGuide : public QObject, private EmptyRootFixture<>
{
    Q_OBJECT
private:
    // The titles and buttons of the program's message boxes (their texts are the program's
    // messages, not captions): real boxes, each read and closed as soon as it shows.
    void collectMessageBoxes(QSet<QString> *shown)
    {
        gui::setPrompter(nullptr);
        int read = 0;
        const auto readNextBox = [&] {
            QTimer::singleShot(0, [&] {
                // Whatever stands there is closed, so that a wrong window cannot hang the test.
                auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    shown->insert(captionKey(box->windowTitle()));
                    for (QAbstractButton *button : box->buttons())
                        shown->insert(captionKey(withoutMnemonic(button->text())));
                    ++read;
                }
                if (modal)
                    modal->reject();
            });
        };
        readNextBox();
        gui::showInformation(frm_menu, QStringLiteral("Informazione di prova"));
        readNextBox();
        gui::showWarning(frm_menu, QStringLiteral("Avviso di prova"));
        readNextBox();
        gui::showError(frm_menu, QStringLiteral("Errore di prova"));
        readNextBox();
        gui::confirm(frm_menu, QStringLiteral("Domanda di prova?"));
        gui::setPrompter(m_prompter.get());
        QCOMPARE(read, 4);
    }

    // What every window of the program shows, in every state whose captions differ.
    void collectProgramCaptions(QSet<QString> *shown)
    {
        // The fee deduction is on in the preferences, so the main window shows the caption
        // that switches it off once shown; the folders of both products offer both interfaces.
        const core::DataPaths paths(root());
        for (const char *folder : {"Corvallo/Sys", "SISSI", "Argo/Bilancio", "Argo/Alunni"})
            QVERIFY(QDir(root()).mkpath(QLatin1String(folder)));
        QString error;
        QVERIFY2(core::updatePreferences(paths.preferencesFile(),
                                         {{core::prefline::FeeDeduction, QStringLiteral("S")}},
                                         &error),
                 qPrintable(error));

        frm_avvio = new Tfrm_avvio;
        collectCaptions(frm_avvio, shown);

        frm_menu = new Tfrm_menu;
        collectCaptions(frm_menu, shown); // before its show operation
        frm_menu->cmb_connect->addItems(core::offeredInterfaces(paths));
        frm_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm_menu));
        QCOMPARE(frm_menu->sbt_meno->text(), QStringLiteral("Disattiva possibilità di sottrarre Euro"));
        collectCaptions(frm_menu, shown);
        frm_menu->showExclusionSwitch(true);
        collectCaptions(frm_menu, shown);
        frm_menu->showExclusionSwitch(false);

        // The print settings for each layout, opened from the generic page, which needs no
        // list.
        frm_stampe = new Tfrm_stampe(frm_menu);
        frm_menu->pgc_tiposta->setCurrentWidget(frm_menu->p_alunni);
        for (const char *layout : {"boll2", "boll3", "bollA4"}) {
            WhenShown read(frm_stampe, [&] {
                collectCaptions(frm_stampe, shown);
                frm_stampe->reject();
            });
            frm_stampe->openFor(QLatin1String(layout));
            QVERIFY2(read.shown(), layout);
        }

        collectCaptions(frm_menu->infoWindow(), shown);
        collectCaptions(frm_menu->odbcWindow(), shown);
        // The title of a progress window is its operation's; its button is its own.
        gui::ProgressWindow progress(QString(), frm_menu);
        collectCaptions(&progress, shown);
        collectMessageBoxes(shown);
    }

private slots:
    void init() { QVERIFY(openRoot()); }
    void cleanup()
    {
        delete frm_avvio;
        frm_avvio = nullptr;
        frm_stampe = nullptr; // a child of the main window
        closeRoot();
    }

    // The comparison itself: what counts as the same caption, and what does not.
    void captionMatching_data()
    {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "Conferma" << "Conferma" << true;
        QTest::newRow("trailing colon on the window") << "TOTALE Distinta" << "TOTALE Distinta:" << true;
        QTest::newRow("trailing colon in the guide") << "Stampa su:" << "Stampa su" << true;
        QTest::newRow("blank runs") << "1) PERSONA GIURIDICA" << "1)   PERSONA GIURIDICA" << true;
        QTest::newRow("leading and trailing blanks") << "Procedi" << "Procedi " << true;
        QTest::newRow("dot padding") << "N° C/C" << "N° C/C......." << true;
        QTest::newRow("mnemonic") << "Salva" << "&Salva" << true;
        QTest::newRow("letter case") << "1) Persona giuridica" << "1)   PERSONA GIURIDICA" << false;
        QTest::newRow("words added") << "N° C/C da" << "N° C/C......." << false;
        QTest::newRow("part of a caption") << "Salva" << "Salva causale" << false;
        QTest::newRow("other words") << "Salva e visualizza distinte"
                                     << "Salva dati e Visualizza Distinte/Mandati" << false;
    }
    void captionMatching()
    {
        QFETCH(QString, quoted);
        QFETCH(QString, shown);
        QFETCH(bool, same);
        const QSet<QString> window{captionKey(withoutMnemonic(shown))};
        const QString html = QStringLiteral("<p>Premere <b>%1</b> e poi <i>altro</i>.</p>")
                                 .arg(quoted.toHtmlEscaped());
        QCOMPARE(quotedCaptions(html), QStringList{quoted});
        QCOMPARE(missingCaptions(quotedCaptions(html), window).isEmpty(), same);
    }

    // Entities and inner tags of a quoted caption are read as the guide's reader sees them.
    void quotedCaptionsAreReadAsShown()
    {
        const QString html = QStringLiteral(
            "<li><b>Guida all&#39;uso del programma</b>: ... <b>Tutto l'anno</b>\n"
            "<b>Sovrascrivere\ncon i valori</b> <b>A &amp; B</b> <i>Singolo</i></li>");
        QCOMPARE(quotedCaptions(html),
                 (QStringList{QStringLiteral("Guida all'uso del programma"),
                              QStringLiteral("Tutto l'anno"),
                              QStringLiteral("Sovrascrivere con i valori"),
                              QStringLiteral("A & B")}));
    }

    // Every caption the guide quotes is shown by a window of the program.
    void guideQuotesOnlyShownCaptions()
    {
        const QString html = QString::fromUtf8(readAll(guidePath()));
        QVERIFY2(!html.isEmpty(), qPrintable(guidePath()));
        const QStringList quoted = quotedCaptions(html);
        QVERIFY(quoted.size() > 20);

        QSet<QString> shown;
        collectProgramCaptions(&shown);
        if (QTest::currentTestFailed())
            return;

        const QStringList missing = missingCaptions(quoted, shown);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 captions quoted in help/guida.html are not shown by "
                                           "any window: \"%2\"")
                                .arg(missing.size())
                                .arg(missing.join(QStringLiteral("\", \"")))));
    }

    // F1 opens the guide at the section of the window in use: each such section is there.
    void everyHelpSectionIsInTheGuide()
    {
        const QString html = QString::fromUtf8(readAll(guidePath()));
        using namespace gui::guide;
        for (const char *section : {kStart, kBaseSettings, kLists, kOrders, kExclusion, kCumulation,
                                    kGeneric, kPupils, kServices, kPrintSettings}) {
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(section))),
                     section);
        }
    }
};

QTEST_MAIN(TestGuide)
#include "tst_guide.moc"
