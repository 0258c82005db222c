#!/usr/bin/env python3
"""Writes the SQL of the accounting stand-in databases.

    python3 standins/generate.py --out DIR [--orders N] [--big-list N] [--year Y] [--seed S]

DIR receives one file per database, each holding schema and data:
    sissi.sql     PostgreSQL, schema "sissi", behind the data source SISSI
    axsdb.sql     PostgreSQL, schema "sissi", behind AXSDB (another school, fewer orders)
    bilancio.sql  SQLite, ARGO accounting ("Bilancio")
    alunni.sql    SQLite, ARGO pupils ("Alunni")
Load them with `psql -v ON_ERROR_STOP=1 -f sissi.sql` and `sqlite3 Bilancio.db < bilancio.sql`.

The output depends only on the arguments: the same arguments give byte-identical files.
The hand-made lists of the first half of the year (README.md) keep their numbers, orders and
values whatever --orders says; --orders only changes how many generated orders follow them.
--big-list N adds, in SISSI and Bilancio, one more list after the generated ones (dated
Y-12-12) holding N postal orders of creditors, for benchmarks; without it nothing changes.
"""

import argparse
import csv
import datetime as dt
import random
import sys
from decimal import Decimal
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Payment modes of both products: same code and description, so that one stored choice
# ("[3] versamento su c/c postale") names the postal mode in either of them.
MODES = [
    # code, description, offered for payments (SISSI fs_pag_pagris 'C')
    (1, "Contanti", True),
    (2, "Bonifico bancario", True),
    (3, "Versamento su C/C postale", True),
    (4, "Assegno circolare", True),
    (5, "Girofondi Banca d'Italia", True),
    (6, "Postagiro - Bollettino premarcato", True),
    (7, "Modello F24 EP", True),
    (8, "Addebito in conto corrente", True),
    (9, "Riscossione in contanti", False),
    (10, "Accredito su conto di tesoreria", False),
]
POSTAL = 3
POSTAL2 = 6

# Postcodes of the towns the hand-made data uses; every other town gets a made-up one.
REAL_CAP = {
    "Benevento": "82100", "Napoli": "80100", "Roma": "00100", "Milano": "20100",
    "Airola": "82011", "Montesarchio": "82016", "Caserta": "81100", "Avellino": "83100",
    "Forlì": "47121", "Cantù": "22063", "L'Aquila": "67100", "Città di Castello": "06012",
    "Nardò": "73048", "Cefalù": "90015", "Canicattì": "92024", "Torino": "10100",
    "Firenze": "50100", "Bologna": "40100", "Bari": "70100", "Palermo": "90100",
    "Sant'Agnello": "80065", "San Donà di Piave": "30027", "Sant'Agata de' Goti": "82019",
    "Capaccio Paestum": "84047", "Pompei": "80045", "Frasso Telesino": "82030",
    "Dugenta": "82030", "Limatola": "82030", "Durazzano": "82015", "Bucciano": "82010",
    "Moiano": "82010", "Cerreto Sannita": "82032", "Telese Terme": "82037",
    "San Salvatore Telesino": "82030", "Arienzo": "81021", "Maddaloni": "81024",
    "Cervinara": "83012",
}

SCHOOLS = {
    "sissi": dict(
        code="BNIC85200V", prgcnt=3, tipo="ISTITUTO COMPRENSIVO STATALE",
        nome="\"Gabriele D'Annunzio\"", cf="ICSGDN52A01I197T", indi="Via Roma, 12",
        cap="82019", town="Sant'Agata de' Goti", seed_offset=0, orders=240, pupils=180,
    ),
    "axsdb": dict(
        code="NAPS11000C", prgcnt=1, tipo="LICEO SCIENTIFICO STATALE",
        nome="\"Leonardo da Vinci\"", cf="LSSLDV52A01F839W", indi="Piazza Sant'Anna, 3",
        cap="80100", town="Napoli", seed_offset=7, orders=60, pupils=40,
    ),
}
# A second user row, so that the statements' filter on the school code has work to do.
OTHER_USER = dict(
    code="BNMM00100Q", tipo="CENTRO PROVINCIALE ISTRUZIONE ADULTI", nome="\"Benevento 1\"",
    cf="CPIBNV01A01A783B", indi="Viale dell'Università, 1", cap="82100", town="Benevento",
)

