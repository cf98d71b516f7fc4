// The uninstaller, end to end: the sample product installed by the real
// setup program, then removed by the real uninstaller through its message
// boxes, started the ways the system starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

using fixtures::Exists;

namespace {

// The caption of the setup dialog and of every message box the uninstaller shows.
// WaitForMessageBox matches on it, and FindWindows with the standard dialog class "#32770" uses it
// to prove that no box is left open.
const char kCaption[] = "Fernwickhold Setup";
// Its presence under HKLM marks an installed product. The tests read UninstallString and
// UninstallLogSHA256 from it and expect it gone after a full uninstall.
const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold";
// Holds both the product's own Fernwickhold value and the foreign WrenfieldOther value. An
// uninstall must remove the first and leave the second.
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Holds PendingFileRenameOperations, where deletions at restart are registered. Tests that change
// that value wrap it in a SavedRegistryValue.
const char kSessionKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

std::string SampleProgram()
{
    // The product executable from the build tree, with its path converted from the Linux form. It
    // is used only as the body of the decoy.
    return fixtures::FromLinuxPath(WRENFIELD_PRODUCT_BINARY_DIR) + "\\Fernwickhold.exe";
}

// The names matching pattern in folder, as full paths, sorted.
std::vector<std::string> Find(const std::string& folder, const char* pattern)
{
    // folder must already end in a backslash, because the pattern and each found name are appended
    // to it directly. A pattern with no wildcard, such as "Uninst.exe", matches only that one
    // name, and no match gives an empty vector.
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(folder + entry.cFileName);
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    // Sorted so that Added can run std::set_difference on two results.
    std::sort(names.begin(), names.end());
    return names;
}

// The copies of the uninstaller or its log, each in a private folder of the
// Windows folder's temporary folder.
std::vector<std::string> TempCopies(const char* name)
{
    // Each private folder contributes one entry per match, and a folder without a copy contributes
    // nothing.
    std::vector<std::string> names;
    for (const std::string& folder : machine::PrivateFolders())
        for (const std::string& found : Find(folder + "\\", name))
            names.push_back(found);
    // Sorted again, because results joined across several folders are not in order as a whole.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Lower(std::string text)
{
    // Lowercases with the system's rules, so that paths can be found in the registry's rename list
    // whatever their case.
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

// The names in after that are not in before; both must be sorted. For example, before {a, c} and
// after {a, b, c} give {b}. A name that vanished between the two snapshots is never reported.
std::vector<std::string> Added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after)
{
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

// Every test starts from a fresh install in dir_ with a foreign Run value present, and ends with
// both removed.
class Uninstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs first so that leftovers of a test that failed earlier cannot pass for this test's
        // install.
        CleanUp();
        // Another program's Run value, which must survive.
        HKEY key;
        RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
        // The size is 10: the nine characters of "other.exe" plus the terminating null that REG_SZ
        // data carries.
        RegSetValueExA(key, "WrenfieldOther", 0, REG_SZ, (const BYTE*)"other.exe", 10);
        RegCloseKey(key);
        // Runs after the foreign value is written, so that value exists during every install and
        // uninstall.
        Install();
    }
    void TearDown() override
    {
        CleanUp();
        // The foreign value is removed only here, after the product's own cleanup.
        machine::DeleteValue(HKEY_CURRENT_USER, kRunKey, "WrenfieldOther");
    }
    void CleanUp()
    {
        // The product's windows are closed before the tree is removed, because a running program's
        // file cannot be deleted.
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        fixtures::RemoveTree(dir_);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Fernwickhold");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Fernwickhold");
        machine::DeleteValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold");
    }

    // Installs the sample into dir_ and closes the product that setup starts.
    void Install()
    {
        driver::Process setup = driver::Start(fixtures::FromLinuxPath(WRENFIELD_SETUP));
        HWND dialog = driver::WaitForWindow("Setup", kCaption, setup.id);
        ASSERT_NE(nullptr, dialog);
        driver::SetItemText(dialog, 1007, dir_);
        driver::Command(dialog, IDOK);
        // Setup must exit with 0 before the product it starts is looked for.
        ASSERT_EQ(0u, driver::WaitExit(setup));
        ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold"));
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        // These three checks confirm that the install made what the uninstall must later remove,
        // so that a later "removed" check cannot pass without anything having been removed.
        ASSERT_TRUE(Exists(log_));
        ASSERT_TRUE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
        ASSERT_TRUE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold").present);
    }

    // The interactive uninstall: Yes to its question, No to the restart.
    void UninstallAnsweringYesThenNo()
    {
        driver::Process phaseOne = driver::Start(uninstaller_, log_);
        // The wait is limited to phase 1's process id, so that only its own confirmation counts.
        HWND box = driver::WaitForMessageBox(kCaption, phaseOne.id);
        ASSERT_NE(nullptr, box) << "no confirmation";
        driver::Command(box, IDYES);
        EXPECT_EQ(0u, driver::WaitExit(phaseOne));
        // Phase 1 has exited by now, so the restart question comes from another process. The wait
        // therefore takes no id, and OwnerOf names the process whose exit is awaited next.
        box = driver::WaitForMessageBox(kCaption);
        ASSERT_NE(nullptr, box) << "no restart question from phase 2";
        driver::Process phaseTwo = driver::OwnerOf(box);
        driver::Command(box, IDNO);
        EXPECT_EQ(0u, driver::WaitExit(phaseTwo));
    }

