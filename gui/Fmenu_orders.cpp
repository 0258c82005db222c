// The main window's operations on the accounting products: the connection, the payment modes,
// the lists of a period and the payment orders of a list, for SISSI/AXIOS and for ARGO.
#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include "core/dates.h"
#include "core/ente.h"
#include "core/printrequest.h"
#include "data/datasetmodel.h"
#include "gui/TEditTyped.h"
#include "gui/prompter.h"
#include "gui/tickgrid.h"
#include "gui/widgets.h"
#include "orders/accounting.h"
#include "orders/orderrules.h"
#include "orders/ordersmodel.h"
#include "orders/shownorders.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using gui::named;

namespace {

const auto kArgo = QLatin1String("Argo");

QTableView *grid(const char *name, const QString &accessibleName)
{
    auto *view = named(new QTableView, name);
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setTabKeyNavigation(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    return view;
}

// Opens a dataset under the hourglass cursor, which is gone again before any message.
bool openBusy(data::Dataset &dataset)
{
    gui::BusyCursor busy;
    return dataset.open();
}

// The order numbers of the orders read, in row order.
QList<QVariant> orderNumbersOf(const data::Dataset &q_op)
{
    const int number = q_op.fieldIndex(QStringLiteral("NumeroMandato"));
    QList<QVariant> numbers;
    for (int row = 0; q_op.isOpen() && number >= 0 && row < q_op.recordCount(); ++row)
        numbers << q_op.valueAt(row, number);
    return numbers;
}

// The keys of a grid of which each row is opened on demand: the arrow keys, Page Up/Down, Home
// and End only move the current row (Home and End to the first and the last row), Enter or Space
// opens it. Only a press opens: the release of the Enter that closed a message box lands on the
// grid, and a key held down does not open the row again at every repeat.
class GridKeys : public QObject
{
public:
    GridKeys(QTableView *view, std::function<void()> open)
        : QObject(view), m_view(view), m_open(std::move(open))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (modifiers != Qt::NoModifier)
                return false;
            if (!key->isAutoRepeat())
                m_open();
            return true;
        case Qt::Key_Home:
        case Qt::Key_End: {
            if (modifiers & ~Qt::ControlModifier)
                return false;
            const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
            if (rows == 0)
                return true;
            const int column = std::max(0, m_view->currentIndex().column());
            m_view->setCurrentIndex(
                m_view->model()->index(key->key() == Qt::Key_Home ? 0 : rows - 1, column));
            return true;
        }
        default:
            return false;
        }
    }

private:
    QTableView *m_view;
    std::function<void()> m_open;
};

} // namespace

