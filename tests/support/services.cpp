/*
 * Drives the PostgreSQL server that the test scripts started, using settings read from the
 * environment. controlPostgres rebuilds a pg_ctl command from the server's saved command line to
 * stop, start or restart it. PostgresLock holds a table lock through a psql session that stays
 * open between hold and release; its destructor calls release, which commits and quits. When the
 * tests run as root, both pg_ctl and psql are launched through runuser as the postgres user.
 */
#include "tests/support/services.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include "tests/support/files.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString serviceSetting(const char *variable)
{
    return qEnvironmentVariable(variable);
}

bool controlPostgres(const QString &action, QString *error)
{
    const QString log = serviceSetting("CORVALLO_TEST_PG_LOG");
    // Both a missing setting and a failure below report through *error, so callers must pass a
    // non-null pointer.
    if (log.isEmpty()) {
        *error = QStringLiteral("CORVALLO_TEST_PG_LOG is not set: run the tests through scripts/test");
        return false;
    }
    // The data folder is taken to be a folder named data beside the log file.
    const QString dataDir = QFileInfo(log).absolutePath() + QStringLiteral("/data");
    // postmaster.opts holds the server's command line and outlives a stop:
    // /usr/lib/postgresql/15/bin/postgres "-D" "<dir>" "-p" "<port>" ...
    const QString opts =
        QString::fromUtf8(readAll(dataDir + QStringLiteral("/postmaster.opts"))).trimmed();
    // The first blank ends the path of the server binary. No blank, or a blank at the very start,
    // means the file was missing or empty.
    const qsizetype blank = opts.indexOf(QLatin1Char(' '));
    if (blank <= 0) {
        *error = QStringLiteral("no server command line in ") + dataDir;
        return false;
    }
    // pg_ctl is looked for in the same folder as the server binary.
    const QString pgCtl = QFileInfo(opts.left(blank)).absolutePath() + QStringLiteral("/pg_ctl");
    QStringList tokens;
    // Each double-quoted argument after the binary becomes one token; for example, "-D" "/x/data"
    // "-p" "5433" gives -D, /x/data, -p, 5433.
    for (const QRegularExpressionMatch &m :
         QRegularExpression(QStringLiteral("\"([^\"]*)\"")).globalMatch(opts.mid(blank)))
        tokens << m.captured(1);
    QString options;
    // The -D pair is skipped because pg_ctl is given the data folder itself. The other tokens are
    // single-quoted for -o, so the example above becomes " '-p' '5433'".
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i) == QLatin1String("-D")) {
            ++i;
            continue;
        }
        options += QStringLiteral(" '") + tokens.at(i) + QLatin1Char('\'');
    }

    QStringList args{QStringLiteral("-D"), dataDir, QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("60")};
    // stop takes only the fast shutdown mode, and start takes the log and the saved options.
    // restart takes the log and fast mode but not the options, since pg_ctl restart reuses the
    // server's previous ones.
    if (action != QLatin1String("stop"))
        args << QStringLiteral("-l") << log;
    if (action != QLatin1String("start"))
        args << QStringLiteral("-m") << QStringLiteral("fast");
    if (action == QLatin1String("start"))
        args << QStringLiteral("-o") << options.trimmed();
    args << action;

    QProcess pg;
    pg.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    if (::geteuid() == 0) {
        // The server refuses to run as root: it runs as its own user.
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           pgCtl} + args;
        pg.start(QStringLiteral("runuser"), args);
    } else
#endif
    {
        pg.start(pgCtl, args);
    }
    // Waits up to 90 s, longer than pg_ctl's own -t 60 limit, so pg_ctl can report its own
    // timeout. A crash or a non-zero exit returns the merged output as the reason.
    if (!pg.waitForFinished(90000) || pg.exitStatus() != QProcess::NormalExit
        || pg.exitCode() != 0) {
        *error = QStringLiteral("pg_ctl %1 failed: ").arg(action) + QString::fromLocal8Bit(pg.readAll());
        return false;
    }
    return true;
}

PostgresLock::~PostgresLock()
{
    release();
}

bool PostgresLock::hold(const QString &database, const QString &table, QString *error)
{
    const QString log = serviceSetting("CORVALLO_TEST_PG_LOG");
    const QString port = serviceSetting("CORVALLO_TEST_PG_PORT");
    if (log.isEmpty() || port.isEmpty()) {
        *error = QStringLiteral("CORVALLO_TEST_PG_LOG or CORVALLO_TEST_PG_PORT is not set: run "
                                "the tests through scripts/test");
        return false;
    }
    // The server's socket folder lies beside its log (scripts/lib/services.sh).
    QString program = QStringLiteral("psql");
    // -X skips the user's psqlrc and -q quiets notices. ON_ERROR_STOP=1 makes a failed LOCK end
    // the session, so the marker below never comes.
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                     QFileInfo(log).absolutePath() + QStringLiteral("/sock"), QStringLiteral("-p"),
                     port, QStringLiteral("-d"), database};
#ifdef Q_OS_UNIX
    if (::geteuid() == 0) {
        // The server's own superuser is its system user's.
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           program} + args;
        program = QStringLiteral("runuser");
    }
#endif
    m_psql.setProcessChannelMode(QProcess::MergedChannels);
    m_psql.start(program, args);
    // Only the start is waited for; whether the connection and the lock succeed is known only from
    // the marker.
    if (!m_psql.waitForStarted(30000)) {
        *error = QStringLiteral("psql did not start: ") + m_psql.errorString();
        return false;
    }
    // The transaction is left open, so the lock lasts until release sends COMMIT. \warn prints its
    // word only after the LOCK has succeeded, and merged channels make it readable here.
    m_psql.write(QStringLiteral("BEGIN;\nLOCK TABLE %1 IN ACCESS EXCLUSIVE MODE;\n\\warn locked\n")
                     .arg(table)
                     .toUtf8());
    QByteArray said;
    // Reads until the marker appears. Thirty seconds of silence, or psql ending, fails with
    // whatever psql had said by then.
    while (!said.contains("locked")) {
        if (!m_psql.waitForReadyRead(30000)) {
            *error = QStringLiteral("psql did not lock %1: %2")
                         .arg(table, QString::fromLocal8Bit(said));
            return false;
        }
        said += m_psql.readAll();
    }
    return true;
}

void PostgresLock::release()
{
    // Nothing to commit if psql was never started or has already ended. This makes a second
    // release, or the destructor after release, do nothing.
    if (m_psql.state() == QProcess::NotRunning)
        return;
    m_psql.write("COMMIT;\n\\q\n");
    // Closing the write channel gives psql end of input, so it also exits if it never reaches the
    // \q line.
    m_psql.closeWriteChannel();
    m_psql.waitForFinished(30000);
}
