#pragma once

namespace cbc {

// Starts the workstation window: first-start set-up when there is no data yet, the data store,
// login, then the main window until it closes.
int runWorkstation(int argc, char *argv[]);

} // namespace cbc