QWidget *Tfrm_menu::buildListsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    lbl_escludi = named(new QLabel(QStringLiteral(
                            "Attenzione è attiva l'esclusione sul pannello \"DAZEROZIZA "
                            "ORDINARI\". Per procedere bisogna disattivarla!")),
                        "lbl_escludi");
    lbl_escludi->setAlignment(Qt::AlignCenter);
    lbl_escludi->setWordWrap(true);
    // A red dark enough for the white text to be read.
    lbl_escludi->setStyleSheet(QStringLiteral("background: #c00000; color: white; font-weight: bold;"
                                              "padding: 6px;"));
    lbl_escludi->hide();
    layout->addWidget(lbl_escludi);

    pgc_distinte = named(new QTabWidget, "pgc_distinte");
    pgc_distinte->setAccessibleName(QStringLiteral("Distinte"));
    p_sissi = named(new QWidget, "p_sissi");
    p_argo = named(new QWidget, "p_argo");
    pgc_distinte->addTab(p_sissi, QStringLiteral("Distinte"));
    pgc_distinte->addTab(p_argo, QStringLiteral("Distinte"));

    auto *sissiLayout = new QVBoxLayout(p_sissi);
    dbg_dist = grid("dbg_dist", QStringLiteral("Elenco distinte"));
    dbg_dist->setSelectionMode(QAbstractItemView::SingleSelection);
    distModel = new data::DatasetModel(&dm->q_dist, this);
    distModel->setCaptions({QStringLiteral("Esercizio"), QStringLiteral("NumeroDistinta"),
                            QStringLiteral("DataDistinta"), QStringLiteral("ID"),
                            QStringLiteral("Prog")});
    dbg_dist->setModel(distModel);
    dbg_dist->setAccessibleDescription(
        QStringLiteral("Invio o Spazio mostra i mandati della distinta scelta"));
    gui::wholeHeaders(dbg_dist);
    sissiLayout->addWidget(dbg_dist);

    auto *argoLayout = new QGridLayout(p_argo);
    cmb_dist = named(new QComboBox, "cmb_dist");
    cmb_dist->setEditable(true);
    gui::refuseTyping(cmb_dist);
    cmb_dist->setMinimumContentsLength(8);
    sbt_mand_argo = named(new QPushButton(QStringLiteral("Visualizza mandati")), "sbt_mand_argo");
    auto *note = new QLabel(QStringLiteral(
        "N.B.  Se non viene selezionata alcuna distinta           verranno   visualizzatti   tutti "
        "  i   mandati            dell'anno indicato."));
    note->setWordWrap(true);
    note->setMaximumWidth(320);
    argoLayout->addWidget(gui::buddyLabel(QStringLiteral("DISTINTA"), cmb_dist), 0, 0);
    argoLayout->addWidget(cmb_dist, 1, 0);
    argoLayout->addWidget(sbt_mand_argo, 1, 1);
    argoLayout->addWidget(note, 2, 0, 1, 2);
    argoLayout->setColumnStretch(2, 1);
    argoLayout->setRowStretch(3, 1);
    layout->addWidget(pgc_distinte, 1);

    // The total and the deduction on a panel of their own, off the light end of the page.
    auto *bottom = gui::panel("pnl_tot_dist");
    auto *bottomLayout = new QVBoxLayout(bottom);
    auto *totals = new QHBoxLayout;
    lbl_tot_dist = named(new QLabel(QStringLiteral("...")), "lbl_tot_dist");
    lbl_tot_dist->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    auto *distCaption = new QLabel(QStringLiteral("TOTALE Distinta:"));
    // No buddy: the total's own name already begins with this caption, and a screen reader
    // would say it twice.
    gui::captionValue(lbl_tot_dist, distCaption->text());
    totals->addWidget(distCaption);
    totals->addWidget(lbl_tot_dist);
    totals->addStretch(1);
    bottomLayout->addLayout(totals);

    lbl_meno = named(
        new QLabel(QStringLiteral(
            "Se l'istituzione è solita nel trattenere le spese postali sui bollettini allora, "
            "tramite il campo sottostante, esiste la possibilità di trattenere il valore "
            "digitato su tutti i bollettini.                        N.B. Se quache bollettino non "
            "necessita di trattenuta, basta escluderlo dalla stampa tramite la dicitura "
            "\"Escludi alcuni mandati\" (sita sul pannello \"Dazeroziza ordinari\") e "
            "stamparlo/i in un secondo momento.")),
        "lbl_meno");
    lbl_meno->setWordWrap(true);
    edt_meno = named(new TEditTyped(TEditTyped::Kind::Number), "edt_meno");
    edt_meno->setMaxLength(4);
    edt_meno->setFixedWidth(edt_meno->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 14);
    lbl_meno2 = named(gui::buddyLabel(QStringLiteral("Sottrarre da tutti i bollettini il valore di Euro"),
                                       edt_meno),
                      "lbl_meno2");
    auto *deduction = new QHBoxLayout;
    deduction->addWidget(lbl_meno2);
    deduction->addWidget(edt_meno);
    deduction->addStretch(1);
    bottomLayout->addWidget(lbl_meno);
    bottomLayout->addLayout(deduction);
    layout->addWidget(bottom);
    for (QWidget *w : {static_cast<QWidget *>(lbl_meno), static_cast<QWidget *>(lbl_meno2),
                       static_cast<QWidget *>(edt_meno)})
        w->hide();
    return page;
}

