// What keeps an ordinary user's programs away from what the elevated
// programs trust: the access list of the folders they make, and libraries
// loaded from the system folder only.
#pragma once

#include <windows.h>

// Attributes that give a new folder a protected access list, as Program
// Files has: SYSTEM and Administrators full control, Users read and execute,
// carried down to all that is made in it; nothing of its parent's list. The
// owner is left to the creator (Administrators, for an elevated program).
extern const SECURITY_ATTRIBUTES ProtectedFolderAttributes;

// Gives an existing folder the same access list, carried down to what it
// holds, and Administrators as owner: its former owner could otherwise
// write the list again. FALSE when the access list was not set.
BOOL ProtectFolder(const char* folder);

// The uninstaller's second phase runs elevated from a folder of its own in
// the Windows folder's temporary folder, never the user's, and setup stages
// its files in one: there an ordinary user may make folders but cannot
// rename, replace or write into another's.

// Writes the Windows folder's "Temp" (no trailing backslash) into folder
// (260 characters). FALSE, with folder empty, when it does not fit.
BOOL GetWindowsTempFolder(char* folder);

enum { RandomNameLength = 32 };

// Writes RandomNameLength hexadecimal digits from the platform's random
// generator into name (RandomNameLength + 1 characters): a name nobody can
// guess. FALSE, with name empty, when there is no generator.
BOOL MakeRandomName(char* name);

// Makes the folder name in the Windows temporary folder, new, with the
// protected access list, and writes its path to folder (260 characters).
// The folder is recorded for removal at the next restart just after it is
// made, never before: nobody can read its name before it exists.
// FALSE, with folder empty, when it was not made, and so when the name
// exists already: a folder that someone else made first is never used.
BOOL CreateProtectedTempFolder(const char* name, char* folder);

// Writes the folder of path to folder (260 characters) when path names an
// entry directly in a folder that CreateProtectedTempFolder could have made
// from MakeRandomName; FALSE, with folder empty, otherwise. Meant for a
// program's own path: the name after the folder is not checked.
BOOL InProtectedTempFolder(const char* path, char* folder);

// Loads the library name (a bare file name) from the system folder only,
// never from the program's folder or the current one; null when it is not
// there.
HMODULE LoadSystemLibrary(const char* name);
