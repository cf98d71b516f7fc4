// The uninstaller, its Add/Remove Programs entry and shortcut.
#include "setup.h"

#include "paths.h"
#include "resources.h"
#include "setup_description.h"

static void WriteRegistryValue(HKEY root, const char* keyPath, const char* valueName, DWORD type,
                               const BYTE* data, DWORD size)
{
    HKEY key = NULL;
    if (RegCreateKeyExA(root, keyPath, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                        &key, NULL) != ERROR_SUCCESS) {
        NotRecorded = TRUE;
        return;
    }
    if (RegSetValueExA(key, valueName, 0, type, data, size) != ERROR_SUCCESS)
        NotRecorded = TRUE;
    RegCloseKey(key);
}

void WriteRegistryString(HKEY root, const char* keyPath, const char* valueName, const char* text)
{
    WriteRegistryValue(root, keyPath, valueName, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1);
}

void WriteRegistryDword(HKEY root, const char* keyPath, const char* valueName, DWORD number)
{
    WriteRegistryValue(root, keyPath, valueName, REG_DWORD, (const BYTE*)&number, sizeof number);
}

DWORD InstalledPayloadKiB()
{
    ULONGLONG bytes = 0;
    char path[PathSize];
    WIN32_FILE_ATTRIBUTE_DATA data;
    for (int i = 0; i < PayloadRowCount; i++) {
        ZeroMemory(path, sizeof path);
        if (JoinPath(path, InstallDir, Description.files.fileName[i]) &&
            GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            bytes += ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    }
    return (DWORD)((bytes + 1023) >> 10);
}

// What the system's list of programs shows besides the name and the command.
static void DescribeProduct(const char* keyPath)
{
    char mainPath[PathSize];
    ZeroMemory(mainPath, sizeof mainPath);
    if (JoinPath(mainPath, InstallDir, Description.files.fileName[Description.mainFileIndex]))
        WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "DisplayIcon", mainPath);
    if (Description.productVersion[0])
        WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "DisplayVersion", Description.productVersion);
    if (Description.publisher[0])
        WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "Publisher", Description.publisher);
    WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "InstallLocation", InstallDir);
    WriteRegistryDword(HKEY_LOCAL_MACHINE, keyPath, "EstimatedSize", InstalledPayloadKiB());
    // The uninstaller is the only maintenance there is.
    WriteRegistryDword(HKEY_LOCAL_MACHINE, keyPath, "NoModify", 1);
    WriteRegistryDword(HKEY_LOCAL_MACHINE, keyPath, "NoRepair", 1);
}

void RegisterUninstaller()
{
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Uninst", 292, &count);
    DeployFile("Uninst.exe", bytes, count);

    char uninstallerPath[PathSize];
    char command[2 * PathSize + 8];
    char keyPath[256];
    char title[256];
    char linkPath[PathSize];
    ZeroMemory(uninstallerPath, sizeof uninstallerPath);
    ZeroMemory(command, sizeof command);
    ZeroMemory(keyPath, sizeof keyPath);
    ZeroMemory(title, sizeof title);
    ZeroMemory(linkPath, sizeof linkPath);

    JoinPath(uninstallerPath, InstallDir, "Uninst.exe");
    // Quoted: unquoted, a path with blanks starts another program, or none.
    wsprintfA(command, "\"%s\" %s", uninstallerPath, UninstallLogPath);
    wsprintfA(keyPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s",
              Description.productName);
    WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "DisplayName", Description.productName);
    WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "UninstallString", command);
    if (Description.unattended) {
        wsprintfA(command, "\"%s\" /S %s", uninstallerPath, UninstallLogPath);
        WriteRegistryString(HKEY_LOCAL_MACHINE, keyPath, "QuietUninstallString", command);
    }
    DescribeProduct(keyPath);

    wsprintfA(title, "Uninstall %s", Description.productName);
    if (ShortcutPath(linkPath, title))
        CreateShortcut(linkPath, uninstallerPath, UninstallLogPath, title);
}
