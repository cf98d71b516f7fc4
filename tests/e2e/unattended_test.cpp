// Exit codes and the unattended command lines, end to end: the real setup
// programs and uninstaller started as a deployment tool starts them, watched
// for any window they show, and what they leave on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;
using fixtures::WriteFileText;

namespace {

const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kSessionKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// Exit codes, as the README's table gives them.
enum : DWORD {
    kDone = 0,
    kBadCommandLine = 2,
    kFolderRefused = 3,
    kFolderForeign = 4,
    kProductRunning = 5,
    kFilesFailed = 6,
    kNotRecorded = 7,
    kLogUnreadable = 9,
    kNotStarted = 10,
    kLogNotVouched = 11,
    kNotFromPrivateFolder = 12,
    kIncomplete = 14,
    kQuietRefused = 19,
    kCancelled = 1602,
    kBusy = 1618,
    kInstalledElsewhere = 16,
};

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);
const std::string kBrokenbox = fixtures::FromLinuxPath(WRENFIELD_BROKENBOX_SETUP);
const std::string kFernwickhold = fixtures::FromLinuxPath(WRENFIELD_SETUP);
const std::string kQuirebox = fixtures::FromLinuxPath(WRENFIELD_QUIREBOX_SETUP);
const std::string kLinger = fixtures::FromLinuxPath(WRENFIELD_LINGER);

using driver::RunWithoutWindows;

std::string SetupCommand(const std::string& setup, const std::string& arguments)
{
    return "\"" + setup + "\" " + arguments;
}

class Unattended : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    const std::string& Folder(const std::string& folder)
    {
        folders_.push_back(folder);
        return folders_.back();
    }

    void CleanUp()
    {
        for (const std::string& folder : folders_) {
            // A read-only file that a test left would stay.
            for (const char* name : {"tinker.txt", "Uninst.ini"})
                SetFileAttributesA(Join(folder, name).c_str(), FILE_ATTRIBUTE_NORMAL);
            fixtures::RemoveTree(folder);
        }
        for (const char* product : {"Tinkerbox", "Brokenbox", "Fernwickhold", "Quirebox"}) {
            fixtures::RemoveTree(machine::ProgramsFolder() + "\\" + product);
            machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kArpKey) + product);
            machine::DeleteKeyTree(HKEY_CURRENT_USER, std::string("Software\\") + product);
        }
    }

    std::vector<std::string> folders_;
};

// A text value of the registry, or "" where there is none.
std::string Text(HKEY root, const std::string& key, const char* name)
{
    std::string data = machine::ReadValue(root, key, name).data;
    return data.empty() ? data : data.substr(0, data.size() - 1);
}

// What the Add/Remove Programs entry says to run for a quiet uninstall.
std::string QuietUninstallString(const char* product)
{
    return Text(HKEY_LOCAL_MACHINE, std::string(kArpKey) + product, "QuietUninstallString");
}

TEST_F(Unattended, InstallsAndUninstallsWithoutEverShowingAWindow)
{
    // Blanks and no quotes: /D= takes the rest of the line.
    const std::string& dir = Folder("C:\\Tinker Box Quiet");
    ASSERT_EQ(kDone, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=" + dir)));
    EXPECT_TRUE(Exists(Join(dir, "tinker.txt")));
    EXPECT_TRUE(Exists(Join(dir, "docs\\guide.txt")));
    EXPECT_TRUE(Exists(Join(dir, "Uninst.exe")));
    EXPECT_TRUE(Exists(machine::ProgramsFolder() + "\\Tinkerbox\\Tinker Notes.lnk"));
    const std::string arp = std::string(kArpKey) + "Tinkerbox";
    EXPECT_EQ("\"" + Join(dir, "Uninst.exe") + "\" " + Join(dir, "Uninst.ini"),
              Text(HKEY_LOCAL_MACHINE, arp, "UninstallString"));
    const std::string quiet = QuietUninstallString("Tinkerbox");
    ASSERT_EQ("\"" + Join(dir, "Uninst.exe") + "\" /S " + Join(dir, "Uninst.ini"), quiet);

    // The first process ends once the second has removed all but the first's
    // own file; the second then removes that file, the folder and the entry,
    // and leaves nothing for a restart.
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey,
                                         "PendingFileRenameOperations");
    EXPECT_EQ(kDone, RunWithoutWindows(quiet));
    EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Tinkerbox"));
    EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Tinkerbox"));
    EXPECT_FALSE(Exists(Join(dir, "tinker.txt")));
    EXPECT_FALSE(Exists(Join(dir, "docs")));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); })) << "the folder stays";
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, arp); }))
        << "the entry stays";
    std::string renames =
        machine::ReadValue(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations").data;
    EXPECT_EQ(std::string::npos, renames.find(dir)) << "left for a restart";
}

