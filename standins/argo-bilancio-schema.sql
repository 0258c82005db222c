-- Stand-in for the ARGO accounting database "Bilancio" (SQLite), with the column spellings the
-- program's statements use. Dates are 'yyyy-MM-dd' text so that BETWEEN over such literals works.
DROP TABLE IF EXISTS mandati;
DROP TABLE IF EXISTS creditori;
DROP TABLE IF EXISTS modpagamento;

CREATE TABLE modpagamento (
    modpag      INTEGER      NOT NULL PRIMARY KEY,
    descrizione VARCHAR(100) NOT NULL
);

CREATE TABLE creditori (
    NCREDITORE  INTEGER      NOT NULL PRIMARY KEY,
    DENOMRAGSOC VARCHAR(200) NOT NULL,
    comune      VARCHAR(100),
    indirizzo   VARCHAR(100),
    cap         VARCHAR(5)
);

-- distinta is NULL while an order has not been sent in a list yet.
CREATE TABLE mandati (
    A_FINANZIARIO INTEGER       NOT NULL,
    NMandato      INTEGER       NOT NULL,
    Importo       NUMERIC(15,2),
    ccbancaposta  VARCHAR(40),
    CausaleAgg    VARCHAR(250),
    DataEmissione DATE,
    Causale       VARCHAR(250),
    modpag        INTEGER REFERENCES modpagamento (modpag),
    NCREDITORE    INTEGER REFERENCES creditori (NCREDITORE),
    distinta      INTEGER,
    PRIMARY KEY (A_FINANZIARIO, NMandato)
);
