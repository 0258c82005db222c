#pragma once

#include <QProcess>
#include <QString>

// The services that scripts/test starts for a test run, read from its environment. A test that
// needs one calls this first; it fails the test with a pointer to scripts/test when the
// variable is missing, rather than passing without checking anything.
QString serviceSetting(const char *variable);

// Fails the current test (and returns from it) when a service setting is missing.
#define REQUIRE_SERVICE(var, name)                                                                 \
    const QString var = serviceSetting(name);                                                      \
    if (var.isEmpty())                                                                             \
        QFAIL(qPrintable(QStringLiteral("%1 is not set: run the tests through scripts/test "      \
                                        "(or eval \"$(scripts/services start)\")")                 \
                             .arg(QLatin1String(name))));

// Stops, starts or restarts ("stop", "start", "restart") the PostgreSQL server of the test
// services: pg_ctl on its data folder, as the server's user, started again with the options it
// was first started with, on the same port and log. False with the reason in *error.
bool controlPostgres(const QString &action, QString *error);

// A session of the PostgreSQL server's own superuser (psql, as the server's user) that holds a
// table locked against every other session, reads included, until release() or its end: a read
// of that table waits meanwhile.
class PostgresLock
{
public:
    ~PostgresLock();
    // Locks the table ("schema.table") of the database; false with the reason in *error.
    bool hold(const QString &database, const QString &table, QString *error);
    void release();

private:
    QProcess m_psql;
};
