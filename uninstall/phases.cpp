// Uninstaller entry and its two phases.
#include "folder_guard.h"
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
BOOL Quiet;

// Phase 1 normally ends at once; a file that stays in use (read-only, no
// rights) must not keep phase 2 spinning for ever.
enum { WaitForPhaseOnePause = 100, WaitForPhaseOneLimit = 60000 };

// Longest product name that every message and the caption can hold.
enum { MaxAppNameLength = 123 };

BOOL ReadCommandLine(const char* arguments)
{
    ZeroMemory(ActiveLogPath, sizeof ActiveLogPath);
    Quiet = arguments[0] == '/' && (arguments[1] | 0x20) == 's' && (unsigned char)arguments[2] <= ' ';
    if (Quiet) {
        arguments += 2;
        while (*arguments == ' ')
            arguments++;
    }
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
        if (Quiet || MessageBoxA(NULL, text, Caption, MB_OKCANCEL) == IDCANCEL)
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

int RelaunchFromTemp()
{
    DWORD code = Quiet ? ExitNotStarted : 1;
    // Without both copies there is nothing sound to start.
    if (TempExePath[0] == '\0' || TempLogPath[0] == '\0')
        return code;
    char parameters[272];
    ZeroMemory(parameters, sizeof parameters);
    wsprintfA(parameters, Quiet ? "/S /x:%s" : "/x:%s", TempLogPath);
    SHELLEXECUTEINFOA start;
    ZeroMemory(&start, sizeof start);
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.lpFile = TempExePath;
    start.lpParameters = parameters;
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&start) || start.hProcess == NULL)
        return code;
    // A deployment tool sees the end of the uninstall, not of this phase.
    if (Quiet)
        while (GetExitCodeProcess(start.hProcess, &code) && code == STILL_ACTIVE)
            Sleep(WaitForPhaseOnePause);
    CloseHandle(start.hProcess);
    return code;
}

void WaitForPhaseOneExit()
{
    char waitPath[PathSize];
    ZeroMemory(waitPath, sizeof waitPath);
    GetPrivateProfileStringA(NukeSection, WaitForKey, "", waitPath, sizeof waitPath, ActiveLogPath);
    // Phase 1 waits for this one, from a file that cannot go while it runs:
    // the file goes at restart, then its folder (the platform removes only
    // an empty folder), where the guard allows it.
    if (Quiet) {
        if (!Exists(waitPath))
            return;
        MoveFileAtRestart(waitPath, NULL);
        int length = PathLength(waitPath);
        while (length > 0 && waitPath[--length] != '\\')
            ;
        waitPath[length] = '\0';
        if (CheckFolder(waitPath) == FolderAllowed)
            MoveFileExA(waitPath, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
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
    if (Quiet || MessageBoxA(NULL, text, Caption, MB_YESNO) != IDYES)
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
        return Quiet ? ExitLogUnreadable : 0;
    if (!WaitForProductClosed())
        return Quiet ? ExitProductRunning : 0;
    char text[256];
    ZeroMemory(text, sizeof text);
    wsprintfA(text, "Are you sure you want to uninstall %s?", AppName);
    if (!Quiet && MessageBoxA(NULL, text, Caption, MB_YESNO) != IDYES)
        return 1;
    RegistryCleanup();
    RelocateToTemp();
    return RelaunchFromTemp();
}

int RunPhaseTwo()
{
    if (!LoadAppName())
        return Quiet ? ExitLogUnreadable : 0;
    WaitForPhaseOneExit();
    FolderCleanup();
    RemoveSelf();
    OfferRestart();
    return !Quiet;
}

int RunUninstaller(const char* arguments)
{
    return ReadCommandLine(arguments) ? RunPhaseTwo() : RunPhaseOne();
}
