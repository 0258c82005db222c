/*
 * Builds the start dialog, paints its blue-to-black background and, when its button is pressed,
 * runs the start-up sequence. The sequence sets the date format and the global data root, reads
 * the connection file and opens the local database through the shared data module dm. It then
 * fills the main window frm_menu with the offered interfaces and the institution record.
 * prepareStart dereferences dm and frm_menu, so both must exist before the button is pressed. Each
 * step that fails shows its reason and stops there, leaving the later steps undone. Only when
 * every step succeeds does sbt_procediClick hide this dialog and hand control to the main window's
 * modal loop.
 */
#include "core/Favvio.h"

#include "core/Fdm.h"
#include "core/Fmenu.h"
#include "core/dataroot.h"
#include "core/ente.h"
#include "core/prompter.h"
#include "core/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Starts null; nothing in this file assigns it.
Tfrm_avvio *frm_avvio = nullptr;

Tfrm_avvio::Tfrm_avvio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_avvio"));
    setWindowTitle(QStringLiteral("Corvallo"));
    // With a fixed size the centring at the end of the constructor is predictable: rect() is 460
    // by 260, so rect().center() is (229,129).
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
    // Both labels sit on the painted gradient, so they get white text and a transparent background
    // to stay readable over the dark bands.
    for (QLabel *label : {name, version})
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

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

    // A help file in the current working directory is registered by its absolute path, so a later
    // change of working directory does not lose it. Without the file no help file is set.
    if (QFileInfo::exists(QStringLiteral("help.hlp")))
        core::setHelpFile(QFileInfo(QStringLiteral("help.hlp")).absoluteFilePath());

    // Centres the dialog on the free area of the primary screen. With no primary screen the window
    // system chooses the position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfrm_avvio::paintEvent(QPaintEvent *)
{
    // Blue at the top to black at the bottom, in 64 bands.
    QPainter painter(this);
    // Each band i covers rows height*i/64 up to height*(i+1)/64, so integer rounding leaves no
    // gaps between bands. Blue falls from 255 at i=0 to 0 at i=63. For a height of 260, band 1
    // covers rows 4 to 7 with blue 255-255/63 = 251.
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        const int top = height() * i / steps;
        const int bottom = height() * (i + 1) / steps;
        painter.fillRect(0, top, width(), bottom - top, QColor(0, 0, 255 - 255 * i / (steps - 1)));
    }
}

bool Tfrm_avvio::prepareStart()
{
    // 1. Date format.
    core::setShortDateFormat(
        core::chooseShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));

    // 2. Data root.
    core::radice = m_fixedRoot ? *m_fixedRoot : core::radiceFor(QCoreApplication::applicationDirPath());
    const core::DataPaths paths(core::radice);

    // 3. Connection file.
    QString connection;
    QString error;
    if (!core::readConnectionFile(paths, &connection, &error)) {
        core::showError(this, error);
        return false;
    }

    // 4. Local database.
    bool connected = false;
    {
        // The busy cursor lives only inside this block, so it is restored before any error box
        // appears.
        core::BusyCursor busy;
        connected = dm->db.openFirebird(connection);
    }
    if (!connected) {
        core::showError(this, QStringLiteral("Connessione al database fallita!"));
        return false;
    }

    // 5. Interfaces offered by the folders at the data root.
    frm_menu->cmb_connect->clear();
    frm_menu->cmb_connect->addItems(core::offeredInterfaces(paths));
    frm_menu->cmb_connect->setCurrentIndex(-1); // the stored interface is set as text below

    // 6. Institution record.
    core::EnteRecord record;
    if (!core::readEnte(*dm, &record)) {
        core::showError(this, dm->t_ente.lastError());
        return false;
    }

    // 7-8. Clear the fields, then fill each from its column unless the column is null.
    const auto &columns = core::enteColumns();
    // Every field is cleared first, so a null column leaves its field empty instead of keeping
    // text from an earlier attempt.
    for (const core::EnteColumn &column : columns)
        frm_menu->setFieldText(QLatin1String(column.field), QString());
    for (int i = 0; i < core::kEnteColumnCount; ++i) {
        // An entry that tests false stands for a null column and leaves its cleared field as it
        // is.
        if (record[i])
            frm_menu->setFieldText(QLatin1String(columns[i].field), *record[i]);
    }
    return true;
}

void Tfrm_avvio::sbt_procediClick()
{
    // A failed step has already shown its reason, so the dialog stays open for another try.
    if (!prepareStart())
        return;
    // 9-10. The main window runs modally; closing it ends the program.
    hide();
    // This call blocks until the main window closes, and its result is not used.
    frm_menu->showModal();
}
