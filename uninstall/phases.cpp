// Uninstaller entry and its two phases.
#include "paths.h"
#include "security.h"
#include "uninstall.h"
#include "uninstall_log.h"

#include <shellapi.h>

char ActiveLogPath[260];
char AppName[256];
char Caption[256];
char TempExePath[260];
char TempLogPath[260];

// Longest product name that every message and the caption can hold.
enum { MaxAppNameLength = 123 };

BOOL ReadCommandLine(const char* arguments)
{
    ZeroMemory(ActiveLogPath, sizeof ActiveLogPath);
    BOOL phaseTwo = FALSE;
    for (const char* p = arguments; *p != '\0'; p++) {
        if (p[0] == '/' && p[1] == 'x' && p[2] == ':') {
            arguments = p + 3;
            phaseTwo = TRUE;
            break;
        }
    }
    // A longer text would be cut into another path: take none.
    if (lstrlenA(arguments) < (int)sizeof ActiveLogPath)
        lstrcpynA(ActiveLogPath, arguments, sizeof ActiveLogPath);
    return phaseTwo;
}

BOOL LoadAppName()
{
    ZeroMemory(AppName, sizeof AppName);
    ZeroMemory(Caption, sizeof Caption);
    if (ActiveLogPath[0] == '\0')
        return FALSE;
    DWORD length = GetPrivateProfileStringA(AppSection, NameKey, "", AppName, sizeof AppName,
                                            ActiveLogPath);
    if (length == 0)
        return FALSE;
    // Cut to what the messages can hold.
    AppName[MaxAppNameLength] = '\0';
    wsprintfA(Caption, "%s Setup", AppName);
    return TRUE;
}

// TRUE when something exists at path.
static BOOL Exists(const char* path)
{
    return path[0] != '\0' && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL WaitForProductClosed()
{
    char text[256];
    char waitPath[PathSize];
    ZeroMemory(text, sizeof text);
    ZeroMemory(waitPath, sizeof waitPath);
    wsprintfA(text, RunningCopyPrompt, AppName);
    GetPrivateProfileStringA(UninstallSection, WaitForKey, "", waitPath, sizeof waitPath,
                             ActiveLogPath);
    if (!Exists(waitPath))
        return TRUE;
    while (IsFileInUse(waitPath)) {
        if (MessageBoxA(NULL, text, Caption, MB_OKCANCEL) == IDCANCEL)
            return FALSE;
        if (!Exists(waitPath))
            return TRUE;
    }
    return TRUE;
}

void CopyToTempFile(const char* folder, const char* source, char* target, const char* extension)
{
    if (GetTempFileNameA(folder, "osf", 0, target) == 0) {
        target[0] = '\0';
        return;
    }
    // The name ends in ".tmp": the extension takes its place.
    DeleteFileA(target);
    CopyMemory(target + lstrlenA(target) - 3, extension, 3);
    CopyFileA(source, target, FALSE);
}

void RelocateToTemp()
{
    char modulePath[PathSize];
    char folder[PathSize];
    ZeroMemory(modulePath, sizeof modulePath);
    ZeroMemory(folder, sizeof folder);
    // Phase 2 runs elevated from this folder and reads the log in it for up
    // to a minute: a folder that other users' programs cannot write to.
    if (!CreatePrivateTempFolder(folder))
        return;
    GetModuleFileNameA(NULL, modulePath, sizeof modulePath);
    CopyToTempFile(folder, modulePath, TempExePath, "exe");
    CopyToTempFile(folder, ActiveLogPath, TempLogPath, "ini");
    if (TempLogPath[0] != '\0')
        WritePrivateProfileStringA(NukeSection, WaitForKey, modulePath, TempLogPath);
}

void RelaunchFromTemp()
{
    // Without both copies there is nothing sound to start.
    if (TempExePath[0] == '\0' || TempLogPath[0] == '\0')
        return;
    char parameters[268];
    ZeroMemory(parameters, sizeof parameters);
    wsprintfA(parameters, "/x:%s", TempLogPath);
    ShellExecuteA(NULL, "open", TempExePath, parameters, NULL, SW_SHOWNORMAL);
}

// Phase 1 normally ends at once; a file that stays in use (read-only, no
// rights) must not keep phase 2 spinning for ever.
enum { WaitForPhaseOnePause = 100, WaitForPhaseOneLimit = 60000 };

void WaitForPhaseOneExit()
{
    char waitPath[PathSize];
    ZeroMemory(waitPath, sizeof waitPath);
    GetPrivateProfileStringA(NukeSection, WaitForKey, "", waitPath, sizeof waitPath, ActiveLogPath);
    DWORD start = GetTickCount();
    while (Exists(waitPath) && IsFileInUse(waitPath)) {
        if (GetTickCount() - start >= WaitForPhaseOneLimit)
            return;
        Sleep(WaitForPhaseOnePause);
    }
}

void OfferRestart()
{
    char text[256];
    ZeroMemory(text, sizeof text);
    wsprintfA(text, "%s setup needs to restart your machine. Would you like to restart now?",
              AppName);
    if (MessageBoxA(NULL, text, Caption, MB_YESNO) != IDYES)
        return;

    // Every system these programs run on (Windows 7 and later, as their
    // manifest says) is NT: the restart needs the shutdown privilege.
    HANDLE token = NULL;
    TOKEN_PRIVILEGES privileges;
    ZeroMemory(&privileges, sizeof privileges);
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
    LookupPrivilegeValueA(NULL, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, NULL, NULL);
    ExitWindowsEx(EWX_REBOOT, 0);
}

int RunPhaseOne()
{
    if (!LoadAppName())
        return 0;
    if (!WaitForProductClosed())
        return 0;
    char text[256];
    ZeroMemory(text, sizeof text);
    wsprintfA(text, "Are you sure you want to uninstall %s?", AppName);
    if (MessageBoxA(NULL, text, Caption, MB_YESNO) != IDYES)
        return 1;
    RegistryCleanup();
    RelocateToTemp();
    RelaunchFromTemp();
    return 1;
}

int RunPhaseTwo()
{
    if (!LoadAppName())
        return 0;
    WaitForPhaseOneExit();
    FolderCleanup();
    RemoveSelf();
    OfferRestart();
    return 1;
}

int RunUninstaller(const char* arguments)
{
    return ReadCommandLine(arguments) ? RunPhaseTwo() : RunPhaseOne();
}
