#pragma once

#include "core/dataroot.h"

#include <QString>
#include <QStringList>

namespace core {

// The program's short date format: the system's when it is already ten characters with the
// day first and the month second ("dd.MM.yyyy"), otherwise "dd/MM/yyyy".
QString chooseShortDateFormat(const QString &systemFormat);
// The format chosen at start-up, used wherever a date becomes text.
QString shortDateFormat();
void setShortDateFormat(const QString &format);

// The program's help file: "help.hlp" of the current folder when the start window found one,
// else empty.
QString helpFile();
void setHelpFile(const QString &path);

// The line written into a missing connection file: the local server and the database file
// under the data root.
QString defaultConnectionLine(const QString &radice);

// Reads the first line of the connection file, writing the default first when the file is
// missing (an existing file is never rewritten). An empty file gives an empty line. Returns
// false with the file system's text in *error when the file can be neither written nor read.
bool readConnectionFile(const DataPaths &paths, QString *line, QString *error);

// The interfaces the data root offers, in the order the start-up lists them: "Argo" when
// "Argo/Bilancio" exists, then "Sissi/Axios" when "SISSI" exists.
QStringList offeredInterfaces(const DataPaths &paths);

} // namespace core
