#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include "core/dataroot.h"
#include "core/dates.h"
#include "core/ente.h"
#include "core/preffiles.h"
#include "core/startup.h"
#include "gui/Favvio.h"
#include "gui/Finfo.h"
#include "gui/Fodbc.h"
#include "gui/TEditTyped.h"
#include "gui/guide.h"
#include "gui/prompter.h"
#include "gui/widgets.h"
#include "orders/orderrules.h"
#include "orders/shownorders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

Tfrm_menu *frm_menu = nullptr;

using gui::named;

namespace {

// A field; a typing limit bounds only what the user types, never what the program puts in.
QLineEdit *lineEdit(const char *name, int typingLimit = 0)
{
    auto *edit = named(new QLineEdit, name);
    if (typingLimit > 0)
        gui::limitTyping(edit, typingLimit);
    return edit;
}

// A hidden label that carries a value between operations.
QLabel *stateLabel(QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(parent), name);
    label->hide();
    return label;
}

// The up and down halves of a spin button beside a date field; `date` names the field they
// change, so that the four day buttons of the page are told apart.
QWidget *spinButton(const char *name, const QString &date, QToolButton **up, QToolButton **down)
{
    auto *box = named(new QWidget, name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *up = named(new QToolButton, (QByteArray(name) + "Up").constData());
    *down = named(new QToolButton, (QByteArray(name) + "Down").constData());
    (*up)->setArrowType(Qt::UpArrow);
    (*down)->setArrowType(Qt::DownArrow);
    (*up)->setAccessibleName(QStringLiteral("Giorno successivo, %1").arg(date));
    (*down)->setAccessibleName(QStringLiteral("Giorno precedente, %1").arg(date));
    (*up)->setToolTip(QStringLiteral("Giorno successivo, %1 (freccia su)").arg(date));
    (*down)->setToolTip(QStringLiteral("Giorno precedente, %1 (freccia giù)").arg(date));
    for (QToolButton *button : {*up, *down}) {
        button->setFixedSize(18, 12);
        button->setAutoRepeat(true);
    }
    layout->addWidget(*up);
    layout->addWidget(*down);
    return box;
}

// F1 in any window of the program, seen before the window itself gets it.
class HelpKey : public QObject
{
public:
    explicit HelpKey(Tfrm_menu *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
            m_window->showHelp(static_cast<QWidget *>(watched)->window());
            return true;
        }
        return false;
    }

private:
    Tfrm_menu *m_window;
};

} // namespace

