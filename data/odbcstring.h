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

// Replaces the secret in a message with "****", so that a password never reaches the user's
// screen through a driver's error text: wherever it stands as a whole token (not inside a
// longer word), and anywhere at all when it is eight characters or longer.
QString withoutSecret(QString message, const QString &secret);

} // namespace data
