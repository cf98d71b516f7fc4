// Folders that must never be removed whole.
#include "folder_guard.h"

#include <shlobj.h>

#include "paths.h"

// Length of the "X:\" or "\\server\share\" part of path, or 0 when path is
// not such a full path. Device and raw forms ("\\.\", "\\?\"), administrative
// shares ("\\host\C$") and streams ("C:\x::$DATA") count as not full: they
// reach folders that no comparison of names could tell apart. *rootOnly is
// TRUE when nothing follows the root.
static int RootLength(const char* path, BOOL* rootOnly)
{
    int length = PathLength(path);
    int root = 0;
    // A drive letter is an ASCII letter, whatever the code page calls a letter.
    if (length >= 3 && (unsigned)((path[0] | 0x20) - 'a') < 26 && path[1] == ':' &&
        path[2] == '\\') {
        root = 3;
    } else if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share, with both names present
        int i = 2;
        while (i < length && path[i] != '\\')
            i++;
        if (i == 2 || i >= length || (i == 3 && (path[2] == '.' || path[2] == '?')))
            return 0;
        int share = ++i;
        while (i < length && path[i] != '\\')
            i++;
        if (i == share || path[i - 1] == '$')
            return 0;
        root = i < length ? i + 1 : i;
    }
    for (int i = root; i < length; i++)
        if (path[i] == ':')
            return 0;
    *rootOnly = root > 0 && root >= length;
    return root;
}

// Removes a trailing backslash, except from a drive root.
static void TrimBackslash(char* path)
{
    int end = PathLength(path);
    if (end > 3 && path[end - 1] == '\\')
        path[end - 1] = '\0';
}

// Writes the canonical form of path into result (which may be path):
// made absolute, "." and ".." resolved, long names for existing parts, no
// trailing backslash.
static BOOL Canonical(const char* path, char* result)
{
    char full[PathSize];
    ZeroMemory(full, sizeof full);
    DWORD length = GetFullPathNameA(path, sizeof full, full, NULL);
    if (length == 0 || length >= sizeof full)
        return FALSE;
    length = GetLongPathNameA(full, result, PathSize);
    if (length == 0 || length >= PathSize)
        lstrcpyA(result, full);
    TrimBackslash(result);
    return TRUE;
}

// Writes into resolved where the existing folder (canonical) really is, every
// link on the way followed; a copy of folder where that cannot be told (a
// missing folder).
static void Resolve(const char* folder, char* resolved)
{
    lstrcpyA(resolved, folder);
    HANDLE handle = CreateFileA(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    char final[PathSize + 8];
    ZeroMemory(final, sizeof final);
    DWORD length = GetFinalPathNameByHandleA(handle, final, sizeof final, 0);
    CloseHandle(handle);
    // "\\?\C:\..." or "\\?\UNC\server\share\..."
    if (length < 7 || length >= sizeof final)
        return;
    char* start = final + 4;
    if (final[4] == 'U' && final[5] == 'N' && final[6] == 'C' && final[7] == '\\') {
        start = final + 6;
        *start = '\\';
    }
    if (PathLength(start) < PathSize) {
        lstrcpyA(resolved, start);
        TrimBackslash(resolved);
    }
}

// TRUE when the first length characters of a and b are the same but for case.
static BOOL SameStart(const char* a, const char* b, int length)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, length, b, length) == CSTR_EQUAL;
}

// TRUE when inner is outer or lies inside it (both canonical).
static BOOL Contains(const char* outer, const char* inner)
{
    int outerLength = PathLength(outer);
    int innerLength = PathLength(inner);
    if (outerLength == 0 || outerLength > innerLength || !SameStart(outer, inner, outerLength))
        return FALSE;
    return innerLength == outerLength || inner[outerLength] == '\\' ||
           outer[outerLength - 1] == '\\';
}

// Length of path up to its last backslash.
static int ParentLength(const char* path)
{
    int parent = 0;
    for (int i = 0; path[i] != '\0'; i++)
        if (path[i] == '\\')
            parent = i;
    return parent;
}

// The shared folders: the folder itself and every folder above it are
// refused; with Inside also every folder in it, with Beside every folder next
// to it (the other profiles, Public and Default beside the user's own).
enum { Inside = 0x40, Beside = 0x80, FolderNumber = 0x3F };
// Pseudo-numbers beyond the shell's folders: the temporary folder and the
// 64-bit Program Files folders that a 32-bit process is shown only in its
// environment.
enum { TempFolder = 0x3D, ProgramW6432 = 0x3E, CommonProgramW6432 = 0x3F };
static const unsigned char Shared[] = {
    CSIDL_WINDOWS | Inside,   CSIDL_SYSTEM,          CSIDL_SYSTEMX86,
    CSIDL_FONTS,              CSIDL_PROGRAM_FILES,   CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA,
    CSIDL_PROFILE | Beside,   CSIDL_APPDATA,         CSIDL_LOCAL_APPDATA,
    CSIDL_DESKTOPDIRECTORY,   CSIDL_PERSONAL,        CSIDL_MYPICTURES,
    CSIDL_MYMUSIC,            CSIDL_MYVIDEO,         CSIDL_PROGRAMS,
    CSIDL_STARTUP,            CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_COMMON_PROGRAMS,    CSIDL_COMMON_STARTUP,  TempFolder,
    ProgramW6432,             CommonProgramW6432,
};

// Writes the path of one of the Shared folders into path; FALSE when the
// platform has none.
static BOOL SharedFolder(int folder, char* path)
{
    DWORD length;
    if (folder == TempFolder)
        length = GetTempPathA(PathSize, path);
    else if (folder >= ProgramW6432)
        length = GetEnvironmentVariableA(folder == ProgramW6432 ? "ProgramW6432" : "CommonProgramW6432",
                                         path, PathSize);
    else
        return SHGetFolderPathA(NULL, folder, NULL, SHGFP_TYPE_CURRENT, path) == S_OK;
    return length > 0 && length < PathSize;
}

FolderVerdict CheckFolder(const char* path)
{
    if (path[0] == '\0')
        return FolderEmpty;
    BOOL rootOnly = FALSE;
    if (RootLength(path, &rootOnly) == 0)
        return FolderNotFull;

    // Each folder in two forms: as named, and where its links lead.
    char folder[2][PathSize];
    ZeroMemory(folder, sizeof folder);
    if (!Canonical(path, folder[0]))
        return FolderNotFull;
    Resolve(folder[0], folder[1]);
    for (int f = 0; f < 2; f++) {
        if (RootLength(folder[f], &rootOnly) == 0)
            return FolderNotFull;
        if (rootOnly)
            return FolderRoot;
    }

    char shared[2][PathSize];
    for (unsigned i = 0; i < sizeof Shared; i++) {
        ZeroMemory(shared, sizeof shared);
        if (!SharedFolder(Shared[i] & FolderNumber, shared[0]) || !Canonical(shared[0], shared[0]))
            continue;
        Resolve(shared[0], shared[1]);
        for (int s = 0; s < 2; s++) {
            int parent = ParentLength(shared[s]);
            for (int f = 0; f < 2; f++) {
                if (Contains(folder[f], shared[s]) ||
                    ((Shared[i] & Inside) && Contains(shared[s], folder[f])) ||
                    ((Shared[i] & Beside) && ParentLength(folder[f]) == parent &&
                     SameStart(folder[f], shared[s], parent)))
                    return FolderShared;
            }
        }
    }
    return FolderAllowed;
}