    void ExpectNothingRemoved()
    {
        // These checks mirror the five things Install verified or made, so each one shows whether
        // any removal happened.
        EXPECT_TRUE(Exists(dir_ + "\\Fernwickhold.exe"));
        EXPECT_TRUE(Exists(machine::ProgramsFolder() + "\\Fernwickhold\\Fernwickhold.lnk"));
        EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
        EXPECT_TRUE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
        EXPECT_TRUE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold").present);
    }

    // log_ and uninstaller_ are built from dir_; declaring dir_ first makes it initialised before
    // them.
    std::string dir_ = "C:\\Program Files\\Fernwickhold";
    std::string log_ = dir_ + "\\Uninst.ini";
    std::string uninstaller_ = dir_ + "\\Uninst.exe";
};

TEST_F(Uninstallation, RemovesEverythingStartedEitherWay)
{
    // Declared first, so it covers both ways of starting the uninstaller and the restart at the
    // end.
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey,
                                         "PendingFileRenameOperations");
    // A decoy that an unquoted command would start instead.
    const std::string decoy = "C:\\Program.exe";
    // The copy is placed where "C:\Program Files\..." would resolve first if the path went
    // unquoted. Being the real product, the decoy would open a Fernwickhold window if it were ever
    // started.
    ASSERT_TRUE(CopyFileA(SampleProgram().c_str(), decoy.c_str(), FALSE));

    // Read once, while SetUp's install is present. The second way reuses this string after the
    // reinstall.
    machine::RegistryValue arp = machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString");
    struct {
        const char* how;
        std::string commandLine;
    } ways[] = {
        {"the uninstall shortcut", "\"" + uninstaller_ + "\" " + log_},
        {"the Add/Remove Programs command", arp.data.c_str()},
    };
    // Gathers one copied uninstaller per way, to be checked again after the restart.
    std::vector<std::string> made;  // the copies of phase 2
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The first pass finds SetUp's install. The second pass reinstalls because the first pass
        // removed everything.
        if (!Exists(log_))
            Install();
        // Snapshots taken per pass, so that Added isolates this pass's copies from any earlier
        // ones.
        std::vector<std::string> exesBefore = TempCopies("Uninst.exe");
        std::vector<std::string> logsBefore = TempCopies("Uninst.ini");

        driver::Process phaseOne = driver::StartCommandLine(way.commandLine);
        // A null handle means the command line could not start a process at all.
        ASSERT_NE(nullptr, phaseOne.handle);
        HWND box = driver::WaitForMessageBox(kCaption, phaseOne.id);
        ASSERT_NE(nullptr, box) << "no confirmation: the uninstaller did not read the log";
        EXPECT_EQ("Are you sure you want to uninstall Fernwickhold?", driver::MessageBoxText(box));
        driver::Command(box, IDYES);
        EXPECT_EQ(0u, driver::WaitExit(phaseOne));

        box = driver::WaitForMessageBox(kCaption);
        ASSERT_NE(nullptr, box) << "no restart question from phase 2";
        EXPECT_EQ("Fernwickhold setup needs to restart your machine. Would you like to restart now?",
                  driver::MessageBoxText(box));
        driver::Process phaseTwo = driver::OwnerOf(box);
        driver::Command(box, IDNO);
        EXPECT_EQ(0u, driver::WaitExit(phaseTwo));

        // Everything that belongs to the product is gone, while the foreign Run value and the key
        // are judged separately below.
        EXPECT_FALSE(Exists(dir_));
        EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Fernwickhold"));
        EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
        EXPECT_FALSE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold").present);
        EXPECT_TRUE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "WrenfieldOther").present);
        EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
        // No log copy may remain: only the running uninstaller copy has to wait for the restart.
        EXPECT_TRUE(Added(logsBefore, TempCopies("Uninst.ini")).empty()) << "the copied log stays";

        // The copied uninstaller waits for deletion at restart, and its
        // folder after it (recorded again after it, once made).
        std::vector<std::string> copies = Added(exesBefore, TempCopies("Uninst.exe"));
        // Exactly one new copy per pass is required; anything else stops the test before copies[0]
        // is used.
        ASSERT_EQ(1u, copies.size());
        made.push_back(copies[0]);
        // The rename list is lowercased as a whole, so it can be searched with lowercased paths.
        std::string renames =
            Lower(machine::ReadValue(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations").data);
        // The folder is the path up to the last backslash. For example, "...\temp\abc\Uninst.exe"
        // gives "...\temp\abc".
        std::string folder = copies[0].substr(0, copies[0].rfind('\\'));
        // REG_MULTI_SZ pairs: "\\??\\" and the path, then an empty target.
        // The program names itself as Wine spells the Windows folder's "temp".
        size_t copyAt = renames.find(Lower(copies[0]) + '\0');
        // The folder's entry is searched from the end. With the null added, the folder's name
        // cannot match inside the program's own entry, which continues past it.
        size_t folderAt = renames.rfind(Lower(folder) + '\0');
        EXPECT_NE(std::string::npos, copyAt) << copies[0] << " is not registered";
        EXPECT_NE(std::string::npos, folderAt) << folder << " is not registered";
        // Pending operations run in list order, and a folder can only be deleted once it is empty.
        EXPECT_LT(copyAt, folderAt) << "the folder must go after the program in it";
        // Install closed the product, so any Fernwickhold window now can only come from the decoy.
        EXPECT_TRUE(driver::FindWindows("Fernwickhold", "Fernwickhold").empty())
            << "the decoy was started";
    }
    // The decoy is deleted before the restart, so the restart cannot depend on it.
    DeleteFileA(decoy.c_str());

    // A restart of the prefix carries out the pending deletions.
    driver::Process reboot = driver::StartCommandLine("wineboot.exe -r");
    ASSERT_NE(nullptr, reboot.handle);
    driver::WaitExit(reboot, 120000);
    for (const std::string& copy : made) {
        EXPECT_FALSE(Exists(copy)) << copy << " survived the restart";
        EXPECT_FALSE(Exists(copy.substr(0, copy.rfind('\\')))) << copy << ": its folder survived";
    }
}