Tfrm_menu::Tfrm_menu(QWidget *parent) : QDialog(parent), shownOrders(std::make_unique<orders::ShownOrders>())
{
    setObjectName(QStringLiteral("frm_menu"));
    setWindowTitle(QStringLiteral("Stampe Dazeroziza"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Decimal comma and thousands point for the whole program.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    lbl_scuola = stateLabel(this, "lbl_scuola");
    lbl_anno_attuale = stateLabel(this, "lbl_anno_attuale");
    lbl_num_mand = stateLabel(this, "lbl_num_mand");
    lbl_cf = stateLabel(this, "lbl_cf");
    lbl_ult_nome = stateLabel(this, "lbl_ult_nome");
    lbl_ult_matricola = stateLabel(this, "lbl_ult_matricola");

    pgc_tiposta = named(new QTabWidget, "pgc_tiposta");
    pgc_tiposta->setAccessibleName(QStringLiteral("Pagine"));
    p_base = named(buildBasePage(), "p_base");
    p_eledist = named(buildListsPage(), "p_eledist");
    p_dist = named(buildOrdersPage(), "p_dist");
    p_alunni = named(buildGenericPage(), "p_alunni");
    p_servizi = named(buildServicesPage(), "p_servizi");
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogDetailedView,
                                            QStyle::SP_FileDialogListView,
                                            QStyle::SP_FileDialogContentsView,
                                            QStyle::SP_FileIcon, QStyle::SP_DialogHelpButton};
    const std::pair<QWidget *, const char *> pages[] = {
        {p_base, "Impostazioni base   "},
        {p_eledist, "Elenco distinte   "},
        {p_dist, "Dazeroziza ordinari   "},
        {p_alunni, "Dazeroziza generici o da Alunni   "},
        {p_servizi, "Servizi"}};
    int i = 0;
    for (const auto &[page, caption] : pages) {
        page->setProperty("corvalloPage", true);
        page->setAutoFillBackground(true);
        pgc_tiposta->addTab(page, gui::standardIcon(icons[i++]), QString::fromUtf8(caption));
    }
    setPageTabVisible(p_eledist, false);
    setPageTabVisible(p_dist, false);
    pgc_tiposta->setCurrentWidget(p_base);
    m_lastPage = p_base;
    pgc_tiposta->tabBar()->setDocumentMode(true);
    connect(pgc_tiposta, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = pgc_tiposta->currentWidget();
        // A page whose tab is hidden is never the user's pick, whatever asked for it (a screen
        // reader's action on the tab, say): back to the page that was showing.
        if (!m_programSwitch && !isPageTabVisible(page) && m_lastPage && m_lastPage != page) {
            const bool wasProgram = m_programSwitch;
            m_programSwitch = true;
            pgc_tiposta->setCurrentWidget(m_lastPage);
            m_programSwitch = wasProgram;
            return;
        }
        m_lastPage = page;
        if (!m_programSwitch)
            pgc_tipostaChange();
        // The generic fields start empty every time their page is shown.
        if (pgc_tiposta->currentWidget() == p_alunni)
            p_alunniShow();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgc_tiposta);
    // The look stands on the pages, not on the window: the windows and dialogs opened over the
    // main window (the print settings, Qt's printer and file dialogs) do not inherit it.
    pgc_tiposta->setStyleSheet(gui::mainWindowStyle());
    gui::whiteCaptions(this);

    // The base settings and the services page.
    connect(bbt_filtri, &QPushButton::clicked, this, [this] { bbt_filtriClick(); });
    connect(sbt_tutto_anno, &QPushButton::clicked, this, &Tfrm_menu::sbt_tutto_annoClick);
    connect(SpinButton1Up, &QToolButton::clicked, this, &Tfrm_menu::SpinButton1UpClick);
    connect(SpinButton1Down, &QToolButton::clicked, this, &Tfrm_menu::SpinButton1DownClick);
    connect(SpinButton2Up, &QToolButton::clicked, this, &Tfrm_menu::SpinButton2UpClick);
    connect(SpinButton2Down, &QToolButton::clicked, this, &Tfrm_menu::SpinButton2DownClick);
    connect(SpeedButton4, &QPushButton::clicked, this, &Tfrm_menu::SpeedButton4Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &Tfrm_menu::SpeedButton5Click);
    connect(btn_info, &QPushButton::clicked, this, &Tfrm_menu::btn_infoClick);
    connect(btn_backup, &QPushButton::clicked, this, &Tfrm_menu::btn_backupClick);
    connect(btn_restore, &QPushButton::clicked, this, &Tfrm_menu::btn_restoreClick);
    connect(btn_odbc, &QPushButton::clicked, this, &Tfrm_menu::btn_odbcClick);
    connect(BitBtn6, &QPushButton::clicked, this, &Tfrm_menu::BitBtn6Click);
    connect(sbt_meno, &QPushButton::clicked, this, &Tfrm_menu::sbt_menoClick);
    mke_dadata->installEventFilter(this);
    mke_adata->installEventFilter(this);
    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page whatever has the focus
    // (an inner tab control would otherwise take them), and the focus goes to the page's tab, so
    // that a screen reader says which page is showing.
    for (const auto &[keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}}) {
        auto *shortcut = new QShortcut(keys, this);
        const int by = step;
        connect(shortcut, &QShortcut::activated, this, [this, by] { stepPage(by); });
    }

    // F1 opens the help from every window of the program, modal ones included.
    qApp->installEventFilter(new HelpKey(this));

    connectOrders();
    connectGeneric();

    // Enter in a field never presses a button; Tab reaches a group of options on its choice.
    gui::noDefaultButtons(this);
    gui::radioTabStops(this);
    gui::roomForTitles(this);
}

Tfrm_menu::~Tfrm_menu() = default;

