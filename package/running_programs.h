// Whether a program runs: by the file that its process was started from,
// never by a window or an open handle, which any user's program can make.
#pragma once

#include <windows.h>

// TRUE when process id runs the program file at path (a full path; case
// ignored). FALSE where the process cannot be asked.
BOOL IsProcessOfProgram(DWORD id, const char* path);

// TRUE when some process runs the program file at path.
BOOL IsProgramRunning(const char* path);
