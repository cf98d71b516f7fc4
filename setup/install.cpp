// The install sequence started by OK: check the typed folder, wait while the
// product runs, then make every change in one fixed order.
#include <stdarg.h>

#include "folder_guard.h"
#include "folder_trust.h"
#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
#include "running_programs.h"
#include "security.h"
#include "setup.h"
#include "setup_description.h"
#include "uninstall_log.h"

char UninstallLogPath[260];
// The log as it is written, beside the one that stands; complete, it takes
// that one's place in one step (CommitLog).
static char NewLogPath[260];
// Its digest, which the entry records once it is in place.
static char NewLogDigest[DigestTextSize];
int FolderEntryCount;
int RegistryEntryCount;
int SetupExitCode;
BOOL Quiet;
BOOL NotRecorded;

// Out of line on purpose: a literal's address costs a relocation at each
// use, a call none.
__attribute__((noinline)) const char* ProductName()
{
    return Description.productName;
}

BOOL InInstallDir(char* result, const char* name)
{
    return JoinPath(result, InstallDir, name);
}

BOOL MainFilePath(char* result)
{
    return InInstallDir(result, Description.files.fileName[Description.mainFileIndex]);
}

BOOL IsValidInstallDir()
{
    static const char forbidden[] = "/*?\"<>|";
    for (const char* p = InstallDir; *p != '\0'; p++)
        for (const char* f = forbidden; *f != '\0'; f++)
            if (*p == *f)
                return FALSE;
    return TRUE;
}

// Shows the message id, its "%" fields filled from what follows, in a
// message box with the setup caption, owned by the dialog. Without the
// dialog nobody answers: Cancel, which refuses and stops.
static int Ask(UINT type, MessageId id, ...)
{
    // The platform writes at most 1,024 characters.
    char text[1024];
    ZeroMemory(text, sizeof text);
    va_list fields;
    va_start(fields, id);
    wvsprintfA(text, Message(id), fields);
    va_end(fields);
    if (Quiet)
        return IDCANCEL;
    return MessageBoxA(SetupDialog, text, Caption, type);
}

// Writes one value of the log: a value missing would be missed by the uninstaller.
static void WriteLog(const char* section, const char* key, const char* value)
{
    if (!WritePrivateProfileStringA(section, key, value, NewLogPath))
        NotRecorded = TRUE;
}

// TRUE when only administrators can change InstallDir and the folders
// above it; else says which one others can change.
static BOOL IsInstallDirTrusted()
{
    char refused[PathSize];
    if (IsFolderChainAdministratorsOnly(InstallDir, refused))
        return TRUE;
    // Both are at most 191 characters here (the manifest tool bounds the
    // product's limit to 190), so the text fits.
    Ask(MB_OK, UntrustedFolderMessage, InstallDir, refused);
    return FALSE;
}

BOOL IsInstallDirAccepted()
{
    int length = PathLength(InstallDir);
    int meaningful = length > 0 && InstallDir[length - 1] == '\\' ? length - 1 : length;
    // Beyond it the product's longest name would not fit a path.
    if (meaningful > Description.maxInstallDirLength) {
        Ask(MB_OK, TooLongMessage, Description.maxInstallDirLength);
        return FALSE;
    }
    // Each refusal's text, by the verdict; the shared folder's names it.
    static const BYTE Refusals[] = {0, EmptyFolderMessage, NotFullMessage, RootMessage, SharedFolderMessage};
    FolderVerdict verdict = CheckFolder(InstallDir);
    if (verdict == FolderAllowed)
        return IsInstallDirTrusted();
    // InstallDir is at most 191 characters here, so the text fits.
    Ask(MB_OK, (MessageId)Refusals[verdict], InstallDir);
    return FALSE;
}

// TRUE when InstallDir (without its trailing backslashes) names InstalledLocation.
static BOOL IsInstalledLocation()
{
    return lstrcmpiA(InstallDir, InstalledLocation) == 0;
}

