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
int WINAPI lstrcmpiA(LPCSTR, LPCSTR);
DWORD WINAPI GetFileAttributesA(LPCSTR);
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT);
BOOL WINAPI MoveFileExA(LPCSTR, LPCSTR, DWORD);
LONG WINAPI RegCloseKey(HKEY);
DWORD WINAPI GetFileSize(HANDLE, LPDWORD);
DWORD WINAPI SetFilePointer(HANDLE, LONG, PLONG, DWORD);
BOOL WINAPI WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL WINAPI SetDlgItemTextA(HWND, int, LPCSTR);
LONG WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
LONG WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
BOOL WINAPI RemoveDirectoryA(LPCSTR);
BOOL WINAPI CreateDirectoryA(LPCSTR, LPSECURITY_ATTRIBUTES);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
HWND WINAPI FindWindowA(LPCSTR, LPCSTR);
BOOL WINAPI SetEndOfFile(HANDLE);
}
#pragma GCC diagnostic pop
