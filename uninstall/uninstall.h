// The uninstaller: process-wide state and its operations.
//
// One uninstallation runs as two processes of this program. Phase 1, started
// with the log path, copies itself and the log into a new protected folder
// of its own in the Windows folder's temporary folder and from then on reads
// only the copied log; it acts only when the copy has the digest that setup
// recorded under HKLM. It confirms, removes the registry entries but the
// product's own Add/Remove Programs key, and starts the copy with "/x:" and
// the copied log's path. Phase 2 runs only from such a folder, beside its
// log; it waits for phase 1 to end, checks the log again, removes the
// folders but the records (the log and Uninst.exe in the install folder),
// then the records and the folders that held them, then the product's key,
// then what killed uninstalls of the product left in the Windows folder's
// Temp; it deletes the copied log and offers the restart, at which its own copy
// and folder go (recorded when phase 1 made them). Files that cannot be removed
// are named, and the records stay: uninstalling again removes the rest.
//
// "/S <log path>" asks nothing: phase 1 passes "/S /x:..." on and waits
// until phase 2 has removed all but phase 1's own file (an event named
// after their folder), or has ended; phase 2 then waits for phase 1 to end
// and removes the records. Phase 1 ends with phase 2's code, or
// ExitIncomplete for a phase 2 that died; phase 2 offers no restart.
#pragma once

#include <windows.h>

extern char ActiveLogPath[260];
extern char AppName[256];
extern char Caption[256];
extern char PrivateFolder[260];
extern char TempExePath[260];
extern BOOL Quiet;

// Exit codes of both forms (README, "Exit codes and unattended installs");
// those of 1602 and above are Windows Installer's for these ends.
enum {
    ExitUninstalled = 0,
    ExitProductRunning = 5,
    ExitLogUnreadable = 9,
    ExitNotStarted = 10,            // phase 2 could not be set up or started
    ExitLogNotVouched = 11,         // the log has not the digest that setup recorded
    ExitNotFromPrivateFolder = 12,  // phase 2 not started as phase 1 starts it
    ExitIncomplete = 14,            // files left (in use), or phase 2 did not finish
    ExitCancelled = 1602,           // the user said No, or Cancel at a question
    ExitBusy = 1618,                // another install or removal of the product runs
};

// Entry: chooses the phase from the argument text; returns the exit code.
int RunUninstaller(const char* arguments);
// Sets ActiveLogPath (and Quiet, for a leading "/S ") from the argument
// text; TRUE for phase 2.
BOOL ReadCommandLine(const char* arguments);
int RunPhaseOne();
int RunPhaseTwo();

BOOL LoadAppName();
// TRUE when the log at ActiveLogPath has the digest recorded in the key of
// AppName; otherwise the interactive form says so.
BOOL IsActiveLogVouchedFor();
BOOL WaitForProductClosed();
// Makes PrivateFolder and copies the log and this program (TempExePath)
// into it, all three recorded for deletion at the next restart; ActiveLogPath
// becomes the copied log. An exit code: ExitUninstalled when both copies
// were made.
int RelocateToTemp();
// Removes the copies and PrivateFolder, where phase 1 ends early.
void DiscardTempCopies();
// Starts phase 2; the exit code of phase 1.
int RelaunchFromTemp();
// TRUE when this program runs from a folder that RelocateToTemp could have
// made and ActiveLogPath names the log copied into it.
BOOL RunsFromPrivateFolder();
// Waits until phase 1's program, the product's recorded Uninst.exe, is no
// longer in use; gives up after WaitForPhaseOneLimit milliseconds.
void WaitForPhaseOneExit();
// Schedules phase 1's program and then its folder for deletion at restart
// where the program is still there: with /S phase 1 waits for phase 2.
void RemovePhaseOneAtRestart();
// Names the files that FolderCleanup could not remove (the interactive form).
void ReportFilesLeft();
// Removes the product's Add/Remove Programs key, which holds the log's digest.
void RemoveProductKey();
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
// Deletes the copied log; the program's copy and its folder wait for the
// restart, recorded when phase 1 made them.
void RemoveSelf();
