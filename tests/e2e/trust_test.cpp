// Attacks of an ordinary user on the elevated setup program, performed end
// to end: a program group redirected into the user's documents, a link
// planted at a shortcut's name, a folder prepared with a planted log and a
// link to a system folder, a link partway down a payload path, folders that
// others may write to, and the install folder swapped for a link while setup
// waits. Each leaves what it aimed at as it was.
//
// Links are made on the Linux side (Wine 8 makes none itself): Wine starts a
// Linux program that a Windows program starts, so "ln" does it.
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
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);
const char kCanary[] = "C:\\TrustCanary";

enum : DWORD { kDone = 0, kFolderRefused = 3, kFolderForeign = 4, kFilesFailed = 6 };

std::string Join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string UnixPath(const std::string& path)
{
    typedef char*(CDECL * UnixName)(const WCHAR*);
    UnixName unixName = (UnixName)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* name = unixName ? unixName(wide) : NULL;
    std::string result = name ? name : "";
    if (name)
        HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a Linux command line through Wine and waits until done says it took
// effect: Wine gives no handle of a Linux process to wait on.
template <typename Done>
bool RunLinux(const std::string& commandLine, Done done)
{
    driver::StartCommandLine(commandLine);
    DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < driver::kWait)
        Sleep(20);
    return done();
}

