// Which folders only administrators can change. The elevated setup writes
// the product, its log and its uninstaller only where no other user can
// change them afterwards, and so where no other user can have prepared
// anything: decided from the folders' owners and access lists, never from
// their names.
#pragma once

#include <windows.h>

// Where a folder stands: the install folder itself, a folder above it, or
// the root of its drive above it.
enum FolderPlace { TheFolder, AboveIt, DriveRootAboveIt };

// TRUE when descriptor (owner and access list) leaves the folder to
// administrators: owned by SYSTEM, Administrators or TrustedInstaller (or
// alsoTrusted, which may be null), and granting nobody else any right to
// change it: to write, delete, set its access list or owner. A folder above
// may let others make new entries, as a drive root does, but not delete or
// replace those that are there; a drive root may also let them "delete"
// it, which nobody can.
BOOL IsAdministratorsOnly(PSECURITY_DESCRIPTOR descriptor, FolderPlace place, PSID alsoTrusted);

// Checks folder and every folder above it that exists: each must be a
// folder, not a link, whose descriptor IsAdministratorsOnly (folder itself
// as the folder, the others as folders above). FALSE, with the first
// folder refused in refused (260 characters), when one is not.
BOOL IsFolderChainAdministratorsOnly(const char* folder, char* refused);
