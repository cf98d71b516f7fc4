// The uninstaller's functions found at run time (package/system_imports.h).
#include "uninstall_imports.h"
#include "system_imports.h"

SYSTEM_IMPORTS(UNINSTALL_IMPORTS)
DIRECT_CALL_JUMPS
