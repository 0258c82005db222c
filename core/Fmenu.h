#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QWidget;

// The main window "Stampe Dazeroziza": the page control with its five pages. Its controls are
// public and keep the names the rest of the program refers to them by. It is shown once,
// modally, by the start-up; closing it ends the program.
class Tfrm_menu : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_menu(QWidget *parent = nullptr);

    // Runs the window modally, maximized, until it is closed.
    int showModal();

    // Text of an institution or credential field, or of cmb_connect, by objectName.
    QString fieldText(const QString &objectName) const;
    void setFieldText(const QString &objectName, const QString &text);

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
    QLineEdit *mke_adata;
    QPushButton *sbt_tutto_anno;
    QPushButton *bbt_filtri;

    // Servizi.
    QPushButton *SpeedButton5;
    QPushButton *sbt_meno;
    QLineEdit *edt_dim_caus;
    QPushButton *SpeedButton4;
    QGroupBox *pnl_argo;
    QLineEdit *edt_user_argo;
    QLineEdit *edt_pw_argo;
    QGroupBox *pnl_sissi;
    QLineEdit *edt_user_sissi;
    QLineEdit *edt_pw_sissi;
    QPushButton *BitBtn6;

    // Working copies of the preference files.
    QPlainTextEdit *memo_filtri;
    QPlainTextEdit *memo_margini;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QWidget *buildBasePage();
    QWidget *buildServicesPage();
};

extern Tfrm_menu *frm_menu;