SURNAMES = [
    "Rossi", "Russo", "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo", "Ricci",
    "Marino", "Greco", "Bruno", "Gallo", "Conti", "De Luca", "Mancini", "Costa", "Giordano",
    "Rizzo", "Lombardi", "Moretti", "D'Angelo", "D'Amico", "Dell'Acqua", "Dell'Orto",
    "Degl'Innocenti", "Cantù", "Zoppè", "Pelà", "Lo Iacono", "La Rosa", "Di Giovanni",
    "De Santis", "Sorrentino", "Iannone", "Mastrangelo", "Pagliuca", "Ciccarelli",
    "Mazzarella", "Fusco", "Cusano", "Izzo", "Parente", "D'Onofrio", "Sant'Elia", "Nicolò",
]
FIRST_NAMES = [
    "Giulia", "Sofia", "Aurora", "Alice", "Ginevra", "Emma", "Giorgia", "Beatrice",
    "Francesco", "Alessandro", "Leonardo", "Lorenzo", "Mattia", "Andrea", "Gabriele",
    "Tommaso", "Nicolò", "Niccolò", "Noè", "Gioele", "Raffaele", "Chiara", "Martina", "Anna",
    "Maria Grazia", "Giosuè", "Loredana", "Salvatore", "Antonio", "Gennaro", "Carmela",
    "Assunta", "Rosaria", "Elia", "Pasquale", "Annunziata",
]
STREETS = [
    "Via Roma", "Corso Garibaldi", "Piazza Umberto I", "Via Sant'Anna", "Via dell'Industria",
    "Viale dei Pini", "Via Nazionale Appia", "Contrada Sant'Antonio", "Vico II San Giuseppe",
    "Via Caduti di Nassiriya", "Piazza Sant'Agata", "Via Annunziata", "Via G. Verdi",
    "Largo Trieste", "Via Cesare Battisti", "Via dei Mille", "Via Nicolò Tommaseo",
    "Via Forlì", "Via Sant'Alfonso de' Liguori", "Via Vittorio Emanuele III",
]
TRADES = [
    "Cartoleria", "Ferramenta", "Libreria", "Tipografia", "Agenzia Viaggi", "Autolinee",
    "Farmacia", "Studio Tecnico", "Elettroforniture", "Impresa di Pulizie", "Informatica",
    "Arredi Scolastici", "Idraulica", "Edilizia", "Ottica", "Bar Pasticceria",
]
FORMS = ["S.r.l.", "S.n.c.", "S.p.A.", "& Figli", "di {first} {surname}", "S.a.s.", ""]
REASONS = [
    "Acquisto materiale di facile consumo",
    "Acquisto materiale di pulizia",
    "Manutenzione fotocopiatrice – canone trimestrale",
    "Viaggio d'istruzione – classi 3ª A e 3ª B",
    "Uscita didattica al museo – quota ingresso",
    "Fornitura toner e cartucce",
    "Rimborso spese di missione",
    "Compenso esperto esterno progetto PON",
    "Quota associativa rete di scuole",
    "Assicurazione alunni e personale",
    "Canone connettività e servizi di rete",
    "Abbonamento riviste didattiche",
    "Acquisto libri per la biblioteca d'istituto",
    "Spese postali e valori bollati",
    "Tassa rifiuti (TARI) – sede centrale",
    "Corso di formazione sulla sicurezza (D.Lgs. 81/2008)",
    "Noleggio pullman per gara sportiva",
    "Piccola manutenzione dell'edificio",
]


def sql_text(value):
    if value is None:
        return "NULL"
    return "'" + str(value).replace("'", "''") + "'"


def sql_num(value):
    return "NULL" if value is None else str(value)


def sql_date(value):
    return "NULL" if value is None else "'" + value.isoformat() + "'"


def insert_rows(out, table, columns, rows, batch=500):
    """Multi-row INSERTs, which both PostgreSQL and SQLite accept."""
    for start in range(0, len(rows), batch):
        chunk = rows[start:start + batch]
        out.append("INSERT INTO %s (%s) VALUES\n" % (table, ", ".join(columns)))
        out.append(",\n".join("(" + ", ".join(r) + ")" for r in chunk))
        out.append(";\n")


class Towns:
    def __init__(self, csv_path):
        with open(csv_path, encoding="utf-8", newline="") as f:
            rows = list(csv.DictReader(f, delimiter=";"))
        self.rows = rows
        self.by_name = {r["nome"]: r for r in rows}
        self.by_prov = {}
        for r in rows:
            self.by_prov.setdefault(r["sigla_provincia"], []).append(r)

    @staticmethod
    def cap(row):
        real = REAL_CAP.get(row["nome"])
        if real:
            return real
        # Made up: two digits from the province part of the ISTAT code, three from the town.
        prov, prog = int(row["codice_istat"][:3]), int(row["codice_istat"][3:])
        return "%02d%03d" % (10 + prov % 90, prog % 1000)

    def code(self, name):
        return self.by_name[name]["codice_catastale"]

    def name_of(self, code):
        for r in self.rows:
            if r["codice_catastale"] == code:
                return r["nome"]
        return None


class Payee:
    def __init__(self, key, name, town, street, tipo="C", account=None, town_code=None):
        self.key = key
        self.name = name
        self.town = town            # town name, or None
        self.town_code = town_code  # explicit code when it must not be the town's own
        self.street = street
        self.tipo = tipo
        self.account = account
        self.sissi_id = None
        self.argo_id = None