QWidget *Tfrm_menu::buildOrdersPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    pnl_tit1 = named(new QLabel(QStringLiteral("Mandati della distinta da pagare su C/C postale")),
                     "pnl_tit1");
    pnl_tit1->setAlignment(Qt::AlignCenter);
    pnl_tit1->setFocusPolicy(Qt::StrongFocus);
    pnl_tit1->setAccessibleName(pnl_tit1->text());
    pnl_tit1->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; padding: 4px;"));
    layout->addWidget(pnl_tit1);

    pnl_tiposta = named(new QGroupBox(QStringLiteral("Modalità di stampa:")), "pnl_tiposta");
    auto *modeLayout = new QHBoxLayout(pnl_tiposta);
    rdb_cumno = named(new QRadioButton(QStringLiteral("Singolo")), "rdb_cumno");
    rdb_cumsi = named(new QRadioButton(QStringLiteral("Cumulo")), "rdb_cumsi");
    rdb_cumno->setChecked(true);
    ckb_esc_ord = named(new QCheckBox(QStringLiteral("Escludi tutti")), "ckb_esc_ord");
    ckb_esc_ord->hide();
    lbl_attdis = named(new QPushButton(QStringLiteral("Escludi alcuni mandati")), "lbl_attdis");
    lbl_attdis->setFlat(true);
    lbl_attdis->setCursor(Qt::PointingHandCursor);
    lbl_attdis->setAutoDefault(false);
    showExclusionSwitch(false);
    modeLayout->addWidget(rdb_cumno);
    modeLayout->addWidget(rdb_cumsi);
    modeLayout->addSpacing(24);
    modeLayout->addWidget(lbl_attdis);
    modeLayout->addWidget(ckb_esc_ord);
    modeLayout->addStretch(1);
    pnl_tiposta->hide();
    layout->addWidget(pnl_tiposta);

    pnl_mand = named(new QWidget, "pnl_mand");
    auto *ordersLayout = new QVBoxLayout(pnl_mand);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    dbg_op = grid("dbg_op", QStringLiteral("Mandati"));
    // The marks are set by the program and, while orders are chosen, by the tick boxes only:
    // neither a stray click nor Ctrl+A marks a row.
    dbg_op->setSelectionMode(QAbstractItemView::NoSelection);
    opModel = new orders::OrdersModel(&dm->q_op, this);
    dbg_op->setModel(opModel);
    opModel->setMarks(dbg_op->selectionModel());
    gui::wholeHeaders(dbg_op);
    gui::tickRowsByMouseAndKeyboard(dbg_op, opModel);
    // While a cumulated slip is being printed the grid is hidden, so that only that slip is in
    // view; its place stays empty rather than let the panels below spread over the page.
    QSizePolicy keepPlace = dbg_op->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    dbg_op->setSizePolicy(keepPlace);
    ordersLayout->addWidget(dbg_op, 1);
    auto *totalPanel = gui::panel("pnl_tot");
    auto *total = new QHBoxLayout(totalPanel);
    lbl_tot = named(new QLabel(QStringLiteral("...")), "lbl_tot");
    lbl_tot->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    lbl_detot = named(new QLabel(QStringLiteral("TOTALE Mandati C/C Postale:")), "lbl_detot");
    gui::captionValue(lbl_tot, lbl_detot->text());
    bbt_escludi = named(new QPushButton(QStringLiteral("Conferma esclusione")), "bbt_escludi");
    bbt_cumula = named(new QPushButton(QStringLiteral("Conferma cumulo")), "bbt_cumula");
    for (QPushButton *button : {bbt_escludi, bbt_cumula}) {
        button->setAutoDefault(false);
        button->hide();
        total->addWidget(button);
    }
    total->addStretch(1);
    total->addWidget(lbl_detot);
    total->addWidget(lbl_tot);
    ordersLayout->addWidget(totalPanel);
    layout->addWidget(pnl_mand, 1);

    auto *prints = new QHBoxLayout;
    bbt_a4 = named(new QPushButton(QStringLiteral("2 Dazeroziza su foglio (A4)")), "bbt_a4");
    bbt_2 = named(new QPushButton(QStringLiteral("Bollettino a 2 sez.(singolo)")), "bbt_2");
    bbt_3 = named(new QPushButton(QStringLiteral("Bollettino a 3 sez.(singolo)")), "bbt_3");
    prints->addStretch(1);
    for (QPushButton *button : {bbt_a4, bbt_2, bbt_3}) {
        button->setIcon(gui::standardIcon(QStyle::SP_FileIcon));
        button->setAutoDefault(false);
        prints->addWidget(button);
    }
    prints->addStretch(1);
    layout->addLayout(prints);

    pnl_cumulo = named(new QGroupBox, "pnl_cumulo");
    auto *reasonLayout = new QHBoxLayout(pnl_cumulo);
    edt_caus_cum = named(new QComboBox, "edt_caus_cum");
    edt_caus_cum->setEditable(true);
    // Only "Salva causale" adds a reason to the list, so the list is always Causali.txt.
    edt_caus_cum->setInsertPolicy(QComboBox::NoInsert);
    reasonLayout->addWidget(
        gui::buddyLabel(QStringLiteral("Causale da riportare sul bollettino cumulato:"), edt_caus_cum));
    reasonLayout->addWidget(edt_caus_cum, 1);
    sbt_agg = named(new QPushButton(QStringLiteral("Salva causale")), "sbt_agg");
    sbt_agg->setToolTip(QStringLiteral("Salva causale nell'elenco"));
    sbt_delcaus = named(new QPushButton(QStringLiteral("Elimina causale")), "sbt_delcaus");
    sbt_delcaus->setToolTip(QStringLiteral("Elimina causale dall'elenco"));
    for (QPushButton *button : {sbt_agg, sbt_delcaus}) {
        button->setAutoDefault(false);
        button->hide();
        reasonLayout->addWidget(button);
    }
    pnl_cumulo->hide();
    // The reason is typed under the ticked orders, before "Conferma cumulo" and the prints:
    // Tab goes the same way, though the panel is made last.
    ordersLayout->insertWidget(1, pnl_cumulo);
    QWidget *chain[] = {dbg_op,      edt_caus_cum, sbt_agg, sbt_delcaus, bbt_escludi,
                        bbt_cumula, lbl_tot,      bbt_a4,  bbt_2,       bbt_3};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    return page;
}

