// Uninstaller entry and its two phases.
#include "folder_guard.h"
#include "folder_removal.h"
#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
#include "product_lock.h"
#include "running_programs.h"
#include "security.h"
#include "uninstall.h"
#include "uninstall_log.h"

#include <shellapi.h>

char ActiveLogPath[260];
char AppName[256];
char Caption[256];
char PrivateFolder[260];
char TempExePath[260];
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
    // Only a process that runs the main file: a window or a handle on the
    // file may be any user's.
    while (IsProgramRunning(waitPath)) {
        if (Quiet || MessageBoxA(NULL, text, Caption, MB_OKCANCEL) == IDCANCEL)
            return FALSE;
        if (!Exists(waitPath))
            return TRUE;
    }
    return TRUE;
}

// The reason a log is refused, in the interactive form.
#define NotVouchedMessage \
    "The uninstall log does not match the record that setup left. Nothing was removed."

BOOL IsActiveLogVouchedFor()
{
    if (IsLogVouchedFor(ActiveLogPath, AppName))
        return TRUE;
    if (!Quiet)
        MessageBoxA(NULL, NotVouchedMessage, Caption, MB_OK | MB_ICONSTOP);
    return FALSE;
}

int RelocateToTemp()
{
    char name[RandomNameLength + 1];
    char modulePath[PathSize];
    char log[PathSize];
    ZeroMemory(name, sizeof name);
    ZeroMemory(modulePath, sizeof modulePath);
    // Both phases read the log by path again and again, and phase 2 runs
    // elevated from this folder: one that no other user's program can
    // change, under a name that nobody can guess.
    if (!MakeRandomName(name) || !CreateProtectedTempFolder(name, PrivateFolder))
        return ExitNotStarted;
    // The copies are recorded for the next restart before they are made,
    // and then the folder once more (the platform removes only an empty
    // folder; CreateProtectedTempFolder recorded it when it made it): a
    // phase killed at any moment leaves nothing for good.
    KILL_POINT("private folder made");
    if (!JoinPath(log, PrivateFolder, LogFileName) || !JoinPath(TempExePath, PrivateFolder, "Uninst.exe"))
        return ExitNotStarted;
    MoveFileAtRestart(log, NULL);
    MoveFileAtRestart(TempExePath, NULL);
    MoveFileExA(PrivateFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    KILL_POINT("copies recorded");
    // The log is read once, to copy it; from here on only the copy, which
    // is what gets checked.
    if (!CopyFileA(ActiveLogPath, log, TRUE))
        return ExitLogUnreadable;
    lstrcpyA(ActiveLogPath, log);
    KILL_POINT("log copied");
    GetModuleFileNameA(NULL, modulePath, sizeof modulePath);
    if (!CopyFileA(modulePath, TempExePath, TRUE))
        return ExitNotStarted;
    KILL_POINT("program copied");
    return ExitUninstalled;
}

void DiscardTempCopies()
{
    // Nothing where no folder was made (PrivateFolder empty).
    RemoveFolderTree(PrivateFolder);
}

// The event by which phase 2 tells a waiting phase 1 that everything but
// phase 1's own file is gone, named after their private folder.
static void DoneEventName(char* name, const char* folder)
{
    wsprintfA(name, "Uninstall-%s", folder + PathLength(folder) - RandomNameLength);
}

// Whether phase 2 may have ended with code: the codes it reports. Any other
// (a phase 2 that was killed) means it did not finish.
static BOOL IsPhaseTwoCode(DWORD code)
{
    return code == ExitLogUnreadable || code == ExitLogNotVouched || code == ExitNotFromPrivateFolder ||
           code == ExitIncomplete || code == ExitBusy;
}

int RelaunchFromTemp()
{
    // The interactive form ends once phase 2 has started, which goes on.
    DWORD code = Quiet ? ExitNotStarted : ExitUninstalled;
    char parameters[272];
    char name[64];
    ZeroMemory(parameters, sizeof parameters);
    ZeroMemory(name, sizeof name);
    HANDLE done = NULL;
    if (Quiet) {
        DoneEventName(name, PrivateFolder);
        if ((done = CreateEventA(NULL, TRUE, FALSE, name)) == NULL) {
            DiscardTempCopies();
            return code;
        }
    }
    wsprintfA(parameters, "/S /x:%s" + (Quiet ? 0 : 3), ActiveLogPath);
    SHELLEXECUTEINFOA start;
    ZeroMemory(&start, sizeof start);
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.lpFile = TempExePath;
    start.lpParameters = parameters;
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&start) || start.hProcess == NULL) {
        DiscardTempCopies();
        code = ExitNotStarted;
    } else {
        KILL_POINT("phase 2 started");
        // A deployment tool sees the end of the uninstall, not of this
        // phase: phase 2's word that all is gone but this program's file,
        // which it removes once this process has ended; or its exit code.
        if (Quiet) {
            HANDLE waits[2] = {start.hProcess, done};
            WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (WaitForSingleObject(done, 0) == WAIT_OBJECT_0)
                code = ExitUninstalled;
            else if (!GetExitCodeProcess(start.hProcess, &code) || !IsPhaseTwoCode(code))
                code = ExitIncomplete;
        }
        CloseHandle(start.hProcess);
    }
    if (done != NULL)
        CloseHandle(done);
    return code;
}

