/*
 * Shows the program's four ODBC data sources in a table, lets the user define one of them for the
 * current user, and tests a connection through it. reload reads the installed drivers into the
 * driver list and fills one table row per source. Choosing a row or a source in the list keeps the
 * two in step, and cmb_origineChange loads that source into the fields. showFieldsOfDriver then
 * shows the server fields or the file field, depending on the driver's kind. save writes the
 * fields and reloads; the test saves first when m_edited is set, because m_filling keeps handlers
 * from marking programmatic fills as edits.
 */
#include "gui/Fodbc.h"

#include "core/Fdm.h"
#include "core/ente.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/odbcsources.h"
#include "orders/accounting.h"
#include "gui/prompter.h"
#include "gui/widgets.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// Column indexes in the order of the header labels set in the constructor; Target is the one
// column that stretches.
enum Column { Name, Scope, Driver, Target, Installed };

// These two sources get a SQLite driver and no default port; every other source gets a PostgreSQL
// driver and port 5432.
bool isArgoSource(const QString &source)
{
    return source == QLatin1String("Bilancio") || source == QLatin1String("Alunni");
}

// Undefined leaves the switch, so it and any value outside the enum read as "non definita".
QString scopeText(data::OdbcScope scope)
{
    switch (scope) {
    case data::OdbcScope::System:
        return QStringLiteral("per tutti gli utenti");
    case data::OdbcScope::User:
        return QStringLiteral("per questo utente");
    case data::OdbcScope::Undefined:
        break;
    }
    return QStringLiteral("non definita");
}

// Where a data source points: the file of a SQLite source, else server, port and database.
QString targetText(const data::OdbcSource &source)
{
    // An undefined source shows an empty target; a file, when present, hides any server, port or
    // database.
    if (!source.isDefined())
        return {};
    if (!source.file.isEmpty())
        return QStringLiteral("file %1").arg(source.file);
    QStringList parts;
    if (!source.server.isEmpty())
        parts << QStringLiteral("server %1").arg(source.server);
    if (!source.port.isEmpty())
        parts << QStringLiteral("porta %1").arg(source.port);
    if (!source.database.isEmpty())
        parts << QStringLiteral("database %1").arg(source.database);
    return parts.join(QStringLiteral(", "));
}

// A name unknown to the driver registry still counts as installed when it is a path to an existing
// file; a registered name uses its own installed flag.
bool driverInstalled(const QString &driver)
{
    const data::OdbcDriver registered = data::installedOdbcDriver(driver);
    return registered.name.isEmpty() ? QFileInfo(driver).isFile() : registered.installed;
}

} // namespace

// This order fixes both the table rows and the combo indexes, so row i and combo index i name the
// same source; the syncing handlers rely on that.
QStringList Tfrm_odbc::programSources()
{
    return {QStringLiteral("SISSI"), QStringLiteral("AXSDB"), QStringLiteral("Bilancio"),
            QStringLiteral("Alunni")};
}

