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

// Makes a new folder with the protected access list in the temporary folder,
// under a fresh "osf" name, and writes its path (no trailing backslash) to
// folder (260 characters). FALSE, with folder empty, when none was made: a
// name that someone else took first is never used.
BOOL CreatePrivateTempFolder(char* folder);

// Loads the library name (a bare file name) from the system folder only,
// never from the program's folder or the current one; null when it is not
// there.
HMODULE LoadSystemLibrary(const char* name);