// Phase 2's folder, once RunsFromPrivateFolder found it.
static char OwnFolder[PathSize];

BOOL RunsFromPrivateFolder()
{
    char modulePath[PathSize];
    char log[PathSize];
    ZeroMemory(modulePath, sizeof modulePath);
    GetModuleFileNameA(NULL, modulePath, sizeof modulePath);
    // The log by the name that phase 1 gave its copy, in no other spelling.
    return InProtectedTempFolder(modulePath, OwnFolder) && JoinPath(log, OwnFolder, LogFileName) &&
           lstrcmpiA(log, ActiveLogPath) == 0;
}

// Tells a waiting phase 1 that everything but its own file is gone.
static void TellPhaseOneDone()
{
    char name[64];
    ZeroMemory(name, sizeof name);
    DoneEventName(name, OwnFolder);
    HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (done != NULL) {
        SetEvent(done);
        CloseHandle(done);
    }
}

// Phase 1's program: Uninst.exe in the install folder that setup recorded
// under HKLM, never a path read from a file.
static BOOL PhaseOneProgram(char* path)
{
    char folder[PathSize];
    ZeroMemory(path, PathSize);
    return ReadProductValue(AppName, "InstallLocation", folder) && JoinPath(path, folder, "Uninst.exe");
}

void WaitForPhaseOneExit()
{
    char waitPath[PathSize];
    PhaseOneProgram(waitPath);
    DWORD start = GetTickCount();
    while (Exists(waitPath) && IsFileInUse(waitPath)) {
        if (GetTickCount() - start >= WaitForPhaseOneLimit)
            return;
        Sleep(WaitForPhaseOnePause);
    }
}

