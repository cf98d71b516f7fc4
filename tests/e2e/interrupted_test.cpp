// Installs and uninstalls cut short: setup killed among its files, a file
// held open, phase 2 killed half-way, phase 1 killed at its question. Each
// leaves records that name what is there, and the next run of setup
// completes the install, or the next uninstall removes everything, with
// nothing kept for good.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "interruption.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;
using interruption::CountFiles;
using interruption::FindProcess;
using interruption::kSessionKey;

namespace {

const DWORD kIncomplete = 14;  // the README's exit code: files left, or phase 2 did not finish

struct Product {
    const char* name;
    std::string setup;
    std::string folder;
};
const Product kTinkerbox = {"Tinkerbox", fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP), "C:\\Interrupted"};
const Product kCrowdbox = {"Crowdbox", fixtures::FromLinuxPath(WRENFIELD_CROWDBOX_SETUP), "C:\\Crowdbox"};

class InterruptedUninstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        CleanUp();
        privateBefore_ = machine::PrivateFolders();
    }
    void TearDown() override { CleanUp(); }

    void CleanUp()
    {
        if (held_ != INVALID_HANDLE_VALUE)
            CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
        for (const Product* p : {&kTinkerbox, &kCrowdbox}) {
            for (const char* name : {"notes.txt", "docs\\guide.txt"})
                SetFileAttributesA((p->folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            fixtures::RemoveTree(p->folder);
            fixtures::RemoveTree(machine::ProgramsFolder() + "\\" + p->name);
            machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, machine::ProductKey(p->name));
            machine::DeleteKeyTree(HKEY_CURRENT_USER, std::string("Software\\") + p->name);
        }
    }

    // Installs the product with /S where it opts in, else through its dialog.
    void Install(const Product& p)
    {
        if (&p == &kTinkerbox) {
            driver::Process setup = driver::Start(p.setup, "/S /D=" + p.folder);
            ASSERT_EQ(0u, driver::WaitExit(setup, 120000));
            return;
        }
        driver::Process setup = driver::Start(p.setup);
        HWND dialog = driver::WaitForWindow("Setup", (std::string(p.name) + " Setup").c_str(), setup.id);
        ASSERT_NE(nullptr, dialog);
        driver::SetItemText(dialog, 1007, p.folder);
        driver::Command(dialog, IDOK);
        ASSERT_EQ(0u, driver::WaitExit(setup, 300000));
        ASSERT_TRUE(Exists(p.folder + "\\Uninst.ini"));
    }

    // Starts the product's setup through its dialog and kills it once a
    // third of its files are in place.
    void KillSetupAmongItsFiles(const Product& p, int files)
    {
        driver::Process setup = driver::Start(p.setup);
        HWND dialog = driver::WaitForWindow("Setup", (std::string(p.name) + " Setup").c_str(), setup.id);
        ASSERT_NE(nullptr, dialog);
        driver::SetItemText(dialog, 1007, p.folder);
        driver::Command(dialog, IDOK);
        EXPECT_TRUE(fixtures::WaitUntil([&] { return CountFiles(p.folder) > files / 3; }));
        driver::Kill(setup);
        EXPECT_LT(CountFiles(p.folder), files) << "setup ended before it was killed: the test shows nothing";
    }

    static std::string QuietCommand(const Product& p)
    {
        return "\"" + p.folder + "\\Uninst.exe\" /S " + p.folder + "\\Uninst.ini";
    }

    // The records are in place: the entry, the log and the uninstaller.
    static void ExpectRecords(const Product& p, const std::string& when)
    {
        EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, machine::ProductKey(p.name))) << when;
        EXPECT_TRUE(Exists(p.folder + "\\Uninst.ini")) << when;
        EXPECT_TRUE(Exists(p.folder + "\\Uninst.exe")) << when;
    }

    // Uninstalls again with /S: everything goes, the folder and the entry
    // just after the first phase returned, and nothing waits for a restart
    // but the phases' own copies in the Windows folder's Temp.
    void ExpectTheNextUninstallRemovesEverything(const Product& p)
    {
        interruption::ExpectUninstallLeavesNothing({p.name, p.folder}, QuietCommand(p), privateBefore_);
    }

    std::vector<std::string> privateBefore_;
    HANDLE held_ = INVALID_HANDLE_VALUE;  // a file the test keeps open
};

class InterruptedInstall : public InterruptedUninstall {};

const int kCrowdboxFiles = WRENFIELD_CROWDBOX_SMALL + WRENFIELD_CROWDBOX_LARGE;

