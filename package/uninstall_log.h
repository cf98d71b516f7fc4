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
// Last, written whole at once: the installed files, "<n>=<name>" a line.
#define FilesSection "Files"

// Keys; the numbered ones take the entry number with "%d", from 1.
#define PathKey "Path%d"
#define NukeKey "Nuke%d"
#define WaitForKey "WaitFor"
#define NameKey "Name"
#define RootKey "Key%d"
#define SubKeyKey "SubKey%d"
#define ValueKey "Value%d"