// TRUE when the product stands installed in another folder than InstallDir:
// then an install here would leave that copy without its entry.
static BOOL IsInstalledElsewhere()
{
    if (InstalledLocation[0] == '\0' || IsInstalledLocation() ||
        GetFileAttributesA(InstalledLocation) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    // The product name (at most 123) and the folder (at most 259) fit.
    Ask(MB_OK, InstalledElsewhereMessage, ProductName(), InstalledLocation);
    return TRUE;
}

// TRUE when InstallDir holds anything (other than "." and "..").
static BOOL HoldsAnything(const char* folder)
{
    char pattern[PathSize];
    WIN32_FIND_DATAA entry;
    ZeroMemory(pattern, sizeof pattern);
    ZeroMemory(&entry, sizeof entry);
    if (!JoinPath(pattern, folder, "*"))
        return FALSE;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL found = FALSE;
    do {
        const char* name = entry.cFileName;
        found = name[0] != '.' || (name[1] != '\0' && (name[1] != '.' || name[2] != '\0'));
    } while (!found && FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

BOOL ConfirmForeignFolder()
{
    if (!HoldsAnything(InstallDir))
        return TRUE;
    // An earlier install of this product is ours to update: the folder that
    // its entry under HKLM names (only administrators write there, and only
    // they can change this folder, IsInstallDirAccepted saw to it). Setup
    // records it before its first change, so an install cut off anywhere
    // is finished by the next. A log found in a folder proves nothing:
    // anyone may have put it there, and this install writes it afresh.
    if (IsInstalledLocation())
        return TRUE;

    // InstallDir (at most 190) and the product name (at most 123) fit.
    return Ask(MB_YESNO | MB_ICONWARNING, ForeignFolderMessage, InstallDir, ProductName(), ProductName()) == IDYES;
}

const char* const RegistryRowKeys[] = {RootKey, SubKeyKey, ValueKey, NULL};
static const char* const FolderRowKeys[] = {PathKey, NukeKey, NULL};

// Writes row n of a numbered section: each text under its key, an empty
// one not at all (no value name: the uninstaller removes the whole key).
static void LogRow(const char* section, int n, const char* const* keys, const char* const* texts)
{
    char key[32];
    for (; *keys != NULL; keys++, texts++) {
        if (**texts == '\0')
            continue;
        ZeroMemory(key, sizeof key);
        wsprintfA(key, *keys, n);
        WriteLog(section, key, *texts);
    }
}

void LogFolder(const char* folder, const char* nuke)
{
    const char* texts[2] = {folder, nuke};
    LogRow(FoldersSection, ++FolderEntryCount, FolderRowKeys, texts);
}

void LogRegistryRow(const char* const* texts)
{
    LogRow(RegistrySection, ++RegistryEntryCount, RegistryRowKeys, texts);
}

void LogWaitFor()
{
    char mainFilePath[PathSize];
    ZeroMemory(mainFilePath, sizeof mainFilePath);
    MainFilePath(mainFilePath);
    WriteLog(UninstallSection, WaitForKey, mainFilePath);
}

void LogAppName()
{
    WriteLog(AppSection, NameKey, ProductName());
}

// Names every shortcut that setup makes in the group: the uninstaller's and
// the payload's.
static void LogShortcuts()
{
    char title[256];
    char link[PathSize];
    char key[32];
    ZeroMemory(title, sizeof title);
    ZeroMemory(key, sizeof key);
    UninstallTitle(title);
    const char* name = title;
    for (int i = -1, n = 0; i < PayloadRowCount; i++) {
        if (i >= 0)
            name = Description.files.shortcutName[i];
        if (name[0] == '\0' || !ShortcutPath(link, name))
            continue;
        wsprintfA(key, LinkKey, ++n);
        WriteLog(ShortcutsSection, key, link);
    }
}

// Creates folder and every folder above it, those it makes with attributes.
static void CreateFolder(const char* folder, const SECURITY_ATTRIBUTES* attributes)
{
    char chain[PathSize];
    ZeroMemory(chain, sizeof chain);
    lstrcpynA(chain, folder, sizeof chain);
    if (AppendBackslash(chain))
        CreateDirectoryChain(chain, attributes);
}

BOOL PrepareFolders()
{
    // The folders that setup makes get a list that leaves them to
    // administrators. Then all of them are checked again: one that another
    // user made, or swapped for a link, since the first check is refused.
    CreateFolder(InstallDir, &ProtectedFolderAttributes);
    if (!IsInstallDirTrusted())
        return FALSE;
    ProtectFolder(InstallDir);
    KILL_POINT("folder made");
    RecordInstallLocation();
    KILL_POINT("location recorded");
    // The new log starts empty (a cut-off run may have left one); it names
    // what this install makes, which the earlier log's files not installed
    // again do not outlast (RemoveEarlierFiles).
    DeleteFileA(NewLogPath);
    LogFolder(InstallDir, NukeWhole);  // the first write: it creates the log
    KILL_POINT("log begun");
    // The all-users Start menu is the administrators' too. An earlier group
    // stays: its shortcuts are saved anew. A group of the product's name may
    // be another program's as well: the uninstaller removes our shortcuts
    // from it, named before they are made, and the folder once empty.
    if (ProgramGroupDir[0] != '\0') {
        CreateFolder(ProgramGroupDir, NULL);
        LogFolder(ProgramGroupDir, NukeWhenEmpty);
        LogShortcuts();
        KILL_POINT("group made");
    }
    return TRUE;
}

BOOL WaitForRunningCopy()
{
    char mainFilePath[PathSize];
    ZeroMemory(mainFilePath, sizeof mainFilePath);
    MainFilePath(mainFilePath);

    // The product runs while a process runs its main file in InstallDir. A
    // window of its class, or a handle on one of its files, is no sign of
    // it: any user's program can make one. A file that such a handle keeps
    // from being replaced fails as a file.
    while (IsProgramRunning(mainFilePath))
        if (Ask(MB_OKCANCEL, RunningCopyMessage, ProductName()) == IDCANCEL)
            return FALSE;
    return TRUE;
}

void DeleteObsoleteFiles()
{
    char path[PathSize];
    for (int i = 0; i < ObsoleteFileCount; i++) {
        ZeroMemory(path, sizeof path);
        if (InInstallDir(path, Description.obsoleteFiles[i]))
            DeleteFileA(path);
    }
}

void LogRegistryCleanup()
{
    for (int i = 0; i < RegistryRowCount; i++) {
        const char* row[3] = {Description.registryCleanup.rootName[i], Description.registryCleanup.subKey[i],
                              Description.registryCleanup.valueName[i]};
        LogRegistryRow(row);
    }
    LogEarlierRegistryRows();
}

// Puts the complete new log in the place of the one that stands, in one
// step that a cut-off leaves either old or new. FALSE when a row could not
// be written or the log not be put in place.
static BOOL CommitLog()
{
    // The profile functions may hold the last rows back until asked.
    WritePrivateProfileStringA(NULL, NULL, NULL, NewLogPath);
    HANDLE file = CreateFileA(NewLogPath, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL flushed = AppendFileList(file) && FlushFileBuffers(file);
    CloseHandle(file);
    // Read back whole: a profile write may report success for a file that a
    // full drive left empty, which has no digest.
    return flushed && !NotRecorded && DigestFile(NewLogPath, NewLogDigest) &&
           (KILL_POINT("log written"), TRUE) &&
           MoveFileExA(NewLogPath, UninstallLogPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

int InstallToFolder()
{
    // Its entry would be overwritten, and its folder taken for ours.
    if (OthersEntry) {
        Ask(MB_OK | MB_ICONSTOP, OtherProductMessage, ProductName(), ProductName());
        return ExitOtherProduct;
    }
    if (!IsValidInstallDir()) {
        Ask(MB_OK, InvalidNameMessage);
        return ExitFolderRefused;
    }
    // Refusals and the question come before anything is changed.
    if (!IsInstallDirAccepted())
        return ExitFolderRefused;
    // One spelling of the folder for its entry, the log and the comparisons.
    int length = PathLength(InstallDir);
    while (length > 3 && InstallDir[length - 1] == '\\')
        InstallDir[--length] = '\0';
    InInstallDir(UninstallLogPath, LogFileName);
    InInstallDir(NewLogPath, "Uninst.new");
    if (IsInstalledElsewhere())
        return ExitInstalledElsewhere;
    if (!ConfirmForeignFolder())
        return ExitFolderForeign;
    if (!WaitForRunningCopy())
        return ExitProductRunning;
    if (!PrepareFolders())
        return ExitFolderRefused;
    // Still named by the earlier log, which stands until the new one takes
    // its place: an upgrade cut off here removes them when run again.
    RemoveEarlierFiles();
    // The records come before any file: the log names everything this run
    // may make, the uninstaller and its entry are in place and vouch for
    // it. Cut off from here on, the install is one that the uninstaller
    // removes whole and that setup run again completes.
    LogWaitFor();
    LogAppName();
    LogRegistryCleanup();
    if (!CommitLog()) {
        DeleteFileA(NewLogPath);
        return ExitNotRecorded;
    }
    KILL_POINT("log in place");
    RegisterUninstaller();
    VouchForLog(NewLogDigest);
    KILL_POINT("digest recorded");
    if (NotRecorded || FailedFileCount > 0) {
        EndStaging();
        return NotRecorded ? ExitNotRecorded : ExitFilesFailed;
    }
    DeleteObsoleteFiles();
    KILL_POINT("obsolete files deleted");
    DeployPayload();
    RecordInstalledSize();
    KILL_POINT("size recorded");
    EndStaging();
    KILL_POINT("staging ended");
    if (FailedFileCount > 0)
        return ExitFilesFailed;
    return NotRecorded ? ExitNotRecorded : ExitDone;
}

LRESULT RunInstall(HWND dialog)
{
    ZeroMemory(InstallDir, sizeof InstallDir);
    GetDlgItemTextA(dialog, InstallDirEditId, InstallDir, sizeof InstallDir);
    int code = InstallToFolder();
    // A refused folder or a declined question leaves the dialog for another try.
    if (code == ExitFolderRefused || code == ExitFolderForeign || code == ExitInstalledElsewhere)
        return 0;
    // Cancelled while the product ran: the user's choice, as Cancel is.
    if (code == ExitProductRunning)
        code = ExitCancelled;
    else if (code == ExitOtherProduct)
        ;
    else if (code == ExitNotRecorded)
        Ask(MB_OK | MB_ICONERROR, NotRecordedMessage);
    else if (!ReportFailedFiles())
        LaunchProduct();
    SetupExitCode = code;
    DestroyWindow(dialog);
    return 0;
}
