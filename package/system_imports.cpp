// Loading the programs' libraries from the system folder, and their functions.
#include "system_imports.h"

#include "security.h"

// The name after name in SystemImportNames.
static const char* NextName(const char* name)
{
    return name + lstrlenA(name) + 1;
}

BOOL LoadSystemImports()
{
    void** slot = SystemImportSlots;
    for (const char* library = SystemImportNames + 1; *library != '\0';) {
        HMODULE module = LoadSystemLibrary(library);
        if (module == NULL)
            return FALSE;
        // By name: GetProcAddress follows a name forwarded to another library.
        const char* function = NextName(library);
        for (; *function != '\0'; function = NextName(function)) {
            *slot = (void*)GetProcAddress(module, function);
            if (*slot++ == NULL)
                return FALSE;
        }
        library = function + 1;
    }
    return TRUE;
}
