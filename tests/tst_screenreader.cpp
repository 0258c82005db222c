// What a screen reader is told: the interfaces and events of assistive technology, read
// in-process as the platform bridge reads them (QAccessible), on the program's own windows over
// the stand-ins.
#include "core/Favvio.h"
#include "core/Fmenu.h"
#include "core/accessibility.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/services.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

#define START(install) QVERIFY2(m_install.start(install), qPrintable(m_install.error()))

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

class TestScreenReader : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ProgramObjects> m_program;
    Installation m_install;

private slots:
    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_program = std::make_unique<ProgramObjects>();
    }

    void cleanup()
    {
        m_program.reset();
        m_prompter.reset();
        m_install = Installation();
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
        core::installAccessibility();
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
        // Tab into a field selects its text: the selection is the whole value.
        field.selectAll();
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, value.size());
        QCOMPARE(text->text(start, end), read);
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