Tfrm_odbc::Tfrm_odbc(Tdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    using gui::named;
    setObjectName(QStringLiteral("frm_odbc"));
    setWindowTitle(QStringLiteral("Origini dati ODBC"));

    // Rows come from programSources and the five columns match Column.
    tbl_origini = named(new QTableWidget(int(programSources().size()), 5), "tbl_origini");
    tbl_origini->setAccessibleName(QStringLiteral("Origini dati ODBC"));
    tbl_origini->setHorizontalHeaderLabels({QStringLiteral("Origine dati"), QStringLiteral("Definita"),
                                            QStringLiteral("Driver"), QStringLiteral("Destinazione"),
                                            QStringLiteral("Driver installato")});
    tbl_origini->verticalHeader()->hide();
    tbl_origini->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_origini->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_origini->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_origini->setTabKeyNavigation(false);
    tbl_origini->horizontalHeader()->setStretchLastSection(false);
    tbl_origini->horizontalHeader()->setSectionResizeMode(Target, QHeaderView::Stretch);
    tbl_origini->setMinimumWidth(760);

    pnl_definizione = named(new QGroupBox(QStringLiteral("Definizione per questo utente")),
                            "pnl_definizione");
    cmb_origine = named(new QComboBox, "cmb_origine");
    cmb_origine->addItems(programSources());
    cmb_driver = named(new QComboBox, "cmb_driver");
    edt_server = named(new QLineEdit, "edt_server");
    edt_porta = named(new QLineEdit, "edt_porta");
    // Ports outside 1 to 65535 cannot be typed; the validator is owned by the edit.
    edt_porta->setValidator(new QIntValidator(1, 65535, edt_porta));
    edt_database = named(new QLineEdit, "edt_database");
    edt_file = named(new QLineEdit, "edt_file");
    btn_sfoglia = named(new QPushButton(QStringLiteral("Sfoglia...")), "btn_sfoglia");
    btn_sfoglia->setAccessibleDescription(QStringLiteral("Scegliere il file del database"));

    auto *form = new QFormLayout(pnl_definizione);
    form->addRow(gui::buddyLabel(QStringLiteral("Origine dati:"), cmb_origine), cmb_origine);
    form->addRow(gui::buddyLabel(QStringLiteral("Driver:"), cmb_driver), cmb_driver);
    m_serverLabel = gui::buddyLabel(QStringLiteral("Server:"), edt_server);
    form->addRow(m_serverLabel, edt_server);
    m_portLabel = gui::buddyLabel(QStringLiteral("Porta:"), edt_porta);
    form->addRow(m_portLabel, edt_porta);
    m_databaseLabel = gui::buddyLabel(QStringLiteral("Database:"), edt_database);
    form->addRow(m_databaseLabel, edt_database);
    // The file edit and its browse button share one row widget, so showFieldsOfDriver hides both
    // with a single call.
    m_fileRow = new QWidget;
    auto *fileLayout = new QHBoxLayout(m_fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(edt_file, 1);
    fileLayout->addWidget(btn_sfoglia);
    m_fileLabel = gui::buddyLabel(QStringLiteral("File:"), edt_file);
    form->addRow(m_fileLabel, m_fileRow);

    btn_salva = named(new QPushButton(QStringLiteral("Salva")), "btn_salva");
    btn_prova = named(new QPushButton(QStringLiteral("Prova connessione")), "btn_prova");
    btn_chiudi = named(new QPushButton(QStringLiteral("Chiudi")), "btn_chiudi");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_salva);
    buttons->addWidget(btn_prova);
    buttons->addStretch(1);
    buttons->addWidget(btn_chiudi);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbl_origini, 1);
    layout->addWidget(pnl_definizione);
    layout->addLayout(buttons);

    // The table and the list pick the same source.
    connect(tbl_origini, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The inequality stops the echo: cmb_origineChange sets the current cell again, which
        // re-emits this signal with the row the combo already has.
        if (row >= 0 && row != cmb_origine->currentIndex())
            cmb_origine->setCurrentIndex(row);
    });
    connect(cmb_origine, &QComboBox::currentIndexChanged, this, [this] { cmb_origineChange(); });
    connect(cmb_driver, &QComboBox::currentIndexChanged, this, [this] { cmb_driverChange(); });
    for (QLineEdit *edit : {edt_server, edt_porta, edt_database, edt_file})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(btn_sfoglia, &QPushButton::clicked, this, [this] { btn_sfogliaClick(); });
    connect(btn_salva, &QPushButton::clicked, this, [this] { btn_salvaClick(); });
    connect(btn_prova, &QPushButton::clicked, this, [this] { btn_provaClick(); });
    connect(btn_chiudi, &QPushButton::clicked, this, &QDialog::accept);
    gui::noDefaultButtons(this);
    const QList<QWidget *> order = {tbl_origini, cmb_origine, cmb_driver, edt_server, edt_porta,
                                    edt_database, edt_file, btn_sfoglia, btn_salva, btn_prova,
                                    btn_chiudi};
    // Chains each widget to the next, e.g. tbl_origini to cmb_origine, cmb_origine to cmb_driver,
    // and so on.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Tfrm_odbc::showModal()
{
    reload();
    tbl_origini->setFocus(Qt::OtherFocusReason);
    exec();
}

void Tfrm_odbc::reload()
{
    // Clearing and refilling cmb_driver emits currentIndexChanged; m_filling keeps
    // cmb_driverChange from treating that as a user change.
    m_filling = true;
    const QString chosen = cmb_driver->currentText();
    cmb_driver->clear();
    for (const data::OdbcDriver &driver : data::installedOdbcDrivers()) {
        if (driver.installed)
            cmb_driver->addItem(driver.name);
    }
    // The previous driver is reselected if it is still installed; otherwise findText gives -1 and
    // cmb_origineChange picks one below.
    cmb_driver->setCurrentIndex(cmb_driver->findText(chosen));
    const QStringList sources = programSources();
    for (int row = 0; row < sources.size(); ++row) {
        const data::OdbcSource source = data::odbcSource(sources[row]);
        // The "installed" cell stays empty for an undefined source, so the table claims nothing
        // about a driver it does not use.
        const QStringList cells = {
            sources[row], scopeText(source.scope), source.driver, targetText(source),
            source.isDefined() ? (driverInstalled(source.driver) ? QStringLiteral("sì")
                                                                 : QStringLiteral("no"))
                               : QString()};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Items are enabled and selectable but not editable.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // A screen reader says each cell with its column's caption ("Definita: non definita").
            item->setData(Qt::AccessibleTextRole,
                          tbl_origini->horizontalHeaderItem(column)->text() + QStringLiteral(": ")
                              + (cells[column].isEmpty() ? QStringLiteral("nessuno") : cells[column]));
            tbl_origini->setItem(row, column, item);
        }
    }
    tbl_origini->resizeColumnsToContents();
    m_filling = false;
    // On the first opening no row is current, so the first row is selected.
    if (tbl_origini->currentRow() < 0)
        tbl_origini->setCurrentCell(0, 0);
    // Called directly because the combo index often has not changed, and then no signal would
    // reload the fields.
    cmb_origineChange();
}

