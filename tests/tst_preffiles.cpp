/*
 * Exercises the core preference-file routines against real files in a throwaway data root. The
 * routines read Windows-1252 lines ended by CR, LF or CR LF, write them back with CR LF, pad and
 * update the preferences and margins files by line index, load and save reasons, and read stored
 * margins and font size. Each test builds a DataRoot, seeds raw bytes with putBytes, calls a core
 * function, then checks the bytes on disk with bytesOf and the list the call reports. Every
 * failing write (missing folder, refused value, unwritable character, full disk, killed process)
 * must leave the old file and the folder contents as they were, apart from a temporary file that
 * isTemporaryFor recognises and the next write removes.
 */
#include "core/dataroot.h"
#include "core/preffiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace core;
using Values = QMap<int, QString>;
using namespace Qt::Literals::StringLiterals;

namespace {

// A fresh data root holding the folders "Corvallo" and "Corvallo/Sys".
struct DataRoot
{
    // Declared before paths so it is constructed first: members initialise in declaration order,
    // and paths reads tmp.path() in its own initialiser.
    QTemporaryDir tmp;
    // The root string handed to DataPaths ends with a separator.
    DataPaths paths{tmp.path() + QLatin1Char('/')};

    // withSys false creates only "Corvallo", so any write aimed into Corvallo/Sys meets a missing
    // folder.
    explicit DataRoot(bool withSys = true)
    {
        // mkpath creates every missing level, so "Corvallo/Sys" makes both folders in one call.
        QDir(tmp.path())
            .mkpath(withSys ? QStringLiteral("Corvallo/Sys") : QStringLiteral("Corvallo"));
    }
    // The three file paths come from DataPaths, so the tests follow wherever it places them under
    // the root.
    QString prefs() const { return paths.preferencesFile(); }
    QString margins() const { return paths.marginsFile(); }
    QString reasons() const { return paths.reasonsFile(); }
    // Every file and folder below the root, to prove that a failed write created nothing.
    QStringList entries() const
    {
        QStringList all;
        // Hidden is included so hidden leftovers also show up; Subdirectories makes the walk
        // recursive and next() yields full paths.
        QDirIterator it(tmp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        // Sorted so two snapshots compare equal whatever order the directory walk returns.
        all.sort();
        return all;
    }
};

// Returns the same "<missing>" text as absent when the file cannot be opened, so a row can expect
// absent for a file that must not exist.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// WriteOnly truncates an existing file; the byte count check catches a short write.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// For example repeated("\r\n", 9) gives 18 bytes, that is nine empty lines.
QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

// Every line of a written file ends with CR LF and there is no bare LF anywhere.
void verifyCrLf(const QByteArray &bytes, qsizetype lineCount)
{
    // The number of CR LF pairs and the number of LF bytes must both equal lineCount, so every LF
    // has a CR before it: "a\r\nb\r\n" with two lines passes, while "a\nb\r\n" has only one pair
    // and fails.
    QCOMPARE(bytes.count("\r\n"), lineCount);
    QCOMPARE(bytes.count('\n'), lineCount);
    // Skipped for zero lines, where the expected file is empty.
    if (lineCount > 0)
        QVERIFY(bytes.endsWith("\r\n"));
}

// Row value meaning "no file": rows with it skip putBytes, and bytesOf returns the same text for a
// file that is absent.
const QByteArray absent = "<missing>";

// "è à ù ò ì €" in Windows-1252.
const QByteArray accentedBytes = "\xE8 \xE0 \xF9 \xF2 \xEC \x80";
// Text form of accentedBytes, for comparing decoded lines against those bytes.
const QString accented = QStringLiteral("è à ù ò ì €");

// Picks which core writer runWriter calls, so one set of rows can drive all four.
enum class Writer { Lines, Preferences, Margins, Reasons };

// Each writer gets a fixed, valid set of arguments, so a failure can only come from the path. The
// Preferences case, for example, stores "300" at ReasonWidth.
bool runWriter(Writer writer, const QString &path, QString *error)
{
    switch (writer) {
    case Writer::Lines:
        return writeLines(path, {QStringLiteral("x")}, error);
    case Writer::Preferences:
        return updatePreferences(path, {{prefline::ReasonWidth, QStringLiteral("300")}}, error);
    case Writer::Margins:
        return updateMargins(path, QStringLiteral("boll2"), QStringLiteral("Centrale"),
                             QStringLiteral("52"), QStringLiteral("4"), error);
    case Writer::Reasons:
        return saveReasons(path, {QStringLiteral("Gita")}, error);
    }
    // Reached only for a value outside the enum, since the switch returns for every enumerator.
    return false;
}

} // namespace

// Lets QTest::addColumn<Writer> and QFETCH carry the enum inside a QVariant.
Q_DECLARE_METATYPE(Writer)

class TestPrefFiles : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test. A slot ending in _data supplies the rows, and its
    // namesake runs once per row.
    void readLines_data();
    void readLines();
    void lineAt();
    void writeLines_data();
    void writeLines();
    void padPreferences_data();
    void padPreferences();
    void padMargins_data();
    void padMargins();
    void updatePreferences_data();
    void updatePreferences();
    void updatePreferencesKeepsLinesOfOtherWriters();
    void updateMargins_data();
    void updateMargins();
    void readTopMargin_data();
    void readTopMargin();
    void readLayoutMargins_data();
    void readLayoutMargins();
    void readFontSize_data();
    void readFontSize();
    void reasons_data();
    void reasons();
    void reasonsPastTheLimits_data();
    void reasonsPastTheLimits();
    void writeIntoMissingFolderFails_data();
    void writeIntoMissingFolderFails();
    void refusedWriteKeepsOldFile_data();
    void refusedWriteKeepsOldFile();
    void failingDiskKeepsOldFile();

    void strayCarriageReturnIsALineEndForEveryUpdate_data();
    void strayCarriageReturnIsALineEndForEveryUpdate();
    void repairLineEnds_data();
    void repairLineEnds();
    void unwritableCharacter_data();
    void unwritableCharacter();
    void lettersOutsideTheCodePageAreRefused_data();
    void lettersOutsideTheCodePageAreRefused();
    void refusalNamesTheFieldAndTheCharacter();
    void decomposedAccentIsStoredAsTheLetter();
    void isTemporaryFor_data();
    void isTemporaryFor();
    void staleTemporaryFilesGoAtTheNextWrite();
    void crashedWriteLeavesOnlyARecognisedTemporaryFile();
    void rewriteKeepsPermissions();
};

