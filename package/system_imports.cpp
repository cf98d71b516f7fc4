// Loading the programs' libraries from the system folder, and their functions.
#include "system_imports.h"

#include "security.h"

BOOL LoadSystemImports()
{
    void** slot = SystemImportSlots;
    HMODULE library = NULL;
    for (const char* p = SystemImportNames;; p += lstrlenA(p) + 1) {
        if (*p == '\0') {
            // The next text names a library; none ends the list.
            if (*++p == '\0')
                return TRUE;
            if ((library = LoadSystemLibrary(p)) == NULL)
                return FALSE;
        } else if ((*slot++ = (void*)GetProcAddress(library, p)) == NULL) {
            return FALSE;
        }
    }
}
