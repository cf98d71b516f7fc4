// The uninstaller: process-wide state and its operations.
//
// One uninstallation runs as two processes of this program. Phase 1, started
// with the log path, confirms, removes the registry entries, copies itself
// and the log into a new folder of its own in the temporary folder and
// starts the copy with "/x:" and the copied log's path. Phase 2 waits for
// phase 1 to end, removes the folders, deletes the copied log, schedules its
// own deletion and then its folder's at restart, and offers the restart.
//
// "/S <log path>" asks nothing: phase 1 passes "/S /x:..." on, waits for
// phase 2 and ends with its exit code; phase 2 offers no restart.
#pragma once

#include <windows.h>

extern char ActiveLogPath[260];
extern char AppName[256];
extern char Caption[256];
extern char TempExePath[260];
extern char TempLogPath[260];
extern BOOL Quiet;

// Exit codes of "/S" (README, "Exit codes and unattended installs"); the
// interactive forms end with 0 when they stop early and 1 otherwise.
enum {
    ExitUninstalled = 0,
    ExitProductRunning = 5,
    ExitLogUnreadable = 9,
    ExitNotStarted = 10,    // phase 2 could not be copied or started
};

// Entry: chooses the phase from the argument text; returns the exit code.
int RunUninstaller(const char* arguments);
// Sets ActiveLogPath (and Quiet, for a leading "/S ") from the argument
// text; TRUE for phase 2.
BOOL ReadCommandLine(const char* arguments);
int RunPhaseOne();
int RunPhaseTwo();

BOOL LoadAppName();
BOOL WaitForProductClosed();
void RelocateToTemp();
// Copies source into folder under a fresh "osf" name with the extension;
// target (260 characters) is empty when no name was found.
void CopyToTempFile(const char* folder, const char* source, char* target, const char* extension);
// Starts phase 2; the exit code of phase 1.
int RelaunchFromTemp();
// Gives up after WaitForPhaseOneLimit milliseconds. With /S phase 1 waits
// for phase 2: its file is only scheduled for deletion at restart.
void WaitForPhaseOneExit();
void OfferRestart();

// Registry cleanup.
BOOL LookUpRootKey(const char* mnemonic, HKEY* key);
void DeleteKeyTree(HKEY root, const char* subKey);
void DeleteKeyValue(HKEY root, const char* subKey, const char* valueName);
void RegistryCleanup();

// Folder cleanup.
void FolderCleanup();

// Deferred deletion and self-removal. The WinInit.Ini edit takes the file's
// path so that tests can point it at a file of their own.
BOOL MoveFileAtRestart(const char* existing, const char* newPath);
BOOL AddRenameLine(const char* winInitPath, const char* existing, const char* newPath);
void RemoveSelf();
