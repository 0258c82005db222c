// The data layer against the accounting stand-ins through unixODBC: SISSI/AXIOS on PostgreSQL
// (psqlODBC) and ARGO on SQLite (sqliteodbc). The statements are the program's own, written out
// as the accounting screens build them, with values taken from the data as a user would pick
// them.
#include "data/connection.h"
#include "data/dataset.h"
#include "tests/support/files.h"
#include "tests/support/installation.h"
#include "tests/support/services.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

QString sissiString(const QString &source, const QString &user, const QString &password)
{
    // Contains Mode=Read. User and password are placed in the string as given.
    return QStringLiteral("Provider=MSDASQL.1; Persist Security Info=True; Data Source=%1; "
                          "Mode=Read; USER ID=%2; PASSWORD=%3")
        .arg(source, user, password);
}

QString argoString(const QString &source, const QString &user, const QString &password)
{
    // Like sissiString but with no Mode key; writesAreRefused checks that ARGO connections still
    // ask the driver for read-only access.
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Data Source=%1; "
                          "USER ID=%2; PASSWORD=%3")
        .arg(source, user, password);
}

QString isoDate(const QDate &date)
{
    // The date as used in SQL literals, for example 1 January 2023 gives 2023-01-01.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The SISSI/AXIOS order statement of a list, piece by piece.
QString sissiOrders(const QString &id, const QString &esercizio, qint64 prog, qint64 numero,
                    const QString &mode, const QString &deduction, const QString &clause)
{
    // With a deduction the amount becomes an expression: "1.50" gives
    // tb_cnt_ord_pag.fdc_pag_imp-(1.50) as ImportoPagato.
    const QString amount = deduction.isEmpty()
                               ? QStringLiteral("tb_cnt_ord_pag.fdc_pag_imp as ImportoPagato, ")
                               : QStringLiteral("tb_cnt_ord_pag.fdc_pag_imp-(") + deduction
                                     + QStringLiteral(") as ImportoPagato, ");
    // Joins orders, creditors, the school and towns. The subquery picks the order numbers of list
    // numero for the school id, year and progressive. Then the mode, the optional clause and the
    // creditor's commitment narrow the rows. A non-empty clause must end with a blank, because the
    // next piece starts with AND directly.
    return QStringLiteral("SELECT tb_cnt_ord_pag.fi_pag_num as NumeroMandato, ") + amount
           + QStringLiteral("tb_mag_fornit.fs_fornit_ragsoc as Creditore, "
                            "tb_cnt_ord_pag.fs_pag_nccb as ContoCorrente, "
                            "tb_cnt_ord_pag.fs_pag_nota as NotePagamento, "
                            "tb_cnt_ord_pag.fd_pag_data as DataPagamento, "
                            "tb_mag_fornit.fs_fornit_citta_id as IdCittàCreditore, "
                            "tb_mag_fornit.fs_fornit_indi as IndirizzoCreditore, "
                            "tb_mag_fornit.fs_fornit_cap as CapCreditore, "
                            "tb_cnt_ord_pag.fs_pag_desc as DescrizionePagamento, "
                            "tb_usr_user.fs_user_tipo as Istituto, "
                            "tb_usr_user.fs_user_nome as Intitolazione, "
                            "tb_usr_user.fs_user_cod_mec as CodMecc, "
                            "tb_usr_user.fs_user_cod_fis as CodFisc, "
                            "tb_usr_user.fs_user_indi as IndirizzoIstituto, "
                            "tb_usr_user.fs_user_cap as CapIstituto, "
                            "tb_usr_comuni.fs_comuni_desc as CittàIstituto, "
                            "tb_usr_comuni.fs_comuni_pr as PrIstituto, "
                            "tb_cnt_ord_pag.fs_pag_anno as Esercizio ")
           + QStringLiteral("FROM sissi.tb_cnt_ord_pag, sissi.tb_mag_fornit, sissi.tb_usr_user, "
                            "sissi.tb_usr_comuni ")
           + QStringLiteral("WHERE tb_cnt_ord_pag.fi_pag_num IN ")
           + QStringLiteral("(SELECT tb_cnt_distp.fi_distp_npag ")
           + QStringLiteral(" FROM sissi.tb_cnt_distp ")
           + QStringLiteral(" WHERE tb_cnt_distp.fs_distp_sc=") + QLatin1Char('\'') + id + QLatin1Char('\'')
           + QStringLiteral(" AND tb_cnt_distp.fs_distp_anno=") + QLatin1Char('\'') + esercizio + QLatin1Char('\'')
           + QStringLiteral(" AND tb_cnt_distp.fi_distp_prgcnt=") + QString::number(prog)
           + QStringLiteral(" AND tb_cnt_distp.fi_distp_num=") + QString::number(numero) + QStringLiteral(") ")
           + QStringLiteral("AND tb_cnt_ord_pag.fs_pag_anno=") + QLatin1Char('\'') + esercizio + QStringLiteral("' ")
           + QStringLiteral("AND tb_cnt_ord_pag.fs_pag_sc=") + QLatin1Char('\'') + id + QStringLiteral("' ")
           + QStringLiteral("AND tb_cnt_ord_pag.fs_pag_mod=") + mode + QLatin1Char(' ')
           + QStringLiteral("AND tb_cnt_ord_pag.fi_pag_prgcnt=") + QString::number(prog) + QLatin1Char(' ')
           + clause
           + QStringLiteral("AND tb_mag_fornit.fs_fornit_id IN ")
           + QStringLiteral("(SELECT tb_cnt_imp.fs_imp_debcre ")
           + QStringLiteral("FROM sissi.tb_cnt_imp ")
           + QStringLiteral("WHERE tb_cnt_imp.fs_imp_sc=tb_cnt_ord_pag.fs_pag_sc ")
           + QStringLiteral("AND tb_cnt_imp.fs_imp_anno=tb_cnt_ord_pag.fs_pag_anno ")
           + QStringLiteral("AND tb_cnt_imp.fi_imp_prgcnt=tb_cnt_ord_pag.fi_pag_prgcnt ")
           + QStringLiteral("AND tb_cnt_imp.fs_imp_annoc=tb_cnt_ord_pag.fs_pag_annoc ")
           + QStringLiteral("AND tb_cnt_imp.fi_imp_num=tb_cnt_ord_pag.fi_pag_nimp) ")
           + QStringLiteral("AND tb_mag_fornit.fs_fornit_tipo=") + QStringLiteral("'C' ")
           + QStringLiteral("AND tb_usr_user.fs_user_id=") + QLatin1Char('\'') + id + QLatin1Char('\'')
           + QStringLiteral("AND tb_usr_user.fs_user_com_id=tb_usr_comuni.fs_comuni_id ")
           + QStringLiteral(" ORDER BY NumeroMandato");
}

// The ARGO order statement, piece by piece.
QString argoOrders(const QString &mode, const QString &listCondition, const QDate &from,
                   const QDate &to, const QString &deduction)
{
    // Same deduction rule as sissiOrders: "1.5" gives Mandati.Importo-(1.5) as ImportoPagato.
    const QString amount = deduction.isEmpty()
                               ? QStringLiteral("Mandati.Importo as ImportoPagato, ")
                               : QStringLiteral("Mandati.Importo-(") + deduction
                                     + QStringLiteral(") as ImportoPagato, ");
    // listCondition follows mandati.distinta directly, so it carries its own operator, such as "
    // is not null" or "=7". BETWEEN includes both dates.
    return QStringLiteral("SELECT MANDATI.NMandato as NumeroMandato, ") + amount
           + QStringLiteral("Creditori.DENOMRAGSOC as Creditore, "
                            "Mandati.ccbancaposta as ContoCorrente, "
                            "Mandati.CausaleAgg as NotePagamento, "
                            "Mandati.DataEmissione as DataPagamento, "
                            "Creditori.comune as ComuneCreditore, "
                            "Creditori.indirizzo as IndirizzoCreditore, "
                            "Creditori.cap as CapCreditore, "
                            "Mandati.Causale as DescrizionePagamento, "
                            "Mandati.A_FINANZIARIO as Esercizio ")
           + QStringLiteral("FROM ") + QStringLiteral("mandati, creditori, modpagamento ")
           + QStringLiteral("WHERE ") + QStringLiteral("modpagamento.modpag=mandati.modpag ")
           + QStringLiteral("AND creditori.NCREDITORE=mandati.NCREDITORE ")
           + QStringLiteral("AND modpagamento.modpag=") + mode + QLatin1Char(' ')
           + QStringLiteral("AND mandati.distinta") + listCondition + QLatin1Char(' ')
           + QStringLiteral("AND mandati.DataEmissione BETWEEN ") + QLatin1Char('\'') + isoDate(from)
           + QLatin1Char('\'') + QStringLiteral(" AND ") + QLatin1Char('\'') + isoDate(to) + QLatin1Char('\'')
           + QStringLiteral(" ORDER BY NumeroMandato");
}

// The code of a payment-mode item "[code] description": up to the last "]".
QString modeCode(const QString &item)
{
    // For "[pc] conto postale" the last ] is at index 3, so mid(1, 2) gives "pc". A ] at index 0
    // or 1, or no ] at all, gives an empty code.
    const qsizetype close = item.lastIndexOf(QLatin1Char(']'));
    return close > 1 ? item.mid(1, close - 1) : QString();
}

} // namespace

