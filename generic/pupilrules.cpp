/*
 * Builds the SQL text sent to the SISSI and ARGO pupil registers: the whole register in name
 * order, the same register narrowed by a caller's clause, the OR clause of ticked pupil keys, and
 * the ARGO connection string. The ticked statements end their fixed part with a condition, so the
 * lines from pupilClause, which begin with "AND (", attach to it directly. Nothing is run here;
 * each function only returns text.
 */
#include "generic/pupilrules.h"

#include "orders/marks.h"

namespace generic {

QString sissiRegisterStatement()
{
    return QStringLiteral(
        "select fs_alu_cogn||' '||fs_alu_nome as Nominativo, tb_usr_comuni.fs_comuni_desc as "
        "Localita, fs_alu_indi as Indirizzo, tb_usr_comuni.fs_comuni_cap as Cap, fs_alu_id as ID "
        "FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON fs_alu_com_id=fs_comuni_id ORDER BY "
        "nominativo");
}

QString argoRegisterStatement()
{
    return QStringLiteral(
        "select cognome||' '||nome as Nominativo, comuni.comune as Localita, via as Indirizzo, "
        "comuni.Cap, matricola as ID FROM alu_alunni, comuni WHERE comune_residenza=cod_comune "
        "ORDER BY nominativo");
}

QString sissiTickedStatement(const QString &clause)
{
    // "WHERE 1=1" gives an AND clause something to follow; an empty clause leaves a complete
    // statement.
    return QStringLiteral(
               "select fs_alu_cogn||' '||fs_alu_nome as Nominativo, fs_alu_indi as Indirizzo, "
               "tb_usr_comuni.fs_comuni_cap as Cap, tb_usr_comuni.fs_comuni_desc as Localita, "
               "fs_alu_id as ID FROM tb_alu_alunni LEFT JOIN tb_usr_comuni ON "
               "fs_alu_com_id=fs_comuni_id WHERE 1=1 ")
           + clause + QStringLiteral(" ORDER BY nominativo");
}

QString argoTickedStatement(const QString &clause)
{
    return QStringLiteral(
               "select cognome||' '||nome as Nominativo, comuni.comune as Localita, via as "
               "Indirizzo, comuni.Cap, matricola as ID FROM alu_alunni, comuni WHERE "
               "comune_residenza=cod_comune ")
           + clause + QStringLiteral(" ORDER BY nominativo");
}

PupilClause pupilClause(const QStringList &keys, bool argo, const QStringList &pupilNames)
{
    PupilClause out;
    QStringList terms;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // ARGO's key is quoted as it stands; a number is a number with blanks around it too.
        const QString key = argo ? keys[i] : keys[i].trimmed();
        // Blank keys are skipped in both modes; for ARGO only the test is trimmed, and the quoted
        // key keeps its blanks.
        if (key.trimmed().isEmpty())
            continue;
        if (argo) {
            // Each quote is doubled inside the literal: D'A12 gives "(matricola='D''A12')".
            terms << QStringLiteral("(matricola='") + QString(key).replace(u'\'', QStringLiteral("''"))
                         + QStringLiteral("')");
        }
        else if (const std::optional<QString> digits = orders::numberDigits(key)) {
            // Digits only, spliced as they stand: "0015" stays "0015".
            terms << QStringLiteral("(fs_alu_id=") + *digits + QLatin1Char(')');
        }
        else {
            // The name is empty when pupilNames is shorter than keys.
            const QString name = i < pupilNames.size() ? pupilNames[i] : QString();
            out.refusal = QStringLiteral("L'alunno %1 ha un codice non numerico (\"%2\"): gli "
                                         "alunni non sono stati richiesti.")
                              .arg(name, key);
            // A single refused key ends the whole clause with no lines, even when earlier keys had
            // already made terms.
            return out;
        }
    }
    // No usable key gives neither lines nor a refusal, so the caller sees an empty result.
    if (terms.isEmpty())
        return out;
    out.lines << QStringLiteral("AND (");
    // The last term closes the parenthesis: terms "(fs_alu_id=15)" and "(fs_alu_id=7)" give "AND
    // (", "(fs_alu_id=15) OR " and "(fs_alu_id=7)) ".
    for (qsizetype i = 0; i < terms.size(); ++i)
        out.lines << terms[i] + (i + 1 < terms.size() ? QStringLiteral(" OR ") : QStringLiteral(") "));
    return out;
}

QString argoPupilConnectionString(const QString &user, const QString &password)
{
    // User and password are appended exactly as given, with no quoting.
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Data Source=Alunni; ")
           + QStringLiteral("USER ID=") + user + QStringLiteral("; PASSWORD=") + password;
}

} // namespace generic
