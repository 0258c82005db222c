#include "gui/Favvio.h"

#include "core/Fdm.h"
#include "core/backup.h"
#include "core/dataroot.h"
#include "core/ente.h"
#include "core/startup.h"
#include "data/connection.h"
#include "gui/Fmenu.h"
#include "gui/Fstampe.h"
#include "gui/Fstampe2.h"
#include "gui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcStart, "corvallo.start", QtWarningMsg)

Tfrm_avvio *frm_avvio = nullptr;

namespace {

// Qt ends the process with exit() when its display connection breaks, past the program's own
// teardown: the connections are closed here, before the database engine's exit handlers (they
// were installed before this one, so they run after it).
void closeConnectionsAtExit()
{
    if (!dm)
        return;
    qCWarning(lcStart) << "exit before the teardown: closing the connections";
    for (data::Connection *connection : {&dm->db, &dm->db_sissi, &dm->db_argo, &dm->db_argo_alu})
        connection->close();
}

// Loads the embedded database engine while the start window waits for the user (see
// data::warmUpEmbeddedFirebird), when the data root has its connection file already: nothing is
// written before "Procedi " is pressed.
void warmUpLocalDatabase(const core::DataRootChoice &root)
{
    // "Procedi " may have been pressed before the window was drawn.
    if (dm && dm->db.isWanted())
        return;
    const core::DataPaths paths(root.radice);
    if (!QFileInfo::exists(paths.connectionFile()))
        return;
    core::ConnectionFile connection;
    QString error;
    if (core::readConnectionFile(paths, &connection, &error))
        data::warmUpEmbeddedFirebird(connection.line, connection.user, connection.password);
}

} // namespace

void startProgram(const std::optional<core::DataRootChoice> &radice)
{
    frm_avvio = new Tfrm_avvio;
    if (radice)
        frm_avvio->setDataRoot(*radice);
    // The rest is built after the start window is drawn, so the user sees it at once; the
    // database engine is loaded meanwhile.
    QObject::connect(
        frm_avvio, &Tfrm_avvio::firstPainted, frm_avvio,
        [] { warmUpLocalDatabase(frm_avvio->dataRoot()); }, Qt::QueuedConnection);
    QObject::connect(frm_avvio, &Tfrm_avvio::firstPainted, frm_avvio, &createRemainingObjects,
                     Qt::QueuedConnection);
    frm_avvio->show();
}

void createRemainingObjects()
{
    if (!dm)
        dm = new Tdm;
    if (!frm_menu) {
        frm_menu = new Tfrm_menu;
        // Styled and laid out now, while the start window waits: the fonts of its captions are
        // loaded and measured here rather than when "Procedi " shows it.
        frm_menu->ensurePolished();
        if (QLayout *layout = frm_menu->layout())
            layout->activate();
        qCInfo(lcStart) << "main window ready";
    }
}

void deleteProgramObjects()
{
    // A warm-up still under way when the program ends without an attach of its own.
    data::finishFirebirdWarmUp();
    delete frm_stampe2;
    delete frm_menu; // and frm_stampe, its child, if a print made it
    delete dm;
    delete frm_avvio;
    frm_stampe2 = nullptr;
    frm_stampe = nullptr;
    frm_menu = nullptr;
    dm = nullptr;
    frm_avvio = nullptr;
}

void endProgram(const QString &reason)
{
    qCWarning(lcStart).noquote() << "ending:" << reason;
    if (frm_menu && frm_menu->isVisible())
        frm_menu->done(QDialog::Accepted);
    // exit() rather than quit(): quit() would close the windows one by one and so ask the exit
    // question; exit() ends every running event loop, modal boxes included, and a box asked
    // after this returns at once.
    QCoreApplication::exit(0);
}

