/*
 * Reads, compares and saves the one row of table ente column by column, and words the question
 * shown on a conflict. The index of a column in enteColumns() is its slot in every EnteRecord and
 * its number in every plan. A save reads the stored row inside a transaction, lets planEnteSave()
 * compare it with what the window read and holds now, and updates only the columns to write. A
 * conflict writes nothing and is left for the user to decide.
 */
#include "core/ente.h"

#include "core/Fdm.h"

#include <QSqlError>
#include <QSqlQuery>

namespace core {

namespace {

// The order of the assignments in the UPDATE, as indexes into enteColumns().
constexpr std::array<int, kEnteColumnCount> kUpdateOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                            11, 12, 13, 14, 15, 10};

// A driver error with no text still gives the user something to read.
QString sqlErrorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Errore sconosciuto della base dati") : text;
}

} // namespace

const std::array<EnteColumn, kEnteColumnCount> &enteColumns()
{
    // Built once; each position is the index that an EnteRecord slot and every plan use for that
    // column.
    static const std::array<EnteColumn, kEnteColumnCount> columns = {{
        {"denom", 150, "Denominazione", false},
        {"indir", 100, "Indirizzo", false},
        {"comune", 50, "Comune", false},
        {"cap", 5, "C.a.p.", false},
        {"pr", 2, "PR", false},
        {"cf", 16, "Codice Fiscale", false},
        {"cm", 10, "Codice Meccanografico", false},
        {"tel", 13, "Telefono", false},
        {"fax", 13, "Fax", false},
        {"mail", 50, "E-Mail", false},
        {"sito", 50, "Sito", false},
        {"user_sissi", 0, "User name di Sissi/Axios", false},
        {"pw_sissi", 0, "Password di Sissi/Axios", true},
        {"user_argo", 0, "User name di ARGO", false},
        {"pw_argo", 0, "Password di ARGO", true},
        {"interfaccia", 0, "Interfaccia", false},
    }};
    return columns;
}

bool readEnte(Tdm &dm, EnteRecord *record)
{
    // Cleared first, so a failed open, an empty table or a null column leaves nullopt.
    record->fill(std::nullopt);
    // Closed and reopened so the row is read afresh, not taken from an earlier result.
    dm.t_ente.close();
    dm.t_ente.setStatement(QStringLiteral("select * from ente"));
    if (!dm.t_ente.open())
        return false;
    const auto &columns = enteColumns();
    for (int i = 0; i < kEnteColumnCount; ++i) {
        const QString name = QString::fromLatin1(columns[i].column);
        if (!dm.t_ente.isNull(name))
            (*record)[i] = dm.t_ente.asString(name);
    }
    return true;
}

QString enteText(const std::optional<QString> &value)
{
    return value ? *value : QString();
}

// Example with read "A" and field "B": stored "A" is written, stored "B" needs nothing, and stored
// "C" is a conflict. A null and an empty text compare equal through enteText().
EntePlan planEnteSave(const EnteRecord &read, const EnteRecord &values, const EnteRecord &stored)
{
    EntePlan plan;
    for (int i = 0; i < kEnteColumnCount; ++i) {
        const QString was = enteText(read[i]);
        const QString here = enteText(values[i]);
        const QString now = enteText(stored[i]);
        if (here == was || here == now)
            continue;
        if (now == was)
            plan.writes << i;
        else
            plan.conflicts << i;
    }
    return plan;
}

const std::array<int, kEnteColumnCount> &enteUpdateOrder()
{
    return kUpdateOrder;
}

QString enteUpdateStatement(const QList<int> &columns)
{
    QStringList assignments;
    // Walks kUpdateOrder, not columns, so columns {10, 0} give "UPDATE ente SET denom=?, sito=?".
    for (int i : kUpdateOrder) {
        if (columns.contains(i))
            assignments << QString::fromLatin1(enteColumns()[i].column) + QStringLiteral("=?");
    }
    return QStringLiteral("UPDATE ente SET ") + assignments.join(QStringLiteral(", "));
}

