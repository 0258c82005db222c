-- Stand-in for the SISSI / AXIOS accounting database (PostgreSQL): the tables and columns the
-- program reads, owner schema "sissi". Loaded by the generated sissi.sql / axsdb.sql.
--
-- Column types follow the product's prefixes (fs_ text, fi_ integer, fd_ date, fdc_ amount)
-- with two exceptions: the program compares fs_pag_mod and fs_alu_id with unquoted numbers
-- ("fs_pag_mod=3", "(fs_alu_id=12)"), which PostgreSQL refuses between varchar and integer,
-- so those two columns are integers here.

DROP SCHEMA IF EXISTS sissi CASCADE;
CREATE SCHEMA sissi;

-- Towns. The key is the cadastral code (letters and digits, e.g. 'I197').
CREATE TABLE sissi.tb_usr_comuni (
    fs_comuni_id   varchar(10)  NOT NULL PRIMARY KEY,
    fs_comuni_desc varchar(100) NOT NULL,
    fs_comuni_pr   varchar(2),
    fs_comuni_cap  varchar(5)
);

-- Schools (users of the product); fs_user_id is the school code of lists and orders.
CREATE TABLE sissi.tb_usr_user (
    fs_user_id      varchar(10)  NOT NULL PRIMARY KEY,
    fs_user_tipo    varchar(100),
    fs_user_nome    varchar(150),
    fs_user_cod_mec varchar(10),
    fs_user_cod_fis varchar(16),
    fs_user_indi    varchar(100),
    fs_user_cap     varchar(5),
    fs_user_com_id  varchar(10)
);

-- Payment modes; fs_pag_pagris 'C' marks the modes offered for payments.
CREATE TABLE sissi.tb_fin_pag (
    fs_pag_sc     varchar(10)  NOT NULL,
    fs_pag_cod    varchar(10)  NOT NULL,
    fs_pag_desc   varchar(100) NOT NULL,
    fs_pag_pagris varchar(1)   NOT NULL,
    PRIMARY KEY (fs_pag_sc, fs_pag_cod)
);

-- Payees: suppliers and creditors (fs_fornit_tipo 'C' = creditor).
CREATE TABLE sissi.tb_mag_fornit (
    fs_fornit_id       varchar(20)  NOT NULL PRIMARY KEY,
    fs_fornit_ragsoc   varchar(200) NOT NULL,
    fs_fornit_citta_id varchar(10),
    fs_fornit_indi     varchar(100),
    fs_fornit_cap      varchar(5),
    fs_fornit_tipo     varchar(1)   NOT NULL
);

-- Commitments: the debtor/creditor of each commitment is a payee id.
CREATE TABLE sissi.tb_cnt_imp (
    fs_imp_sc      varchar(10) NOT NULL,
    fs_imp_anno    varchar(4)  NOT NULL,
    fi_imp_prgcnt  integer     NOT NULL,
    fs_imp_annoc   varchar(4)  NOT NULL,
    fi_imp_num     integer     NOT NULL,
    fs_imp_debcre  varchar(20) NOT NULL,
    PRIMARY KEY (fs_imp_sc, fs_imp_anno, fi_imp_prgcnt, fs_imp_annoc, fi_imp_num)
);

-- Payment orders ("mandati"). fs_pag_annoc / fi_pag_nimp name the commitment drawn on.
CREATE TABLE sissi.tb_cnt_ord_pag (
    fs_pag_sc     varchar(10)   NOT NULL,
    fs_pag_anno   varchar(4)    NOT NULL,
    fi_pag_prgcnt integer       NOT NULL,
    fi_pag_num    integer       NOT NULL,
    fdc_pag_imp   numeric(15,2),
    fs_pag_nccb   varchar(40),
    fs_pag_nota   varchar(250),
    fd_pag_data   date,
    fs_pag_desc   varchar(250),
    fs_pag_mod    integer,
    fs_pag_annoc  varchar(4),
    fi_pag_nimp   integer,
    PRIMARY KEY (fs_pag_sc, fs_pag_anno, fi_pag_prgcnt, fi_pag_num)
);

-- Transmission lists ("distinte") and the orders each one carries.
CREATE TABLE sissi.tb_cnt_dist (
    fs_dist_sc     varchar(10) NOT NULL,
    fs_dist_anno   varchar(4)  NOT NULL,
    fi_dist_prgcnt integer     NOT NULL,
    fi_dist_num    integer     NOT NULL,
    fd_dist_data   date        NOT NULL,
    PRIMARY KEY (fs_dist_sc, fs_dist_anno, fi_dist_prgcnt, fi_dist_num)
);

CREATE TABLE sissi.tb_cnt_distp (
    fs_distp_sc     varchar(10) NOT NULL,
    fs_distp_anno   varchar(4)  NOT NULL,
    fi_distp_prgcnt integer     NOT NULL,
    fi_distp_num    integer     NOT NULL,
    fi_distp_npag   integer     NOT NULL,
    PRIMARY KEY (fs_distp_sc, fs_distp_anno, fi_distp_prgcnt, fi_distp_num, fi_distp_npag)
);

-- Pupils.
CREATE TABLE sissi.tb_alu_alunni (
    fs_alu_id     integer      NOT NULL PRIMARY KEY,
    fs_alu_cogn   varchar(60)  NOT NULL,
    fs_alu_nome   varchar(60)  NOT NULL,
    fs_alu_indi   varchar(100),
    fs_alu_com_id varchar(10)
);