Tfrm_avvio::Tfrm_avvio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_avvio"));
    setWindowTitle(QStringLiteral("Corvallo"));
    setFixedSize(460, 260);

    auto *name = new QLabel(QStringLiteral("Corvallo"));
    QFont big = name->font();
    big.setPointSize(34);
    big.setBold(true);
    name->setFont(big);
    auto *version = new QLabel(QStringLiteral("Vers. 6.3"));
    QFont small = version->font();
    small.setBold(true);
    version->setFont(small);
    // A palette rather than a style sheet: a style sheet would cost the start window a style
    // engine of its own before it can be drawn.
    QPalette white = name->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    for (QLabel *label : {name, version})
        label->setPalette(white);

    sbt_procedi = new QPushButton(QStringLiteral("Procedi "));
    sbt_procedi->setObjectName(QStringLiteral("sbt_procedi"));
    sbt_procedi->setMinimumWidth(120);
    connect(sbt_procedi, &QPushButton::clicked, this, &Tfrm_avvio::sbt_procediClick);

    auto *title = new QHBoxLayout;
    title->addStretch(1);
    title->addWidget(name);
    title->addWidget(version, 0, Qt::AlignBottom);
    title->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(2);
    layout->addLayout(title);
    layout->addStretch(3);
    layout->addWidget(sbt_procedi, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    if (QFileInfo::exists(QStringLiteral("help.hlp")))
        core::setHelpFile(QFileInfo(QStringLiteral("help.hlp")).absoluteFilePath());

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_avvio::paintEvent(QPaintEvent *)
{
    if (!m_painted) {
        m_painted = true;
        qCInfo(lcStart) << "start window shown";
        emit firstPainted();
    }
    // Blue at the top to black at the bottom, in 64 bands.
    QPainter painter(this);
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        const int top = height() * i / steps;
        const int bottom = height() * (i + 1) / steps;
        painter.fillRect(0, top, width(), bottom - top, QColor(0, 0, 255 - 255 * i / (steps - 1)));
    }
}

core::DataRootChoice Tfrm_avvio::dataRoot() const
{
    if (m_fixedRoot)
        return *m_fixedRoot;
    return core::chooseDataRoot(QCoreApplication::applicationDirPath(), std::nullopt,
                                qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

bool Tfrm_avvio::prepareStart()
{
    // 1. Date format.
    core::setShortDateFormat(
        core::chooseShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));

    // 2. Data root, made on the first start in the user's data folder.
    const core::DataRootChoice root = dataRoot();
    core::radice = root.radice;
    const core::DataPaths paths(core::radice);
    // A restore cut short (the program ended in the middle of it) is completed before anything
    // looks for the database, which may be in the middle of its switch; a restore that had not
    // begun switching files is forgotten.
    {
        QString error;
        const core::backup::Pending pending = core::backup::finishInterruptedRestore(paths, &error);
        if (pending == core::backup::Pending::Failed) {
            gui::showError(this, error);
            return false;
        }
        // Nothing had changed: the program goes on with the data as they were.
        if (pending == core::backup::Pending::Abandoned)
            gui::showError(this, error);
        if (pending == core::backup::Pending::Completed)
            gui::showInformation(this, QStringLiteral("Il ripristino da copia interrotto "
                                                      "all'ultima chiusura del programma è stato "
                                                      "completato."));
    }
    if (root.kind == core::DataRootKind::UserData) {
        QString error;
        const QString templateDatabase =
            m_templateDatabase.isEmpty()
                ? core::installedTemplateDatabase(QCoreApplication::applicationDirPath())
                : m_templateDatabase;
        if (!core::prepareUserDataRoot(paths, templateDatabase, &error)) {
            gui::showError(this, error);
            return false;
        }
    }

    // 3. Connection file.
    core::ConnectionFile connection;
    QString error;
    if (!core::readConnectionFile(paths, &connection, &error)) {
        gui::showError(this, error);
        return false;
    }

    // 4. Local database.
    bool connected = false;
    {
        gui::BusyCursor busy;
        connected = dm->db.openFirebird(connection.line, connection.user, connection.password);
    }
    qCInfo(lcStart) << "local database attached";
    if (!connected) {
        gui::showError(this, core::localDatabaseFailureMessage(connection.line, dm->db.lastError()));
        return false;
    }

    // 5. Interfaces offered by the folders at the data root.
    frm_menu->cmb_connect->clear();
    frm_menu->cmb_connect->addItems(core::offeredInterfaces(paths));
    frm_menu->cmb_connect->setCurrentIndex(-1); // the stored interface is set as text below

    // 6. Institution record.
    core::EnteRecord record;
    if (!core::readEnte(*dm, &record)) {
        gui::showError(this, dm->t_ente.lastError());
        return false;
    }

    // 7-8. Clear the fields, then fill each from its column unless the column is null.
    frm_menu->showEnteRecord(record);
    qCInfo(lcStart) << "main window filled";
    return true;
}

void Tfrm_avvio::sbt_procediClick()
{
    qCInfo(lcStart) << "start pressed";
    createRemainingObjects();
    if (!prepareStart())
        return;
    static const bool closeAtExit = std::atexit(&closeConnectionsAtExit) == 0;
    Q_UNUSED(closeAtExit);
    // Without its data root the program cannot go on: it then ends as on closing.
    auto *watch = new core::LifelineWatch(core::radice, this);
    connect(watch, &core::LifelineWatch::lost, this, &endProgram);
    // 9-10. The main window runs modally; closing it ends the program.
    hide();
    frm_menu->showModal();
    delete watch;
}
