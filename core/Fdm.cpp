/*
 * Builds the shared data module. Each connection gets a name unique within the process, and the
 * transactions, datasets and the statement are bound to their connections in declaration order.
 * The destructor closes every dataset before the members themselves are destroyed.
 */
#include "core/Fdm.h"

#include <atomic>

Tdm *dm = nullptr;

QString Tdm::uniqueName(const char *member)
{
    // QSqlDatabase names are process-wide; tests build several data modules in one process.
    static std::atomic<int> serial{0};
    // The counter is shared by all instances. The first module takes 1 to 4 (e.g. dm.db.1 up to
    // dm.db_argo_alu.4), so a second module's db becomes dm.db.5.
    return QStringLiteral("dm.%1.%2").arg(QLatin1String(member)).arg(++serial);
}

// tr, t_ente and query take the address of db. db is declared before them, so it is already built
// when they receive it.
Tdm::Tdm()
    : db(uniqueName("db")),
      tr(&db),
      t_ente(&db, QStringLiteral("select * from ente")),
      tr_query(&db),
      query(&db, &tr_query),
      db_sissi(uniqueName("db_sissi")),
      db_argo(uniqueName("db_argo")),
      db_argo_alu(uniqueName("db_argo_alu")),
      q_dist(&db_sissi, QStringLiteral("select * from tb_cnt_dist")),
      q_distp(&db_sissi, QStringLiteral("select * from tb_cnt_distp")),
      q_op(&db_sissi, QStringLiteral("select * from tb_cnt_ord_pag")),
      q_argo(&db_argo, QStringLiteral("select * from tb_cnt_ord_pag")),
      q_conto(&db_sissi, QStringLiteral("select * from tb_cnt_dist")),
      t_com(&db_sissi, QStringLiteral("select * from tb_usr_comuni")),
      t_op(&db_sissi, QStringLiteral("select * from tb_cnt_ord_pag")),
      q_alu(&db_sissi, QStringLiteral("select * from tb_cnt_ord_pag"))
{
    t_ente.setTransaction(&tr);
}

Tdm::~Tdm()
{
    for (data::Dataset *set : {&t_ente, &q_dist, &q_distp, &q_op, &q_argo, &q_conto, &t_com,
                               &t_op, &q_alu})
        set->close();
}