TEST_F(Unattended, InstallsIntoTheProposedFolderWithoutSlashD)
{
    std::string proposed;
    {
        char programFiles[MAX_PATH] = {};
        DWORD size = sizeof programFiles;
        RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                     "ProgramFilesDir", RRF_RT_REG_SZ, NULL, programFiles, &size);
        proposed = Folder(std::string(programFiles) + "\\Tinkerbox");
    }
    // The test program has the setup program's bitness: the same proposal.
    ASSERT_EQ(kDone, RunWithoutWindows(SetupCommand(kTinkerbox, "/s")));
    EXPECT_TRUE(Exists(Join(proposed, "tinker.txt"))) << proposed;
}

TEST_F(Unattended, SetupRefusesWithAnExitCodeAndChangesNothing)
{
    // Copies: a second Folder() call may move the first.
    const std::string foreign = Folder("C:\\TinkerForeign");
    CreateDirectoryA(foreign.c_str(), NULL);
    WriteFileText(Join(foreign, "other.txt"), "not ours");
    const std::string running = Folder("C:\\TinkerRunning");

    const struct {
        std::string arguments;
        DWORD code;
    } cases[] = {
        {"/X", kBadCommandLine},
        {"/S /D=", kBadCommandLine},
        {"/D=C:\\TinkerElsewhere", kBadCommandLine},
        {"/S /D=C:\\", kFolderRefused},
        {"/S /D=Tinkerbox", kFolderRefused},  // 5
        {"/S /D=C:\\windows", kFolderRefused},
        {"/S /D=C:\\Tinker|box", kFolderRefused},
        {"/S /D=C:\\" + std::string(188, 't'), kFolderRefused},  // 191 characters
        {"/S /D=C:\\" + std::string(300, 't'), kFolderRefused},
        {"/S /D=" + foreign, kFolderForeign},  // 10
        {"/S /D=\"" + running + "\"", kProductRunning},
        // Installed in another folder, the product goes nowhere else.
        {"/S /D=" + foreign, kInstalledElsewhere},
    };
    driver::Process product;
    int row = 0;
    for (const auto& c : cases) {
        row++;
        if (row == 11) {
            // An earlier install of the product whose main file runs.
            CreateDirectoryA(running.c_str(), NULL);
            WriteFileText(Join(running, "Uninst.ini"), "[App]\r\nName=Tinkerbox\r\n");
            machine::RecordInstall("Tinkerbox", running);
            product = driver::StartFrom(kLinger, Join(running, "tinker.txt"));
            ASSERT_NE(nullptr, product.handle);
        }
        EXPECT_EQ(c.code, RunWithoutWindows(SetupCommand(kTinkerbox, c.arguments)))
            << "row " << row << ": " << c.arguments;
        EXPECT_FALSE(machine::ReadValue(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox", "DisplayName").present)
            << "row " << row;
    }
    EXPECT_EQ("not ours", fixtures::ReadFileText(Join(foreign, "other.txt")));
    EXPECT_FALSE(Exists(Join(foreign, "Uninst.ini")));
    EXPECT_TRUE(fixtures::ReadFileText(kLinger) == fixtures::ReadFileText(Join(running, "tinker.txt")));
    EXPECT_FALSE(Exists("C:\\TinkerElsewhere"));
    driver::Kill(product);
}

TEST_F(Unattended, AFailedFileIsAnExitCodeAndNothingIsStarted)
{
    const std::string& dir = Folder("C:\\Brokenbox Quiet");
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "Uninst.ini"), "[App]\r\nName=Brokenbox\r\n");
    machine::RecordInstall("Brokenbox", dir);
    // The old main program is a real one, so that a start would show.
    const std::string old = Join(dir, "Brokenbox.exe");
    const std::string sample = fixtures::FromLinuxPath(WRENFIELD_PRODUCT_BINARY_DIR) + "\\Fernwickhold.exe";
    ASSERT_TRUE(CopyFileA(sample.c_str(), old.c_str(), FALSE));

    EXPECT_EQ(kFilesFailed, RunWithoutWindows(SetupCommand(kBrokenbox, "/S /D=" + dir)));
    // Everything else is done: the uninstaller can remove what came.
    EXPECT_TRUE(Exists(Join(dir, "notes.txt")));
    EXPECT_NE("", QuietUninstallString("Brokenbox"));
    // Kept, and not started: a running program could not be opened for exclusive writing.
    EXPECT_EQ(fixtures::ReadFileText(sample), fixtures::ReadFileText(old));
    HANDLE file = CreateFileA(old.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << "the product was started";
    CloseHandle(file);
}

TEST_F(Unattended, WithoutLz32SetupEndsWithOneAndShowsNothing)
{
    // Wine's per-program switch turns the library off for this program name;
    // on Windows the library cannot be taken away.
    const std::string program = "Software\\Wine\\AppDefaults\\TinkerboxSetup.exe";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (program + "\\DllOverrides").c_str(),
                                             0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
    RegSetValueExA(key, "lz32", 0, REG_SZ, (const BYTE*)"", 1);  // "": disabled
    RegCloseKey(key);
    EXPECT_EQ(1u, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=C:\\TinkerNoLz32")));
    machine::DeleteKeyTree(HKEY_CURRENT_USER, program);
    EXPECT_FALSE(Exists("C:\\TinkerNoLz32"));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox"));
}

// The dialog holds the product's lock for as long as it is open.
TEST_F(Unattended, AnOpenSetupDialogOfTheProductIsAnExitCode)
{
    driver::Process dialogSetup = driver::Start(kTinkerbox);
    HWND dialog = driver::WaitForWindow("Setup", "Tinkerbox Setup", dialogSetup.id);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(kBusy, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=C:\\TinkerTwice")));
    EXPECT_FALSE(Exists("C:\\TinkerTwice"));
    driver::Command(dialog, IDCANCEL);
    EXPECT_EQ(kCancelled, driver::WaitExit(dialogSetup));
}

// The product's lock: a file in the Windows folder, which every session
// sees and only administrators can make, open for one process alone.
HANDLE HoldLock(const char* product)
{
    char windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(windows, sizeof windows);
    std::string path = std::string(windows) + "\\" + product + " Setup.lock";
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                       FILE_FLAG_DELETE_ON_CLOSE, NULL);
}

// One install or removal of a product at a time on the whole machine. Held
// here by the test as another session's setup would hold it.
TEST_F(Unattended, AnotherRunOfTheProductAnywhereIsAnExitCodeOrAQuestion)
{
    const std::string& dir = Folder("C:\\TinkerLocked");
    ASSERT_EQ(kDone, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=" + dir)));
    HANDLE lock = HoldLock("Tinkerbox");
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_EQ(kBusy, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=C:\\TinkerElsewhere")));
    EXPECT_FALSE(Exists("C:\\TinkerElsewhere"));
    EXPECT_EQ(kBusy, RunWithoutWindows(QuietUninstallString("Tinkerbox")));
    EXPECT_TRUE(Exists(Join(dir, "tinker.txt")));

    // The dialog asks to wait, and goes on once the lock is free.
    driver::Process setup = driver::Start(kTinkerbox);
    HWND box = driver::WaitForMessageBox("Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Tinkerbox Setup is busy with another installation or removal.\n"
              "Press OK after it has ended, or Cancel to quit.",
              driver::MessageBoxText(box));
    CloseHandle(lock);
    driver::Command(box, IDOK);
    HWND dialog = driver::WaitForWindow("Setup", "Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, dialog);

    // A holder that is killed leaves the lock to the next run.
    driver::Kill(setup);
    EXPECT_EQ(kDone, RunWithoutWindows(QuietUninstallString("Tinkerbox")));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); }));
}

// /S works for every product (the sample says nothing of it) but one whose
// vendor refuses quiet installs: that one ends with a code of its own,
// shows nothing and changes nothing; it ignores any other command line.
TEST_F(Unattended, QuietInstallsAreTheDefaultAndAVendorMayRefuseThem)
{
    const std::string& dir = Folder("C:\\FernQuiet");
    ASSERT_EQ(kDone, RunWithoutWindows(SetupCommand(kFernwickhold, "/S /D=" + dir)));
    EXPECT_TRUE(Exists(Join(dir, "Fernwickhold.exe")));
    const std::string quiet = QuietUninstallString("Fernwickhold");
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(kDone, RunWithoutWindows(quiet));
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); }));

    EXPECT_EQ(kQuietRefused, RunWithoutWindows(SetupCommand(kQuirebox, "/S /D=C:\\QuireQuiet")));
    EXPECT_EQ(kQuietRefused, RunWithoutWindows(SetupCommand(kQuirebox, "/s")));
    EXPECT_FALSE(Exists("C:\\QuireQuiet"));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Quirebox"));
    driver::Process setup = driver::Start(kQuirebox, "/D=C:\\QuireQuiet");
    HWND dialog = driver::WaitForWindow("Setup", "Quirebox Setup", setup.id);
    ASSERT_NE(nullptr, dialog) << "no dialog: the command line was read";
    EXPECT_NE("C:\\QuireQuiet", driver::ItemText(dialog, 1007));
    driver::Command(dialog, IDCANCEL);
    EXPECT_EQ(kCancelled, driver::WaitExit(setup));
    EXPECT_FALSE(Exists("C:\\QuireQuiet"));
}

