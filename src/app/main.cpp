#include "app/cli/commandline.h"

int main(int argc, char *argv[])
{
    return cbc::runCommandLine(argc, argv);
}