// Each row gives the raw bytes of a file and the list readLines must return for it.
void TestPrefFiles::readLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    // A missing file and an empty file both read as no lines at all.
    QTest::newRow("missing file reads as no lines") << absent << QStringList();
    QTest::newRow("empty file") << QByteArray("") << QStringList();
    // Line ends end lines, they do not separate them: "a\r\nb\r\n" and "a\r\nb" both give a and b,
    // with no empty third line.
    QTest::newRow("last line with CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("last line without line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("bare LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    // One CR LF is one empty line, which is different from the zero lines of an empty file.
    QTest::newRow("one empty line is a line") << QByteArray("\r\n") << QStringList{""};
    // Trailing empty lines are kept: "a\r\n\r\n\r\n" gives a followed by two empty strings.
    QTest::newRow("trailing empty lines are lines")
        << QByteArray("a\r\n\r\n\r\n") << QStringList{"a", "", ""};
    // Whitespace is not trimmed, so "  " and " b " come back exactly as stored.
    QTest::newRow("blank lines kept in place, not trimmed")
        << QByteArray("a\r\n\r\n  \r\n b \r\n") << QStringList{"a", "", "  ", " b "};
    QTest::newRow("Windows-1252 accents and euro")
        << QByteArray(accentedBytes + "\r\n") << QStringList{accented};
    QTest::newRow("Windows-1252 quotes and dash")
        << QByteArray("\x93x\x94 \x96 \x92") << QStringList{QStringLiteral("“x” – ’")};
    // Windows programs end a line at a lone CR too; a CR must never stay inside a value.
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb\r\n") << QStringList{"a", "b"};
    // The first CR ends "a" on its own; the following CR LF is one line end that closes an empty
    // line, giving a, "", b.
    QTest::newRow("CR CR LF: a line, then an empty one")
        << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    // Only CR followed by LF is paired. LF then CR counts as two line ends with an empty line
    // between them.
    QTest::newRow("LF CR: two line ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // A lone CR at the very end ends the last line and adds no empty one.
    QTest::newRow("lone CR last") << QByteArray("a\r") << QStringList{"a"};
    // The size 9 is passed because the literal starts with NUL, and a plain const char* would stop
    // there. The expected string keeps each byte as the code point of the same value.
    QTest::newRow("every byte of the code page survives, NUL included")
        << QByteArray("\x00\x81\x8D\x8F\x90\x9D\xFF\r\n", 9)
        << QStringList{QStringLiteral("\u0000\u0081\u008D\u008F\u0090\u009D\u00FF")};
}

// The file is written only when the row has content, so the absent row reads a path that does not
// exist.
void TestPrefFiles::readLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    DataRoot root;
    // Seeding is skipped for the absent row, leaving no file at the path.
    if (content != absent)
        putBytes(root.prefs(), content);
    QCOMPARE(core::readLines(root.prefs()), expected);
}

// Any index outside the list gives an empty string: past the end, negative, or into an empty list.
// Index 1 holds a real empty line, and the out-of-range cases must match it.
void TestPrefFiles::lineAt()
{
    const QStringList lines{"a", "", "c"};
    QCOMPARE(core::lineAt(lines, 0), QStringLiteral("a"));
    QCOMPARE(core::lineAt(lines, 2), QStringLiteral("c"));
    QCOMPARE(core::lineAt(lines, 3), QString());
    QCOMPARE(core::lineAt(lines, 10), QString());
    QCOMPARE(core::lineAt(lines, -1), QString());
    QCOMPARE(core::lineAt({}, 0), QString());
}

// Each row gives the bytes already on disk, the list to write, and the exact bytes expected
// afterwards.
void TestPrefFiles::writeLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("expected");

    // CR LF follows every line, the last one included, so a list of n lines yields n pairs.
    QTest::newRow("CR LF after every line, the last too")
        << absent << QStringList{"a", "b"} << QByteArray("a\r\nb\r\n");
    // An empty list writes zero bytes, not one CR LF. That keeps it apart from the single empty
    // line in the next row.
    QTest::newRow("empty list writes an empty file") << absent << QStringList() << QByteArray("");
    QTest::newRow("one empty line") << absent << QStringList{""} << QByteArray("\r\n");
    QTest::newRow("blank lines kept as they are")
        << absent << QStringList{"a", "", "  ", "b"} << QByteArray("a\r\n\r\n  \r\nb\r\n");
    QTest::newRow("Windows-1252 bytes, not UTF-8 or Latin-1")
        << absent << QStringList{accented, "perché"}
        << QByteArray(accentedBytes + "\r\nperch\xE9\r\n");
    // The whole file is replaced rather than overwritten from the start; otherwise
    // "x\r\ny\r\nz\r\n" under "a" would keep the y and z lines.
    QTest::newRow("shorter list replaces a longer file whole")
        << QByteArray("x\r\ny\r\nz\r\n") << QStringList{"a"} << QByteArray("a\r\n");
    QTest::newRow("empty list empties an existing file")
        << QByteArray("x\r\ny\r\n") << QStringList() << QByteArray("");
}

// Three checks per row: the exact bytes, the CR LF shape, and a round trip through readLines that
// gives back the same list.
void TestPrefFiles::writeLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, expected);

    DataRoot root;
    if (before != absent)
        putBytes(root.prefs(), before);
    QString error;
    QVERIFY2(core::writeLines(root.prefs(), lines, &error), qPrintable(error));
    const QByteArray bytes = bytesOf(root.prefs());
    QCOMPARE(bytes, expected);
    verifyCrLf(bytes, lines.size());
    QCOMPARE(core::readLines(root.prefs()), lines);
}

// padPreferences appends empty strings until the list has eleven entries and does not cut a longer
// one: three lines gain eight, thirteen stay thirteen.
void TestPrefFiles::padPreferences_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no lines become eleven empty") << QStringList() << QStringList(11, QString());
    QStringList three{"(01) bonifico", "", "S"};
    QTest::newRow("short list keeps its lines and is padded at the end")
        << three << (three + QStringList(8, QString()));
    QStringList eleven(11, QStringLiteral("v"));
    QTest::newRow("eleven lines unchanged") << eleven << eleven;
    QStringList thirteen(13, QStringLiteral("w"));
    QTest::newRow("longer list not cut") << thirteen << thirteen;
}

void TestPrefFiles::padPreferences()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(core::padPreferences(lines), expected);
}

// The rows fix the padding rules. All-blank content becomes eight empty lines; four or five lines
// gain four; six or seven gain two; three and eight are left alone. So five lines end as nine.
void TestPrefFiles::padMargins_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    const QStringList eightEmpty(8, QString());
    const QStringList four{"C52", "3", "L100", "2,5"};
    const QStringList six = four + QStringList{"6", "7,5"};

    QTest::newRow("no lines become eight empty") << QStringList() << eightEmpty;
    // Blank means every line is empty or whitespace, tabs included; such content is replaced, not
    // padded.
    QTest::newRow("blank content becomes eight empty lines")
        << QStringList{"  ", "", "\t"} << eightEmpty;
    QTest::newRow("many blank lines become eight")
        << QStringList(10, QStringLiteral(" ")) << eightEmpty;
    QTest::newRow("four lines keep their values and gain four")
        << four << (four + QStringList(4, QString()));
    QTest::newRow("five lines gain four")
        << (four + QStringList{"6"}) << (four + QStringList{"6", "", "", "", ""});
    QTest::newRow("six lines gain two") << six << (six + QStringList{"", ""});
    QTest::newRow("seven lines gain two")
        << (six + QStringList{""}) << (six + QStringList{"", "", ""});
    QTest::newRow("eight lines unchanged")
        << (six + QStringList{"", ""}) << (six + QStringList{"", ""});
    QTest::newRow("three lines unchanged")
        << QStringList{"C52", "4", "L107"} << QStringList{"C52", "4", "L107"};
    // A single value, "4" at index 3, makes the content non-blank, so this list counts as four
    // lines and gains four.
    QTest::newRow("one blank line among values is no blank content")
        << QStringList{"", "", "", "4"} << QStringList{"", "", "", "4", "", "", "", ""};
}