QWidget *Tfrm_menu::buildBasePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *ente = new QGroupBox(QStringLiteral("1)   PERSONA GIURIDICA"));
    auto *enteLayout = new QGridLayout(ente);
    edt_denom = lineEdit("edt_denom", 150);
    edt_indir = lineEdit("edt_indir", 100);
    edt_com_ente = lineEdit("edt_com_ente", 50);
    edt_cap_ente = lineEdit("edt_cap_ente", 5);
    edt_pr_ente = lineEdit("edt_pr_ente", 2);
    edt_cf_ente = lineEdit("edt_cf_ente", 16);
    edt_cm_ente = lineEdit("edt_cm_ente", 10);
    edt_tel_ente = lineEdit("edt_tel_ente", 13);
    edt_fax_ente = lineEdit("edt_fax_ente", 13);
    edt_mail_ente = lineEdit("edt_mail_ente", 50);
    edt_sito_ente = lineEdit("edt_sito_ente", 50);
    using gui::captionAbove;
    enteLayout->addWidget(captionAbove(QStringLiteral("Denominazione"), edt_denom), 0, 0, 1, 5);
    enteLayout->addWidget(captionAbove(QStringLiteral("Indirizzo"), edt_indir), 1, 0, 1, 5);
    enteLayout->addWidget(captionAbove(QStringLiteral("Comune"), edt_com_ente), 2, 0);
    enteLayout->addWidget(captionAbove(QStringLiteral("C.a.p."), edt_cap_ente), 2, 1);
    enteLayout->addWidget(captionAbove(QStringLiteral("PR"), edt_pr_ente), 2, 2);
    enteLayout->addWidget(captionAbove(QStringLiteral("Codice Fiscale"), edt_cf_ente), 2, 3);
    enteLayout->addWidget(captionAbove(QStringLiteral("Codice Meccanografico"), edt_cm_ente), 2,
                          4);
    enteLayout->addWidget(captionAbove(QStringLiteral("Telefono"), edt_tel_ente), 3, 0);
    enteLayout->addWidget(captionAbove(QStringLiteral("Fax"), edt_fax_ente), 3, 1);
    enteLayout->addWidget(captionAbove(QStringLiteral("E-Mail"), edt_mail_ente), 3, 2, 1, 2);
    enteLayout->addWidget(captionAbove(QStringLiteral("Sito"), edt_sito_ente), 3, 4);
    enteLayout->setColumnStretch(0, 3);
    enteLayout->setColumnStretch(3, 2);
    enteLayout->setColumnStretch(4, 2);
    layout->addWidget(ente);

    auto *choice = new QGroupBox(QStringLiteral(
        "2)   Seleziona l'interfaccia di connessione e la modalità C/C Postale:"));
    auto *choiceLayout = new QHBoxLayout(choice);
    // Lists without typing; the interface may still show a stored text it does not offer.
    cmb_connect = named(new QComboBox, "cmb_connect");
    cmb_connect->setEditable(true);
    gui::refuseTyping(cmb_connect);
    cmb_connect->setAccessibleName(QStringLiteral("Interfaccia di connessione"));
    cmb_connect->setMinimumContentsLength(12);
    cmb_conto = named(new QComboBox, "cmb_conto");
    cmb_conto->setEditable(true);
    gui::refuseTyping(cmb_conto);
    cmb_conto->setAccessibleName(QStringLiteral("Modalità C/C Postale"));
    cmb_conto->setMinimumContentsLength(40);
    lbl_mod_pag = named(new QLabel, "lbl_mod_pag");
    lbl_mod_pag->hide();
    // Each list has a caption of its own, which screen readers announce instead of its item.
    choiceLayout->addWidget(gui::buddyLabel(QStringLiteral("Interfaccia:"), cmb_connect));
    choiceLayout->addWidget(cmb_connect);
    choiceLayout->addSpacing(12);
    choiceLayout->addWidget(gui::buddyLabel(QStringLiteral("Modalità C/C Postale:"), cmb_conto));
    choiceLayout->addWidget(cmb_conto, 1);
    choiceLayout->addWidget(lbl_mod_pag);
    layout->addWidget(choice);

    auto *account = named(
        new QGroupBox(
            QStringLiteral("3)   Indicare dove è registrato il C/C  (cambiare spunta se necessario)")),
        "grp_conto");
    auto *accountLayout = new QGridLayout(account);
    rdb_note = named(new QRadioButton(QStringLiteral("NOTE")), "rdb_note");
    rdb_ccb = named(new QRadioButton(QStringLiteral("C/C")), "rdb_ccb");
    rdb_ccb->setChecked(true);
    const QString noteText = QStringLiteral("(...SE IL C/C E' REGISTRATO SULLE NOTE)");
    const QString ccbText = QStringLiteral("(...SE IL C/C E' REGISTRATO SUL CONTO CORRENTE)");
    rdb_note->setAccessibleDescription(noteText);
    rdb_ccb->setAccessibleDescription(ccbText);
    accountLayout->addWidget(rdb_note, 0, 0);
    accountLayout->addWidget(new QLabel(noteText), 0, 1);
    accountLayout->addWidget(rdb_ccb, 1, 0);
    accountLayout->addWidget(new QLabel(ccbText), 1, 1);
    accountLayout->setColumnStretch(2, 1);
    layout->addWidget(account);

    auto *period = new QGroupBox(QStringLiteral("4)   Periodo distinte/mandati:"));
    auto *periodLayout = new QHBoxLayout(period);
    mke_dadata = named(gui::maskedDateEdit(), "mke_dadata");
    mke_adata = named(gui::maskedDateEdit(), "mke_adata");
    for (QLineEdit *date : {mke_dadata, mke_adata}) {
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000"))
                            + 16);
    }
    SpinButton1 = spinButton("SpinButton1", QStringLiteral("da data"), &SpinButton1Up,
                             &SpinButton1Down);
    SpinButton2 = spinButton("SpinButton2", QStringLiteral("a data"), &SpinButton2Up,
                             &SpinButton2Down);
    sbt_tutto_anno = named(new QPushButton(QStringLiteral("Tutto l'anno")), "sbt_tutto_anno");
    sbt_tutto_anno->setToolTip(QStringLiteral("Imposta date dal 1 Gennaio al 31 Dicembre"));
    periodLayout->addWidget(
        gui::buddyLabel(QStringLiteral("Visualizza elenco distinte da data"), mke_dadata));
    periodLayout->addWidget(mke_dadata);
    periodLayout->addWidget(SpinButton1);
    periodLayout->addSpacing(12);
    periodLayout->addWidget(gui::buddyLabel(QStringLiteral("a data"), mke_adata));
    periodLayout->addWidget(mke_adata);
    periodLayout->addWidget(SpinButton2);
    periodLayout->addSpacing(12);
    periodLayout->addWidget(sbt_tutto_anno);
    periodLayout->addStretch(1);
    layout->addWidget(period);

    bbt_filtri = named(new QPushButton(QStringLiteral("Salva dati e Visualizza Distinte/Mandati")),
                       "bbt_filtri");
    layout->addWidget(bbt_filtri, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget *Tfrm_menu::buildServicesPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    SpeedButton5 = named(new QPushButton(QStringLiteral(" Guida all'uso del programma")),
                         "SpeedButton5");
    SpeedButton5->setIcon(gui::standardIcon(QStyle::SP_DialogHelpButton));
    sbt_meno = named(new QPushButton(QStringLiteral("Attiva possibilità di sottrarre Euro")),
                     "sbt_meno");
    layout->addWidget(SpeedButton5, 0, Qt::AlignLeft);
    btn_info = named(new QPushButton(QStringLiteral(" Informazioni su Corvallo...")), "btn_info");
    btn_info->setIcon(gui::standardIcon(QStyle::SP_MessageBoxInformation));
    btn_odbc = named(new QPushButton(QStringLiteral(" Origini dati ODBC...")), "btn_odbc");
    btn_odbc->setIcon(gui::standardIcon(QStyle::SP_DriveNetIcon));
    // Side by side: what the program is, and where it reads the accounting products.
    auto *aboutRow = new QHBoxLayout;
    aboutRow->addWidget(btn_info);
    aboutRow->addWidget(btn_odbc);
    aboutRow->addStretch(1);
    layout->addLayout(aboutRow);
    // Below them, the copy of the office's data and its restore.
    btn_backup = named(new QPushButton(QStringLiteral("Copia di sicurezza...")), "btn_backup");
    btn_backup->setIcon(gui::standardIcon(QStyle::SP_DialogSaveButton));
    btn_restore = named(new QPushButton(QStringLiteral("Ripristina da copia...")), "btn_restore");
    btn_restore->setIcon(gui::standardIcon(QStyle::SP_BrowserReload));
    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(btn_backup);
    backupRow->addWidget(btn_restore);
    backupRow->addStretch(1);
    layout->addLayout(backupRow);
    layout->addWidget(sbt_meno, 0, Qt::AlignLeft);

    auto *width = named(new QGroupBox, "pnl_dim_caus");
    auto *widthLayout = new QHBoxLayout(width);
    edt_dim_caus = named(new TEditTyped(TEditTyped::Kind::WholeNumber), "edt_dim_caus");
    edt_dim_caus->setMaxLength(3);
    edt_dim_caus->setText(QStringLiteral("440"));
    edt_dim_caus->setContextMenuPolicy(Qt::NoContextMenu);
    edt_dim_caus->setFixedWidth(edt_dim_caus->fontMetrics().horizontalAdvance(u'0') * 5 + 12);
    SpeedButton4 = named(new QPushButton(QStringLiteral("Conferma")), "SpeedButton4");
    widthLayout->addWidget(gui::buddyLabel(QStringLiteral("Larghezza campo causale:"), edt_dim_caus));
    widthLayout->addWidget(edt_dim_caus);
    widthLayout->addWidget(new QLabel(QStringLiteral("(dimensione standard 440)")));
    widthLayout->addWidget(SpeedButton4);
    widthLayout->addStretch(1);
    layout->addWidget(width, 0, Qt::AlignLeft);

    auto credentials = [](const QString &title, const char *box, QLineEdit *user,
                          QLineEdit *password) {
        auto *group = named(new QGroupBox(title), box);
        auto *grid = new QGridLayout(group);
        password->setEchoMode(QLineEdit::Password);
        user->setEchoMode(QLineEdit::Password);
        grid->addWidget(gui::buddyLabel(QStringLiteral("User name"), user), 0, 0);
        grid->addWidget(user, 0, 1);
        grid->addWidget(gui::buddyLabel(QStringLiteral("Password"), password), 1, 0);
        grid->addWidget(password, 1, 1);
        user->setAccessibleName(title + QStringLiteral(": User name"));
        password->setAccessibleName(title + QStringLiteral(": Password"));
        user->setMinimumWidth(220);
        group->hide(); // shown once an interface is chosen
        return group;
    };
    edt_user_argo = lineEdit("edt_user_argo");
    edt_pw_argo = lineEdit("edt_pw_argo");
    edt_user_sissi = lineEdit("edt_user_sissi");
    edt_pw_sissi = lineEdit("edt_pw_sissi");
    pnl_argo = credentials(QStringLiteral("Accesso ad ARGO"), "pnl_argo", edt_user_argo,
                           edt_pw_argo);
    pnl_sissi = credentials(QStringLiteral("Accesso a Sissi/Axios"), "pnl_sissi", edt_user_sissi,
                            edt_pw_sissi);
    layout->addWidget(pnl_argo, 0, Qt::AlignLeft);
    layout->addWidget(pnl_sissi, 0, Qt::AlignLeft);

    BitBtn6 = named(new QPushButton(QStringLiteral("Memorizza user name e  password")), "BitBtn6");
    BitBtn6->setIcon(gui::standardIcon(QStyle::SP_DialogSaveButton));
    layout->addWidget(BitBtn6, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QString Tfrm_menu::fieldText(const QString &objectName) const
{
    if (auto *combo = findChild<QComboBox *>(objectName))
        return combo->currentText();
    if (auto *edit = findChild<QLineEdit *>(objectName))
        return edit->text();
    return {};
}

void Tfrm_menu::setFieldText(const QString &objectName, const QString &text)
{
    if (auto *combo = findChild<QComboBox *>(objectName))
        gui::setComboText(combo, text);
    else if (auto *edit = findChild<QLineEdit *>(objectName))
        edit->setText(text);
}

void Tfrm_menu::setPageTabVisible(QWidget *page, bool visible)
{
    // Hiding the tab of the active page moves to another one: the program's switch, not the
    // user's pick.
    const bool wasProgram = m_programSwitch;
    m_programSwitch = true;
    gui::setTabShown(pgc_tiposta, page, visible);
    m_programSwitch = wasProgram;
    // While the lists are hidden, the tab of the base settings says so and how they come back:
    // a screen reader speaks it with the tab, when the user lands on it and they disappear.
    if (page == p_eledist) {
        pgc_tiposta->setTabToolTip(
            pgc_tiposta->indexOf(p_base),
            visible ? QString()
                    : QStringLiteral("Schede \"Elenco distinte\" e \"Dazeroziza ordinari\" nascoste: "
                                     "tornano con \"Salva dati e Visualizza Distinte/Mandati\"."));
    }
}

bool Tfrm_menu::isPageTabVisible(QWidget *page) const
{
    return pgc_tiposta->isTabVisible(pgc_tiposta->indexOf(page));
}

void Tfrm_menu::stepPage(int by)
{
    const int count = pgc_tiposta->count();
    int index = pgc_tiposta->currentIndex();
    for (int i = 0; i < count; ++i) {
        index = (index + by + count) % count;
        if (pgc_tiposta->isTabVisible(index) && pgc_tiposta->isTabEnabled(index))
            break;
    }
    pgc_tiposta->setCurrentIndex(index);
    pgc_tiposta->tabBar()->setFocus(Qt::ShortcutFocusReason);
}

void Tfrm_menu::showPage(QWidget *page)
{
    const bool wasProgram = m_programSwitch;
    m_programSwitch = true;
    setPageTabVisible(page, true);
    pgc_tiposta->setCurrentWidget(page);
    m_programSwitch = wasProgram;
}

QString Tfrm_menu::preferencesPath() const
{
    return core::DataPaths(core::radice).preferencesFile();
}

QString Tfrm_menu::marginsPath() const
{
    return core::DataPaths(core::radice).marginsFile();
}

QString Tfrm_menu::reasonsPath() const
{
    return core::DataPaths(core::radice).reasonsFile();
}

int Tfrm_menu::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void Tfrm_menu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void Tfrm_menu::FormShow()
{
    // 1. The orders page appears only once orders are loaded.
    setPageTabVisible(p_dist, false);

    // A stored file split by a stray carriage return is written back clean before anything reads
    // it, and the user hears of it this once.
    QStringList repaired;
    for (const QString &path : {preferencesPath(), marginsPath(), reasonsPath()}) {
        QString ignored; // a file that cannot be rewritten now is cleaned at its next update
        if (core::repairLineEnds(path, &ignored))
            repaired << QDir::toNativeSeparators(path);
    }
    if (!repaired.isEmpty()) {
        const QString files = repaired.join(QStringLiteral(", "));
        gui::showInformation(
            this, (repaired.size() == 1
                       ? QStringLiteral("Il file %1 era danneggiato ed è stato riparato.")
                       : QStringLiteral("I file %1 erano danneggiati e sono stati riparati."))
                          .arg(files)
                      + QStringLiteral(" Verificare le impostazioni memorizzate."));
    }

    // 2. Saved reasons.
    if (QFileInfo::exists(reasonsPath())) {
        const QString current = edt_caus_cum->currentText();
        edt_caus_cum->clear();
        const core::Reasons reasons = core::loadReasons(reasonsPath());
        edt_caus_cum->addItems(reasons.items);
        edt_caus_cum->setEditText(current);
        reasonsWhole = reasons.whole;
        if (!reasons.whole)
            gui::showWarning(this, core::reasonsTooLargeMessage(reasonsPath(), reasons.items.size()));
    }

    // 3. Preferences.
    if (QFileInfo::exists(preferencesPath()))
        applyPreferences();

    // 4. A narrow screen: the orders title shows its caption from the left, with its hint.
    if (QScreen *screen = this->screen(); screen && screen->geometry().width() == 800) {
        pnl_tit1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pnl_tit1->setToolTip(pnl_tit1->text());
    }

    // 5. The stored interface connects at once.
    if (!cmb_connect->currentText().isEmpty())
        cmb_connectClick();

    // 6. A complete configuration opens on the lists.
    if (core::isEmptyDateText(mke_dadata->displayText())) {
        setPageTabVisible(p_eledist, false);
        return;
    }
    if (core::isEmptyDateText(mke_adata->displayText()) || cmb_conto->currentText().isEmpty())
        setPageTabVisible(p_eledist, false);
    else
        bbt_filtriClick();
}

namespace {

// The interface is chosen on each workstation by picking it, which connects: a value stored by
// another workstation is never put into the list box behind the user's back.
bool isInterfaceColumn(int column)
{
    return QLatin1String(Tfrm_menu::enteField(column)) == QLatin1String("cmb_connect");
}

} // namespace

const char *Tfrm_menu::enteField(int column)
{
    static const std::array<const char *, core::kEnteColumnCount> fields = {
        "edt_denom",
        "edt_indir",
        "edt_com_ente",
        "edt_cap_ente",
        "edt_pr_ente",
        "edt_cf_ente",
        "edt_cm_ente",
        "edt_tel_ente",
        "edt_fax_ente",
        "edt_mail_ente",
        "edt_sito_ente",
        "edt_user_sissi",
        "edt_pw_sissi",
        "edt_user_argo",
        "edt_pw_argo",
        "cmb_connect",
    };
    return fields[column];
}

bool Tfrm_menu::saveInstitutionRecord()
{
    core::EnteRecord values;
    for (int i = 0; i < core::kEnteColumnCount; ++i)
        values[i] = fieldText(QLatin1String(enteField(i)));

    // The stored record replaces what the window read: kept = columns whose field keeps its own
    // text (changed here, not conflicting, when nothing was saved).
    const auto showStored = [&](const core::EnteSave &save, const QList<int> &kept) {
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            const bool mine = save.written.contains(i);
            if (isInterfaceColumn(i) && !mine && !save.conflicts.contains(i))
                continue;
            enteLetto[i] = save.stored[i];
            if (kept.contains(i))
                continue;
            const QString stored = core::enteText(save.stored[i]);
            if (fieldText(QLatin1String(enteField(i))) != stored)
                setFieldText(QLatin1String(enteField(i)), stored);
        }
    };
    // What this window changed that does not clash with the other workstation.
    const auto ownChanges = [&](const core::EnteSave &save) {
        QList<int> kept;
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            if (core::enteText(values[i]) != core::enteText(enteLetto[i])
                && !save.conflicts.contains(i))
                kept << i;
        }
        return kept;
    };

    core::EnteSave save;
    {
        gui::BusyCursor busy;
        save = core::saveEnte(*dm, enteLetto, values);
    }
    if (save.outcome == core::EnteSave::Outcome::Conflict) {
        if (!gui::confirm(this, core::enteConflictQuestion(save, values))) {
            showStored(save, ownChanges(save));
            return false;
        }
        // This window's changes go over the stored record; what only the other workstation
        // changed stays as it stored it.
        const core::EnteSave first = save;
        core::EnteRecord overwrite = values;
        for (int i = 0; i < core::kEnteColumnCount; ++i) {
            if (core::enteText(values[i]) == core::enteText(enteLetto[i]))
                overwrite[i] = first.stored[i];
        }
        {
            gui::BusyCursor busy;
            save = core::saveEnte(*dm, first.stored, overwrite);
        }
        if (save.outcome == core::EnteSave::Outcome::Conflict) {
            gui::showWarning(
                this, QStringLiteral("I dati dell'ente sono stati modificati di nuovo da un'altra "
                                     "postazione: nulla è stato salvato. La finestra mostra ora i "
                                     "valori memorizzati; ripetere le modifiche e salvare."));
            showStored(save, ownChanges(save));
            return false;
        }
    }
    if (save.outcome == core::EnteSave::Outcome::Failed) {
        gui::showError(this, save.error);
        return false;
    }
    // A table without its row keeps what the window shows.
    if (save.hasRow)
        showStored(save, {});
    return true;
}