void Tfrm_menu::connectOrders()
{
    connect(cmb_connect, &QComboBox::activated, this, &Tfrm_menu::cmb_connectClick);
    connect(cmb_conto, &QComboBox::activated, this, &Tfrm_menu::cmb_contoChange);
    connect(rdb_note, &QRadioButton::clicked, this, &Tfrm_menu::rdb_noteClick);
    connect(rdb_ccb, &QRadioButton::clicked, this, &Tfrm_menu::rdb_ccbClick);
    // A click opens the list it lands on; the keys move through the lists, Enter or Space opens one.
    connect(dbg_dist, &QTableView::clicked, this, &Tfrm_menu::dbg_distCellClick);
    new GridKeys(dbg_dist, [this] { dbg_distCellClick(); });
    connect(sbt_mand_argo, &QPushButton::clicked, this, &Tfrm_menu::sbt_mand_argoClick);
    // A deduction typed after the orders were read reads them again with it.
    connect(edt_meno, &QLineEdit::editingFinished, this, [this] { ordersFollowTheDeduction(); });
    connect(cmb_dist, &QComboBox::activated, this, &Tfrm_menu::cmb_distClick);
    connect(bbt_a4, &QPushButton::clicked, this, &Tfrm_menu::bbt_a4Click);
    connect(bbt_2, &QPushButton::clicked, this, &Tfrm_menu::bbt_2Click);
    connect(bbt_3, &QPushButton::clicked, this, &Tfrm_menu::bbt_3Click);
    connect(lbl_attdis, &QPushButton::clicked, this, &Tfrm_menu::lbl_attdisClick);
    connect(ckb_esc_ord, &QCheckBox::toggled, this, &Tfrm_menu::ckb_esc_ordClick);
    connect(bbt_escludi, &QPushButton::clicked, this, &Tfrm_menu::bbt_escludiClick);
    // Choosing either print mode runs its operation, whoever chose it.
    connect(rdb_cumsi, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rdb_cumsiClick();
    });
    connect(rdb_cumno, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rdb_cumnoClick();
    });
    connect(bbt_cumula, &QPushButton::clicked, this, &Tfrm_menu::bbt_cumulaClick);
    connect(edt_caus_cum, &QComboBox::editTextChanged, this, &Tfrm_menu::edt_caus_cumChange);
    connect(edt_caus_cum, &QComboBox::currentIndexChanged, this, &Tfrm_menu::edt_caus_cumChange);
    connect(sbt_agg, &QPushButton::clicked, this, &Tfrm_menu::sbt_aggClick);
    connect(sbt_delcaus, &QPushButton::clicked, this, &Tfrm_menu::sbt_delcausClick);
    rdb_ccbClick();
}

