// The product's lock, shared by setup and both phases of the uninstaller.
#include "product_lock.h"

#include "paths.h"
#include "prompts.h"

HANDLE LockProduct(const char* caption, BOOL quiet)
{
    // A file named after the caption in the Windows folder, open for this
    // process alone and deleted with its last handle, so a killed run leaves
    // the lock free. Only administrators can make a file there: no other
    // user can hold it first, as anyone can a mutex or an event, even one
    // in "Global\".
    char path[PathSize];
    char text[300];
    ZeroMemory(path, sizeof path);
    ZeroMemory(text, sizeof text);
    UINT length = GetSystemWindowsDirectoryA(path, sizeof path);
    // The caption holds at most 129 characters: the name fits when the folder leaves room.
    BOOL named = length != 0 && length < PathSize - 140 && JoinPath(path, path, caption);
    if (named)
        lstrcpyA(path + lstrlenA(path), ".lock");
    wsprintfA(text, BusyPrompt, caption);
    for (;;) {
        HANDLE lock = named ? CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, NULL)
                            : INVALID_HANDLE_VALUE;
        if (lock != INVALID_HANDLE_VALUE)
            return lock;
        if (!named || GetLastError() != ERROR_SHARING_VIOLATION || quiet ||
            MessageBoxA(NULL, text, caption, MB_OKCANCEL) == IDCANCEL)
            return NULL;
    }
}
