// The program entry: single-instance guard, then the start window.
#include "core/CheckPrevious.h"
#include "core/Favvio.h"
#include "core/Fdm.h"
#include "core/Fmenu.h"
#include "core/prompter.h"
#include "printing/Fstampe.h"
#include "printing/Fstampe2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    InstanceGuard guard(QCoreApplication::applicationFilePath());
    QString error;
    // A second start exits quietly with 0; a guard that cannot register shows its error with no
    // parent window and exits with 1, before any window or dm exists.
    switch (guard.registerInstance(&error)) {
    case InstanceGuard::Result::First:
        break;
    case InstanceGuard::Result::AlreadyRunning:
        return 0;
    case InstanceGuard::Result::Failed:
        core::showError(nullptr, error);
        return 1;
    }

    QApplication::setApplicationName(QStringLiteral("Corvallo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvallo"));

    // The global windows and dm are created only after the guard has let this instance through.
    frm_avvio = new Tfrm_avvio;
    dm = new Tdm;
    frm_menu = new Tfrm_menu;
    frm_stampe = new Tfrm_stampe(frm_menu);
    frm_stampe2 = new Tfrm_stampe2;

    // On raiseRequested the menu comes to the front when visible, otherwise the start window.
    QObject::connect(&guard, &InstanceGuard::raiseRequested, [] {
        bringToFront(frm_menu->isVisible() ? static_cast<QWidget *>(frm_menu) : frm_avvio);
    });

    frm_avvio->show();
    const int status = app.exec();

    // Freed only after the event loop has returned its status.
    delete frm_stampe2;
    delete frm_menu; // and frm_stampe with it
    delete dm;
    delete frm_avvio;
    return status;
}
