// The uninstaller's functions found at run time (package/system_imports.h).
#include "uninstall_imports.h"
#include "system_imports.h"

SYSTEM_IMPORTS(UNINSTALL_IMPORTS)
DIRECT_CALL_JUMPS
// Called straight by the functions that both programs share.
IMPORT_JUMP(SetFilePointer, "@16") IMPORT_JUMP(SetEndOfFile, "@4") IMPORT_JUMP(CreateDirectoryA, "@8")
// Declared without the import attribute by the platform's headers.
IMPORT_JUMP(CreateToolhelp32Snapshot, "@8") IMPORT_JUMP(Process32First, "@8") IMPORT_JUMP(Process32Next, "@8")