QString Tfrm_odbc::chosenSource() const
{
    return cmb_origine->currentText();
}

// The fields show the chosen source's definition, or what a new one of that source needs.
void Tfrm_odbc::cmb_origineChange()
{
    // Skipped while reload fills the widgets; reload calls this itself once it is done.
    if (m_filling)
        return;
    const int row = cmb_origine->currentIndex();
    // Moves the table to the source's row and keeps the current column, or uses column 0 if there
    // is none.
    if (row >= 0 && tbl_origini->currentRow() != row)
        tbl_origini->setCurrentCell(row, tbl_origini->currentColumn() < 0 ? 0
                                                                          : tbl_origini->currentColumn());
    const QString name = chosenSource();
    const data::OdbcSource source = data::odbcSource(name);
    // Set again so that the driver's setCurrentIndex below is not taken for a user's choice.
    m_filling = true;
    // A defined source reselects its stored driver, ignoring case; -1 means not defined or not
    // installed.
    int driver = source.isDefined() ? cmb_driver->findText(source.driver, Qt::MatchFixedString) : -1;
    if (driver < 0) {
        // A new source gets the driver of its product; of the PostgreSQL drivers the Unicode
        // one (accented names), of the SQLite ones the driver of SQLite 3.
        const bool argo = isArgoSource(name);
        const auto wanted = argo ? data::OdbcDriverKind::SQLite : data::OdbcDriverKind::PostgreSQL;
        const QString best = argo ? QStringLiteral("SQLite3") : QStringLiteral("Unicode");
        // Takes the first driver of the wanted kind, then replaces it with the first whose name
        // contains the preferred word and stops. With "PostgreSQL ANSI" and "PostgreSQL Unicode",
        // index 0 is taken first, then index 1 wins and the loop breaks.
        for (int i = 0; i < cmb_driver->count(); ++i) {
            const QString text = cmb_driver->itemText(i);
            if (data::odbcDriverKind(text) != wanted)
                continue;
            if (driver < 0 || text.contains(best, Qt::CaseInsensitive))
                driver = i;
            if (text.contains(best, Qt::CaseInsensitive))
                break;
        }
    }
    // With no driver of the wanted kind the first installed one is shown; an empty list leaves -1.
    cmb_driver->setCurrentIndex(driver < 0 && cmb_driver->count() > 0 ? 0 : driver);
    edt_server->setText(source.server);
    // A PostgreSQL-side source without a stored port is offered 5432; an Argo source keeps its
    // port, usually empty.
    edt_porta->setText(source.port.isEmpty() && !isArgoSource(name) ? QStringLiteral("5432")
                                                                    : source.port);
    // A file source shows no database name, since the file stands for it.
    edt_database->setText(source.file.isEmpty() ? source.database : QString());
    edt_file->setText(source.file);
    m_filling = false;
    // An undefined source counts as edited, so a connection test saves the shown definition first.
    m_edited = !source.isDefined();
    // Needed here because the driver change above was silenced by m_filling.
    showFieldsOfDriver();
}

void Tfrm_odbc::cmb_driverChange()
{
    if (m_filling)
        return;
    // A driver chosen by the user changes the definition, so the test must save it first.
    m_edited = true;
    showFieldsOfDriver();
}

void Tfrm_odbc::showFieldsOfDriver()
{
    // Only SQLite drivers use a file; any other kind shows server, port and database.
    const bool file = data::odbcDriverKind(cmb_driver->currentText()) == data::OdbcDriverKind::SQLite;
    for (QWidget *w : std::initializer_list<QWidget *>{m_serverLabel, edt_server, m_portLabel,
                                                       edt_porta, m_databaseLabel, edt_database})
        w->setVisible(!file);
    m_fileLabel->setVisible(file);
    m_fileRow->setVisible(file);
}

void Tfrm_odbc::btn_sfogliaClick()
{
    // The dialog opens in the folder of the file already given, or in the prompter's default when
    // the field is empty.
    const QString start = edt_file->text().isEmpty() ? QString()
                                                     : QFileInfo(edt_file->text()).absolutePath();
    const QString file = gui::prompter().openFileName(
        this, QStringLiteral("File del database"), start,
        QStringLiteral("Database SQLite (*.db *.sqlite *.sqlite3);;Tutti i file (*)"));
    // Cancelling leaves the field and the edited flag as they were.
    if (file.isEmpty())
        return;
    edt_file->setText(file);
    m_edited = true;
}