// The current user's security id as text: HKCU's name under HKU.
std::string UserSid()
{
    // Stays empty when the token or the SID cannot be read; the test that uses it asserts it is
    // not empty.
    std::string sid;
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    // 128 DWORDs give 512 bytes, aligned for TOKEN_USER and its SID. A user whose data is larger
    // makes GetTokenInformation fail, which leaves sid empty.
    DWORD buffer[128] = {};
    DWORD size = 0;
    char* text = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(((TOKEN_USER*)buffer)->User.Sid, &text)) {
        sid = text;
        // ConvertSidToStringSidA allocates the text with LocalAlloc, so it is released with
        // LocalFree after being copied.
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The log is edited by hand and then vouched for, so the digest check passes. The uninstaller's
// own guards must then keep every shared key and folder.
TEST_F(Uninstallation, AHandEditedLogNeverReachesSharedKeysOrFolders)
{
    const std::string sid = UserSid();
    ASSERT_FALSE(sid.empty()) << "no security id for HKU";
    // Keys of Windows and other programs, each holding a value of the test's own.
    const char* kCanary = "WrenfieldCanary";
    const struct {
        HKEY root;
        std::string key;
    } keys[] = {
        {HKEY_CURRENT_USER, "Control Panel"},
        {HKEY_CURRENT_USER, kRunKey},
        {HKEY_USERS, std::string(".DEFAULT\\") + kRunKey},
        {HKEY_CURRENT_USER, "Software\\Classes"},
        {HKEY_CURRENT_USER, "Software\\Classes\\.wrftest"},
        {HKEY_CLASSES_ROOT, ".wrftest"},
    };
    bool existed[sizeof keys / sizeof keys[0]];
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
        // Recorded before the key is created, so cleanup deletes only keys that the test itself
        // made.
        existed[i] = machine::KeyExists(keys[i].root, keys[i].key);
        HKEY key;
        // RegCreateKeyExA opens a key that already exists, so a key of the system simply gains the
        // canary value.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(keys[i].root, keys[i].key.c_str(), 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL))
            << keys[i].key;
        RegSetValueExA(key, kCanary, 0, REG_SZ, (const BYTE*)"1", 2);
        RegCloseKey(key);
    }
    // The rows that name them whole, however spelt, after the three of setup.
    const struct {
        const char* root;
        std::string key;
    } rows[] = {
        {"HKCU", "Control Panel"},
        {"hkcu", "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run"},
        {"HKCU", std::string(kRunKey) + "\\"},
        {"HKU", sid + "\\" + kRunKey},
        {"HKU", std::string(".DEFAULT\\") + kRunKey},
        {"HKCU", "Software\\Classes"},
        {"HKCU", "Software\\Classes\\.wrftest"},
        {"HKCR", ".wrftest"},
    };
    // Starts at 3, so the rows become Key4/SubKey4 through Key11/SubKey11.
    int n = 3;
    for (const auto& row : rows) {
        n++;
        WritePrivateProfileStringA("Registry.del", ("Key" + std::to_string(n)).c_str(), row.root, log_.c_str());
        WritePrivateProfileStringA("Registry.del", ("SubKey" + std::to_string(n)).c_str(), row.key.c_str(),
                                   log_.c_str());
    }
    // And two shared folders after the two of setup, each with a canary file.
    const std::string windows = machine::SpecialFolder(CSIDL_WINDOWS);
    const std::string programData = machine::SpecialFolder(CSIDL_COMMON_APPDATA);
    const std::string canaries[] = {windows + "\\wrf-canary.txt", programData + "\\wrf-canary.txt"};
    for (const std::string& canary : canaries)
        fixtures::WriteFileText(canary, "c");
    // The "\\.\" device prefix is put in front of the Windows folder. Nuke is "no" for both
    // folders.
    WritePrivateProfileStringA("Folders.del", "Path3", ("\\\\.\\" + windows).c_str(), log_.c_str());
    WritePrivateProfileStringA("Folders.del", "Nuke3", "no", log_.c_str());
    WritePrivateProfileStringA("Folders.del", "Path4", programData.c_str(), log_.c_str());
    WritePrivateProfileStringA("Folders.del", "Nuke4", "no", log_.c_str());
    // As though setup had written it: the guards stand behind the digest.
    machine::VouchForLog("Fernwickhold", log_);

    // Same flow as a normal uninstall: if the guards hold, the product still goes away entirely.
    UninstallAnsweringYesThenNo();

    // The product's own keys and folder went; everything shared stayed.
    EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
    EXPECT_FALSE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold").present);
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
    EXPECT_FALSE(Exists(dir_));
    // Shared keys are checked through their canaries: each of the six must still hold its value.
    EXPECT_TRUE(machine::ReadValue(HKEY_CURRENT_USER, kRunKey, "WrenfieldOther").present);
    for (const auto& key : keys)
        EXPECT_TRUE(machine::ReadValue(key.root, key.key, kCanary).present) << key.key;
    // Deepest first: a key the test made may hold another.
    for (size_t i = sizeof keys / sizeof keys[0]; i-- > 0;) {
        machine::DeleteValue(keys[i].root, keys[i].key, kCanary);
        // Keys that existed before keep their place and only lose the canary. Keys the test made
        // are removed whole.
        if (!existed[i])
            machine::DeleteKeyTree(keys[i].root, keys[i].key);
    }
    for (const std::string& canary : canaries) {
        EXPECT_TRUE(Exists(canary)) << canary;
        DeleteFileA(canary.c_str());
    }
}