bool Tfrm_menu::exclusionOn() const
{
    return lbl_attdis->text() == QLatin1String("Disattiva esclusione");
}

// --- Accounting connection ------------------------------------------------------------------

void Tfrm_menu::cmb_connectClick()
{
    const bool argo = cmb_connect->currentText() == kArgo;
    pnl_sissi->setVisible(!argo);
    pnl_argo->setVisible(argo);

    data::Connection &other = argo ? dm->db_sissi : dm->db_argo;
    other.close();

    // The credentials as stored now.
    core::EnteRecord record;
    if (!core::readEnte(*dm, &record)) {
        gui::showError(this, dm->t_ente.lastError());
        return;
    }
    dm->t_ente.close();
    const orders::Credentials credentials = orders::credentialsOf(record, argo);

    data::Connection &connection = argo ? dm->db_argo : dm->db_sissi;
    if (!connection.isOpen()) {
        // The hourglass while connecting; the normal cursor again before any message.
        auto busy = std::make_optional<gui::BusyCursor>();
        const orders::ConnectResult result = orders::connectProduct(connection, argo, credentials);
        if (!result.connected) {
            busy.reset();
            gui::showWarning(this, orders::connectionFailureMessage(argo, result.failure,
                                                                   credentials.password));
            return;
        }
        orders::AccountingYear read;
        if (!argo && !orders::readAccountingYear(*dm, &read)) {
            busy.reset();
            gui::showError(this, dm->t_op.lastError());
            return;
        }
        // The school code and the year of the last order; the whole year becomes the period.
        if (read.found) {
            lbl_scuola->setText(read.school);
            if (!read.year.isEmpty()) {
                lbl_anno_attuale->setText(read.year);
                mke_dadata->setText(QStringLiteral("01/01/") + read.year);
                mke_adata->setText(QStringLiteral("31/12/") + read.year);
            }
        }
    }

    // The payment modes of the product; the chosen text survives the refill.
    dm->q_conto.close();
    dm->q_conto.setConnection(&connection);
    dm->q_conto.setStatement(argo ? orders::argoPaymentModesStatement()
                                  : orders::sissiPaymentModesStatement(lbl_scuola->text()));
    if (!openBusy(dm->q_conto)) {
        gui::showError(this, dm->q_conto.lastError());
        return;
    }
    const QString chosen = cmb_conto->currentText();
    cmb_conto->clear();
    for (dm->q_conto.first(); !dm->q_conto.eof(); dm->q_conto.next()) {
        if (argo)
            cmb_conto->addItem(orders::paymentModeItem(
                QString::number(dm->q_conto.asInteger(QStringLiteral("modpag"))),
                dm->q_conto.asString(QStringLiteral("descrizione"))));
        else
            cmb_conto->addItem(orders::paymentModeItem(dm->q_conto.asString(QStringLiteral("fs_pag_cod")),
                                                       dm->q_conto.asString(QStringLiteral("fs_pag_desc"))));
    }
    gui::setComboText(cmb_conto, chosen);
    dm->q_conto.close();

    if (argo) {
        sbt_tutto_annoClick();
        lbl_anno_attuale->setText(mke_adata->displayText().mid(6, 4));
    }
}

