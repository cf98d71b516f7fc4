// The setup program: process-wide state and its operations.
#pragma once

#include <windows.h>

#include "messages.h"

// Ids of the setup program's own resources and controls.
enum {
    SetupIconId = 287,
    SetupDialogId = 288,
    InstallDirEditId = 1007,
    GreetingTextId = 1008,
};

// How setup ends (README, "Exit codes and unattended installs"). The
// codes of 1602 and above are the ones that Windows Installer gives these
// ends, which deployment tools know.
enum {
    ExitDone = 0,               // installed completely
    ExitCannotRun = 1,          // lz32.dll could not be loaded
    ExitBadCommandLine = 2,     // /S: arguments not understood
    ExitFolderRefused = 3,      // /S: the folder is refused
    ExitFolderForeign = 4,      // /S: the folder holds data that is not ours
    ExitProductRunning = 5,     // /S: the product runs
    ExitFilesFailed = 6,        // files (or the uninstaller) could not be installed
    ExitNotRecorded = 7,        // the log or the registration could not be written
    ExitDamaged = 13,           // the setup program's file is damaged
    ExitCancelled = 1602,       // the user cancelled: the dialog's Cancel or close box, Cancel at a question
    ExitBusy = 1618,            // another install or removal of the product runs
    ExitInstalledElsewhere = 16,  // /S: the product is installed in another folder
    ExitOtherCodePage = 17,     // the system's ANSI code page is not the one of the product's names
    ExitOtherProduct = 18,      // another program's Add/Remove Programs entry has the product's name
    ExitQuietRefused = 19,      // /S for a product whose vendor refuses quiet installs
};

extern char Caption[256];             // "<product> Setup": title and message box caption
extern HINSTANCE SetupInstance;
extern HWND SetupDialog;              // set when created, never cleared
extern char ProgramGroupDir[260];     // all users' Start-menu Programs folder + product name
extern char ProgramFilesPath[260];
extern char InstallDir[260];          // the installation folder as typed
// Where the product's entry (only administrators write there) says that it
// is installed, read with the proposal; empty when it is not.
extern char InstalledLocation[260];
// An Add/Remove Programs entry of the product's name stands that setup did
// not write (it has no record of a log): another program's, never updated.
extern BOOL OthersEntry;
extern char UninstallLogPath[260];

// Entry and dialog. FindOpenSetup sets Caption and finds the dialog of
// another setup of this product that is open.
HWND FindOpenSetup();
int InitSetupInstance(HINSTANCE instance);
int CreateSetupDialog(HINSTANCE instance, int showCommand);
LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RunSetup(HINSTANCE instance, int showCommand);

// Progress of the install sequence on the dialog. The first ShowProgress
// turns the dialog into a progress display: OK, Cancel and closing are
// refused, the cursor waits, and the status line reads "Installing <file>
// (n of N)..." (renewed at most every 50 ms, and at the last file); then it
// answers the messages that wait, as PumpMessages does between steps and
// between blocks of a file. Without a dialog, and before the first
// ShowProgress, both do nothing.
void ShowProgress(int done, int total, const char* fileName);
void PumpMessages();

// The exit code that the dialog's end passes on (PostQuitMessage).
extern int SetupExitCode;
// TRUE without the dialog: Ask answers Cancel without a message box.
extern BOOL Quiet;
// A write of the log or the registration failed.
extern BOOL NotRecorded;

// The setup program's own file, read once: TRUE when its seal matches what
// it holds. IsFileSealed decides on the bytes of this program's file (the context unused).
BOOL IsFileSealed(const BYTE* file, DWORD size, void* context);
BOOL IsSetupIntact();

// Unattended install: "/S [/D=folder]". ReadSetupArguments sets folder
// (260 characters; empty without /D=) and returns ExitDone, or the exit
// code of arguments it refuses.
int ReadSetupArguments(const char* arguments, char* folder);
int RunUnattendedSetup(const char* arguments);

// Default locations.
void ProposeDefaultLocations();

// The product's name (Description.productName), for code that names it.
const char* ProductName();

// Install sequence.
// JoinPath with InstallDir; MainFilePath: the product's main file there.
BOOL InInstallDir(char* result, const char* name);
BOOL MainFilePath(char* result);
extern int FolderEntryCount;
extern int RegistryEntryCount;
BOOL IsValidInstallDir();
BOOL IsInstallDirAccepted();
BOOL ConfirmForeignFolder();
BOOL WaitForRunningCopy();
// Makes InstallDir and the program group and begins the log; FALSE, with
// nothing logged, when InstallDir proves to be no longer the administrators'.
BOOL PrepareFolders();
void LogWaitFor();
void LogFolder(const char* folder, const char* nuke);
// The keys of a registry row, "%d" its number; NULL after the last.
extern const char* const RegistryRowKeys[];
// Logs a registry row: its key's root, the key, and the value or "".
void LogRegistryRow(const char* const* texts);
void LogAppName();
void DeleteObsoleteFiles();
void LogRegistryCleanup();
// The checks and steps for InstallDir; the exit code.
int InstallToFolder();
LRESULT RunInstall(HWND dialog);

// Upgrades. RemoveEarlierFiles deletes the files and shortcuts that the
// earlier log names and this install does not (when the product's entry
// vouches for that log), and the folders that the files leave empty. AppendFileList writes the log's
// "Files" section at the end of the open log; FALSE when it could not.
void RemoveEarlierFiles();
// Logs the registry rows that the earlier log (as above) names and this
// install does not.
void LogEarlierRegistryRows();
BOOL AppendFileList(HANDLE log);
// TRUE when no folder between InstallDir and path is a link.
BOOL IsPlainBelowInstallDir(const char* path);

// Payload deployment. DeployFile replaces a file only with a complete one,
// and leaves one that has digest (FileHasDigest; NULL: none known) as it
// stands; the files that failed are named by ReportFailedFiles (TRUE when
// any did).
BOOL DeployFile(const char* fileName, const BYTE* bytes, DWORD count, const BYTE* digest);
// Closes the staging that the first DeployFile made: its file and folder go.
void EndStaging();
void DeployPayload();
extern DWORD InstalledBytes;  // expanded, of the payload files DeployPayload installed
extern int FailedFileCount;
BOOL ReportFailedFiles();

// Shortcuts. ShortcutPath is FALSE, with result empty, when there is no
// program group or the link path does not fit.
BOOL ShortcutPath(char* result, const char* title);
void CreateShortcut(const char* linkPath, const char* target, const char* arguments,
                    const char* description);
void NotifyProgramGroup();

// Uninstaller registration and launch.
// Values of the product's key in the system's list of programs, which
// RegisterUninstaller names first.
void WriteUninstallString(const char* valueName, const char* text);
void WriteUninstallDword(const char* valueName, DWORD number);
// The first record of an install, before its first change of the folder:
// the product's key under HKLM names the folder as its InstallLocation.
void RecordInstallLocation();
// The uninstaller's shortcut name into title (256 characters).
void UninstallTitle(char* title);
// Deploys the uninstaller and writes the entry that starts it, before the
// product's files.
void RegisterUninstaller();
// Records the digest of the log in place in the product's key under HKLM.
void VouchForLog(const char* digest);
// The entry's EstimatedSize, once the files are in place.
void RecordInstalledSize();
// The product is started through the desktop's shell where one answers
// (StartThroughShell), else directly.
BOOL StartThroughShell(const char* path, const char* parameters);
void LaunchProduct();
