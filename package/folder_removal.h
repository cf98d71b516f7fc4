// Removal of the folders that an uninstall log names.
#pragma once

#include <windows.h>

// Removes folder, with or without a trailing backslash, with everything below
// it except entries whose names begin with a full stop. Links to folders are
// removed as links, never followed: each folder is checked through a handle
// that stays open, without delete sharing, while the walk works inside it.
void RemoveFolderTree(const char* folder);

// Deletes the files that lie directly in folder (with or without a trailing
// backslash); nothing when folder is a link to a folder.
void RemoveFolderFiles(const char* folder);

// Both removals clear a file's read-only attribute where it is in the way;
// they keep the files that KeptFiles names (full paths, case ignored; null
// for none), and count the files that they could not delete (in use, no
// rights) in FilesLeft, one name a line in FilesLeftNames as far as it goes.
extern const char* KeptFiles[2];
extern int FilesLeft;
extern char FilesLeftNames[1024];