void Tfrm_menu::applyPreferences()
{
    memo_filtri = core::readLines(preferencesPath());
    gui::setComboText(cmb_conto, core::lineAt(memo_filtri, core::prefline::PaymentMode));
    if (core::lineAt(memo_filtri, core::prefline::AccountSource) == QLatin1String("1"))
        rdb_note->setChecked(true);
    else
        rdb_ccb->setChecked(true);
    if (rdb_note->isChecked())
        rdb_noteClick();
    else
        rdb_ccbClick();
    const QString width = core::lineAt(memo_filtri, core::prefline::ReasonWidth);
    if (!width.isEmpty())
        edt_dim_caus->setText(width);
    sbt_meno->setText(QStringLiteral("Attiva possibilità di sottrarre Euro"));
    if (!core::lineAt(memo_filtri, core::prefline::FeeDeduction).isEmpty()) {
        lbl_meno->show();
        lbl_meno2->show();
        edt_meno->show();
        sbt_meno->setText(QStringLiteral("Disattiva possibilità di sottrarre Euro"));
    }
}

bool Tfrm_menu::bbt_filtriClick()
{
    // 1-2. What the record and the connections cannot do without.
    for (QLineEdit *field :
         {edt_denom, edt_indir, edt_com_ente, edt_cap_ente, edt_pr_ente, edt_cf_ente}) {
        if (field->text().isEmpty()) {
            gui::showWarning(this, QStringLiteral("Dati essenziali mancanti!"));
            return false;
        }
    }
    for (QLineEdit *field : {edt_user_argo, edt_pw_argo, edt_user_sissi, edt_pw_sissi}) {
        if (field->text().isEmpty()) {
            gui::showWarning(this,
                              QStringLiteral("Indicare User e Password di connessione interfaccia!"));
            return false;
        }
    }

    // 3. The institution record.
    if (!saveInstitutionRecord())
        return false;
    QString error;

    // 4-5. The period and the payment mode.
    const QString fromText = mke_dadata->displayText();
    const QString toText = mke_adata->displayText();
    if (core::isEmptyDateText(fromText) || core::isEmptyDateText(toText)
        || cmb_conto->currentText().isEmpty()) {
        gui::showInformation(this, QStringLiteral("Indicare date e modalita di pagamento!"));
        return true;
    }
    const std::optional<QDate> from = core::dateFromText(fromText);
    const std::optional<QDate> to = core::dateFromText(toText);
    if (!from || !to) {
        gui::showError(this, core::notADateMessage(!from ? fromText : toText));
        return true;
    }
    if (*from > *to) {
        gui::showWarning(this, QStringLiteral("Incongruenza fra le date!"));
        return true;
    }

    // 6-8. The lists of the period.
    setPageTabVisible(p_eledist, true);
    periodo_da = *from;
    periodo_a = *to;
    if (!loadLists())
        return true;

    // 9. Preferences.
    const QMap<int, QString> values = {
        {core::prefline::PaymentMode, cmb_conto->currentText()},
        {core::prefline::AccountSource, rdb_note->isChecked() ? QStringLiteral("1")
                                                              : QStringLiteral("2")}};
    if (!core::updatePreferences(preferencesPath(), values, &error, &memo_filtri,
                                 {{core::prefline::PaymentMode, cmb_conto->accessibleName()}})) {
        gui::showError(this, error);
        return true;
    }

    // 10-12. Payment-mode code, interface, and the lists page for the product.
    lbl_mod_pag->setText(orders::paymentModeCode(cmb_conto->currentText()));
    interfaccia_attiva = cmb_connect->currentText();
    showPage(p_eledist);
    const bool argo = interfaccia_attiva == QLatin1String("Argo");
    gui::setTabShown(pgc_distinte, p_argo, argo);
    gui::setTabShown(pgc_distinte, p_sissi, !argo);
    pgc_distinte->setCurrentWidget(argo ? p_argo : p_sissi);
    dm->q_op.setConnection(argo ? &dm->db_argo : &dm->db_sissi);
    return true;
}

