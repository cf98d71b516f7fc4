// The uninstall log "Uninst.ini": the only channel from the setup program to
// the uninstaller. A profile file, written and read one key at a time.
#pragma once

#include "prompts.h"

#define LogFileName "Uninst.ini"

// Sections, in the order a fresh log holds them.
#define FoldersSection "Folders.del"
#define UninstallSection "Uninstall"
#define AppSection "App"
#define RegistrySection "Registry.del"
// The shortcuts that setup makes in the program group, which may hold
// another program's too: "Link<n>=<path>".
#define ShortcutsSection "Shortcuts"
// Last, written whole at once: the installed files, "<n>=<name>" a line.
#define FilesSection "Files"

// Keys; the numbered ones take the entry number with "%d", from 1.
#define PathKey "Path%d"
#define NukeKey "Nuke%d"
#define LinkKey "Link%d"
// A folder's Nuke: "yes" removes it with all it holds, "empty" only once
// it is empty; otherwise the files directly in it go.
#define NukeWhole "yes"
#define NukeWhenEmpty "empty"

// Reads shortcut n (from 1) of the log at logPath into link (260
// characters); FALSE after the last. A path that may have been cut, or that
// names no link (".lnk"), comes back empty.
int ReadLoggedShortcut(const char* logPath, int n, char* link);
#define WaitForKey "WaitFor"
#define NameKey "Name"
#define RootKey "Key%d"
#define SubKeyKey "SubKey%d"
#define ValueKey "Value%d"

