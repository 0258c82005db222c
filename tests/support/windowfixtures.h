#pragma once

#include "core/dataroot.h"
#include "tests/support/installation.h"
#include "tests/support/scriptedprompter.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Fixtures of the tests that run the program's windows in-process. A test class derives from
// one of them next to QObject and calls its open and close steps from init() and cleanup().

// The program's windows on an installation (see Installation): scripted dialogs, the program's
// single objects, and the installation a test prepares with START.
class InstalledProgramFixture
{
protected:
    // The scripted dialogs, then the program's single objects.
    void openProgram();
    // The program's objects, the dialogs and the installation, in that order.
    void closeProgram();

    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ProgramObjects> m_program;
    Installation m_install;
};

// Prepares the installation of a test and stops the test when it cannot.
#define START(install) QVERIFY2(m_install.start(install), qPrintable(m_install.error()))

namespace fixtures {
void createDataModule(); // dm
void deleteWindows();    // frm_menu and dm, set back to null
} // namespace fixtures

// The main window's globals on an empty temporary data root, for the pages that need no
// database: the start-up action is not run. The test creates frm_menu when it wants it.
template <class Prompter = ScriptedPrompter>
class EmptyRootFixture
{
protected:
    // The root, core::radice pointing at it, the scripted dialogs and dm; false when the root
    // cannot be made.
    bool openRoot()
    {
        m_root = std::make_unique<QTemporaryDir>();
        if (!m_root->isValid())
            return false;
        core::radice = root();
        m_prompter = std::make_unique<Prompter>();
        fixtures::createDataModule();
        return true;
    }
    // frm_menu and dm, the dialogs, the root.
    void closeRoot()
    {
        fixtures::deleteWindows();
        m_prompter.reset();
        m_root.reset();
        core::radice.clear();
    }

    QString root() const { return m_root->path() + QLatin1Char('/'); }
    core::DataPaths paths() const { return core::DataPaths(root()); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Prompter> m_prompter;
};