// Rows that a vendor's mistaken manifest once put into a log, which an older
// setup vouched for: keys of Windows, the shell and other programs, whole,
// and a value that Windows owns. The uninstall removes only what is the
// product's own.
TEST_F(Uninstallation, AVouchedLogRemovesNothingThatIsNotTheProducts)
{
    const char* kCanary = "WrenfieldCanary";
    const char kEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    // Each row carries the root's name as written into the log, the handle used to create the key,
    // and the subkey path.
    const struct {
        const char* root;
        HKEY key;
        std::string name;
    } keys[] = {
        {"HKLM", HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application"},
        {"HKLM", HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\WrenfieldCanary"},
        {"HKCR", HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers"},
        {"HKCR", HKEY_CLASSES_ROOT, "CLSID\\{00021401-0000-0000-C000-000000000046}"},
        {"HKCR", HKEY_CLASSES_ROOT, "exefile\\shell"},
        {"HKCR", HKEY_CLASSES_ROOT, "Word.Document.12"},
        {"HKLM", HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad"},
        {"HKCU", HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    };
    bool existed[sizeof keys / sizeof keys[0]];
    // Starts at 3, so the eight keys become Key4 through Key11 and the Path row becomes Key12 with
    // Value12.
    int n = 3;
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; i++) {
        // As in the test above, this record limits cleanup to keys the test created.
        existed[i] = machine::KeyExists(keys[i].key, keys[i].name);
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(keys[i].key, keys[i].name.c_str(), 0, NULL, 0, KEY_ALL_ACCESS,
                                                 NULL, &key, NULL))
            << keys[i].name;
        RegSetValueExA(key, kCanary, 0, REG_SZ, (const BYTE*)"1", 2);
        RegCloseKey(key);
        n++;
        WritePrivateProfileStringA("Registry.del", ("Key" + std::to_string(n)).c_str(), keys[i].root, log_.c_str());
        WritePrivateProfileStringA("Registry.del", ("SubKey" + std::to_string(n)).c_str(), keys[i].name.c_str(),
                                   log_.c_str());
    }
    // The value is read before the log names it; its type and data are compared after the
    // uninstall.
    const machine::RegistryValue path = machine::ReadValue(HKEY_LOCAL_MACHINE, kEnvironment, "Path");
    ASSERT_TRUE(path.present) << "the machine's PATH";
    // Put back, should the uninstall remove it.
    fixtures::SavedRegistryValue savedPath(HKEY_LOCAL_MACHINE, kEnvironment, "Path");
    n++;
    WritePrivateProfileStringA("Registry.del", ("Key" + std::to_string(n)).c_str(), "HKLM", log_.c_str());
    WritePrivateProfileStringA("Registry.del", ("SubKey" + std::to_string(n)).c_str(), kEnvironment, log_.c_str());
    WritePrivateProfileStringA("Registry.del", ("Value" + std::to_string(n)).c_str(), "Path", log_.c_str());
    // Called after the last write to the log, so the record covers every added row.
    machine::VouchForLog("Fernwickhold", log_);

    UninstallAnsweringYesThenNo();

    EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
    EXPECT_FALSE(Exists(dir_));
    for (const auto& key : keys)
        EXPECT_TRUE(machine::ReadValue(key.key, key.name, kCanary).present) << key.name;
    const machine::RegistryValue after = machine::ReadValue(HKEY_LOCAL_MACHINE, kEnvironment, "Path");
    // The value must still be present with unchanged type and data, not merely exist.
    EXPECT_TRUE(after.present && after.type == path.type && after.data == path.data) << "the machine's PATH changed";
    for (size_t i = sizeof keys / sizeof keys[0]; i-- > 0;) {
        machine::DeleteValue(keys[i].key, keys[i].name, kCanary);
        if (!existed[i])
            machine::DeleteKeyTree(keys[i].key, keys[i].name);
    }
}

TEST_F(Uninstallation, WaitsForTheRunningProductAndCancelChangesNothing)
{
    // The product is left running, so the uninstaller has to wait for it.
    driver::Process product = driver::Start(dir_ + "\\Fernwickhold.exe");
    ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold", product.id));
    driver::Process uninstaller = driver::Start(uninstaller_, log_);
    HWND box = driver::WaitForMessageBox(kCaption, uninstaller.id);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("You must close the currently running version of Fernwickhold to continue with "
              "setup.\nPress OK after you have closed it, or Cancel to quit setup.",
              driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    // Waiting for the first box to go ensures that the next box found is a new one, not the same
    // box still closing.
    ASSERT_TRUE(driver::WaitGone(box));
    box = driver::WaitForMessageBox(kCaption, uninstaller.id);
    ASSERT_NE(nullptr, box);
    EXPECT_NE(std::string::npos, driver::MessageBoxText(box).find("You must close"))
        << "the product still runs: the wait must come again";
    driver::Command(box, IDCANCEL);
    EXPECT_EQ(1602u, driver::WaitExit(uninstaller));
    // The test closes the product itself only after the uninstaller has exited.
    machine::CloseWindows("Fernwickhold", "Fernwickhold");
    driver::WaitExit(product);
    ExpectNothingRemoved();
}

TEST_F(Uninstallation, NoToTheConfirmationChangesNothing)
{
    // Both snapshots are taken before phase 1 starts, so anything it copies and fails to clear up
    // after No shows up as a difference.
    std::vector<std::string> exesBefore = TempCopies("Uninst.exe");
    std::vector<std::string> foldersBefore = machine::PrivateFolders();
    driver::Process uninstaller = driver::Start(uninstaller_, log_);
    HWND box = driver::WaitForMessageBox(kCaption, uninstaller.id);
    ASSERT_NE(nullptr, box);
    driver::Command(box, IDNO);
    EXPECT_EQ(1602u, driver::WaitExit(uninstaller));
    ExpectNothingRemoved();
    EXPECT_EQ(exesBefore, TempCopies("Uninst.exe"));
    EXPECT_EQ(foldersBefore, machine::PrivateFolders()) << "phase 1 left its copies";
}

TEST_F(Uninstallation, EndsSilentlyWithoutALogItCanRead)
{
    std::vector<std::string> foldersBefore = machine::PrivateFolders();
    // Three argument forms: no log at all, a quoted log, and the log behind the "/X:" switch that
    // phase 2 is started with. Each must end with exit code 9 and no dialog.
    const std::string arguments[] = {"", "\"" + log_ + "\"", "/X:" + log_};
    for (const std::string& args : arguments) {
        driver::Process uninstaller = driver::Start(uninstaller_, args);
        EXPECT_EQ(9u, driver::WaitExit(uninstaller)) << "arguments: " << args;
        // "#32770" is the window class of standard dialogs, message boxes included.
        EXPECT_TRUE(driver::FindWindows("#32770", kCaption).empty()) << "arguments: " << args;
    }
    ExpectNothingRemoved();
    EXPECT_EQ(foldersBefore, machine::PrivateFolders()) << "phase 1 left its copies";
}

// The text phase 1 or phase 2 shows interactively when the log does not match the digest setup
// recorded.
const char kNotVouched[] = "The uninstall log does not match the record that setup left. Nothing was removed.";

// A canary folder that the guard would let go, and a service's own key.
const char kCanaryFolder[] = "C:\\wrf-canary-folder";
const char kCanaryService[] = "SYSTEM\\CurrentControlSet\\Services\\WrenfieldCanary";
const char kCanaryFile[] = "C:\\windows\\wrf-canary.exe";

// Keys of Windows and of another product, and a value of Windows'.
const struct {
    HKEY root;
    const char* key;
    // An empty value stands for the key itself; otherwise the named value is what must survive.
    const char* value;  // "" for the key itself
} kSystemKeys[] = {
    {HKEY_CLASSES_ROOT, "CLSID\\{00021401-0000-0000-C000-000000000046}", ""},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Eventlog", ""},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip", ""},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\WrenfieldOther", ""},
};

// Documents, the Public Downloads, ProgramData's Crypto, Favorites: each
// holds a file of the test's.
std::vector<std::string> SharedFolders()
{
    // Computed again on each call. Downloads is derived from the parent of the common Documents
    // folder.
    return {machine::SpecialFolder(CSIDL_PERSONAL),
            machine::Parent(machine::SpecialFolder(CSIDL_COMMON_DOCUMENTS)) + "\\Downloads",
            machine::SpecialFolder(CSIDL_COMMON_APPDATA) + "\\Microsoft\\Crypto",
            machine::SpecialFolder(CSIDL_FAVORITES)};
}

// Adds canaries on top of the installed product. privateBefore_ is filled when the fixture is
// built, before SetUp runs, so TearDown removes every private folder made during the test.
class AttackedUninstallation : public Uninstallation {
protected:
    void SetUp() override
    {
        Uninstallation::SetUp();
        CreateDirectoryA(kCanaryFolder, NULL);
        fixtures::WriteFileText(std::string(kCanaryFolder) + "\\canary.txt", "c");
        HKEY key;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCanaryService, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
        RegSetValueExA(key, "Start", 0, REG_SZ, (const BYTE*)"3", 2);
        RegCloseKey(key);
        fixtures::WriteFileText(kCanaryFile, "c");
        // Each key and value there, so that its absence shows.
        for (const auto& k : kSystemKeys) {
            // A key or value that already exists is left alone and not recorded in made_, so
            // TearDown deletes only what this loop created.
            if (machine::KeyExists(k.root, k.key) && (!*k.value || machine::ReadValue(k.root, k.key, k.value).present))
                continue;
            RegCreateKeyExA(k.root, k.key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
            // For a value row, the value itself is written; for a key row, a canary value is
            // written into the new key.
            RegSetValueExA(key, *k.value ? k.value : "WrenfieldCanary", 0, REG_SZ, (const BYTE*)"c", 2);
            RegCloseKey(key);
            made_.push_back(k.key);
        }
        for (const std::string& folder : SharedFolders()) {
            CreateDirectoryA(folder.c_str(), NULL);
            fixtures::WriteFileText(folder + "\\wrf-canary.txt", "c");
        }
    }
    void TearDown() override
    {
        // The canaries go first, then the private folders, and the base fixture's cleanup runs
        // last.
        fixtures::RemoveTree(kCanaryFolder);
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kCanaryService);
        DeleteFileA(kCanaryFile);
        for (const auto& k : kSystemKeys)
            if (std::find(made_.begin(), made_.end(), k.key) != made_.end())
                machine::DeleteKeyTree(k.root, k.key);
        for (const std::string& folder : SharedFolders())
            DeleteFileA((folder + "\\wrf-canary.txt").c_str());
        for (const std::string& folder : Added(privateBefore_, machine::PrivateFolders()))
            fixtures::RemoveTree(folder);
        Uninstallation::TearDown();
    }
    void ExpectCanaries()
    {
        EXPECT_TRUE(Exists(std::string(kCanaryFolder) + "\\canary.txt"));
        EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, kCanaryService));
        std::string renames =
            machine::ReadValue(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations").data;
        // The canary file exists only so that registering it for deletion would appear in this
        // list.
        EXPECT_EQ(std::string::npos, renames.find(kCanaryFile)) << "scheduled for deletion";
        for (const auto& k : kSystemKeys)
            EXPECT_TRUE(*k.value ? machine::ReadValue(k.root, k.key, k.value).present : machine::KeyExists(k.root, k.key))
                << k.key << " " << k.value;
        for (const std::string& folder : SharedFolders())
            EXPECT_TRUE(Exists(folder + "\\wrf-canary.txt")) << folder;
    }
    std::vector<std::string> made_;
    std::vector<std::string> privateBefore_ = machine::PrivateFolders();
};

// Each row changes the installed log as an ordinary user could (the install
// folder may lie where users write); the uninstaller, in both forms, must
// then remove nothing at all.
TEST_F(AttackedUninstallation, ALogThatDoesNotMatchItsRecordRemovesNothing)
{
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey,
                                         "PendingFileRenameOperations");
    // The untouched log and its recorded digest are saved first, so each row can start from them
    // again.
    const std::string original = fixtures::ReadFileText(log_);
    const std::string digest =
        machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallLogSHA256").data;
    // 65 bytes, the same count used when the digest value is written back below.
    ASSERT_EQ(65u, digest.size()) << "setup recorded no digest";
    struct Line {
        const char* section;
        const char* key;
        std::string value;
    };
    const struct {
        const char* what;
        // Each line is written into the log with WritePrivateProfileStringA, which adds the key or
        // replaces its value.
        std::vector<Line> added;  // to the log as setup wrote it
        bool recorded;
    } rows[] = {
        {"a folder added", {{"Folders.del", "Path3", kCanaryFolder}, {"Folders.del", "Nuke3", "yes"}}, true},
        {"a service's key added", {{"Registry.del", "Key4", "HKLM"}, {"Registry.del", "SubKey4", kCanaryService}}, true},
        {"a file to wait for added", {{"Nuke", "WaitFor", kCanaryFile}}, true},
        {"no digest recorded", {}, false},
        // What rows appended to a log once reached: keys of Windows and of
        // another product, a value of Windows', shared folders.
        {"keys and folders of Windows and of others added",
         {{"Registry.del", "Key4", "HKCR"}, {"Registry.del", "SubKey4", kSystemKeys[0].key},
          {"Registry.del", "Key5", "HKLM"}, {"Registry.del", "SubKey5", kSystemKeys[1].key},
          {"Registry.del", "Key6", "HKLM"}, {"Registry.del", "SubKey6", kSystemKeys[2].key},
          {"Registry.del", "Key7", "HKLM"}, {"Registry.del", "SubKey7", kSystemKeys[3].key},
          {"Registry.del", "Value7", kSystemKeys[3].value},
          {"Registry.del", "Key8", "HKLM"}, {"Registry.del", "SubKey8", kSystemKeys[4].key},
          {"Folders.del", "Path3", SharedFolders()[0]}, {"Folders.del", "Nuke3", "yes"},
          {"Folders.del", "Path4", SharedFolders()[1]}, {"Folders.del", "Nuke4", "yes"},
          {"Folders.del", "Path5", SharedFolders()[2]}, {"Folders.del", "Nuke5", "yes"},
          {"Folders.del", "Path6", SharedFolders()[3]}, {"Folders.del", "Nuke6", "yes"}},
         true},
    };
    int row = 0;
    for (const auto& r : rows) {
        row++;
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string("row ") + std::to_string(row) + ": " + r.what +
                         (quiet ? ", /S" : ", interactive"));
            // The log is reset to setup's text before each row, so every attempt has only its own
            // edits.
            fixtures::WriteFileText(log_, original);
            for (const Line& line : r.added)
                WritePrivateProfileStringA(line.section, line.key, line.value.c_str(), log_.c_str());
            // Deleting the digest tests the case where there is no record at all, with the log
            // itself left unchanged.
            if (!r.recorded)
                machine::DeleteValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallLogSHA256");
            // "/S " in front of the log path asks for the quiet form. Both forms must end with
            // exit code 11.
            driver::Process uninstaller = driver::Start(uninstaller_, (quiet ? "/S " : "") + log_);
            if (quiet) {
                EXPECT_EQ(11u, driver::WaitExit(uninstaller));
            } else {
                HWND box = driver::WaitForMessageBox(kCaption, uninstaller.id);
                ASSERT_NE(nullptr, box) << "no message";
                EXPECT_EQ(kNotVouched, driver::MessageBoxText(box));
                driver::Command(box, IDOK);
                EXPECT_EQ(11u, driver::WaitExit(uninstaller));
            }
            // Killed after the wait, so that no uninstaller survives into the next row.
            driver::Kill(uninstaller);
            EXPECT_TRUE(driver::FindWindows("#32770", kCaption).empty()) << "a phase 2 or a question";
            ExpectNothingRemoved();
            ExpectCanaries();
            EXPECT_EQ(privateBefore_, machine::PrivateFolders()) << "phase 1 left its copies";
            // The digest is put back with the bytes read earlier, so later rows and the final run
            // have a record again.
            if (!r.recorded) {
                HKEY key;
                RegOpenKeyExA(HKEY_LOCAL_MACHINE, kArpKey, 0, KEY_SET_VALUE, &key);
                RegSetValueExA(key, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)digest.data(), 65);
                RegCloseKey(key);
            }
        }
    }
    // The log as setup left it: everything goes, as always.
    fixtures::WriteFileText(log_, original);
    driver::Process uninstaller = driver::Start(uninstaller_, "/S " + log_);
    EXPECT_EQ(0u, driver::WaitExit(uninstaller, 60000));
    EXPECT_FALSE(Exists(dir_ + "\\Fernwickhold.exe"));
    EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Fernwickhold"));
    EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Fernwickhold"));
    // Polled, because the record goes later than the files do.
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey); }));
    ExpectCanaries();
}

