#pragma once

#include <QStringList>

namespace data {

// The lines of a text as the program's files have always been read on Windows: a line ends at
// CR LF, at a lone LF and at a lone CR; a line end at the very end opens no further line. Every
// reader of list files, preference files and CSV files splits this way, so the program and
// corvallo-pdf see the same lines in the same file.
QStringList splitTextLines(const QString &text);

} // namespace data