class Order:
    def __init__(self, payee, amount, mode, account, notes, reason, annoc_prev=False,
                 shared_imp=None):
        self.payee = payee
        self.amount = None if amount is None else Decimal(amount)
        self.mode = mode
        self.account = account
        self.notes = notes
        self.reason = reason
        self.annoc_prev = annoc_prev
        self.shared_imp = shared_imp
        self.year = None
        self.num = None
        self.date = None
        self.list_num = None
        self.imp = None


class DataSet:
    """One school's year of lists and orders, plus the last lists of the year before."""

    def __init__(self, towns, school, year, n_orders, seed, big_list=0):
        self.towns = towns
        self.school = school
        self.year = year
        self.payees = []
        self.orders = []          # every order, in table order (year before first)
        self.lists = []           # (year, number, date)
        self.rng = random.Random(seed * 7919 + 17)
        self.make_special_payees()
        self.make_pool_payees(60 if n_orders <= 500 else 300)
        self.make_previous_year()
        self.make_year(n_orders, big_list)
        self.number_payees()

    # -- payees --------------------------------------------------------------------------------
    def add_payee(self, *args, **kw):
        p = Payee(*args, **kw)
        self.payees.append(p)
        return p

    def make_special_payees(self):
        t = self.school["town"]
        P = self.add_payee
        self.p = dict(
            comune=P("comune", "Comune di " + t, t,
                     "Piazza Municipio, 1", account="12345678"),
            comune2=P("comune2", "Ufficio Tributi Comunale", t,
                      "Via Sant'Anna, 4", account="12345678"),
            cartoleria=P("cartoleria", "Cartoleria L'Àncora di Nicolò Esposito",
                         "Sant'Agata de' Goti", "Via dell'Industria, 27/A", account="1017"),
            enel=P("enel", "Enel Energia S.p.A.", "Roma", "Viale Regina Margherita, 125",
                   account="000012345679"),
            giunti=P("giunti", "Edizioni Giunti Scuola S.r.l.", "Firenze",
                     "Via Bolognese, 165"),
            damico=P("damico", "D'Amico Maria Teresa", "Benevento", "Contrada Pezzapiana, 9"),
            banca=P("banca", "Banca Popolare dell'Irpinia S.p.A.", "Avellino",
                    "Corso Vittorio Emanuele, 42", tipo="F", account="23456789"),
            asl=P("asl", "ASL Benevento - Dipartimento di Prevenzione", "Benevento",
                  "Via Oderisio, 1", account="54321098"),
            associazione=P("associazione", "Associazione Culturale \"Città di Cefalù\"",
                           "Cefalù", "Corso Ruggero, 139", account=" 76543210\t"),
            viaggi=P("viaggi", "Agenzia Viaggi Bell'Italia di Loredana Cantù", "Forlì",
                     "Corso della Repubblica, 88", account="87654321"),
            coop=P("coop", "Società Cooperativa Sociale L'Aquilone a r.l.", "L'Aquila",
                   "Via Sant'Andrea, 15", account="33445566"),
            # Town codes the look-up must cope with: one blank, unknown, lower case, none.
            blank_town=P("blank_town", "Pro Loco \"Sant'Elia\"", None, "Via Vecchia, 2",
                         account="11223344", town_code=" "),
            unknown_town=P("unknown_town", "Museo Diocesano d'Arte Sacra", None,
                           "Piazza Duomo, 1", account="44556677", town_code="X999"),
            lower_town=P("lower_town", "Parrocchia di San Menna", None, "Via Riello, 30",
                         account="55667788",
                         town_code=self.towns.code("Sant'Agata de' Goti").lower()),
            no_town=P("no_town", "Fondazione \"Città della Scienza\"", None, None,
                      account="66778899"),
            poste=P("poste", "Poste Italiane S.p.A. - Filiale di Benevento", "Benevento",
                    "Piazza Santa Sofia, 1", account="000000012345"),
        )

    def make_pool_payees(self, count):
        rng = self.rng
        near = self.towns.by_prov.get("BN", []) + self.towns.by_prov.get("NA", [])
        far = self.towns.rows
        for i in range(count):
            town = rng.choice(near if rng.random() < 0.7 else far)["nome"]
            surname, first = rng.choice(SURNAMES), rng.choice(FIRST_NAMES)
            if rng.random() < 0.3:
                name = "%s %s" % (surname, first)  # a person: teacher, expert, parent
            else:
                form = rng.choice(FORMS).format(first=first, surname=surname)
                name = ("%s %s %s" % (rng.choice(TRADES), surname, form)).strip()
            street = "%s, %d" % (rng.choice(STREETS), rng.randint(1, 220))
            account = str(rng.randint(10 ** 7, 10 ** 12 - 1)).zfill(rng.choice((8, 10, 12)))
            self.add_payee("pool%d" % i, name, town, street, account=account,
                           tipo="C" if rng.random() < 0.95 else "F")
        self.pool = [p for p in self.payees if p.key.startswith("pool")]

    def number_payees(self):
        for i, p in enumerate(self.payees):
            p.sissi_id = "F%05d" % (i + 1)
            p.argo_id = i + 1

    # -- orders and lists ----------------------------------------------------------------------
    def special_lists(self):
        """The hand-made lists: every case the program must handle, at fixed numbers."""
        p, y = self.p, self.year
        O = Order
        return [
            # 1: valid accounts, several modes, a payee of type F, blanks around an account.
            (dt.date(y, 1, 23), [
                O(p["comune"], "150.00", POSTAL, "12345678", None,
                  "Contributo servizio mensa – gennaio"),
                O(p["cartoleria"], "98.50", POSTAL, "1017", "Fattura n. 12 del 9/1",
                  "Acquisto materiale di facile consumo"),
                O(p["giunti"], "1234.56", 2, "IT60X0542811101000000123456", None,
                  "Acquisto libri per la biblioteca d'istituto"),
                O(p["enel"], "2345.67", POSTAL, "000012345679", "",
                  "Fornitura energia elettrica – dicembre"),
                O(p["damico"], "45.00", 1, None, None, "Rimborso spese di missione"),
                O(p["banca"], "18.30", POSTAL, "23456789", None, "Commissioni bancarie"),
                O(p["asl"], "7.35", POSTAL2, "54321098", None, "Diritti di segreteria"),
                O(p["associazione"], "300.00", POSTAL, " 76543210\t", None,
                  "Quota partecipazione rassegna teatrale"),
                O(p["blank_town"], "25.00", POSTAL, "11223344", None, "Contributo festa patronale"),
                O(p["unknown_town"], "12.00", POSTAL, "44556677", None,
                  "Ingresso mostra – 2 docenti"),
                O(p["lower_town"], "60.00", POSTAL, "55667788", None, "Offerta per uso sala"),
                O(p["no_town"], "84.00", POSTAL, "66778899", None, "Laboratorio scientifico"),
            ]),
            # 2: faulty account fields among valid ones.
            (dt.date(y, 2, 16), [
                O(p["viaggi"], "1500.00", POSTAL, "CC12AB34", None, "Acconto viaggio d'istruzione"),
                O(p["coop"], "420.80", POSTAL, "1234567890123", None,
                  "Servizio di assistenza specialistica"),
                O(p["poste"], "35.20", POSTAL, "", None, "Spese postali e valori bollati"),
                O(p["asl"], "15.49", POSTAL, None, None, "Visite mediche personale"),
                O(p["cartoleria"], "76.10", POSTAL, "   ", None, "Cancelleria segreteria"),
                O(p["enel"], "1999.99", POSTAL, "IT60X0542811101000000123456", None,
                  "Fornitura energia elettrica – gennaio"),
                O(p["viaggi"], "650.00", POSTAL, "87654321", None, "Saldo uscita didattica"),
                O(p["giunti"], "310.00", 2, "IT60X0542811101000000123456", None,
                  "Abbonamento riviste didattiche"),
            ]),
            # 3: several orders into one account (cumulation), a zero amount, another account.
            (dt.date(y, 3, 12), [
                O(p["comune"], "120.00", POSTAL, "12345678", "Refezione scolastica – febbraio",
                  "Contributo servizio mensa – febbraio", shared_imp="mensa"),
                O(p["comune"], "35.50", POSTAL, "12345678", None, "Trasporto alunni disabili",
                  shared_imp="mensa"),
                O(p["comune2"], "0.45", POSTAL, "12345678", None, "Conguaglio tassa rifiuti"),
                O(p["comune"], "0.00", POSTAL, "12345678", None, "Regolarizzazione contabile"),
                O(p["coop"], "980.00", POSTAL, "33445566", None, "Servizio di pre-scuola"),
                O(p["damico"], "62.40", 2, "IT02L1234512345123456789012", None,
                  "Rimborso spese di missione"),
            ]),
            # 4: every postal order faulty, by account field and by notes.
            (dt.date(y, 4, 20), [
                O(p["poste"], "50.00", POSTAL, None, None, "Spese postali"),
                O(p["asl"], "22.00", POSTAL, "", "", "Diritti sanitari"),
                O(p["cartoleria"], "140.00", POSTAL, "  ", "Saldo fattura", "Carta per fotocopie"),
                O(p["giunti"], "89.90", 2, "IT60X0542811101000000123456", None, "Guide didattiche"),
            ]),
            # 5: no postal order at all.
            (dt.date(y, 5, 18), [
                O(p["giunti"], "455.00", 2, "IT60X0542811101000000123456", None,
                  "Libri di narrativa"),
                O(p["damico"], "30.00", 1, None, None, "Piccole spese"),
                O(p["coop"], "1200.00", 4, None, None, "Servizio di assistenza – aprile"),
            ]),
            # 6: the account number written in the payment notes.
            (dt.date(y, 6, 15), [
                O(p["comune"], "210.00", POSTAL, "12345678",
                  "Versamento su c/c postale n. 12345678 del 5/6",
                      "Contributo servizio mensa – maggio"),
                O(p["viaggi"], "880.00", POSTAL, "87654321",
                  "c/c 87654321 - saldo fattura n. 45 del 12/06/%d" % y,
                      "Saldo viaggio d'istruzione"),
                O(p["cartoleria"], "43.20", POSTAL, None, "Rif. fattura n. 123 del 12/06",
                  "Cancelleria"),
                O(p["coop"], "310.00", POSTAL, None, "Pagamento a saldo", "Servizio educativo"),
                O(p["asl"], "5.16", POSTAL, None, None, "Diritti di segreteria"),
                O(p["poste"], "12.40", POSTAL, None, "", "Raccomandate"),
                O(p["poste"], "8.60", POSTAL, None, "   ", "Francobolli"),
                O(p["enel"], "1640.25", POSTAL, None, "ccp 001017263549",
                  "Fornitura energia elettrica – maggio"),
                O(p["associazione"], "150.00", POSTAL, None,
                  "conto 98765432; IBAN IT60X0542811101000000123456", "Quota rassegna musicale"),
                O(p["unknown_town"], "20.00", POSTAL, None,
                  "Quota attività – c/c 11223344 – è già stata anticipata",
                  "Visita guidata"),
            ]),
            # 7: two postal modes in one list, an order on last year's commitment.
            (dt.date(y, 6, 29), [
                O(p["asl"], "27.00", POSTAL2, "54321098", None, "Diritti di segreteria"),
                O(p["poste"], "75.00", POSTAL2, "000000012345", None, "Bollettini premarcati"),
                O(p["comune"], "99.99", POSTAL, "12345678", None,
                  "Residuo contributo mensa %d" % (y - 1), annoc_prev=True),
                O(p["coop"], "1.00", POSTAL, "33445566", None, "Arrotondamento"),
                O(p["viaggi"], "12500.00", 2, "IT60X0542811101000000123456", None,
                  "Viaggio d'istruzione – saldo"),
            ]),
        ]

    def filler_order(self):
        rng = self.rng
        payee = rng.choice(self.pool)
        mode = rng.choices([POSTAL, POSTAL2, 2, 1, 4, 5, 7], [40, 8, 35, 5, 7, 3, 2])[0]
        amount = Decimal(rng.choice((
            rng.randint(100, 9999), rng.randint(1000, 99999), rng.randint(10000, 999999),
            rng.randint(100, 5000) * 100))) / 100
        notes = None
        if mode in (POSTAL, POSTAL2):
            account = payee.account
            r = rng.random()
            if r < 0.03:
                account = rng.choice((None, "", "n.d.", "   "))
            r = rng.random()
            if r < 0.25:
                notes = "Versamento su c/c %s" % payee.account.strip()
            elif r < 0.45:
                notes = "Fattura n. %d del %d/%d/%d" % (
                    rng.randint(1, 999), rng.randint(1, 28), rng.randint(1, 12), self.year)
            elif r < 0.50:
                notes = ""
        else:
            account = "IT%02dX%022d" % (rng.randint(10, 99), rng.randint(0, 10 ** 22 - 1)) \
                if mode == 2 else None
        return Order(payee, str(amount.quantize(Decimal("0.01"))), mode, account, notes,
                     rng.choice(REASONS))

    def big_list_order(self):
        """A postal order of a creditor, for the large list: every one is listed by SISSI's
        orders statement; about one in fifty has a faulty account field."""
        rng = self.rng
        payee = rng.choice(self.creditors)
        amount = Decimal(rng.choice((rng.randint(100, 9999), rng.randint(1000, 99999),
                                     rng.randint(100, 5000) * 100))) / 100
        account = payee.account
        if rng.random() < 0.02:
            account = rng.choice((None, "", "n.d.", "   "))
        r = rng.random()
        notes = None
        if r < 0.25:
            notes = "Versamento su c/c %s" % payee.account.strip()
        elif r < 0.45:
            notes = "Fattura n. %d del %d/%d/%d" % (
                rng.randint(1, 999), rng.randint(1, 28), rng.randint(1, 12), self.year)
        return Order(payee, str(amount.quantize(Decimal("0.01"))), POSTAL, account, notes,
                     rng.choice(REASONS))

    def make_previous_year(self):
        """The last lists of the year before, so a period may span the turn of the year."""
        p, y = self.p, self.year - 1
        O = Order
        lists = [
            (dt.date(y, 12, 10), [
                O(p["comune"], "140.00", POSTAL, "12345678", None,
                  "Contributo servizio mensa – novembre"),
                O(p["cartoleria"], "64.30", POSTAL, "1017", None, "Materiale per addobbi natalizi"),
                O(p["giunti"], "210.00", 2, "IT60X0542811101000000123456", None, "Strenne libri"),
            ]),
            (dt.date(y, 12, 22), [
                O(p["enel"], "2100.00", POSTAL, "000012345679", None,
                  "Fornitura energia elettrica – novembre"),
                O(p["poste"], "18.00", POSTAL, "000000012345", None, "Spese postali"),
            ]),
            # Every order into one account: cumulated in two slips, one after the other.
            (dt.date(y, 12, 29), [
                O(p["comune"], "40.00", POSTAL, "12345678", None, "Contributo mensa – ottobre"),
                O(p["comune"], "25.00", POSTAL, "12345678", None, "Trasporto alunni – ottobre"),
                O(p["comune2"], "12.50", POSTAL, "12345678", None, "Tassa rifiuti – saldo"),
                O(p["comune"], "7.00", POSTAL, "12345678", None, "Diritti di segreteria"),
            ]),
        ]
        self.place_lists(y, lists, first_list=41, first_order=301)

    def make_year(self, n_orders, big_list=0):
        y = self.year
        specials = self.special_lists()
        n_special = sum(len(orders) for _, orders in specials)
        unlisted = 3
        n_filler = max(0, n_orders - n_special - unlisted)
        # Generated lists run from July to mid December, a few orders each.
        filler_lists = []
        sizes = []
        while sum(sizes) < n_filler:
            sizes.append(min(self.rng.randint(4, 14), n_filler - sum(sizes)))
        start, end = dt.date(y, 7, 6), dt.date(y, 12, 11)
        span = (end - start).days
        for i, size in enumerate(sizes):
            offset = (span * i) // (len(sizes) - 1) if len(sizes) > 1 else 0
            day = start + dt.timedelta(days=offset)
            filler_lists.append((day, [self.filler_order() for _ in range(size)]))
        if big_list > 0:
            # After the generated lists, so that everything before it stays as it was.
            self.creditors = [p for p in self.pool if p.tipo == "C"]
            filler_lists.append((dt.date(y, 12, 12),
                                 [self.big_list_order() for _ in range(big_list)]))
        self.place_lists(y, specials + filler_lists, first_list=1, first_order=1)
        # Orders issued in December and not yet sent in a list; the very last row of the
        # orders table therefore lies in this year.
        rest = [
            Order(self.p["comune"], "130.00", POSTAL, "12345678", None,
                  "Contributo servizio mensa – novembre"),
            Order(self.p["viaggi"], "240.00", POSTAL, "87654321", None, "Acconto uscita didattica"),
            Order(self.p["damico"], "18.75", 1, None, None, "Rimborso spese"),
        ]
        self.place_orders(y, rest, dt.date(y, 12, 14), None)

    def place_lists(self, year, lists, first_list, first_order):
        self.next_order = first_order
        for i, (day, orders) in enumerate(lists):
            num = first_list + i
            self.lists.append((year, num, day))
            self.place_orders(year, orders, day - dt.timedelta(days=2), num)

    def place_orders(self, year, orders, day, list_num):
        if not hasattr(self, "next_order"):
            self.next_order = 1
        for o in orders:
            o.year, o.num, o.date, o.list_num = year, self.next_order, day, list_num
            self.next_order += 1
            self.orders.append(o)

    def assign_commitments(self):
        """Commitment numbers per (year, commitment year); orders may share one."""
        counters, shared, rows = {}, {}, []
        for o in self.orders:
            annoc = o.year - 1 if o.annoc_prev else o.year
            key = (o.year, o.shared_imp) if o.shared_imp else None
            if key and key in shared:
                o.imp = shared[key]
                continue
            n = counters.get((o.year, annoc), 0) + 1
            counters[(o.year, annoc)] = n
            o.imp = (annoc, n)
            if key:
                shared[key] = o.imp
            rows.append((o.year, annoc, n, o.payee))
        return rows


