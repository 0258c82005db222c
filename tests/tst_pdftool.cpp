// corvallo-pdf, run as a separate process the way batch work uses it.
#include "tests/support/pdftext.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Outcome
{
    int status = -1;
    QString err;
};

Outcome runTool(const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(CORVALLO_BINARY_DIR "/corvallo-pdf"), args);
    tool.waitForFinished(120000);
    Outcome o;
    o.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    o.err = QString::fromUtf8(tool.readAllStandardError());
    return o;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray kHeader = "cc;importo;intestato_a;causale;eseguito_da;via;cap;localita\r\n";

} // namespace

class TestPdfTool : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(writeFile(path(QStringLiteral("gita.txt")),
                          "ID\r\n12345678\r\n15,00\r\nIstituto Comprensivo\r\nGita a Ravenna\r\n"
                          "Rossi Mario\r\nVia Roma 1\r\n47121\r\nForl\xEC"));
        QVERIFY(writeFile(path(QStringLiteral("nomark.txt")),
                          "id\r\n1000\r\n2,50\r\nScuola\r\nQuota\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("three.csv")),
                          kHeader + "1000;10,00;Scuola;Quota A;Alfa;Via A 1;00100;Roma\r\n"
                                    "2000;20,00;Scuola;Quota B;Beta;Via B 2;00100;Roma\r\n"
                                    "3000;30,00;Scuola;Quota C;Gamma;Via C 3;00100;Roma\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("cp1252.csv")),
                          kHeader + "1000;1,00;\"Scuola \"\"Forl\xEC\"\"\";Quota \x80;Bianchi;Via;47121;Forl\xEC\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("bom.csv")),
                          "\xEF\xBB\xBF" + kHeader + "1000;1,00;Scuola Forlì;Quota;Bianchi;Via;47121;Forlì\n"));
        QVERIFY(writeFile(path(QStringLiteral("badamount.csv")),
                          kHeader + "1000;1,00;S;Q;B;V;1;R\r\n1000;12.50;S;Q;B;V;1;R\r\n"));
        const char nul[] = "1000;1,00;S\0Q;Q;B;V;1;R\r\n";
        QVERIFY(writeFile(path(QStringLiteral("nul.csv")), kHeader + QByteArray(nul, sizeof nul - 1)));
        QVERIFY(writeFile(path(QStringLiteral("noheader.csv")), "1000;1,00;S;Q;B;V;1;R\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("quotes.csv")), kHeader + "1000;1,00;\"S;Q;B;V;1;R\r\n"));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString out = QStringLiteral("OUT");
        QTest::newRow("unknown option") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--colour", "-o", out} << "--colour";
        QTest::newRow("unknown layout") << QStringList{"--layout", "boll4", "--csv", "three.csv", "-o", out} << "boll4";
        QTest::newRow("no layout") << QStringList{"--csv", "three.csv", "-o", out} << "--layout";
        QTest::newRow("both sources") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--slip", "gita.txt", "-o", out} << "either";
        QTest::newRow("no output") << QStringList{"--layout", "boll2", "--csv", "three.csv"} << "-o";
        QTest::newRow("missing file") << QStringList{"--layout", "boll2", "--csv", "none.csv", "-o", out} << "none.csv";
        QTest::newRow("NUL bytes") << QStringList{"--layout", "boll2", "--csv", "nul.csv", "-o", out} << "NUL";
        QTest::newRow("bad amount names its line") << QStringList{"--layout", "boll2", "--csv", "badamount.csv", "-o", out} << "line 3";
        QTest::newRow("no header") << QStringList{"--layout", "boll2", "--csv", "noheader.csv", "-o", out} << "header";
        QTest::newRow("open quote") << QStringList{"--layout", "boll2", "--csv", "quotes.csv", "-o", out} << "line 2";
        QTest::newRow("font size 11") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--font-size", "11", "-o", out} << "11";
        QTest::newRow("copies not a number") << QStringList{"--layout", "boll2", "--slip", "gita.txt", "--copies", "tre", "-o", out} << "tre";
        QTest::newRow("copies zero") << QStringList{"--layout", "boll2", "--slip", "gita.txt", "--copies", "0", "-o", out} << "--copies";
        QTest::newRow("top not a number") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--top", "1O8", "-o", out} << "1O8";
        QTest::newRow("reason width too small") << QStringList{"--layout", "boll2", "--csv", "three.csv", "--reason-width", "100", "-o", out} << "100";
        QTest::newRow("value missing at the end") << QStringList{"--layout", "boll2", "--csv", "three.csv", "-o", out, "--top"} << "--top";
        QTest::newRow("output folder missing") << QStringList{"--layout", "boll2", "--csv", "three.csv", "-o", "nofolder/out.pdf"} << "nofolder";
    }
    void badInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QString output;
        for (QString &arg : args) {
            if (arg.endsWith(QLatin1String(".csv")) || arg.endsWith(QLatin1String(".txt"))
                || arg == QLatin1String("OUT") || arg.contains(QLatin1Char('/')))
                arg = path(arg == QLatin1String("OUT") ? QStringLiteral("out-%1.pdf").arg(QTest::currentDataTag()) : arg);
        }
        const qsizetype o = args.indexOf(QStringLiteral("-o"));
        if (o >= 0 && o + 1 < args.size())
            output = args.at(o + 1);
        const Outcome result = runTool(args);
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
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
        const QString out = path(QStringLiteral("copies-%1-%2.pdf").arg(layout).arg(copies));
        const Outcome result = runTool({QStringLiteral("--layout"), layout, QStringLiteral("--slip"),
                                        path(QStringLiteral("gita.txt")), QStringLiteral("--copies"),
                                        QString::number(copies), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        QVERIFY2(!result.err.contains(QStringLiteral("non conforme")), qPrintable(result.err));
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), pages);
        for (const PdfPage &page : printed) {
            // The words label stands in every section of every slip: two on A4, two on boll2.
            QCOMPARE(page.find(QStringLiteral("quindici/00")).size(), 2 * slipsPerPage);
            QVERIFY(page.texts().contains(QStringLiteral("Forlì")));
        }
    }

    void listFileWithoutMarkIsPrintedWithAWarning()
    {
        const QString out = path(QStringLiteral("nomark.pdf"));
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("boll3"), QStringLiteral("--slip"),
                                        path(QStringLiteral("nomark.txt")), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        QVERIFY(result.err.contains(QStringLiteral("Il contenuto del file selezionato potrebbe essere non conforme")));
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed.first().texts().contains(QStringLiteral("due/50")));
    }

    void csvRowsPagedAsOrders_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("pages");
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
        QStringList order;
        for (const PdfPage &page : printed) {
            for (const QString &words : {QStringLiteral("dieci/00"), QStringLiteral("venti/00"), QStringLiteral("trenta/00")}) {
                if (!page.find(words).isEmpty())
                    order << words;
            }
        }
        QCOMPARE(order, QStringList({"dieci/00", "venti/00", "trenta/00"}));
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Windows-1252") << "cp1252.csv";
        QTest::newRow("UTF-8 with BOM and LF") << "bom.csv";
    }
    void csvEncodings()
    {
        QFETCH(QString, file);
        const QString out = path(file + QStringLiteral(".pdf"));
        const Outcome result = runTool({QStringLiteral("--layout"), QStringLiteral("bollA4"), QStringLiteral("--csv"),
                                        path(file), QStringLiteral("-o"), out});
        QCOMPARE(result.status, 0);
        const QList<PdfPage> printed = readPdfWords(out);
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.first().texts().contains(QStringLiteral("Forlì")), qPrintable(printed.first().texts().join(' ')));
        QVERIFY(printed.first().texts().contains(QStringLiteral("uno/00")));
    }
};

QTEST_GUILESS_MAIN(TestPdfTool)
#include "tst_pdftool.moc"
