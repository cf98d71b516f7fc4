// What other programs and users can put in the way of the elevated
// programs, performed end to end: another product's Add/Remove Programs
// entry and Start-menu group of the same name, objects named as the
// product's lock, windows of the product's and setup's class and title, and
// a read handle on a product's file. None of it is taken for ours, and none
// of it stops a run for as long as it stands.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

#include <sddl.h>

using fixtures::Exists;
using fixtures::ReadFileText;
using fixtures::WriteFileText;

namespace {

const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tinkerbox";
const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);
const char kCaption[] = "Tinkerbox Setup";

enum : DWORD { kDone = 0, kFilesFailed = 6, kIncomplete = 14, kOtherProduct = 18 };

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

DWORD RunSetup(const std::string& arguments)
{
    return driver::RunWithoutWindows("\"" + kTinkerbox + "\" " + arguments);
}

std::string Text(const char* name)
{
    std::string data = machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, name).data;
    return data.empty() ? data : data.substr(0, data.size() - 1);
}

std::string QuietUninstall()
{
    return Text("QuietUninstallString");
}

void SetText(HKEY key, const char* name, const std::string& text)
{
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

const char* const kFolders[] = {"C:\\OthersProduct", "C:\\OthersTinker"};

class Others : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    std::string Group() const { return machine::ProgramsFolder() + "\\Tinkerbox"; }

    void CleanUp()
    {
        for (const char* folder : kFolders)
            fixtures::RemoveTree(folder);
        fixtures::RemoveTree(Group());
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Tinkerbox");
    }
};

// Another vendor's product of the same name: its entry names its own folder,
// and its group holds its own shortcut. Setup takes neither for an earlier
// install of ours, in either form, and changes nothing.
TEST_F(Others, AnotherProductsEntryOfTheSameNameIsNeverTakenForOurs)
{
    const std::string other = kFolders[0];
    CreateDirectoryA(other.c_str(), NULL);
    WriteFileText(Join(other, "other.exe"), "the other product");
    CreateDirectoryA(Group().c_str(), NULL);
    WriteFileText(Join(Group(), "Other Tinkerbox.lnk"), "the other product's shortcut");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kArpKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    SetText(key, "DisplayName", "Tinkerbox");
    SetText(key, "InstallLocation", other);
    SetText(key, "UninstallString", Join(other, "uninstall.exe"));
    RegCloseKey(key);

    EXPECT_EQ(kOtherProduct, RunSetup("/S"));
    EXPECT_EQ(kOtherProduct, RunSetup("/S /D=" + other));
    EXPECT_EQ(kOtherProduct, RunSetup("/S /D=" + std::string(kFolders[1])));

    driver::Process setup = driver::Start(kTinkerbox);
    HWND dialog = driver::WaitForWindow("Setup", kCaption, setup.id);
    ASSERT_NE(nullptr, dialog);
    EXPECT_NE(other, driver::ItemText(dialog, 1007)) << "the other product's folder was proposed";
    HWND box = driver::OkWithFolder(dialog, kFolders[1], kCaption, setup.id);
    ASSERT_NE(nullptr, box) << "no word of the other program";
    EXPECT_EQ("Another program named Tinkerbox is installed on this computer. Setup cannot install Tinkerbox "
              "beside it: please uninstall the other program first.",
              driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    EXPECT_EQ(kOtherProduct, driver::WaitExit(setup));

    EXPECT_EQ("the other product", ReadFileText(Join(other, "other.exe")));
    EXPECT_FALSE(Exists(Join(other, "tinker.txt")));
    EXPECT_FALSE(Exists(kFolders[1]));
    EXPECT_EQ("the other product's shortcut", ReadFileText(Join(Group(), "Other Tinkerbox.lnk")));
    EXPECT_FALSE(Exists(Join(Group(), "Tinker Notes.lnk")));
    EXPECT_EQ(other, Text("InstallLocation"));
    EXPECT_EQ(Join(other, "uninstall.exe"), Text("UninstallString"));
    EXPECT_FALSE(machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallLogSHA256").present);
}

// A group of the product's name may hold another program's shortcuts: the
// uninstall removes the ones that its log names, and the folder only once
// it is empty.
TEST_F(Others, TheUninstallRemovesOnlyItsOwnShortcutsFromTheGroup)
{
    const std::string dir = kFolders[1];
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    ASSERT_TRUE(Exists(Join(Group(), "Tinker Notes.lnk")));
    WriteFileText(Join(Group(), "Other Tinkerbox.lnk"), "another program's shortcut");
    EXPECT_EQ(kDone, driver::RunWithoutWindows(QuietUninstall()));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); }));
    EXPECT_FALSE(Exists(Join(Group(), "Tinker Notes.lnk")));
    EXPECT_FALSE(Exists(Join(Group(), "Uninstall Tinkerbox.lnk")));
    EXPECT_EQ("another program's shortcut", ReadFileText(Join(Group(), "Other Tinkerbox.lnk")));

    // Alone, the group goes with the uninstall.
    DeleteFileA(Join(Group(), "Other Tinkerbox.lnk").c_str());
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    EXPECT_EQ(kDone, driver::RunWithoutWindows(QuietUninstall()));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); }));
    EXPECT_FALSE(Exists(Group()));
}

