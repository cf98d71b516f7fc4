// The proposed installation folder and the Start-menu program group.
#include <shlobj.h>

#include "log_digest.h"
#include "paths.h"
#include "setup.h"
#include "setup_description.h"

char ProgramGroupDir[260];
// Empty until read: ProposeDefaultLocations puts "C:\Program Files" in place
// of a missing or empty value. (Zero-filled, it costs the file no data.)
char ProgramFilesPath[260];
char InstallDir[260];
char InstalledLocation[260];
BOOL OthersEntry;

// Puts the all-users Start-menu Programs folder into ProgramGroupDir, or
// leaves it empty when the shell cannot supply one. Not the user's own: a
// folder that the user's registry names is the user's to point anywhere,
// and setup writes there with administrator rights.
static void FindProgramsFolder()
{
    ZeroMemory(ProgramGroupDir, sizeof ProgramGroupDir);
    if (SHGetFolderPathA(NULL, CSIDL_COMMON_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, ProgramGroupDir) != S_OK)
        ProgramGroupDir[0] = '\0';
}

// Reads "ProgramFilesDir" into ProgramFilesPath. FALSE when the key cannot be
// opened or the value is too long to be a path: then nothing is proposed.
static BOOL ReadProgramFilesDir()
{
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WindowsVersionKey, 0,
                      KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return FALSE;

    char value[260];
    DWORD type = 0;
    DWORD size = sizeof value;
    ZeroMemory(value, sizeof value);
    LONG result = RegQueryValueExA(key, "ProgramFilesDir", NULL, &type, (BYTE*)value, &size);
    RegCloseKey(key);

    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && size >= sizeof value))
        return FALSE;
    if (result == ERROR_SUCCESS) {
        value[size] = '\0';  // a stored text need not end with its zero
        lstrcpyA(ProgramFilesPath, value);
    }
    return TRUE;
}

void ProposeDefaultLocations()
{
    FindProgramsFolder();
    // An empty group stays empty: joined, it would name "\<product>" at the drive root.
    if (ProgramGroupDir[0] != '\0')
        JoinPath(ProgramGroupDir, ProgramGroupDir, ProductName());
    // Setup's first record in the entry is the log's digest, empty until
    // the log is in place: an entry without one is another program's, and
    // its folder is not ours to propose.
    char digest[PathSize];
    OthersEntry = ProductEntryExists(ProductName()) && !ReadProductValue(ProductName(), LogDigestValue, digest);
    if (!OthersEntry)
        ReadProductValue(ProductName(), "InstallLocation", InstalledLocation);

    if (!ReadProgramFilesDir())
        return;
    if (ProgramFilesPath[0] == '\0')
        lstrcpyA(ProgramFilesPath, "C:\\Program Files");
    // An earlier install is updated where it is.
    if (InstalledLocation[0] != '\0')
        lstrcpyA(InstallDir, InstalledLocation);
    else
        JoinPath(InstallDir, ProgramFilesPath, Description.defaultFolderName);
    SetDlgItemTextA(SetupDialog, InstallDirEditId, InstallDir);
}