void TestPrefFiles::padMargins()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(core::padMargins(lines), expected);
}

// Each row gives the bytes before the call, a map from preference line index to new value, and the
// exact bytes written.
void TestPrefFiles::updatePreferences_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QByteArray>("expected");

    // With no file the list starts empty, is padded to eleven, gets indexes 0 and 1 set, and is
    // written: two value lines plus nine empty ones.
    QTest::newRow("first base-settings save writes lines 0 and 1, the rest empty")
        << absent
        << Values{{prefline::PaymentMode, QStringLiteral("(05) accredito c/c postale")},
                  {prefline::AccountSource, QStringLiteral("2")}}
        << QByteArray("(05) accredito c/c postale\r\n2\r\n" + repeated("\r\n", 9));
    // ReasonWidth sits at index 8: eight empty lines before "440" and two after make eleven.
    QTest::newRow("width set first creates the file with only line 8")
        << absent << Values{{prefline::ReasonWidth, QStringLiteral("440")}}
        << QByteArray(repeated("\r\n", 8) + "440\r\n\r\n\r\n");
    // The two-line file is padded to eleven. Its text is kept, including the "1" that had no line
    // end, and FeeDeduction fills index 10.
    QTest::newRow("short file padded, its lines keep their text")
        << QByteArray("(03) x\r\n1") << Values{{prefline::FeeDeduction, QStringLiteral("S")}}
        << QByteArray("(03) x\r\n1\r\n" + repeated("\r\n", 8) + "S\r\n");
    // The four existing lines, blanks and spaces included, are kept byte for byte. Four padding
    // lines then bring "300" to index 8.
    QTest::newRow("blank lines stay in place untouched")
        << QByteArray("a\r\n\r\n  \r\nS\r\n") << Values{{prefline::ReasonWidth, "300"}}
        << QByteArray("a\r\n\r\n  \r\nS\r\n" + repeated("\r\n", 4) + "300\r\n\r\n\r\n");
    // An empty value turns index 10 into an empty line and does not remove it, so the file still
    // has eleven lines.
    QTest::newRow("fee deduction switched off writes an empty line 10")
        << QByteArray(repeated("v\r\n", 11)) << Values{{prefline::FeeDeduction, QString()}}
        << QByteArray(repeated("v\r\n", 10) + "\r\n");
    QTest::newRow("accented mode text stored in Windows-1252")
        << absent << Values{{prefline::PaymentMode, QStringLiteral("(07) perché €")}}
        << QByteArray("(07) perch\xE9 \x80\r\n" + repeated("\r\n", 10));
}

// The fourth argument receives the list that was written, and it must match what readLines later
// finds on disk.
void TestPrefFiles::updatePreferences()
{
    QFETCH(QByteArray, before);
    QFETCH(Values, values);
    QFETCH(QByteArray, expected);

    DataRoot root;
    if (before != absent)
        putBytes(root.prefs(), before);
    QString error;
    QStringList written;
    // An error, if any, goes into the failure message.
    QVERIFY2(core::updatePreferences(root.prefs(), values, &error, &written), qPrintable(error));
    QCOMPARE(bytesOf(root.prefs()), expected);
    QCOMPARE(written, core::readLines(root.prefs()));
}

// updatePreferences rereads the file at each call and changes only the keys in its map. A caller
// that keeps an old copy therefore cannot overwrite lines that another writer stored in the
// meantime.
void TestPrefFiles::updatePreferencesKeepsLinesOfOtherWriters()
{
    DataRoot root;
    QString error;

    // The main window saves the base settings and keeps the list it wrote as its copy.
    QStringList mainWindowCopy;
    QVERIFY2(core::updatePreferences(root.prefs(),
                                     {{prefline::PaymentMode, QStringLiteral("(05) postale")},
                                      {prefline::AccountSource, QStringLiteral("1")}},
                                     &error, &mainWindowCopy),
             qPrintable(error));

    // Meanwhile the print job stores its options, and someone edits line 2 behind both.
    QVERIFY2(core::updatePreferences(root.prefs(),
                                     {{prefline::PrintMode, QStringLiteral("A")},
                                      {prefline::TaxCode, QStringLiteral("S")},
                                      {prefline::A4Paper, QStringLiteral("N")},
                                      {prefline::FontSize, QStringLiteral("8")},
                                      {prefline::ReasonSource, QStringLiteral("3")},
                                      {prefline::Comma, QStringLiteral("S")}},
                                     &error),
             qPrintable(error));
    // Reads the file as the second call left it and sets index 2 by hand.
    QStringList edited = core::readLines(root.prefs());
    edited[prefline::PrintMode] = QStringLiteral("D");
    QVERIFY2(core::writeLines(root.prefs(), edited, &error), qPrintable(error));

    // The main window writes again from its old copy's point of view: only line 8 is its own.
    QCOMPARE(core::lineAt(mainWindowCopy, prefline::PrintMode), QString());
    QStringList written;
    QVERIFY2(
        core::updatePreferences(root.prefs(), {{prefline::ReasonWidth, "300"}}, &error, &written),
        qPrintable(error));

    // Index 7 was never set by any writer and stays empty; index 8 holds the main window's "300".
    const QStringList expected{"(05) postale", "1", "D", "S", "N", "8", "3", "", "300", "S", ""};
    QCOMPARE(core::readLines(root.prefs()), expected);
    QCOMPARE(written, expected);
}

