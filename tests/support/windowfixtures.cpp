/*
 * Creates and destroys the program's single objects around each window test, in reverse order. The
 * program's objects go before the prompter they may call, and both go before the installation is
 * reset.
 */
#include "tests/support/windowfixtures.h"

#include "core/Fdm.h"
#include "gui/Fmenu.h"

void InstalledProgramFixture::openProgram()
{
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_program = std::make_unique<ProgramObjects>();
}

void InstalledProgramFixture::closeProgram()
{
    m_program.reset();
    m_prompter.reset();
    m_install = Installation();
}

namespace fixtures {

void createDataModule()
{
    // Sets the global dm; deleteWindows deletes it and resets it to null.
    dm = new Tdm;
}

void deleteWindows()
{
    delete frm_menu;
    delete dm;
    frm_menu = nullptr;
    dm = nullptr;
}

} // namespace fixtures
