// What an installation leaves on the (Wine) machine, read back for checks:
// shortcuts through the shell's link object, the uninstall log as a profile
// file, registry values; and the clean-up that puts the machine back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace machine {

struct Shortcut {
    bool loaded = false;
    std::string target, arguments, description;
};
Shortcut ReadShortcut(const std::string& linkPath);

// The lines of a profile file in order, blank lines left out.
struct ProfileLine {
    std::string section, key, value;
    bool operator==(const ProfileLine& other) const
    {
        return section == other.section && key == other.key && value == other.value;
    }
};
std::vector<ProfileLine> ReadProfile(const std::string& path);

struct RegistryValue {
    bool present = false;
    DWORD type = 0;
    std::string data;  // the stored bytes, terminating zero included
};
RegistryValue ReadValue(HKEY root, const std::string& key, const std::string& name);
bool KeyExists(HKEY root, const std::string& key);
void DeleteKeyTree(HKEY root, const std::string& key);
void DeleteValue(HKEY root, const std::string& key, const std::string& name);

// Records folder as the install of product in its Add/Remove Programs entry
// under HKLM, with the SHA-256 of the log there (folder\Uninst.ini), as
// setup records the log it writes: what a finished install leaves.
void RecordInstall(const std::string& product, const std::string& folder);
// The SHA-256 of a file as 64 lower-case hexadecimal digits; "" when it
// cannot be read.
std::string Sha256(const std::string& path);

// The access list of a file or folder as SDDL, read back
// ("(unreadable)" when it cannot be).
std::string AccessList(const std::string& path);

// The all-users Start-menu Programs folder, where setup makes the group.
std::string ProgramsFolder();
// A folder of the shell by its CSIDL number, such as CSIDL_PROFILE.
std::string SpecialFolder(int csidl);
std::string TempFolder();
// The folder above path (which may end with a backslash).
std::string Parent(std::string path);
// An environment variable, or fallback where it is not set.
std::string Environment(const char* name, const char* fallback);
// Names of the "osf" staging files in the temporary folder.
std::vector<std::string> StagingFiles();
// The Windows folder's own temporary folder, with a trailing backslash.
std::string WindowsTempFolder();
// The folders in it with a name of 32 hexadecimal digits, the shape of the
// uninstaller's private folders, as full paths without a trailing
// backslash, sorted.
std::vector<std::string> PrivateFolders();

// Vouches for a log written or edited by hand, as setup vouches for its own:
// records the log's SHA-256 as "UninstallLogSHA256" in the product's
// Add/Remove Programs key under HKLM, made where missing. Through this
// program's view of the registry, which is the programs' own (the tests
// have the bitness of the programs they run).
void VouchForLog(const std::string& product, const std::string& logPath);
// The product's Add/Remove Programs key, below HKLM.
std::string ProductKey(const std::string& product);

// Closes every top-level window of the class and title (posts WM_CLOSE) and
// waits until none is left.
void CloseWindows(const char* className, const char* title);

}  // namespace machine
