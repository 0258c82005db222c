#pragma once

#include <QString>

namespace data {

// What an accounting connection string says, e.g.
// "Provider=MSDASQL.1; Persist Security Info=True; Data Source=SISSI; Mode=Read; USER ID=u; PASSWORD=p".
// Keys are matched without regard to case and surrounding blanks; keys other than these are
// ignored. PASSWORD, when it is the last key, runs to the end of the string, so a password
// holding ';' survives; a value may also be quoted with "..." or '...'.
struct OdbcConnectionString
{
    QString dataSource;
    QString user;
    QString password;
    bool readOnly = false; // "Mode=Read"
};

OdbcConnectionString parseOdbcConnectionString(const QString &text);

// The data source name as unixODBC/QODBC expect it: wrapped in braces when it holds ';'.
QString odbcDatabaseName(const OdbcConnectionString &cs);

// Replaces every occurrence of the secret in a message, so that a password never reaches the
// user's screen through a driver's error text.
QString withoutSecret(QString message, const QString &secret);

} // namespace data