// The dialog's install reports what the user cannot see afterwards: a log
// that could not be written (here a folder stands where the log goes).
TEST_F(Unattended, TheDialogStopsBeforeTheFilesWhenTheLogCannotBeWritten)
{
    const std::string& dir = Folder("C:\\TinkerNoLog");
    CreateDirectoryA(dir.c_str(), NULL);
    CreateDirectoryA(Join(dir, "Uninst.ini").c_str(), NULL);
    driver::Process setup = driver::Start(kTinkerbox);
    HWND dialog = driver::WaitForWindow("Setup", "Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, dialog);
    HWND box = driver::OkWithFolder(dialog, dir, "Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, box) << "no question about the folder that is not empty";
    driver::Command(box, IDYES);
    ASSERT_TRUE(driver::WaitGone(box));
    // Stopped before the first file, and said so; nothing is started.
    box = driver::WaitForMessageBox("Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Setup could not record the installation for its uninstaller, so nothing was installed.",
              driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    EXPECT_EQ(kNotRecorded, driver::WaitExit(setup));
    driver::Kill(setup);
    EXPECT_FALSE(Exists(Join(dir, "tinker.txt")));
    EXPECT_FALSE(Exists(Join(dir, "Uninst.new"))) << "the unfinished log stays";
}

TEST_F(Unattended, TheUninstallerAnswersWithCodes)
{
    const std::string& dir = Folder("C:\\TinkerUninstall");
    ASSERT_EQ(kDone, RunWithoutWindows(SetupCommand(kTinkerbox, "/S /D=" + dir)));
    const std::string quiet = QuietUninstallString("Tinkerbox");
    const std::string uninstaller = "\"" + Join(dir, "Uninst.exe") + "\"";

    EXPECT_EQ(kLogUnreadable, RunWithoutWindows(uninstaller + " /S " + Join(dir, "missing.ini")));
    EXPECT_EQ(kLogUnreadable, RunWithoutWindows(uninstaller + " /S"));

    // The product runs (a process runs its main file): nothing is removed.
    driver::Process product = driver::StartFrom(kLinger, Join(dir, "tinker.txt"));
    ASSERT_NE(nullptr, product.handle);
    EXPECT_EQ(kProductRunning, RunWithoutWindows(quiet));
    EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox"));
    EXPECT_TRUE(Exists(Join(dir, "Uninst.ini")));
    driver::Kill(product);

    // A log that is not the one setup recorded, and the second phase started
    // directly: nothing is removed.
    const std::string log = Join(dir, "Uninst.ini");
    const std::string original = fixtures::ReadFileText(log);
    WritePrivateProfileStringA("Folders.del", "Path3", "C:\\TinkerElsewhere", log.c_str());
    EXPECT_EQ(kLogNotVouched, RunWithoutWindows(quiet));
    WriteFileText(log, original);
    EXPECT_EQ(kNotFromPrivateFolder, RunWithoutWindows(uninstaller + " /S /x:" + log));
    EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox"));
    EXPECT_TRUE(Exists(Join(dir, "tinker.txt")));

    // No folder for the second phase (a file stands where the Windows
    // folder's temporary folder should be): nothing is removed either.
    {
        // By the name as it stands on disk, so that it comes back as it was.
        std::string folder = machine::WindowsTempFolder();
        folder.pop_back();
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA(folder.c_str(), &entry);
        ASSERT_NE(INVALID_HANDLE_VALUE, search);
        FindClose(search);
        folder = machine::Parent(folder) + "\\" + entry.cFileName;
        const std::string away = folder + "-wrf-away";
        ASSERT_TRUE(MoveFileA(folder.c_str(), away.c_str()));
        WriteFileText(folder, "not a folder");
        EXPECT_EQ(kNotStarted, RunWithoutWindows(quiet));
        DeleteFileA(folder.c_str());
        ASSERT_TRUE(MoveFileA(away.c_str(), folder.c_str())) << "the prefix lost " << folder;
    }
    EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox"));
    EXPECT_TRUE(Exists(Join(dir, "tinker.txt")));

    // Run once more, it removes everything.
    EXPECT_EQ(kDone, RunWithoutWindows(quiet));
    EXPECT_TRUE(fixtures::WaitUntil(
        [&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox"); }));
    EXPECT_FALSE(Exists(Join(dir, "tinker.txt")));
}

}  // namespace
