// Run by run-on-data-root.sh from a folder deep below a data root that is a mount point: the
// program finds its data at the root of its own file system, and the embedded database engine
// opens for whichever user runs it.
#include "core/Fdm.h"
#include "core/dataroot.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "tests/support/scriptedprompter.h"

#include <QLineEdit>
#include <QtTest>

class TestDataRoot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("CORVALLO_EXPECTED_ROOT"))
            QFAIL("run through run-on-data-root.sh, which prepares the data root");
    }

    void rootIsTheMountPointOfTheProgramsFileSystem()
    {
        QCOMPARE(core::radiceFor(QCoreApplication::applicationDirPath()),
                 qEnvironmentVariable("CORVALLO_EXPECTED_ROOT"));
    }

    void startUpReadsTheRecordAtTheRoot()
    {
        ScriptedPrompter prompter;
        frm_avvio = new Tfrm_avvio;
        dm = new Tdm;
        frm_menu = new Tfrm_menu;
        const bool started = frm_avvio->prepareStart();
        const QStringList boxes = prompter.texts();
        const QString denom = frm_menu->edt_denom->text();
        const QString comune = frm_menu->edt_com_ente->text();
        delete frm_menu;
        delete dm;
        delete frm_avvio;
        QVERIFY2(started, qPrintable(boxes.join(QLatin1Char('\n'))));
        QCOMPARE(core::radice, qEnvironmentVariable("CORVALLO_EXPECTED_ROOT"));
        QCOMPARE(denom, QStringLiteral("Istituto Comprensivo \"Sant'Orsola\""));
        QCOMPARE(comune, QStringLiteral("Forlì"));
    }
};

QTEST_MAIN(TestDataRoot)
#include "tst_dataroot.moc"
