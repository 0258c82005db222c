// Pure conversions of the data layer: exact cents from decimal texts, ODBC connection strings,
// and the check that lets only a single SELECT reach an accounting product.
#include "data/dataset.h"
#include "data/decimal.h"
#include "data/odbcstring.h"
#include "data/sqlguard.h"

#include <QtTest>

// Every test here calls a pure function or fills an in-memory Dataset, so the class needs no
// fixture, init or cleanup, and its slots can run in any order.
class TestDataValues : public QObject
{
    Q_OBJECT
private slots:
    void cents_data()
    {
        // Each row gives the input text, whether it must parse, and the exact cents expected; the
        // cents column is only compared when valid is true.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("cents");
        // row name: the fault the row would catch
        QTest::newRow("two decimals kept exactly") << "98.50" << true << qint64(9850);
        // A comma is read as the decimal separator just like a point, so 1234,56 gives 123456
        // cents.
        QTest::newRow("decimal comma accepted") << "1234,56" << true << qint64(123456);
        // A single decimal digit is tenths, padded to cents: 11.5 gives 1150.
        QTest::newRow("one decimal is tenths") << "11.5" << true << qint64(1150);
        // A whole number written with .0 is still whole units: 11.0 gives 1100, not 110.
        QTest::newRow("driver's 11.0 for a whole number") << "11.0" << true << qint64(1100);
        // Rounding is half-up on the third decimal. 1.555 is 155 cents, and the 5 adds one to give
        // 156, while the 4 of 1.554 leaves 155.
        QTest::newRow("third decimal 5 rounds up") << "1.555" << true << qint64(156);
        QTest::newRow("third decimal 4 rounds down") << "1.554" << true << qint64(155);
        // The magnitude is rounded and then the sign applied, so -1.555 gives -156 rather than
        // -155.
        QTest::newRow("negative rounds away from zero") << "-1.555" << true << qint64(-156);
        // Half a cent alone still rounds up, so 0.005 gives 1 cent.
        QTest::newRow("half cent below one cent") << "0.005" << true << qint64(1);
        // Only the third decimal decides. In 2.00499999 it is 4, so the result is 200 even though
        // the tail comes close to half a cent.
        QTest::newRow("long tail rounds on its first digit") << "2.00499999" << true << qint64(200);
        // Rounding 999 cents up by one carries across the point: 9.995 gives 1000 cents.
        QTest::newRow("carry across the point") << "9.995" << true << qint64(1000);
        // The row expects exactly 30 from the text 0.30, with no binary fraction in between.
        QTest::newRow("not double: 0.1+0.2 style value") << "0.30" << true << qint64(30);
        // Seventeen significant digits are more than a double holds exactly, so only a digit-wise
        // reading yields 12345678901234567; that value still fits in qint64.
        QTest::newRow("large amount beyond double's exact cents")
            << "123456789012345.67" << true << qint64(12345678901234567);
        // An exponent moves the point before rounding: 1.5E2 is 150 units, that is 15000 cents.
        QTest::newRow("exponent from a float column") << "1.5E2" << true << qint64(15000);
        // 12345e-4 is 1.2345, and its third decimal 4 rounds down to 123 cents.
        QTest::newRow("negative exponent") << "12345e-4" << true << qint64(123);
        // Leading blanks and an explicit plus sign are accepted.
        QTest::newRow("leading blanks and plus") << "  +7" << true << qint64(700);
        // A missing integer part reads as zero: ,5 is 0.50, 50 cents.
        QTest::newRow("bare comma decimals") << ",5" << true << qint64(50);
        // From here on, rows that must give no value at all; their cents column is never read.
        QTest::newRow("empty text") << "" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        // A text holding both separators is refused, not read with one of them as a thousands
        // mark.
        QTest::newRow("two separators") << "1.234,56" << false << qint64(0);
        // 99999999999999999999 is already above qint64's maximum of about 9.22e18 before the
        // multiplication by 100, so the result must be empty instead of a wrapped number.
        QTest::newRow("too large for 64 bits") << "99999999999999999999" << false << qint64(0);
    }
    void cents()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, cents);
        // decimalTextToCents returns an empty optional for every refused text, so has_value alone
        // carries the verdict.
        const std::optional<qint64> result = data::decimalTextToCents(text);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, cents);
    }

    // centsToDecimalText goes the other way. It always writes two decimals with a point and a 0
    // below one unit, and it keeps the minus sign for negatives under one unit: -5 gives -0.05.
    void centsText()
    {
        QCOMPARE(data::centsToDecimalText(9850), QStringLiteral("98.50"));
        QCOMPARE(data::centsToDecimalText(5), QStringLiteral("0.05"));
        QCOMPARE(data::centsToDecimalText(-5), QStringLiteral("-0.05"));
        QCOMPARE(data::centsToDecimalText(0), QStringLiteral("0.00"));
    }

    void variantsToCents_data()
    {
        // An invalid QVariant in the cents column means no amount is expected; variantsToCents
        // compares that against has_value.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("cents");
        // A null input, as from an empty column, yields no amount rather than zero.
        QTest::newRow("null is no amount") << QVariant() << QVariant();
        QTest::newRow("integer column") << QVariant(qlonglong(42)) << QVariant(qlonglong(4200));
        // A double from the database is converted to exact cents: 98.5 gives 9850.
        QTest::newRow("double 98.5 from SQLite") << QVariant(98.5) << QVariant(qlonglong(9850));
        // 0.1 + 0.2 is 0.30000000000000004 as a double; the row expects 30, so the conversion must
        // round to the cent rather than land one off.
        QTest::newRow("double 0.1+0.2 not 0.30000000000000004 off by a cent")
            << QVariant(0.1 + 0.2) << QVariant(qlonglong(30));
        // A string value follows the same text rules as decimalTextToCents: 1050.10 gives 105010.
        QTest::newRow("high-precision text") << QVariant(QStringLiteral("1050.10"))
                                             << QVariant(qlonglong(105010));
    }
    void variantsToCents()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, cents);
        const std::optional<qint64> result = data::variantToCents(value);
        QCOMPARE(result.has_value(), cents.isValid());
        if (result)
            QCOMPARE(*result, cents.toLongLong());
    }

    void dates_data()
    {
        // variantToDate takes a QDate, ISO text with or without a time part, or dd/mm/yyyy text;
        // anything else gives an invalid QDate, which QCOMPARE matches against QDate().
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDate>("date");
        QTest::newRow("QDate from a date column") << QVariant(QDate(2026, 9, 15)) << QDate(2026, 9, 15);
        QTest::newRow("ISO text from SQLite") << QVariant(QStringLiteral("2026-09-15")) << QDate(2026, 9, 15);
        QTest::newRow("ISO text with a time") << QVariant(QStringLiteral("2026-09-15 00:00:00"))
                                              << QDate(2026, 9, 15);
        // The day comes first, so 05/01/2027 is the fifth of January.
        QTest::newRow("program's own dd/mm/yyyy") << QVariant(QStringLiteral("05/01/2027"))
                                                  << QDate(2027, 1, 5);
        QTest::newRow("null stays no date") << QVariant() << QDate();
        // The shape is valid, but 31 February does not exist, so the result is an invalid date
        // rather than a rolled-over one.
        QTest::newRow("garbage is no date") << QVariant(QStringLiteral("31/02/2026")) << QDate();
    }
    void dates()
    {
        QFETCH(QVariant, value);
        QFETCH(QDate, date);
        QCOMPARE(data::variantToDate(value), date);
    }

    void connectionStrings_data()
    {
        // Each row lists the parsed data source, user, password and read-only flag; readOnly is
        // true only in the rows that carry Mode=Read.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readOnly");
        // Blanks after each semicolon are skipped before the key, and keys not checked here, such
        // as Provider, are read past.
        QTest::newRow("SISSI read-only")
            << "Provider=MSDASQL.1; Persist Security Info=True; Data Source=SISSI; Mode=Read; "
               "USER ID=dsga; PASSWORD=segreto"
            << "SISSI" << "dsga" << "segreto" << true;
        QTest::newRow("ARGO without mode or blanks")
            << "Provider=MSDASQL.1;Persist Security Info=True;Data Source=Bilancio; "
               "USER ID=argo; PASSWORD=pw"
            << "Bilancio" << "argo" << "pw" << false;
        // PASSWORD runs to the end of the text, so a=... keeps its semicolon and equals sign whole
        // as a;b=c.
        QTest::newRow("password with semicolon and equals kept whole")
            << "Provider=MSDASQL.1; Data Source=AXSDB; Mode=Read; USER ID=u; PASSWORD=a;b=c"
            << "AXSDB" << "u" << "a;b=c" << true;
        // Keys with nothing after the equals sign give empty strings, not a parse failure.
        QTest::newRow("empty credentials")
            << "Provider=MSDASQL.1;Persist Security Info=True;Data Source=Alunni; USER ID=; PASSWORD="
            << "Alunni" << "" << "" << false;
        // Double quotes around a value are removed and protect the semicolon inside them. For the
        // single-quoted user the outer quotes go, but the doubled quote inside stays as written,
        // giving o''k.
        QTest::newRow("quoted value with semicolon")
            << "Data Source=\"Bil;ancio\"; USER ID='o''k'; PASSWORD=x"
            << "Bil;ancio" << "o''k" << "x" << false;
        // Keys and the Read value match without regard to case.
        QTest::newRow("keys without regard to case")
            << "data source=SISSI;mode=read;user id=U;password=P" << "SISSI" << "U" << "P" << true;
    }
    void connectionStrings()
    {
        QFETCH(QString, text);
        const data::OdbcConnectionString cs = data::parseOdbcConnectionString(text);
        // QTEST reads the expected value from the named column of the current row.
        QTEST(cs.dataSource, "source");
        QTEST(cs.user, "user");
        QTEST(cs.password, "password");
        QTEST(cs.readOnly, "readOnly");
    }

    // odbcDatabaseName wraps the data source in braces only when it holds a semicolon, so the
    // semicolon cannot end the pair; a plain name passes unchanged.
    void dataSourceWithSemicolonIsBraced()
    {
        data::OdbcConnectionString cs;
        cs.dataSource = QStringLiteral("a;b");
        QCOMPARE(data::odbcDatabaseName(cs), QStringLiteral("{a;b}"));
        cs.dataSource = QStringLiteral("SISSI");
        QCOMPARE(data::odbcDatabaseName(cs), QStringLiteral("SISSI"));
    }

    void inMemoryRowsScroll()
    {
        // A Dataset filled by setRows is open at once, with the first of its three rows current.
        data::Dataset set;
        set.setRows({QStringLiteral("NumeroMandato"), QStringLiteral("IdCittàCreditore")},
                    {{1, QStringLiteral("h501")}, {2, QVariant()}, {3, QStringLiteral("F205")}});
        QVERIFY(set.isOpen());
        QCOMPARE(set.recordCount(), 3);
        // Column names match without regard to case, accented letters included.
        QCOMPARE(set.asInteger(QStringLiteral("numeromandato")), 1);
        QCOMPARE(set.asString(QStringLiteral("IDCITTÀCREDITORE")), QStringLiteral("h501"));
        set.next();
        // A null QVariant in a row reads back as null.
        QVERIFY(set.isNull(QStringLiteral("idcittàcreditore")));
        set.last();
        QCOMPARE(set.asInteger(QStringLiteral("NumeroMandato")), 3);
        QVERIFY(!set.eof());
        // next past the last row sets eof but leaves the last row current, so reads still return
        // 3.
        set.next();
        QVERIFY(set.eof());
        QCOMPARE(set.asInteger(QStringLiteral("NumeroMandato")), 3); // stays on the last row
        // locate compares values without regard to case, so H501 finds h501, and it moves to that
        // row, row 0.
        QVERIFY(set.locate(QStringLiteral("IdCittàCreditore"), QStringLiteral("H501")));
        QCOMPARE(set.recNo(), 0);
        // A failed locate returns false and leaves the current row where it was.
        QVERIFY(!set.locate(QStringLiteral("IdCittàCreditore"), QStringLiteral("Z999")));
        QCOMPARE(set.recNo(), 0);
        // An unknown column name reads as null rather than failing.
        QVERIFY(set.isNull(QStringLiteral("no such column")));
        set.first();
        // prior from the first row sets bof.
        set.prior();
        QVERIFY(set.bof());
    }

    // What may go to an accounting product: one read and nothing behind it, however the
    // statement hides a second one.
    void singleSelect_data()
    {
        QTest::addColumn<QString>("statement");
        // Each refusal is checked by fragment, so the rows prove why a statement was refused as
        // well as that it was.
        QTest::addColumn<QString>("refusal"); // empty: accepted; else a part of the reason

        // This is the fragment shared by every refusal for a second statement.
        const QString second = QStringLiteral("più di un'istruzione");
        // row name: the fault the row would catch
        QTest::newRow("plain select") << "select * from tb_cnt_dist" << "";
        QTest::newRow("upper case and new lines")
            << "SELECT a\r\nFROM t WHERE x IN (\r\n(t.n=1) OR \r\n(t.n=2)) \r\n ORDER BY a" << "";
        // One trailing semicolon ends the single statement, and it is accepted even with blanks
        // and comments after it.
        QTest::newRow("trailing semicolon") << "select 1;" << "";
        QTest::newRow("trailing semicolon, blanks and comments")
            << "select 1 ;  -- end\n /* done */ " << "";
        // Semicolons and writing words inside literals, quoted names or comments are not
        // boundaries; each of these rows must be accepted.
        QTest::newRow("semicolon inside a literal") << "select * from t where a=';delete from t'"
                                                    << "";
        // A doubled quote continues the literal, so the semicolon after it is still inside.
        QTest::newRow("doubled quote keeps the literal open")
            << "select * from t where a='it''s; delete from t'" << "";
        QTest::newRow("semicolon in a quoted name") << "select \"a;b\" from t" << "";
        QTest::newRow("writing word as a quoted name") << "select \"delete\" from t" << "";
        // Writing words count only as whole words, so fs_update_at and deleted are plain names.
        QTest::newRow("writing word inside a longer name") << "select fs_update_at, deleted from t"
                                                           << "";
        QTest::newRow("semicolon in a line comment") << "select 1 -- ; delete from t\n" << "";
        QTest::newRow("semicolon in a block comment") << "select 1 /* ; delete from t */" << "";
        // A WITH clause whose body only reads is one read, and so is a bracketed union.
        QTest::newRow("with ... select") << "WITH d AS (SELECT 1 AS n) SELECT n FROM d" << "";
        QTest::newRow("select in brackets") << "(select 1) union (select 2)" << "";
        QTest::newRow("backslash inside a literal") << "select 'a\\b' from t" << "";
        QTest::newRow("accented names") << "select a as IdCittàCreditore from t" << "";
        // These are the statements built by sissiTickedStatement and argoTickedStatement, with CR
        // LF breaks and || joins, and they must pass.
        QTest::newRow("pupils of SISSI, texts joined")
            << "select fs_alu_cogn||' '||fs_alu_nome as Nominativo, fs_alu_indi as Indirizzo, "
               "tb_usr_comuni.fs_comuni_cap as Cap, tb_usr_comuni.fs_comuni_desc as Localita, "
               "fs_alu_id as ID FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON "
               "fs_alu_com_id=fs_comuni_id WHERE 1=1 AND (\r\n(fs_alu_id=7) OR \r\n(fs_alu_id=9)) "
               " ORDER BY nominativo"
            << "";
        QTest::newRow("ticked ARGO pupil")
            << "select cognome||' '||nome as Nominativo, comuni.comune as Localita, via as "
               "Indirizzo, comuni.Cap, matricola as ID FROM alu_alunni, comuni WHERE "
               "comune_residenza=cod_comune AND (\r\n(matricola='A7')) \r\n ORDER BY nominativo"
            << "";

        // Any text after the first semicolon other than blanks and comments is a second statement,
        // even an empty one as in select 1;; or a bare literal.
        QTest::newRow("second statement") << "select 1; delete from t" << second;
        QTest::newRow("second statement without blank") << "select 1;select 2" << second;
        // A value spliced into a WHERE clause can close it and append a delete; the line comment
        // at the end does not hide it.
        QTest::newRow("payment mode from a damaged file")
            << "select * from t where fs_pag_mod=3; delete from sissi.tb_cnt_ord_pag where 1=0; "
               "-- order by 1"
            << second;
        QTest::newRow("two semicolons") << "select 1;;" << second;
        QTest::newRow("literal after the end") << "select 1; 'x'" << second;
        // Read with backslash escapes, e'x\'' closes after the escaped quote, which leaves the
        // delete outside any literal, so the statement is refused.
        QTest::newRow("backslash-escaped quote reads as a second statement")
            << "select e'x\\'' ; delete from t; --'" << second;
        // A block comment opened inside another is refused on its own reason, since nesting
        // engines and flat ones end the comment at different places.
        QTest::newRow("nested comment read apart by the engines")
            << "select 1 /* /* */ ; delete from t; */" << "commento dentro un altro";
        // A statement that is not a read is refused with a reason naming its first word; this row
        // shows the whole wording.
        QTest::newRow("delete") << "delete from mandati" << "non è una lettura (SELECT) ma DELETE";
        QTest::newRow("update") << "UPDATE t SET a=1" << "UPDATE";
        QTest::newRow("insert") << "insert into t values (1)" << "INSERT";
        QTest::newRow("drop") << "drop table t" << "DROP";
        // SELECT INTO creates a table, so INTO is refused even inside a read.
        QTest::newRow("select into makes a table") << "select * into x from t" << "INTO";
        // A writing word inside a WITH body is refused even when the outer statement is a SELECT.
        QTest::newRow("writing with ... select")
            << "with d as (delete from t returning *) select * from d" << "DELETE";
        // FOR UPDATE is refused through its UPDATE word.
        QTest::newRow("locking select") << "select * from t for update" << "UPDATE";
        // Dollar quoting, ODBC brace escapes and bracket quoting are refused outright, and the
        // refusal names the opening character.
        QTest::newRow("dollar quoting") << "select $$;$$" << "$";
        QTest::newRow("odbc call escape") << "{call purge()}" << "{";
        QTest::newRow("bracket quoting") << "select [a;b] from t" << "[";
        // A literal or block comment still open at the end is refused rather than taken to swallow
        // the rest.
        QTest::newRow("unclosed literal") << "select 'abc" << "apici non chiuso";
        QTest::newRow("unclosed comment") << "select 1 /* abc" << "commento non chiuso";
        // QChar(0) is appended to the string because a NUL inside a C string literal would end it;
        // the control character is refused.
        QTest::newRow("control character") << QStringLiteral("select 1") + QChar(0) + "; delete"
                                           << "controllo";
        // An empty text, or one that holds only a comment, has no statement and is refused.
        QTest::newRow("empty") << "" << "alcuna istruzione";
        QTest::newRow("only a comment") << "-- select 1" << "alcuna istruzione";
    }
    void singleSelect()
    {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        // selectRefusal returns an empty QString for an accepted statement and a reason otherwise;
        // a failed match prints that reason.
        const QString reason = data::selectRefusal(statement);
        if (refusal.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.contains(refusal), qPrintable(reason));
    }
};

// QTEST_GUILESS_MAIN runs on a QCoreApplication, which is enough because no widget is made.
QTEST_GUILESS_MAIN(TestDataValues)
#include "tst_datavalues.moc"