// A shortcut that the earlier version made and this one does not goes with
// the upgrade; another program's in the group stays.
TEST_F(Others, AnUpgradeRemovesOnlyTheEarlierVersionsDroppedShortcuts)
{
    const std::string dir = kFolders[1];
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    const std::string log = Join(dir, "Uninst.ini");
    const std::string dropped = Join(Group(), "Old Notes.lnk");
    WriteFileText(dropped, "the earlier version's shortcut");
    WriteFileText(Join(Group(), "Other Tinkerbox.lnk"), "another program's shortcut");
    WritePrivateProfileStringA("Shortcuts", "Link3", dropped.c_str(), log.c_str());
    machine::VouchForLog("Tinkerbox", log);

    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    EXPECT_FALSE(Exists(dropped));
    EXPECT_TRUE(Exists(Join(Group(), "Tinker Notes.lnk")));
    EXPECT_TRUE(Exists(Join(Group(), "Uninstall Tinkerbox.lnk")));
    EXPECT_EQ("another program's shortcut", ReadFileText(Join(Group(), "Other Tinkerbox.lnk")));
}

// Any user can make a mutex or an event in "Global\" under the name the lock
// once had, with an access list that grants nobody: no run waits for it.
TEST_F(Others, ObjectsNamedAsTheLockStopNoRun)
{
    const std::string dir = kFolders[1];
    SECURITY_ATTRIBUTES nobody = {sizeof nobody, NULL, FALSE};
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P", SDDL_REVISION_1,
                                                                     &nobody.lpSecurityDescriptor, NULL));
    const struct {
        const char* what;
        HANDLE (*make)(SECURITY_ATTRIBUTES*);
    } squats[] = {
        {"a mutex held", [](SECURITY_ATTRIBUTES*) { return CreateMutexA(NULL, TRUE, "Global\\Tinkerbox Setup"); }},
        {"a mutex that grants nobody",
         [](SECURITY_ATTRIBUTES* a) { return CreateMutexA(a, TRUE, "Global\\Tinkerbox Setup"); }},
        {"an event", [](SECURITY_ATTRIBUTES*) { return CreateEventA(NULL, TRUE, FALSE, "Global\\Tinkerbox Setup"); }},
    };
    int row = 0;
    for (const auto& squat : squats) {
        row++;
        HANDLE held = squat.make(&nobody);
        ASSERT_NE(nullptr, held) << "row " << row << ": " << squat.what;
        EXPECT_EQ(kDone, RunSetup("/S /D=" + dir)) << "row " << row << ": " << squat.what;
        EXPECT_EQ(kDone, driver::RunWithoutWindows(QuietUninstall())) << "row " << row << ": " << squat.what;
        EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); })) << "row " << row;
        CloseHandle(held);
    }
    LocalFree(nobody.lpSecurityDescriptor);
}

LRESULT CALLBACK IdleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden top-level window of a class of this process's own.
HWND MakeWindow(const char* className, const char* title)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = IdleWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowA(className, title, WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

// Windows of setup's class and title and of the product's, and a handle on
// the product's main file that keeps it from being replaced or removed: the
// product is not running, and nothing else is open. What cannot be replaced
// fails as a file; what cannot be removed is named and stays.
TEST_F(Others, AUsersWindowsAndHandleAreNotTheProductRunning)
{
    const std::string dir = kFolders[1];
    HWND setupWindow = MakeWindow("Setup", kCaption);
    HWND productWindow = MakeWindow("Tinkerbox", "Tinkerbox");
    ASSERT_NE(nullptr, setupWindow);
    ASSERT_NE(nullptr, productWindow);
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));

    // Changed, the main file must be replaced; held open, it cannot be.
    const std::string mainFile = Join(dir, "tinker.txt");
    WriteFileText(mainFile, "changed by hand");
    HANDLE handle = CreateFileA(mainFile.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    EXPECT_EQ(kFilesFailed, RunSetup("/S /D=" + dir));
    EXPECT_EQ(kIncomplete, driver::RunWithoutWindows(QuietUninstall()));
    EXPECT_TRUE(Exists(mainFile));
    CloseHandle(handle);

    // Let go, the file goes with the next uninstall.
    EXPECT_EQ(kDone, driver::RunWithoutWindows(QuietUninstall()));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); }));
    DestroyWindow(setupWindow);
    DestroyWindow(productWindow);
}

}  // namespace
