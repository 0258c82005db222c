/*
 * Builds the ODBC connection strings of the accounting products and opens them with credentials
 * read from the institution record. A failed open is turned into a cause and an Italian message.
 * connectProduct tries sissiConnectionPrefix() and then axiosConnectionPrefix() on the same
 * Connection, closing it between tries. describeFailure joins the connection's last diagnostic
 * with the source's local ODBC definition; failureCause sorts it and connectionFailureMessage
 * words it. The rest reads the orders table through the shared dm.t_op dataset, totals and checks
 * loaded orders in exact units, and lists the captions the order statements use.
 */
#include "orders/accounting.h"

#include "core/Fdm.h"
#include "core/dates.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/odbcsources.h"
#include "data/odbcstring.h"

#include <QFileInfo>


namespace orders {

QString sissiConnectionPrefix()
{
    return QStringLiteral(
        "Provider=MSDASQL.1; Persist Security Info=True; Data Source=SISSI; Mode=Read; ");
}

QString axiosConnectionPrefix()
{
    return QStringLiteral(
        "Provider=MSDASQL.1; Persist Security Info=True; Data Source=AXSDB; Mode=Read; ");
}

QString argoConnectionPrefix()
{
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=True;Data Source=Bilancio; ");
}

QString connectionString(const QString &prefix, const QString &user, const QString &password)
{
    // Example: user "u" and password "p" end the string in "USER ID=u; PASSWORD=p", with no
    // separator after the password.
    return prefix + QStringLiteral("USER ID=") + user + QStringLiteral("; PASSWORD=") + password;
}

Credentials credentialsOf(const core::EnteRecord &record, bool argo)
{
    const auto &columns = core::enteColumns();
    // Looks the column up by name in core::enteColumns() on each call; an unknown name or a null
    // value gives an empty string, which then reaches the driver as an empty field.
    auto column = [&](const char *name) {
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            if (qstrcmp(columns[i].column, name) == 0)
                return record[i].value_or(QString());
        }
        return QString();
    };
    if (argo)
        return {column("user_argo"), column("pw_argo")};
    return {column("user_sissi"), column("pw_sissi")};
}

ConnectResult connectProduct(data::Connection &connection, bool argo,
                             const Credentials &credentials)
{
    ConnectResult result;
    // The name the user knows, for the data layer's messages about this connection.
    connection.setDescription(argo ? QStringLiteral("ARGO") : QStringLiteral("SISSI/AXIOS"));
    if (argo) {
        result.connected = connection.openOdbc(
            connectionString(argoConnectionPrefix(), credentials.user, credentials.password));
    }
    else {
        result.connected = connection.openOdbc(
            connectionString(sissiConnectionPrefix(), credentials.user, credentials.password));
        if (!result.connected) {
            // Described before close() and the second open, because describeFailure reads only the
            // connection's last diagnostic.
            const ConnectionFailure sissi = describeFailure(connection);
            connection.close();
            result.connected = connection.openOdbc(
                connectionString(axiosConnectionPrefix(), credentials.user, credentials.password));
            if (!result.connected) {
                // The failure that tells the user something: SISSI's, unless SISSI is not
                // defined here and AXIOS is.
                ConnectionFailure axios = describeFailure(connection);
                // Example: the first source gives IM002 with no definition and the fallback gives
                // 28000, so the fallback's failure is reported. If both are IM002, the first is
                // reported, and alternative names the fallback so the message can say neither
                // exists.
                const bool sissiMissing = failureCause(sissi) == FailureCause::NotDefined;
                const bool axiosMissing = failureCause(axios) == FailureCause::NotDefined;
                if (sissiMissing && !axiosMissing) {
                    result.error = connection.lastError();
                    result.failure = axios;
                }
                else {
                    // The first attempt's own text, saved in sissi, not the connection's last
                    // error after the second open.
                    result.error = sissi.driverText;
                    result.failure = sissi;
                    if (sissiMissing)
                        result.failure.alternative = axios.dataSource;
                }
                // Returns here so the generic block below does not overwrite the chosen failure
                // with the fallback's.
                connection.close();
                return result;
            }
        }
    }
    // Only a failed argo open, or a failed single open, arrives here unhandled; the two-source
    // failure has already returned.
    if (!result.connected) {
        result.error = connection.lastError();
        result.failure = describeFailure(connection);
        connection.close();
    }
    return result;
}

