// Order rules: statements to the accounting products, restriction clause, deduction value,
// payment-mode code, postal account check and total format.
#include "data/dataset.h"
#include "data/sqlguard.h"
#include "orders/accounting.h"
#include "orders/marks.h"
#include "orders/orderrules.h"
#include "orders/shownorders.h"

#include <QtTest>

#include <limits>

// Cumulated slips printed one after the other: the order numbers shown, and memo_nocum.
using CumulatedPrints = QList<QPair<QVariantList, QStringList>>;

// Lets AccountSource serve as a test column type and pass through QFETCH.
Q_DECLARE_METATYPE(orders::AccountSource)

class TestOrderRules : public QObject
{
    Q_OBJECT
private slots:
    // Every statement is compared with its whole text, so that a missing or doubled blank at any
    // join shows up.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");

        // From the expected text: school code RMIS01200B, year 2023, progressive 2, list number
        // 145.
        const orders::SissiList list{QStringLiteral("RMIS01200B"), QStringLiteral("2023"), 2, 145};

        // The school code is quoted, and only modes with fs_pag_pagris 'C' are selected.
        QTest::newRow("sissi payment modes")
            << orders::sissiPaymentModesStatement(QStringLiteral("RMIS01200B"))
            << "select * from tb_fin_pag where fs_pag_sc='RMIS01200B' AND fs_pag_pagris='C'";
        QTest::newRow("argo payment modes")
            << orders::argoPaymentModesStatement() << "select * from modpagamento";

        // Dates are written yyyy-MM-dd with zero padding, so 1 March gives '2024-03-01'. The
        // closing quote touches ORDER BY, and the expected text keeps it so.
        QTest::newRow("sissi lists, one-digit month and day, no blank before ORDER BY")
            << orders::sissiListsStatement(QDate(2024, 3, 1), QDate(2024, 3, 9))
            << "SELECT tb_cnt_dist.fs_dist_anno as Esercizio, tb_cnt_dist.fi_dist_num as "
               "NumeroDistinta, tb_cnt_dist.fd_dist_data as DataDistinta, tb_cnt_dist.fs_dist_sc "
               "as ID, tb_cnt_dist.fi_dist_prgcnt as Prog FROM sissi.tb_cnt_dist WHERE "
               "tb_cnt_dist.fd_dist_data BETWEEN '2024-03-01' AND '2024-03-09'ORDER BY "
               "Esercizio,NumeroDistinta DESC";
        // Only the date range limits the lists, so a period over two years needs nothing more.
        QTest::newRow("sissi lists across two years")
            << orders::sissiListsStatement(QDate(2023, 12, 15), QDate(2024, 11, 30))
            << "SELECT tb_cnt_dist.fs_dist_anno as Esercizio, tb_cnt_dist.fi_dist_num as "
               "NumeroDistinta, tb_cnt_dist.fd_dist_data as DataDistinta, tb_cnt_dist.fs_dist_sc "
               "as ID, tb_cnt_dist.fi_dist_prgcnt as Prog FROM sissi.tb_cnt_dist WHERE "
               "tb_cnt_dist.fd_dist_data BETWEEN '2023-12-15' AND '2024-11-30'ORDER BY "
               "Esercizio,NumeroDistinta DESC";
        // The financial year is quoted as text.
        QTest::newRow("argo lists of a year")
            << orders::argoListsStatement(QStringLiteral("2024"))
            << "SELECT distinta FROM mandati WHERE a_finanziario='2024' GROUP BY distinta ORDER "
               "BY distinta DESC";

        // Code and year are quoted; progressive and number go in as bare numbers.
        QTest::newRow("sissi list total")
            << orders::sissiListTotalStatement(list)
            << "SELECT tb_cnt_distp.fs_distp_anno as Esercizio, tb_cnt_distp.fi_distp_num as "
               "NumeroDistinta, tb_cnt_distp.fi_distp_npag as NumMandato, "
               "tb_cnt_ord_pag.fdc_pag_imp as ImportoMandato FROM sissi.tb_cnt_distp, "
               "sissi.tb_cnt_ord_pag WHERE tb_cnt_distp.fs_distp_sc='RMIS01200B' AND "
               "tb_cnt_distp.fs_distp_anno='2023' AND tb_cnt_distp.fi_distp_prgcnt=2 AND "
               "tb_cnt_distp.fi_distp_num=145 AND "
               "tb_cnt_ord_pag.fs_pag_sc=tb_cnt_distp.fs_distp_sc "
               "AND tb_cnt_ord_pag.fs_pag_anno=tb_cnt_distp.fs_distp_anno AND "
               "tb_cnt_ord_pag.fi_pag_prgcnt=tb_cnt_distp.fi_distp_prgcnt AND "
               "tb_cnt_ord_pag.fi_pag_num=tb_cnt_distp.fi_distp_npag";

        // The payment mode "8" goes in unquoted as fs_pag_mod=8. With no clause and no deduction,
        // the amount column is plain. The double blanks and "'RMIS01200B'AND" are part of the
        // expected text.
        QTest::newRow("sissi orders, no clause, no deduction")
            << orders::sissiOrdersStatement(list, QStringLiteral("8"), QString(), QString())
            << "SELECT tb_cnt_ord_pag.fi_pag_num as NumeroMandato, tb_cnt_ord_pag.fdc_pag_imp as "
               "ImportoPagato, tb_mag_fornit.fs_fornit_ragsoc as Creditore, "
               "tb_cnt_ord_pag.fs_pag_nccb as ContoCorrente, tb_cnt_ord_pag.fs_pag_nota as "
               "NotePagamento, tb_cnt_ord_pag.fd_pag_data as DataPagamento, "
               "tb_mag_fornit.fs_fornit_citta_id as IdCittàCreditore, tb_mag_fornit.fs_fornit_indi "
               "as IndirizzoCreditore, tb_mag_fornit.fs_fornit_cap as CapCreditore, "
               "tb_cnt_ord_pag.fs_pag_desc as DescrizionePagamento, tb_usr_user.fs_user_tipo as "
               "Istituto, tb_usr_user.fs_user_nome as Intitolazione, tb_usr_user.fs_user_cod_mec "
               "as CodMecc, tb_usr_user.fs_user_cod_fis as CodFisc, tb_usr_user.fs_user_indi as "
               "IndirizzoIstituto, tb_usr_user.fs_user_cap as CapIstituto, "
               "tb_usr_comuni.fs_comuni_desc as CittàIstituto, tb_usr_comuni.fs_comuni_pr as "
               "PrIstituto, tb_cnt_ord_pag.fs_pag_anno as Esercizio FROM sissi.tb_cnt_ord_pag, "
               "sissi.tb_mag_fornit, sissi.tb_usr_user, sissi.tb_usr_comuni WHERE "
               "tb_cnt_ord_pag.fi_pag_num IN (SELECT tb_cnt_distp.fi_distp_npag  FROM "
               "sissi.tb_cnt_distp  WHERE tb_cnt_distp.fs_distp_sc='RMIS01200B' AND "
               "tb_cnt_distp.fs_distp_anno='2023' AND tb_cnt_distp.fi_distp_prgcnt=2 AND "
               "tb_cnt_distp.fi_distp_num=145) AND tb_cnt_ord_pag.fs_pag_anno='2023' AND "
               "tb_cnt_ord_pag.fs_pag_sc='RMIS01200B' AND tb_cnt_ord_pag.fs_pag_mod=8 AND "
               "tb_cnt_ord_pag.fi_pag_prgcnt=2 AND tb_mag_fornit.fs_fornit_id IN (SELECT "
               "tb_cnt_imp.fs_imp_debcre FROM sissi.tb_cnt_imp WHERE "
               "tb_cnt_imp.fs_imp_sc=tb_cnt_ord_pag.fs_pag_sc AND "
               "tb_cnt_imp.fs_imp_anno=tb_cnt_ord_pag.fs_pag_anno AND "
               "tb_cnt_imp.fi_imp_prgcnt=tb_cnt_ord_pag.fi_pag_prgcnt AND "
               "tb_cnt_imp.fs_imp_annoc=tb_cnt_ord_pag.fs_pag_annoc AND "
               "tb_cnt_imp.fi_imp_num=tb_cnt_ord_pag.fi_pag_nimp) AND "
               "tb_mag_fornit.fs_fornit_tipo='C' AND tb_usr_user.fs_user_id='RMIS01200B'AND "
               "tb_usr_user.fs_user_com_id=tb_usr_comuni.fs_comuni_id  ORDER BY NumeroMandato";

