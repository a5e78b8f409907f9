#include "app/cli/commandline.h"
#include "common/privatefiles.h"

int main(int argc, char *argv[])
{
    // Before anything is written: the data folder, the database, captures and backups.
    cbc::keepWrittenFilesPrivate();
    return cbc::runCommandLine(argc, argv);
}
