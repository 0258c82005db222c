#pragma once

#include <QString>
#include <QStringList>

// Makes a local database holding table ente, the way the installation ships it, with isql-fb.
// `target` is a bare path (embedded engine) or "localhost:<path>" (server). Each row is an
// INSERT's column list and values, e.g. {"denom, cap", "'Scuola', '00100'"}. Returns an empty
// text on success, else isql-fb's output.
struct EnteRow
{
    QString columns;
    QString values;
};
QString createLocalDatabase(const QString &target, const QList<EnteRow> &rows);

// Runs an SQL script through isql-fb against a database; returns its output (errors included).
QString runIsql(const QString &target, const QString &sql, bool *ok = nullptr);
