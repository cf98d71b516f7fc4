// Upgrades: version 2 of a product over version 1, through the dialog and
// with /S. It goes where version 1 is, replaces what changed, and removes
// what version 1 installed and version 2 does not, with the folders that
// leaves empty; the uninstall then leaves nothing of ours, dot-files and
// the vendor's folder above the install folder included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace {

const DWORD kInstalledElsewhere = 16;  // the README's exit code
const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Upgradebox";
const std::string kVersion1 = fixtures::FromLinuxPath(WRENFIELD_UPGRADEBOX1_SETUP);
const std::string kVersion2 = fixtures::FromLinuxPath(WRENFIELD_UPGRADEBOX2_SETUP);

std::string ProgramFiles()
{
    char folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                 RRF_RT_REG_SZ, NULL, folder, &size);
    return folder;
}

DWORD RunSetup(const std::string& setup, const std::string& arguments)
{
    driver::Process process = driver::Start(setup, arguments);
    return driver::WaitExit(process);
}

std::string EntryValue(const char* name)
{
    std::string data = machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, name).data;
    return data.empty() ? data : data.substr(0, data.size() - 1);
}

// The installed names that the log's "Files" section lists.
std::vector<std::string> LoggedFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const machine::ProfileLine& line : machine::ReadProfile(folder + "\\Uninst.ini"))
        if (line.section == "Files" && !line.key.empty())
            names.push_back(line.value);
    return names;
}

// Runs the quiet uninstall that the entry names, and waits until the
// folder and then the entry are gone: the second phase removes them after
// the first has ended.
void UninstallQuietly(const std::string& folder)
{
    std::string command = EntryValue("QuietUninstallString");
    ASSERT_FALSE(command.empty()) << "no quiet uninstall recorded";
    driver::Process process = driver::StartCommandLine(command);
    EXPECT_EQ(0u, driver::WaitExit(process)) << command;
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(folder); })) << folder << " stays";
    EXPECT_TRUE(fixtures::WaitUntil([] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey); }))
        << "the entry stays";
}

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    void CleanUp()
    {
        for (const std::string& folder : {kVendor + "\\Upgradebox", kVendor, std::string("C:\\UpgradeOne"),
                                          std::string("C:\\UpgradeTwo"), ProgramFiles() + "\\Upgradebox"})
            fixtures::RemoveTree(folder);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Upgradebox");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Upgradebox");
    }

    const std::string kVendor = ProgramFiles() + "\\Quillmere";
};

// What version 2 leaves in folder, version 1 having been there.
void ExpectVersionTwo(const std::string& folder)
{
    EXPECT_EQ("Upgradebox version 2\r\n", fixtures::ReadFileText(folder + "\\main.txt"));
    for (const char* name : {"keep.txt", "new.txt", "data\\.keep", "Uninst.exe", "Uninst.ini"})
        EXPECT_TRUE(Exists(folder + "\\" + name)) << name;
    for (const char* name : {"old.txt", "data\\shared.txt", "gone\\deep\\stale.txt", "gone\\deep", "gone"})
        EXPECT_FALSE(Exists(folder + "\\" + name)) << name << " of version 1 stays";
    EXPECT_EQ((std::vector<std::string>{"main.txt", "keep.txt", "data\\.keep", "new.txt"}), LoggedFiles(folder));
    EXPECT_EQ(folder, EntryValue("InstallLocation"));
    EXPECT_EQ("2.0", EntryValue("DisplayVersion"));
}