void Tfrm_menu::checkDate(QLineEdit *field)
{
    const QString text = field->displayText();
    if (core::isEmptyDateText(text) || core::dateFromText(text))
        return;
    gui::showError(this, core::notADateMessage(text));
}

void Tfrm_menu::mke_dadataExit()
{
    checkDate(mke_dadata);
}

void Tfrm_menu::mke_adataExit()
{
    checkDate(mke_adata);
}

void Tfrm_menu::shiftDay(QLineEdit *field, int days)
{
    const QString text = field->displayText();
    if (core::isEmptyDateText(text))
        return;
    const std::optional<QDate> date = core::dateFromText(text);
    if (!date) {
        gui::showError(this, core::notADateMessage(text));
        return;
    }
    const QDate shifted = date->addDays(days);
    if (shifted.isValid() && shifted.year() >= 1 && shifted.year() <= 9999)
        field->setText(core::dateText(shifted));
}

void Tfrm_menu::SpinButton1UpClick()
{
    shiftDay(mke_dadata, 1);
}

void Tfrm_menu::SpinButton1DownClick()
{
    shiftDay(mke_dadata, -1);
}

void Tfrm_menu::SpinButton2UpClick()
{
    shiftDay(mke_adata, 1);
}

void Tfrm_menu::SpinButton2DownClick()
{
    shiftDay(mke_adata, -1);
}

