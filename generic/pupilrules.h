#pragma once

#include <QString>
#include <QStringList>

// What is sent to the accounting products for the pupil slips: the statements of the register,
// the clause of the ticked pupils and the ARGO pupil connection. No widgets and no database here.
namespace generic {

// The whole register, in name order.
QString sissiRegisterStatement();
QString argoRegisterStatement();

// The register narrowed by a clause (the text of memo_sql_alu1), in name order.
QString sissiTickedStatement(const QString &clause);
QString argoTickedStatement(const QString &clause);

struct PupilClause
{
    QStringList lines; // memo_sql_alu1: "AND (", then one line per pupil
    QString refusal;   // the warning when a key cannot be sent; then no lines
};

// The clause lines of the ticked pupils' keys (memo_sql_alu2, in row order; blank lines skipped).
// SISSI/AXIOS compares its numeric key unquoted: a key of ASCII digits only (blanks around it
// dropped, at most 18 digits) is spliced as it stands, leading zeros included; anything else is
// refused (pupilName names the pupil of each key, for the message). ARGO's key is quoted, with any quote
// inside it doubled, so a key such as D'A12 selects that pupil. No key gives no lines.
PupilClause pupilClause(const QStringList &keys, bool argo,
                        const QStringList &pupilNames = QStringList());

// "Provider=MSDASQL.1;Persist Security Info=True;Data Source=Alunni; USER ID=" + user +
// "; PASSWORD=" + password.
QString argoPupilConnectionString(const QString &user, const QString &password);

} // namespace generic
