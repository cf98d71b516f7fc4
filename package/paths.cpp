// Path and folder helpers shared by the setup program and the uninstaller.
#include "paths.h"

// Length of a text, or PathSize when it does not fit a path buffer.
int PathLength(const char* text)
{
    int length = 0;
    while (length < PathSize && text[length] != '\0')
        length++;
    return length;
}

// TRUE when text is not empty and its last byte is a backslash.
static BOOL EndsWithBackslash(const char* text, int length)
{
    return length > 0 && text[length - 1] == '\\';
}

BOOL JoinPath(char* result, const char* folder, const char* name)
{
    char copy[PathSize];
    ZeroMemory(copy, sizeof copy);

    int folderLength = PathLength(folder);
    int nameLength = PathLength(name);
    int slash = EndsWithBackslash(folder, folderLength) ? 0 : 1;
    if (folderLength + slash + nameLength > PathSize - 1) {
        result[0] = '\0';
        return FALSE;
    }
    // The folder is copied first because result may be the folder itself.
    CopyMemory(copy, folder, folderLength);
    if (slash)
        copy[folderLength] = '\\';
    wsprintfA(result, "%s%s", copy, name);
    return TRUE;
}

BOOL AppendBackslash(char* text)
{
    int length = PathLength(text);
    if (EndsWithBackslash(text, length))
        return TRUE;
    if (length + 1 > PathSize - 1) {
        text[0] = '\0';
        return FALSE;
    }
    text[length] = '\\';
    text[length + 1] = '\0';
    return TRUE;
}

BOOL CreateDirectoryChain(const char* path, const SECURITY_ATTRIBUTES* attributes)
{
    int length = PathLength(path);
    BOOL made = FALSE;
    if (length == 0 || length >= PathSize)
        return made;

    char prefix[PathSize];
    ZeroMemory(prefix, sizeof prefix);
    // Shortest prefix first, so that every parent exists before its child;
    // prefixes that exist already (the drive root) simply fail.
    for (int i = 0; i < length; i++) {
        prefix[i] = path[i];
        if (path[i] == '\\')
            made = CreateDirectoryA(prefix, (SECURITY_ATTRIBUTES*)attributes);
    }
    return made;
}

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

// Deletes the files in folder (no trailing backslash); with tree, also
// removes its sub-folders depth first, skips names that begin with a full
// stop, and at last removes folder itself. A folder that fails the check of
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
                BOOL isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                if ((tree ? entry.cFileName[0] == '.' : isFolder) ||
                    !JoinPath(entryPath, folder, entry.cFileName))
                    continue;
                if (isFolder)
                    Clear(entryPath, TRUE);
                else
                    DeleteFileA(entryPath);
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

BOOL IsFileInUse(const char* path)
{
    // Wine running as root grants write access to read-only files; Windows
    // does not, and the attribute says what Windows would do.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return TRUE;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    CloseHandle(file);
    return FALSE;
}
