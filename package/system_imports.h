// Libraries beyond KERNEL32, loaded by the programs themselves once the DLL
// search is restricted to the system folder.
//
// Whatever a program imports at load time is loaded before its first line,
// with the search order of the loader: beside the program first (a Downloads
// folder, the temporary folder) for any name that is not a KnownDLL, and so
// for every library that those pull in (uxtheme, version, ...). So the
// programs import KERNEL32 alone, and every other function is found at run
// time, by its plain name, through GetProcAddress. Each program lists its
// functions (setup/setup_imports.h, uninstall/uninstall_imports.h) with
// SYSTEM_IMPORTS: it defines their names and the pointers through which the
// compiler calls a function declared for import (__imp_<name>), so the code
// calls them as always, and a function missing from the list fails the link
// rather than adding a library to the imports.
#pragma once

#include <windows.h>

// The names, each "\0"-terminated: an empty one, then for each library its
// name, the names of its functions and an empty one; then another empty one.
extern const char SystemImportNames[];
// One pointer per function, in the order of the names.
extern void* SystemImportSlots[] asm("SystemImportSlots");

// Loads each library from the system folder and fills its pointers. FALSE
// when a library or a function is missing: nothing may be called then.
BOOL LoadSystemImports();

// For the lists: LIBRARY(name) begins a library, FUNCTION(name, stack) names
// a function with the bytes its arguments take on the 32-bit stack ("@8"; ""
// for a function with variable arguments), which the 32-bit symbol carries.
#if defined(__i386__)
#define IMPORT_SYMBOL(name, stack) "__imp__" #name stack
#define IMPORT_SLOT_SIZE "4"
#else
#define IMPORT_SYMBOL(name, stack) "__imp_" #name
#define IMPORT_SLOT_SIZE "8"
#endif
// A library's name comes after the empty name that ends the one before.
#define IMPORT_LIBRARY_NAME(name) "\0" #name ".dll\0"
#define IMPORT_FUNCTION_NAME(name, stack) #name "\0"
#define IMPORT_LIBRARY_SLOT(name)
#define IMPORT_FUNCTION_SLOT(name, stack) \
    ".globl \"" IMPORT_SYMBOL(name, stack) "\"\n\"" IMPORT_SYMBOL(name, stack) "\": .space " IMPORT_SLOT_SIZE "\n"

// The jump through which the functions of package/direct_calls.h are
// called, for a list to add after SYSTEM_IMPORTS.
#if defined(__i386__)
#define IMPORT_JUMP(name, stack) \
    asm(".text\n.globl _" #name stack "\n_" #name stack ": jmp *" IMPORT_SYMBOL(name, stack) "\n");
#else
#define IMPORT_JUMP(name, stack) \
    asm(".text\n.globl " #name "\n" #name ": jmp *" IMPORT_SYMBOL(name, stack) "(%rip)\n");
#endif

// The jumps of the functions that package/direct_calls.h declares, for both
// programs (whose lists must name these functions).
#define DIRECT_CALL_JUMPS                                                     \
    IMPORT_JUMP(wsprintfA, "") IMPORT_JUMP(CloseHandle, "@4") IMPORT_JUMP(CreateFileA, "@28") \
    IMPORT_JUMP(DeleteFileA, "@4") IMPORT_JUMP(lstrcpyA, "@8") IMPORT_JUMP(lstrcpynA, "@12") \
    IMPORT_JUMP(lstrcmpiA, "@8") IMPORT_JUMP(GetFileAttributesA, "@4") IMPORT_JUMP(MessageBoxA, "@16") \
    IMPORT_JUMP(MoveFileExA, "@12") IMPORT_JUMP(RegCloseKey, "@4") IMPORT_JUMP(GetFileSize, "@8") \
    IMPORT_JUMP(RegOpenKeyExA, "@20") IMPORT_JUMP(RegQueryValueExA, "@24") IMPORT_JUMP(RemoveDirectoryA, "@4")

// Defines the names and slots from LIST(LIBRARY, FUNCTION); the literal's
// own terminator is the empty name after the last library.
#define SYSTEM_IMPORTS(LIST)                                                            \
    extern const char SystemImportNames[] = LIST(IMPORT_LIBRARY_NAME, IMPORT_FUNCTION_NAME) "\0"; \
    asm(".bss\n.balign " IMPORT_SLOT_SIZE "\n.globl SystemImportSlots\n"            \
        "SystemImportSlots:\n" LIST(IMPORT_LIBRARY_SLOT, IMPORT_FUNCTION_SLOT) ".text\n");
