/*
 * Builds the modal information window, a form of selectable values with a button that opens the
 * data folder and one that closes. The constructor only lays out and wires the widgets. showFor()
 * reads every changing value afresh, stores the folder in m_dataFolder and runs the window
 * modally, so btn_cartellaClick() always opens the folder last passed to showFor(). A version
 * lookup that returns empty text is shown as "non trovato".
 */
#include "gui/Finfo.h"

#include "core/commandline.h"
#include "data/versions.h"
#include "gui/prompter.h"
#include "gui/widgets.h"

#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A value of the window: reached by Tab and read with its caption.
QLabel *value(const char *name, const QString &caption)
{
    auto *label = gui::named(new QLabel, name);
    // Keyboard selection gives the label a focus stop, which is how Tab reaches the value; mouse
    // selection lets the text be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    gui::captionValue(label, caption);
    return label;
}

QString orNotFound(const QString &text)
{
    // Empty means the lookup found nothing, e.g. an empty Firebird client version shows "non
    // trovato".
    return text.isEmpty() ? QStringLiteral("non trovato") : text;
}

} // namespace

Tfrm_info::Tfrm_info(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_info"));
    setWindowTitle(QStringLiteral("Informazioni su Corvallo"));

    lbl_versione = value("lbl_versione", QStringLiteral("Versione"));
    lbl_licenza = value("lbl_licenza", QStringLiteral("Licenza"));
    // The licence is fixed, so it is set once here, unlike the values showFor() refreshes.
    lbl_licenza->setText(QStringLiteral("GNU General Public License, versione 3 o successiva"));
    lbl_cartella = value("lbl_cartella", QStringLiteral("Cartella dei dati"));
    btn_cartella = gui::named(new QPushButton(QStringLiteral("Apri la cartella dei dati")),
                              "btn_cartella");
    lbl_qt = value("lbl_qt", QStringLiteral("Qt"));
    lbl_firebird = value("lbl_firebird", QStringLiteral("Client Firebird"));
    lbl_odbc = value("lbl_odbc", QStringLiteral("Gestore ODBC"));
    btn_chiudi = gui::named(new QPushButton(QStringLiteral("Chiudi")), "btn_chiudi");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Versione:"), lbl_versione);
    form->addRow(QStringLiteral("Licenza:"), lbl_licenza);
    form->addRow(QStringLiteral("Cartella dei dati:"), lbl_cartella);
    // An empty caption keeps the button in the field column, under the folder it opens.
    form->addRow(QString(), btn_cartella);
    form->addRow(QStringLiteral("Qt:"), lbl_qt);
    form->addRow(QStringLiteral("Client Firebird:"), lbl_firebird);
    form->addRow(QStringLiteral("Gestore ODBC:"), lbl_odbc);
    // Each value already tells its caption to a screen reader: the captions on screen are not
    // also made their labels, or the caption would be said twice.
    for (QLabel *field : {lbl_versione, lbl_licenza, lbl_cartella, lbl_qt, lbl_firebird, lbl_odbc}) {
        // labelForField() returns the caption QLabel that addRow() made for the field, which
        // addRow() had made its buddy.
        if (auto *caption = qobject_cast<QLabel *>(form->labelForField(field)))
            caption->setBuddy(nullptr);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_chiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btn_cartella, &QPushButton::clicked, this, [this] { btn_cartellaClick(); });
    connect(btn_chiudi, &QPushButton::clicked, this, &QDialog::accept);
    gui::noDefaultButtons(this);
    // Set after gui::noDefaultButtons(), so that Chiudi ends up as the default button whatever
    // that call changed.
    btn_chiudi->setDefault(true);
}

void Tfrm_info::showFor(const QString &dataFolder)
{
    // Kept for btn_cartellaClick(), which runs later while the window is open.
    m_dataFolder = dataFolder;
    lbl_versione->setText(QStringLiteral("Corvallo ") + core::programVersion());
    lbl_cartella->setText(QDir::toNativeSeparators(dataFolder));
    lbl_qt->setText(QString::fromLatin1(qVersion()));
    lbl_firebird->setText(orNotFound(data::firebirdClientVersion()));
    lbl_odbc->setText(orNotFound(data::odbcManagerVersion()));
    // Each showing starts on Chiudi, so Enter closes at once.
    btn_chiudi->setFocus(Qt::OtherFocusReason);
    // Blocks until Chiudi accepts or the window is closed.
    exec();
}

void Tfrm_info::btn_cartellaClick()
{
    // openUrl() returns false when nothing on the system opens the folder; the user then gets the
    // path to open by hand.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_dataFolder)))
        gui::showWarning(this, QStringLiteral("La cartella %1 non si apre da qui: aprirla dal "
                                              "gestore dei file.")
                                   .arg(QDir::toNativeSeparators(m_dataFolder)));
}
