-- Local database of Corvallo: the institution record. The credentials and the interface have
-- no length limit in the window: their columns are wide.
-- Run by isql-fb after a CREATE DATABASE ... DEFAULT CHARACTER SET UTF8 statement.
CREATE TABLE ente (
    denom       VARCHAR(150),
    indir       VARCHAR(100),
    comune      VARCHAR(50),
    cap         VARCHAR(5),
    pr          VARCHAR(2),
    cf          VARCHAR(16),
    cm          VARCHAR(10),
    tel         VARCHAR(13),
    fax         VARCHAR(13),
    mail        VARCHAR(50),
    sito        VARCHAR(50),
    user_sissi  VARCHAR(1000),
    pw_sissi    VARCHAR(1000),
    user_argo   VARCHAR(1000),
    pw_argo     VARCHAR(1000),
    interfaccia VARCHAR(1000)
);
COMMIT;