// Each row gives the bytes before the call, the updateMargins arguments in the order shown, and
// the lines expected on disk.
void TestPrefFiles::updateMargins_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("call"); // layout, position, top, left
    QTest::addColumn<QStringList>("expected");

    // A full eight-line margins file reused by several rows.
    const QByteArray full = "C52\r\n4\r\nL107\r\n2\r\n5\r\n5\r\n\r\n\r\n";
    // A four-line margins file whose last line has no line end.
    const QByteArray four = "C52\r\n3\r\nL100\r\n2,5";

    // boll2 writes the top margin with its position letter at index 0 and the left margin at index
    // 1. "Centrale" gives C, and a new file is padded to eight lines.
    QTest::newRow("first print creates eight lines, boll2 central")
        << absent << QStringList{"boll2", "Centrale", "52", "4"}
        << QStringList{"C52", "4", "", "", "", "", "", ""};
    // "Laterale" gives an L before the number; the other lines keep their text as read, including
    // "C107" at index 2.
    QTest::newRow("bare number read as lateral is stored with L")
        << QByteArray("108\r\n4\r\nC107\r\n2\r\n5\r\n5\r\n\r\n\r\n")
        << QStringList{"boll2", "Laterale", "108", "4"}
        << QStringList{"L108", "4", "C107", "2", "5", "5", "", ""};
    // boll3 touches only indexes 2 and 3, and the position "C" gives the C letter just as
    // "Centrale" does.
    QTest::newRow("boll3 sets lines 2 and 3 only")
        << full << QStringList{"boll3", "C", "100,5", "3"}
        << QStringList{"C52", "4", "C100,5", "3", "5", "5", "", ""};
    // bollA4 writes indexes 4 and 5 with no position letter, even when the position is central.
    QTest::newRow("four-line file keeps its values and gains lines 4 to 7; A4 takes no letter")
        << four << QStringList{"bollA4", "Centrale", "6", "7,5"}
        << QStringList{"C52", "3", "L100", "2,5", "6", "7,5", "", ""};
    // Five lines gain four to make nine. The "9" at index 4 stays because boll2 writes only
    // indexes 0 and 1.
    QTest::newRow("five-line file gains four")
        << QByteArray(four + "\r\n9\r\n") << QStringList{"boll2", "Laterale", "110", "4"}
        << QStringList{"L110", "4", "L100", "2,5", "9", "", "", "", ""};
    QTest::newRow("six-line file gains two")
        << QByteArray(four + "\r\n6\r\n7\r\n") << QStringList{"boll2", "Centrale", "50", "3"}
        << QStringList{"C50", "3", "L100", "2,5", "6", "7", "", ""};
    QTest::newRow("seven-line file gains two")
        << QByteArray(four + "\r\n6\r\n7\r\n\r\n") << QStringList{"bollA4", "", "8", "9"}
        << QStringList{"C52", "3", "L100", "2,5", "8", "9", "", "", ""};
    // Blank content is first replaced by eight empty lines; boll3 then fills indexes 2 and 3.
    QTest::newRow("blank content becomes eight lines")
        << QByteArray("  \r\n\r\n \r\n") << QStringList{"boll3", "Laterale", "107", "2"}
        << QStringList{"", "", "L107", "2", "", "", "", ""};
    // A one-line file is neither blank nor four to seven lines long, so it only grows far enough
    // to hold indexes 4 and 5: six lines.
    QTest::newRow("short file grows only as far as the layout's lines")
        << QByteArray("C52\r\n") << QStringList{"bollA4", "Laterale", "5", "5"}
        << QStringList{"C52", "", "", "", "5", "5"};
    // The letter is put in front even when the value is not a number, and the characters survive
    // the Windows-1252 round trip.
    QTest::newRow("Windows-1252 value round trip")
        << absent << QStringList{"boll2", "Laterale", "€", "è"}
        << QStringList{"L€", "è", "", "", "", "", "", ""};
}

// Expected values are compared after readLines decodes them, so the rows can be written as text.
// verifyCrLf checks the raw line ends separately.
void TestPrefFiles::updateMargins()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, call);
    QFETCH(QStringList, expected);

    DataRoot root;
    if (before != absent)
        putBytes(root.margins(), before);
    QString error;
    QStringList written;
    QVERIFY2(
        core::updateMargins(root.margins(), call[0], call[1], call[2], call[3], &error, &written),
        qPrintable(error));
    QCOMPARE(core::readLines(root.margins()), expected);
    QCOMPARE(written, expected);
    verifyCrLf(bytesOf(root.margins()), expected.size());
}

// Each row gives a stored line, the default, and the expected value and central flag.
void TestPrefFiles::readTopMargin_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("central");

    // An upper-case C or L in first place sets the position and is stripped. A line starting with
    // a digit is lateral and kept whole.
    QTest::newRow("C and number: central") << u"C52"_s << u"108"_s << u"52"_s << true;
    QTest::newRow("bare number: lateral") << u"108"_s << u"107"_s << u"108"_s << false;
    QTest::newRow("L and number: lateral") << u"L107"_s << u"108"_s << u"107"_s << false;
    QTest::newRow("decimal comma kept") << u"C100,5"_s << u"108"_s << u"100,5"_s << true;
    // An empty or blank line takes the default and counts as lateral.
    QTest::newRow("empty line: default, lateral") << u""_s << u"108"_s << u"108"_s << false;
    QTest::newRow("blanks only: default, lateral") << u"   "_s << u"107"_s << u"107"_s << false;
    // Only the upper-case letters count. Any other first character, whether lower-case c, X or a
    // space, leaves the whole line as the value, lateral.
    QTest::newRow("lower-case c is no letter") << u"c52"_s << u"108"_s << u"c52"_s << false;
    QTest::newRow("other text passed on unchanged") << u"X12"_s << u"108"_s << u"X12"_s << false;
    QTest::newRow("leading blank: first character is no letter")
        << u" C52"_s << u"108"_s << u" C52"_s << false;
    // "C" alone is not blank, so the default is not used: the result is central with an empty
    // value.
    QTest::newRow("letter alone: central, empty margin") << u"C"_s << u"108"_s << u""_s << true;
}

void TestPrefFiles::readTopMargin()
{
    QFETCH(QString, line);
    QFETCH(QString, defaultValue);
    QFETCH(QString, value);
    QFETCH(bool, central);

    const TopMargin margin = core::readTopMargin(line, defaultValue);
    QCOMPARE(margin.value, value);
    QCOMPARE(margin.central, central);
}