// The records came before the first file: the log, vouched for, the
// uninstaller and its entry are in place, and the uninstaller removes
// everything, the staging folder too (at the restart).
TEST_F(InterruptedInstall, KilledAmongItsFilesTheUninstallerRemovesEverything)
{
    KillSetupAmongItsFiles(kCrowdbox, kCrowdboxFiles);
    ExpectRecords(kCrowdbox, "after the kill");
    EXPECT_EQ(64u, machine::ReadValue(HKEY_LOCAL_MACHINE, machine::ProductKey("Crowdbox"),
                                      "UninstallLogSHA256").data.size() - 1)
        << "the log is not vouched for";
    ExpectTheNextUninstallRemovesEverything(kCrowdbox);
}

TEST_F(InterruptedInstall, KilledAmongItsFilesSetupRunAgainCompletes)
{
    KillSetupAmongItsFiles(kCrowdbox, kCrowdboxFiles);
    // Into the same folder, which the entry names: no question, no refusal.
    Install(kCrowdbox);
    EXPECT_EQ(kCrowdboxFiles + 2, CountFiles(kCrowdbox.folder)) << "the files, the log and the uninstaller";
    ExpectTheNextUninstallRemovesEverything(kCrowdbox);
}

// Killed at moments drawn with a fixed seed over the length of a whole run:
// setup, then the uninstaller (both of its phases). After each kill, setup
// run again completes, and the uninstaller then leaves nothing.
TEST_F(InterruptedInstall, KilledAtRandomMomentsTheNextRunsFinish)
{
    const std::string setup = "\"" + kTinkerbox.setup + "\" /S /D=" + kTinkerbox.folder;
    DWORD start = GetTickCount();
    Install(kTinkerbox);
    const DWORD installTime = GetTickCount() - start + 1;
    start = GetTickCount();
    ExpectTheNextUninstallRemovesEverything(kTinkerbox);
    const DWORD uninstallTime = GetTickCount() - start + 1;

    std::mt19937 random(20261213);
    for (int kill = 0; kill < 6; kill++) {
        const bool uninstalling = kill % 2 == 1;
        if (uninstalling)
            Install(kTinkerbox);
        DWORD at = random() % (uninstalling ? uninstallTime : installTime);
        const std::string row = std::string(uninstalling ? "uninstall" : "setup") + " killed after " +
                                std::to_string(at) + " ms";
        driver::Process process = driver::StartCommandLine(uninstalling ? QuietCommand(kTinkerbox) : setup);
        ASSERT_NE(nullptr, process.handle) << row;
        Sleep(at);
        // Phase 2 too, where it runs already: after phase 1, which then
        // starts none any more.
        driver::Kill(process);
        interruption::EndPhaseTwo(privateBefore_, true);

        driver::Process again = driver::StartCommandLine(setup);
        DWORD code = driver::WaitExit(again, 60000);
        EXPECT_EQ(0u, code) << row << ": setup run again";
        EXPECT_TRUE(Exists(kTinkerbox.folder + "\\tinker.txt")) << row;
        ExpectTheNextUninstallRemovesEverything(kTinkerbox);
    }
}

TEST_F(InterruptedUninstall, AFileInUseKeepsTheRecordsAndIsNamedAReadOnlyFileGoes)
{
    Install(kTinkerbox);
    // Not the main file, which the uninstaller would wait for.
    const std::string open = kTinkerbox.folder + "\\docs\\guide.txt";
    const std::string readOnly = kTinkerbox.folder + "\\notes.txt";
    fixtures::WriteFileText(readOnly, "a document of the user's, made read-only");
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    held_ = CreateFileA(open.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held_);

    // /S: a code of its own, and the records stay, naming what is left.
    driver::Process quiet = driver::StartCommandLine(QuietCommand(kTinkerbox));
    EXPECT_EQ(kIncomplete, driver::WaitExit(quiet, 60000));
    EXPECT_FALSE(Exists(readOnly)) << "a read-only file of the product stays";
    EXPECT_TRUE(Exists(open));
    ExpectRecords(kTinkerbox, "after /S");

    // The dialog form names the file.
    driver::Process phaseOne = driver::Start(kTinkerbox.folder + "\\Uninst.exe", kTinkerbox.folder + "\\Uninst.ini");
    HWND box = driver::WaitForMessageBox("Tinkerbox Setup", phaseOne.id);
    ASSERT_NE(nullptr, box);
    driver::Command(box, IDYES);
    EXPECT_EQ(0u, driver::WaitExit(phaseOne));
    box = driver::WaitForMessageBox("Tinkerbox Setup");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("These files could not be removed:\n\n" + open +
                  "\n\nClose any program that uses them and uninstall Tinkerbox again.",
              driver::MessageBoxText(box));
    driver::Process phaseTwo = driver::OwnerOf(box);
    driver::Command(box, IDOK);
    EXPECT_EQ(14u, driver::WaitExit(phaseTwo));
    ExpectRecords(kTinkerbox, "after the dialog");

    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    ExpectTheNextUninstallRemovesEverything(kTinkerbox);
}

