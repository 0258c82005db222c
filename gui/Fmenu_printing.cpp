// The main window's operations that open the print-settings window for a layout.
#include "gui/Fmenu.h"

#include "core/Fdm.h"
#include <QTabWidget>
#include "gui/Fstampe.h"
#include "gui/prompter.h"

void Tfrm_menu::bbt_2Click()
{
    openPrintSettings(QStringLiteral("boll2"));
}

void Tfrm_menu::bbt_3Click()
{
    openPrintSettings(QStringLiteral("boll3"));
}

void Tfrm_menu::bbt_a4Click()
{
    openPrintSettings(QStringLiteral("bollA4"));
}

void Tfrm_menu::openPrintSettings(const QString &layout)
{
    // From the orders page there must be orders to print, carrying the deduction shown now.
    if (pgc_tiposta->currentWidget() == p_dist && !ordersFollowTheDeduction())
        return;
    if (pgc_tiposta->currentWidget() == p_dist && (!dm->q_op.isOpen() || dm->q_op.isEmpty())) {
        gui::showInformation(
            this, QStringLiteral("Selezionare prima una distinta che abbia almeno un mandato!"));
        return;
    }
    // Made on its first use: most sessions print a few times, some never.
    if (!frm_stampe)
        frm_stampe = new Tfrm_stampe(this);
    frm_stampe->openFor(layout);
}
