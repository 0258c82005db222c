#pragma once

#include <QString>
#include <QStringList>

// The options of the program's command line, read before any window (or display) is needed:
//   --root CARTELLA   the data root (see dataroot.h; its value is checked by rootOptionOf)
//   -h, --help        the usage on standard output, then exit 0
//   -v, --version     the version on standard output, then exit 0
// Qt's own options of a windowed program (-platform, -display, -style, -reverse, ...) pass
// through to Qt. Anything else is refused: the message and the usage on standard error, exit 2.
namespace core {

struct CommandLine
{
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString error; // with Refuse: what was wrong, in Italian
};

// arguments: the whole command line, the program's name first.
CommandLine readCommandLine(const QStringList &arguments);

// What --help prints, ending with a newline.
QString commandLineUsage();

// The program's version, "6.3".
QString programVersion();

// What --version prints: "corvallo " and the version, ending with a newline.
QString versionText();

} // namespace core