// Starts the PostgreSQL server again at the end of a test that stopped it, pass or fail, so
// that the tests after it find it running.
class ServerBackOnExit
{
public:
    // Runs during unwinding when a QVERIFY returns early, so a test that fails between stop and
    // start still starts the server. A failed start can only warn, since the test has already
    // ended.
    ~ServerBackOnExit()
    {
        if (stopped) {
            QString error;
            if (!controlPostgres(QStringLiteral("start"), &error))
                qWarning("%s", qPrintable(error));
        }
    }
    // True only while this test has left the server down.
    bool stopped = false;
};

class TestAccounting : public QObject
{
    Q_OBJECT
private:
    QString m_sissiUser, m_sissiPassword, m_argoUser, m_argoPassword;
    // The data sources of the services plus "Scrivibile": a copy of the ARGO stand-in that
    // anyone may write to, so that only the program stands between a statement and the data.
    QTemporaryDir m_odbc;
    // The database file behind Scrivibile and the trace file the driver writes for it, both inside
    // m_odbc.
    QString m_writableFile, m_writableTrace;

    // A fresh writable copy of the ARGO accounting stand-in behind "Scrivibile".
    bool freshWritableCopy()
    {
        // The old copy is removed first because QFile::copy does not overwrite. Owner read-write
        // lets the driver write to the new copy.
        QFile::remove(m_writableFile);
        return QFile::copy(serviceSetting("CORVALLO_TEST_STANDINS") + QStringLiteral("/Bilancio.db"),
                           m_writableFile)
               && QFile::setPermissions(m_writableFile, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Rows of a table, counted through a connection of Qt's own that may write.
    static int rowsOf(const QString &table)
    {
        // Uses the plain Qt connection that writableSourceIsOnlyRead adds under this name, not the
        // program's. Returns -1 when the count fails.
        QSqlDatabase raw = QSqlDatabase::database(QStringLiteral("raw-writable"));
        QSqlQuery count(raw);
        // The table name is joined into the text, so only the fixed names of the test are passed.
        if (!count.exec(QStringLiteral("select count(*) from ") + table) || !count.next())
            return -1;
        return count.value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        // Each macro fails the whole test case and returns from initTestCase when its variable is
        // unset.
        REQUIRE_SERVICE(odbc, "ODBCSYSINI");
        REQUIRE_SERVICE(user, "CORVALLO_TEST_SISSI_USER");
        REQUIRE_SERVICE(password, "CORVALLO_TEST_SISSI_PASSWORD");
        REQUIRE_SERVICE(standins, "CORVALLO_TEST_STANDINS");
        m_sissiUser = user;
        m_sissiPassword = password;
        m_argoUser = serviceSetting("CORVALLO_TEST_ARGO_USER");
        m_argoPassword = serviceSetting("CORVALLO_TEST_ARGO_PASSWORD");

        // The driver manager reads its configuration once per process: the extra source is
        // added before the first connection.
        QVERIFY(m_odbc.isValid());
        m_writableFile = m_odbc.filePath(QStringLiteral("Scrivibile.db"));
        m_writableTrace = m_odbc.filePath(QStringLiteral("scrivibile-trace.log"));
        // The services' ODBC configuration is copied into m_odbc with the Scrivibile source added.
        // ODBCSYSINI is then pointed there for this process only; the services' own files stay
        // unchanged.
        QByteArray ini = readAll(odbc + QStringLiteral("/odbc.ini"));
        QVERIFY(!ini.isEmpty());
        // Timeout is the driver's busy wait in milliseconds. NoCreat=1 keeps the driver from
        // creating an empty database when the file is missing. Tracefile records the statements
        // the driver receives, which writableSourceIsOnlyRead reads back.
        ini += "\n[Scrivibile]\nDriver=SQLite3\nDatabase=" + m_writableFile.toUtf8()
               + "\nTimeout=2000\nNoCreat=1\nTracefile=" + m_writableTrace.toUtf8() + "\n";
        QVERIFY(writeAll(m_odbc.filePath(QStringLiteral("odbc.ini")), ini));
        QVERIFY(QFile::copy(odbc + QStringLiteral("/odbcinst.ini"),
                            m_odbc.filePath(QStringLiteral("odbcinst.ini"))));
        qputenv("ODBCSYSINI", QFile::encodeName(m_odbc.path()));
        // A first copy, so Scrivibile has a file behind it from the start.
        QVERIFY(freshWritableCopy());
    }

    // From the latest order to the payment modes, the lists of its year and the postal orders
    // of a list, as the accounting screens go.
    void sissiListsAndOrders_data()
    {
        QTest::addColumn<QString>("source");
        // One row per data source; both use the same SISSI user and password.
        QTest::newRow("SISSI") << QStringLiteral("SISSI");
        QTest::newRow("AXSDB") << QStringLiteral("AXSDB");
    }
    void sissiListsAndOrders()
    {
        QFETCH(QString, source);
        data::Connection db(QStringLiteral("sissi-") + source);
        // The password goes into QVERIFY2's message only through lastError, which
        // connectionFailuresKeepThePasswordOut checks never contains it.
        QVERIFY2(db.openOdbc(sissiString(source, m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));

        // The latest order gives school and year.
        data::Dataset t_op(&db);
        QVERIFY2(t_op.openTable(QStringLiteral("tb_cnt_ord_pag")), qPrintable(t_op.lastError()));
        QVERIFY(t_op.recordCount() > 0);
        // The last row of the table is taken as the latest order; its school and date drive every
        // query below.
        t_op.last();
        const QString school = t_op.asString(QStringLiteral("fs_pag_sc"));
        const QDate latest = t_op.asDate(QStringLiteral("fd_pag_data"));
        QVERIFY(!school.isEmpty());
        QVERIFY(latest.isValid());

        // Payment modes of the school.
        data::Dataset q_conto(&db, QStringLiteral("select * from tb_fin_pag where fs_pag_sc='") + school
                                       + QStringLiteral("' AND fs_pag_pagris='C'"));
        QVERIFY2(q_conto.open(), qPrintable(q_conto.lastError()));
        // At least two modes, so the inner loop really tries more than one.
        QVERIFY(q_conto.recordCount() >= 2);

        // Lists of the year.
        const QDate from(latest.year(), 1, 1), to(latest.year(), 12, 31);
        // Lists dated within the calendar year of the latest order, for example 2023-01-01 to
        // 2023-12-31, with the five aliases the screens read.
        data::Dataset q_dist(&db,
            QStringLiteral("SELECT tb_cnt_dist.fs_dist_anno as Esercizio, tb_cnt_dist.fi_dist_num as "
                           "NumeroDistinta, tb_cnt_dist.fd_dist_data as DataDistinta, "
                           "tb_cnt_dist.fs_dist_sc as ID, tb_cnt_dist.fi_dist_prgcnt as Prog FROM "
                           "sissi.tb_cnt_dist WHERE tb_cnt_dist.fd_dist_data BETWEEN '")
                + isoDate(from) + QStringLiteral("'") + QStringLiteral(" AND ") + QStringLiteral("'")
                + isoDate(to) + QStringLiteral("'") + QStringLiteral("ORDER BY Esercizio,NumeroDistinta DESC"));
        QVERIFY2(q_dist.open(), qPrintable(q_dist.lastError()));
        QVERIFY(q_dist.recordCount() > 0);
        QCOMPARE(q_dist.fieldNames().size(), 5);

        // Find a list with postal orders for some mode; check the orders row by row.
        int listsWithOrders = 0;
        // Every list is tried with every mode; a pair with no orders is skipped.
        for (q_dist.first(); !q_dist.eof(); q_dist.next()) {
            const QString id = q_dist.asString(QStringLiteral("ID"));
            const QString esercizio = q_dist.asString(QStringLiteral("Esercizio"));
            const qint64 prog = q_dist.asInteger(QStringLiteral("Prog"));
            const qint64 numero = q_dist.asInteger(QStringLiteral("NumeroDistinta"));
            for (q_conto.first(); !q_conto.eof(); q_conto.next()) {
                // The combo item as the screens build it, lowered. modeCode then takes the code
                // back out in lower case, and sissiOrders places it unquoted after fs_pag_mod=.
                const QString item = (QStringLiteral("[") + q_conto.asString(QStringLiteral("fs_pag_cod"))
                                      + QStringLiteral("] ") + q_conto.asString(QStringLiteral("fs_pag_desc")))
                                         .toLower();
                const QString mode = modeCode(item);
                data::Dataset q_op(&db, sissiOrders(id, esercizio, prog, numero, mode, QString(), QString()));
                // On failure the message shows the full statement as well as the error.
                QVERIFY2(q_op.open(), qPrintable(q_op.lastError() + QLatin1Char('\n') + q_op.statement()));
                if (q_op.isEmpty())
                    continue;
                ++listsWithOrders;
                // 19 columns: NumeroMandato, ImportoPagato and the 17 other aliases in
                // sissiOrders.
                QCOMPARE(q_op.fieldNames().size(), 19);
                // Aliases with an accented letter must come back through the driver unchanged.
                QVERIFY(q_op.hasField(QStringLiteral("IdCittàCreditore")));
                QVERIFY(q_op.hasField(QStringLiteral("CittàIstituto")));

                // The same list with a deduction of 1,50 and a clause keeping the first order.
                const qint64 firstNumber = q_op.asInteger(QStringLiteral("NumeroMandato"));
                // The clause has CR-LF breaks as the screens write it, and ends with a blank as
                // sissiOrders needs before its next AND. For order 12 it keeps only fi_pag_num=12.
                const QString clause = QStringLiteral("AND (\r\n(tb_cnt_ord_pag.fi_pag_num=%1)) \r\n")
                                           .arg(firstNumber);
                data::Dataset reduced(&db, sissiOrders(id, esercizio, prog, numero, mode,
                                                       QStringLiteral("1.50"), clause));
                QVERIFY2(reduced.open(), qPrintable(reduced.lastError()));
                // The clause leaves exactly the one order.
                QCOMPARE(reduced.recordCount(), 1);
                // Compared in cents: a deduction of 1.50 lowers ImportoPagato by exactly 150, for
                // example 10000 becomes 9850.
                QCOMPARE(*reduced.asCents(QStringLiteral("ImportoPagato")),
                         *q_op.asCents(QStringLiteral("ImportoPagato")) - 150);
                // The lower-case name checks that fields are found regardless of case.
                QCOMPARE(reduced.asInteger(QStringLiteral("numeromandato")), firstNumber);

                // Amounts exact to the cent against the list total statement.
                data::Dataset q_distp(&db,
                    QStringLiteral("SELECT tb_cnt_distp.fs_distp_anno as Esercizio, tb_cnt_distp.fi_distp_num as "
                                   "NumeroDistinta, tb_cnt_distp.fi_distp_npag as NumMandato, "
                                   "tb_cnt_ord_pag.fdc_pag_imp as ImportoMandato FROM sissi.tb_cnt_distp, "
                                   "sissi.tb_cnt_ord_pag WHERE tb_cnt_distp.fs_distp_sc='")
                        + id + QStringLiteral("'") + QStringLiteral(" AND tb_cnt_distp.fs_distp_anno=")
                        + QStringLiteral("'") + esercizio + QStringLiteral("'")
                        + QStringLiteral(" AND tb_cnt_distp.fi_distp_prgcnt=") + QString::number(prog)
                        + QStringLiteral(" AND tb_cnt_distp.fi_distp_num=") + QString::number(numero)
                        + QStringLiteral(" AND tb_cnt_ord_pag.fs_pag_sc=tb_cnt_distp.fs_distp_sc"
                                         " AND tb_cnt_ord_pag.fs_pag_anno=tb_cnt_distp.fs_distp_anno"
                                         " AND tb_cnt_ord_pag.fi_pag_prgcnt=tb_cnt_distp.fi_distp_prgcnt"
                                         " AND tb_cnt_ord_pag.fi_pag_num=tb_cnt_distp.fi_distp_npag"));
                QVERIFY2(q_distp.open(), qPrintable(q_distp.lastError()));
                // This list covers every mode, so it has at least as many rows as the orders of
                // one mode.
                QVERIFY(q_distp.recordCount() >= q_op.recordCount());
                for (q_op.first(); !q_op.eof(); q_op.next()) {
                    // Each order of the mode must be found in the list and carry the same amount
                    // to the cent.
                    QVERIFY(q_distp.locate(QStringLiteral("NumMandato"),
                                           q_op.asString(QStringLiteral("NumeroMandato"))));
                    // The optionals themselves are compared, so an amount missing on one side only
                    // also fails.
                    QCOMPARE(q_distp.asCents(QStringLiteral("ImportoMandato")),
                             q_op.asCents(QStringLiteral("ImportoPagato")));
                    QVERIFY(q_op.asDate(QStringLiteral("DataPagamento")).isValid());
                }
            }
        }
        // Fails when no list and mode pair had orders, so the checks above cannot pass without
        // running.
        QVERIFY2(listsWithOrders > 0, "no list of the year has postal orders");
    }

    void townsFoundWithoutRegardToCase()
    {
        data::Connection db(QStringLiteral("towns"));
        QVERIFY2(db.openOdbc(sissiString(QStringLiteral("SISSI"), m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));
        data::Dataset t_com(&db);
        QVERIFY2(t_com.openTable(QStringLiteral("tb_usr_comuni")), qPrintable(t_com.lastError()));
        QCOMPARE(t_com.recordCount(), 7904);
        // The code is given in lower case; finding it checks that locate ignores case.
        QVERIFY(t_com.locate(QStringLiteral("fs_comuni_id"), QStringLiteral("a074")));
        QCOMPARE(t_com.asString(QStringLiteral("fs_comuni_desc")).toLower(), QStringLiteral("agliè"));
        // A code missing from the table gives false.
        QVERIFY(!t_com.locate(QStringLiteral("fs_comuni_id"), QStringLiteral("ZZZZ")));
    }

    // The whole register through the unqualified table names: every pupil, also those whose
    // town is unknown (LEFT JOIN), in name order.
    void sissiPupilsByUnqualifiedNames()
    {
        data::Connection db(QStringLiteral("pupils"));
        QVERIFY2(db.openOdbc(sissiString(QStringLiteral("SISSI"), m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));
        // The table names carry no schema, so the connection must resolve them itself. The LEFT
        // JOIN keeps pupils whose town code matches nothing, with null town fields.
        data::Dataset q_alu(&db,
            QStringLiteral("select fs_alu_cogn||' '||fs_alu_nome as Nominativo, tb_usr_comuni.fs_comuni_desc as "
                           "Localita, fs_alu_indi as Indirizzo, tb_usr_comuni.fs_comuni_cap as Cap, fs_alu_id "
                           "as ID FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON fs_alu_com_id=fs_comuni_id "
                           "ORDER BY nominativo"));
        QVERIFY2(q_alu.open(), qPrintable(q_alu.lastError()));
        data::Dataset all(&db, QStringLiteral("select count(*) as n from tb_alu_alunni"));
        QVERIFY(all.open());
        // The same count as the whole table, so the join left nobody out.
        QCOMPARE(qint64(q_alu.recordCount()), all.asInteger(QStringLiteral("n")));
        QVERIFY(q_alu.recordCount() > 0);
        int withoutTown = 0;
        QString previous;
        // No call to first(): the loop starts wherever open left the cursor.
        for (; !q_alu.eof(); q_alu.next()) {
            const QString name = q_alu.asString(QStringLiteral("nominativo"));
            // Names must never go down in QString::compare order, which compares UTF-16 code
            // units. previous starts empty, so the first name always passes.
            QVERIFY2(previous.compare(name) <= 0, qPrintable(previous + QStringLiteral(" > ") + name));
            previous = name;
            if (q_alu.isNull(QStringLiteral("Localita")))
                ++withoutTown;
        }
        // At least one pupil has no town, so the LEFT JOIN case was exercised.
        QVERIFY(withoutTown > 0);
    }

    void argoListsAndOrders()
    {
        data::Connection db(QStringLiteral("argo"));
        QVERIFY2(db.openOdbc(argoString(QStringLiteral("Bilancio"), m_argoUser, m_argoPassword)),
                 qPrintable(db.lastError()));

        data::Dataset q_conto(&db, QStringLiteral("select * from modpagamento"));
        QVERIFY2(q_conto.open(), qPrintable(q_conto.lastError()));
        QVERIFY(q_conto.recordCount() >= 2);

        // Years that have orders, then the lists of each.
        data::Dataset years(&db, QStringLiteral("select distinct A_FINANZIARIO from mandati"));
        QVERIFY2(years.open(), qPrintable(years.lastError()));
        QVERIFY(years.recordCount() > 0);
        int withOrders = 0;
        for (; !years.eof(); years.next()) {
            // The year read as a number, then written back into a quoted literal.
            const qint64 year = years.asInteger(QStringLiteral("a_finanziario"));
            // GROUP BY gives one row per list number, highest first.
            data::Dataset q_argo(&db, QStringLiteral("SELECT distinta FROM mandati WHERE a_finanziario='")
                                          + QString::number(year) + QStringLiteral("' ")
                                          + QStringLiteral("GROUP BY distinta ")
                                          + QStringLiteral("ORDER BY distinta DESC"));
            QVERIFY2(q_argo.open(), qPrintable(q_argo.lastError()));
            QVERIFY(q_argo.recordCount() > 0);
            // Descending list numbers; orders not yet in a list make one null group.
            QList<qint64> lists;
            for (; !q_argo.eof(); q_argo.next()) {
                // The null group holds orders not yet in a list; it is left out, so lists holds
                // only real list numbers.
                if (!q_argo.isNull(QStringLiteral("distinta")))
                    lists << q_argo.asInteger(QStringLiteral("distinta"));
            }
            // Strictly descending also shows that each list number appears only once.
            for (int i = 1; i < lists.size(); ++i)
                QVERIFY(lists.at(i - 1) > lists.at(i));
            for (q_conto.first(); !q_conto.eof(); q_conto.next()) {
                // ARGO modes are numbers and go unquoted into the statement.
                const QString mode = QString::number(q_conto.asInteger(QStringLiteral("modpag")));
                // Every list of the year, then each list alone: together they are the same orders.
                data::Dataset all(&db, argoOrders(mode, QStringLiteral(" is not null"), QDate(int(year), 1, 1),
                                                  QDate(int(year), 12, 31), QString()));
                QVERIFY2(all.open(), qPrintable(all.lastError() + QLatin1Char('\n') + all.statement()));
                if (all.isEmpty())
                    continue;
                ++withOrders;
                QCOMPARE(all.fieldNames().size(), 11);
                // Only the current row is checked: a positive number, an amount, a valid date and
                // the year that was asked for.
                QVERIFY(all.asInteger(QStringLiteral("NumeroMandato")) > 0);
                QVERIFY(all.asCents(QStringLiteral("ImportoPagato")).has_value());
                QVERIFY(all.asDate(QStringLiteral("DataPagamento")).isValid());
                QCOMPARE(all.asInteger(QStringLiteral("Esercizio")), year);

                // Each order has a single distinta value, so the counts of the separate lists must
                // add up to the count over all lists.
                int inLists = 0;
                for (qint64 list : lists) {
                    data::Dataset one(&db, argoOrders(mode, QStringLiteral("=") + QString::number(list),
                                                      QDate(int(year), 1, 1), QDate(int(year), 12, 31),
                                                      QString()));
                    QVERIFY2(one.open(), qPrintable(one.lastError()));
                    inLists += one.recordCount();
                }
                QCOMPARE(inLists, all.recordCount());

                // The same orders with 1.5 deducted from each. The row count is unchanged and the
                // amount of the current row is 150 cents lower.
                data::Dataset reduced(&db, argoOrders(mode, QStringLiteral(" is not null"),
                                                      QDate(int(year), 1, 1), QDate(int(year), 12, 31),
                                                      QStringLiteral("1.5")));
                QVERIFY2(reduced.open(), qPrintable(reduced.lastError()));
                QCOMPARE(reduced.recordCount(), all.recordCount());
                QCOMPARE(*reduced.asCents(QStringLiteral("ImportoPagato")),
                         *all.asCents(QStringLiteral("ImportoPagato")) - 150);
            }
        }
        // Fails when no year and mode had orders in a list.
        QVERIFY2(withOrders > 0, "no ARGO orders for any mode");
    }

    void argoPupils()
    {
        data::Connection db(QStringLiteral("argo-alu"));
        // The Alunni source, with the same ARGO credentials.
        QVERIFY2(db.openOdbc(argoString(QStringLiteral("Alunni"), m_argoUser, m_argoPassword)),
                 qPrintable(db.lastError()));
        data::Dataset q_alu(&db,
            QStringLiteral("select cognome||' '||nome as Nominativo, comuni.comune as Localita, via as "
                           "Indirizzo, comuni.Cap, matricola as ID FROM alu_alunni, comuni WHERE "
                           "comune_residenza=cod_comune ORDER BY nominativo"));
        QVERIFY2(q_alu.open(), qPrintable(q_alu.lastError()));
        QVERIFY(q_alu.recordCount() > 0);
        // CAP in capitals is the column selected as comuni.Cap, so field names are found
        // regardless of case.
        QVERIFY(q_alu.hasField(QStringLiteral("CAP")));
        // The inner join leaves out the pupils whose town code is unknown.
        data::Dataset matched(&db, QStringLiteral("select count(*) as n from alu_alunni, comuni "
                                                  "where comune_residenza=cod_comune"));
        data::Dataset all(&db, QStringLiteral("select count(*) as n from alu_alunni"));
        QVERIFY(matched.open() && all.open());
        // The result has exactly as many rows as the inner join counts, and fewer than all pupils,
        // so some pupils were really left out.
        QCOMPARE(qint64(q_alu.recordCount()), matched.asInteger(QStringLiteral("n")));
        QVERIFY(q_alu.recordCount() < all.asInteger(QStringLiteral("n")));
        // Every pupil kept has a town name.
        for (; !q_alu.eof(); q_alu.next())
            QVERIFY(!q_alu.asString(QStringLiteral("localita")).isEmpty());
    }

    // The accounting data are only read: the program refuses a write before sending it, and
    // behind it the stand-in data sources refuse it too.
    void writesAreRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("statement");
        // Two PostgreSQL sources (SISSI, AXSDB) and two SQLite sources (Bilancio, Alunni), each
        // with a different kind of write.
        QTest::newRow("SISSI delete") << "SISSI" << "delete from tb_usr_comuni";
        QTest::newRow("AXSDB update") << "AXSDB" << "update tb_cnt_ord_pag set fdc_pag_imp = 0";
        QTest::newRow("Bilancio delete") << "Bilancio" << "delete from mandati";
        QTest::newRow("Alunni insert")
            << "Alunni" << "insert into comuni (cod_comune, comune) values ('X', 'Y')";
    }
    void writesAreRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, statement);
        // Bilancio and Alunni are ARGO sources and take the ARGO connection string.
        const bool argo = source == QLatin1String("Bilancio") || source == QLatin1String("Alunni");
        data::Connection db(QStringLiteral("readonly"));
        QVERIFY2(db.openOdbc(argo ? argoString(source, m_argoUser, m_argoPassword)
                                  : sissiString(source, m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));
        // The program asks every accounting driver for read-only access.
        QVERIFY2(db.database().connectOptions().contains(
                     QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY")),
                 qPrintable(db.database().connectOptions()));

        data::Dataset attempt(&db, statement);
        // open refuses before sending anything. The error names the source and says the statement
        // is not a SELECT.
        QVERIFY(!attempt.open());
        QVERIFY2(attempt.lastError().startsWith(QStringLiteral("Istruzione non inviata a ") + source
                                                + QStringLiteral(": non è una lettura (SELECT)")),
                 qPrintable(attempt.lastError()));
        // execInTransaction refuses too, with the same opening words.
        QVERIFY(!db.execInTransaction(statement));
        QVERIFY2(db.lastError().startsWith(QStringLiteral("Istruzione non inviata a ") + source),
                 qPrintable(db.lastError()));

        // Past the program's check, the data source itself refuses.
        QSqlQuery raw(db.database());
        // A plain QSqlQuery on the same connection goes around the program's check, so this
        // refusal comes from the driver's read-only mode.
        QVERIFY(!raw.exec(statement));
        // PostgreSQL and SQLite word it differently, as read-only or readonly.
        QVERIFY2(raw.lastError().text().contains(QStringLiteral("read-only"), Qt::CaseInsensitive)
                     || raw.lastError().text().contains(QStringLiteral("readonly"), Qt::CaseInsensitive),
                 qPrintable(raw.lastError().text()));
    }

    // A data source that lets anyone write: the program alone keeps it unchanged, and sends it
    // nothing of a refused statement.
    void writableSourceIsOnlyRead_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        // Each row holds the statement and the reason the program must give. The rows about more
        // than one statement show that a leading SELECT does not let a second statement through.
        QTest::newRow("delete") << "delete from mandati" << "non è una lettura (SELECT) ma DELETE";
        QTest::newRow("update") << "update modpagamento set descrizione='x'"
                                << "non è una lettura (SELECT) ma UPDATE";
        QTest::newRow("insert") << "insert into modpagamento (modpag, descrizione) values (99, 'x')"
                                << "non è una lettura (SELECT) ma INSERT";
        QTest::newRow("drop") << "drop table creditori" << "non è una lettura (SELECT) ma DROP";
        QTest::newRow("delete behind a select")
            << "select * from modpagamento; delete from mandati" << "contiene più di un'istruzione";
        // A whole ARGO order statement whose mode value carries a second statement and a comment
        // that cuts off the rest.
        QTest::newRow("payment mode from a damaged file")
            << "SELECT MANDATI.NMandato as NumeroMandato FROM mandati, creditori, modpagamento "
               "WHERE modpagamento.modpag=mandati.modpag AND modpagamento.modpag=3; DELETE FROM "
               "mandati WHERE 1=1; -- AND mandati.distinta is not null ORDER BY NumeroMandato"
            << "contiene più di un'istruzione";
        // A value whose quote ends the literal early, with a trailing comment that swallows the
        // leftover quote.
        QTest::newRow("quote closing a literal early")
            << "select * from creditori where comune='x'; delete from creditori; --'"
            << "contiene più di un'istruzione";
    }
    void writableSourceIsOnlyRead()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        // Each row starts from an untouched copy, so a write let through by an earlier row cannot
        // hide here.
        QVERIFY(freshWritableCopy());
        {
            // A plain Qt ODBC connection, outside the program, under the name rowsOf uses.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QODBC"),
                                                         QStringLiteral("raw-writable"));
            raw.setDatabaseName(QStringLiteral("Scrivibile"));
            QVERIFY2(raw.open(), qPrintable(raw.lastError().text()));
            // The data source takes writes from anyone else.
            QSqlQuery write(raw);
            // Setting a column to itself changes no data but shows that the source accepts writes
            // and reports the rows it touched.
            QVERIFY2(write.exec(QStringLiteral("update modpagamento set descrizione=descrizione")),
                     qPrintable(write.lastError().text()));
            QVERIFY(write.numRowsAffected() > 0);
        }
        const QStringList tables{QStringLiteral("mandati"), QStringLiteral("modpagamento"),
                                 QStringLiteral("creditori")};
        QList<int> before;
        for (const QString &table : tables)
            before << rowsOf(table);
        // -1 would mean the count failed, and 0 an empty table on which a delete would show
        // nothing.
        QVERIFY(!before.contains(-1) && !before.contains(0));

        data::Connection db(QStringLiteral("writable"));
        QVERIFY2(db.openOdbc(argoString(QStringLiteral("Scrivibile"), m_argoUser, m_argoPassword)),
                 qPrintable(db.lastError()));
        // The driver's trace is the record of what reached the data source.
        SentLog trace(m_writableTrace);
        const QString expected = QStringLiteral("Istruzione non inviata a Scrivibile: ") + reason
                                 + QStringLiteral(". Verso la contabilità sono ammesse solo "
                                                  "letture, una SELECT per volta.");
        data::Dataset attempt(&db, statement);
        QVERIFY(!attempt.open());
        // The whole message is compared, reason and closing sentence included.
        QCOMPARE(attempt.lastError(), expected);
        QVERIFY(!db.execInTransaction(statement));
        QCOMPARE(db.lastError(), expected);

        // A read on the same connection reaches the trace; the refused statement never did.
        data::Dataset read(&db, QStringLiteral("select count(*) as n from mandati"));
        QVERIFY2(read.open(), qPrintable(read.lastError()));
        // The read appears in the trace, which shows the trace records this connection. Only then
        // does the absence of the refused statement below mean anything.
        QVERIFY2(trace.sinceMark().contains(QStringLiteral("select count(*) as n from mandati")),
                 qPrintable(trace.sinceMark()));
        QVERIFY2(!trace.sinceMark().contains(statement), qPrintable(trace.sinceMark()));
        QList<int> after;
        for (const QString &table : tables)
            after << rowsOf(table);
        // All three tables have the same row counts as before.
        QCOMPARE(after, before);
        // Removed so the next row can add a connection under the same name. The raw handle already
        // went out of scope at the end of its block.
        QSqlDatabase::removeDatabase(QStringLiteral("raw-writable"));
    }

    // After the accounting server restarts, the next read opens the connection again by itself;
    // while the server stays down the read fails with a clear text, and the read after its
    // return connects again. The same for reads on the connection's reading thread, whose
    // connection is kept between reads.
    void readsAgainAfterTheServerRestarts_data()
    {
        // Each row runs the whole sequence, once with plain reads and once with reads on the
        // reading thread.
        QTest::addColumn<bool>("aside");
        QTest::newRow("read here") << false;
        QTest::newRow("read aside") << true;
    }

    void readsAgainAfterTheServerRestarts()
    {
        QFETCH(bool, aside);
        REQUIRE_SERVICE(pgLog, "CORVALLO_TEST_PG_LOG");
        data::Connection db(QStringLiteral("restart"));
        QVERIFY2(db.openOdbc(sissiString(QStringLiteral("SISSI"), m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));
        const QString statement = QStringLiteral("select * from tb_cnt_dist order by fi_dist_num");
        data::Dataset lists(&db, statement);
        int waits = 0;
        // The aside callback counts its calls and returns true. An aside read counts as done only
        // when it returned Read and the callback ran at least once during it.
        const auto read = [&] {
            if (!aside)
                return lists.open();
            const int before = waits;
            const bool done = lists.openAside([&waits] { return ++waits > 0; })
                              == data::Dataset::AsideRead::Read;
            return done && waits > before;
        };
        QVERIFY2(read(), qPrintable(lists.lastError()));
        // The first row count; every successful read after it must match.
        const int count = lists.recordCount();
        QVERIFY(count > 0);

        QString error;
        // A restart drops every open session, so the next read has to connect again.
        QVERIFY2(controlPostgres(QStringLiteral("restart"), &error), qPrintable(error));
        SentLog sent(pgLog);
        QVERIFY2(read(), qPrintable(lists.lastError()));
        QCOMPARE(lists.recordCount(), count);
        // The statement appears in the server's log, so the read did reach the restarted server.
        QVERIFY(sent.contains(statement));
        QVERIFY(db.isOpen());

        // Declared before the stop, so any early return from a failing check below starts the
        // server again.
        ServerBackOnExit backOnExit;
        QVERIFY2(controlPostgres(QStringLiteral("stop"), &error), qPrintable(error));
        // Set only after the stop succeeded.
        backOnExit.stopped = true;
        // With the server down the read fails. The message says the connection was lost and not
        // restored, and carries the driver's reason.
        QVERIFY(!read());
        QVERIFY2(lists.lastError().startsWith(
                     QStringLiteral("Connessione a SISSI interrotta e non ripristinata: ")),
                 qPrintable(lists.lastError()));
        QVERIFY2(lists.lastError().contains(QStringLiteral("Connection refused")),
                 qPrintable(lists.lastError()));
        QVERIFY(!read()); // still down: tried again, still refused
        QVERIFY2(lists.lastError().contains(QStringLiteral("Connection refused")),
                 qPrintable(lists.lastError()));

        QVERIFY2(controlPostgres(QStringLiteral("start"), &error), qPrintable(error));
        // The server is up again, so the guard has nothing left to do.
        backOnExit.stopped = false;
        sent.mark();
        // The first read after the server's return connects again by itself and gives the same
        // rows.
        QVERIFY2(read(), qPrintable(lists.lastError()));
        QCOMPARE(lists.recordCount(), count);
        QVERIFY(sent.contains(statement));
    }

    // A connection the program closed is not opened behind its back: the read says so, in
    // Italian, naming what the connection reaches.
    void closedConnectionIsNotReopened()
    {
        data::Connection db(QStringLiteral("closed"));
        QVERIFY2(db.openOdbc(sissiString(QStringLiteral("AXSDB"), m_sissiUser, m_sissiPassword)),
                 qPrintable(db.lastError()));
        // The description is the name that appears in the error below.
        db.setDescription(QStringLiteral("SISSI/AXIOS"));
        // Closed by the program itself, unlike the server stop above, so no reconnect is tried.
        db.close();
        data::Dataset lists(&db, QStringLiteral("select * from tb_cnt_dist"));
        QVERIFY(!lists.open());
        QCOMPARE(lists.lastError(),
                 QStringLiteral("Connessione a SISSI/AXIOS non attiva: scegliere di nuovo "
                                "l'interfaccia nelle Impostazioni base."));
        QVERIFY(!db.isOpen());
        // Even a plain select 1 is refused on a closed connection, with the same text as the read.
        QVERIFY(!db.execInTransaction(QStringLiteral("select 1")));
        QCOMPARE(db.lastError(), lists.lastError());
    }

    void connectionFailuresKeepThePasswordOut_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // Both rows use a distinctive wrong password, so its absence from the error text can be
        // checked.
        QTest::newRow("wrong password") << QStringLiteral("SISSI") << QStringLiteral("Sbagliata.9Xq")
                                        << QStringLiteral("password authentication failed");
        QTest::newRow("missing data source") << QStringLiteral("NESSUNO") << QStringLiteral("Sbagliata.9Xq")
                                             << QStringLiteral("Data source name not found");
    }
    void connectionFailuresKeepThePasswordOut()
    {
        QFETCH(QString, source);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        data::Connection db(QStringLiteral("failure"));
        // The open must fail and leave the connection closed.
        QVERIFY(!db.openOdbc(sissiString(source, m_sissiUser, password)));
        QVERIFY(!db.isOpen());
        QVERIFY2(db.lastError().contains(expected), qPrintable(db.lastError()));
        // The error must carry the driver's reason but never the password from the connection
        // string.
        QVERIFY2(!db.lastError().contains(password), qPrintable(db.lastError()));
    }
};

// No GUI application: the data layer needs only the core event loop.
QTEST_GUILESS_MAIN(TestAccounting)
#include "tst_accounting.moc"
