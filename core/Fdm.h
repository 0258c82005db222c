#pragma once

#include "data/connection.h"
#include "data/dataset.h"


// The data module: every connection and dataset of the program, created once at start-up and
// shared by all windows for the whole run. Statements given here are placeholders; each user
// sets the statement it runs before opening.
class Tdm
{
public:
    Tdm();
    ~Tdm();
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    // Local Firebird database: the institution record.
    data::Connection db;
    data::Transaction tr;       // transaction of t_ente
    data::Dataset t_ente;       // "select * from ente"
    data::Transaction tr_query; // own transaction of query
    data::Statement query;      // statement object of db; the save of ente runs in tr_query

    // Accounting products through ODBC.
    data::Connection db_sissi;    // SISSI, else AXIOS
    data::Connection db_argo;     // ARGO "Bilancio"
    data::Connection db_argo_alu; // ARGO "Alunni"

    data::Dataset q_dist;  // lists (distinte) of SISSI/AXIOS
    data::Dataset q_distp; // list details
    data::Dataset q_op;    // payment orders, one row per slip; switched between db_sissi and db_argo
    data::Dataset q_argo;  // ARGO list numbers
    data::Dataset q_conto; // payment modes
    data::Dataset t_com;   // table tb_usr_comuni (towns)
    data::Dataset t_op;    // table tb_cnt_ord_pag (latest order)
    data::Dataset q_alu;   // pupils

private:
    static QString uniqueName(const char *member);
};

// The one data module of the running program, set by the program entry.
extern Tdm *dm;