bool Tfrm_odbc::save()
{
    const QString driver = cmb_driver->currentText();
    // The list is empty only when reload found no installed driver.
    if (driver.isEmpty()) {
        gui::showWarning(this, QStringLiteral("Nessun driver ODBC installato: installare il "
                                              "pacchetto odbc-postgresql (SISSI, AXIOS) o "
                                              "libsqliteodbc (ARGO), poi riaprire questa finestra."));
        return false;
    }
    const data::OdbcDriverKind kind = data::odbcDriverKind(driver);
    if (kind == data::OdbcDriverKind::SQLite) {
        if (edt_file->text().trimmed().isEmpty()) {
            gui::showWarning(this, QStringLiteral("Indicare il file del database."));
            edt_file->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    else if (edt_server->text().trimmed().isEmpty() || edt_database->text().trimmed().isEmpty()) {
        gui::showWarning(this, QStringLiteral("Indicare il server e il database."));
        (edt_server->text().trimmed().isEmpty() ? edt_server : edt_database)
            ->setFocus(Qt::OtherFocusReason);
        return false;
    }
    QString error;
    // Only the keys of the driver's kind matter; fields are checked trimmed, and only the file is
    // passed trimmed.
    if (!data::writeUserOdbcSource(chosenSource(), driver,
                                   data::programOdbcSourceKeys(kind, edt_server->text(),
                                                               edt_porta->text(),
                                                               edt_database->text(),
                                                               edt_file->text().trimmed()),
                                   &error)) {
        gui::showError(this, QStringLiteral("Origine dati \"%1\" non salvata in %2: %3")
                                 .arg(chosenSource(), data::userOdbcIniPath(), error));
        return false;
    }
    // Cleared before reload, which re-runs cmb_origineChange and keeps the chosen source shown.
    m_edited = false;
    const QString chosen = chosenSource();
    reload();
    cmb_origine->setCurrentText(chosen);
    return true;
}

void Tfrm_odbc::btn_salvaClick()
{
    if (save())
        gui::showInformation(this, QStringLiteral("Origine dati \"%1\" salvata per questo utente.")
                                       .arg(chosenSource()));
}

void Tfrm_odbc::btn_provaClick()
{
    // What the fields say is what is tried: changes are saved first.
    if (m_edited && !save())
        return;
    // Credentials come from the institution record: the Argo set for Bilancio and Alunni, the
    // other set otherwise.
    const QString name = chosenSource();
    const bool argo = isArgoSource(name);
    orders::Credentials credentials;
    // Without a data module the test runs with empty credentials.
    if (m_dm) {
        core::EnteRecord record;
        if (!core::readEnte(*m_dm, &record)) {
            gui::showError(this, m_dm->t_ente.lastError());
            return;
        }
        // The record's table is closed once read, so the dialog does not leave it open.
        m_dm->t_ente.close();
        credentials = orders::credentialsOf(record, argo);
    }
    data::Connection connection(QStringLiteral("corvallo-odbc-test"));
    connection.setDescription(name);
    // Held in an optional so that the busy cursor ends before any message box appears.
    auto busy = std::make_optional<gui::BusyCursor>();
    // The connection string names the data source by its name and asks for read-only mode; the
    // user and password are appended by connectionString.
    const QString prefix =
        QStringLiteral("Provider=MSDASQL.1; Persist Security Info=True; Data Source=%1; Mode=Read; ")
            .arg(name);
    if (!connection.openOdbc(orders::connectionString(prefix, credentials.user, credentials.password))) {
        // The failure is read while the connection is still open; close comes after.
        const orders::ConnectionFailure failure = orders::describeFailure(connection);
        connection.close();
        busy.reset();
        gui::showWarning(this, orders::connectionFailureMessage(argo, failure, credentials.password));
        return;
    }
    // The current year selects which orders the count statement counts.
    const int year = QDate::currentDate().year();
    data::Dataset count(&connection, orders::dataSourceCountStatement(name, year));
    QString told = QStringLiteral("Connessione a \"%1\" riuscita").arg(name);
    // A source with no count statement, or a count that fails or returns no rows, still reports
    // the connection as successful, just without a number.
    if (!count.statement().isEmpty() && count.open() && !count.isEmpty()) {
        const qlonglong n = count.valueAt(0, 0).toLongLong();
        // Alunni reports a number of pupils; the other sources report orders of the current year.
        told += name == QLatin1String("Alunni")
                    ? QStringLiteral(": %1 alunni nel registro").arg(n)
                    : QStringLiteral(": %1 mandati dell'anno %2").arg(n).arg(year);
    }
    count.close();
    connection.close();
    busy.reset();
    gui::showInformation(this, told + QLatin1Char('.'));
}
