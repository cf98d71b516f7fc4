// The registry guard that the uninstaller and the manifest tool share
// (package/registry_guard.cpp, compiled here as it is into the uninstaller):
// which keys may be removed with all their sub-keys.
#include <gtest/gtest.h>

#include "registry_guard.h"

namespace {

struct Row {
    int root;
    const char* key;
    bool shared;
};

const Row kRows[] = {
    // 0: roots and their top keys
    {RootLocalMachine, "", true},
    {RootCurrentUser, "Software", true},
    {RootLocalMachine, "SYSTEM", true},
    {RootUsers, "", true},
    {RootUsers, ".DEFAULT", true},
    // 5
    {RootClassesRoot, "", true},
    {RootPerformanceData, "Global", true},
    {RootDynData, "PerfStats", true},
    {RootCurrentUser, "Software\\Fernwickhold", false},
    {RootLocalMachine, "Software\\Fernwickhold\\Settings", false},
    // 10: spellings that the registry reads as the same key
    {RootCurrentUser, "software\\MICROSOFT", true},
    {RootCurrentUser, "Software\\\\Microsoft", true},
    {RootCurrentUser, "\\Software", true},
    {RootCurrentUser, "Software\\", true},
    {RootCurrentUser, "\\\\Software\\\\\\Fernwickhold\\\\", false},
    // 15: Software\Microsoft down to CurrentVersion and its children
    {RootLocalMachine, "Software\\Microsoft", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", true},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
    // 20
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", true},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", true},
    // 25
    {RootCurrentUser, "Software\\Microsoft\\Office\\Addins", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold", false},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Fern.exe", false},
    {RootCurrentUser, "Software\\Microsoft\\Office\\Addins\\Fernwickhold.Addin", false},
    // the 32-bit mirror and the policies' copies
    {RootLocalMachine, "Software\\Wow6432Node", true},
    // 30
    {RootLocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", true},
    {RootLocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold", false},
    {RootLocalMachine, "Software\\Wow6432Node\\Fernwickhold", false},
    {RootLocalMachine, "Software\\Policies", true},
    {RootLocalMachine, "Software\\Policies\\Microsoft\\Windows Defender", true},
    // 35
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", true},
    {RootCurrentUser, "Software\\Policies\\Fernwickhold", false},
    // HKU: a user, then that user's HKCU or classes
    {RootUsers, ".DEFAULT\\Software", true},
    {RootUsers, ".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
    {RootUsers, "S-1-5-21-1-2-3-1000\\Software\\Microsoft", true},
    // 40
    {RootUsers, "S-1-5-21-1-2-3-1000\\Software\\Fernwickhold", false},
    {RootUsers, "S-1-5-21-1-2-3-1000_Classes", true},
    {RootUsers, "S-1-5-21-1-2-3-1000_Classes\\.txt", true},
    {RootUsers, "S-1-5-21-1-2-3-1000_Classes\\Fernwickhold.Document", false},
    // classes: file types and the shared keys, but a program's own class
    {RootLocalMachine, "Software\\Classes", true},
    // 45
    {RootCurrentUser, "Software\\Classes\\.txt", true},
    {RootLocalMachine, "SOFTWARE\\Classes\\CLSID", true},
    {RootClassesRoot, ".txt", true},
    {RootClassesRoot, "CLSID", true},
    {RootClassesRoot, "*", true},
    // 50
    {RootClassesRoot, "txtfile", true},
    {RootClassesRoot, "Wow6432Node\\CLSID", true},
    {RootClassesRoot, "Fernwickhold.Document", false},
    {RootClassesRoot, "CLSID\\{6B29FC40-CA47-1067-B31D-00DD010662DA}", false},
    {RootLocalMachine, "Software\\Classes\\Fernwickhold.Document\\shell", false},
    // 55: the default programs' lists
    {RootLocalMachine, "Software\\Clients", true},
    {RootLocalMachine, "Software\\Clients\\StartMenuInternet", true},
    {RootLocalMachine, "Software\\Clients\\StartMenuInternet\\Fernwickhold", false},
    // SYSTEM: only a service's own key
    {RootLocalMachine, "SYSTEM\\CurrentControlSet", true},
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Services", true},
    // 60
    {RootLocalMachine, "System\\ControlSet001\\Services", true},
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", true},
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Fernwickhold", false},
    {RootLocalMachine, "SYSTEM\\ControlSet001\\Services\\Fernwickhold\\Parameters", false},
    {RootCurrentConfig, "Software\\Fernwickhold", true},
    // 65: elsewhere, the first two levels
    {RootCurrentUser, "Environment", true},
    {RootCurrentUser, "Control Panel\\Desktop", true},
    {RootCurrentUser, "AppEvents\\Schemes\\Apps\\Fernwickhold", false},
    // A byte beyond ASCII may fold to a letter: "Pol\xFDcies" is Policies in
    // code page 1254, whose dotless i the registry folds to I.
    {RootLocalMachine, "Software\\Pol\xFD" "cies", true},
    {RootCurrentUser, "Software\\Fernw\xEF" "ckhold", false},
};

TEST(IsSharedKey, RefusesKeysOfWindowsAndOtherProgramsInEverySpelling)
{
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        const Row& row = kRows[i];
        EXPECT_EQ(row.shared, IsSharedKey(row.root, row.key))
            << "row " << i << ": root " << row.root << ", key \"" << row.key << "\"";
    }
}

}  // namespace