EnteSave saveEnte(Tdm &dm, const EnteRecord &read, const EnteRecord &values)
{
    const auto &columns = enteColumns();
    QStringList names;
    bool changedHere = false;
    for (int i = 0; i < kEnteColumnCount; ++i) {
        names << QString::fromLatin1(columns[i].column);
        // True when any field differs from what was read; only then does the select take a lock.
        changedHere = changedHere || enteText(read[i]) != enteText(values[i]);
    }
    // A save that may write locks the row as it reads it, so that nothing changes between the
    // comparison and the update; one with nothing to write only reads.
    const QString select = QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                           + QStringLiteral(" FROM ente")
                           + (changedHere ? QStringLiteral(" WITH LOCK") : QString());

    EnteSave result;
    const auto work = [&](QSqlDatabase &db, QString *error) {
        // Every run of work starts from an empty result, so nothing found by an earlier attempt
        // remains.
        result.hasRow = false;
        result.stored.fill(std::nullopt);
        result.written.clear();
        result.conflicts.clear();
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(select)) {
                *error = sqlErrorText(query.lastError());
                return false;
            }
            // Every row is fetched, so every row is locked; the first one is the record.
            while (query.next()) {
                if (result.hasRow)
                    continue;
                result.hasRow = true;
                for (int i = 0; i < kEnteColumnCount; ++i) {
                    if (!query.isNull(i))
                        result.stored[i] = query.value(i).toString();
                }
            }
            if (query.lastError().isValid()) {
                *error = sqlErrorText(query.lastError());
                return false;
            }
            query.finish();
        }
        // No row: there is nothing to compare or update, and the save counts as Saved with hasRow
        // false.
        if (!result.hasRow)
            return true;
        const EntePlan plan = planEnteSave(read, values, result.stored);
        result.conflicts = plan.conflicts;
        // Returning true here commits a transaction that wrote nothing; a conflict is decided by
        // the user afterwards.
        if (!plan.conflicts.isEmpty() || plan.writes.isEmpty())
            return true;
        QSqlQuery update(db);
        if (!update.prepare(enteUpdateStatement(plan.writes))) {
            *error = sqlErrorText(update.lastError());
            return false;
        }
        // Bound in the same kUpdateOrder sequence that enteUpdateStatement() used for the
        // assignments, so each value meets its own placeholder.
        for (int i : kUpdateOrder) {
            // An empty field is stored as an empty text, not as null.
            if (plan.writes.contains(i))
                update.addBindValue(enteText(values[i]).isNull() ? QStringLiteral("")
                                                                 : enteText(values[i]));
        }
        if (!update.exec()) {
            *error = sqlErrorText(update.lastError());
            return false;
        }
        update.finish();
        // stored now holds the row as written, not as it was found.
        for (int i : plan.writes)
            result.stored[i] = enteText(values[i]);
        result.written = plan.writes;
        return true;
    };

    if (!dm.db.runTransaction(work, &dm.tr_query)) {
        result.outcome = EnteSave::Outcome::Failed;
        result.error = dm.db.lastError();
    } else {
        // Conflict is chosen only when the transaction succeeded and some column was changed both
        // here and elsewhere.
        result.outcome = result.conflicts.isEmpty() ? EnteSave::Outcome::Saved
                                                    : EnteSave::Outcome::Conflict;
    }
    // t_ente is closed whatever the outcome, so its next read starts fresh.
    dm.t_ente.close();
    return result;
}

QString enteConflictQuestion(const EnteSave &save, const EnteRecord &values)
{
    QStringList lines;
    for (int i : save.conflicts) {
        const EnteColumn &column = enteColumns()[i];
        const QString caption = QString::fromUtf8(column.caption);
        // A password is only named, so its value never appears in the question.
        if (column.secret)
            lines << QStringLiteral("- %1: diversa (non mostrata)").arg(caption);
        else
            lines << QStringLiteral("- %1: questa postazione \"%2\", memorizzato \"%3\"")
                         .arg(caption, enteText(values[i]), enteText(save.stored[i]));
    }
    return QStringLiteral("Un'altra postazione ha modificato i dati dell'ente dopo che questa "
                          "finestra li ha letti:\n")
           + lines.join(QLatin1Char('\n'))
           + QStringLiteral("\n\nSovrascrivere con i valori di questa postazione?\n"
                            "(Rispondendo No nulla viene salvato e la finestra mostra i valori "
                            "memorizzati.)");
}

} // namespace core