void Tfrm_menu::cmb_contoChange()
{
    if (pnl_mand->isVisible())
        pnl_mand->hide();
}

void Tfrm_menu::rdb_noteClick()
{
    gui::markChoice(rdb_note, rdb_ccb);
    if (pnl_mand->isVisible())
        pnl_mand->hide();
}

void Tfrm_menu::rdb_ccbClick()
{
    gui::markChoice(rdb_ccb, rdb_note);
    if (pnl_mand->isVisible())
        pnl_mand->hide();
}

// --- Lists -----------------------------------------------------------------------------------

bool Tfrm_menu::loadLists()
{
    if (cmb_connect->currentText() == kArgo) {
        dm->q_argo.close();
        dm->q_argo.setConnection(&dm->db_argo);
        dm->q_argo.setStatement(orders::argoListsStatement(mke_adata->displayText().mid(6, 4)));
        if (!openBusy(dm->q_argo)) {
            gui::showError(this, dm->q_argo.lastError());
            return false;
        }
        const QString chosen = cmb_dist->currentText();
        cmb_dist->clear();
        cmb_dist->addItem(QString());
        for (dm->q_argo.first(); !dm->q_argo.eof(); dm->q_argo.next()) {
            // The orders in no list form a group without a number: "every list" covers them.
            if (!dm->q_argo.isNull(QStringLiteral("distinta")))
                cmb_dist->addItem(QString::number(dm->q_argo.asInteger(QStringLiteral("distinta"))));
        }
        gui::setComboText(cmb_dist, chosen);
        dm->q_argo.close();
        // ARGO gives no list total: a SISSI list's total would be read as this product's.
        lbl_tot_dist->setText(QStringLiteral("..."));
        return true;
    }
    dm->q_dist.close();
    dm->q_dist.setConnection(&dm->db_sissi);
    dm->q_dist.setStatement(orders::sissiListsStatement(periodo_da, periodo_a));
    const bool ok = openBusy(dm->q_dist);
    distModel->reset();
    if (!ok) {
        gui::showError(this, dm->q_dist.lastError());
        return false;
    }
    dm->q_dist.first();
    dbg_dist->resizeColumnsToContents();
    if (!dm->q_dist.isEmpty())
        dbg_dist->setCurrentIndex(distModel->index(0, 0));
    return true;
}

// --- Orders ----------------------------------------------------------------------------------

namespace {

// The payment-mode code goes into the order statement unquoted: anything but a whole number is
// refused with a warning before a statement is built. False when refused.
bool modeCodeAccepted(Tfrm_menu *w)
{
    const QString refusal = orders::paymentModeRefusal(w->lbl_mod_pag->text());
    if (refusal.isEmpty())
        return true;
    gui::showWarning(w, refusal);
    return false;
}

// The deduction typed in edt_meno, checked before anything changes; nullopt when it is refused
// (the user was told why).
std::optional<QString> typedDeduction(Tfrm_menu *w)
{
    QString error;
    std::optional<QString> deduction = orders::deductionValue(w->edt_meno->text(), &error);
    if (!deduction)
        gui::showWarning(w, error);
    return deduction;
}

// The first steps of showing the orders of the chosen list, SISSI/AXIOS or ARGO: "Singolo"
// unless a cumulated print is being closed, the orders panel, and the restriction clause: the
// kept orders of a confirmed exclusion, else the orders not yet paid with a printed cumulated
// slip (none, for the whole list).
void beginSelection(Tfrm_menu *w, const QString &column)
{
    const PrintRequest &request = printRequest();
    const bool cumulatedPrint = request.closingCumulation == QLatin1String("S");
    if (!cumulatedPrint)
        w->rdb_cumno->setChecked(true);
    w->pnl_mand->show();
    if (cumulatedPrint && w->rdb_cumsi->isChecked() && request.printed == QLatin1String("S"))
        w->shownOrders->cumulatedSlipPrinted(orderNumbersOf(dm->q_op), w->memo_nocum);
    const bool excluding = !w->memo_noesc.isEmpty() && w->exclusionOn();
    w->memo_sql = orders::restrictionClauseLines(
        excluding ? w->memo_noesc : w->shownOrders->restriction(), column);
}

} // namespace

