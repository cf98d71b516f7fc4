// The unattended install of a product that opts in: "/S [/D=folder]", the
// command line that deployment tools pass. The same checks and steps as OK
// in the dialog, with every question answered by an exit code.
#include "paths.h"
#include "product_lock.h"
#include "resources.h"
#include "setup.h"
#include "setup_description.h"

#include <objbase.h>

// TRUE when p starts with the switch "/<letter>", in either case.
static BOOL IsSwitch(const char* p, char letter)
{
    return p[0] == '/' && (p[1] | 0x20) == letter;
}

int ReadSetupArguments(const char* arguments, char* folder)
{
    ZeroMemory(folder, PathSize);
    const char* p = arguments;
    if (!IsSwitch(p, 's') || (unsigned char)p[2] > ' ')
        return ExitBadCommandLine;
    p += 2;
    while (*p != '\0' && (unsigned char)*p <= ' ')
        p++;
    if (*p == '\0')
        return ExitDone;
    // Tools that quote every argument with a blank make "/D=folder" of it.
    BOOL quotedSwitch = *p == '"';
    p += quotedSwitch;
    if (!IsSwitch(p, 'd') || p[2] != '=')
        return ExitBadCommandLine;
    // The rest of the line is the folder, blanks and all; quotes around it go.
    p += 3;
    int length = lstrlenA(p);
    while (length > 0 && (unsigned char)p[length - 1] <= ' ')
        length--;
    if (quotedSwitch) {
        if (length == 0 || p[length - 1] != '"')
            return ExitBadCommandLine;
        length--;
    } else if (length >= 2 && p[0] == '"' && p[length - 1] == '"') {
        p++;
        length -= 2;
    }
    if (length == 0)
        return ExitBadCommandLine;
    // Cut, it would name another folder.
    if (length >= PathSize)
        return ExitFolderRefused;
    lstrcpynA(folder, p, length + 1);
    return ExitDone;
}

int RunUnattendedSetup(const char* arguments)
{
    char folder[PathSize];
    int code = ReadSetupArguments(arguments, folder);
    if (code != ExitDone)
        return code;
    Quiet = TRUE;
    // A dialog of the same product holds the lock, and so does any run in
    // another session.
    wsprintfA(Caption, "%s Setup", ProductName());
    if (LockProduct(Caption, TRUE) == NULL)
        return ExitBusy;
    if (!LoadExpansionLibrary())
        return ExitCannotRun;
    // The shortcuts need COM on this thread.
    CoInitialize(NULL);
    ProposeDefaultLocations();
    if (folder[0] != '\0')
        lstrcpyA(InstallDir, folder);
    code = InstallToFolder();
    CoUninitialize();
    return code;
}