// Phase 2 started by hand, as an attacker would have it started, on the
// installed log (vouched for) or beside a copy of the program: it runs only
// as phase 1 starts it, from a folder of phase 1's making beside its log.
TEST_F(AttackedUninstallation, PhaseTwoStartedElsewhereRemovesNothing)
{
    // A folder of the private folders' shape, made by someone else, and the
    // user's temporary folder, where phase 2 used to run.
    const std::string lookalike = machine::WindowsTempFolder() + "0123456789abcdef0123456789abcdef";
    // The user's own temporary folder is one of the two places holding the copied program and log.
    const std::string userTemp = machine::TempFolder() + "wrf-phase-two";
    for (const std::string& folder : {lookalike, userTemp}) {
        CreateDirectoryA(folder.c_str(), NULL);
        // Each folder receives the program and its log under the names phase 1 uses.
        ASSERT_TRUE(CopyFileA(uninstaller_.c_str(), (folder + "\\Uninst.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(log_.c_str(), (folder + "\\Uninst.ini").c_str(), FALSE));
    }
    const struct {
        std::string program;
        std::string log;
    } rows[] = {
        {uninstaller_, log_},
        {lookalike + "\\Uninst.exe", log_},
        {uninstaller_, lookalike + "\\Uninst.ini"},
        {lookalike + "\\Uninst.exe", lookalike + "\\.\\Uninst.ini"},
        {userTemp + "\\Uninst.exe", userTemp + "\\Uninst.ini"},  // 5
    };
    int row = 0;
    for (const auto& r : rows) {
        row++;
        for (bool quiet : {true, false}) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + r.program + " /x:" + r.log +
                         (quiet ? ", /S" : ", interactive"));
            // The program is started directly with the phase 2 switch. Every row must end with
            // exit code 12 and no dialog, in either form.
            driver::Process phaseTwo = driver::Start(r.program, (quiet ? "/S /x:" : "/x:") + r.log);
            EXPECT_EQ(12u, driver::WaitExit(phaseTwo));
            driver::Kill(phaseTwo);
            EXPECT_TRUE(driver::FindWindows("#32770", kCaption).empty()) << "a question";
            ExpectNothingRemoved();
            ExpectCanaries();
        }
    }
    // Both folders are made by this test, so it removes them itself.
    fixtures::RemoveTree(lookalike);
    fixtures::RemoveTree(userTemp);
}

// The process whose program lies at path, waited for.
driver::Process FindProcessOf(const std::string& path)
{
    driver::Process found;
    // The process list is polled every 50 ms until a match is found or driver::kWait milliseconds
    // pass. Unsigned subtraction keeps the elapsed time right even if the tick count wraps around.
    DWORD start = GetTickCount();
    while (found.handle == NULL && GetTickCount() - start < driver::kWait) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more && found.handle == NULL;
             more = Process32Next(snapshot, &entry)) {
            // Each process is opened so its full image path can be read; processes that cannot be
            // opened are skipped.
            HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
            char image[MAX_PATH] = {};
            DWORD size = sizeof image;
            if (process && QueryFullProcessImageNameA(process, 0, image, &size) &&
                lstrcmpiA(image, path.c_str()) == 0) {
                // The matching handle is kept open and passed to the caller; every other handle is
                // closed here.
                found.handle = process;
                found.id = entry.th32ProcessID;
            } else if (process) {
                CloseHandle(process);
            }
        }
        CloseHandle(snapshot);
        if (found.handle == NULL)
            Sleep(50);
    }
    // On timeout the handle stays null, and the caller asserts on that.
    return found;
}

