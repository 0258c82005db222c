// corvallo-pdf, run as a separate process the way batch work uses it.
#include "tests/support/pdftext.h"
#include "tests/support/programprocess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

struct Outcome
{
    // Stays -1 when the tool did not exit normally, so a crashed run never compares equal to an
    // expected status.
    int status = -1;
    // Holds everything the tool wrote to standard error, decoded as UTF-8; the warning and error
    // checks match against it.
    QString err;
};

// childSetup runs in the child between fork and exec (limits, signals).
// input: given to the tool on its standard input, a pipe.
Outcome runTool(const QStringList &args, const std::function<void()> &childSetup = {},
                bool withRuntimeDir = true, const std::optional<QByteArray> &input = {})
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool run where no display is reachable, so every test works
    // on a headless build machine.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Dropping XDG_RUNTIME_DIR sets up the environment that Qt would otherwise complain about;
    // successIsSilent uses it to demand an empty stderr anyway.
    if (!withRuntimeDir)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    tool.setProcessEnvironment(env);
    // The modifier runs in the forked child just before exec, so the limits and signal
    // dispositions it sets reach only the tool and never this test process.
    if (childSetup)
        tool.setChildProcessModifier(childSetup);
    tool.start(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo-pdf"), args);
    // Input is written only once the process has started. Closing the write channel afterwards
    // gives the tool an end of file; without it, a tool reading /dev/stdin would wait until the
    // timeout.
    if (input) {
        tool.waitForStarted();
        tool.write(*input);
        tool.closeWriteChannel();
    }
    // Waits at most 120000 ms, two minutes, which covers the thousand-slip run in
    // failedWriteIsTold.
    tool.waitForFinished(120000);
    Outcome o;
    // The exit code counts only on a normal exit. A crash or a death by signal is folded into -1,
    // so it can never pass for the 0, 2 or 3 that the tests expect.
    o.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    // Only standard error is captured. Standard output is left unread, because the tests judge the
    // tool by its status, its messages and the PDF it writes.
    o.err = QString::fromUtf8(tool.readAllStandardError());
    return o;
}

// Returns true only if the file opened and every byte was written, so a short write fails the
// QVERIFY around it; the file closes when it goes out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray kHeader = "cc;importo;intestato_a;causale;eseguito_da;via;cap;localita\r\n";

} // namespace

