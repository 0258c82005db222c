#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace core {

// The data root ("radice"): the root of the file system that holds the executable's folder,
// always ending with a separator ("C:\" on Windows, a mount point such as "/" or "/srv/ufficio/"
// on Linux). Every data file of the program lives below radice + "Corvallo".
QString radiceFor(const QString &executableDir);

// Where a data root came from.
enum class DataRootKind {
    Given,    // --root DIR, or a folder set by the caller: used as it stands
    Drive,    // the root of the executable's file system
    UserData, // the user's data folder of a program installed under /usr, made on first start
};

struct DataRootChoice
{
    QString radice; // ends with a separator
    DataRootKind kind = DataRootKind::Given;
    bool operator==(const DataRootChoice &) const = default;
};

// True for an executable installed under /usr, whose file system's root no user may write.
bool isInstalledUnderUsr(const QString &executableDir);

// The user's data folder for the program: $XDG_DATA_HOME/corvallo/, or
// $HOME/.local/share/corvallo/ when XDG_DATA_HOME is unset, empty or relative.
QString userDataRoot(const QString &xdgDataHome, const QString &home);

// The data root of a start: --root's folder when given (made absolute against the current
// folder); else the user's data folder for an executable under /usr; else the root of the
// executable's file system, as driveRootOf gives it.
DataRootChoice chooseDataRoot(const QString &executableDir, const std::optional<QString> &rootOption,
                              const QString &xdgDataHome, const QString &home,
                              const std::function<QString(const QString &)> &driveRootOf = radiceFor);

// The value of "--root DIR" or "--root=DIR" in a command line (arguments[0] is the program);
// nullopt when absent. *error is set, and nullopt returned, when --root has no folder.
std::optional<QString> rootOptionOf(const QStringList &arguments, QString *error);

// Paths of the program's files and of the folders it looks for, built on a data root.
class DataPaths
{
public:
    explicit DataPaths(QString radice) : m_radice(std::move(radice)) {}

    const QString &radice() const { return m_radice; }
    QString path(const QString &relative) const { return m_radice + relative; }

    QString connectionFile() const { return path(QStringLiteral("Corvallo/Sys/Dazeroziza.cnt")); }
    QString databaseFile() const { return path(QStringLiteral("Corvallo/Database/Dazeroziza.FDB")); }
    QString preferencesFile() const { return path(QStringLiteral("Corvallo/Sys/filid.orp")); }
    QString marginsFile() const { return path(QStringLiteral("Corvallo/Sys/marid.orp")); }
    QString reasonsFile() const { return path(QStringLiteral("Corvallo/Causali.txt")); }
    QString argoBilancioDir() const { return path(QStringLiteral("Argo/Bilancio")); }
    QString argoAlunniDir() const { return path(QStringLiteral("Argo/Alunni")); }
    QString sissiDir() const { return path(QStringLiteral("SISSI")); }

private:
    QString m_radice;
};

} // namespace core

namespace core {
// The data root of the running program, set once by the start-up action.
extern QString radice;
} // namespace core
