// The files of an install, named in its log, and the upgrade that removes
// what an earlier install of the product had and this one does not.
#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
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

void RemoveEarlierFiles()
{
    // Only a log that the product's entry vouches for is the earlier
    // install's; and only a whole one names every file.
    if (!IsLogVouchedFor(UninstallLogPath, ProductName()) ||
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
