// The uninstaller's functions beyond KERNEL32 (package/system_imports.h).
#include "system_imports.h"

#define UNINSTALL_IMPORTS(LIBRARY, FUNCTION)                                                  \
    LIBRARY(user32)                                                                           \
    FUNCTION(ExitWindowsEx, "@8") FUNCTION(MessageBoxA, "@16") FUNCTION(wsprintfA, "")        \
    LIBRARY(advapi32)                                                                         \
    FUNCTION(AdjustTokenPrivileges, "@24") FUNCTION(LookupPrivilegeValueA, "@12")             \
    FUNCTION(OpenProcessToken, "@12") FUNCTION(RegCloseKey, "@4") FUNCTION(RegDeleteKeyA, "@8") \
    FUNCTION(RegDeleteValueA, "@8") FUNCTION(RegEnumKeyExA, "@32") FUNCTION(RegOpenKeyExA, "@20") \
    FUNCTION(RegQueryInfoKeyA, "@48") FUNCTION(RegQueryValueExA, "@24")                       \
    FUNCTION(CryptAcquireContextA, "@20") FUNCTION(CryptCreateHash, "@20")                    \
    FUNCTION(CryptDestroyHash, "@4") FUNCTION(CryptGetHashParam, "@20")                       \
    FUNCTION(CryptHashData, "@16") FUNCTION(CryptReleaseContext, "@8")                        \
    FUNCTION(SystemFunction036, "@8")                                                         \
    LIBRARY(shell32)                                                                          \
    FUNCTION(SHGetFolderPathA, "@20") FUNCTION(ShellExecuteExA, "@4")

SYSTEM_IMPORTS(UNINSTALL_IMPORTS)
IMPORT_JUMP(wsprintfA, "")