void RemovePhaseOneAtRestart()
{
    // With /S phase 1 waits for this phase, from a file that cannot go while
    // it runs (and so does a phase 1 that outlasted the wait): the file goes
    // at restart, then its folder (the platform removes only an empty
    // folder), where the guard allows it.
    char path[PathSize];
    if (!PhaseOneProgram(path) || !Exists(path))
        return;
    MoveFileAtRestart(path, NULL);
    int length = PathLength(path);
    while (length > 0 && path[--length] != '\\')
        ;
    path[length] = '\0';
    if (CheckFolder(path) == FolderAllowed)
        MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The records stay until everything they name is gone: the log and phase
// 1's program, where setup put them, and (after them) the product's key.
static char RecordedProgram[PathSize];
static char RecordedLog[PathSize];

static void KeepRecords()
{
    char folder[PathSize];
    if (ReadProductValue(AppName, "InstallLocation", folder) &&
        JoinPath(RecordedProgram, folder, "Uninst.exe") && JoinPath(RecordedLog, folder, LogFileName)) {
        KeptFiles[0] = RecordedProgram;
        KeptFiles[1] = RecordedLog;
    }
}

void ReportFilesLeft()
{
    char text[1400];
    ZeroMemory(text, sizeof text);
    wsprintfA(text,
              "These files could not be removed:\n\n%s\nClose any program that uses them and "
              "uninstall %s again.",
              FilesLeftNames, AppName);
    if (!Quiet)
        MessageBoxA(NULL, text, Caption, MB_OK | MB_ICONERROR);
}

void RemoveProductKey()
{
    char key[256];
    ZeroMemory(key, sizeof key);
    ProductKeyPath(key, AppName);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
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

// Ends either phase before it changed anything; phase 1's copies go.
static int StopEarly(int code)
{
    DiscardTempCopies();
    return code;
}

// Where a question was asked, its Cancel is the user's.
static int Refused(int quietCode)
{
    return StopEarly(Quiet ? quietCode : ExitCancelled);
}

int RunPhaseOne()
{
    int code = RelocateToTemp();
    if (code != ExitUninstalled)
        return StopEarly(code);
    if (!LoadAppName())
        return StopEarly(ExitLogUnreadable);
    HANDLE lock = LockProduct(Caption, Quiet);
    if (lock == NULL)
        return Refused(ExitBusy);
    // The product name comes from the log still unchecked: its key, which
    // only administrators write, then decides.
    if (!IsActiveLogVouchedFor())
        return StopEarly(ExitLogNotVouched);
    if (!WaitForProductClosed())
        return Refused(ExitProductRunning);
    char text[256];
    ZeroMemory(text, sizeof text);
    wsprintfA(text, "Are you sure you want to uninstall %s?", AppName);
    if (!Quiet && MessageBoxA(NULL, text, Caption, MB_YESNO) != IDYES)
        return StopEarly(ExitCancelled);
    // Again, last before acting: the question may have stood open for long.
    if (!IsActiveLogVouchedFor())
        return StopEarly(ExitLogNotVouched);
    RegistryCleanup();
    KILL_POINT("registry cleaned");
    // Phase 2 takes it on.
    CloseHandle(lock);
    return RelaunchFromTemp();
}

int RunPhaseTwo()
{
    // Anyone may start this program with "/x:" and a log of their choosing:
    // it acts only as the copy that phase 1 made, beside the copied log.
    if (!RunsFromPrivateFolder())
        return StopEarly(ExitNotFromPrivateFolder);
    if (!LoadAppName())
        return StopEarly(ExitLogUnreadable);
    if (LockProduct(Caption, Quiet) == NULL)
        return Refused(ExitBusy);
    if (!Quiet)
        WaitForPhaseOneExit();
    // Checked again, last before acting: what phase 1 checked is not
    // necessarily what lies here now.
    if (!IsActiveLogVouchedFor())
        return StopEarly(ExitLogNotVouched);
    KILL_POINT("phase 2 checked");
    KeepRecords();
    FolderCleanup();
    KILL_POINT("files removed");
    if (FilesLeft > 0) {
        // The records stay, naming what is left: uninstalling again removes it.
        ReportFilesLeft();
        RemoveSelf();
        return ExitIncomplete;
    }
    // Phase 1 ends at this word; then its file and the log go, and the
    // folders that held them.
    if (Quiet)
        TellPhaseOneDone();
    WaitForPhaseOneExit();
    KILL_POINT("phase 1 ended");
    KeptFiles[0] = KeptFiles[1] = NULL;
    FolderCleanup();
    KILL_POINT("records removed");
    RemovePhaseOneAtRestart();
    // The record of the log goes last, after everything that it vouched for.
    RemoveProductKey();
    KILL_POINT("entry removed");
    RemoveSelf();
    OfferRestart();
    return ExitUninstalled;
}

int RunUninstaller(const char* arguments)
{
    return ReadCommandLine(arguments) ? RunPhaseTwo() : RunPhaseOne();
}