// The layout picks the pair of lines to read: boll2 uses 0 and 1, boll3 uses 2 and 3, bollA4 uses
// 4 and 5. Empty lines fall back to per-layout defaults (108/4, 107/2 and 5/5 in these rows).
// refusedTop and refusedLeft report stored text that was replaced by a default.
void TestPrefFiles::readLayoutMargins_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("central");
    QTest::addColumn<QString>("refusedTop");
    QTest::addColumn<QString>("refusedLeft");

    const QStringList padded{"C52", "3", "L100", "2,5", "", "", "", ""};
    QTest::newRow("no file: boll2 defaults")
        << QStringList() << u"boll2"_s << u"108"_s << u"4"_s << false << u""_s << u""_s;
    QTest::newRow("no file: boll3 defaults")
        << QStringList() << u"boll3"_s << u"107"_s << u"2"_s << false << u""_s << u""_s;
    QTest::newRow("no file: A4 defaults")
        << QStringList() << u"bollA4"_s << u"5"_s << u"5"_s << false << u""_s << u""_s;
    QTest::newRow("boll2 from lines 0 and 1")
        << padded << u"boll2"_s << u"52"_s << u"3"_s << true << u""_s << u""_s;
    QTest::newRow("boll3 from lines 2 and 3")
        << padded << u"boll3"_s << u"100"_s << u"2,5"_s << false << u""_s << u""_s;
    // The padded four-line file has empty lines at indexes 4 and 5, so A4 gets its defaults.
    QTest::newRow("four-line file padded: A4 still on defaults")
        << padded << u"bollA4"_s << u"5"_s << u"5"_s << false << u""_s << u""_s;
    // A blank left line takes boll2's default "4" while the top is still read from index 0.
    QTest::newRow("blank left line takes the default")
        << QStringList{"C60", "  "} << u"boll2"_s << u"60"_s << u"4"_s << true << u""_s << u""_s;
    QTest::newRow("A4 from lines 4 and 5") << QStringList{"", "", "", "", "6", "7,5"} << u"bollA4"_s
                                           << u"6"_s << u"7,5"_s << false << u""_s << u""_s;
    // Numbers a print would refuse give way to the defaults; the position letter stays.
    QTest::newRow("out of range: -99999 and 1e308")
        << QStringList{"-99999", "1e308"} << u"boll2"_s << u"108"_s << u"4"_s << false
        << u"-99999"_s << u"1e308"_s;
    // The C is read before the number, so central stays true while "-50" is refused and reported
    // without the letter.
    QTest::newRow("out of range after the letter C")
        << QStringList{"", "", "C-50", "2"} << u"boll3"_s << u"107"_s << u"2"_s << true
        << u"-50"_s << u""_s;
    // 108 is boll2's own default but is refused as an A4 top, so the accepted range depends on the
    // layout.
    QTest::newRow("A4 top a strip would take")
        << QStringList{"", "", "", "", "108", "5"} << u"bollA4"_s << u"5"_s << u"5"_s << false
        << u"108"_s << u""_s;
    // Text that is not a number is not refused. It is passed on with the letter stripped, and
    // nothing is reported.
    QTest::newRow("a text that is no number is passed on")
        << QStringList{"Cabc", "7x"} << u"boll2"_s << u"abc"_s << u"7x"_s << true << u""_s << u""_s;
}

// The lines are passed in directly, so no file is involved.
void TestPrefFiles::readLayoutMargins()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, layout);
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(bool, central);
    QFETCH(QString, refusedTop);
    QFETCH(QString, refusedLeft);

    const LayoutMargins margins = core::readLayoutMargins(lines, layout);
    QCOMPARE(margins.top, top);
    QCOMPARE(margins.left, left);
    QCOMPARE(margins.central, central);
    QCOMPARE(margins.refusedTop, refusedTop);
    QCOMPARE(margins.refusedLeft, refusedLeft);
}

// An empty line stays empty with nothing refused. A size out of range, or too long to read as a
// number, becomes "10" and the stored text is reported. Text that is not a number is passed on
// unchanged.
void TestPrefFiles::readFontSize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refused");

    QTest::newRow("empty: the option stays") << u""_s << u""_s << u""_s;
    QTest::newRow("a size of the list") << u"8"_s << u"8"_s << u""_s;
    QTest::newRow("stored 100000") << u"100000"_s << u"10"_s << u"100000"_s;
    QTest::newRow("one below the smallest") << u"5"_s << u"10"_s << u"5"_s;
    QTest::newRow("too long for a number") << u"99999999999"_s << u"10"_s << u"99999999999"_s;
    QTest::newRow("no number: passed on") << u"dieci"_s << u"dieci"_s << u""_s;
}

// Builds prefline::Count empty lines so that only the FontSize entry carries text.
void TestPrefFiles::readFontSize()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    QFETCH(QString, refused);

    // A list of prefline::Count default-constructed strings, all empty.
    QStringList lines(core::prefline::Count);
    lines[core::prefline::FontSize] = line;
    const core::StoredFontSize font = core::readFontSize(lines);
    QCOMPARE(font.value, value);
    QCOMPARE(font.refused, refused);
}

// Each row gives the reasons to save and the exact bytes of the resulting file.
void TestPrefFiles::reasons_data()
{
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QByteArray>("expected");

    // Duplicates are written twice, not merged.
    QTest::newRow("two equal reasons both kept") << QStringList{"Gita a Roma", "Gita a Roma"}
                                                 << QByteArray("Gita a Roma\r\nGita a Roma\r\n");
    // An empty list still leaves a file, zero bytes long; reasons() checks that it exists.
    QTest::newRow("empty list writes a 0-byte file") << QStringList() << QByteArray("");
    QTest::newRow("order kept, accents in Windows-1252")
        << QStringList{"Uscita didattica", "Quota però 5 €"}
        << QByteArray("Uscita didattica\r\nQuota per\xF2 5 \x80\r\n");
}

// A reasons file is read whole up to its limits; past them its first whole lines are offered
// and the file is said not to be whole.
void TestPrefFiles::reasonsPastTheLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("whole");

    // Builds n lines "Causale 1" up to "Causale n", each followed by the given line end.
    const auto lines = [](int n, const QByteArray &end) {
        QByteArray bytes;
        for (int i = 1; i <= n; ++i)
            bytes += "Causale " + QByteArray::number(i) + end;
        return bytes;
    };
    // Exactly 10,000 lines is still whole; one more line keeps the first 10,000 and clears whole.
    QTest::newRow("10,000 lines: whole") << lines(10000, "\r\n") << 10000 << "Causale 10000" << true;
    QTest::newRow("10,001 lines: the first 10,000")
        << lines(10001, "\r\n") << 10000 << "Causale 10000" << false;
    // Bare LF ends and two million lines: the line count cap applies here, whatever the line ends.
    QTest::newRow("two million lines: the first 10,000")
        << lines(2000000, "\n") << 10000 << "Causale 10000" << false;
    // Lines of 1,000 letters: the megabyte ends inside line 1,048, which is left out whole.
    const QByteArray long1000 = QByteArray(998, 'x') + "\r\n";
    // 1,048 lines of 1,000 bytes take 1,048,000 bytes, under 1024 × 1024 = 1,048,576. The next
    // line would end at byte 1,049,000, past the limit, so it is dropped and 1,048 items remain.
    QTest::newRow("past a megabyte in few lines: whole lines only")
        << long1000.repeated(2000) << 1048 << QString(998, u'x') << false;
    // 1,048,574 letters plus CR LF make exactly 1,048,576 bytes: a file of exactly that size still
    // counts as whole.
    QTest::newRow("exactly a megabyte: whole")
        << QByteArray(1024 * 1024 - 2, 'y') + "\r\n" << 1 << QString(1024 * 1024 - 2, u'y') << true;
}

// loadReasons returns the items and a whole flag. The bytes are compared afterwards as well.
void TestPrefFiles::reasonsPastTheLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QString, last);
    QFETCH(bool, whole);
    DataRoot root;
    putBytes(root.reasons(), bytes);
    const core::Reasons reasons = core::loadReasons(root.reasons());
    QCOMPARE(reasons.whole, whole);
    QCOMPARE(reasons.items.size(), count);
    QCOMPARE(reasons.items.last(), last);
    // Read, never rewritten.
    QCOMPARE(bytesOf(root.reasons()), bytes);
}

