#pragma once

#include "core/ente.h"
#include "orders/orderrules.h"

#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

namespace data {
class Connection;
class Dataset;
} // namespace data

// The accounting products seen from the program: their connection strings, the connection with
// SISSI's fallback on AXIOS, the year of the accounting data, and the check of loaded orders.
namespace orders {

// "Provider=MSDASQL.1; Persist Security Info=True; Data Source=SISSI; Mode=Read; "
QString sissiConnectionPrefix();
// The same for AXIOS ("Data Source=AXSDB").
QString axiosConnectionPrefix();
// "Provider=MSDASQL.1;Persist Security Info=True;Data Source=Bilancio; "
QString argoConnectionPrefix();
// prefix + "USER ID=" + user + "; PASSWORD=" + password.
QString connectionString(const QString &prefix, const QString &user, const QString &password);

struct Credentials
{
    QString user;
    QString password;
};
// The stored user name and password of a product, from the institution record.
Credentials credentialsOf(const core::EnteRecord &record, bool argo);

// Why a connection to a data source failed, with what a message needs to name.
struct ConnectionFailure
{
    QString dataSource;   // the data source the message is about ("SISSI")
    QString alternative;  // another source tried and not defined either ("AXSDB"), or empty
    QString sqlState;     // of the driver's first diagnostic
    QString driverText;   // the driver's own text
    // The data source's definition on this computer.
    bool defined = false;
    QString driver;       // its driver's name (or library)
    bool driverInstalled = false;
    QString driverPackage; // the package that installs that driver, when known
    QString server;
    QString port;
    QString database;     // the database on the server
    QString file;         // the database file of a file source (SQLite)
    bool fileExists = false;
};

enum class FailureCause { NotDefined, DriverMissing, ServerUnreachable, DatabaseMissing,
                          Credentials, Other };
// The cause, sorted by the SQLSTATE, with the definition and the driver's text where the
// state alone does not tell (the PostgreSQL driver gives 08001 for a refused password too).
FailureCause failureCause(const ConnectionFailure &failure);
// The message of a failed connection: the cause in Italian and what to do, then the driver's
// text after a carriage return; for refused credentials, and for causes not known, the warning
// of connectionWarning(). The password never appears.
QString connectionFailureMessage(bool argo, const ConnectionFailure &failure,
                                 const QString &password);
// The failure of the last open of a connection, with the definition of its data source.
ConnectionFailure describeFailure(const data::Connection &connection);

struct ConnectResult
{
    bool connected = false;
    QString error; // the data source's text of the failed attempt reported
    ConnectionFailure failure;
};
// Opens the product's connection: SISSI, then AXIOS when SISSI fails; or ARGO.
ConnectResult connectProduct(data::Connection &connection, bool argo,
                             const Credentials &credentials);
// The warning of a failed connection, the data source's text after a carriage return.
QString connectionWarning(bool argo, const QString &error);

// What a test of a data source reads to tell that it holds the product's data: the orders of
// that year (SISSI, AXSDB, Bilancio) or the pupils (Alunni); empty for another name.
QString dataSourceCountStatement(const QString &dataSource, int year);

// What the last row of the SISSI/AXIOS orders table says after a new connection: the school
// code and the year of its date (empty when the date is not valid). found is false when the
// table is empty.
struct AccountingYear
{
    bool found = false;
    QString school;
    QString year;
};

// Reads the last row of the orders table. False when the table cannot be read (the text is in
// dm.t_op.lastError()).
bool readAccountingYear(Tdm &dm, AccountingYear *read);

// The result of walking the loaded orders.
struct OrdersCheck
{
    qint64 totalCents = 0;     // ImportoPagato over the rows where it is not null or blank
    QList<int> faultyRows;     // rows whose postal account number is missing or unusable
    QStringList faultyNumbers; // their NumeroMandato, in row order
};
OrdersCheck checkOrders(const data::Dataset &orders, AccountSource source);

// The message that lists the orders with a faulty account number.
QString faultyOrdersMessage(const QStringList &orderNumbers);

// The column aliases of a payment-order row, as the statements write them.
QStringList orderColumnCaptions(bool argo);

} // namespace orders
