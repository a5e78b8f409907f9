#pragma once

namespace cbc {

// Picks the verb from the arguments (none: the workstation window) and runs it.
int runCommandLine(int argc, char *argv[]);

} // namespace cbc