// The three-line file written first must be replaced completely by each row's list, even an empty
// one.
void TestPrefFiles::reasons()
{
    QFETCH(QStringList, reasons);
    QFETCH(QByteArray, expected);

    DataRoot root;
    putBytes(root.reasons(), "old reason\r\nanother\r\nthird\r\n");
    QString error;
    QVERIFY2(core::saveReasons(root.reasons(), reasons, &error), qPrintable(error));
    QVERIFY(QFile::exists(root.reasons()));
    QCOMPARE(bytesOf(root.reasons()), expected);
    // Loading what was saved gives back the same list in the same order.
    QCOMPARE(core::loadReasons(root.reasons()).items, reasons);
}

// Each row names a writer and a target path whose folder does not exist, or whose parent is a
// regular file.
void TestPrefFiles::writeIntoMissingFolderFails_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("relativePath");

    // DataRoot(false) creates Corvallo but not Corvallo/Sys.
    QTest::newRow("lines into missing Corvallo/Sys") << Writer::Lines << "Corvallo/Sys/filid.orp";
    QTest::newRow("preferences into missing Corvallo/Sys")
        << Writer::Preferences << "Corvallo/Sys/filid.orp";
    QTest::newRow("margins into missing Corvallo/Sys")
        << Writer::Margins << "Corvallo/Sys/marid.orp";
    QTest::newRow("reasons into missing Corvallo") << Writer::Reasons << "Nowhere/Causali.txt";
    // Root ignores permission bits, but not a regular file standing where a folder should be.
    QTest::newRow("parent path is a regular file") << Writer::Preferences << "plain/filid.orp";
}

// Every writer must fail with a message and leave the tree exactly as before: no folder created
// and no temporary file left.
void TestPrefFiles::writeIntoMissingFolderFails()
{
    QFETCH(Writer, writer);
    QFETCH(QString, relativePath);

    DataRoot root(false);
    // The regular file "plain" exists in every row and is taken into the snapshot, so only the
    // last row aims through it.
    putBytes(root.paths.path(QStringLiteral("plain")), "not a folder\r\n");
    const QStringList before = root.entries();

    QString error;
    QVERIFY(!runWriter(writer, root.paths.path(relativePath), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(root.entries(), before);
}

// A value holding CR or LF would read back as two lines and shift every later line, so each writer
// refuses it.
void TestPrefFiles::refusedWriteKeepsOldFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("value");

    QTest::newRow("line end inside a preference value") << Writer::Preferences << "a\r\nb";
    QTest::newRow("bare LF inside a reason") << Writer::Reasons << "a\nb";
    QTest::newRow("CR inside a margin") << Writer::Margins << "5\r";
}

// The same old bytes are seeded for each writer; a refusal must leave them exactly as they were.
void TestPrefFiles::refusedWriteKeepsOldFile()
{
    QFETCH(Writer, writer);
    QFETCH(QString, value);

    DataRoot root;
    const QByteArray old = "C52\r\n4\r\n\r\nS\r\n";
    QString path;
    QString error;
    bool ok = true;
    switch (writer) {
    case Writer::Preferences:
        path = root.prefs();
        putBytes(path, old);
        ok = core::updatePreferences(path, {{prefline::ReasonWidth, value}}, &error);
        break;
    case Writer::Reasons:
        path = root.reasons();
        putBytes(path, old);
        // The line end is in the second reason, so the check covers every entry, not just the
        // first.
        ok = core::saveReasons(path, {QStringLiteral("x"), value}, &error);
        break;
    case Writer::Margins:
        path = root.margins();
        putBytes(path, old);
        // The bad value goes in as the bollA4 top margin.
        ok = core::updateMargins(path, QStringLiteral("bollA4"), QString(), value,
                                 QStringLiteral("5"), &error);
        break;
    case Writer::Lines:
        // No row uses Writer::Lines; QFAIL stops the test if one is ever added.
        QFAIL("no row for this writer");
    }
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    // The file still holds the old bytes after the refusal.
    QCOMPARE(bytesOf(path), old);
}

void TestPrefFiles::failingDiskKeepsOldFile()
{
#ifdef Q_OS_UNIX
    // A file-size limit of zero makes every write fail with EFBIG, for root as well, once the
    // temporary file exists: the failure comes after the point of no return of a naive writer.
    DataRoot root;
    const QByteArray old = "(05) postale\r\n2\r\nA\r\n";
    putBytes(root.prefs(), old);
    const QStringList before = root.entries();

    // The current limit is saved so it can be restored exactly.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, an oversized write fails with an error instead of killing the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    // Only the soft limit drops to zero; the hard limit stays, so setrlimit can raise the soft
    // limit again afterwards.
    none.rlim_cur = 0;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);

    QString error;
    QStringList written{"untouched"};
    const bool ok = core::updatePreferences(
        root.prefs(), {{prefline::ReasonWidth, QStringLiteral("300")}}, &error, &written);

    // Restored before any QVERIFY, because a failing check returns from this function and would
    // otherwise leave the limit at zero for every later test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    // written keeps its old content when the write fails, so a caller's copy is not replaced by a
    // list that never reached the disk.
    QCOMPARE(written, QStringList{"untouched"});
    QCOMPARE(bytesOf(root.prefs()), old);
    QCOMPARE(root.entries(), before); // no temporary file left behind
#else
    QSKIP("needs RLIMIT_FSIZE");
#endif
}

// --- Damaged files ---------------------------------------------------------------------------

void TestPrefFiles::strayCarriageReturnIsALineEndForEveryUpdate_data()
{
    // Each row gives a writer, a file holding lone CRs, and the bytes expected after runWriter
    // stores its fixed values.
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("expected");

    // The file reads as three lines, since the lone CR ends "(05) postale". Five padding lines
    // bring "300" to index 8 and two more make eleven.
    QTest::newRow("preferences: CR inside line 0, the width stored after it")
        << Writer::Preferences << QByteArray("(05) postale\r2\r\nA\r\n")
        << QByteArray("(05) postale\r\n2\r\nA\r\n" + repeated("\r\n", 5) + "300\r\n\r\n\r\n");
    // The four lines split at lone CRs are padded to eight. runWriter's boll2 call then replaces
    // indexes 0 and 1 with "C52" and "4", and "107" and "2" stay as read.
    QTest::newRow("margins: lone CRs only, boll2 stored")
        << Writer::Margins << QByteArray("L100\r3\r107\r2\r")
        << QByteArray("C52\r\n4\r\n107\r\n2\r\n" + repeated("\r\n", 4));
}

// The writer runs twice: the second run reads the CR LF file left by the first and must write the
// same bytes again.
void TestPrefFiles::strayCarriageReturnIsALineEndForEveryUpdate()
{
    QFETCH(Writer, writer);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, expected);

    DataRoot root;
    // Both writers here act on either the margins or the preferences file; runWriter supplies the
    // values.
    const QString path = writer == Writer::Margins ? root.margins() : root.prefs();
    putBytes(path, before);
    for (int time = 0; time < 2; ++time) {
        QString error;
        QVERIFY2(runWriter(writer, path, &error), qPrintable(error));
        QCOMPARE(bytesOf(path), expected);
    }
}

