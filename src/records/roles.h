#pragma once

#include "common/error.h"

#include <QString>

namespace cbc {

// What a user may do, stored as text in the users' rights column.
enum class Role {
    Administrator, // "管理员": everything, the only one who manages users and changes the settings
    Technician,    // "检验": case records, imports, corrections, printing; only their own password
    Reviewer,      // "审核": as a technician, and reviews result sets
};

// The stored text of a role; a text that names no role is read as a technician, so an unknown or
// empty rights text never grants more.
Role roleFromText(const QString &stored);
QString roleText(Role role);

enum class Action {
    EditRecords,       // case records, result corrections, imports, printing
    ReviewResults,     // review a result set
    ManageUsers,       // add, rename, remove users, set roles, reset passwords
    ChangeSettings,    // hospital panel, report title and logo, serial port, marker prefix, backup folder
    ChangeRanges,      // reference bounds
    ChangeDeltaLimits, // the delta check table
    ChangeOwnPassword,
    ManageQualityControl, // control lots and their targets, corrective actions after a rejection
    TakeTargetsFromRuns,  // a control lot's targets from its own first runs instead of the sheet's
};

bool mayDo(Role role, Action action);

// Refused because the signed-in user's role does not allow the action; the text says so in the
// operator's language.
class AccessDenied : public Error
{
public:
    using Error::Error;
};

// Throws AccessDenied naming the action unless role may do it.
void requireRight(Role role, Action action);

} // namespace cbc
