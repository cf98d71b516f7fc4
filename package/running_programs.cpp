// Whether a program runs, by its processes' files.
#include "running_programs.h"

#include <tlhelp32.h>

#include "paths.h"

BOOL IsProcessOfProgram(DWORD id, const char* path)
{
    char image[PathSize];
    ZeroMemory(image, sizeof image);
    // In characters; the query overwrites it with the length it wrote.
    DWORD size = sizeof image;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == NULL)
        return FALSE;
    // Flag 0 asks for the Win32 form of the path, comparable with path; a failed query counts as
    // another program.
    BOOL same = QueryFullProcessImageNameA(process, 0, image, &size) && lstrcmpiA(image, path) == 0;
    CloseHandle(process);
    return same;
}

BOOL IsProgramRunning(const char* path)
{
    // By the file's name first: only those processes are asked for their file.
    const char* name = path + PathLength(path);
    // Walks back to just past the last backslash: "C:\App\run.exe" gives "run.exe"; a path without
    // one is compared whole.
    while (name > path && name[-1] != '\\')
        name--;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    PROCESSENTRY32 entry;
    ZeroMemory(&entry, sizeof entry);
    entry.dwSize = sizeof entry;
    BOOL running = FALSE;
    // Stops at the first process whose file matches, or when the list ends.
    for (BOOL more = Process32First(snapshot, &entry); more && !running; more = Process32Next(snapshot, &entry))
        running = lstrcmpiA(entry.szExeFile, name) == 0 && IsProcessOfProgram(entry.th32ProcessID, path);
    CloseHandle(snapshot);
    return running;
}