// Each test starts the real corvallo-pdf binary through runTool, then checks its exit status, its
// stderr and the words that readPdfWords pulls back out of the written PDF.
class TestPdfTool : public QObject
{
    Q_OBJECT
private:
    // One temporary folder lives for the whole test case. initTestCase fills it with fixtures,
    // tests write their PDFs into it, and it is deleted with the object.
    QTemporaryDir m_dir;
    // Maps a bare file name into m_dir; badInputIsRefused also uses it to place made-up names like
    // none.csv where nothing exists.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Writes the shared fixtures once, before any test runs. Each one is built to reach one path
    // of the tool's reader, whether it should succeed or be refused.
    void initTestCase()
    {
        // A nine-line list file opening with "ID". Its amount 15,00 must come out as the words
        // "quindici/00". The last line has no line end and uses a Windows-1252 byte that the
        // encodings test expects to read back as "Forlì".
        QVERIFY(writeFile(path(QStringLiteral("gita.txt")),
                          "ID\r\n12345678\r\n15,00\r\nIstituto Comprensivo\r\nGita a Ravenna\r\n"
                          "Rossi Mario\r\nVia Roma 1\r\n47121\r\nForl\xEC"));
        // Stray carriage returns end lines, as the program reads its list files.
        QVERIFY(writeFile(path(QStringLiteral("lonecr.txt")),
                          "ID\r12345678\r\n15,00\rIstituto Comprensivo\r\nGita a Ravenna\r"
                          "Rossi Mario\r\nVia Roma 1\r47121\r\nForl\xEC\r"));
        // Unlike the other list files, this one opens with lowercase "id".
        // listFileWithoutMarkIsPrintedWithAWarning expects it to print, but with a warning.
        QVERIFY(writeFile(path(QStringLiteral("nomark.txt")),
                          "id\r\n1000\r\n2,50\r\nScuola\r\nQuota\r\n"));
        // Three rows with amounts 10, 20 and 30, which print as "dieci/00", "venti/00" and
        // "trenta/00". The paging and order tests look for these words.
        QVERIFY(writeFile(path(QStringLiteral("three.csv")),
                          kHeader + "1000;10,00;Scuola;Quota A;Alfa;Via A 1;00100;Roma\r\n"
                                    "2000;20,00;Scuola;Quota B;Beta;Via B 2;00100;Roma\r\n"
                                    "3000;30,00;Scuola;Quota C;Gamma;Via C 3;00100;Roma\r\n"));
        // Tests a quoted field with doubled quotes inside it, plus Windows-1252 bytes throughout,
        // in a file that is not valid UTF-8.
        QVERIFY(writeFile(path(QStringLiteral("cp1252.csv")),
                          kHeader + "1000;1,00;\"Scuola \"\"Forl\xEC\"\"\";Quota \x80;Bianchi;Via;47121;Forl\xEC\r\n"));
        // Starts with a UTF-8 byte order mark, uses LF-only line ends, and takes its accented
        // letters as UTF-8 straight from this source file.
        QVERIFY(writeFile(path(QStringLiteral("bom.csv")),
                          "\xEF\xBB\xBF" + kHeader + "1000;1,00;Scuola Forlì;Quota;Bianchi;Via;47121;Forlì\n"));
        QVERIFY(writeFile(path(QStringLiteral("badamount.csv")),
                          kHeader + "1000;1,00;S;Q;B;V;1;R\r\n1000;12.50;S;Q;B;V;1;R\r\n"));
        // Subtracting one from sizeof drops only the terminating zero and keeps the embedded NUL.
        // Building the array from a plain char pointer would stop at that NUL.
        const char nul[] = "1000;1,00;S\0Q;Q;B;V;1;R\r\n";
        QVERIFY(writeFile(path(QStringLiteral("nul.csv")), kHeader + QByteArray(nul, sizeof nul - 1)));
        // Holds a data row with no header line before it.
        QVERIFY(writeFile(path(QStringLiteral("noheader.csv")), "1000;1,00;S;Q;B;V;1;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("quotes.csv")), kHeader + "1000;1,00;\"S;Q;B;V;1;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("toolarge.csv")),
                          kHeader + "1000;99999999,99;S;Q;B;V;1;R\r\n1000;3000000000,00;S;Q;B;V;1;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("twentydigits.csv")),
                          kHeader + "1000;12345678901234567890,00;S;Q;B;V;1;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("toolarge.txt")),
                          "ID\r\n12345678\r\n123456789012,34\r\nScuola\r\nQuota\r\n"));
        // UTF-8 with one Windows-1252 byte pasted into it (the \xE8 of line 3).
        QVERIFY(writeFile(path(QStringLiteral("mixed.csv")),
                          kHeader + "1000;1,00;Citt\xC3\xA0 di Forl\xC3\xAC;Q;B;V;47121;Forl\xC3\xAC\r\n"
                                    "1000;1,00;S;Perch\xE8;B;V;47121;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("undefined.csv")),
                          kHeader + "1000;1,00;S;Q\x81;B;V;47121;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("control.csv")),
                          kHeader + "1000;1,00;S;Q;B;V;47121;R\r\n1000;1,00;S;Q\x07;B;V;47121;R\r\n"));
        // C2 85 is valid UTF-8 for U+0085, so this fixture is refused as a control character even
        // though it decodes.
        QVERIFY(writeFile(path(QStringLiteral("c1control.csv")),
                          kHeader + "1000;1,00;S;Q\xC2\x85;B;V;47121;R\r\n"));
        // Valid UTF-8 whose letters hold bytes that Windows-1252 leaves undefined (Á is C3 81).
        QVERIFY(writeFile(path(QStringLiteral("gita-utf8.txt")),
                          "ID\r\n12345678\r\n15,00\r\nIstituto Comprensivo\r\nQuota 10 \xE2\x82\xAC\r\n"
                          "Rossi Mario\r\nVia Roma 1\r\n47121\r\nForl\xC3\xAC\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("undefined.txt")), "ID\r\n1000\r\n2,50\r\nScuola\x81\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("escape.txt")),
                          "ID\r\n1000\r\n2,50\r\n\x1B[2J\x1B]0;titolo\x07Scuola\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("mixed.txt")),
                          "ID\r\n1000\r\n2,50\r\nCitt\xC3\xA0\r\nPerch\xE8\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("nul.txt")), QByteArray("ID\r\n1000\0\r\n", 11)));
        // 100000 bytes with no line end, far past the 8192-byte line limit that the tool reports.
        QVERIFY(writeFile(path(QStringLiteral("oneline.csv")), QByteArray(100000, ';')));
        // A valid UTF-8 row with LF ends. It must be read as UTF-8 and printed, not refused the
        // way undefined.csv is.
        QVERIFY(writeFile(path(QStringLiteral("utf8-c381.csv")),
                          kHeader + "1000;1,00;Scuola Forl\xC3\xAC;Quota;\xC3\x81lvaro;Via;47121;Forl\xC3\xAC\n"));
    }

    // --help and --version answer on standard output, with status 0 and without a display.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("start");
        // Both help spellings must start with the same usage line. The version row expects the
        // whole first line, built from CORVALLO_VERSION at compile time.
        QTest::newRow("help") << "--help" << "usage: corvallo-pdf --layout boll2|boll3|bollA4";
        QTest::newRow("short help") << "-h" << "usage: corvallo-pdf --layout boll2|boll3|bollA4";
        QTest::newRow("version") << "--version" << QStringLiteral("corvallo-pdf " CORVALLO_VERSION "\n");
    }
    void helpAndVersion()
    {
        QFETCH(QString, option);
        // runWithoutDisplay comes from the support header; the test reads its finished, status,
        // out and err fields.
        const HeadlessRun run =
            runWithoutDisplay(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo-pdf"), {option});
        QVERIFY(run.finished);
        QCOMPARE(run.status, 0);
        const QString &out = run.out;
        QFETCH(QString, start);
        QVERIFY2(out.startsWith(start), qPrintable(out));
        // Help tells every option, the CSV header and the exit statuses.
        if (option != QLatin1String("--version")) {
            // These strings are checked only for the help rows, and each one must appear somewhere
            // in the help output.
            for (const char *told :
                 {"--layout", "--slip", "--csv", "--copies", "--paper", "--comma", "--font-size",
                  "--reason-width", "--top", "--left", "--bottom", "--strict", "--calibration",
                  "-o OUT.pdf", "--version", "cc;importo;intestato_a;causale;eseguito_da;via;cap;localita",
                  "0 the PDF was written", "2 bad arguments", "3 with --strict"})
                QVERIFY2(out.contains(QLatin1String(told)), told);
        }
        // Help and version write nothing to stderr.
        QCOMPARE(run.err, QString());
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // "OUT" is a placeholder. badInputIsRefused swaps it for a PDF path per row inside m_dir,
        // so each row checks that its own output was never created.
        const QString out = QStringLiteral("OUT");
        QTest::newRow("unknown option") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--colour", "-o", out} << "--colour";
        QTest::newRow("unknown layout") << QStringList{"--layout", "boll4", "--csv", "three.csv", "-o", out} << "boll4";
        QTest::newRow("no layout") << QStringList{"--csv", "three.csv", "-o", out} << "--layout";
        QTest::newRow("both sources") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--slip", "gita.txt", "-o", out} << "either";
        QTest::newRow("no output") << QStringList{"--layout", "boll2", "--csv", "three.csv"} << "-o";
        // none.csv is mapped into m_dir, where no such file exists.
        QTest::newRow("missing file") << QStringList{"--layout", "boll2", "--csv", "none.csv", "-o", out} << "none.csv";
        QTest::newRow("NUL bytes") << QStringList{"--layout", "boll2", "--csv", "nul.csv", "-o", out} << "NUL";
        QTest::newRow("bad amount names its line") << QStringList{"--layout", "boll2", "--csv", "badamount.csv", "-o", out} << "line 3";
        QTest::newRow("no header") << QStringList{"--layout", "boll2", "--csv", "noheader.csv", "-o", out} << "header";
        QTest::newRow("open quote") << QStringList{"--layout", "boll2", "--csv", "quotes.csv", "-o", out} << "line 2";
        QTest::newRow("font size 11") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--font-size", "11", "-o", out} << "11";
        QTest::newRow("copies not a number") << QStringList{"--layout", "boll2", "--slip", "gita.txt", "--copies", "tre", "-o", out} << "tre";
        QTest::newRow("copies zero") << QStringList{"--layout", "boll2", "--slip", "gita.txt", "--copies", "0", "-o", out} << "--copies";
        // The margins and font sizes of the print-settings window, no others.
        QTest::newRow("font size 100000") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--font-size", "100000", "-o", out} << "not a size from 6 to 10";
        QTest::newRow("top below zero") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--top", "-50", "-o", out} << "--top: -50 mm is outside 0 to 129 mm for boll2";
        // --top comes before --layout here. The allowed range depends on the layout, so the test
        // expects the check to run only once all options are read.
        QTest::newRow("top past the strip's largest") << QStringList{"--top", "130", "--layout", "boll2", "--csv", "three.csv", "-o", out} << "--top: 130 mm is outside 0 to 129 mm for boll2";
        QTest::newRow("A4 top that a strip takes") << QStringList{"--layout", "bollA4", "--slip", "gita.txt", "--top", "108", "-o", out} << "--top: 108 mm is outside 0 to 33 mm for bollA4";
        // The value is echoed in the tool's own number format, 1e+308, not as typed. The range 0
        // to 35 mm belongs to boll3.
        QTest::newRow("calibration: left 1e308") << QStringList{"--layout", "boll3", "--calibration", "--left", "1e308", "-o", out} << "--left: 1e+308 mm is outside 0 to 35 mm for boll3";
        // "1O8" holds a letter O, not a zero.
        QTest::newRow("top not a number") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--top", "1O8", "-o", out} << "1O8";
        QTest::newRow("reason width too small") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--reason-width", "100", "-o", out} << "100";
        // --top is the last argument and has no value. -o still comes before it, so the output
        // path is known and checked for absence.
        QTest::newRow("value missing at the end") << QStringList{"--layout", "boll2", "--csv", "three.csv", "-o", out, "--top"} << "--top";
        QTest::newRow("CSV amount too large for the boxes names its line") << QStringList{"--layout", "boll2", "--csv", "toolarge.csv", "-o", out} << "line 3: the amount \"3000000000,00\" does not fit";
        QTest::newRow("CSV amount of twenty digits names its line") << QStringList{"--layout", "boll2", "--csv", "twentydigits.csv", "-o", out} << "line 2: the amount";
        QTest::newRow("list file amount too large") << QStringList{"--layout", "bollA4", "--slip", "toolarge.txt", "-o", out} << "line 3: the amount \"123456789012,34\" does not fit";
        QTest::newRow("UTF-8 with a Windows-1252 byte") << QStringList{"--layout", "boll2", "--csv", "mixed.csv", "-o", out} << "line 3, byte 18: 0xE8 is not UTF-8";
        QTest::newRow("byte undefined in Windows-1252") << QStringList{"--layout", "boll2", "--csv", "undefined.csv", "-o", out} << "line 2, byte 14: 0x81 is neither UTF-8 nor";
        QTest::newRow("control character") << QStringList{"--layout", "boll2", "--csv", "control.csv", "-o", out} << "line 3, byte 14: control character U+0007";
        QTest::newRow("UTF-8 control character") << QStringList{"--layout", "boll2", "--csv", "c1control.csv", "-o", out} << "line 2, byte 14: control character U+0085";
        // Byte positions count from 1 within the line, after the line ends are removed, as traced
        // at each of these fixtures in initTestCase.
        QTest::newRow("list file: byte undefined in Windows-1252") << QStringList{"--layout", "boll2", "--slip", "undefined.txt", "-o", out} << "line 4, byte 7: 0x81";
        QTest::newRow("list file: escape sequence") << QStringList{"--layout", "boll2", "--slip", "escape.txt", "-o", out} << "line 4, byte 1: control character U+001B";
        QTest::newRow("list file: UTF-8 with a Windows-1252 byte") << QStringList{"--layout", "boll2", "--slip", "mixed.txt", "-o", out} << "line 5, byte 6: 0xE8";
        QTest::newRow("list file: NUL byte") << QStringList{"--layout", "boll2", "--slip", "nul.txt", "-o", out} << "line 2, byte 5: NUL byte";
        // Input that cannot be a slip file is refused at once, however long it would run.
        QTest::newRow("CSV of /dev/zero") << QStringList{"--layout", "boll2", "--csv", "/dev/zero", "-o", out} << "/dev/zero: line 1, byte 1: NUL byte";
        QTest::newRow("list file of /dev/zero") << QStringList{"--layout", "boll2", "--slip", "/dev/zero", "-o", out} << "/dev/zero: line 1, byte 1: NUL byte";
        // Random bytes may open with a line end or two: the fault is told on one of the first lines.
        QTest::newRow("list file of /dev/urandom") << QStringList{"--layout", "boll2", "--slip", "/dev/urandom", "-o", out} << "/dev/urandom: line ";
        QTest::newRow("CSV of /dev/urandom") << QStringList{"--layout", "boll2", "--csv", "/dev/urandom", "-o", out} << "/dev/urandom: line ";
        // The single 100000-byte line is refused once 8192 bytes pass without a line end.
        QTest::newRow("no line end within the limit") << QStringList{"--layout", "boll2", "--csv", "oneline.csv", "-o", out} << "line 1: no line end within the first 8192 bytes";
        QTest::newRow("calibration: unknown paper") << QStringList{"--layout", "boll2", "--calibration", "--paper", "glossy", "-o", out} << "--paper";
        QTest::newRow("calibration: margin not a number") << QStringList{"--layout", "boll3", "--calibration", "--left", "2mm", "-o", out} << "2mm";
        QTest::newRow("calibration with an input file") << QStringList{"--layout", "boll2", "--calibration", "--csv", "three.csv", "-o", out} << "--calibration";
        // The '/' sends this path into m_dir, where no folder named nofolder exists.
        QTest::newRow("output folder missing") << QStringList{"--layout", "boll2", "--csv", "three.csv", "-o", "nofolder/out.pdf"} << "nofolder";
    }
    void badInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QString output;
        for (QString &arg : args) {
            if (arg.startsWith(QLatin1String("/dev/")))
                continue;
            if (arg.endsWith(QLatin1String(".csv")) || arg.endsWith(QLatin1String(".txt"))
                || arg == QLatin1String("OUT") || arg.contains(QLatin1Char('/')))
                arg = path(arg == QLatin1String("OUT") ? QStringLiteral("out-%1.pdf").arg(QTest::currentDataTag()) : arg);
        }
        // The output is whatever follows -o. The "no output" row has no -o, so output stays empty
        // and its absence is not checked.
        const qsizetype o = args.indexOf(QStringLiteral("-o"));
        if (o >= 0 && o + 1 < args.size())
            output = args.at(o + 1);
        const Outcome result = runTool(args);
        // Every refusal in this table must end with status 2, not with a crash, which runTool
        // reports as -1.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // A refused run must leave no PDF behind, not even a partial one.
        if (!output.isEmpty())
            QVERIFY(!QFile::exists(output));
    }

