#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

class Tdm;

namespace core {

// One column of the institution record and the main-window field that shows it.
struct EnteColumn
{
    const char *column;    // column of table ente
    const char *field;     // objectName of the field in the main window
    int maxLength;         // most characters the field accepts; 0 = no limit
};

inline constexpr int kEnteColumnCount = 16;

// The columns in the order the start-up copies them into the main window.
const std::array<EnteColumn, kEnteColumnCount> &enteColumns();

// The institution record as read: one optional text per column of enteColumns(), empty
// (nullopt) for a null column or a table without rows.
using EnteRecord = std::array<std::optional<QString>, kEnteColumnCount>;

// Reads the first row of ente afresh through dm.t_ente ("select * from ente"). Returns false
// with the driver's text in dm.t_ente.lastError() when the statement fails.
bool readEnte(Tdm &dm, EnteRecord *record);

// The UPDATE of the institution record: sixteen assignments, every value a bound parameter,
// no WHERE clause (the table holds one row).
QString enteUpdateStatement();
// The values for enteUpdateStatement(), taken from texts keyed by column name.
QVariantList enteUpdateValues(const EnteRecord &values);

// Saves the record through dm.query in its own transaction, then closes dm.t_ente.
// On failure returns false with the database's text in *error; nothing is changed.
bool saveEnte(Tdm &dm, const EnteRecord &values, QString *error);

} // namespace core
