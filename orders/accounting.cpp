#include "orders/accounting.h"

#include "core/Fdm.h"
#include "core/dates.h"
#include "data/connection.h"
#include "data/dataset.h"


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
    return prefix + QStringLiteral("USER ID=") + user + QStringLiteral("; PASSWORD=") + password;
}

Credentials credentialsOf(const core::EnteRecord &record, bool argo)
{
    const auto &columns = core::enteColumns();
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
            connection.close();
            result.connected = connection.openOdbc(
                connectionString(axiosConnectionPrefix(), credentials.user, credentials.password));
        }
    }
    if (!result.connected) {
        result.error = connection.lastError();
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

bool readAccountingYear(Tdm &dm, AccountingYear *read)
{
    *read = AccountingYear();
    dm.t_op.close();
    dm.t_op.setConnection(&dm.db_sissi);
    if (!dm.t_op.openTable(QStringLiteral("tb_cnt_ord_pag")))
        return false;
    if (!dm.t_op.isEmpty()) {
        dm.t_op.last();
        read->found = true;
        read->school = dm.t_op.asString(QStringLiteral("fs_pag_sc"));
        const QDate date = dm.t_op.asDate(QStringLiteral("fd_pag_data"));
        if (date.isValid())
            read->year = core::dateText(date).mid(6, 4);
    }
    dm.t_op.close();
    return true;
}

OrdersCheck checkOrders(const data::Dataset &orders, AccountSource source)
{
    OrdersCheck check;
    const int amount = orders.fieldIndex(QStringLiteral("ImportoPagato"));
    const int number = orders.fieldIndex(QStringLiteral("NumeroMandato"));
    const int account = orders.fieldIndex(source == AccountSource::Notes
                                              ? QStringLiteral("NotePagamento")
                                              : QStringLiteral("ContoCorrente"));
    // Amounts less a deduction may have up to four decimals more than the cent: the total is
    // summed exactly and rounded to the cent once, half away from zero.
    qint64 units = 0;
    for (int row = 0; row < orders.recordCount(); ++row) {
        if (const std::optional<qint64> value = data::variantToUnits(orders.valueAt(row, amount),
                                                                     kAmountDecimals))
            units += *value;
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
    return QStringLiteral("NUMERO C/C MANCANTE O IMPROPRIO per i seguenti mandati:")
           + QLatin1Char('\r') + orderNumbers.join(QStringLiteral(" - ")) + QLatin1Char('\r')
           + QStringLiteral("Di tali mandati non verrà stampato il solo codice di c/c...verificare!")
           + QLatin1Char('\r')
           + QStringLiteral("N.B. Per le ragioni sopra riportate il cumulo non può essere "
                            "effettuato.");
}

QStringList orderColumnCaptions(bool argo)
{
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
