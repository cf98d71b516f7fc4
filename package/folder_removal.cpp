// Removal of the folders that an uninstall log names, never through a link.
// Apart from the other path helpers: the setup program removes no folders.
#include "folder_removal.h"

#include "paths.h"

// TRUE when attributes name a folder that is not a junction or symbolic link
// (INVALID_FILE_ATTRIBUTES has every bit set, the link bit too).
static BOOL IsPlainFolder(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
           FILE_ATTRIBUTE_DIRECTORY;
}

// Opens folder (no trailing backslash) for the walk, or INVALID_HANDLE_VALUE
// when it is missing, not a folder, or a link, which is never entered.
// Read access (a handle for attributes alone does not count in the sharing
// check) without delete sharing: on Windows the folder then cannot be renamed
// or replaced by a link until the handle is closed, so its path keeps naming
// the folder that was checked.
static HANDLE OpenPlainFolder(const char* folder)
{
    BY_HANDLE_FILE_INFORMATION info;
    ZeroMemory(&info, sizeof info);
    HANDLE held = CreateFileA(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (held == INVALID_HANDLE_VALUE)
        return held;
    GetFileInformationByHandle(held, &info);
    // Wine opens the target of a Linux symbolic link even so, and the handle
    // shows a plain folder; the name still shows the link.
    if (IsPlainFolder(info.dwFileAttributes) && IsPlainFolder(GetFileAttributesA(folder)))
        return held;
    CloseHandle(held);
    return INVALID_HANDLE_VALUE;
}

const char* KeptFiles[2];
int FilesLeft;
char FilesLeftNames[1024];

// Deletes one file that Clear found, unless it is kept.
static void DeleteFound(const char* path)
{
    for (int i = 0; i < 2; i++)
        if (KeptFiles[i] != NULL && lstrcmpiA(KeptFiles[i], path) == 0)
            return;
    if (DeleteFileA(path))
        return;
    // Found by listing a plain folder, never through a link: a read-only
    // file there is the product's own.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path))
        return;
    FilesLeft++;
    AppendLine(FilesLeftNames, sizeof FilesLeftNames, path);
}

// Deletes the files in folder (no trailing backslash); with tree, also
// removes its sub-folders depth first (all but "." and ".."), and at last
// removes folder itself. A folder that fails the check of
// OpenPlainFolder is never listed: with tree it is removed as a link.
static void Clear(const char* folder, BOOL tree)
{
    char entryPath[PathSize];  // first the search pattern
    WIN32_FIND_DATAA entry;
    ZeroMemory(entryPath, sizeof entryPath);
    ZeroMemory(&entry, sizeof entry);

    HANDLE held = OpenPlainFolder(folder);
    if (held != INVALID_HANDLE_VALUE) {
        HANDLE search = INVALID_HANDLE_VALUE;
        // A pattern that does not fit leaves the folder unlisted, not cut.
        if (JoinPath(entryPath, folder, "*.*"))
            search = FindFirstFileA(entryPath, &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const char* name = entry.cFileName;
                BOOL isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                BOOL dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
                if ((isFolder && (!tree || dots)) ||
                    !JoinPath(entryPath, folder, entry.cFileName))
                    continue;
                if (isFolder)
                    Clear(entryPath, TRUE);
                else
                    DeleteFound(entryPath);
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        // Closed only now: the folder cannot be removed while it is held.
        CloseHandle(held);
    }
    if (tree)
        RemoveDirectoryA(folder);
}

// Clear on a copy of folder without its trailing backslashes: Wine looks
// through a link named with one. A drive root keeps its own; an empty folder
// would name the current drive's root.
static void ClearNamed(const char* folder, BOOL tree)
{
    char own[PathSize];
    ZeroMemory(own, sizeof own);
    int length = PathLength(folder);
    if (length >= PathSize)
        return;
    CopyMemory(own, folder, length);
    while (length > 0 && own[length - 1] == '\\' && !(length > 1 && own[length - 2] == ':'))
        own[--length] = '\0';
    if (length > 0)
        Clear(own, tree);
}

void RemoveFolderTree(const char* folder)
{
    ClearNamed(folder, TRUE);
}

void RemoveFolderFiles(const char* folder)
{
    ClearNamed(folder, FALSE);
}