# -- pupils ------------------------------------------------------------------------------------
def make_pupils(towns, count, seed, school_town):
    rng = random.Random(seed * 31 + 5)
    near = [r for prov in ("BN", "CE", "AV") for r in towns.by_prov.get(prov, [])]
    home = towns.by_name[school_town]
    pupils = []
    for i in range(count):
        r = rng.random()
        town = home if r < 0.5 else rng.choice(near) if r < 0.95 else rng.choice(towns.rows)
        street = "%s, %d" % (rng.choice(STREETS), rng.randint(1,
            150)) if rng.random() > 0.04 else None
        pupils.append([rng.choice(SURNAMES), rng.choice(FIRST_NAMES), street,
                       town["codice_catastale"]])
    # Fixed cases: two pupils with the same name, a missing town, an unknown town code (the
    # SISSI register still lists both, with no town; ARGO's join leaves them out).
    if count >= 20:
        pupils[3][:2] = ["Esposito", "Giuseppe"]
        pupils[17][:2] = ["Esposito", "Giuseppe"]
        pupils[5][:2] = ["D'Angelo", "Nicolò"]
        pupils[8][:2] = ["Lucà", "Francesca"]
        pupils[9][:2] = ["De Luca", "Niccolò"]
        pupils[count - 2][3] = None
        pupils[count - 1][3] = "X999"
    return pupils


