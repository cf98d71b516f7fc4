// The product's lock, shared by setup and both phases of the uninstaller.
#include "product_lock.h"

#include "prompts.h"

HANDLE LockProduct(const char* caption, BOOL quiet)
{
    // The lock's name, then the question; the caption holds at most 129
    // characters.
    char text[300];
    ZeroMemory(text, sizeof text);
    wsprintfA(text, "Global\\%s", caption);
    HANDLE lock = CreateMutexA(NULL, FALSE, text);
    wsprintfA(text, BusyPrompt, caption);
    for (;;) {
        DWORD state = lock != NULL ? WaitForSingleObject(lock, 0) : WAIT_FAILED;
        if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED)
            return lock;
        if (state != WAIT_TIMEOUT || quiet || MessageBoxA(NULL, text, caption, MB_OKCANCEL) == IDCANCEL)
            break;
    }
    if (lock != NULL)
        CloseHandle(lock);
    return NULL;
}
