#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Informazioni su Corvallo", opened from the services page: the version and the licence, the
// data folder (with a button that opens it in the file manager), and the versions of Qt, of the
// Firebird client and of the ODBC driver manager, which a technician asks for first.
class Tfrm_info : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_info(QWidget *parent = nullptr);

    // Reads the versions and the data folder afresh, then shows the window modally.
    void showFor(const QString &dataFolder);

    QLabel *lbl_versione;
    QLabel *lbl_licenza;
    QLabel *lbl_cartella;
    QPushButton *btn_cartella;
    QLabel *lbl_qt;
    QLabel *lbl_firebird;
    QLabel *lbl_odbc;
    QPushButton *btn_chiudi;

private:
    void btn_cartellaClick();
    QString m_dataFolder;
};