# -- writers -----------------------------------------------------------------------------------
def header(kind, args):
    return ("-- Generated by standins/generate.py %s; do not edit.\n"
            "-- %s\n" % (" ".join(args), kind))


def write_sissi(path, towns, ds, pupils, args):
    s = ds.school
    out = [header("SISSI/AXIOS stand-in for PostgreSQL.", args)]
    out.append("BEGIN;\n")
    out.append((HERE / "sissi-schema.sql").read_text(encoding="utf-8"))
    out.append("\n")
    insert_rows(out, "sissi.tb_usr_comuni",
                ["fs_comuni_id", "fs_comuni_desc", "fs_comuni_pr", "fs_comuni_cap"],
                [[sql_text(r["codice_catastale"]), sql_text(r["nome"]),
                  sql_text(r["sigla_provincia"]), sql_text(Towns.cap(r))] for r in towns.rows])
    users = [dict(s), OTHER_USER]
    insert_rows(out, "sissi.tb_usr_user",
                ["fs_user_id", "fs_user_tipo", "fs_user_nome", "fs_user_cod_mec",
                 "fs_user_cod_fis", "fs_user_indi", "fs_user_cap", "fs_user_com_id"],
                [[sql_text(u["code"]), sql_text(u["tipo"]), sql_text(u["nome"]),
                  sql_text(u["code"]), sql_text(u["cf"]), sql_text(u["indi"]),
                  sql_text(u["cap"]), sql_text(towns.code(u["town"]))] for u in users])
    modes = []
    for sc in (s["code"], OTHER_USER["code"]):
        for code, desc, pay in MODES:
            modes.append([sql_text(sc), sql_text(str(code)), sql_text(desc),
                          sql_text("C" if pay else "R")])
    insert_rows(out, "sissi.tb_fin_pag",
                ["fs_pag_sc", "fs_pag_cod", "fs_pag_desc", "fs_pag_pagris"], modes)

    def town_code(p):
        if p.town_code is not None:
            return p.town_code
        return towns.code(p.town) if p.town else None

    def cap(p):
        if p.town:
            return Towns.cap(towns.by_name[p.town])
        name = towns.name_of(p.town_code.upper()) if p.town_code else None
        return Towns.cap(towns.by_name[name]) if name else None

    insert_rows(out, "sissi.tb_mag_fornit",
                ["fs_fornit_id", "fs_fornit_ragsoc", "fs_fornit_citta_id", "fs_fornit_indi",
                 "fs_fornit_cap", "fs_fornit_tipo"],
                [[sql_text(p.sissi_id), sql_text(p.name), sql_text(town_code(p)),
                  sql_text(p.street), sql_text(cap(p)), sql_text(p.tipo)] for p in ds.payees])
    imps = ds.assign_commitments()
    insert_rows(out, "sissi.tb_cnt_imp",
                ["fs_imp_sc", "fs_imp_anno", "fi_imp_prgcnt", "fs_imp_annoc", "fi_imp_num",
                 "fs_imp_debcre"],
                [[sql_text(s["code"]), sql_text(str(y)), str(s["prgcnt"]), sql_text(str(annoc)),
                  str(n), sql_text(p.sissi_id)] for y, annoc, n, p in imps])
    # Table order is the order of insertion: the last row is the last order of the year.
    insert_rows(out, "sissi.tb_cnt_ord_pag",
                ["fs_pag_sc", "fs_pag_anno", "fi_pag_prgcnt", "fi_pag_num", "fdc_pag_imp",
                 "fs_pag_nccb", "fs_pag_nota", "fd_pag_data", "fs_pag_desc", "fs_pag_mod",
                 "fs_pag_annoc", "fi_pag_nimp"],
                [[sql_text(s["code"]), sql_text(str(o.year)), str(s["prgcnt"]), str(o.num),
                  sql_num(o.amount), sql_text(o.account), sql_text(o.notes), sql_date(o.date),
                  sql_text(o.reason), str(o.mode), sql_text(str(o.imp[0])), str(o.imp[1])]
                 for o in ds.orders])
    insert_rows(out, "sissi.tb_cnt_dist",
                ["fs_dist_sc", "fs_dist_anno", "fi_dist_prgcnt", "fi_dist_num", "fd_dist_data"],
                [[sql_text(s["code"]), sql_text(str(y)), str(s["prgcnt"]), str(n), sql_date(d)]
                 for y, n, d in ds.lists])
    insert_rows(out, "sissi.tb_cnt_distp",
                ["fs_distp_sc", "fs_distp_anno", "fi_distp_prgcnt", "fi_distp_num",
                 "fi_distp_npag"],
                [[sql_text(s["code"]), sql_text(str(o.year)), str(s["prgcnt"]),
                  str(o.list_num), str(o.num)] for o in ds.orders if o.list_num is not None])
    insert_rows(out, "sissi.tb_alu_alunni",
                ["fs_alu_id", "fs_alu_cogn", "fs_alu_nome", "fs_alu_indi", "fs_alu_com_id"],
                [[str(i + 1), sql_text(c), sql_text(n), sql_text(st), sql_text(t)]
                 for i, (c, n, st, t) in enumerate(pupils)])
    out.append("COMMIT;\n")
    path.write_text("".join(out), encoding="utf-8")