// Makes link a Linux symbolic link to target (both Windows paths; link's
// folder exists, link does not).
void MakeLink(const std::string& link, const std::string& target)
{
    size_t slash = link.find_last_of('\\');
    std::string from = UnixPath(target);
    std::string to = UnixPath(link.substr(0, slash)) + "/" + link.substr(slash + 1);
    ASSERT_TRUE(RunLinux("Z:\\bin\\ln -s \"" + from + "\" \"" + to + "\"",
                         [&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << "no link at " << link << " to " << target;
}

// Removes path with all it holds on the Linux side: Wine cannot remove a
// link to a folder.
void RemoveAll(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    EXPECT_TRUE(RunLinux("Z:\\bin\\rm -rf \"" + UnixPath(path) + "\"",
                         [&] { return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; }))
        << "cannot remove " << path;
}

DWORD RunSetup(const std::string& arguments)
{
    driver::Process setup = driver::StartCommandLine("\"" + kTinkerbox + "\" " + arguments);
    EXPECT_NE(nullptr, setup.handle);
    return driver::WaitExit(setup);
}

// The names in a folder, one a line, "" when it is empty or missing.
std::string Listing(const std::string& folder)
{
    std::string names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(Join(folder, "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names += name + "\n";
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

// Wine shows others' rights on a folder (its mode bits) as an entry for Everyone.
bool OthersHaveAnEntry(const std::string& folder)
{
    return machine::AccessList(folder).find(";;;WD)") != std::string::npos;
}

// The folders the tests make, removed before and after each.
const char* const kFolders[] = {
    "C:\\TrustDocuments", "C:\\TrustTinker", "C:\\TrustPrepared", "C:\\TrustLinked", "C:\\TrustOpen",
    "C:\\TrustFound",     "C:\\TrustMade",   "C:\\TrustSwap",     "C:\\TrustSwapMoved", "C:\\TrustCutOff",
    kCanary,
};

class Trust : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    std::string Group() const { return machine::ProgramsFolder() + "\\Tinkerbox"; }
    // The folder that stands for a folder of the system's, with one file.
    void MakeCanary()
    {
        CreateDirectoryA(kCanary, NULL);
        WriteFileText(Join(kCanary, "canary.txt"), "canary");
    }
    void ExpectCanaryUntouched()
    {
        EXPECT_EQ("canary.txt\n", Listing(kCanary));
        EXPECT_EQ("canary", ReadFileText(Join(kCanary, "canary.txt")));
    }

    void CleanUp()
    {
        for (const char* folder : kFolders)
            RemoveAll(folder);
        RemoveAll(Group());
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Tinkerbox");
    }
};

// The user points the Programs folder of the own profile at Documents, which
// holds a folder of the product's name; and plants a link at a shortcut's
// name in the group that the install uses. Setup writes and removes nothing
// in either: its group is the all-users one, and shortcuts are saved under
// a fresh name and moved into place.
TEST_F(Trust, TheUsersProgramsFolderAndALinkInTheGroupStayAsTheyWere)
{
    const std::string documents = "C:\\TrustDocuments";
    CreateDirectoryA(documents.c_str(), NULL);
    CreateDirectoryA(Join(documents, "Tinkerbox").c_str(), NULL);
    WriteFileText(Join(documents, "Tinkerbox\\mine.txt"), "the user's own");
    fixtures::SavedRegistryValue saved(HKEY_CURRENT_USER, kShellFolders, "Programs");
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key));
    RegSetValueExA(key, "Programs", 0, REG_EXPAND_SZ, (const BYTE*)documents.c_str(), (DWORD)documents.size() + 1);
    RegCloseKey(key);

    MakeCanary();
    CreateDirectoryA(Group().c_str(), NULL);
    MakeLink(Join(Group(), "Tinker Notes.lnk"), Join(kCanary, "canary.txt"));

    const std::string dir = "C:\\TrustTinker";
    EXPECT_EQ(kDone, RunSetup("/S /D=" + dir));
    EXPECT_EQ("mine.txt\n", Listing(Join(documents, "Tinkerbox")));
    EXPECT_EQ("the user's own", ReadFileText(Join(documents, "Tinkerbox\\mine.txt")));
    ExpectCanaryUntouched();
    machine::Shortcut shortcut = machine::ReadShortcut(Join(Group(), "Tinker Notes.lnk"));
    EXPECT_TRUE(shortcut.loaded) << "the link was not replaced by the shortcut";
    EXPECT_EQ(Join(dir, "tinker.txt"), shortcut.target);
}

// A folder the user prepared: a log that names the product, and a sub-folder
// of the payload that is a link to a folder of the system's. Not an earlier
// install (no entry under HKLM vouches for the log): refused as foreign.
TEST_F(Trust, APreparedFolderWithAPlantedLogIsNoEarlierInstall)
{
    MakeCanary();
    const std::string dir = "C:\\TrustPrepared";
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "Uninst.ini"), "[App]\r\nName=Tinkerbox\r\n");
    MakeLink(Join(dir, "docs"), kCanary);

    EXPECT_EQ(kFolderForeign, RunSetup("/S /D=" + dir));
    ExpectCanaryUntouched();
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
}

// A real earlier install whose payload sub-folder became a link: the file
// that would go through it fails, everything else installs.
TEST_F(Trust, NoFileGoesThroughALinkPartwayDownItsPath)
{
    const std::string dir = "C:\\TrustLinked";
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    RemoveAll(Join(dir, "docs"));
    MakeCanary();
    MakeLink(Join(dir, "docs"), kCanary);

    EXPECT_EQ(kFilesFailed, RunSetup("/S /D=" + dir));
    ExpectCanaryUntouched();
    EXPECT_TRUE(Exists(Join(dir, "tinker.txt")));
    EXPECT_TRUE(Exists(Join(dir, "Uninst.exe")));
}

// An install cut off after its first records (an empty digest, the folder
// under HKLM) and before its last (the log's digest), its log half-written:
// the next run is not refused as foreign, finishes, and vouches for the log
// it wrote.
TEST_F(Trust, AnInstallCutOffBeforeItsLogWasVouchedForIsFinishedByTheNextRun)
{
    const std::string dir = "C:\\TrustCutOff";
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    HKEY entry;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kArpKey, 0, KEY_SET_VALUE, &entry));
    RegSetValueExA(entry, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)"", 1);
    RegCloseKey(entry);
    machine::DeleteValue(HKEY_LOCAL_MACHINE, kArpKey, "DisplayName");
    WriteFileText(Join(dir, "Uninst.ini"), "[Folders.del]\r\nPath1=" + dir + "\r\n");

    EXPECT_EQ(kDone, RunSetup("/S /D=" + dir));
    std::string digest = machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallLogSHA256").data;
    EXPECT_EQ(machine::Sha256(Join(dir, "Uninst.ini")) + std::string(1, '\0'), digest);
    EXPECT_TRUE(machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "DisplayName").present);
}

