// The files of an install, named in its log, and the upgrade that removes
// what an earlier install of the product had and this one does not.
#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
#include "registry_ownership.h"
#include "setup.h"
#include "setup_description.h"
#include "uninstall_log.h"

// The log's "Files" section as text, "<n>=<name>" a line; read back, the
// same lines each ending with a zero. Zero-filled: it costs the file nothing.
static char FileList[8 << 20];
// The payload's names by a hash of their letters folded to lower case: in
// each slot the row number plus one, or zero. Twice the most rows there are.
static int NameSlots[1 << 17];

// The slot of name: the one that holds it, or the empty one where it would go.
static int* SlotOf(const char* name)
{
    DWORD hash = 2166136261u;
    for (const char* p = name; *p != '\0'; p++)
        hash = (hash ^ (BYTE)(*p | (*p >= 'A' && *p <= 'Z' ? 0x20 : 0))) * 16777619u;
    for (;; hash++) {
        int* slot = &NameSlots[hash & ((1 << 17) - 1)];
        if (*slot == 0 || lstrcmpiA(Description.files.fileName[*slot - 1], name) == 0)
            return slot;
    }
}

// TRUE when the log in place is the earlier install's.
static BOOL EarlierLog;

// TRUE when this install makes the shortcut at link.
static BOOL MakesShortcut(const char* link)
{
    char title[256];
    char path[PathSize];
    ZeroMemory(title, sizeof title);
    UninstallTitle(title);
    const char* name = title;
    for (int i = -1; i < PayloadRowCount; i++) {
        if (i >= 0)
            name = Description.files.shortcutName[i];
        if (name[0] != '\0' && ShortcutPath(path, name) && lstrcmpiA(path, link) == 0)
            return TRUE;
    }
    return FALSE;
}

// Deletes the shortcuts that the earlier log names and this install does
// not make: the group may hold another program's, and is never removed whole.
static void RemoveEarlierShortcuts()
{
    char link[PathSize];
    for (int n = 1; ReadLoggedShortcut(UninstallLogPath, n, link); n++)
        if (link[0] != '\0' && !MakesShortcut(link))
            DeleteFileA(link);
}

void RemoveEarlierFiles()
{
    // Only a log that the product's entry vouches for is the earlier
    // install's; and only a whole one names every file.
    EarlierLog = IsLogVouchedFor(UninstallLogPath, ProductName());
    if (EarlierLog)
        RemoveEarlierShortcuts();
    if (!EarlierLog ||
        GetPrivateProfileSectionA(FilesSection, FileList, sizeof FileList, UninstallLogPath) >=
            sizeof FileList - 2)
        return;
    for (int i = 0; i < PayloadRowCount; i++)
        *SlotOf(Description.files.fileName[i]) = i + 1;
    char path[PathSize];
    int installLength = PathLength(InstallDir);
    for (const char* line = FileList; *line != '\0'; line += lstrlenA(line) + 1) {
        const char* name = line;
        while (*name != '\0' && *name++ != '=')
            ;
        ZeroMemory(path, sizeof path);
        if (*SlotOf(name) != 0 || !InInstallDir(path, name) || !IsPlainBelowInstallDir(path))
            continue;
        DeleteFileA(path);
        KILL_POINT("stale file removed");
        // And the folders that it leaves empty, up to the install folder;
        // past one already gone (an upgrade cut off between two of them).
        for (int cut = PathLength(path);;) {
            while (cut > 0 && path[--cut] != '\\')
                ;
            path[cut] = '\0';
            if (cut <= installLength ||
                (!RemoveDirectoryA(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES))
                break;
            KILL_POINT("stale folder removed");
        }
    }
}

void LogEarlierRegistryRows()
{
    // What the product may have made as an earlier version stays named
    // until the uninstall: nothing removes it before; only what is the
    // product's own. Each row once: one of
    // this version's is named already. (A name too long for row is cut
    // here; a cut name, which would name another key, is one that the
    // uninstaller never acts on.)
    char row[3][256];
    char* texts[3] = {row[0], row[1], row[2]};
    char key[32];
    ZeroMemory(key, sizeof key);
    for (int n = 1; EarlierLog; n++) {
        for (int k = 0; k < 3; k++) {
            wsprintfA(key, RegistryRowKeys[k], n);
            GetPrivateProfileStringA(RegistrySection, key, "", texts[k], sizeof row[k], UninstallLogPath);
        }
        if (row[0][0] == '\0')
            return;
        // Only a row that is the product's own by today's rules: a row of an
        // older setup that names more is dropped, never carried on.
        const ProductNames names = {ProductName(), Description.publisher,
                                    Description.files.fileName[Description.mainFileIndex]};
        if (!IsProductsOwnRow(RegistryRootNamed(row[0]), row[1], row[2], names))
            continue;
        int i = 0;
        while (i < RegistryRowCount && (lstrcmpiA(row[0], Description.registryCleanup.rootName[i]) |
                                        lstrcmpiA(row[1], Description.registryCleanup.subKey[i]) |
                                        lstrcmpiA(row[2], Description.registryCleanup.valueName[i])) != 0)
            i++;
        if (i == RegistryRowCount)
            LogRegistryRow(texts);
    }
}

BOOL AppendFileList(HANDLE log)
{
    char* end = FileList + wsprintfA(FileList, "[%s]\r\n", FilesSection);
    for (int i = 0; i < PayloadRowCount; i++) {
        // A name is shorter than a path, the number than eleven characters.
        if (end + PathSize + 16 > FileList + sizeof FileList)
            return FALSE;
        end += wsprintfA(end, "%d=%s\r\n", i + 1, Description.files.fileName[i]);
    }
    DWORD written = 0;
    return SetFilePointer(log, 0, NULL, FILE_END) != INVALID_SET_FILE_POINTER &&
           WriteFile(log, FileList, end - FileList, &written, NULL);
}
