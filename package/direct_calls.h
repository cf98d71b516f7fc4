// Functions that the programs call in many places, called straight through a
// jump of their own instead of through their pointer at every call: five
// bytes a call instead of six, and no relocation each. Read before every
// source file of the programs (-include).
#pragma once

#include <windows.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
int WINAPIV wsprintfA(LPSTR, LPCSTR, ...);
// Each program's list of imports defines the jumps (IMPORT_JUMP).
BOOL WINAPI CloseHandle(HANDLE);
BOOL WINAPI DeleteFileA(LPCSTR);
LPSTR WINAPI lstrcpyA(LPSTR, LPCSTR);
LPSTR WINAPI lstrcpynA(LPSTR, LPCSTR, int);
HANDLE WINAPI CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
}
#pragma GCC diagnostic pop