void Tfrm_menu::sbt_tutto_annoClick()
{
    const QString year = QString::number(QDate::currentDate().year());
    mke_dadata->setText(QStringLiteral("01/01/") + year);
    mke_adata->setText(QStringLiteral("31/12/") + year);
    // Pressed from the keyboard, the focus goes to the first date it set, which a screen reader
    // then says.
    if (sbt_tutto_anno->hasFocus())
        mke_dadata->setFocus(Qt::ShortcutFocusReason);
}

void Tfrm_menu::SpeedButton4Click()
{
    const QString text = edt_dim_caus->text();
    if (text.isEmpty()) {
        gui::showWarning(this, QStringLiteral("Nessun valore indicato!"));
        return;
    }
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok) {
        gui::showError(this, text + QStringLiteral(" non è un numero intero valido!"));
        return;
    }
    if (width < 160) {
        gui::showWarning(this, QStringLiteral("Il valore non può essere inferiore a 160!!!"));
        edt_dim_caus->setText(QStringLiteral("440"));
        return;
    }
    QString error;
    if (!core::updatePreferences(preferencesPath(), {{core::prefline::ReasonWidth, text}}, &error,
                                 &memo_filtri)) {
        gui::showError(this, error);
        return;
    }
    gui::showInformation(this, QStringLiteral("Larghezza impostata correttamente!"));
}

