/*
 * Builds the main window as a tab widget with five pages. The base page holds the institution
 * fields, the interface and payment choices, the account source and the date period. Two empty
 * pages start hidden, the alunni page is empty, and the services page holds buttons and two hidden
 * credentials boxes. Controls get object names, so fieldText and setFieldText can reach any combo
 * box or line edit by name. Closing by the close button or by Escape passes through closeEvent,
 * which asks for confirmation and then ends the application's event loop.
 */
#include "core/Fmenu.h"

#include "core/ente.h"
#include "core/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Starts null; nothing in this file assigns it, while the start dialog dereferences it.
Tfrm_menu *frm_menu = nullptr;

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A maxLength of 0 or less leaves the line edit's default limit in place.
QLineEdit *lineEdit(const char *name, int maxLength = 0)
{
    auto *edit = named(new QLineEdit, name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Stacks a caption above a field with no outer margins and 2 pixels between them. It returns the
// wrapper, which the grid places as one cell.
QWidget *captioned(const QString &caption, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(field);
    return box;
}

} // namespace

Tfrm_menu::Tfrm_menu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_menu"));
    setWindowTitle(QStringLiteral("Stampe Dazeroziza"));
    // A plain window with minimize, maximize and close buttons, instead of the default dialog
    // frame.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Decimal comma and thousands point for the whole program.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    // Both memos have this window as parent but are never put in a layout. They are hidden and
    // only hold text.
    memo_filtri = named(new QPlainTextEdit(this), "memo_filtri");
    memo_margini = named(new QPlainTextEdit(this), "memo_margini");
    memo_filtri->hide();
    memo_margini->hide();

    pgc_tiposta = named(new QTabWidget, "pgc_tiposta");
    p_base = named(buildBasePage(), "p_base");
    p_eledist = named(new QWidget, "p_eledist");
    p_dist = named(new QWidget, "p_dist");
    p_alunni = named(new QWidget, "p_alunni");
    p_servizi = named(buildServicesPage(), "p_servizi");
    pgc_tiposta->addTab(p_base, QStringLiteral("Impostazioni base   "));
    pgc_tiposta->addTab(p_eledist, QStringLiteral("Elenco distinte   "));
    pgc_tiposta->addTab(p_dist, QStringLiteral("Dazeroziza ordinari   "));
    pgc_tiposta->addTab(p_alunni, QStringLiteral("Dazeroziza generici o da Alunni   "));
    pgc_tiposta->addTab(p_servizi, QStringLiteral("Servizi"));
    // Both tabs are added, so their indices exist, but they start hidden.
    pgc_tiposta->setTabVisible(pgc_tiposta->indexOf(p_eledist), false);
    pgc_tiposta->setTabVisible(pgc_tiposta->indexOf(p_dist), false);
    pgc_tiposta->setCurrentWidget(p_base);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgc_tiposta);
}

