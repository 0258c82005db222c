#pragma once

#include <QString>

namespace data {

// The check that keeps the accounting connections read-only from the program's side, whatever
// the data source allows: a statement may go to them only when it is one read, a SELECT (or
// WITH ... SELECT), with no second statement behind it and none of the words that write or
// change anything (INSERT, UPDATE, DELETE, INTO, CREATE, DROP, ...).
//
// The statement is scanned as both PostgreSQL and SQLite read it: text between single quotes
// (quotes doubled inside, and once more with backslash escapes, since an E'...' literal or a
// server without standard strings reads them so), names between double quotes, "--" and
// "/* */" comments. A ";" outside those ends the statement: only blanks and comments may follow
// it. Characters whose meaning differs between engines or that open ODBC escapes ($ [ ] ` { }
// \ and control characters) are refused outside quotes, as are nested comments and anything left
// unclosed.
//
// Returns an empty text when the statement may be sent; otherwise why it may not, in Italian,
// as the end of a sentence ("contiene più di un'istruzione").
QString selectRefusal(const QString &statement);

} // namespace data
