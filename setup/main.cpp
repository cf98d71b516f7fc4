// The setup program's entry: it takes no arguments and ends with 0, or 1
// when it cannot run at all.
#include "setup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    return RunSetup(instance, showCommand);
}
