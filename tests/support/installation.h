#pragma once

#include "core/dataroot.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QComboBox;

// The payment-mode item of postal payments in both stand-ins.
extern const QString kPostalMode;

// What a data source was sent after a point in its log: PostgreSQL's statement log for
// SISSI/AXIOS, the SQLite driver's trace for ARGO.
class SentLog
{
public:
    explicit SentLog(const QString &path) : m_path(path) { mark(); }
    void mark();
    QString sinceMark() const;
    // PostgreSQL writes the lines after the first of a statement with a tab in front.
    bool contains(const QString &statement) const;

private:
    QString m_path;
    qint64 m_offset = 0;
};

// The program's single objects (frm_avvio, dm, frm_menu, frm_stampe, frm_stampe2), created in
// the program's order for the length of a test and deleted after it.
class ProgramObjects
{
public:
    ProgramObjects();
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects &) = delete;
    ProgramObjects &operator=(const ProgramObjects &) = delete;
};

// How an installation is set up.
struct Install
{
    QString interfaccia = QStringLiteral("Sissi/Axios");
    QStringList folders = {QStringLiteral("SISSI"), QStringLiteral("Argo/Bilancio")};
    QStringList preferences = {kPostalMode, QStringLiteral("2")}; // empty: no filid.orp
    QString sissiPassword;                                        // empty: the right one
    bool credentials = true;
    QString localSql; // run on the local database once it is made, before the start
    QByteArray reasons; // the bytes of Causali.txt; null: no such file
};

// An installation on a temporary data root: folders, local database with its institution
// record, connection file and preferences; then the start-up action runs and the main window
// is shown, so its show operation connects and loads as at a real start. The program's globals
// (frm_avvio, dm, frm_menu) must exist. Needs the services of scripts/test.
class Installation
{
public:
    // False, with the reason in error(), when something could not be prepared.
    bool start(const Install &install = {});
    const QString &error() const { return m_error; }

    QString root() const { return m_root->path() + QLatin1Char('/'); }
    core::DataPaths paths() const { return core::DataPaths(root()); }

    // The row of the lists grid that shows a list number; -1 when it is not shown.
    int listRow(int number) const;
    // Clicks the list in the grid as a user would; false when it is not shown.
    bool clickList(int number);
    // Order numbers of the loaded orders, and of the rows marked in the orders grid.
    QStringList orderNumbers() const;
    QStringList markedOrders() const;
    static QStringList items(const QComboBox *combo);
    // A sum of tb_cnt_ord_pag.fdc_pag_imp over the SISSI stand-in, asked independently of the
    // program's statements, in the total format.
    QString sissiSum(const QString &where) const;

    static QString sissiUser();
    static QString sissiPassword();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_error;
};
