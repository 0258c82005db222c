/*
 * Defines the report-holding window's global pointer, constructor and default destructor.
 */
#include "gui/Fstampe2.h"

#include "slips/layouts.h"

// Stays null until the print job first creates the window.
Tfrm_stampe2 *frm_stampe2 = nullptr;

Tfrm_stampe2::Tfrm_stampe2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_stampe2"));
}

Tfrm_stampe2::~Tfrm_stampe2() = default;
