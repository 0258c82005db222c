#pragma once

#include <QString>

// The versions of the libraries the program reaches its data through, as they tell them.
namespace data {

// The Firebird client library's own version ("LI-V3.0.11.33703 Firebird 3.0"); empty when the
// library (libfbclient.so.2) cannot be loaded.
QString firebirdClientVersion();

// The ODBC driver manager's version as ODBC states it ("03.52.0002.0002" for unixODBC 2.3.x);
// empty when it does not tell.
QString odbcManagerVersion();

} // namespace data