void Tfrm_menu::dbg_distCellClick()
{
    m_ordersLoaded = false;
    // A click in an empty grid has nothing to load.
    const int row = dbg_dist->currentIndex().row();
    if (!dm->q_dist.isOpen() || row < 0 || row >= dm->q_dist.recordCount())
        return;
    dm->q_dist.moveTo(row);
    if (!modeCodeAccepted(this) || !typedDeduction(this))
        return;

    dbg_dist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    orders::SissiList list;
    list.id = dm->q_dist.asString(QStringLiteral("ID"));
    list.esercizio = dm->q_dist.asString(QStringLiteral("Esercizio"));
    list.prog = dm->q_dist.asInteger(QStringLiteral("Prog"));
    list.numero = dm->q_dist.asInteger(QStringLiteral("NumeroDistinta"));
    shownOrders->chooseSissi(list);
    loadChosenOrders();
}

void Tfrm_menu::cmb_distClick()
{
    sbt_mand_argoClick();
}

void Tfrm_menu::sbt_mand_argoClick()
{
    m_ordersLoaded = false;
    if (!modeCodeAccepted(this) || !typedDeduction(this))
        return;
    shownOrders->chooseArgo(cmb_dist->currentText(), periodo_da, periodo_a);
    loadChosenOrders();
}

bool Tfrm_menu::reloadOrders()
{
    m_ordersLoaded = false;
    if (!shownOrders->chosen() || !modeCodeAccepted(this) || !typedDeduction(this))
        return false;
    return loadChosenOrders();
}

bool Tfrm_menu::ordersFollowTheDeduction()
{
    if (!shownOrders->chosen() || !shownOrders->deduction())
        return true;
    QString error;
    const std::optional<QString> deduction = orders::deductionValue(edt_meno->text(), &error);
    if (deduction && *deduction == *shownOrders->deduction())
        return true;
    return reloadOrders();
}

bool Tfrm_menu::loadChosenOrders()
{
    m_ordersLoaded = false;
    const bool argo = shownOrders->argo();
    const std::optional<QString> deduction = orders::deductionValue(edt_meno->text());
    if (!deduction)
        return false;
    beginSelection(this, QLatin1String(argo ? orders::kArgoOrderNumber : orders::kSissiOrderNumber));
    if (shownOrders->nothingLeft()) {
        shownOrders->setDeduction(*deduction);
        showNoOrdersLeft();
        m_ordersLoaded = true;
        return true;
    }
    if (argo) {
        const QString statement = orders::argoOrdersStatement(
            shownOrders->argoList(), lbl_mod_pag->text(), shownOrders->from(), shownOrders->to(),
            orders::memoText(memo_sql), *deduction);
        if (!showOrders(statement, true))
            return false;
        shownOrders->setDeduction(*deduction);
        m_ordersLoaded = true;
        const int widths[] = {50, 70, 200, 70, 200};
        for (int column = 0; column < 5; ++column)
            dbg_op->setColumnWidth(column, widths[column]);
        return true;
    }

    const orders::SissiList &list = shownOrders->sissiList();
    const QString statement = orders::sissiOrdersStatement(list, lbl_mod_pag->text(),
                                                           orders::memoText(memo_sql), *deduction);
    if (!showOrders(statement, false))
        return false;
    shownOrders->setDeduction(*deduction);
    m_ordersLoaded = true;

    // The total of the whole list, whatever the payment mode and without the deduction.
    dm->q_distp.close();
    dm->q_distp.setConnection(&dm->db_sissi);
    dm->q_distp.setStatement(orders::sissiListTotalStatement(list));
    if (!openBusy(dm->q_distp)) {
        gui::showError(this, dm->q_distp.lastError());
        return true;
    }
    qint64 total = 0;
    for (dm->q_distp.first(); !dm->q_distp.eof(); dm->q_distp.next()) {
        if (const std::optional<qint64> cents = dm->q_distp.asCents(QStringLiteral("ImportoMandato")))
            total += *cents;
    }
    lbl_tot_dist->setText(orders::formatCents(total));
    return true;
}

