// Entries of the uninstall log that both programs read.
#include <windows.h>

#include "paths.h"
#include "uninstall_log.h"

int ReadLoggedShortcut(const char* logPath, int n, char* link)
{
    char key[32];
    ZeroMemory(key, sizeof key);
    ZeroMemory(link, PathSize);
    wsprintfA(key, LinkKey, n);
    DWORD length = GetPrivateProfileStringA(ShortcutsSection, key, "", link, PathSize, logPath);
    if (length == 0)
        return FALSE;
    // A cut path would name another file; and only links.
    if (length >= PathSize - 1 || length <= 4 || lstrcmpiA(link + length - 4, ".lnk") != 0)
        link[0] = '\0';
    return TRUE;
}