QString connectionWarning(bool argo, const QString &error)
{
    return (argo ? QStringLiteral("Verificare User Name e Password ARGO nella sezione SERVIZI... ")
                 : QStringLiteral("Verificare User Name e Password nella sezione SERVIZI... "))
           + QStringLiteral("In caso di persistenza della segnalazione, comunicare al servizio "
                            "assistenza la seguente causale: ")
           + QLatin1Char('\r') + error;
}

namespace {
// Exact match, ignoring case.
bool stateIn(const QString &state, std::initializer_list<const char *> states)
{
    for (const char *one : states) {
        if (state.compare(QLatin1String(one), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Substring match, ignoring case, so a part matches anywhere inside a longer driver line.
bool textHas(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

FailureCause failureCause(const ConnectionFailure &f)
{
    // Upper-cased so "im002" and "IM002" sort the same; the tests run in this order and the first
    // match wins.
    const QString state = f.sqlState.toUpper();
    const QString &text = f.driverText;
    // An IM002 on a source that is defined but whose driver is not installed counts as a driver
    // problem, not a missing definition.
    if (state == QLatin1String("IM002"))
        return f.defined && !f.driverInstalled ? FailureCause::DriverMissing
                                               : FailureCause::NotDefined;
    // The driver manager reports a library it cannot load as a warning (01000) before IM003.
    if (stateIn(state, {"IM003", "IM004", "IM005"})
        || (state == QLatin1String("01000") && textHas(text, {"Can't open lib"})))
        return FailureCause::DriverMissing;
    // Any state of class 28, such as 28000, is taken as refused credentials. It is tested before
    // the file and server checks, so such a state is never reported as a missing database.
    if (state.startsWith(QLatin1String("28")))
        return FailureCause::Credentials;
    // The file of a file source that is not there, whatever the driver says about it.
    if (!f.file.isEmpty() && !f.fileExists)
        return FailureCause::DatabaseMissing;
    if (stateIn(state, {"08001", "08004", "08006", "08S01", "HYT00", "HYT01"})) {
        // The PostgreSQL driver reports a refused login and a missing database as 08001 too,
        // with the server's text.
        if (textHas(text, {"password authentication failed", "no password supplied",
                           "authentication failed", "role \"", "pg_hba.conf"}))
            return FailureCause::Credentials;
        if (textHas(text, {"database \""}) && textHas(text, {"does not exist"}))
            return FailureCause::DatabaseMissing;
        // Any other connection or timeout state in the list counts as an unreachable server.
        return FailureCause::ServerUnreachable;
    }
    // 3D000 is the standard state for an invalid catalog name, i.e. a database that is not there.
    if (state == QLatin1String("3D000"))
        return FailureCause::DatabaseMissing;
    return FailureCause::Other;
}

QString connectionFailureMessage(bool argo, const ConnectionFailure &f, const QString &password)
{
    // The driver text without the password; it ends every message, including the warning used for
    // credentials and unknown causes.
    const QString detail = data::withoutSecret(f.driverText, password);
    const QString where = QStringLiteral("in SERVIZI con \"Origini dati ODBC...\"");
    const QString source = quoted(f.dataSource);
    QString cause;
    switch (failureCause(f)) {
    case FailureCause::NotDefined:
        // The driver manager keeps what it read of a source for 20 seconds: a source defined
        // just now, after a failed try, is not seen yet.
        if (f.defined && f.driverInstalled) {
            // failureCause maps IM002 to NotDefined even on a defined source whose driver is
            // installed; that case gets this wait-and-retry text.
            cause = QStringLiteral("L'origine dati ODBC %1 è appena stata definita e il gestore "
                                   "ODBC non la vede ancora: riprovare tra 20 secondi.")
                        .arg(source);
            break;
        }
        // Example: dataSource "A" with alternative "B" starts "L'origine dati "A" (né "B") non è
        // definita"; with no alternative the bracket is left out.
        cause = QStringLiteral("L'origine dati ODBC %1%2 non è definita su questo computer. "
                               "Definirla %3, poi riprovare.")
                    .arg(source, f.alternative.isEmpty()
                                     ? QString()
                                     : QStringLiteral(" (né %1)").arg(quoted(f.alternative)),
                         where);
        break;
    case FailureCause::DriverMissing: {
        // The leading space comes only with a name, so an unknown driver reads "Il driver ODBC
        // dell'origine..." with no double space.
        const QString driver = f.driver.isEmpty() ? QString() : QLatin1Char(' ') + quoted(f.driver);
        cause = QStringLiteral("Il driver ODBC%1 dell'origine dati %2 non è installato su questo "
                               "computer: ")
                    .arg(driver, source)
                + (f.driverPackage.isEmpty()
                       ? QStringLiteral("installarlo")
                       : QStringLiteral("installare il pacchetto %1").arg(f.driverPackage))
                + QStringLiteral(", oppure scegliere un altro driver %1.").arg(where);
        break;
    }
    case FailureCause::ServerUnreachable: {
        // Server and port are each added only when known, e.g. Il server "h" (porta 5432).
        QString server = f.server.isEmpty() ? QStringLiteral("Il server")
                                            : QStringLiteral("Il server %1").arg(quoted(f.server));
        if (!f.port.isEmpty())
            server += QStringLiteral(" (porta %1)").arg(f.port);
        cause = server
                + QStringLiteral(" dell'origine dati %1 non risponde: verificare che sia acceso "
                                 "e raggiungibile in rete, e che server e porta indicati %2 "
                                 "siano giusti.")
                      .arg(source, where);
        break;
    }
    case FailureCause::DatabaseMissing:
        // A file source names its file. Otherwise the database and server are named, each dropped
        // along with its leading space when empty.
        if (!f.file.isEmpty())
            cause = QStringLiteral("Il file %1 dell'origine dati %2 non esiste o non si può "
                                   "aprire: indicare il file giusto %3.")
                        .arg(quoted(f.file), source, where);
        else
            cause = QStringLiteral("Il database%1 dell'origine dati %2 non esiste sul server%3: "
                                   "indicare il database giusto %4.")
                        .arg(f.database.isEmpty() ? QString() : QLatin1Char(' ') + quoted(f.database),
                             source,
                             f.server.isEmpty() ? QString() : QLatin1Char(' ') + quoted(f.server),
                             where);
        break;
    case FailureCause::Credentials:
    case FailureCause::Other:
        // These two causes get no cause sentence: just the generic warning with the cleaned driver
        // text.
        return connectionWarning(argo, detail);
    }
    // Cause and driver text are separated by a carriage return, as in the other messages here.
    return cause + QLatin1Char('\r') + detail;
}

ConnectionFailure describeFailure(const data::Connection &connection)
{
    ConnectionFailure f;
    f.dataSource = connection.dataSource();
    f.sqlState = connection.lastSqlState();
    f.driverText = connection.lastError();
    // The source's definition as read from this computer's ODBC configuration, found by the data
    // source name the connection used.
    const data::OdbcSource source = data::odbcSource(f.dataSource);
    f.defined = source.isDefined();
    f.driver = source.driver;
    f.server = source.server;
    f.port = source.port;
    f.database = source.database;
    f.file = source.file;
    // Only an existing regular file counts; an empty path gives false without touching the file
    // system.
    f.fileExists = !f.file.isEmpty() && QFileInfo(f.file).isFile();
    // For a source that is not defined, driverInstalled stays false and driverPackage stays empty.
    if (f.defined) {
        const data::OdbcDriver driver = data::installedOdbcDriver(source.driver);
        // A source may name its driver's library instead of a registered driver.
        f.driverInstalled = driver.name.isEmpty() ? QFileInfo(source.driver).isFile()
                                                  : driver.installed;
        // The package is chosen from the kind derived from the source's driver entry and the
        // library the installed driver reports.
        f.driverPackage = data::odbcDriverPackage(
            data::odbcDriverKind(source.driver, driver.library));
    }
    return f;
}

QString dataSourceCountStatement(const QString &dataSource, int year)
{
    const QString y = QString::number(year);
    // The first two names share one table. The year is compared as quoted text, and names are
    // matched case-sensitively.
    if (dataSource == QLatin1String("SISSI") || dataSource == QLatin1String("AXSDB"))
        return QStringLiteral("select count(*) from tb_cnt_ord_pag where fs_pag_anno='") + y
               + QLatin1Char('\'');
    if (dataSource == QLatin1String("Bilancio"))
        return QStringLiteral("select count(*) from mandati where a_finanziario='") + y
               + QLatin1Char('\'');
    if (dataSource == QLatin1String("Alunni"))
        return QStringLiteral("select count(*) from alu_alunni");
    // Any other name gives an empty statement.
    return {};
}

bool readAccountingYear(Tdm &dm, AccountingYear *read)
{
    *read = AccountingYear();
    // t_op belongs to dm and is shared. It is closed and pointed at db_sissi before the open, and
    // after a successful read it is closed again.
    dm.t_op.close();
    dm.t_op.setConnection(&dm.db_sissi);
    if (!dm.t_op.openTable(QStringLiteral("tb_cnt_ord_pag")))
        return false;
    // An empty table is not a failure: the result is true with found left false.
    if (!dm.t_op.isEmpty()) {
        dm.t_op.last();
        read->found = true;
        read->school = dm.t_op.asString(QStringLiteral("fs_pag_sc"));
        const QDate date = dm.t_op.asDate(QStringLiteral("fd_pag_data"));
        // An invalid date leaves year empty; otherwise four characters from position 6 of
        // core::dateText's text are taken as the year.
        if (date.isValid())
            read->year = core::dateText(date).mid(6, 4);
    }
    dm.t_op.close();
    return true;
}

OrdersCheck checkOrders(const data::Dataset &orders, AccountSource source)
{
    OrdersCheck check;
    // Indexes are looked up once. source chooses whether the account is read from the notes column
    // or the account column.
    const int amount = orders.fieldIndex(QStringLiteral("ImportoPagato"));
    const int number = orders.fieldIndex(QStringLiteral("NumeroMandato"));
    const int account = orders.fieldIndex(source == AccountSource::Notes
                                              ? QStringLiteral("NotePagamento")
                                              : QStringLiteral("ContoCorrente"));
    // Amounts less a deduction may have up to four decimals more than the cent: the total is
    // summed exactly and rounded to the cent once, half away from zero.
    qint64 units = 0;
    for (int row = 0; row < orders.recordCount(); ++row) {
        // A null or unconvertible amount adds nothing, but the row is still checked for its
        // account.
        if (const std::optional<qint64> value = data::variantToUnits(orders.valueAt(row, amount),
                                                                     kAmountDecimals))
            units += *value;
        // faultyRows and faultyNumbers are appended together, so entry i of each describes the
        // same order.
        if (!postalAccount(source, orders.valueAt(row, account))) {
            check.faultyRows << row;
            check.faultyNumbers << orders.valueAt(row, number).toString();
        }
    }
    check.totalCents = amountUnitsToCents(units);
    return check;
}

QString faultyOrdersMessage(const QStringList &orderNumbers)
{
    // Lines are separated by carriage returns, and the numbers are joined with " - ", e.g. "12 -
    // 15".
    return QStringLiteral("NUMERO C/C MANCANTE O IMPROPRIO per i seguenti mandati:")
           + QLatin1Char('\r') + orderNumbers.join(QStringLiteral(" - ")) + QLatin1Char('\r')
           + QStringLiteral("Di tali mandati non verrà stampato il solo codice di c/c...verificare!")
           + QLatin1Char('\r')
           + QStringLiteral("N.B. Per le ragioni sopra riportate il cumulo non può essere "
                            "effettuato.");
}

QStringList orderColumnCaptions(bool argo)
{
    // The argo list has 11 captions and the other has 19. The first six are the same, the seventh
    // names the creditor's town differently, and only the second list adds the institution's
    // columns before Esercizio.
    if (argo)
        return {QStringLiteral("NumeroMandato"),      QStringLiteral("ImportoPagato"),
                QStringLiteral("Creditore"),          QStringLiteral("ContoCorrente"),
                QStringLiteral("NotePagamento"),      QStringLiteral("DataPagamento"),
                QStringLiteral("ComuneCreditore"),    QStringLiteral("IndirizzoCreditore"),
                QStringLiteral("CapCreditore"),       QStringLiteral("DescrizionePagamento"),
                QStringLiteral("Esercizio")};
    return {QStringLiteral("NumeroMandato"),        QStringLiteral("ImportoPagato"),
            QStringLiteral("Creditore"),            QStringLiteral("ContoCorrente"),
            QStringLiteral("NotePagamento"),        QStringLiteral("DataPagamento"),
            QStringLiteral("IdCittàCreditore"),     QStringLiteral("IndirizzoCreditore"),
            QStringLiteral("CapCreditore"),         QStringLiteral("DescrizionePagamento"),
            QStringLiteral("Istituto"),             QStringLiteral("Intitolazione"),
            QStringLiteral("CodMecc"),              QStringLiteral("CodFisc"),
            QStringLiteral("IndirizzoIstituto"),    QStringLiteral("CapIstituto"),
            QStringLiteral("CittàIstituto"),        QStringLiteral("PrIstituto"),
            QStringLiteral("Esercizio")};
}

} // namespace orders
