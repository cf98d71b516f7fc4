// The setup program's functions beyond KERNEL32 (package/system_imports.h).
#include "system_imports.h"

// comctl32: Common Controls 6, which the application manifest names: the
// platform redirects the load to it.
#define SETUP_IMPORTS(LIBRARY, FUNCTION)                                                      \
    LIBRARY(user32)                                                                           \
    FUNCTION(CreateDialogParamA, "@20") FUNCTION(DefWindowProcA, "@16")                       \
    FUNCTION(DestroyWindow, "@4") FUNCTION(DispatchMessageA, "@4") FUNCTION(EnableWindow, "@8") \
    FUNCTION(FindWindowA, "@8") FUNCTION(GetDlgItem, "@8") FUNCTION(GetDlgItemTextA, "@16")   \
    FUNCTION(GetMessageA, "@16") FUNCTION(IsDialogMessageA, "@8") FUNCTION(LoadCursorA, "@8") \
    FUNCTION(LoadIconA, "@8") FUNCTION(MessageBoxA, "@16") FUNCTION(PeekMessageA, "@20")      \
    FUNCTION(PostQuitMessage, "@4") FUNCTION(RegisterClassA, "@4") FUNCTION(SetCursor, "@4")  \
    FUNCTION(SetDlgItemTextA, "@12") FUNCTION(SetForegroundWindow, "@4")                      \
    FUNCTION(SetWindowTextA, "@8") FUNCTION(ShowWindow, "@8") FUNCTION(TranslateMessage, "@4") \
    FUNCTION(UpdateWindow, "@4") FUNCTION(wsprintfA, "")                                      \
    LIBRARY(advapi32)                                                                         \
    FUNCTION(CryptAcquireContextA, "@20") FUNCTION(CryptCreateHash, "@20")                    \
    FUNCTION(CryptDestroyHash, "@4") FUNCTION(CryptGetHashParam, "@20")                       \
    FUNCTION(CryptHashData, "@16") FUNCTION(CryptReleaseContext, "@8") FUNCTION(RegCloseKey, "@4") \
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

SYSTEM_IMPORTS(SETUP_IMPORTS)
IMPORT_JUMP(wsprintfA, "")