        // A progressive of 13 digits is written whole. The mode "c12" goes in unquoted as given,
        // because the builder does not check it (paymentModeRefusal does). The clause keeps its
        // \r\n after the progressive condition, and the deduction 1.5 is subtracted in brackets.
        QTest::newRow("sissi orders with a kept list and a deduction")
            << orders::sissiOrdersStatement(
                   orders::SissiList{QStringLiteral("MIIC80000X"), QStringLiteral("2024"),
                                     1234567890123, 7},
                   QStringLiteral("c12"),
                   QStringLiteral("AND (\r\n(tb_cnt_ord_pag.fi_pag_num=101) OR "
                                  "\r\n(tb_cnt_ord_pag.fi_pag_num=102)) "),
                   QStringLiteral("1.5"))
            << "SELECT tb_cnt_ord_pag.fi_pag_num as NumeroMandato, "
               "tb_cnt_ord_pag.fdc_pag_imp-(1.5) as ImportoPagato, "
               "tb_mag_fornit.fs_fornit_ragsoc as Creditore, "
               "tb_cnt_ord_pag.fs_pag_nccb as ContoCorrente, tb_cnt_ord_pag.fs_pag_nota as "
               "NotePagamento, tb_cnt_ord_pag.fd_pag_data as DataPagamento, "
               "tb_mag_fornit.fs_fornit_citta_id as IdCittàCreditore, tb_mag_fornit.fs_fornit_indi "
               "as IndirizzoCreditore, tb_mag_fornit.fs_fornit_cap as CapCreditore, "
               "tb_cnt_ord_pag.fs_pag_desc as DescrizionePagamento, tb_usr_user.fs_user_tipo as "
               "Istituto, tb_usr_user.fs_user_nome as Intitolazione, tb_usr_user.fs_user_cod_mec "
               "as CodMecc, tb_usr_user.fs_user_cod_fis as CodFisc, tb_usr_user.fs_user_indi as "
               "IndirizzoIstituto, tb_usr_user.fs_user_cap as CapIstituto, "
               "tb_usr_comuni.fs_comuni_desc as CittàIstituto, tb_usr_comuni.fs_comuni_pr as "
               "PrIstituto, tb_cnt_ord_pag.fs_pag_anno as Esercizio FROM sissi.tb_cnt_ord_pag, "
               "sissi.tb_mag_fornit, sissi.tb_usr_user, sissi.tb_usr_comuni WHERE "
               "tb_cnt_ord_pag.fi_pag_num IN (SELECT tb_cnt_distp.fi_distp_npag  FROM "
               "sissi.tb_cnt_distp  WHERE tb_cnt_distp.fs_distp_sc='MIIC80000X' AND "
               "tb_cnt_distp.fs_distp_anno='2024' AND tb_cnt_distp.fi_distp_prgcnt=1234567890123 "
               "AND tb_cnt_distp.fi_distp_num=7) AND tb_cnt_ord_pag.fs_pag_anno='2024' AND "
               "tb_cnt_ord_pag.fs_pag_sc='MIIC80000X' AND tb_cnt_ord_pag.fs_pag_mod=c12 AND "
               "tb_cnt_ord_pag.fi_pag_prgcnt=1234567890123 AND (\r\n"
               "(tb_cnt_ord_pag.fi_pag_num=101) OR \r\n"
               "(tb_cnt_ord_pag.fi_pag_num=102)) AND tb_mag_fornit.fs_fornit_id IN (SELECT "
               "tb_cnt_imp.fs_imp_debcre FROM sissi.tb_cnt_imp WHERE "
               "tb_cnt_imp.fs_imp_sc=tb_cnt_ord_pag.fs_pag_sc AND "
               "tb_cnt_imp.fs_imp_anno=tb_cnt_ord_pag.fs_pag_anno AND "
               "tb_cnt_imp.fi_imp_prgcnt=tb_cnt_ord_pag.fi_pag_prgcnt AND "
               "tb_cnt_imp.fs_imp_annoc=tb_cnt_ord_pag.fs_pag_annoc AND "
               "tb_cnt_imp.fi_imp_num=tb_cnt_ord_pag.fi_pag_nimp) AND "
               "tb_mag_fornit.fs_fornit_tipo='C' AND tb_usr_user.fs_user_id='MIIC80000X'AND "
               "tb_usr_user.fs_user_com_id=tb_usr_comuni.fs_comuni_id  ORDER BY NumeroMandato";

        // List 7 and mode 3 go in unquoted. With no clause, a blank stands between the closing
        // date and ORDER BY.
        QTest::newRow("argo orders of one list")
            << orders::argoOrdersStatement(QStringLiteral("7"), QStringLiteral("3"),
                                           QDate(2024, 1, 1), QDate(2024, 12, 31), QString(),
                                           QString())
            << "SELECT MANDATI.NMandato as NumeroMandato, Mandati.Importo as ImportoPagato, "
               "Creditori.DENOMRAGSOC as Creditore, Mandati.ccbancaposta as ContoCorrente, "
               "Mandati.CausaleAgg as NotePagamento, Mandati.DataEmissione as DataPagamento, "
               "Creditori.comune as ComuneCreditore, Creditori.indirizzo as IndirizzoCreditore, "
               "Creditori.cap as CapCreditore, Mandati.Causale as DescrizionePagamento, "
               "Mandati.A_FINANZIARIO as Esercizio FROM mandati, creditori, modpagamento WHERE "
               "modpagamento.modpag=mandati.modpag AND creditori.NCREDITORE=mandati.NCREDITORE "
               "AND modpagamento.modpag=3 AND mandati.distinta=7 AND mandati.DataEmissione "
               "BETWEEN '2024-01-01' AND '2024-12-31' ORDER BY NumeroMandato";

