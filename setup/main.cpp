// The setup program's entry: the dialog, or for a product that opts in and
// a command line, the unattended install. Ends with an exit code of setup.h.
#include "setup.h"
#include "setup_description.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showCommand)
{
    // A product that does not opt in ignores its command line.
    if (Description.unattended && arguments[0] != '\0')
        return RunUnattendedSetup(arguments);
    return RunSetup(instance, showCommand);
}
