#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Tdm;

// "Origini dati ODBC", opened from the services page: the four data sources the program reads
// the accounting products through, each with where it is defined, its driver, where it points
// and whether that driver is installed; the definition of one of them for the current user,
// and a test of the connection with the credentials stored on the services page.
class Tfrm_odbc : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_odbc(Tdm *dm, QWidget *parent = nullptr);

    // Reads the drivers and the data sources afresh, then shows the window modally.
    void showModal();
    // Reads them afresh (after a save, or when shown).
    void reload();

    // The data sources of the program, in the order of the table.
    static QStringList programSources();

    QTableWidget *tbl_origini;
    QGroupBox *pnl_definizione; // "Definizione per questo utente"
    QComboBox *cmb_origine;
    QComboBox *cmb_driver;
    QLineEdit *edt_server;
    QLineEdit *edt_porta;
    QLineEdit *edt_database;
    QLineEdit *edt_file;
    QPushButton *btn_sfoglia;
    QPushButton *btn_salva;
    QPushButton *btn_prova;
    QPushButton *btn_chiudi;

private:
    void cmb_origineChange();
    void cmb_driverChange();
    void btn_sfogliaClick();
    void btn_salvaClick();
    void btn_provaClick();
    bool save(); // the fields as the current user's definition; false after a message
    void showFieldsOfDriver();
    QString chosenSource() const;

    Tdm *m_dm;
    QLabel *m_serverLabel;
    QLabel *m_portLabel;
    QLabel *m_databaseLabel;
    QLabel *m_fileLabel;
    QWidget *m_fileRow;
    bool m_edited = false;
    bool m_filling = false;
};
