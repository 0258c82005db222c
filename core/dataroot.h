#pragma once

#include <QString>

namespace core {

// The data root ("radice"): the root of the file system that holds the executable's folder,
// always ending with a separator ("C:\" on Windows, a mount point such as "/" or "/srv/ufficio/"
// on Linux). Every data file of the program lives below radice + "Corvallo".
QString radiceFor(const QString &executableDir);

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