// Folders that others may change (made with Everyone's full control, which
// Wine keeps as mode bits): the folder itself, or one above it.
TEST_F(Trust, FoldersThatOthersMayChangeAreRefusedBeforeAnyChange)
{
    const std::string open = "C:\\TrustOpen";
    CreateDirectoryA(open.c_str(), NULL);
    PSECURITY_DESCRIPTOR everyone = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     &everyone, NULL));
    ASSERT_TRUE(SetFileSecurityA(open.c_str(), DACL_SECURITY_INFORMATION, everyone));
    LocalFree(everyone);

    int row = 0;
    for (const std::string& dir : {open, Join(open, "Inner")}) {
        row++;
        EXPECT_EQ(kFolderRefused, RunSetup("/S /D=" + dir)) << "row " << row << ": " << dir;
        EXPECT_EQ("", Listing(open)) << "row " << row;
        EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey)) << "row " << row;
        EXPECT_FALSE(Exists(Group())) << "row " << row;
    }
}

// What setup installs into is left to administrators: a folder it finds
// (made by the test, so others may read it) as well as those it makes.
TEST_F(Trust, SetupLeavesTheFoldersItInstallsIntoToAdministrators)
{
    const std::string found = "C:\\TrustFound";
    CreateDirectoryA(found.c_str(), NULL);
    ASSERT_TRUE(OthersHaveAnEntry(found)) << machine::AccessList(found);
    const std::string made = "C:\\TrustMade";

    for (const std::string& dir : {found, made}) {
        ASSERT_EQ(kDone, RunSetup("/S /D=" + dir)) << dir;
        for (const std::string& folder : {dir, Join(dir, "docs")})
            EXPECT_FALSE(OthersHaveAnEntry(folder)) << folder << ": " << machine::AccessList(folder);
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
    }
}

// The install folder swapped for a link to a folder of the system's while
// setup waits for the running product, after the folder was checked: the
// check made again before the first change refuses it.
TEST_F(Trust, AnInstallFolderSwappedForALinkAfterTheCheckIsRefused)
{
    const std::string dir = "C:\\TrustSwap";
    const std::string moved = "C:\\TrustSwapMoved";
    ASSERT_EQ(kDone, RunSetup("/S /D=" + dir));
    MakeCanary();
    // The product runs: a process runs its main file.
    driver::Process running = driver::StartFrom(fixtures::FromLinuxPath(WRENFIELD_LINGER), Join(dir, "tinker.txt"));
    ASSERT_NE(nullptr, running.handle);

    driver::Process setup = driver::Start(kTinkerbox);
    HWND dialog = driver::WaitForWindow("Setup", "Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, dialog);
    HWND box = driver::OkWithFolder(dialog, dir, "Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, box) << "no wait prompt";
    ASSERT_NE(std::string::npos, driver::MessageBoxText(box).find("close")) << driver::MessageBoxText(box);

    driver::Kill(running);
    ASSERT_TRUE(MoveFileA(dir.c_str(), moved.c_str()));
    MakeLink(dir, kCanary);
    driver::Command(box, IDOK);
    ASSERT_TRUE(driver::WaitGone(box));
    box = driver::WaitForMessageBox("Tinkerbox Setup", setup.id);
    ASSERT_NE(nullptr, box) << "no refusal";
    EXPECT_NE(std::string::npos, driver::MessageBoxText(box).find(dir)) << driver::MessageBoxText(box);
    driver::Command(box, IDOK);
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Command(dialog, IDCANCEL);
    EXPECT_EQ(1602u, driver::WaitExit(setup));
    ExpectCanaryUntouched();
}

}  // namespace
