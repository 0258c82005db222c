// The program entry: single-instance guard, then the start window.
#include "core/commandline.h"
#include "core/dataroot.h"
#include "core/startup.h"
#include "gui/CheckPrevious.h"
#include "gui/Favvio.h"
#include "gui/Fmenu.h"
#include "gui/accessibility.h"
#include "gui/desktop.h"
#include "gui/prompter.h"
#include "gui/windowtrace.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything can start a thread (see blockStopSignals).
    core::blockStopSignals();

    // Help, the version and a wrong option are answered before any window, without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const core::CommandLine line = core::readCommandLine(arguments);
    switch (line.action) {
    case core::CommandLine::Action::Run:
        break;
    case core::CommandLine::Action::Help:
        std::fputs(core::commandLineUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case core::CommandLine::Action::Version:
        std::fputs(core::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case core::CommandLine::Action::Refuse:
        std::fputs(QStringLiteral("corvallo: %1\n%2").arg(line.error, core::commandLineUsage())
                       .toLocal8Bit().constData(),
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    // Off unless asked for by its environment variable (timing from outside).
    gui::WindowTrace::installIfAsked();

    // --root DIR sets the data root; without it the executable's place decides (dataroot.h).
    QString error;
    const std::optional<QString> rootOption = core::rootOptionOf(QCoreApplication::arguments(), &error);
    if (!error.isEmpty()) {
        gui::showError(nullptr, error);
        return 2;
    }

    InstanceGuard guard(QCoreApplication::applicationFilePath());
    switch (guard.registerInstance(&error)) {
    case InstanceGuard::Result::First:
        break;
    case InstanceGuard::Result::AlreadyRunning:
        return 0;
    case InstanceGuard::Result::Failed:
        gui::showError(nullptr, error);
        return 1;
    }

    core::setUpApplication();
    gui::joinDesktop();
    gui::installAccessibility();

    // A logout, a service manager or Ctrl+C end the program as closing it does.
    core::StopSignals stopSignals;
    QObject::connect(&stopSignals, &core::StopSignals::received, [](int signalNumber) {
        endProgram(QStringLiteral("signal %1").arg(signalNumber));
    });

    if (rootOption)
        startProgram(core::chooseDataRoot(QCoreApplication::applicationDirPath(), rootOption,
                                          QString(), QString()));
    else
        startProgram();
    QObject::connect(&guard, &InstanceGuard::raiseRequested, [] {
        bringToFront(frm_menu && frm_menu->isVisible() ? static_cast<QWidget *>(frm_menu)
                                                       : frm_avvio);
    });

    const int status = app.exec();
    // The windows and the data module go first: that closes the local database; the guard then
    // releases the instance lock.
    deleteProgramObjects();
    return status;
}