TEST_F(Upgrade, UnattendedGoesWhereTheProductIsAndTheUninstallLeavesNothingOfOurs)
{
    // The proposal: the vendor's folder and the product's below it, both made.
    const std::string folder = kVendor + "\\Upgradebox";
    ASSERT_EQ(0u, RunSetup(kVersion1, "/S"));
    EXPECT_EQ((std::vector<std::string>{"main.txt", "keep.txt", "data\\.keep", "old.txt", "data\\shared.txt",
                                        "gone\\deep\\stale.txt"}),
              LoggedFiles(folder));
    // A file that the product made for itself is not setup's to remove.
    fixtures::WriteFileText(folder + "\\settings.cfg", "the user's");

    // As an upgrade cut off between two of the folders it empties leaves it:
    // the file and the inner folder gone, the outer one still there.
    ASSERT_TRUE(DeleteFileA((folder + "\\gone\\deep\\stale.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryA((folder + "\\gone\\deep").c_str()));

    // No /D=: where version 1 is, not the default folder.
    ASSERT_EQ(0u, RunSetup(kVersion2, "/S"));
    ExpectVersionTwo(folder);
    EXPECT_EQ("the user's", fixtures::ReadFileText(folder + "\\settings.cfg"));

    // The uninstall takes the dot-file too, and the vendor's folder that
    // held nothing else; never Program Files.
    UninstallQuietly(folder);
    EXPECT_FALSE(Exists(kVendor));
    EXPECT_TRUE(fixtures::IsFolder(ProgramFiles()));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
}

// The registry rows that the log names for the uninstaller, "<root> <key> <value>".
std::vector<std::string> LoggedRegistryRows(const std::string& folder)
{
    std::vector<std::string> rows;
    for (const machine::ProfileLine& line : machine::ReadProfile(folder + "\\Uninst.ini")) {
        if (line.section != "Registry.del")
            continue;
        if (line.key.rfind("Key", 0) == 0)
            rows.push_back(line.value);
        else if (!rows.empty())
            rows.back() += " " + line.value;
    }
    return rows;
}

// Version 1 names a key that its product makes; version 2 no longer names
// it, but the key stands: the log goes on naming it, once, however often
// setup runs again, and the uninstall removes it.
TEST_F(Upgrade, ARegistryKeyThatVersionTwoNoLongerNamesGoesWithTheUninstall)
{
    const std::string folder = kVendor + "\\Upgradebox";
    const std::string entry = "HKLM Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Upgradebox";
    ASSERT_EQ(0u, RunSetup(kVersion1, "/S"));
    EXPECT_EQ((std::vector<std::string>{entry, "HKCU Software\\Upgradebox"}), LoggedRegistryRows(folder));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Upgradebox\\Settings", 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &key, NULL));
    RegCloseKey(key);
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE("version 2, run " + std::to_string(run));
        ASSERT_EQ(0u, RunSetup(kVersion2, "/S"));
        EXPECT_EQ((std::vector<std::string>{entry, "HKCU Software\\Upgradebox"}), LoggedRegistryRows(folder));
    }
    UninstallQuietly(folder);
    EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Upgradebox"));
}

// A file that version 2 installs unchanged stays as it stands, so a program
// that holds it open (sharing reading alone, as one reads its data) does
// not stop the upgrade. One that changed, though as long as before, is
// compared and found different: held so, it cannot be replaced, and says so.
TEST_F(Upgrade, AFileInstalledUnchangedStaysAsItStandsAChangedOneIsReplaced)
{
    const std::string folder = kVendor + "\\Upgradebox";
    struct Case {
        const char* held;
        DWORD exitCode;
        const char* keepText;  // data\.keep's
    } cases[] = {
        {"keep.txt", 0, "cache mark 2\r\n"},
        {"data\\.keep", 6, "cache marker\r\n"},  // the README's exit code: files failed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        CleanUp();
        ASSERT_EQ(0u, RunSetup(kVersion1, "/S"));
        HANDLE held = CreateFileA((folder + "\\" + c.held).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                  OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        DWORD code = RunSetup(kVersion2, "/S");
        CloseHandle(held);
        EXPECT_EQ(c.exitCode, code);
        EXPECT_EQ("Upgradebox version 2\r\n", fixtures::ReadFileText(folder + "\\main.txt"));
        EXPECT_EQ("kept as it is\r\n", fixtures::ReadFileText(folder + "\\keep.txt"));
        EXPECT_EQ(c.keepText, fixtures::ReadFileText(folder + "\\data\\.keep"));
    }
}

TEST_F(Upgrade, TheDialogProposesTheInstalledFolderAndRefusesAnother)
{
    ASSERT_EQ(0u, RunSetup(kVersion1, "/S /D=C:\\UpgradeOne"));
    // With /S, another folder is an exit code, and nothing is made there.
    EXPECT_EQ(kInstalledElsewhere, RunSetup(kVersion2, "/S /D=C:\\UpgradeTwo"));
    EXPECT_FALSE(Exists("C:\\UpgradeTwo"));
    EXPECT_EQ("Upgradebox version 1\r\n", fixtures::ReadFileText("C:\\UpgradeOne\\main.txt"));

    driver::Process process = driver::Start(kVersion2);
    HWND dialog = driver::WaitForWindow("Setup", "Upgradebox Setup", process.id);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("C:\\UpgradeOne", driver::ItemText(dialog, 1007));

    HWND box = driver::OkWithFolder(dialog, "C:\\UpgradeTwo", "Upgradebox Setup", process.id);
    ASSERT_NE(nullptr, box) << "another folder was not refused";
    EXPECT_EQ("Upgradebox is installed in C:\\UpgradeOne. Please install it there, or uninstall it first.",
              driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    ASSERT_TRUE(driver::WaitGone(box));
    EXPECT_FALSE(Exists("C:\\UpgradeTwo"));

    // The proposal, with a trailing backslash typed: the same folder.
    driver::SetItemText(dialog, 1007, "C:\\UpgradeOne\\");
    driver::Command(dialog, IDOK);
    EXPECT_EQ(0u, driver::WaitExit(process));
    ExpectVersionTwo("C:\\UpgradeOne");
}

TEST_F(Upgrade, TheVendorsFolderGoesOnlyWhenNothingElseIsInIt)
{
    const std::string folder = kVendor + "\\Upgradebox";
    for (bool other : {true, false}) {
        ASSERT_EQ(0u, RunSetup(kVersion1, "/S /D=" + folder)) << other;
        if (other)
            fixtures::WriteFileText(kVendor + "\\Other.txt", "another product of the vendor");
        UninstallQuietly(folder);
        EXPECT_EQ(other, Exists(kVendor)) << (other ? "removed with another product's file" : "left empty");
        DeleteFileA((kVendor + "\\Other.txt").c_str());
    }
}

// An upgrade killed anywhere leaves an install that the next run of
// version 2 completes, with nothing of version 1 left, and that the
// uninstall then removes whole: the earlier log stands until the files it
// names and version 2 does not are gone.
TEST_F(Upgrade, KilledAtRandomMomentsTheNextRunFinishesIt)
{
    const std::string folder = kVendor + "\\Upgradebox";
    ASSERT_EQ(0u, RunSetup(kVersion1, "/S /D=" + folder));
    DWORD start = GetTickCount();
    ASSERT_EQ(0u, RunSetup(kVersion2, "/S"));
    const DWORD upgradeTime = GetTickCount() - start + 1;
    UninstallQuietly(folder);

    std::mt19937 random(20261213);
    for (int kill = 0; kill < 5; kill++) {
        ASSERT_EQ(0u, RunSetup(kVersion1, "/S /D=" + folder)) << kill;
        DWORD at = random() % upgradeTime;
        const std::string row = "killed after " + std::to_string(at) + " ms";
        driver::Process process = driver::Start(kVersion2, "/S");
        ASSERT_NE(nullptr, process.handle) << row;
        Sleep(at);
        driver::Kill(process);

        EXPECT_EQ(0u, RunSetup(kVersion2, "/S")) << row << ": version 2 run again";
        {
            SCOPED_TRACE(row);
            ExpectVersionTwo(folder);
            UninstallQuietly(folder);
        }
        EXPECT_FALSE(Exists(kVendor)) << row;
    }
}

// The earlier log names what setup deletes, and the registry rows that the
// new log keeps naming: only a log that the product's entry (under HKLM)
// vouches for is read. Rows added to it by hand, or by anyone who got hold
// of it, remove nothing and pass into the new log nothing, nor do its own
// rows then.
TEST_F(Upgrade, AnEarlierLogThatItsEntryDoesNotVouchForRemovesNothing)
{
    const std::string folder = "C:\\UpgradeOne";
    const std::string log = folder + "\\Uninst.ini";
    ASSERT_EQ(0u, RunSetup(kVersion1, "/S /D=" + folder));
    fixtures::WriteFileText(folder + "\\victim.txt", "not the product's");
    ASSERT_TRUE(WritePrivateProfileStringA("Files", "99", "victim.txt", log.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Registry.del", "Key3", "HKLM", log.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Registry.del", "SubKey3", "Software\\Wrenfield Victim", log.c_str()));

    ASSERT_EQ(0u, RunSetup(kVersion2, "/S"));
    EXPECT_EQ("not the product's", fixtures::ReadFileText(folder + "\\victim.txt"));
    EXPECT_TRUE(Exists(folder + "\\old.txt"));
    EXPECT_EQ("Upgradebox version 2\r\n", fixtures::ReadFileText(folder + "\\main.txt"));
    EXPECT_EQ((std::vector<std::string>{"HKLM Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Upgradebox"}),
              LoggedRegistryRows(folder));
}

}  // namespace