void Tfrm_menu::showNoOrdersLeft()
{
    data::Dataset &q_op = dm->q_op;
    q_op.setRows(q_op.fieldNames(), {});
    opModel->reset();
    dbg_op->clearSelection();
    lbl_tot->setText(orders::formatCents(0));
    pnl_tiposta->hide();
    enablePrintButtons(false);
}

void Tfrm_menu::enablePrintButtons(bool enabled)
{
    for (QPushButton *button : {bbt_a4, bbt_2, bbt_3})
        button->setEnabled(enabled);
}

bool Tfrm_menu::showOrders(const QString &statement, bool argo)
{
    data::Dataset &q_op = dm->q_op;
    q_op.close();
    q_op.setStatement(statement);
    const bool ok = openBusy(q_op);
    opModel->reset();
    if (!ok) {
        gui::showError(this, q_op.lastError());
        return false;
    }
    opModel->setCaptions(orders::orderColumnCaptions(argo));
    dbg_op->show();
    if (!argo)
        dbg_op->setColumnWidth(2, 200);

    // Totals and the account check, row by row.
    const orders::OrdersCheck check = orders::checkOrders(
        q_op, rdb_note->isChecked() ? orders::AccountSource::Notes
                                    : orders::AccountSource::AccountField);
    dbg_op->clearSelection();
    QItemSelection marks;
    for (int row : check.faultyRows)
        marks.select(opModel->index(row, 0), opModel->index(row, opModel->columnCount() - 1));
    dbg_op->selectionModel()->select(marks, QItemSelectionModel::Select);
    lbl_tot->setText(orders::formatCents(check.totalCents));
    shownOrders->loaded(orderNumbersOf(q_op));
    // Orders to print again, unless they are being chosen for an exclusion or a cumulation.
    if (!exclusionOn() && !rdb_cumsi->isChecked())
        enablePrintButtons(true);

    if (q_op.isEmpty()) {
        setPageTabVisible(p_dist, false);
        gui::showInformation(
            this, QStringLiteral("La distinta selezionata è priva di mandati con c/c postale!"));
    }
    else {
        showPage(p_dist);
        if (pgc_tiposta->currentWidget() == p_dist)
            pnl_tit1->setFocus();
    }

    rdb_cumno->setEnabled(true);
    rdb_cumsi->setEnabled(true);
    if (!check.faultyNumbers.isEmpty()) {
        gui::showInformation(this, orders::faultyOrdersMessage(check.faultyNumbers));
        rdb_cumno->setChecked(true);
        rdb_cumno->setEnabled(false);
        rdb_cumsi->setEnabled(false);
    }

    q_op.last();
    if (!q_op.isEmpty() && !q_op.asString(QStringLiteral("NumeroMandato")).trimmed().isEmpty())
        lbl_num_mand->setText(q_op.asString(QStringLiteral("NumeroMandato")));
    if (!argo) {
        lbl_cf->clear();
        if (!q_op.isEmpty() && !q_op.asString(QStringLiteral("CodFisc")).trimmed().isEmpty())
            lbl_cf->setText(q_op.asString(QStringLiteral("CodFisc")));
    }
    pnl_tiposta->setVisible(!q_op.isEmpty());
    return true;
}
