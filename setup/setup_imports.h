// The setup program's functions found at run time (package/system_imports.h),
// library by library: SETUP_IMPORTS(LIBRARY, FUNCTION).
#pragma once

// kernel32: all but what runs before this list is loaded, which the program
// imports (cmake/windows.cmake, START_IMPORTS).
// comctl32: Common Controls 6, which the application manifest names: the
// platform redirects the load to it.
#define SETUP_IMPORTS(LIBRARY, FUNCTION)                                                      \
    LIBRARY(kernel32)                                                                         \
    FUNCTION(CloseHandle, "@4") FUNCTION(CompareStringA, "@24") FUNCTION(CreateDirectoryA, "@8") FUNCTION(CreateToolhelp32Snapshot, "@8") \
    FUNCTION(CreateFileA, "@28") FUNCTION(CreateFileMappingA, "@24") FUNCTION(CreateFileW, "@28") \
    FUNCTION(DeleteFileA, "@4") FUNCTION(DuplicateHandle, "@28") FUNCTION(FindClose, "@4")   \
    FUNCTION(FindFirstFileA, "@8") FUNCTION(FlushFileBuffers, "@4") FUNCTION(FindNextFileA, "@8") FUNCTION(FindResourceA, "@12") FUNCTION(GetACP, "@0") \
    FUNCTION(GetCommandLineA, "@0") FUNCTION(GetCurrentProcess, "@0")                         \
    FUNCTION(GetEnvironmentVariableA, "@12") FUNCTION(GetFileAttributesA, "@4")               \
    FUNCTION(GetFileInformationByHandle, "@8") FUNCTION(GetFileSize, "@8")                    \
    FUNCTION(GetFinalPathNameByHandleA, "@16") FUNCTION(GetFullPathNameA, "@16")              \
    FUNCTION(GetLastError, "@0") FUNCTION(GetLongPathNameA, "@12") FUNCTION(GetModuleFileNameA, "@12") FUNCTION(GetModuleFileNameW, "@12") FUNCTION(GetPrivateProfileSectionA, "@16") FUNCTION(GetPrivateProfileStringA, "@24") \
    FUNCTION(GetStartupInfoA, "@4") FUNCTION(GetSystemWindowsDirectoryA, "@8")                \
    FUNCTION(GetTempFileNameA, "@16") FUNCTION(GetTempPathA, "@8") FUNCTION(GetTickCount, "@0") \
    FUNCTION(LoadResource, "@8") FUNCTION(LockResource, "@4") FUNCTION(MapViewOfFile, "@20")  \
    FUNCTION(MoveFileExA, "@12") FUNCTION(MultiByteToWideChar, "@24") FUNCTION(OpenProcess, "@12") \
    FUNCTION(Process32First, "@8") FUNCTION(Process32Next, "@8") FUNCTION(QueryFullProcessImageNameA, "@16") FUNCTION(ReadFile, "@20") \
    FUNCTION(RemoveDirectoryA, "@4") FUNCTION(SetEndOfFile, "@4") FUNCTION(SetFilePointer, "@16") \
    FUNCTION(SizeofResource, "@8") FUNCTION(Sleep, "@4") FUNCTION(UnmapViewOfFile, "@4")      \
    FUNCTION(WaitForSingleObject, "@8") FUNCTION(WriteFile, "@20") FUNCTION(WritePrivateProfileStringA, "@16")                    \
    FUNCTION(lstrcmpiA, "@8") FUNCTION(lstrcpyA, "@8") FUNCTION(lstrcpynA, "@12")             \
    LIBRARY(user32)                                                                           \
    FUNCTION(CreateDialogParamA, "@20") FUNCTION(DefWindowProcA, "@16")                       \
    FUNCTION(DestroyWindow, "@4") FUNCTION(DispatchMessageA, "@4") FUNCTION(EnableWindow, "@8") \
    FUNCTION(FindWindowA, "@8") FUNCTION(GetDlgItem, "@8") FUNCTION(GetDlgItemTextA, "@16")   \
    FUNCTION(GetMessageA, "@16") FUNCTION(GetWindowThreadProcessId, "@8") FUNCTION(IsDialogMessageA, "@8") FUNCTION(LoadCursorA, "@8") \
    FUNCTION(LoadIconA, "@8") FUNCTION(MessageBoxA, "@16") FUNCTION(PeekMessageA, "@20")      \
    FUNCTION(PostQuitMessage, "@4") FUNCTION(RegisterClassA, "@4") FUNCTION(SetCursor, "@4")  \
    FUNCTION(SetDlgItemTextA, "@12") FUNCTION(SetForegroundWindow, "@4")                      \
    FUNCTION(SetWindowTextA, "@8") FUNCTION(ShowWindow, "@8") FUNCTION(TranslateMessage, "@4") \
    FUNCTION(UpdateWindow, "@4") FUNCTION(wsprintfA, "") FUNCTION(wvsprintfA, "@12")            \
    LIBRARY(advapi32)                                                                         \
    FUNCTION(CryptAcquireContextA, "@20") FUNCTION(CryptCreateHash, "@20")                    \
    FUNCTION(CryptDestroyHash, "@4") FUNCTION(CryptGetHashParam, "@20")                       \
    FUNCTION(CryptHashData, "@16") FUNCTION(RegCloseKey, "@4") \
    FUNCTION(RegCreateKeyExA, "@36") FUNCTION(RegOpenKeyExA, "@20")                           \
    FUNCTION(RegQueryValueExA, "@24") FUNCTION(RegSetValueExA, "@24")                         \
    FUNCTION(SetNamedSecurityInfoA, "@28") FUNCTION(EqualSid, "@8") FUNCTION(GetAce, "@12")   \
    FUNCTION(GetFileSecurityA, "@20") FUNCTION(SetFileSecurityA, "@12") FUNCTION(GetSecurityDescriptorDacl, "@16")              \
    FUNCTION(GetSecurityDescriptorOwner, "@12") FUNCTION(GetTokenInformation, "@20")          \
    FUNCTION(OpenProcessToken, "@12") FUNCTION(SystemFunction036, "@8")                       \
    LIBRARY(shell32)                                                                          \
    FUNCTION(SHChangeNotify, "@16") FUNCTION(SHGetFolderPathA, "@20") FUNCTION(ShellExecuteA, "@24") \
    LIBRARY(ole32)                                                                            \
    FUNCTION(CoCreateInstance, "@20") FUNCTION(CoInitialize, "@4") FUNCTION(CoUninitialize, "@0") \
    LIBRARY(oleaut32)                                                                         \
    FUNCTION(SysAllocString, "@4") FUNCTION(SysFreeString, "@4")                              \
    LIBRARY(comctl32)                                                                         \
    FUNCTION(InitCommonControls, "@0")
