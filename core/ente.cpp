#include "core/ente.h"

#include "core/Fdm.h"

namespace core {

namespace {

// The order of the assignments in the UPDATE, as indexes into enteColumns().
constexpr std::array<int, kEnteColumnCount> kUpdateOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                            11, 12, 13, 14, 15, 10};

} // namespace

const std::array<EnteColumn, kEnteColumnCount> &enteColumns()
{
    static const std::array<EnteColumn, kEnteColumnCount> columns = {{
        {"denom", "edt_denom", 150},
        {"indir", "edt_indir", 100},
        {"comune", "edt_com_ente", 50},
        {"cap", "edt_cap_ente", 5},
        {"pr", "edt_pr_ente", 2},
        {"cf", "edt_cf_ente", 16},
        {"cm", "edt_cm_ente", 10},
        {"tel", "edt_tel_ente", 13},
        {"fax", "edt_fax_ente", 13},
        {"mail", "edt_mail_ente", 50},
        {"sito", "edt_sito_ente", 50},
        {"user_sissi", "edt_user_sissi", 0},
        {"pw_sissi", "edt_pw_sissi", 0},
        {"user_argo", "edt_user_argo", 0},
        {"pw_argo", "edt_pw_argo", 0},
        {"interfaccia", "cmb_connect", 0},
    }};
    return columns;
}

bool readEnte(Tdm &dm, EnteRecord *record)
{
    record->fill(std::nullopt);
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

QString enteUpdateStatement()
{
    QStringList assignments;
    for (int i : kUpdateOrder)
        assignments << QString::fromLatin1(enteColumns()[i].column) + QStringLiteral("=?");
    return QStringLiteral("UPDATE ente SET ") + assignments.join(QStringLiteral(", "));
}

QVariantList enteUpdateValues(const EnteRecord &values)
{
    QVariantList list;
    for (int i : kUpdateOrder) {
        // An empty field is stored as an empty text, not as null (a null QString binds NULL).
        const std::optional<QString> &v = values[i];
        list << ((v && !v->isNull()) ? *v : QStringLiteral(""));
    }
    return list;
}

bool saveEnte(Tdm &dm, const EnteRecord &values, QString *error)
{
    dm.query.setStatement(enteUpdateStatement());
    const bool ok = dm.query.execute(enteUpdateValues(values));
    if (!ok && error)
        *error = dm.query.lastError();
    dm.t_ente.close();
    return ok;
}

} // namespace core