        // An empty list gives "distinta is not null", so every list is read. The clause touches
        // the closing date quote and leaves two blanks before ORDER BY. A deduction of -0.25 is
        // written as Importo-(-0.25).
        QTest::newRow("argo orders of every list, period over two years, clause and deduction")
            << orders::argoOrdersStatement(
                   QString(), QStringLiteral("12"), QDate(2023, 9, 5), QDate(2024, 2, 3),
                   QStringLiteral("AND (\r\n(mandati.NMandato=5)) "), QStringLiteral("-0.25"))
            << "SELECT MANDATI.NMandato as NumeroMandato, Mandati.Importo-(-0.25) as "
               "ImportoPagato, Creditori.DENOMRAGSOC as Creditore, Mandati.ccbancaposta as "
               "ContoCorrente, Mandati.CausaleAgg as NotePagamento, Mandati.DataEmissione as "
               "DataPagamento, Creditori.comune as ComuneCreditore, Creditori.indirizzo as "
               "IndirizzoCreditore, Creditori.cap as CapCreditore, Mandati.Causale as "
               "DescrizionePagamento, Mandati.A_FINANZIARIO as Esercizio FROM mandati, "
               "creditori, modpagamento WHERE modpagamento.modpag=mandati.modpag AND "
               "creditori.NCREDITORE=mandati.NCREDITORE AND modpagamento.modpag=12 AND "
               "mandati.distinta is not null AND mandati.DataEmissione BETWEEN '2023-09-05' AND "
               "'2024-02-03'AND (\r\n(mandati.NMandato=5))  ORDER BY NumeroMandato";
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(statement, expected);
        // The data layer's read-only check lets every statement of the program through.
        QCOMPARE(data::selectRefusal(statement), QString());
    }

    void restrictionClause_data()
    {
        QTest::addColumn<QStringList>("memo");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");

        // The opening line is "AND (". The only number closes both brackets at once.
        QTest::newRow("one number closes the clause at once")
            << QStringList{"17"} << QString(orders::kSissiOrderNumber)
            << QStringList{"AND (", "(tb_cnt_ord_pag.fi_pag_num=17)) "}
            << "AND (\r\n(tb_cnt_ord_pag.fi_pag_num=17)) ";
        // Every number line except the last ends in " OR ". The last one closes the clause.
        QTest::newRow("three numbers, ARGO column")
            << QStringList{"3", "41", "502"} << QString(orders::kArgoOrderNumber)
            << QStringList{"AND (", "(mandati.NMandato=3) OR ", "(mandati.NMandato=41) OR ",
                           "(mandati.NMandato=502)) "}
            << "AND (\r\n(mandati.NMandato=3) OR \r\n(mandati.NMandato=41) OR "
               "\r\n(mandati.NMandato=502)) ";
        // Blank and tab-only lines are dropped and " 8 " is trimmed. 9 closes the clause even
        // though blank lines follow it.
        QTest::newRow("blank lines skipped, numbers trimmed, last number is the last non-blank")
            << QStringList{"", " 8 ", "  ", "9", "", "\t"} << QString(orders::kSissiOrderNumber)
            << QStringList{"AND (", "(tb_cnt_ord_pag.fi_pag_num=8) OR ",
                           "(tb_cnt_ord_pag.fi_pag_num=9)) "}
            << "AND (\r\n(tb_cnt_ord_pag.fi_pag_num=8) OR \r\n(tb_cnt_ord_pag.fi_pag_num=9)) ";
        // "1) OR (1=1", "7a" and "3.5" are dropped. "0012" loses its leading zeros and becomes 12.
        // The duplicate is kept, so 12 appears twice.
        QTest::newRow("text that is not a whole number never reaches the statement")
            << QStringList{"12", "1) OR (1=1", "7a", "3.5", "0012"} << QString(orders::kArgoOrderNumber)
            << QStringList{"AND (", "(mandati.NMandato=12) OR ", "(mandati.NMandato=12)) "}
            << "AND (\r\n(mandati.NMandato=12) OR \r\n(mandati.NMandato=12)) ";
        // With no number left there is no opening line either, and memoText gives an empty string.
        QTest::newRow("only blank lines give no clause")
            << QStringList{"", " "} << QString(orders::kArgoOrderNumber) << QStringList() << "";
        QTest::newRow("empty memo gives no clause")
            << QStringList() << QString(orders::kSissiOrderNumber) << QStringList() << "";
    }
    void restrictionClause()
    {
        QFETCH(QStringList, memo);
        QFETCH(QString, column);
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        const QStringList clause = orders::restrictionClauseLines(memo, column);
        QCOMPARE(clause, lines);
        // memoText joins the lines with \r\n: "AND (" then "(tb_cnt_ord_pag.fi_pag_num=17)) "
        // gives the text in the first row.
        QCOMPARE(orders::memoText(clause), text);
    }

    void deductionValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // "negative" is not a value. It marks the rows whose refusal must be the negative-value
        // message.
        QTest::addColumn<QString>("value");

        QTest::newRow("empty means no deduction") << "" << true << "";
        QTest::newRow("blank means no deduction") << " " << true << "";
        // The value is normalised: comma to point, and trailing decimal zeros dropped, so "1,50"
        // gives 1.5.
        QTest::newRow("decimal comma becomes a point") << "1,50" << true << "1.5";
        QTest::newRow("decimal point kept") << "1.50" << true << "1.5";
        QTest::newRow("whole number") << "2" << true << "2";
        // Zeros of the whole part stay; only decimal zeros and leading zeros go.
        QTest::newRow("trailing zeros of the whole part stay") << "10" << true << "10";
        QTest::newRow("no whole part") << ",5" << true << "0.5";
        // A minus sign on zero is dropped, so no "-0" reaches the statement.
        QTest::newRow("negative zero is zero") << "-0" << true << "0";
        QTest::newRow("negative zero with decimals is zero") << "-0,00" << true << "0";
        QTest::newRow("plus and leading zeros dropped") << "+002" << true << "2";
        QTest::newRow("all decimals zero") << "3,000" << true << "3";
        QTest::newRow("surrounding blanks") << " 1,5 " << true << "1.5";
        // From this row and the two refused below: up to 12 whole digits and 4 decimals are
        // accepted.
        QTest::newRow("largest accepted size")
            << "123456789012,1234" << true << "123456789012.1234";

        // Every row below is refused with the invalid-number message, which quotes the text
        // exactly as typed.
        QTest::newRow("double sign") << "--1" << false << "";
        QTest::newRow("sign inside") << "1-2" << false << "";
        QTest::newRow("exponent letter alone") << "E" << false << "";
        QTest::newRow("two separators") << "1,2,3" << false << "";
        QTest::newRow("comma and point") << "1.2,3" << false << "";
        QTest::newRow("exponent") << "1e3" << false << "";
        QTest::newRow("sign alone") << "-" << false << "";
        QTest::newRow("separator alone") << "," << false << "";
        QTest::newRow("separator without decimals") << "1," << false << "";
        QTest::newRow("blank inside") << "1 5" << false << "";
        QTest::newRow("statement text") << "1) as x; --" << false << "";
        QTest::newRow("quote") << "1'" << false << "";
        // Arabic-Indic digits are refused even though they are digits in Unicode.
        QTest::newRow("non-ASCII digits") << "\u0661\u0662" << false << "";
        QTest::newRow("thirteen whole digits") << "1234567890123" << false << "";
        QTest::newRow("five decimals") << "1,12345" << false << "";
        // Below zero the deduction would add to every slip.
        QTest::newRow("negative value") << "-1,25" << false << "negative";
        // A negative value below one also gets the negative-value message, not the invalid-number
        // one.
        QTest::newRow("negative below one") << "-0,10" << false << "negative";
        QTest::newRow("negative whole number") << "-1" << false << "negative";
    }
    void deductionValue()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, value);

        QString error;
        // No value means refused. An empty value means accepted with no deduction.
        const std::optional<QString> result = orders::deductionValue(typed, &error);
        QCOMPARE(result.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*result, value);
            QVERIFY(error.isEmpty());
        } else if (value == QLatin1String("negative")) {
            QCOMPARE(error, QStringLiteral("Il campo \"Sottrarre da tutti i bollettini il valore "
                                           "di Euro\" non accetta valori negativi (")
                                + typed.trimmed()
                                + QStringLiteral("): indicare la somma da togliere a ogni "
                                                 "bollettino, senza il segno meno."));
            // The overload without an error pointer must refuse the same text.
            QVERIFY(!orders::deductionValue(typed).has_value());
        } else {
            QCOMPARE(error, QStringLiteral("Il valore da sottrarre ") + typed +
                                QStringLiteral(" non è un numero valido!"));
            // Without a place for the message the answer is the same.
            QVERIFY(!orders::deductionValue(typed).has_value());
        }
    }

    void paymentModeCode_data()
    {
        QTest::addColumn<QString>("comboText");
        QTest::addColumn<QString>("code");

        // The code is the text after the opening character up to the last ']' that is not the
        // text's final character.
        QTest::newRow("ordinary item") << "[12] bonifico"
                                       << "12";
        QTest::newRow("no blank after the bracket") << "[12]bonifico"
                                                    << "12";
        QTest::newRow("letters in the code") << "[c1] conto"
                                             << "c1";
        // The last ']' that is not final follows "c/c", so the code includes "] c/c".
        QTest::newRow("description holding a ] takes the last one") << "[5] c/c]postale"
                                                                    << "5] c/c";
        // The final ']' is skipped, and the one after 12 is the last remaining.
        QTest::newRow("final ] is not the closing one") << "[12] conto [postale]"
                                                        << "12";
        // The only ']' is the final character, so no code is found.
        QTest::newRow("only ] is the final character") << "[12]"
                                                       << "";
        QTest::newRow("no ]") << "bonifico"
                              << "";
        QTest::newRow("empty text") << ""
                                    << "";
        // A bracket pair with nothing inside gives an empty code.
        QTest::newRow("empty code") << "[] x"
                                    << "";
    }
    void paymentModeCode()
    {
        QFETCH(QString, comboText);
        QFETCH(QString, code);
        QCOMPARE(orders::paymentModeCode(comboText), code);
    }

    // The code goes into the order statements unquoted: only a whole number may.
    void paymentModeRefusal_data()
    {
        QTest::addColumn<QString>("comboText");
        QTest::addColumn<bool>("accepted");
        // row name: the fault the row would catch
        QTest::newRow("postal mode") << "[3] versamento su c/c postale" << true;
        // Nine digits are accepted. The ten-digit row below is refused, so the limit keeps the
        // code within an integer column.
        QTest::newRow("nine digits") << "[999999999] x" << true;
        // A leading zero is still a whole number and is accepted.
        QTest::newRow("leading zero") << "[03] x" << true;
        QTest::newRow("second statement from a damaged file")
            << "[3; DELETE FROM sissi.tb_cnt_ord_pag WHERE 1=0; --] versamento" << false;
        QTest::newRow("quote") << "[3'] versamento" << false;
        QTest::newRow("condition appended") << "[3 or 1=1] versamento" << false;
        QTest::newRow("letters") << "[c1] conto" << false;
        // The code is not trimmed, so blanks inside the brackets refuse it.
        QTest::newRow("blank around the digits") << "[ 3 ] versamento" << false;
        QTest::newRow("sign") << "[-3] versamento" << false;
        // A digit of another script is refused, as in the deduction.
        QTest::newRow("digits of another script") << QStringLiteral("[\u0663] x") << false;
        QTest::newRow("ten digits overflow an integer column") << "[1234567890] x" << false;
        QTest::newRow("no code") << "versamento" << false;
    }
    void paymentModeRefusal()
    {
        QFETCH(QString, comboText);
        QFETCH(bool, accepted);
        // The code is first taken out of the item, as the program does, then checked.
        const QString code = orders::paymentModeCode(comboText);
        const QString refusal = orders::paymentModeRefusal(code);
        if (accepted) {
            QCOMPARE(refusal, QString());
        } else {
            // The message quotes the code as extracted, even when it holds statement text.
            QVERIFY(refusal.startsWith(QStringLiteral("La modalità di pagamento scelta (\"") + code
                                       + QStringLiteral("\") non ha un codice numerico valido")));
        }
    }

    void paymentModeItem_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("codeBack");

        QTest::newRow("SISSI code") << "07"
                                    << "Versamento su C/C Postale"
                                    << "[07] versamento su c/c postale"
                                    << "07";
        // Code and description are both lower-cased, and the code read back from the item is the
        // lower-cased one.
        QTest::newRow("code lower-cased too") << "CP"
                                              << "CONTO POSTALE"
                                              << "[cp] conto postale"
                                              << "cp";
        // Lower-casing covers accented capitals: CITTÀ becomes città.
        QTest::newRow("accented letters") << "3"
                                          << "ACCREDITO CITTÀ"
                                          << "[3] accredito città"
                                          << "3";
        // The item always puts "] " after the code. Even with an empty description the ']' is not
        // the final character, and 9 comes back, unlike the "[12]" row of paymentModeCode.
        QTest::newRow("empty description") << "9"
                                           << ""
                                           << "[9] "
                                           << "9";
    }
    void paymentModeItem()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QString, item);
        QFETCH(QString, codeBack);
        QCOMPARE(orders::paymentModeItem(code, description), item);
        QCOMPARE(orders::paymentModeCode(item), codeBack);
    }

    void postalAccount_data()
    {
        QTest::addColumn<orders::AccountSource>("source");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<QString>("account");

        const auto field = orders::AccountSource::AccountField;
        const auto notes = orders::AccountSource::Notes;
        // A QVariant of type QString that is null, as a NULL text column gives. It differs from
        // the invalid QVariant() of the null rows.
        const QVariant nullText(QMetaType::fromType<QString>()); // a NULL text column

        // Account field: blanks and control characters are trimmed at both ends, inner blanks are
        // kept, and any non-blank text is accepted.
        QTest::newRow("C/C trimmed") << field << QVariant("  12345678 ") << false << "12345678";
        QTest::newRow("C/C control characters trimmed")
            << field << QVariant("\t001234\r\n") << false << "001234";
        QTest::newRow("C/C inner blank kept") << field << QVariant(" 12 34") << false << "12 34";
        QTest::newRow("C/C any non-blank text") << field << QVariant("abc") << false << "abc";
        // A numeric column is turned into its digits.
        QTest::newRow("C/C numeric column")
            << field << QVariant(qint64(12345678)) << false << "12345678";
        // A value that trims to nothing is faulty, as are empty, invalid and null-text values.
        QTest::newRow("C/C blank") << field << QVariant("   ") << true << "";
        QTest::newRow("C/C control characters only") << field << QVariant("\x01\t") << true << "";
        QTest::newRow("C/C empty") << field << QVariant("") << true << "";
        QTest::newRow("C/C null") << field << QVariant() << true << "";
        QTest::newRow("C/C null text") << field << nullText << true << "";

        // Notes: the account is the one run of at least four ASCII digits. Here 5 and 3 are too
        // short to count.
        QTest::newRow("NOTE account and one-digit day and month")
            << notes << QVariant("Versare su c/c 12345678 entro il 5/3") << false << "12345678";
        // Two runs of four or more digits make the account ambiguous, so the value is faulty.
        QTest::newRow("NOTE account and a four-digit year")
            << notes << QVariant("c/c 12345678 anno 2024") << true << "";
        // Runs of three digits and fewer are ignored, and four digits are enough.
        QTest::newRow("NOTE four digits is enough, three-digit runs ignored")
            << notes << QVariant("tel 123 c/c 1234 int. 12") << false << "1234";
        QTest::newRow("NOTE digits only") << notes << QVariant("12345678") << false << "12345678";
        // Leading zeros stay, and punctuation around the run does not matter.
        QTest::newRow("NOTE leading zeros kept")
            << notes << QVariant("c/c:001234567890.") << false << "001234567890";
        // The hyphen splits the digits into two runs of four, which is ambiguous.
        QTest::newRow("NOTE hyphen splits a number in two runs")
            << notes << QVariant("1234-5678") << true << "";
        QTest::newRow("NOTE letter splits a number in two runs")
            << notes << QVariant("1234a5678") << true << "";
        QTest::newRow("NOTE only a three-digit run")
            << notes << QVariant("conto 123") << true << "";
        QTest::newRow("NOTE no digits") << notes << QVariant("nessun conto") << true << "";
        // Arabic-Indic digits are not counted, so no run is found.
        QTest::newRow("NOTE non-ASCII digits are not digits")
            << notes << QVariant(QStringLiteral("c/c \u0661\u0662\u0663\u0664\u0665")) << true
            << "";
        QTest::newRow("NOTE blank") << notes << QVariant("   ") << true << "";
        QTest::newRow("NOTE empty") << notes << QVariant("") << true << "";
        QTest::newRow("NOTE null") << notes << QVariant() << true << "";
        QTest::newRow("NOTE null text") << notes << nullText << true << "";
    }
    void postalAccount()
    {
        QFETCH(orders::AccountSource, source);
        QFETCH(QVariant, value);
        QFETCH(bool, faulty);
        QFETCH(QString, account);

        const std::optional<QString> result = orders::postalAccount(source, value);
        // An empty optional marks a faulty account; otherwise the account must match.
        QCOMPARE(!result.has_value(), faulty);
        if (!faulty)
            QCOMPARE(*result, account);
    }

    void totalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");

        QTest::newRow("empty text, empty result, no message") << ""
                                                              << "" << false;
        // Italian format: points between thousands and always two decimals, so 1234,5 gives
        // 1.234,50.
        QTest::newRow("one decimal") << "1234,5"
                                     << "1.234,50" << false;
        QTest::newRow("negative whole number") << "-12"
                                               << "-12,00" << false;
        QTest::newRow("zero") << "0"
                              << "0,00" << false;
        // Negative zero loses its sign.
        QTest::newRow("negative zero") << "-0"
                                       << "0,00" << false;
        QTest::newRow("below a thousand") << "999,99"
                                          << "999,99" << false;
        QTest::newRow("exactly a thousand") << "1000"
                                            << "1.000,00" << false;
        QTest::newRow("millions") << "-1234567,8"
                                  << "-1.234.567,80" << false;
        // Points between thousands in the input are read and then written again.
        QTest::newRow("thousands marks read") << "1.234,5"
                                              << "1.234,50" << false;
        QTest::newRow("no whole part") << ",5"
                                       << "0,50" << false;
        // Rounding is half away from zero at the third decimal: 12,345 gives 12,35 and -12,345
        // gives -12,35.
        QTest::newRow("third decimal 5 rounds up") << "12,345"
                                                   << "12,35" << false;
        QTest::newRow("third decimal 4 rounds down") << "12,3449"
                                                     << "12,34" << false;
        QTest::newRow("negative rounds away from zero") << "-12,345"
                                                        << "-12,35" << false;
        // Rounding can carry into the whole part: 999,995 gives 1.000,00.
        QTest::newRow("rounding carries into thousands") << "999,995"
                                                         << "1.000,00" << false;
        QTest::newRow("half a cent") << "0,005"
                                     << "0,01" << false;
        // A negative amount that rounds to zero shows no sign.
        QTest::newRow("negative rounding to zero") << "-0,004"
                                                   << "0,00" << false;
        // 1234567890123456789 cents has 19 digits, more than a double holds exactly. The exact
        // result shows the sum is kept in integer cents.
        QTest::newRow("large amount, exact") << "12345678901234567,89"
                                             << "12.345.678.901.234.567,89" << false;

        // Each refused row gives an empty result and a message quoting the text.
        QTest::newRow("letter") << "12a"
                                << "" << true;
        QTest::newRow("two commas") << "1,2,3"
                                    << "" << true;
        // No blank is allowed, not even a leading one, and no plus sign.
        QTest::newRow("blank") << " 12"
                               << "" << true;
        QTest::newRow("plus sign") << "+12"
                                   << "" << true;
        QTest::newRow("minus inside") << "1-2"
                                      << "" << true;
        QTest::newRow("minus alone") << "-"
                                     << "" << true;
        QTest::newRow("comma alone") << ","
                                     << "" << true;
        QTest::newRow("comma without decimals") << "12,"
                                                << "" << true;
        // A point must sit between digits of the whole part. It is refused at the start, at the
        // end, doubled, or among the decimals.
        QTest::newRow("point at the start") << ".5"
                                            << "" << true;
        QTest::newRow("point at the end") << "12."
                                          << "" << true;
        QTest::newRow("two points together") << "1..234"
                                             << "" << true;
        QTest::newRow("point among the decimals") << "1,2.5"
                                                  << "" << true;
        // Twenty digits times 100 is far past the qint64 maximum of about 9.2e18 cents.
        QTest::newRow("beyond 64-bit cents") << "99999999999999999999"
                                             << "" << true;
    }
    void totalText()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(bool, refused);

        QString error;
        QCOMPARE(orders::totalText(text, &error), result);
        QCOMPARE(error, refused ? QStringLiteral("Il valore indicato ") + text +
                                      QStringLiteral(" non è valido!")
                                : QString());
        // The overload without an error pointer gives the same result.
        QCOMPARE(orders::totalText(text), result);
    }

    // Totals are summed in cents; formatCents writes them and centsToCommaText hands them to the
    // total format, which must then write the same.
    void cents_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("commaText");

        QTest::newRow("ordinary") << qint64(123450) << "1.234,50"
                                  << "1234,50";
        QTest::newRow("zero") << qint64(0) << "0,00"
                              << "0,00";
        QTest::newRow("five cents") << qint64(5) << "0,05"
                                    << "0,05";
        QTest::newRow("minus five cents") << qint64(-5) << "-0,05"
                                          << "-0,05";
        QTest::newRow("negative whole") << qint64(-1200) << "-12,00"
                                        << "-12,00";
        QTest::newRow("below a thousand") << qint64(99999) << "999,99"
                                          << "999,99";
        QTest::newRow("a thousand") << qint64(100000) << "1.000,00"
                                    << "1000,00";
        QTest::newRow("negative thousands") << qint64(-100000) << "-1.000,00"
                                            << "-1000,00";
        QTest::newRow("billions") << qint64(123456789012) << "1.234.567.890,12"
                                  << "1234567890,12";
        // The largest qint64 is written in full, down to its last two digits as cents.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << "92.233.720.368.547.758,07"
                                 << "92233720368547758,07";
        // The smallest qint64, whose magnitude is one more than the largest positive value a
        // qint64 can hold.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << "-92.233.720.368.547.758,08"
                                  << "-92233720368547758,08";
    }
    void cents()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, formatted);
        QFETCH(QString, commaText);
        // formatCents is the display form. centsToCommaText has no thousands points and is what
        // totalText reads.
        QCOMPARE(orders::formatCents(cents), formatted);
        QCOMPARE(orders::centsToCommaText(cents), commaText);
        QString error;
        // Round trip: 100000 cents gives "1000,00", and totalText turns that into "1.000,00", the
        // same as formatCents.
        QCOMPARE(orders::totalText(commaText, &error), formatted);
        QVERIFY(error.isEmpty());
    }

    // The check of loaded orders: amounts less a deduction keep their extra decimals until the
    // total, which is rounded once; faulty accounts are listed in row order.
    void checkOfLoadedOrders()
    {
        data::Dataset rows;
        // Amounts are decimal texts with a point, as the statements return after subtracting a
        // deduction.
        rows.setRows({QStringLiteral("NumeroMandato"), QStringLiteral("ImportoPagato"),
                      QStringLiteral("ContoCorrente")},
                     {{7, QStringLiteral("1.005"), QStringLiteral("12345678")},
                      {8, QStringLiteral("1.005"), QVariant()},
                      {9, QVariant(), QStringLiteral("   ")},
                      {10, QStringLiteral(""), QStringLiteral("87654321")}});
        const orders::OrdersCheck check =
            orders::checkOrders(rows, orders::AccountSource::AccountField);
        // Rows 1 and 2 sum to 2.010, which rounds to 201 cents. Rounding each amount first would
        // give 1.01 twice, 202. The null and empty amounts add nothing.
        QCOMPARE(check.totalCents, qint64(201)); // 2.010, not 1.01 + 1.01
        // Zero-based row indexes: row 1 has a null account and row 2 a blank one.
        QCOMPARE(check.faultyRows, QList<int>({1, 2}));
        // The same faulty rows named by their order numbers, in row order.
        QCOMPARE(check.faultyNumbers, QStringList({"8", "9"}));

        rows.setRows({QStringLiteral("NumeroMandato"), QStringLiteral("ImportoPagato"),
                      QStringLiteral("ContoCorrente")},
                     {{1, QStringLiteral("-0.005"), QStringLiteral("1")},
                      {2, QStringLiteral("-0.0049"), QStringLiteral("1")}});
        QCOMPARE(orders::checkOrders(rows, orders::AccountSource::AccountField).totalCents,
                 qint64(-1)); // -0.0099 rounds half away from zero to -0.01
    }

    // --- Exclusion and cumulation ---------------------------------------------------------

    void wholeOrderNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("number"); // "-" for none
        QTest::newRow("integer column") << QVariant(qint64(21)) << "21";
        QTest::newRow("int") << QVariant(7) << "7";
        // An integral double is accepted and written without decimals.
        QTest::newRow("integral decimal") << QVariant(12.0) << "12";
        // Text is trimmed and loses its leading zeros.
        QTest::newRow("digits with blanks and leading zeros") << QVariant(" 0015 ") << "15";
        QTest::newRow("fraction") << QVariant(12.5) << "-";
        QTest::newRow("null") << QVariant() << "-";
        QTest::newRow("blank") << QVariant("  ") << "-";
        QTest::newRow("letters") << QVariant("12a") << "-";
        QTest::newRow("statement text") << QVariant("1) OR (1=1") << "-";
        QTest::newRow("sign") << QVariant("-3") << "-";
        // Refused although 1234567890123456789 is below the qint64 maximum, so the digit limit is
        // stricter than the type's range.
        QTest::newRow("too many digits") << QVariant("1234567890123456789") << "-";
    }
    void wholeOrderNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, number);
        const std::optional<QString> got = orders::wholeOrderNumber(value);
        // "-" stands for an empty optional.
        QCOMPARE(got.value_or(QStringLiteral("-")), number);
    }

    void confirmExclusion_data()
    {
        QTest::addColumn<QVariantList>("numbers");
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<QString>("refusal");
        const QVariantList five{21, 22, 23, 24, 25};
        // A marked row is left out. The kept numbers are those of unmarked rows, in row order.
        QTest::newRow("two left out, three kept in row order")
            << five << QList<bool>{false, true, false, true, false}
            << QStringList{"21", "23", "25"} << QString();
        QTest::newRow("every order left out")
            << five << QList<bool>{true, true, true, true, true} << QStringList()
            << QStringLiteral("ERRORE, tutti i mandati risultano esclusi!");
        QTest::newRow("none left out")
            << five << QList<bool>{false, false, false, false, false} << QStringList()
            << QStringLiteral("Nessun mandato da escludere selezionato!");
        // The kept row at index 1 has no whole number, and the message counts rows from 1, so it
        // names row 2.
        QTest::newRow("a kept order without a whole number cannot be named")
            << QVariantList{21, QStringLiteral("22) OR (1=1"), 23}
            << QList<bool>{true, false, false} << QStringList()
            << QStringLiteral("Il mandato della riga 2 non ha un numero intero: esclusione non "
                              "effettuabile!");
        // A left-out row is never named in a statement, so its null number is allowed.
        QTest::newRow("a left-out order needs no number")
            << QVariantList{QVariant(), 22} << QList<bool>{true, false} << QStringList{"22"}
            << QString();
    }
    void confirmExclusion()
    {
        QFETCH(QVariantList, numbers);
        QFETCH(QList<bool>, marks);
        QFETCH(QStringList, keep);
        QFETCH(QString, refusal);
        QList<orders::OrderMark> rows;
        for (int i = 0; i < numbers.size(); ++i) {
            orders::OrderMark row;
            row.number = numbers[i];
            row.marked = marks[i];
            rows << row;
        }
        const orders::ExclusionOutcome out = orders::confirmExclusion(rows);
        QCOMPARE(out.keep, keep);
        QCOMPARE(out.refusal, refusal);
    }

    void cumulate_data()
    {
        // Rows: number, account field, notes, creditor, cents (-1: null) or a decimal text,
        // marked.
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("creditor");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("notCumulated");
        // Packs one order in the order cumulate() unpacks it: number, account, notes, creditor,
        // amount, marked.
        const auto row = [](QVariant n, QVariant account, QVariant notes, QString creditor,
                            QVariant amount, bool marked) {
            return QVariant(QVariantList{n, account, notes, creditor, amount, marked});
        };
        const QVariantList list3{
            row(21, "12345678", "Refezione", "Comune", 12000, true),
            row(22, " 12345678 ", QVariant(), "Comune", 3550, true),
            row(23, "12345678", QVariant(), "Comune bis", 45, true),
            row(24, "12345678", QVariant(), "Comune", 0, false),
            row(25, "33445566", QVariant(), "Coop", 98000, false)};
        // Only the ticked rows 21 to 23 are summed: 12000 + 3550 + 45 = 15595 cents, 155,95. The
        // trimmed account of row 22 matches. The creditor is the last ticked row's, and 24 and 25
        // are not cumulated.
        QTest::newRow("three orders into one account, in row order")
            << list3 << false << QString() << "12345678" << "Comune bis" << "155,95"
            << QStringList{"21", "22", "23"} << QStringList{"24", "25"};
        // Two orders of 10,00 less a deduction of 0,005: 19,99 together, not 10,00 twice.
        QTest::newRow("amounts past the cent summed before rounding")
            << QVariantList{row(21, "12345678", QVariant(), "A", "9.995", true),
                            row(22, "12345678", QVariant(), "A", "9.995", true)}
            << false << QString() << "12345678" << "A" << "19,99"
            << QStringList{"21", "22"} << QStringList();
        // With the notes as source, the account comes from each note and row 2's account field is
        // ignored. 88000 + 12000 = 100000 cents, given as "1000" without zero decimals.
        QTest::newRow("accounts from the payment notes")
            << QVariantList{row(1, QVariant(), "c/c 87654321 saldo", "Viaggi", 88000, true),
                            row(2, "11111111", "versamento su 87654321", "Viaggi", 12000, true)}
            << true << QString() << "87654321" << "Viaggi" << "1000"
            << QStringList{"1", "2"} << QStringList();
        // The blank account of row 2 does not break the match; the first account stays. The
        // creditor is B, and 1000 + 1050 = 2050 cents gives "20,5".
        QTest::newRow("an order without an account keeps the one before")
            << QVariantList{row(1, "12345678", QVariant(), "A", 1000, true),
                            row(2, "   ", QVariant(), "B", 1050, true)}
            << false << QString() << "12345678" << "B" << "20,5"
            << QStringList{"1", "2"} << QStringList();
        // Refused for a single ticked order, but the outcome still carries its account, creditor
        // and amount.
        QTest::newRow("one order only")
            << QVariantList{row(21, "12345678", QVariant(), "A", 12000, true),
                            row(22, "12345678", QVariant(), "A", 3550, false)}
            << false
            << QStringLiteral("Per effettuare un cumulo bisogna selezionare almeno due mandati!")
            << "12345678" << "A" << "120" << QStringList{"21"} << QStringList{"22"};
        // Refused, with account and creditor taken from the last ticked row and the amounts summed
        // to 1100.
        QTest::newRow("different accounts")
            << QVariantList{row(21, "12345678", QVariant(), "A", 12000, true),
                            row(25, "33445566", QVariant(), "B", 98000, true)}
            << false
            << QStringLiteral("I conti correnti selezionati non sono tutti uguali... Cumulo non "
                              "effettuabile!!!")
            << "33445566" << "B" << "1100" << QStringList{"21", "25"} << QStringList();
        // 0 plus a null amount sums to zero. That is refused as if nothing were ticked, although
        // two rows are.
        QTest::newRow("a sum of zero, with several orders")
            << QVariantList{row(24, "12345678", QVariant(), "A", 0, true),
                            row(26, "12345678", QVariant(), "A", -1, true)}
            << false << QStringLiteral("Nessun mandato selezionato!") << "12345678"
            << "A" << "" << QStringList{"24", "26"} << QStringList();
        // No ticked row leaves account, creditor and amount empty, and every row goes to
        // notCumulated.
        QTest::newRow("nothing ticked")
            << QVariantList{row(24, "12345678", QVariant(), "A", 500, false)} << false
            << QStringLiteral("Nessun mandato selezionato!") << "" << "" << ""
            << QStringList() << QStringList{"24"};
        // -105 and -150 cents sum to -255, shown as -2,55 in the message, and no amount is given.
        QTest::newRow("a negative sum (deduction larger than the amounts) is refused")
            << QVariantList{row(23, "12345678", QVariant(), "A", 45 - 150, true),
                            row(24, "12345678", QVariant(), "A", -150, true)}
            << false
            << QStringLiteral("Il totale dei mandati selezionati è negativo (-2,55): la somma "
                              "sottratta supera gli importi e nessun bollettino può riportarlo. "
                              "Cumulo non effettuabile!!!")
            << "12345678" << "A" << "" << QStringList{"23", "24"} << QStringList();
        // The unticked row 3 cannot be kept because "x3" is not a whole number. Its row is counted
        // from 1 in the message.
        QTest::newRow("an unticked order without a whole number cannot be kept")
            << QVariantList{row(1, "12345678", QVariant(), "A", 100, true),
                            row(2, "12345678", QVariant(), "A", 100, true),
                            row("x3", "12345678", QVariant(), "A", 100, false)}
            << false
            << QStringLiteral("Il mandato della riga 3 non ha un numero intero: cumulo non "
                              "effettuabile!!!")
            << "" << "" << "" << QStringList{"1", "2"} << QStringList();
        // 40, 40 and 30 million: the boxes of a slip hold at most 99999999,99.
        QTest::newRow("a total too large for the slip is refused as the print refuses it")
            << QVariantList{row(1, "12345678", QVariant(), "A", Q_INT64_C(4000000000), true),
                            row(2, "12345678", QVariant(), "A", Q_INT64_C(4000000000), true),
                            row(3, "12345678", QVariant(), "A", Q_INT64_C(3000000000), true)}
            << false
            << QStringLiteral("L'importo 110000000 non entra nelle caselle del bollettino: "
                              "l'importo più alto che si può stampare è 99999999,99.")
            << "12345678" << "A" << "110000000" << QStringList{"1", "2", "3"} << QStringList();
        // 5000000000 + 4999999999 = 9999999999 cents, exactly 99999999,99, the most a slip's boxes
        // hold.
        QTest::newRow("the largest total the slip holds is confirmed")
            << QVariantList{row(1, "12345678", QVariant(), "A", Q_INT64_C(5000000000), true),
                            row(2, "12345678", QVariant(), "A", Q_INT64_C(4999999999), true)}
            << false << QString() << "12345678" << "A" << "99999999,99"
            << QStringList{"1", "2"} << QStringList();
    }
    void cumulate()
    {
        QFETCH(QVariantList, rows);
        QFETCH(bool, notes);
        QFETCH(QString, refusal);
        QFETCH(QString, account);
        QFETCH(QString, creditor);
        QFETCH(QString, amount);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, notCumulated);
        QList<orders::OrderMark> marks;
        for (const QVariant &r : rows) {
            const QVariantList v = r.toList();
            orders::OrderMark m;
            m.number = v[0];
            m.account = v[1];
            m.notes = v[2];
            m.creditor = v[3].toString();
            // Text amounts go through variantToUnits like a statement's decimals. An integer of -1
            // leaves the amount null. Other integers are cents, multiplied by 100 into units.
            if (v[4].typeId() == QMetaType::QString)
                m.units = data::variantToUnits(v[4], orders::kAmountDecimals);
            else if (v[4].toLongLong() != -1)
                m.units = v[4].toLongLong() * 100;
            m.marked = v[5].toBool();
            marks << m;
        }
        const orders::CumulationOutcome out = orders::cumulate(
            marks, notes ? orders::AccountSource::Notes : orders::AccountSource::AccountField);
        QCOMPARE(out.refusal, refusal);
        // After a refusal that names a row, the other fields are not compared. notCumulated is
        // compared for every row.
        if (out.refusal.isEmpty() || !out.refusal.startsWith(QStringLiteral("Il mandato della"))) {
            QCOMPARE(out.account, account);
            QCOMPARE(out.creditor, creditor);
            QCOMPARE(out.amount, amount);
            QCOMPARE(out.numbers, numbers);
        }
        QCOMPARE(out.notCumulated, notCumulated);
    }

    // The orders a reload asks for after cumulated slips were printed: the list's orders less
    // every order paid with one, none when all were, the whole list when none was printed.
    void shownOrders_data()
    {
        QTest::addColumn<QVariantList>("whole");
        // Each print: the order numbers shown then, and memo_nocum.
        QTest::addColumn<CumulatedPrints>("prints");
        QTest::addColumn<QStringList>("restriction");
        QTest::addColumn<bool>("nothingLeft");
        using Prints = CumulatedPrints;
        // The orders of list 43 as first read.
        const QVariantList list43{306, 307, 308, 309};
        QTest::newRow("nothing printed: the whole list") << list43 << Prints() << QStringList() << false;
        // One slip printed with 308 and 309 not cumulated: the reload asks for just those.
        QTest::newRow("one slip: the rest")
            << list43 << Prints{{list43, {"308", "309"}}} << QStringList{"308", "309"} << false;
        // The second slip cumulates both orders left, so none remain.
        QTest::newRow("a second slip takes every order left: none")
            << list43
            << Prints{{list43, {"308", "309"}}, {QVariantList{308, 309}, QStringList()}}
            << QStringList() << true;
        QTest::newRow("one slip of every order: none")
            << list43 << Prints{{list43, QStringList()}} << QStringList() << true;
        // Under a confirmed exclusion the grid showed only the kept orders (306-308): 309 was
        // left out, not paid, and comes back.
        QTest::newRow("a slip printed under an exclusion pays only what it took")
            << list43 << Prints{{QVariantList{306, 307, 308}, {"308"}}}
            << QStringList{"308", "309"} << false;
        // Numbers match across types and blanks: " 13" and "13 " are the same order, and so are 14
        // and " 14".
        QTest::newRow("numbers as texts and with blanks are one order")
            << QVariantList{"12", " 13", 14} << Prints{{QVariantList{"12", "13 ", 14}, {" 14"}}}
            << QStringList{"14"} << false;
        // An order without a whole number cannot be named in a statement.
        QTest::newRow("an order without a number is never kept")
            << QVariantList{1, QVariant(), 3} << Prints{{QVariantList{1, QVariant(), 3}, {"3"}}}
            << QStringList{"3"} << false;
    }
    void shownOrders()
    {
        QFETCH(QVariantList, whole);
        QFETCH(CumulatedPrints, prints);
        QFETCH(QStringList, restriction);
        QFETCH(bool, nothingLeft);
        orders::ShownOrders shown;
        orders::SissiList list;
        // Only the list number is set; it must survive the prints and reloads.
        list.numero = 43;
        // Choosing a list starts its history afresh. A list must be chosen before loaded() and
        // cumulatedSlipPrinted() mean anything.
        shown.chooseSissi(list);
        QVERIFY(shown.chosen());
        // The first reading after choosing is the whole list, against which every print is
        // subtracted.
        shown.loaded(whole);
        for (const auto &[rows, notCumulated] : prints) {
            // Each print records the rows shown then and its not-cumulated numbers, followed by
            // the reload the program does.
            shown.cumulatedSlipPrinted(rows, notCumulated);
            // A reload reads the list again: its first reading stays the whole list.
            shown.loaded(rows);
        }
        QCOMPARE(shown.restriction(), restriction);
        QCOMPARE(shown.nothingLeft(), nothingLeft);
        QCOMPARE(shown.sissiList().numero, qint64(43));
        // Choosing the list again shows all of it.
        shown.chooseSissi(list);
        shown.loaded(whole);
        QCOMPARE(shown.restriction(), QStringList());
        QVERIFY(!shown.nothingLeft());
    }

    void cumulatedSlipTexts()
    {
        // The numbers follow "Mandati:" joined by " - ", in brackets after the reason.
        QCOMPARE(orders::cumulatedReason(QStringLiteral("Mensa febbraio"), {"21", "22", "23"}),
                 QStringLiteral("Mensa febbraio (Mandati:21 - 22 - 23)"));
        // The lines of the message are separated by \r.
        QCOMPARE(orders::cumulationDoneMessage(QStringLiteral("155,95")),
                 QStringLiteral("Cumulo effettuato correttamente!\rTOTALE CUMULO  === 155,95 "
                                "===\r\rCLICCARE SU OK E POI STAMPARE IL BOLLETTINO!"));
        // The short form drops zero decimals and a trailing zero: 15550 gives 155,5, 15000 gives
        // 150, and 10 gives 0,1. 5 keeps 0,05.
        const QList<QPair<qint64, QString>> amounts{
            {15595, "155,95"}, {15550, "155,5"}, {15000, "150"}, {5, "0,05"},
            {100000000, "1000000"}, {10, "0,1"}};
        for (const auto &[cents, text] : amounts)
            QCOMPARE(orders::centsToShortCommaText(cents), text);
    }
};

// A main with a QCoreApplication and no GUI. The moc include is needed because Q_OBJECT sits in a
// .cpp file.
QTEST_GUILESS_MAIN(TestOrderRules)
#include "tst_orderrules.moc"