QWidget *Tfrm_menu::buildBasePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *ente = new QGroupBox(QStringLiteral("1)   PERSONA GIURIDICA"));
    auto *enteLayout = new QGridLayout(ente);
    // Maximum lengths cap what can be typed or set. For example the postcode takes 5 characters,
    // the province 2 and the tax code 16.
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
    // The grid has five columns: name and address span all five, and E-Mail spans columns 2 and 3.
    enteLayout->addWidget(captioned(QStringLiteral("Denominazione"), edt_denom), 0, 0, 1, 5);
    enteLayout->addWidget(captioned(QStringLiteral("Indirizzo"), edt_indir), 1, 0, 1, 5);
    enteLayout->addWidget(captioned(QStringLiteral("Comune"), edt_com_ente), 2, 0);
    enteLayout->addWidget(captioned(QStringLiteral("C.a.p."), edt_cap_ente), 2, 1);
    enteLayout->addWidget(captioned(QStringLiteral("PR"), edt_pr_ente), 2, 2);
    enteLayout->addWidget(captioned(QStringLiteral("Codice Fiscale"), edt_cf_ente), 2, 3);
    enteLayout->addWidget(captioned(QStringLiteral("Codice Meccanografico"), edt_cm_ente), 2, 4);
    enteLayout->addWidget(captioned(QStringLiteral("Telefono"), edt_tel_ente), 3, 0);
    enteLayout->addWidget(captioned(QStringLiteral("Fax"), edt_fax_ente), 3, 1);
    enteLayout->addWidget(captioned(QStringLiteral("E-Mail"), edt_mail_ente), 3, 2, 1, 2);
    enteLayout->addWidget(captioned(QStringLiteral("Sito"), edt_sito_ente), 3, 4);
    layout->addWidget(ente);

    auto *choice = new QGroupBox(QStringLiteral(
        "2)   Seleziona l'interfaccia di connessione e la modalità C/C Postale:"));
    auto *choiceLayout = new QHBoxLayout(choice);
    // Lists without typing; the interface may still show a stored text it does not offer.
    cmb_connect = named(new QComboBox, "cmb_connect");
    cmb_connect->setEditable(true);
    cmb_connect->lineEdit()->setReadOnly(true);
    cmb_conto = named(new QComboBox, "cmb_conto");
    cmb_conto->setEditable(true);
    cmb_conto->lineEdit()->setReadOnly(true);
    // Sized to show about 40 characters, so long payment mode texts fit.
    cmb_conto->setMinimumContentsLength(40);
    lbl_mod_pag = named(new QLabel, "lbl_mod_pag");
    lbl_mod_pag->hide();
    choiceLayout->addWidget(cmb_connect);
    choiceLayout->addWidget(cmb_conto, 1);
    choiceLayout->addWidget(lbl_mod_pag);
    layout->addWidget(choice);

    auto *account = new QGroupBox(
        QStringLiteral("3)   Indicare dove è registrato il C/C  (cambiare spunta se necessario)"));
    auto *accountLayout = new QGridLayout(account);
    rdb_note = named(new QRadioButton(QStringLiteral("NOTE")), "rdb_note");
    rdb_ccb = named(new QRadioButton(QStringLiteral("C/C")), "rdb_ccb");
    // C/C starts checked. Both buttons share one parent box, so they are mutually exclusive and
    // checking one unchecks the other.
    rdb_ccb->setChecked(true);
    accountLayout->addWidget(rdb_note, 0, 0);
    accountLayout->addWidget(new QLabel(QStringLiteral("(...SE IL C/C E' REGISTRATO SULLE NOTE)")),
                             0, 1);
    accountLayout->addWidget(rdb_ccb, 1, 0);
    accountLayout->addWidget(
        new QLabel(QStringLiteral("(...SE IL C/C E' REGISTRATO SUL CONTO CORRENTE)")), 1, 1);
    layout->addWidget(account);

    auto *period = new QGroupBox(QStringLiteral("4)   Periodo distinte/mandati:"));
    auto *periodLayout = new QHBoxLayout(period);
    mke_dadata = lineEdit("mke_dadata");
    mke_adata = lineEdit("mke_adata");
    for (QLineEdit *date : {mke_dadata, mke_adata})
        date->setInputMask(QStringLiteral("99/99/9999; "));
    sbt_tutto_anno = named(new QPushButton(QStringLiteral("Tutto l'anno")), "sbt_tutto_anno");
    sbt_tutto_anno->setToolTip(QStringLiteral("Imposta date dal 1 Gennaio al 31 Dicembre"));
    periodLayout->addWidget(new QLabel(QStringLiteral("Visualizza elenco distinte da data")));
    periodLayout->addWidget(mke_dadata);
    periodLayout->addWidget(new QLabel(QStringLiteral("a data")));
    periodLayout->addWidget(mke_adata);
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
    sbt_meno = named(new QPushButton(QStringLiteral("Attiva possibilità di sottrarre Euro")),
                     "sbt_meno");
    layout->addWidget(SpeedButton5, 0, Qt::AlignLeft);
    layout->addWidget(sbt_meno, 0, Qt::AlignLeft);

    auto *width = new QWidget;
    auto *widthLayout = new QHBoxLayout(width);
    edt_dim_caus = lineEdit("edt_dim_caus", 3);
    edt_dim_caus->setText(QStringLiteral("440"));
    // Three characters plus the validator keep the width between 0 and 999. It starts at 440.
    edt_dim_caus->setValidator(new QIntValidator(0, 999, edt_dim_caus));
    // The right-click menu is switched off for this field.
    edt_dim_caus->setContextMenuPolicy(Qt::NoContextMenu);
    SpeedButton4 = named(new QPushButton(QStringLiteral("Conferma")), "SpeedButton4");
    widthLayout->addWidget(new QLabel(QStringLiteral("Larghezza campo causale:")));
    widthLayout->addWidget(edt_dim_caus);
    widthLayout->addWidget(new QLabel(QStringLiteral("(dimensione standard 440)")));
    widthLayout->addWidget(SpeedButton4);
    widthLayout->addStretch(1);
    layout->addWidget(width);

    // Builds a hidden group box with a user field and a password field laid out as a form. Both
    // fields are set to password echo.
    auto credentials = [](const QString &title, const char *box, QLineEdit *user,
                          QLineEdit *password) {
        auto *group = named(new QGroupBox(title), box);
        auto *form = new QFormLayout(group);
        password->setEchoMode(QLineEdit::Password);
        user->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("User name"), user);
        form->addRow(QStringLiteral("Password"), password);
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
    layout->addWidget(pnl_argo);
    layout->addWidget(pnl_sissi);

    BitBtn6 = named(new QPushButton(QStringLiteral("Memorizza user name e  password")), "BitBtn6");
    layout->addWidget(BitBtn6, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

// A combo box with the name takes precedence over a line edit, and an unknown name gives an empty
// string. findChild searches all descendants, so fields on any page are found.
QString Tfrm_menu::fieldText(const QString &objectName) const
{
    if (auto *combo = findChild<QComboBox *>(objectName))
        return combo->currentText();
    if (auto *edit = findChild<QLineEdit *>(objectName))
        return edit->text();
    return {};
}

// Only combo boxes and line edits are handled; a name matching neither changes nothing.
void Tfrm_menu::setFieldText(const QString &objectName, const QString &text)
{
    if (auto *combo = findChild<QComboBox *>(objectName)) {
        // An item of the list becomes the current one; any other text stands alone.
        const int index = text.isEmpty() ? -1 : combo->findText(text);
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(text);
    }
    else if (auto *edit = findChild<QLineEdit *>(objectName))
        edit->setText(text);
}

// Application-modal and maximized. exec blocks until done() is called, which closeEvent does once
// the exit is confirmed.
int Tfrm_menu::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void Tfrm_menu::closeEvent(QCloseEvent *event)
{
    // Answering no ignores the event, so the window stays open and exec keeps running.
    if (!core::confirm(this, QStringLiteral("Uscire dal programma?"))) {
        event->ignore();
        return;
    }
    event->accept();
    // done ends exec in showModal with Accepted, and quit then asks the application's event loop
    // to end.
    done(QDialog::Accepted);
    QCoreApplication::quit();
}

void Tfrm_menu::reject()
{
    // Escape goes through the same question as the close button.
    close();
}