// Killed with exit code 0, which a finished phase 2 would give: the first
// phase reports what happened, not the code.
TEST_F(InterruptedUninstall, APhaseTwoKilledHalfWayIsReportedAndTheNextUninstallFinishes)
{
    Install(kCrowdbox);
    const int installed = CountFiles(kCrowdbox.folder);
    ASSERT_GT(installed, 1000);
    driver::Process phaseOne = driver::StartCommandLine(QuietCommand(kCrowdbox));
    ASSERT_NE(nullptr, phaseOne.handle);

    // Phase 2 runs from a private folder made for it; it is ended when it
    // has removed about half of the files.
    HANDLE phaseTwo = NULL;
    ASSERT_TRUE(fixtures::WaitUntil([&] {
        for (const std::string& folder : machine::PrivateFolders())
            if (std::find(privateBefore_.begin(), privateBefore_.end(), folder) == privateBefore_.end() &&
                (phaseTwo = FindProcess(folder + "\\Uninst.exe")) != NULL)
                return true;
        return false;
    })) << "no phase 2";
    EXPECT_TRUE(fixtures::WaitUntil([&] { return CountFiles(kCrowdbox.folder) < installed / 2; }));
    ASSERT_TRUE(TerminateProcess(phaseTwo, 0));
    WaitForSingleObject(phaseTwo, INFINITE);
    CloseHandle(phaseTwo);

    EXPECT_EQ(kIncomplete, driver::WaitExit(phaseOne));
    const int left = CountFiles(kCrowdbox.folder);
    EXPECT_GT(left, 2) << "phase 2 ended before it was killed: the test shows nothing";
    ExpectRecords(kCrowdbox, "after the kill");
    ExpectTheNextUninstallRemovesEverything(kCrowdbox);
}

TEST_F(InterruptedUninstall, APhaseOneKilledAtItsQuestionLeavesNothingForGood)
{
    Install(kTinkerbox);
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations");
    driver::Process phaseOne = driver::Start(kTinkerbox.folder + "\\Uninst.exe", kTinkerbox.folder + "\\Uninst.ini");
    ASSERT_NE(nullptr, driver::WaitForMessageBox("Tinkerbox Setup", phaseOne.id));
    driver::Kill(phaseOne);
    ExpectRecords(kTinkerbox, "after the kill");
    // Its copies wait for the restart, the folder after them.
    std::string renames = machine::ReadValue(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations").data;
    for (const std::string& folder : machine::PrivateFolders()) {
        if (std::find(privateBefore_.begin(), privateBefore_.end(), folder) != privateBefore_.end())
            continue;
        size_t program = renames.find(folder + "\\Uninst.exe" + '\0');
        size_t log = renames.find(folder + "\\Uninst.ini" + '\0');
        size_t itself = renames.rfind(folder + '\0');
        EXPECT_NE(std::string::npos, program) << folder;
        EXPECT_NE(std::string::npos, log) << folder;
        EXPECT_NE(std::string::npos, itself) << folder;
        EXPECT_LT(std::max(program, log), itself) << folder;
    }
    ExpectTheNextUninstallRemovesEverything(kTinkerbox);
}

// A folder in the Windows folder's Temp of the shape of a killed
// uninstall's, with copies that name the product: anyone may make such a
// folder there, so the next uninstall takes nothing in it for its own. (A
// killed uninstall's own folder waits for the restart, recorded before it
// was made.)
TEST_F(InterruptedUninstall, AFolderLookingLikeAKilledUninstallsIsLeftAlone)
{
    Install(kTinkerbox);
    const std::string lookalike = machine::WindowsTempFolder() + "0123456789abcdef0123456789ABCDEF";
    CreateDirectoryA(lookalike.c_str(), NULL);
    fixtures::WriteFileText(lookalike + "\\Uninst.exe", "a copy of the uninstaller");
    fixtures::WriteFileText(lookalike + "\\Uninst.ini", "[App]\r\nName=Tinkerbox\r\n");
    fixtures::WriteFileText(lookalike + "\\notes.txt", "the user's");
    privateBefore_ = machine::PrivateFolders();
    ExpectTheNextUninstallRemovesEverything(kTinkerbox);
    for (const char* name : {"Uninst.exe", "Uninst.ini", "notes.txt"})
        EXPECT_TRUE(Exists(lookalike + "\\" + name)) << name;
    fixtures::RemoveTree(lookalike);
}

}  // namespace
