-- Stand-in for the ARGO pupil database "Alunni" (SQLite).
DROP TABLE IF EXISTS alu_alunni;
DROP TABLE IF EXISTS comuni;

CREATE TABLE comuni (
    cod_comune VARCHAR(10)  NOT NULL PRIMARY KEY,
    comune     VARCHAR(100) NOT NULL,
    Cap        VARCHAR(5)
);

-- matricola is text (the program quotes it); comune_residenza is a cod_comune.
CREATE TABLE alu_alunni (
    matricola        VARCHAR(20)  NOT NULL PRIMARY KEY,
    cognome          VARCHAR(60)  NOT NULL,
    nome             VARCHAR(60)  NOT NULL,
    via              VARCHAR(100),
    comune_residenza VARCHAR(10)
);
