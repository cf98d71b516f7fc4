// Start-menu shortcuts, made through the shell's link object.
#include <shlobj.h>

#include "paths.h"
#include "setup.h"

BOOL ShortcutPath(char* result, const char* title)
{
    result[0] = '\0';
    // Without a program group there is nowhere to put shortcuts.
    if (ProgramGroupDir[0] == '\0' || !JoinPath(result, ProgramGroupDir, title))
        return FALSE;
    int length = PathLength(result);
    if (length + 4 > PathSize - 1) {
        result[0] = '\0';
        return FALSE;
    }
    lstrcpyA(result + length, ".lnk");
    return TRUE;
}

void CreateShortcut(const char* linkPath, const char* target, const char* arguments,
                    const char* description)
{
    IShellLinkA* link = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&link)))
        return;
    link->SetPath(target);
    if (arguments != NULL)
        link->SetArguments(arguments);
    link->SetDescription(description);

    // Saved under a fresh name that setup has just made, then moved into
    // place: whatever stands at the link's name, a link to another file
    // included, is replaced, never written through.
    IPersistFile* file = NULL;
    char fresh[PathSize];
    ZeroMemory(fresh, sizeof fresh);
    if (GetTempFileNameA(ProgramGroupDir, "osf", 0, fresh) != 0) {
        BOOL saved = FALSE;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
            WCHAR widePath[PathSize];
            ZeroMemory(widePath, sizeof widePath);
            MultiByteToWideChar(CP_ACP, 0, fresh, -1, widePath, PathSize);
            saved = SUCCEEDED(file->Save(widePath, TRUE));
            file->Release();
        }
        if (!saved || !MoveFileExA(fresh, linkPath, MOVEFILE_REPLACE_EXISTING))
            DeleteFileA(fresh);
    }
    link->Release();
}

void NotifyProgramGroup()
{
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, ProgramGroupDir, NULL);
}
