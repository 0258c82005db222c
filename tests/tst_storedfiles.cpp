// The stored files at the start of the main window: a file split by a stray carriage return is
// written back clean at the start that finds it, the user is told that once, and every later save
// of the file works again. The start-up action is not run: no database is needed.
#include "core/Fdm.h"
#include "core/dataroot.h"
#include "core/preffiles.h"
#include "gui/Fmenu.h"
#include "gui/TEditTyped.h"
#include "tests/support/files.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/windowfixtures.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

class TestStoredFiles : public QObject, private EmptyRootFixture<>
{
    Q_OBJECT
private:
    // One start of the program as far as the main window's show operation.
    void openMainWindow()
    {
        delete frm_menu;
        frm_menu = new Tfrm_menu;
        frm_menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(frm_menu));
    }

private slots:
    void init()
    {
        QVERIFY(openRoot());
        QVERIFY(QDir().mkpath(paths().path(QStringLiteral("Corvallo/Sys"))));
    }

    void cleanup() { closeRoot(); }

    void damagedFilesAreRepairedOnceAtTheStart()
    {
        // Line 1 and line 8 of the preferences follow stray CRs; marid.orp has lone CRs only;
        // the reasons are clean and must not be touched.
        const QByteArray reasons = "Gita\nQuota\n";
        QVERIFY(writeAll(paths().preferencesFile(),
                         "[3] c/c postale\r1\r\n\r\n\r\n\r\n\r\n\r\n\r\n300\r\r\nS\r\n"));
        QVERIFY(writeAll(paths().marginsFile(), "C52\r4\r107\r2\r"));
        QVERIFY(writeAll(paths().reasonsFile(), reasons));

        openMainWindow();
        QCOMPARE(m_prompter->boxes().size(), 1);
        QCOMPARE(m_prompter->boxes().at(0).kind, gui::Prompter::Kind::Information);
        QCOMPARE(m_prompter->texts().at(0),
                 QStringLiteral("I file %1, %2 erano danneggiati e sono stati riparati. Verificare "
                                "le impostazioni memorizzate.")
                     .arg(QDir::toNativeSeparators(paths().preferencesFile()),
                          QDir::toNativeSeparators(paths().marginsFile())));
        QCOMPARE(readAll(paths().preferencesFile()),
                 QByteArray("[3] c/c postale\r\n1\r\n\r\n\r\n\r\n\r\n\r\n\r\n300\r\n\r\nS\r\n"));
        QCOMPARE(readAll(paths().marginsFile()), QByteArray("C52\r\n4\r\n107\r\n2\r\n"));
        QCOMPARE(readAll(paths().reasonsFile()), reasons);
        // The window took the lines as they were meant.
        QVERIFY(frm_menu->rdb_note->isChecked());
        QCOMPARE(frm_menu->edt_dim_caus->text(), QStringLiteral("300"));

        // The next start finds nothing to repair.
        m_prompter->clear();
        openMainWindow();
        QCOMPARE(m_prompter->texts(), QStringList());
    }

    void garbageFileNoLongerBlocksEverySave()
    {
        // Bytes of no meaning, lone CRs among them: the start mends the file, and a save that
        // used to fail for ever now stores its line.
        const QByteArray garbage("\x89PNG\r\x1A\n\x00\x00\r\rIHDR\x8D\x90\rzz\xFF", 21);
        QVERIFY(writeAll(paths().preferencesFile(), garbage));
        openMainWindow();
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Il file %1 era danneggiato ed è stato riparato. "
                                            "Verificare le impostazioni memorizzate.")
                                 .arg(QDir::toNativeSeparators(paths().preferencesFile()))});

        m_prompter->clear();
        frm_menu->edt_dim_caus->setText(QStringLiteral("500"));
        QTest::mouseClick(frm_menu->SpeedButton4, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(),
                 QStringList{QStringLiteral("Larghezza impostata correttamente!")});
        const QStringList lines = core::readLines(paths().preferencesFile());
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.at(core::prefline::ReasonWidth), QStringLiteral("500"));
        QCOMPARE(lines.at(0), QStringLiteral("\u2030PNG"));
    }
};

QTEST_MAIN(TestStoredFiles)
#include "tst_storedfiles.moc"
