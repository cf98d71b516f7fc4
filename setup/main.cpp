// The setup program's entry: the dialog, or for a product that opts in and
// a command line, the unattended install. Ends with an exit code of setup.h.
#include "setup.h"
#include "setup_description.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showCommand)
{
    // A product that does not opt in ignores its command line.
    BOOL unattended = Description.unattended && arguments[0] != '\0';
    // First of all: a damaged file must not install, nor be read for texts.
    if (!IsSetupIntact()) {
        if (!unattended)
            MessageBoxA(NULL, Message(DamagedMessage), "Setup", MB_OK | MB_ICONERROR);
        return ExitDamaged;
    }
    if (unattended)
        return RunUnattendedSetup(arguments);
    return RunSetup(instance, showCommand);
}
