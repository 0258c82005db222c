#pragma once

#include "core/ente.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class TEditTyped;
class Tfrm_info;
class Tfrm_odbc;

namespace data {
class DatasetModel;
}
namespace orders {
class OrdersModel;
class ShownOrders;
}
namespace core {
class RowTicks;
}

// The main window "Stampe Dazeroziza": the page control with its five pages. Its controls are
// public and keep the names the rest of the program refers to them by. It is shown once,
// modally, by the start-up; closing it ends the program.
//
// The window is one class, but its operations live with their subsystem: the frame, the base
// settings and the services page here; the accounting connection, the lists and the orders in
// orders/.
class Tfrm_menu : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_menu(QWidget *parent = nullptr);
    ~Tfrm_menu() override;

    // Runs the window modally, maximized, until it is closed.
    int showModal();

    // Text of an institution or credential field, or of cmb_connect, by objectName.
    QString fieldText(const QString &objectName) const;
    void setFieldText(const QString &objectName, const QString &text);

    // Shows or hides the tab of a page; the program's own page switches go through
    // setCurrentWidget and never run the page-change rules.
    void setPageTabVisible(QWidget *page, bool visible);
    bool isPageTabVisible(QWidget *page) const;
    void showPage(QWidget *page);
    // The next (by 1) or the previous (by -1) page whose tab shows, as Ctrl+Tab chooses it.
    void stepPage(int by);
    // The exclusion of orders is in force (lbl_attdis reads "Disattiva esclusione").
    bool exclusionOn() const;

    QTabWidget *pgc_tiposta;
    QWidget *p_base;
    QWidget *p_eledist;
    QWidget *p_dist;
    QWidget *p_alunni;
    QWidget *p_servizi;

    // Base settings: the institution.
    QLineEdit *edt_denom;
    QLineEdit *edt_indir;
    QLineEdit *edt_com_ente;
    QLineEdit *edt_cap_ente;
    QLineEdit *edt_pr_ente;
    QLineEdit *edt_cf_ente;
    QLineEdit *edt_cm_ente;
    QLineEdit *edt_tel_ente;
    QLineEdit *edt_fax_ente;
    QLineEdit *edt_mail_ente;
    QLineEdit *edt_sito_ente;
    // Interface, payment mode, account source, period.
    QComboBox *cmb_connect;
    QComboBox *cmb_conto;
    QLabel *lbl_mod_pag;
    QRadioButton *rdb_note;
    QRadioButton *rdb_ccb;
    QLineEdit *mke_dadata;
    QWidget *SpinButton1;
    QToolButton *SpinButton1Up;
    QToolButton *SpinButton1Down;
    QLineEdit *mke_adata;
    QWidget *SpinButton2;
    QToolButton *SpinButton2Up;
    QToolButton *SpinButton2Down;
    QPushButton *sbt_tutto_anno;
    QPushButton *bbt_filtri;

    // Lists page: SISSI/AXIOS grid and ARGO chooser on two inner tabs, totals, deduction.
    QTabWidget *pgc_distinte;
    QWidget *p_sissi;
    QWidget *p_argo;
    QTableView *dbg_dist;
    QComboBox *cmb_dist;
    QPushButton *sbt_mand_argo;
    QLabel *lbl_tot_dist;
    QLabel *lbl_meno;
    QLabel *lbl_meno2;
    TEditTyped *edt_meno;
    QLabel *lbl_escludi;

    // Orders page.
    QLabel *pnl_tit1;
    QWidget *pnl_mand;
    QTableView *dbg_op;
    QLabel *lbl_detot;
    QLabel *lbl_tot;
    QPushButton *bbt_escludi;
    QPushButton *bbt_cumula;
    QGroupBox *pnl_tiposta;
    QRadioButton *rdb_cumno;
    QRadioButton *rdb_cumsi;
    QCheckBox *ckb_esc_ord;
    // A clickable text: underlined, hand cursor, pressed by the mouse or the keyboard.
    QPushButton *lbl_attdis;
    QGroupBox *pnl_cumulo;
    QComboBox *edt_caus_cum;
    // Causali.txt was read whole: false when it was too large, and then it is never written.
    bool reasonsWhole = true;
    QPushButton *sbt_agg;
    QPushButton *sbt_delcaus;

    // Print buttons of the orders page.
    QPushButton *bbt_a4;
    QPushButton *bbt_2;
    QPushButton *bbt_3;

    // Generic slips page: the eight generic fields, list files, print buttons.
    QLabel *lbl_generici;
    TEditTyped *edt_cc;
    TEditTyped *edt_importo;
    QLineEdit *edt_dest;
    QLineEdit *edt_causale;
    QLineEdit *edt_mitt;
    QLineEdit *edt_via;
    TEditTyped *edt_cap;
    QLineEdit *edt_citta;
    QPushButton *BitBtn3;
    QPushButton *bbt_pul_gen;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    // The list file last opened or saved in this run, proposed by the save dialog.
    QString listFileName;
    // Pupils: the mode switch, the register with a tick box per pupil, "Seleziona tutti", and the
    // filter run by the print buttons (its button is never shown).
    QPushButton *btn_alu;
    QCheckBox *ckb_alu;
    QTableView *dbg_alu;
    QPushButton *btn_filtra_alu;
    // "S" when the last run of the pupil filter found no ticked pupil.
    QString nessun_alunno;

    // Servizi.
    QPushButton *SpeedButton5;
    QPushButton *btn_info; // "Informazioni su Corvallo..."
    QPushButton *btn_backup;  // "Copia di sicurezza..."
    QPushButton *btn_restore; // "Ripristina da copia..."
    QPushButton *btn_odbc; // "Origini dati ODBC..."
    QPushButton *sbt_meno;
    TEditTyped *edt_dim_caus;
    QPushButton *SpeedButton4;
    QGroupBox *pnl_argo;
    QLineEdit *edt_user_argo;
    QLineEdit *edt_pw_argo;
    QGroupBox *pnl_sissi;
    QLineEdit *edt_user_sissi;
    QLineEdit *edt_pw_sissi;
    QPushButton *BitBtn6;

    // Shared state: working copies of the preference files, statements and keep-lists.
    QStringList memo_filtri;
    QStringList memo_margini;
    QStringList memo_sql;
    QStringList memo_noesc;
    QStringList memo_nocum;
    QStringList memo_alunni;
    QStringList memo_sql_alu1;
    QStringList memo_sql_alu2;
    QLabel *lbl_scuola;
    QLabel *lbl_anno_attuale;
    QLabel *lbl_num_mand;
    QLabel *lbl_cf;
    QLabel *lbl_ult_nome;
    QLabel *lbl_ult_matricola;
    // Period and interface of the lists last loaded.
    QDate periodo_da;
    QDate periodo_a;
    QString interfaccia_attiva;

    // The list whose orders the orders grid shows, and which of them are left to print.
    std::unique_ptr<orders::ShownOrders> shownOrders;

    // Models behind the grids.
    data::DatasetModel *distModel;
    core::RowTicks *aluModel;
    orders::OrdersModel *opModel;

    // The institution record as this window last read or saved it, set by the start-up action:
    // a save writes only the fields changed since, and only while another workstation has not
    // changed them meanwhile.
    core::EnteRecord enteLetto;
    // The field (objectName) that shows each column of core::enteColumns().
    static const char *enteField(int column);

    // --- Frame and base settings (Fmenu.cpp) ---
    void FormShow();
    // Step 3 of Save and show lists: saves what the fields changed; on a change made meanwhile
    // on another workstation asks whether to overwrite it. False when nothing was saved and the
    // operation stops (the user has been told why).
    bool saveInstitutionRecord();
    // Save and show lists; true when it saved the institution record (its first three steps).
    bool bbt_filtriClick();
    void mke_dadataExit();
    void mke_adataExit();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinButton2UpClick();
    void SpinButton2DownClick();
    void sbt_tutto_annoClick();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void btn_infoClick();
    void btn_odbcClick();
    // --- Backup and restore of the office's data (Fmenu_backup.cpp) ---
    void btn_backupClick();
    void btn_restoreClick();
    // Fills the institution fields from a record read from ente (a null column leaves its field
    // empty) and keeps it as the record this window read: at start-up and after a restore.
    void showEnteRecord(const core::EnteRecord &record);
    // The information window, made when first asked for.
    Tfrm_info *infoWindow();
    Tfrm_odbc *odbcWindow();
    // The guide at the section of the window the user is in (from), or the installation's own
    // help file when it has one.
    void showHelp(QWidget *from);
    QString guideSection(const QWidget *from) const;
    void BitBtn6Click();
    void sbt_menoClick();
    void pgc_tipostaChange();

    // --- Accounting connection, lists and orders (Fmenu_orders.cpp) ---
    void cmb_connectClick();
    void cmb_contoChange();
    void rdb_noteClick();
    void rdb_ccbClick();
    // Step 8 of Save and show lists: the lists of the period; false when the statement failed
    // (its text has been shown).
    bool loadLists();
    void dbg_distCellClick();
    void sbt_mand_argoClick();
    void cmb_distClick();
    // The orders of the list last chosen again, without those paid with printed cumulated slips
    // and, while an exclusion is confirmed, only the kept ones. False when they could not be
    // loaded (the user was told why) or no list was chosen.
    bool reloadOrders();
    // After the fee deduction was switched or changed: the orders shown are read again when
    // their amounts carry another deduction. False when that failed or was refused.
    bool ordersFollowTheDeduction();

    // --- Exclusion, cumulation and saved reasons (Fmenu_cumulation.cpp) ---
    void lbl_attdisClick();
    // The exclusion switch lbl_attdis, a text that reads as a link: "Escludi alcuni mandati" in
    // blue while the exclusion is off, "Disattiva esclusione" in red while it is on, on a light
    // patch.
    void showExclusionSwitch(bool on);
    void ckb_esc_ordClick();
    void bbt_escludiClick();
    void rdb_cumsiClick();
    void rdb_cumnoClick();
    void bbt_cumulaClick();
    void edt_caus_cumChange();
    void sbt_aggClick();
    void sbt_delcausClick();

    // --- Print settings: opening the window for a layout (Fmenu_printing.cpp) ---
    void bbt_2Click();
    void bbt_3Click();
    void bbt_a4Click();

    // --- Generic slips (Fmenu_generic.cpp) ---
    void p_alunniShow();
    void bbt_pul_genClick();
    void edt_importoExit();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();
    // The folder the list-file dialogs open in.
    QString listFolder() const;
    // --- Pupils (Fmenu_pupils.cpp) ---
    void btn_aluClick();
    void ckb_aluClick();
    void btn_filtra_aluClick();
    // Pupil mode is on (btn_alu reads "Disattiva Alunni").
    bool pupilModeOn() const;

    // Paths of the preference files under the data root.
    QString preferencesPath() const;
    QString marginsPath() const;
    QString reasonsPath() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tfrm_info *m_info = nullptr;
    Tfrm_odbc *m_odbc = nullptr;
    QWidget *buildBasePage();
    QWidget *buildServicesPage();
    // In orders/.
    QWidget *buildListsPage();
    QWidget *buildOrdersPage();
    void connectOrders();
    // In generic/.
    QWidget *buildGenericPage();
    QWidget *buildPupilPanel();
    void connectGeneric();
    void connectPupils();
    // The print buttons of the generic page: the pupil filter, then the print-settings window
    // unless no pupil was ticked.
    void printGeneric(const QString &layout);
    // In printing/: opens the print-settings window for a layout.
    void openPrintSettings(const QString &layout);
    // Loads the orders statement into q_op, checks and totals them, marks the faulty rows and
    // shows the outcome; shared by SISSI/AXIOS and ARGO.
    bool showOrders(const QString &statement, bool argo);
    // Reads the orders of the chosen list (shownOrders) into the grid.
    bool loadChosenOrders();
    // Every order of the list went into printed cumulated slips: an empty grid, nothing to print.
    void showNoOrdersLeft();
    // The three print buttons of the orders page.
    void enablePrintButtons(bool enabled);
    void checkDate(QLineEdit *field);
    void shiftDay(QLineEdit *field, int days);
    void applyPreferences();

    bool m_shown = false;
    bool m_programSwitch = false;
    // The page showing before the last change of page.
    QWidget *m_lastPage = nullptr;
    // Whether the last selection of a list loaded its orders.
    bool m_ordersLoaded = false;
};

extern Tfrm_menu *frm_menu;
