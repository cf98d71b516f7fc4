/* A stand-in for a library that an attacker plants beside a program: any
   process that loads it leaves a file behind, named after the library, in
   the folder that WRENFIELD_MARKERS names (the root of C: without it). The
   file holds the path of each program that loaded it, one a line. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    char folder[MAX_PATH] = "C:";
    char library[MAX_PATH] = "";
    char program[MAX_PATH] = "";
    char marker[3 * MAX_PATH] = "";
    const char* name = library;
    const char* p;
    DWORD length;
    DWORD written = 0;
    HANDLE file;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    length = GetEnvironmentVariableA("WRENFIELD_MARKERS", folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        lstrcpyA(folder, "C:");
    GetModuleFileNameA(self, library, sizeof library);
    for (p = library; *p; p++)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    lstrcpyA(marker, folder);
    lstrcatA(marker, "\\");
    lstrcatA(marker, name);
    lstrcatA(marker, ".ran");
    length = GetModuleFileNameA(NULL, program, sizeof program - 2);
    lstrcpyA(program + length, "\r\n");
    file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, program, lstrlenA(program), &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}
