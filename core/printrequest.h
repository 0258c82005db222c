#pragma once

#include <QString>

// The print request the windows pass to each other: which layout was asked for, what kind of
// print, and the state of a cumulated print being closed. Flags are "S" for yes and empty for
// no.
struct PrintRequest
{
    QString lbl_chiama;    // "boll2", "boll3", "bollA4"
    QString lbl_quale_sta; // "A" for generic, pupil and cumulated slips
    QString lbl_cumulo;    // "S" while a cumulated print is being closed
    QString lbl_stampato;  // "S" once such a print (or one under an exclusion) has run
};

// The one print request of the running program.
PrintRequest &printRequest();
