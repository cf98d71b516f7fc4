// Which registry rows name the product's own keys and values
// (package/registry_ownership.cpp, compiled here as it is into setup and
// the uninstaller). The rows the red team found an uninstall removing, and
// the places a product may name.
#include <gtest/gtest.h>

#include "registry_guard.h"
#include "registry_ownership.h"

namespace {

const ProductNames kNames{"Fernwickhold", "Fernwick Works", "bin\\Fernwickhold.exe"};

struct Row {
    int root;
    const char* key;
    const char* value;
    bool own;
};

const Row kRows[] = {
    // 0: the product's own keys, whole or a value, in any spelling the registry reads alike
    {RootCurrentUser, "Software\\Fernwickhold", "", true},
    {RootLocalMachine, "SOFTWARE\\fernwickhold\\Settings\\Deep", "", true},
    {RootLocalMachine, "Software\\Wow6432Node\\Fernwickhold", "", true},
    {RootCurrentUser, "\\Software\\\\Fernwickhold\\", "Window", true},
    {RootCurrentUser, "Software\\Fernwick Works\\Fernwickhold", "", true},
    // 5: the vendor's key and its other products are not this product's
    {RootCurrentUser, "Software\\Fernwick Works", "", false},
    {RootCurrentUser, "Software\\Fernwick Works\\Othermark", "", false},
    {RootCurrentUser, "Software\\Fernwickholder", "", false},
    {RootCurrentUser, "Software\\Fernwickhol", "", false},
    {RootCurrentUser, "Software", "", false},
    // 10: Run and RunOnce: a value named as the product or its main file
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Fernwickhold", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "fernwickhold.exe", true},
    {RootLocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Fernwickhold", true},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "", false},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "OneDrive", false},
    // 15
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Fernwickhold", "", false},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", "Fernwickhold", false},
    // classes of the product's own: "<name>.<something>"
    {RootLocalMachine, "Software\\Classes\\Fernwickhold.Document", "", true},
    {RootCurrentUser, "Software\\Classes\\Fernwickhold.Document\\shell\\open", "", true},
    {RootClassesRoot, "Fernwickhold.Map.2", "", true},
    // 20
    {RootClassesRoot, "Fernwickhold.", "", false},
    {RootClassesRoot, "Fernwickhold", "", false},
    {RootClassesRoot, ".tmk", "", false},
    {RootLocalMachine, "Software\\Classes\\.tmk", "", false},
    {RootClassesRoot, "Word.Document.12", "", false},
    // 25: the shell's own keys
    {RootClassesRoot, "*\\shellex\\ContextMenuHandlers", "", false},
    {RootClassesRoot, "CLSID\\{00021401-0000-0000-C000-000000000046}", "", false},
    {RootClassesRoot, "exefile\\shell", "", false},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "", false},
    {RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs", false},
    // 30: Add/Remove Programs: the product's key, never another's or the list
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold", "", true},
    {RootLocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold", "", true},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad", "", false},
    {RootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "", false},
    // SYSTEM: services, the event log and the environment are never a removal row
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application", "", false},
    // 35
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Fernwickhold", "", false},
    {RootLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path", false},
    {RootCurrentUser, "Environment", "Path", false},
    {RootLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell", false},
    // other roots: HKU is other users', the rest Windows'
    {RootUsers, ".DEFAULT\\Software\\Fernwickhold", "", false},
    // 40
    {RootCurrentConfig, "Software\\Fernwickhold", "", false},
    {RootPerformanceData, "Software\\Fernwickhold", "", false},
    {RootDynData, "Software\\Fernwickhold", "", false},
    // letters beyond ASCII are compared exactly: a lookalike names another key
    {RootCurrentUser, "Software\\Fernw\xEF" "ckhold", "", false},
    {RootCurrentUser, "Software\\Policies\\Fernwickhold", "", false},
};

TEST(IsProductsOwnRow, AllowsOnlyPlacesNamedAfterTheProduct)
{
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
        const Row& row = kRows[i];
        EXPECT_EQ(row.own, IsProductsOwnRow(row.root, row.key, row.value, kNames))
            << "row " << i << ": root " << row.root << ", key \"" << row.key << "\", value \"" << row.value << "\"";
    }
}

// A product named as a key that Windows keeps in Software would own that key;
// and without a name nothing is anybody's.
TEST(IsProductsOwnRow, NamesOfWindowsKeysAndEmptyNamesOwnNothing)
{
    const struct {
        ProductNames names;
        int root;
        const char* key;
        const char* value;
    } rows[] = {
        {{"Microsoft", "", ""}, RootLocalMachine, "Software\\Microsoft", ""},
        {{"Classes", "", ""}, RootCurrentUser, "Software\\Classes\\.txt", ""},
        {{"Windows", "Microsoft", ""}, RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", ""},
        {{"Policies", "", ""}, RootLocalMachine, "Software\\Policies", ""},
        {{"", "", ""}, RootCurrentUser, "Software\\", ""},
        {{nullptr, nullptr, nullptr}, RootCurrentUser, "Software\\Fernwickhold", ""},
        {{"Fernwickhold", nullptr, nullptr}, RootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", ""},
    };
    int n = 0;
    for (const auto& row : rows) {
        EXPECT_FALSE(IsProductsOwnRow(row.root, row.key, row.value, row.names)) << "row " << n;
        n++;
    }
}

}  // namespace