void Tfrm_menu::SpeedButton5Click()
{
    showHelp(this);
}

Tfrm_info *Tfrm_menu::infoWindow()
{
    if (!m_info)
        m_info = new Tfrm_info(this);
    return m_info;
}

void Tfrm_menu::showEnteRecord(const core::EnteRecord &record)
{
    for (int i = 0; i < core::kEnteColumnCount; ++i)
        setFieldText(QLatin1String(enteField(i)), record[i] ? *record[i] : QString());
    enteLetto = record;
}

void Tfrm_menu::btn_infoClick()
{
    infoWindow()->showFor(core::DataPaths(core::radice).radice());
}

Tfrm_odbc *Tfrm_menu::odbcWindow()
{
    if (!m_odbc)
        m_odbc = new Tfrm_odbc(dm, this);
    return m_odbc;
}

void Tfrm_menu::btn_odbcClick()
{
    odbcWindow()->showModal();
}

QString Tfrm_menu::guideSection(const QWidget *from) const
{
    using namespace gui::guide;
    if (from == frm_avvio)
        return QLatin1String(kStart);
    if (from != this)
        return QLatin1String(kPrintSettings);
    const QWidget *page = pgc_tiposta->currentWidget();
    if (page == p_base)
        return QLatin1String(kBaseSettings);
    if (page == p_eledist)
        return QLatin1String(kLists);
    if (page == p_dist)
        return QLatin1String(exclusionOn()              ? kExclusion
                             : rdb_cumsi->isChecked() ? kCumulation
                                                      : kOrders);
    if (page == p_alunni)
        return QLatin1String(pupilModeOn() ? kPupils : kGeneric);
    return QLatin1String(kServices);
}