// Windows' access lists keep an ordinary user from renaming phase 1's folder
// and putting one of their own in its place; Wine has none, so the swap
// happens here: while phase 1 asks its question, and while phase 2 waits
// for phase 1 to end. The replacement holds the program and a log that
// names one more folder. Each phase checks the log again before it acts.
TEST_F(AttackedUninstallation, APrivateFolderSwappedBeforeEitherPhaseActsIsCaught)
{
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey,
                                         "PendingFileRenameOperations");
    const std::string replacement = machine::WindowsTempFolder() + "wrf-swap-replacement";
    const std::string moved = machine::WindowsTempFolder() + "wrf-swapped-away";
    for (bool atTheQuestion : {true, false}) {
        SCOPED_TRACE(atTheQuestion ? "swapped at phase 1's question" : "swapped while phase 2 waits");
        // The snapshot lets the folder phase 1 makes before its question be identified.
        std::vector<std::string> before = machine::PrivateFolders();
        driver::Process phaseOne = driver::Start(uninstaller_, log_);
        HWND box = driver::WaitForMessageBox(kCaption, phaseOne.id);
        ASSERT_NE(nullptr, box) << "no confirmation";
        // The copies are made before the question.
        std::vector<std::string> made = Added(before, machine::PrivateFolders());
        ASSERT_EQ(1u, made.size());
        const std::string folder = made[0];
        CreateDirectoryA(replacement.c_str(), NULL);
        ASSERT_TRUE(CopyFileA((folder + "\\Uninst.exe").c_str(), (replacement + "\\Uninst.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((folder + "\\Uninst.ini").c_str(), (replacement + "\\Uninst.ini").c_str(), FALSE));
        // The replacement log names the canary folder, with Nuke set to yes, as one more folder to
        // remove.
        WritePrivateProfileStringA("Folders.del", "Path3", kCanaryFolder, (replacement + "\\Uninst.ini").c_str());
        WritePrivateProfileStringA("Folders.del", "Nuke3", "yes", (replacement + "\\Uninst.ini").c_str());
        // The real folder moves aside and the replacement takes its name, so the path a phase
        // rechecks leads to the changed log.
        auto swap = [&] {
            EXPECT_TRUE(MoveFileA(folder.c_str(), moved.c_str()));
            EXPECT_TRUE(MoveFileA(replacement.c_str(), folder.c_str()));
        };

        // The process expected to refuse: phase 1 when the swap happens at the question, and
        // otherwise phase 2, found below.
        driver::Process refusing = phaseOne;
        if (atTheQuestion) {
            swap();
            driver::Command(box, IDYES);
            ASSERT_TRUE(driver::WaitGone(box));
        } else {
            // Phase 2 waits while phase 1's program counts as in use: here it
            // stays read-only until the swap is done.
            SetFileAttributesA(uninstaller_.c_str(), FILE_ATTRIBUTE_READONLY);
            driver::Command(box, IDYES);
            EXPECT_EQ(0u, driver::WaitExit(phaseOne));
            // Phase 2 runs from the copy in the private folder, so it is found by that image path.
            refusing = FindProcessOf(folder + "\\Uninst.exe");
            ASSERT_NE(nullptr, refusing.handle) << "phase 2 did not start";
            swap();
            // Read-only is cleared only after the swap, so phase 2 cannot act before it.
            SetFileAttributesA(uninstaller_.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        box = driver::WaitForMessageBox(kCaption, refusing.id);
        ASSERT_NE(nullptr, box) << "no refusal";
        EXPECT_EQ(kNotVouched, driver::MessageBoxText(box));
        driver::Command(box, IDOK);
        EXPECT_EQ(11u, driver::WaitExit(refusing));
        driver::Kill(refusing);
        // The full check applies only when phase 1 refused. When phase 2 refused, the program,
        // shortcut and record must still remain.
        if (atTheQuestion)
            ExpectNothingRemoved();
        EXPECT_TRUE(Exists(dir_ + "\\Fernwickhold.exe"));
        EXPECT_TRUE(Exists(machine::ProgramsFolder() + "\\Fernwickhold\\Fernwickhold.lnk"));
        EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey)) << "the record went";
        ExpectCanaries();
        // Both folders are cleared each pass. This frees the replacement's name, and leaves only
        // the next pass's folder new for Added.
        fixtures::RemoveTree(moved);
        fixtures::RemoveTree(folder);
    }
}

}  // namespace