    // A typed slip in copies: one slip a page on the strips; two a sheet on A4, copies halved.
    void listFileCopies_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("slipsPerPage");
        // On a strip each copy is one page, so 5 copies make 5 pages. On A4 there are two slips
        // per sheet and copies are halved, rounding up: 3 copies make 2 sheets, and both sheets
        // carry two slips.
        QTest::newRow("boll2, five slips") << "boll2" << 5 << 5 << 1;
        QTest::newRow("A4, three slips: two sheets of two") << "bollA4" << 3 << 2 << 2;
        QTest::newRow("A4, one slip") << "bollA4" << 1 << 1 << 1;
    }
    void listFileCopies()
    {
        QFETCH(QString, layout);
        QFETCH(int, copies);
        QFETCH(int, pages);
        QFETCH(int, slipsPerPage);
        // The output is named after the layout and the copy count, so the rows never overwrite one
        // another.
        const QString out = path(QStringLiteral("copies-%1-%2.pdf").arg(layout).arg(copies));
        const Outcome result = runTool({QStringLiteral("--layout"), layout, QStringLiteral("--slip"),
                                        path(QStringLiteral("gita.txt")), QStringLiteral("--copies"),
                                        QString::number(copies), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        // gita.txt starts with "ID", so no "non conforme" warning is allowed.
        QVERIFY2(!result.err.contains(QStringLiteral("non conforme")), qPrintable(result.err));
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), pages);
        for (const PdfPage &page : printed) {
            // The words label stands in every section of every slip: two on A4, two on boll2.
            QCOMPARE(page.find(QStringLiteral("quindici/00")).size(), 2 * slipsPerPage);
            QVERIFY(page.texts().contains(QStringLiteral("Forlì")));
        }
    }

    void listFileWithStrayCarriageReturnsIsReadAsTheProgramReadsIt()
    {
        // A lone CR counts as a line end just as CRLF does, so the fields land as they do in
        // gita.txt. stderr must stay empty, which means no format warning either.
        const QString out = path(QStringLiteral("lonecr.pdf"));
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll2"), QStringLiteral("--slip"),
                                        path(QStringLiteral("lonecr.txt")), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QString());
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        // Two hits are the two sections of the single boll2 slip.
        QCOMPARE(printed.first().find(QStringLiteral("quindici/00")).size(), 2);
        for (const QString &word : {QStringLiteral("Ravenna"), QStringLiteral("Mario"), QStringLiteral("Forlì")})
            QVERIFY2(printed.first().texts().contains(word), qPrintable(word));
    }

    void listFileWithoutMarkIsPrintedWithAWarning()
    {
        const QString out = path(QStringLiteral("nomark.pdf"));
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll3"), QStringLiteral("--slip"),
                                        path(QStringLiteral("nomark.txt")), QStringLiteral("-o"), out});
        // Printing goes ahead with status 0, and the warning text is the only difference from a
        // normal run.
        QCOMPARE(result.status, 0);
        QVERIFY(result.err.contains(QStringLiteral("Il contenuto del file selezionato potrebbe essere non conforme")));
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        // The amount 2,50 from nomark.txt prints as "due/50".
        QVERIFY(printed.first().texts().contains(QStringLiteral("due/50")));
    }

    void csvRowsPagedAsOrders_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("pages");
        // With three rows, boll2 makes three pages. A4 holds two rows on the first sheet and one
        // on the second.
        QTest::newRow("boll2") << "boll2" << 3;
        QTest::newRow("A4") << "bollA4" << 2;
    }
    void csvRowsPagedAsOrders()
    {
        QFETCH(QString, layout);
        QFETCH(int, pages);
        const QString out = path(QStringLiteral("csv-%1.pdf").arg(layout));
        const Outcome result = runTool({QStringLiteral("--layout"), layout, QStringLiteral("--csv"),
                                        path(QStringLiteral("three.csv")), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), pages);
        // Words are collected page by page in print order, so equal lists prove that the rows
        // printed in file order.
        QStringList order;
        for (const PdfPage &page : printed) {
            for (const QString &words : {QStringLiteral("dieci/00"), QStringLiteral("venti/00"), QStringLiteral("trenta/00")}) {
                if (!page.find(words).isEmpty())
                    order << words;
            }
        }
        QCOMPARE(order, QStringList({"dieci/00", "venti/00", "trenta/00"}));
    }

    // CSV and list files alike: valid UTF-8 is read as UTF-8, anything else as Windows-1252.
    void encodings_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("words");
        QTest::newRow("CSV in Windows-1252") << "--csv" << "cp1252.csv" << "uno/00";
        QTest::newRow("CSV in UTF-8 with BOM and LF") << "--csv" << "bom.csv" << "uno/00";
        QTest::newRow("CSV in UTF-8 whose letters hold bytes Windows-1252 lacks") << "--csv" << "utf8-c381.csv" << "uno/00";
        QTest::newRow("list file in Windows-1252") << "--slip" << "gita.txt" << "quindici/00";
        QTest::newRow("list file in UTF-8") << "--slip" << "gita-utf8.txt" << "quindici/00";
    }
    void encodings()
    {
        QFETCH(QString, option);
        QFETCH(QString, file);
        QFETCH(QString, words);
        // The output is named after the input file, so every row gets its own PDF.
        const QString out = path(file + QStringLiteral(".pdf"));
        // Every row prints on bollA4, where a single slip fills exactly one page.
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("bollA4"), option,
                                        path(file), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        const QStringList texts = printed.first().texts();
        QVERIFY2(texts.contains(QStringLiteral("Forlì")), qPrintable(texts.join(' ')));
        QVERIFY(texts.contains(words));
        if (file == QLatin1String("gita-utf8.txt")) // its reason ends in a euro sign
            QVERIFY2(texts.contains(QStringLiteral("€")), qPrintable(texts.join(' ')));
        // UTF-8 text wrongly read as Windows-1252 shows up as sequences starting with "Ã" or "â‚".
        // Their absence shows that each file was decoded once and in the right way.
        for (const QString &text : texts)
            QVERIFY2(!text.contains(u'Ã') && !text.contains(QStringLiteral("â‚")), qPrintable(text));
    }

    // A CSV from a pipe is read once, kept aside and printed as from a file.
    void csvFromAPipe()
    {
        // three.csv is read into memory and passed to runTool as the tool's standard input.
        QFile csv(path(QStringLiteral("three.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString out = path(QStringLiteral("pipe.pdf"));
        // /dev/stdin is a pipe here and cannot be read twice, so three pages with the last row on
        // page three show the input was kept whole.
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll2"), QStringLiteral("--csv"),
                                        QStringLiteral("/dev/stdin"), QStringLiteral("-o"), out},
                                       {}, true, csv.readAll());
        QCOMPARE(result.status, 0);
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 3);
        // Page three is the last row, and its amount appears once in each of the boll2 slip's two
        // sections.
        QCOMPARE(printed.at(2).find(QStringLiteral("trenta/00")).size(), 2);
    }

    // The output may not destroy the input (under its own name, a symbolic or a hard link) nor
    // replace anything that is not a regular file.
    void outputThatWouldDestroySomethingIsRefused_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("the input itself") << "victim.txt" << "is the input file";
        QTest::newRow("hard link to the input") << "hard-link.txt" << "is the input file";
        QTest::newRow("symbolic link to the input") << "sym-link.txt" << "is the input file";
        QTest::newRow("a named pipe") << "pipe" << "not a regular file";
        QTest::newRow("a folder") << "folder" << "not a regular file";
    }
    void outputThatWouldDestroySomethingIsRefused()
    {
        QFETCH(QString, output);
        QFETCH(QString, message);
        // A fresh folder per row keeps the entry count at the end independent of the other rows.
        QTemporaryDir dir;
        // A minimal list file that the tool would print if the output were allowed.
        const QByteArray list = "ID\r\n12345678\r\n15,00\r\nScuola\r\nGita\r\n";
        const QString input = dir.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(input, list));
        // Makes a symbolic link to the input through Qt and a hard link to it through POSIX link,
        // so the input can be reached under three names.
        QVERIFY(QFile::link(input, dir.filePath(QStringLiteral("sym-link.txt"))));
        QVERIFY(::link(QFile::encodeName(input).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("hard-link.txt"))).constData()) == 0);
        // Creates a named pipe with owner-only permissions and a folder, the two outputs that are
        // not regular files.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        // The row's output name is resolved in the same folder. For the first row it is the input
        // path itself.
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll2"), QStringLiteral("--slip"),
                                        input, QStringLiteral("-o"), dir.filePath(output)});
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QFile kept(input);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The input's bytes must be untouched, which rules out any truncating or replacing open of
        // the output.
        QCOMPARE(kept.readAll(), list);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sym-link.txt"))).isSymLink());
        struct stat pipe;
        // lstat inspects the pipe itself without following it, so the check sees whether it is
        // still a FIFO.
        QVERIFY(::lstat(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), &pipe) == 0);
        QVERIFY(S_ISFIFO(pipe.st_mode));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        // The five entries are the input, the two links, the pipe and the folder. Any sixth entry
        // would be a file the tool left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot).size(), 5);
    }

    // A write that fails (a full disk, a file size limit) is told with the system's reason,
    // status 2, and the former file stays as it was, with nothing left beside it.
    void failedWriteIsTold_data()
    {
        QTest::addColumn<QString>("where");   // "limit": a file size limit; "full": a full disk
        QTest::addColumn<bool>("ignoreSignal"); // the file size signal ignored by the caller
        QTest::addColumn<QString>("reason");
        // Both signal rows expect the same result. With SIGXFSZ at its default action, which
        // terminates the process, the tool must still end with status 2 and the system's reason.
        QTest::newRow("file size limit, its signal ignored") << "limit" << true << "File too large";
        QTest::newRow("file size limit, its signal as the system leaves it") << "limit" << false << "File too large";
        QTest::newRow("full disk") << "full" << false << "No space left on device";
    }
    void failedWriteIsTold()
    {
        QFETCH(QString, where);
        QFETCH(bool, ignoreSignal);
        QFETCH(QString, reason);
        // Every row writes into a folder of its own, so the final count of one file is exact.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        bool mounted = false;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        // The guard is declared after dir, so it is destroyed first. The tmpfs is therefore
        // unmounted before QTemporaryDir deletes the folder, and only if the mount succeeded.
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount(mountPoint.constData());
        });
        if (where == QLatin1String("full")) {
            // A small disk of its own: only root may make one.
            if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("a full disk is made with a small tmpfs, which needs root");
            // Set only after a successful mount, so the guard never unmounts something this test
            // did not mount.
            mounted = true;
        }
        const QString out = dir.filePath(QStringLiteral("full.pdf"));
        // This content must survive the failed write unchanged.
        QVERIFY(writeFile(out, "former"));
        // A thousand slips: far more than the limit or the disk holds.
        QByteArray rows = kHeader;
        for (int i = 0; i < 1000; ++i)
            rows += QByteArray::number(10000000 + i) + ";10,00;Scuola;Gita;Alunno " + QByteArray::number(i) + ";Via;47121;Forl\xEC\r\n";
        // The CSV sits in m_dir, outside the small tmpfs, so only writing the output runs out of
        // room.
        const QString csv = path(QStringLiteral("thousand.csv"));
        QVERIFY(writeFile(csv, rows));
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll2"), QStringLiteral("--csv"),
                                        csv, QStringLiteral("-o"), out},
                                       [where, ignoreSignal] {
                                           if (ignoreSignal)
                                               std::signal(SIGXFSZ, SIG_IGN);
                                           if (where == QLatin1String("limit")) {
                                               // getrlimit keeps the hard limit as it is; only the
                                               // soft limit drops to 16 KiB, which is 16384 bytes,
                                               // well under what a thousand slips need.
                                               rlimit limit{};
                                               getrlimit(RLIMIT_FSIZE, &limit);
                                               limit.rlim_cur = 16 * 1024;
                                               setrlimit(RLIMIT_FSIZE, &limit);
                                           }
                                       });
        // Status 2 also shows the tool was not killed by SIGXFSZ, because runTool would have
        // reported -1.
        QCOMPARE(result.status, 2);
        // The message must start with the tool name and the output path, followed by the reason.
        QVERIFY2(result.err.startsWith(QStringLiteral("corvallo-pdf: %1: ").arg(out)), qPrintable(result.err));
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        QVERIFY2(!result.err.contains(QStringLiteral("Unknown error")), qPrintable(result.err));
        QFile kept(out);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The former file keeps its six bytes, so a failed run never replaces what was there.
        QCOMPARE(kept.readAll(), QByteArray("former"));
        // Exactly one file remains, which shows no temporary output is left beside the former one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The calibration sheet: rulers from the sheet's corner, labels centred on their ticks, and
    // the sample where a real slip with the same texts stands at the same margins.
    void calibrationSheet_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("options");
        // Margins are accepted with a decimal comma, "100,5", and with a decimal point, "9.5".
        QTest::newRow("boll2, own margins") << "boll2" << QStringList{"--top", "100,5", "--left", "7"};
        QTest::newRow("boll2, defaults") << "boll2" << QStringList{};
        QTest::newRow("boll3") << "boll3" << QStringList{"--top", "104", "--left", "0"};
        QTest::newRow("A4 on plain paper") << "bollA4" << QStringList{"--top", "12", "--left", "9.5"};
        QTest::newRow("A4 on the form") << "bollA4" << QStringList{"--paper", "form"};
    }
    void calibrationSheet()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, options);
        // The data tag, with spaces turned into underscores, names this row's three files.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString sheetPdf = path(QStringLiteral("calibration-%1.pdf").arg(tag));
        const QString slipPdf = path(QStringLiteral("calibration-real-%1.pdf").arg(tag));
        const QString csv = path(QStringLiteral("calibration-%1.csv").arg(tag));
        // The row carries the same texts the calibration sheet shows as its sample, so the two
        // PDFs can be compared word by word.
        QVERIFY(writeFile(csv, kHeader + "12345678;1234,56;PROVA DI ALLINEAMENTO;Foglio di prova per "
                                         "l'allineamento dei moduli;ISTITUTO SCOLASTICO DI PROVA;"
                                         "VIA DELLA SCUOLA 1;00100;ROMA (RM)\r\n"));
        // Both runs share the layout and the margin options, so they differ only in calibration
        // versus real input.
        const QStringList common = QStringList{QStringLiteral("--layout"), layout} + options;
        QCOMPARE(runTool(common + QStringList{QStringLiteral("--calibration"), QStringLiteral("-o"), sheetPdf}).status, 0);
        QCOMPARE(runTool(common + QStringList{QStringLiteral("--csv"), csv, QStringLiteral("-o"), slipPdf}).status, 0);
        const QList<PdfPage> sheet = readPdfWords(sheetPdf);
        const QList<PdfPage> real = readPdfWords(slipPdf);
        QCOMPARE(sheet.size(), 1);
        QCOMPARE(real.size(), 1);
        const PdfPage &page = sheet.first();

        // Every word of the real slip at its place, to a tenth of a millimetre.
        const auto near = [](QPointF a, QPointF b) { return qAbs(a.x() - b.x()) <= 0.1 && qAbs(a.y() - b.y()) <= 0.1; };
        // More than ten words makes sure the comparison loop actually runs over a real slip.
        QVERIFY(real.first().words.size() > 10);
        for (const PdfWord &word : real.first().words) {
            // The same word may appear several times on the sheet, for instance in both sections
            // and on the rulers, so it is enough that any one occurrence matches.
            const QList<PdfWord> same = page.find(word.text);
            QVERIFY2(std::any_of(same.begin(), same.end(), [&](const PdfWord &w) { return near(w.box.topLeft(), word.box.topLeft()); }),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(word.text).arg(word.box.left()).arg(word.box.top())));
        }
        // The amount 1234,56 prints as these words.
        QVERIFY(!page.find(QStringLiteral("milleduecentotrentaquattro/56")).isEmpty());
        QVERIFY(!page.find(QStringLiteral("ALLINEAMENTO")).isEmpty());

        // The labels of both rulers, each centred on its tick, from 10 to the edge of the sheet.
        const QSizeF size = page.size;
        // Looks for a ruler label by its text. A top-ruler label must start within 12 of the top
        // edge with its centre within 3 of its value along x; a left-ruler label uses the same
        // test along the left edge and y.
        const auto label = [&](int mm, bool top) -> std::optional<QPointF> {
            for (const PdfWord &w : page.find(QString::number(mm))) {
                const QPointF c = w.box.center();
                if (top ? (w.box.top() < 12 && qAbs(c.x() - mm) < 3) : (w.box.left() < 12 && qAbs(c.y() - mm) < 3))
                    return c;
            }
            return std::nullopt;
        };
        for (const bool top : {true, false}) {
            const double length = top ? size.width() : size.height();
            int labels = 0;
            // Labels run every 10 while the label plus 3 still fits 0.5 inside the edge. On a
            // sheet 210 wide, 200 passes (203 is at most 209.5) but 210 does not, which gives 20
            // labels.
            for (int mm = 10; mm + 3 <= length - 0.5; mm += 10, ++labels) {
                const std::optional<QPointF> c = label(mm, top);
                QVERIFY2(c, qPrintable(QStringLiteral("%1 on the %2 ruler").arg(mm).arg(top ? "top" : "left")));
                const double along = top ? c->x() : c->y();
                // The label's centre must sit within 0.1 of its tick.
                QVERIFY2(qAbs(along - mm) <= 0.1, qPrintable(QStringLiteral("%1 centred at %2").arg(mm).arg(along)));
            }
            // At least 19 labels per ruler must have been found, so the ruler cannot stop short.
            QVERIFY(labels >= 19);
        }
    }

    // The tool prints only its own messages: nothing at all when it succeeds, even where Qt
    // would speak of the environment.
    void successIsSilent()
    {
        const QString out = path(QStringLiteral("silent.pdf"));
        // false removes XDG_RUNTIME_DIR from the tool's environment, and success must still print
        // nothing.
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll3"), QStringLiteral("--slip"),
                                        path(QStringLiteral("gita.txt")), QStringLiteral("-o"), out},
                                       {}, false);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.err, QString());
        QCOMPARE(readPdfWords(out).size(), 1);
    }

    // A text the form cannot hold is told on stderr, slip by slip, by its CSV column; the PDF is
    // still written. With --strict nothing is written and the status is 3.
    void cutTextsAreTold_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("column"); // of the CSV row, 2 to 7
        QTest::addColumn<QString>("field");
        QTest::newRow("boll2 payee") << "boll2" << 2 << "intestato_a";
        QTest::newRow("boll3 reason") << "boll3" << 3 << "causale";
        QTest::newRow("boll2 payer") << "boll2" << 4 << "eseguito_da";
        QTest::newRow("boll3 street") << "boll3" << 5 << "via";
        QTest::newRow("boll2 town") << "boll2" << 7 << "localita";
        QTest::newRow("A4 reason") << "bollA4" << 3 << "causale";
        QTest::newRow("boll3 payee") << "boll3" << 2 << "intestato_a";
    }
    void cutTextsAreTold()
    {
        QFETCH(QString, layout);
        QFETCH(int, column);
        QFETCH(QString, field);
        // Row 2 starts from this fitting row, so only the replaced field can cause warnings.
        QByteArrayList fitting = {"12345678", "10,00", "Comune di Roma", "Mensa", "Rossi Anna",
                                  "Via Roma 1", "00100", "Roma"};
        QByteArrayList cut = fitting;
        // More than any frame holds in its smallest size, on several lines where it has them.
        QByteArray longText;
        // Each phrase adds 43 bytes, so 28 rounds give 1204. Trimming the final space leaves 1203
        // bytes.
        while (longText.size() < 1200)
            longText += "Testo lunghissimo che non entra nel modulo ";
        cut[column] = longText.trimmed();
        // The CSV is named per data tag, with spaces replaced by dashes.
        const QString csv = path(QStringLiteral("cut-%1.csv").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(writeFile(csv, kHeader + fitting.join(';') + "\r\n" + cut.join(';') + "\r\n"));
        const QString out = path(QStringLiteral("cut-%1.pdf").arg(layout));
        // The output is removed before each run, so its existence afterwards shows that this very
        // run wrote it.
        QFile::remove(out);
        const QStringList args = {QStringLiteral("--layout"), layout, QStringLiteral("--csv"), csv,
                                  QStringLiteral("-o"), out};
        const Outcome told = runTool(args);
        QCOMPARE(told.status, 0);
        // Only the second slip, and this field among its lines.
        const QStringList lines = told.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("corvallo-pdf: warning: slip 2: %1 cut").arg(field)),
                 qPrintable(told.err));
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QLatin1String("corvallo-pdf: warning: slip 2: ")), qPrintable(line));
        QVERIFY(!readPdfWords(out).isEmpty());

        QFile::remove(out);
        // --strict keeps the same warnings but switches to status 3 and writes no file.
        const Outcome strict = runTool(args + QStringList{QStringLiteral("--strict")});
        QCOMPARE(strict.status, 3);
        QCOMPARE(strict.err, told.err);
        QVERIFY(!QFile::exists(out));

        // A run where everything fits says nothing, strict or not.
        QVERIFY(writeFile(csv, kHeader + fitting.join(';') + "\r\n"));
        const Outcome clean = runTool(args + QStringList{QStringLiteral("--strict")});
        QCOMPARE(clean.status, 0);
        QCOMPARE(clean.err, QString());
        QVERIFY(QFile::exists(out));
    }

    // A school's name, a town or a payee longer than the form's boxes, but whole in the texts
    // printed beside them (smaller where needed), is not told: the boxes show what they hold.
    void textsLongerThanTheirBoxesAreNotTold_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lastWord"); // found once in each free-text copy of the text
        QTest::addColumn<int>("copies");
        const QString school = QStringLiteral("Istituto Comprensivo Statale \"Gabriele D'Annunzio\"");
        const QString town = QStringLiteral("Sant'Agata de' Goti (BN)");
        // 71 characters over 68 boxes; two lines of the two-section strip's payee hold them.
        const QString payee = QStringLiteral("Società Cooperativa Sociale L'Aquilone a r.l. - "
                                             "San Giorgio a Cremano");
        // Rows are added for both strips with the school in column 4, eseguito_da, and the town in
        // column 7. Only boll2 gets the payee row.
        for (const char *layout : {"boll2", "boll3"}) {
            // boll3 is expected to show the text's last word twice and boll2 once, matching the
            // copies column.
            const int copies = qstrcmp(layout, "boll3") == 0 ? 2 : 1;
            QTest::addRow("%s school (51 over 46 boxes)", layout)
                << layout << 4 << school << "D'Annunzio\"" << copies;
            QTest::addRow("%s town (24 over 17 boxes)", layout)
                << layout << 7 << town << "(BN)" << copies;
        }
        QTest::newRow("boll2 payee (71 over 68 boxes)") << "boll2" << 2 << payee << "Cremano" << 1;
    }
    void textsLongerThanTheirBoxesAreNotTold()
    {
        QFETCH(QString, layout);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, lastWord);
        QFETCH(int, copies);
        QByteArrayList row = {"12345678", "10,00", "Comune di Roma", "Mensa", "Rossi Anna",
                              "Via Roma 1", "00100", "Roma"};
        // Only the chosen column changes, written as UTF-8.
        row[column] = text.toUtf8();
        const QString csv = path(QStringLiteral("boxes.csv"));
        QVERIFY(writeFile(csv, kHeader + row.join(';') + "\r\n"));
        const QString out = path(QStringLiteral("boxes.pdf"));
        QFile::remove(out);
        // --strict turns any warning into status 3, so the empty stderr and status 0 below prove
        // that nothing was reported as cut.
        const Outcome result = runTool({QStringLiteral("--layout"), layout, QStringLiteral("--csv"),
                                        csv, QStringLiteral("--strict"), QStringLiteral("-o"), out});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, 0);
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        // The last word appearing as many times as expected shows that the free-text copies
        // printed the whole text.
        QCOMPARE(printed.first().find(lastWord).size(), copies);
    }
};

// Runs the tests under a console application, since the tests themselves need no GUI.
QTEST_GUILESS_MAIN(TestPdfTool)
#include "tst_pdftool.moc"