void Tfrm_menu::showHelp(QWidget *from)
{
    // An installation that has its own help.hlp keeps it, opened at its usage topic by the
    // system's viewer for it.
    const QString file = core::helpFile();
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QUrl url = QUrl::fromLocalFile(file);
        url.setFragment(QStringLiteral("5"));
        if (!QDesktopServices::openUrl(url))
            gui::showError(this, QStringLiteral("Impossibile aprire la guida ") + file);
        return;
    }
    // F1 within the guide itself has nothing more to show.
    if (from && from->objectName() == QLatin1String("frm_guida"))
        return;
    gui::showGuide(from ? from : this, guideSection(from ? from : this));
}

void Tfrm_menu::BitBtn6Click()
{
    if (!bbt_filtriClick())
        return;
    gui::showInformation(this, QStringLiteral("User Name e Password modificati correttamente. "
                                               "Riaccedere al programma!"));
    // Ends without the exit question.
    done(QDialog::Accepted);
    QCoreApplication::quit();
}

void Tfrm_menu::sbt_menoClick()
{
    if (!QFileInfo::exists(preferencesPath())) {
        gui::showInformation(
            this,
            QStringLiteral("Effettuare le impostazioni iniziali prima di attivare questa funzione"));
        return;
    }
    const QStringList lines = core::readLines(preferencesPath());
    if (!gui::confirm(this, QStringLiteral("Confermi operazione?")))
        return;
    const bool on = core::lineAt(lines, core::prefline::FeeDeduction).isEmpty();
    QString error;
    if (!core::updatePreferences(preferencesPath(),
                                 {{core::prefline::FeeDeduction,
                                   on ? QStringLiteral("S") : QString()}},
                                 &error, &memo_filtri)) {
        gui::showError(this, error);
        return;
    }
    // Switched off, nothing hidden may go on being subtracted.
    if (!on)
        edt_meno->clear();
    lbl_meno->setVisible(on);
    lbl_meno2->setVisible(on);
    edt_meno->setVisible(on);
    sbt_meno->setText(on ? QStringLiteral("Disattiva possibilità di sottrarre Euro")
                         : QStringLiteral("Attiva possibilità di sottrarre Euro"));
    gui::showInformation(this, QStringLiteral("Operazione eseguita correttamente."));
    // The orders shown, their total and the next print carry what the switch now says.
    ordersFollowTheDeduction();
}

void Tfrm_menu::pgc_tipostaChange()
{
    const QString ordersPage = QStringLiteral("\"Dazeroziza ordinari\"");
    // 1-2. A cumulation or an exclusion keeps the user on the orders page.
    if (rdb_cumsi->isChecked()) {
        showPage(p_dist);
        gui::showInformation(this, QStringLiteral("Operazione di cumulo in corso su ") + ordersPage
                                        + QStringLiteral("!!! Disattivarlo prima di cambiare pannello!"));
        return;
    }
    if (exclusionOn()) {
        showPage(p_dist);
        gui::showInformation(this, QStringLiteral("Esclusione mandati attiva su ") + ordersPage
                                        + QStringLiteral("!!! Disattivarla prima di cambiare pannello!"));
        return;
    }
    QWidget *page = pgc_tiposta->currentWidget();
    // 3. Pupil mode ends with the generic page.
    if (page != p_alunni && pupilModeOn())
        btn_aluClick();
    // 4. Back on the base settings the lists must be loaded again.
    if (page == p_base) {
        setPageTabVisible(p_eledist, false);
        setPageTabVisible(p_dist, false);
    }
    // 5. The reason width is never left below its minimum.
    if (page == p_servizi) {
        bool ok = false;
        const int width = edt_dim_caus->text().toInt(&ok);
        if (!ok || width < 160)
            edt_dim_caus->setText(QStringLiteral("440"));
    }
}

bool Tfrm_menu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mke_dadata || watched == mke_adata) {
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control, not the window losing the focus to a box.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                checkDate(field);
        }
        else if (event->type() == QEvent::KeyPress) {
            // The arrow keys work the spin button beside the field.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                shiftDay(field, key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_menu::closeEvent(QCloseEvent *event)
{
    if (!gui::confirm(this, QStringLiteral("Uscire dal programma?"))) {
        event->ignore();
        return;
    }
    event->accept();
    done(QDialog::Accepted);
    QCoreApplication::quit();
}

void Tfrm_menu::keyPressEvent(QKeyEvent *event)
{
    // There is no default button: Enter presses only the button that has the focus, and does
    // nothing in a field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if (button && button->window() == this && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_menu::reject()
{
    // Escape goes through the same question as the close button.
    close();
}

void Tfrm_menu::changeEvent(QEvent *event)
{
    // Minimizing takes the hidden start window along, so the whole program goes to the task bar.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)
        && frm_avvio && frm_avvio != static_cast<QWidget *>(this))
        frm_avvio->setWindowState(frm_avvio->windowState() | Qt::WindowMinimized);
    QDialog::changeEvent(event);
}