// repairLineEnds rewrites a file only when it holds a lone CR, and returns true only then. Bare LF
// and a missing final line end count as no damage.
void TestPrefFiles::repairLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("repaired");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file stays missing") << absent << false << absent;
    QTest::newRow("clean file untouched")
        << QByteArray("a\r\n\r\nb") << false << QByteArray("a\r\n\r\nb");
    QTest::newRow("bare LF is no damage") << QByteArray("a\nb\n") << false << QByteArray("a\nb\n");
    // Reads as "(05) postale", "2", "" and "A", and is written back with CR LF after each of those
    // four lines.
    QTest::newRow("lone CR: the lines as read, CR LF after each")
        << QByteArray("(05) postale\r2\r\n\r\nA\r") << true
        << QByteArray("(05) postale\r\n2\r\n\r\nA\r\n");
    // Sizes 9 and 15 are passed because of the leading NUL. The five lines read by the CR and LF
    // rules come back with CR LF each: 4 + 2 + 4 + 2 + 3 = 15 bytes.
    QTest::newRow("garbage bytes kept, only the line ends mended")
        << QByteArray("\x00\xFF\r\r\x81z\n\rq", 9) << true
        << QByteArray("\x00\xFF\r\n\r\n\x81z\r\n\r\nq\r\n", 15);
}

// The lines read before the repair must equal those read after it; no error is set in any row.
void TestPrefFiles::repairLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, repaired);
    QFETCH(QByteArray, after);

    DataRoot root;
    if (before != absent)
        putBytes(root.prefs(), before);
    // Taken before the repair, to prove the repair keeps the lines as they read.
    const QStringList lines = core::readLines(root.prefs());
    QString error;
    QCOMPARE(core::repairLineEnds(root.prefs(), &error), repaired);
    QCOMPARE(error, QString());
    QCOMPARE(bytesOf(root.prefs()), after);
    QCOMPARE(core::readLines(root.prefs()), lines);
    // Mended once: the next start finds nothing to do.
    QCOMPARE(core::repairLineEnds(root.prefs(), &error), false);
}

// --- Letters the code page cannot hold ---------------------------------------------------------

void TestPrefFiles::unwritableCharacter_data()
{
    // unwritableCharacter returns the first character Windows-1252 cannot hold, or an empty string
    // when every character fits.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");

    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("accents, euro, curly quotes and dashes fit")
        << u"Forlì è € “x” ‘y’ – — … Œ š Ÿ"_s << u""_s;
    QTest::newRow("first of two foreign letters") << u"Łukasz Woźniak"_s << u"Ł"_s;
    QTest::newRow("foreign letter after fitting ones") << u"Woźniak"_s << u"ź"_s;
    // The emoji is a surrogate pair and is returned as both halves, never a lone half.
    QTest::newRow("symbol outside the Basic Plane kept whole") << u"ok 😀 ok"_s << u"😀"_s;
    // The i followed by a combining grave composes into one letter that fits, so nothing is
    // reported.
    QTest::newRow("decomposed accent fits once composed") << u"Forli\u0300"_s << u""_s;
    // A combining mark at the start has no letter to join, so it cannot compose and is reported
    // itself.
    QTest::newRow("combining mark with nothing to join") << u"\u0301x"_s << u"\u0301"_s;
    // U+2212 is a different character from the ASCII hyphen and has no place in the code page.
    QTest::newRow("minus sign is no hyphen") << u"5 \u2212 3"_s << u"\u2212"_s;
}

void TestPrefFiles::unwritableCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, character);
    QCOMPARE(core::unwritableCharacter(text), character);
}

void TestPrefFiles::lettersOutsideTheCodePageAreRefused_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("character");

    QTest::newRow("list file line") << Writer::Lines << u"Łukasz Woźniak"_s << u"Ł"_s;
    QTest::newRow("preference value") << Writer::Preferences << u"[3] c/c Woźniak"_s << u"ź"_s;
    QTest::newRow("margin") << Writer::Margins << u"5\u2009"_s << u"\u2009"_s;
    QTest::newRow("reason") << Writer::Reasons << u"Gita 😀"_s << u"😀"_s;
}

// Each writer, given one character the code page cannot hold, must refuse, quote that character in
// its error, and leave the old file and the folder untouched.
void TestPrefFiles::lettersOutsideTheCodePageAreRefused()
{
    QFETCH(Writer, writer);
    QFETCH(QString, value);
    QFETCH(QString, character);

    DataRoot root;
    const QByteArray old = "C52\r\n4\r\n\r\nS\r\n";
    QString path;
    QString error;
    bool ok = true;
    switch (writer) {
    case Writer::Lines:
        // A list file beside Sys, so the Lines row also leaves three entries under the root.
        path = root.paths.path(u"Corvallo/gita.txt"_s);
        putBytes(path, old);
        ok = core::writeLines(path, {u"ID"_s, u"1"_s, value}, &error);
        break;
    case Writer::Preferences:
        path = root.prefs();
        putBytes(path, old);
        ok = core::updatePreferences(path, {{prefline::PaymentMode, value}}, &error);
        break;
    case Writer::Margins:
        path = root.margins();
        putBytes(path, old);
        // The bad value goes in as the boll3 left margin.
        ok = core::updateMargins(path, u"boll3"_s, u"Laterale"_s, u"100"_s, value, &error);
        break;
    case Writer::Reasons:
        path = root.reasons();
        putBytes(path, old);
        ok = core::saveReasons(path, {u"x"_s, value}, &error);
        break;
    }
    QVERIFY(!ok);
    // The offending character appears inside double quotes in the error.
    QVERIFY2(error.contains(u"\""_s + character + u"\""_s), qPrintable(error));
    QCOMPARE(bytesOf(path), old);
    // Three entries: Corvallo, Corvallo/Sys and the old file.
    QCOMPARE(root.entries().size(), 3); // the folders and the old file: no temporary file
}

// The last argument of writeLines maps line indexes to captions, so the message can name the field
// as well as the character and its U+ code.
void TestPrefFiles::refusalNamesTheFieldAndTheCharacter()
{
    DataRoot root;
    const QString path = root.paths.path(u"Corvallo/gita.txt"_s);
    QString error;
    QVERIFY(!core::writeLines(path, {u"ID"_s, u"1"_s, u"Łukasz Woźniak"_s}, &error,
                              {{1, u"N° C/C"_s}, {2, u"Eseguito da"_s}}));
    // The path is shown with native separators, followed by the fixed Italian message.
    QCOMPARE(error, QDir::toNativeSeparators(path)
                        + u": salvataggio non eseguito, il campo \"Eseguito da\" contiene il "
                          "carattere \"Ł\" (U+0141), che il file non può contenere. Correggere "
                          "il valore e salvare di nuovo."_s);
    // The target did not exist before, and the refused write did not create it.
    QVERIFY(!QFile::exists(path));

    // Every reason is the reason box; a line end is refused in the same words.
    QVERIFY(!core::saveReasons(root.reasons(), {u"a"_s, u"b\nc"_s}, &error, u"Causale"_s));
    QVERIFY2(error.contains(u"il campo \"Causale\" contiene un a capo"_s), qPrintable(error));
    // Without a caption the line is named by its number.
    QVERIFY(!core::saveReasons(root.reasons(), {u"a"_s, u"b 😀"_s}, &error));
    QVERIFY2(error.contains(u"il valore della riga 1 contiene il carattere \"😀\" (U+1F600)"_s),
             qPrintable(error));
    QVERIFY(!QFile::exists(root.reasons()));
}

