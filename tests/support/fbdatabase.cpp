/*
 * Builds and fills local Firebird databases for tests by writing an SQL script to a temporary file
 * and running it through the isql-fb command-line tool. createLocalDatabase creates the database,
 * pulls in the ente definition from the source tree and inserts the caller's rows, all in one
 * script. runIsql connects to an existing database and appends the caller's SQL. Both go through
 * runScript, which reports success only on a normal exit with code 0 within a minute, and through
 * quoted, which turns any path into an SQL string literal.
 */
#include "tests/support/fbdatabase.h"

#include "data/connection.h"

#include <QProcess>
#include <QTemporaryFile>

namespace {

QString runScript(const QString &script, bool *ok)
{
    // isql-fb inherits the lock folder the program itself would use.
    data::prepareEmbeddedFirebird();
    QTemporaryFile file;
    file.open();
    file.write(script.toUtf8());
    // The flush matters because isql-fb is a separate process and must read the whole script; the
    // temporary file is removed only when runScript returns, after isql-fb has finished or timed
    // out.
    file.flush();
    QProcess isql;
    // Merged channels put isql-fb's error messages into the same text as its normal output, so the
    // caller gets both.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                QStringLiteral("quillmoss"), QStringLiteral("-b"), QStringLiteral("-i"),
                file.fileName()});
    // A run longer than 60 seconds counts as failed, and the partial output is returned with a
    // prefix that says so.
    const bool finished = isql.waitForFinished(60000);
    const QString output = QString::fromUtf8(isql.readAll());
    if (ok)
        *ok = finished && isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
    return finished ? output : QStringLiteral("isql-fb did not finish: ") + output;
}

// Doubles every single quote and wraps the text in single quotes, e.g. a'b becomes 'a''b'.
QString quoted(const QString &text)
{
    // The copy is needed because replace changes the string in place and text is const.
    QString copy = text;
    return QLatin1Char('\'') + copy.replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

} // namespace

QString createLocalDatabase(const QString &target, const QList<EnteRow> &rows)
{
    QString script = QStringLiteral("CREATE DATABASE %1 USER 'SYSDBA' PASSWORD 'quillmoss' "
                                    "DEFAULT CHARACTER SET UTF8;\n"
                                    "INPUT %2;\n")
                         .arg(quoted(target), quoted(QStringLiteral(CORVALLO_SOURCE_DIR)
                                                     + QStringLiteral("/db/ente.sql")));
    // Column lists and values are pasted in unchanged, so each row must already be valid SQL.
    for (const EnteRow &row : rows)
        script += QStringLiteral("INSERT INTO ente (%1) VALUES (%2);\n").arg(row.columns, row.values);
    script += QStringLiteral("COMMIT;\n");
    bool ok = false;
    const QString output = runScript(script, &ok);
    // A failure with no output still returns a non-empty text, so an empty result always means
    // success.
    return ok ? QString() : (output.isEmpty() ? QStringLiteral("isql-fb failed") : output);
}

QString runIsql(const QString &target, const QString &sql, bool *ok)
{
    // SET NAMES comes before CONNECT so that the session uses UTF8.
    return runScript(QStringLiteral("SET NAMES UTF8;\nCONNECT %1 USER 'SYSDBA' PASSWORD 'quillmoss';\n").arg(quoted(target))
                         + sql,
                     ok);
}
