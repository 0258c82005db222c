#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <QVariantList>
#include <array>
#include <optional>

class Tdm;

namespace core {

// One column of the institution record.
struct EnteColumn
{
    const char *column;    // column of table ente
    int maxLength;         // most characters the field accepts; 0 = no limit
    const char *caption;   // how the user knows the field, for messages
    bool secret;           // a password: its value is never shown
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

// The text a column stands for in the window: a null column is an empty field.
QString enteText(const std::optional<QString> &value);

// What a save does with each column, decided from three versions of the record: as this window
// read it, as its fields hold it now, and as stored when the save runs. A column the window has
// not changed is left alone; one already stored with the window's value needs nothing; one
// still stored as read is written; one changed both here and elsewhere is a conflict, and then
// nothing at all is written.
struct EntePlan
{
    QList<int> writes;    // indexes into enteColumns()
    QList<int> conflicts; // indexes into enteColumns()
};
EntePlan planEnteSave(const EnteRecord &read, const EnteRecord &values, const EnteRecord &stored);

// The UPDATE of the given columns, every value a bound parameter, no WHERE clause (the table
// holds one row), in the order of enteUpdateOrder().
QString enteUpdateStatement(const QList<int> &columns);
// The order of the assignments: the record's columns with the site moved last.
const std::array<int, kEnteColumnCount> &enteUpdateOrder();

// The outcome of a save of the institution record.
struct EnteSave
{
    enum class Outcome { Saved, Conflict, Failed };
    Outcome outcome = Outcome::Failed;
    bool hasRow = false;     // false: the table has no row, and nothing was written
    EnteRecord stored;       // Saved: the record as now stored; Conflict: as found
    QList<int> written;      // Saved: the columns written (none when nothing changed)
    QList<int> conflicts;    // Conflict: the columns changed here and on another workstation
    QString error;           // Failed: what went wrong, for the user
};

// Saves what this window changed since it read the record (read) to the values of its fields
// (values), through dm.db in one transaction: the stored row is read and locked, the plan of
// planEnteSave() decides, and only the columns to write are updated. Nothing changed: nothing
// is written. A lost link is attached again once and a lock conflict is tried once more (see
// data::Connection::runTransaction). Closes dm.t_ente afterwards.
EnteSave saveEnte(Tdm &dm, const EnteRecord &read, const EnteRecord &values);

// The question put to the user on a conflict: which fields differ, with this window's value and
// the stored one (passwords are named, never shown), and whether to overwrite.
QString enteConflictQuestion(const EnteSave &save, const EnteRecord &values);

} // namespace core
