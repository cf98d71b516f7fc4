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
    // Put together apart, because result may be the folder itself; and with
    // KERNEL32's own means only: the programs' start loads their libraries
    // through here before any function of theirs is found.
    CopyMemory(copy, folder, folderLength);
    if (slash)
        copy[folderLength] = '\\';
    CopyMemory(copy + folderLength + slash, name, nameLength);
    CopyMemory(result, copy, folderLength + slash + nameLength + 1);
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

void AppendLine(char* list, int size, const char* line)
{
    int used = lstrlenA(list);
    int length = lstrlenA(line);
    if (used + length + 2 < size) {
        lstrcpyA(list + used, line);
        lstrcpyA(list + used + length, "\n");
    }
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
