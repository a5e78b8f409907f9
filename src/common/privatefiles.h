#pragma once

#include <QString>

namespace cbc {

// Patient data is for the workstation's own account only. From here on every folder the program
// creates is 0700 and every file 0600 (the process umask), whichever part writes it: the database
// and its journal files, captures, backups, pictures, exports. Does nothing on Windows, where
// folders take the rights of the folder above them.
void keepWrittenFilesPrivate();

// Takes the rights of the group and of others away from an existing folder that grants any.
// Returns the line that says so to the operator; empty when nothing had to change (or on Windows).
// Throws cbc::Error when the folder's rights cannot be changed.
QString narrowFolderToOwner(const QString &folder);

} // namespace cbc
