#pragma once

#include <QString>

// The print request the windows pass to each other: which layout was asked for, what kind of
// print, and the state of a cumulated print being closed. Flags are "S" for yes and empty for
// no.
struct PrintRequest
{
    QString layout;            // "boll2", "boll3", "bollA4"
    QString kind;              // "A" for generic, pupil and cumulated slips
    QString closingCumulation; // "S" while a cumulated print is being closed
    QString printed;           // "S" once such a print (or one under an exclusion) has run
};

// The one print request of the running program.
PrintRequest &printRequest();
