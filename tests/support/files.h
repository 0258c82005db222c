#pragma once

#include <QByteArray>
#include <QString>

// Whole files, for tests that prepare or read back what the program keeps on disk.
QByteArray readAll(const QString &path);   // empty when the file cannot be read
bool writeAll(const QString &path, const QByteArray &bytes);
