// Folder cleanup: the folders that the log's "Folders.del" names.
#include "folder_guard.h"
#include "log_digest.h"
#include "folder_removal.h"
#include "kill_point.h"
#include "paths.h"
#include "uninstall.h"
#include "uninstall_log.h"

// Reads one numbered "Folders.del" key of entry n into value (260
// characters); its length, which is PathSize - 1 when it may have been cut.
static DWORD ReadEntry(const char* format, int n, char* value)
{
    char key[256];
    ZeroMemory(key, sizeof key);
    wsprintfA(key, format, n);
    ZeroMemory(value, PathSize);
    return GetPrivateProfileStringA(FoldersSection, key, "", value, PathSize, ActiveLogPath);
}

// The Program Files folder (of this program's view), read once; empty when
// it cannot be read.
static char ProgramFiles[PathSize];

static void ReadProgramFiles()
{
    HKEY key = NULL;
    DWORD size = PathSize - 1;  // the last zero stays
    if (ProgramFiles[0] == '\0' &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, WindowsVersionKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExA(key, "ProgramFilesDir", NULL, NULL, (BYTE*)ProgramFiles, &size) != ERROR_SUCCESS)
            ProgramFiles[0] = '\0';
        RegCloseKey(key);
    }
}

// Removes the folders above path, inside Program Files, that it leaves
// empty, innermost first: a vendor's folder that held only this product goes
// with it. Never one elsewhere (a folder of the user's own), never Program
// Files itself or another folder that holds more than one product, nor a link.
static void RemoveEmptyFoldersAbove(char* path)
{
    ReadProgramFiles();
    int inside = PathLength(ProgramFiles);
    for (;;) {
        int length = PathLength(path);
        while (length > 0 && path[length - 1] == '\\')
            length--;
        while (length > 0 && path[--length] != '\\')
            ;
        path[length] = '\0';
        if (inside == 0 || length <= inside || path[inside] != '\\' ||
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, inside, ProgramFiles, inside) != CSTR_EQUAL ||
            CheckFolder(path) != FolderAllowed || (GetFileAttributesA(path) & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !RemoveDirectoryA(path))
            return;
    }
}

// Deletes the shortcuts that setup named: a group of the product's name may
// hold another program's too.
static void RemoveShortcuts()
{
    char link[PathSize];
    for (int n = 1; ReadLoggedShortcut(ActiveLogPath, n, link); n++)
        if (link[0] != '\0')
            DeleteFileA(link);
}

// Deletes what a setup killed while it saved a shortcut left in the group:
// setup's fresh names there ("osf*.tmp", GetTempFileName's), which only an
// administrator's program can make in the all-users Start menu.
static void RemoveUnfinishedShortcuts(const char* group)
{
    char path[PathSize];
    WIN32_FIND_DATAA entry;
    ZeroMemory(path, sizeof path);
    ZeroMemory(&entry, sizeof entry);
    if (!JoinPath(path, group, "osf*.tmp"))
        return;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        ZeroMemory(path, sizeof path);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && JoinPath(path, group, entry.cFileName))
            DeleteFileA(path);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

void FolderCleanup()
{
    char path[PathSize];
    char mode[PathSize];
    RemoveShortcuts();
    int n = 1;
    for (DWORD length = ReadEntry(PathKey, n, path); path[0] != '\0';
         length = ReadEntry(PathKey, ++n, path)) {
        // A cut path would name another folder.
        if (length >= PathSize - 1)
            continue;
        // The log is a text file anyone can edit: whatever it says, a folder
        // that holds far more than one product is never removed.
        if (CheckFolder(path) != FolderAllowed)
            continue;
        ReadEntry(NukeKey, n, mode);
        if (lstrcmpiA(mode, NukeWhole) == 0) {
            RemoveFolderTree(path);
            KILL_POINT("folder tree removed");
            RemoveEmptyFoldersAbove(path);
        } else if (lstrcmpiA(mode, NukeWhenEmpty) == 0) {
            RemoveUnfinishedShortcuts(path);
            RemoveDirectoryA(path);
        } else
            RemoveFolderFiles(path);
        KILL_POINT("folder entry done");
    }
}