def write_bilancio(path, towns, ds, args):
    out = [header("ARGO \"Bilancio\" stand-in for SQLite.", args)]
    out.append("PRAGMA foreign_keys = OFF;\nBEGIN;\n")
    out.append((HERE / "argo-bilancio-schema.sql").read_text(encoding="utf-8"))
    out.append("\n")
    insert_rows(out, "modpagamento", ["modpag", "descrizione"],
                [[str(c), sql_text(d)] for c, d, _ in MODES])

    def town_name(p):
        if p.town:
            return p.town
        if p.town_code and p.town_code.strip():
            return towns.name_of(p.town_code.upper())
        return None

    def cap(p):
        name = town_name(p)
        return Towns.cap(towns.by_name[name]) if name else None

    insert_rows(out, "creditori", ["NCREDITORE", "DENOMRAGSOC", "comune", "indirizzo", "cap"],
                [[str(p.argo_id), sql_text(p.name), sql_text(town_name(p)), sql_text(p.street),
                  sql_text(cap(p))] for p in ds.payees])
    insert_rows(out, "mandati",
                ["A_FINANZIARIO", "NMandato", "Importo", "ccbancaposta", "CausaleAgg",
                 "DataEmissione", "Causale", "modpag", "NCREDITORE", "distinta"],
                [[str(o.year), str(o.num), sql_num(o.amount), sql_text(o.account),
                  sql_text(o.notes), sql_date(o.date), sql_text(o.reason), str(o.mode),
                  str(o.payee.argo_id), sql_num(o.list_num)] for o in ds.orders])
    out.append("COMMIT;\n")
    path.write_text("".join(out), encoding="utf-8")


