// The setup program's functions found at run time (package/system_imports.h).
#include "setup_imports.h"
#include "system_imports.h"

SYSTEM_IMPORTS(SETUP_IMPORTS)
DIRECT_CALL_JUMPS
// Called in several places by setup alone.
IMPORT_JUMP(SetFilePointer, "@16") IMPORT_JUMP(WriteFile, "@20") IMPORT_JUMP(SetDlgItemTextA, "@12")
IMPORT_JUMP(CreateDirectoryA, "@8") IMPORT_JUMP(WritePrivateProfileStringA, "@16") IMPORT_JUMP(FindWindowA, "@8")
IMPORT_JUMP(SetEndOfFile, "@4")
// Declared without the import attribute by the platform's headers.
IMPORT_JUMP(CreateToolhelp32Snapshot, "@8") IMPORT_JUMP(Process32First, "@8") IMPORT_JUMP(Process32Next, "@8")
