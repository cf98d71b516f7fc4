// The setup program's entry: the dialog, or for a product that opts in and
// a command line, the unattended install. Ends with an exit code of setup.h.
#include "setup.h"
#include "setup_description.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showCommand)
{
    // "/S" shows nothing, whether the product takes it or not; a product
    // that refuses quiet installs ends at once, and ignores any other
    // command line.
    BOOL quietSwitch = arguments[0] == '/' && (arguments[1] | 0x20) == 's' && (unsigned char)arguments[2] <= ' ';
    BOOL unattended = (Description.unattended && arguments[0] != '\0') || quietSwitch;
    // First of all: a damaged file must not install, nor be read for texts.
    if (!IsSetupIntact()) {
        if (!unattended)
            MessageBoxA(NULL, Message(DamagedMessage), "Setup", MB_OK | MB_ICONERROR);
        return ExitDamaged;
    }
    // The names are bytes of the product's code page: under another one they
    // would name other files, folders and keys (and the product's name would
    // show wrong, so the message leaves it out). Before anything else.
    UINT systemCodePage;
    if (Description.codePage != 0 && Description.codePage != (systemCodePage = GetACP())) {
        if (!unattended) {
            char message[256];
            ZeroMemory(message, sizeof message);
            wsprintfA(message, Message(OtherCodePageMessage), Description.codePage, systemCodePage,
                      Description.codePage);
            MessageBoxA(NULL, message, "Setup", MB_OK | MB_ICONERROR);
        }
        return ExitOtherCodePage;
    }
    if (quietSwitch && !Description.unattended)
        return ExitQuietRefused;
    if (unattended)
        return RunUnattendedSetup(arguments);
    return RunSetup(instance, showCommand);
}