def write_alunni(path, towns, pupils, args):
    out = [header("ARGO \"Alunni\" stand-in for SQLite.", args)]
    out.append("BEGIN;\n")
    out.append((HERE / "argo-alunni-schema.sql").read_text(encoding="utf-8"))
    out.append("\n")
    insert_rows(out, "comuni", ["cod_comune", "comune", "Cap"],
                [[sql_text(r["codice_catastale"]), sql_text(r["nome"]),
                  sql_text(Towns.cap(r))] for r in towns.rows])
    # Keys are letters and digits; one holds a quote, as some registers' keys do.
    def key(i):
        return "D'A12" if i == 11 else "A%d" % (i + 1)

    insert_rows(out, "alu_alunni", ["matricola", "cognome", "nome", "via", "comune_residenza"],
                [[sql_text(key(i)), sql_text(c), sql_text(n), sql_text(st),
                  sql_text(t)] for i, (c, n, st, t) in enumerate(pupils)])
    out.append("COMMIT;\n")
    path.write_text("".join(out), encoding="utf-8")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, type=Path, help="folder for the SQL files")
    ap.add_argument("--orders", type=int, default=None,
                    help="orders of the year in SISSI and Bilancio (default 240; 10000 for "
                         "benchmarks)")
    ap.add_argument("--big-list", type=int, default=0, metavar="N",
                    help="one more list of N postal orders in SISSI and Bilancio (default none)")
    ap.add_argument("--pupils", type=int, default=None, metavar="N",
                    help="pupils of the SISSI school and of ARGO (default 180; 5000 for "
                         "benchmarks)")
    ap.add_argument("--year", type=int, default=2026, help="financial year (default 2026)")
    ap.add_argument("--seed", type=int, default=1202, help="random seed (default 1202)")
    args = ap.parse_args(argv)
    if args.big_list < 0:
        ap.error("--big-list must not be negative")
    if args.pupils is not None and args.pupils < 20:
        ap.error("--pupils must be at least 20 (the fixed cases need them)")
    shown = [a for a in argv if not a.startswith("--out") and a != str(args.out)]

    towns = Towns(HERE / "comuni-istat.csv")
    args.out.mkdir(parents=True, exist_ok=True)
    for db in ("sissi", "axsdb"):
        school = SCHOOLS[db]
        n = args.orders if (args.orders is not None and db == "sissi") else school["orders"]
        big = args.big_list if db == "sissi" else 0
        seed = args.seed + school["seed_offset"]
        ds = DataSet(towns, school, args.year, n, seed, big)
        npupils = args.pupils if (args.pupils is not None and db == "sissi") else school["pupils"]
        pupils = make_pupils(towns, npupils, seed, school["town"])
        write_sissi(args.out / ("%s.sql" % db), towns, ds, pupils, shown)
        if db == "sissi":
            # ARGO holds the same school's year in its own tables.
            argo_ds = DataSet(towns, school, args.year, n, seed, big)
            write_bilancio(args.out / "bilancio.sql", towns, argo_ds, shown)
            write_alunni(args.out / "alunni.sql", towns,
                         make_pupils(towns, npupils, seed + 1, school["town"]), shown)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