// "Forli" plus a combining grave is saved as the composed letter, one byte, and not refused.
void TestPrefFiles::decomposedAccentIsStoredAsTheLetter()
{
    DataRoot root;
    QString error;
    QVERIFY2(core::saveReasons(root.reasons(), {u"Forli\u0300"_s}, &error), qPrintable(error));
    QCOMPARE(bytesOf(root.reasons()), QByteArray("Forl\xEC\r\n"));
}

// --- Temporary files ---------------------------------------------------------------------------

void TestPrefFiles::isTemporaryFor_data()
{
    // isTemporaryFor matches the target name, then ".~", then exactly six letters or digits, then
    // ".tmp", over the whole name and ignoring case.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");

    QTest::newRow("own pattern") << u"filid.orp"_s << u"filid.orp.~a1b2c3.tmp"_s << true;
    // Upper case matches too, so a name shown in capitals is still recognised.
    QTest::newRow("upper case as FAT may show it")
        << u"gita.txt"_s << u"GITA.TXT.~A1B2C3.TMP"_s << true;
    QTest::newRow("the target itself") << u"filid.orp"_s << u"filid.orp"_s << false;
    QTest::newRow("another target's") << u"filid.orp"_s << u"marid.orp.~a1b2c3.tmp"_s << false;
    // The name must start with the target itself; a longer name that only ends the same way does
    // not match.
    QTest::newRow("longer name ending the same")
        << u"filid.orp"_s << u"xfilid.orp.~a1b2c3.tmp"_s << false;
    QTest::newRow("five random characters")
        << u"filid.orp"_s << u"filid.orp.~a1b2c.tmp"_s << false;
    QTest::newRow("something after .tmp")
        << u"filid.orp"_s << u"filid.orp.~a1b2c3.tmp.txt"_s << false;
    QTest::newRow("no tilde") << u"filid.orp"_s << u"filid.orp.aa1b2c3.tmp"_s << false;
    QTest::newRow("a user's backup") << u"gita.txt"_s << u"gita.txt.backup"_s << false;
    QTest::newRow("punctuation in the random part")
        << u"filid.orp"_s << u"filid.orp.~a1-2c3.tmp"_s << false;
}

void TestPrefFiles::isTemporaryFor()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(core::isTemporaryFor(target, name), temporary);
}

// The next write of filid.orp deletes both of its stale temporary files, lower and upper case, and
// leaves four look-alikes alone. It also removes its own temporary file and keeps the stored data.
void TestPrefFiles::staleTemporaryFilesGoAtTheNextWrite()
{
    DataRoot root;
    const QString sys = root.paths.path(u"Corvallo/Sys/"_s);
    putBytes(root.prefs(), "(05) postale\r\n2\r\n");
    // Both match the pattern for filid.orp; the second differs only in case.
    const QStringList stale = {u"filid.orp.~k3j9x0.tmp"_s, u"FILID.ORP.~K3J9X1.TMP"_s};
    // Each of these breaks the pattern somewhere: wrong suffix, no tilde, another target, or text
    // after .tmp.
    const QStringList others = {u"filid.orp.bak"_s, u"filid.orp.Ab12Cd"_s,
                                u"marid.orp.~k3j9x0.tmp"_s, u"filid.orp.~k3j9x0.tmp.txt"_s};
    for (const QString &name : stale + others)
        putBytes(sys + name, "left over");
    QStringList expected = others;
    expected << u"filid.orp"_s;
    expected.sort();

    QString error;
    QVERIFY2(core::updatePreferences(root.prefs(), {{prefline::ReasonWidth, u"300"_s}}, &error),
             qPrintable(error));
    // After the write, only the look-alikes and the target remain in the Sys folder.
    QCOMPARE(QDir(sys).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    // The update changed only ReasonWidth, so index 0 still holds the old payment mode.
    QCOMPARE(core::lineAt(core::readLines(root.prefs()), prefline::PaymentMode), u"(05) postale"_s);
}

void TestPrefFiles::crashedWriteLeavesOnlyARecognisedTemporaryFile()
{
#ifdef Q_OS_UNIX
    // A child process dies by SIGXFSZ at its first byte, as a program killed in the middle of a
    // save: whatever it leaves must be the old file and a temporary file the next write removes.
    DataRoot root;
    const QByteArray old = "(05) postale\r\n2\r\n";
    putBytes(root.prefs(), old);
    const QStringList before = root.entries();

    // The child process does the failing write, so the test process survives the kill.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Soft and hard limits are both zero, set in the child only.
        rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        // The default action of SIGXFSZ ends the child at its first oversized write.
        std::signal(SIGXFSZ, SIG_DFL);
        QString error;
        core::writeLines(root.prefs(), {u"new"_s}, &error);
        // Reached only if writeLines returns. _exit skips the child's Qt and test teardown, and
        // the parent then fails on WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The child must have died by SIGXFSZ, which proves the write was cut off partway.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);

    QCOMPARE(bytesOf(root.prefs()), old);
    // The entries that were not there before the crash: exactly one, which must be a temporary
    // file of filid.orp.
    QStringList left = root.entries();
    for (const QString &entry : before)
        left.removeOne(entry);
    QCOMPARE(left.size(), 1);
    for (const QString &entry : left)
        QVERIFY2(core::isTemporaryFor(u"filid.orp"_s, QFileInfo(entry).fileName()),
                 qPrintable(entry));

    QString error;
    // The next ordinary write succeeds and removes the leftover, so the tree matches the snapshot
    // again.
    QVERIFY2(core::writeLines(root.prefs(), {u"new"_s}, &error), qPrintable(error));
    QCOMPARE(bytesOf(root.prefs()), QByteArray("new\r\n"));
    QCOMPARE(root.entries(), before);
#else
    QSKIP("needs fork and RLIMIT_FSIZE");
#endif
}

// saveReasons replaces the content, and the file must keep the permission bits it had before:
// owner read and write, group read.
void TestPrefFiles::rewriteKeepsPermissions()
{
    DataRoot root;
    putBytes(root.reasons(), "a\r\n");
    // Owner read/write plus group read, a set unlikely to match what a newly created file gets.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(root.reasons(), permissions));
    QString error;
    QVERIFY2(core::saveReasons(root.reasons(), {u"b"_s}, &error), qPrintable(error));
    QCOMPARE(bytesOf(root.reasons()), QByteArray("b\r\n"));
    // The User flags say what this process may do, not what the file allows.
    const auto userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFile::permissions(root.reasons()) & ~userFlags, permissions);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPrefFiles)
#include "tst_preffiles.moc"
