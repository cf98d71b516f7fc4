// The setup program's functions found at run time (package/system_imports.h).
#include "setup_imports.h"
#include "system_imports.h"

SYSTEM_IMPORTS(SETUP_IMPORTS)
DIRECT_CALL_JUMPS
