// The uninstaller, its Add/Remove Programs entry and shortcut.
#include "setup.h"

#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
#include "resources.h"
#include "setup_description.h"

// The product's key in the system's list of programs (Add/Remove Programs).
static char UninstallKey[256];

// Writes one value of UninstallKey; a value that could not be written is recorded.
static void WriteUninstallValue(const char* valueName, DWORD type, const BYTE* data, DWORD size)
{
    HKEY key = NULL;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS) {
        NotRecorded = TRUE;
        return;
    }
    if (RegSetValueExA(key, valueName, 0, type, data, size) != ERROR_SUCCESS)
        NotRecorded = TRUE;
    RegCloseKey(key);
    KILL_POINT("entry value");
}

void WriteUninstallString(const char* valueName, const char* text)
{
    WriteUninstallValue(valueName, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1);
}

void WriteUninstallDword(const char* valueName, DWORD number)
{
    WriteUninstallValue(valueName, REG_DWORD, (const BYTE*)&number, sizeof number);
}

// What the system's list of programs shows besides the name and the command.
static void DescribeProduct()
{
    char mainPath[PathSize];
    ZeroMemory(mainPath, sizeof mainPath);
    if (MainFilePath(mainPath))
        WriteUninstallString("DisplayIcon", mainPath);
    if (Description.productVersion[0])
        WriteUninstallString("DisplayVersion", Description.productVersion);
    if (Description.publisher[0])
        WriteUninstallString("Publisher", Description.publisher);
    // The uninstaller is the only maintenance there is.
    WriteUninstallDword("NoModify", 1);
    WriteUninstallDword("NoRepair", 1);
}

void RecordInstallLocation()
{
    ProductKeyPath(UninstallKey, ProductName());
    // The mark of an entry that setup wrote, first: an empty digest, which
    // vouches for no log, where the entry has none yet.
    char digest[PathSize];
    if (!ReadProductValue(ProductName(), LogDigestValue, digest))
        WriteUninstallString(LogDigestValue, "");
    WriteUninstallString("InstallLocation", InstallDir);
}

void RegisterUninstaller()
{
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Uninst", 292, &count);
    DeployFile("Uninst.exe", bytes, count, NULL);
    KILL_POINT("uninstaller deployed");

    char uninstallerPath[PathSize];
    char command[2 * PathSize + 8];
    char title[256];
    char linkPath[PathSize];
    ZeroMemory(uninstallerPath, sizeof uninstallerPath);
    ZeroMemory(command, sizeof command);
    ZeroMemory(title, sizeof title);
    ZeroMemory(linkPath, sizeof linkPath);

    InInstallDir(uninstallerPath, "Uninst.exe");
    // Quoted: unquoted, a path with blanks starts another program, or none.
    wsprintfA(command, "\"%s\" %s", uninstallerPath, UninstallLogPath);
    WriteUninstallString("DisplayName", ProductName());
    WriteUninstallString("UninstallString", command);
    // Every product's uninstall may be quiet: only its install may not.
    wsprintfA(command, "\"%s\" /S %s", uninstallerPath, UninstallLogPath);
    WriteUninstallString("QuietUninstallString", command);
    DescribeProduct();
    KILL_POINT("entry written");

    UninstallTitle(title);
    if (ShortcutPath(linkPath, title))
        CreateShortcut(linkPath, uninstallerPath, UninstallLogPath, title);
    KILL_POINT("uninstaller shortcut");
}

void UninstallTitle(char* title)
{
    wsprintfA(title, "Uninstall %s", ProductName());
}

void RecordInstalledSize()
{
    // For show in the list of programs: the install is whole without it.
    BOOL notRecorded = NotRecorded;
    WriteUninstallDword("EstimatedSize", (InstalledBytes + 1023) >> 10);
    NotRecorded = notRecorded;
}

void VouchForLog(const char* digest)
{
    WriteUninstallString(LogDigestValue, digest);
}
