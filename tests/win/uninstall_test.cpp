// The uninstaller's functions against the real platform: the command line,
// the registry and folder cleanup driven by a log, and the WinInit.Ini edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "folder_guard.h"
#include "machine.h"
#include "uninstall.h"

#include <shlobj.h>

using fixtures::Exists;
using fixtures::IsFolder;
using fixtures::ReadFileText;
using fixtures::ScratchFolder;
using fixtures::WriteFileText;

namespace {

// Each row gives the arguments after the program name and what ReadCommandLine should leave
// behind: its return (nonzero means phase two), the global ActiveLogPath and the global Quiet
// flag. All three are checked after every call, so a row that sets Quiet must not make a later row
// appear quiet unless that row sets it again.
TEST(ReadCommandLine, ChoosesThePhaseAndTheLogPath)
{
    // 300 characters is past what the log path holds. The rows built from it expect an empty log,
    // not the first part of the text. The 259-character row beside it still comes through whole.
    const std::string longText(300, 'p');
    struct {
        std::string arguments;
        bool phaseTwo;
        std::string log;
        bool quiet;
    } cases[] = {
        {"", false, "", false},
        {"C:\\Fern\\Uninst.ini", false, "C:\\Fern\\Uninst.ini", false},
        {"\"C:\\Fern Wick\\Uninst.ini\"", false, "\"C:\\Fern Wick\\Uninst.ini\"", false},
        {"C:\\Fern\\Uninst.ini  ", false, "C:\\Fern\\Uninst.ini  ", false},
        {"/x:C:\\Temp\\osf1.ini", true, "C:\\Temp\\osf1.ini", false},  // 5
        {"junk /x:C:\\Temp\\osf1.ini", true, "C:\\Temp\\osf1.ini", false},
        {"/X:C:\\Temp\\osf1.ini", false, "/X:C:\\Temp\\osf1.ini", false},
        {"/x:a/x:b", true, "a/x:b", false},
        // Too long for the path: taken as no path at all, never cut.
        {std::string(259, 'p'), false, std::string(259, 'p'), false},
        {longText, false, "", false},  // 10
        {"/x:" + longText, true, "", false},
        // The unattended forms: "/S" first, then the log (phase 2: "/S /x:").
        {"/S C:\\Fern\\Uninst.ini", false, "C:\\Fern\\Uninst.ini", true},
        {"/s  C:\\Fern Wick\\Uninst.ini", false, "C:\\Fern Wick\\Uninst.ini", true},
        {"/S", false, "", true},
        {"/S /x:C:\\Temp\\osf1.ini", true, "C:\\Temp\\osf1.ini", true},  // 15
        {"/Sx C:\\Fern\\Uninst.ini", false, "/Sx C:\\Fern\\Uninst.ini", false},
        {"C:\\Fern\\Uninst.ini /S", false, "C:\\Fern\\Uninst.ini /S", false},
        {"/S " + std::string(259, 'p'), false, std::string(259, 'p'), true},
        {"/S " + longText, false, "", true},
    };
    // Rows count from 1, so a failure message matches the "// 5", "// 10" and "// 15" markers in
    // the table.
    int row = 0;
    for (const auto& c : cases) {
        row++;
        // Only the truth of the return matters here, so it is compared as a boolean. The call's
        // side effects on ActiveLogPath and Quiet are read just after.
        EXPECT_EQ(c.phaseTwo, ReadCommandLine(c.arguments.c_str()) != FALSE) << "row " << row;
        EXPECT_EQ(c.log, ActiveLogPath) << "row " << row;
        EXPECT_EQ(c.quiet, Quiet != FALSE) << "row " << row;
    }
    // The last rows leave the shared Quiet flag set. Clearing it keeps later tests from inheriting
    // unattended mode.
    Quiet = FALSE;
}

// LoadAppName reads Name from the [App] section of the log at ActiveLogPath into AppName and
// builds Caption from it. An empty name, a wrong section or a missing file must all report
// failure. A 200-character name is cut to 123 characters rather than refused.
TEST(LoadAppName, ReadsTheNameAndCutsItToWhatTheMessagesHold)
{
    ScratchFolder scratch("appname");
    struct {
        std::string content;
        bool loaded;
        std::string name;
    } cases[] = {
        {"[App]\r\nName=Fernwickhold\r\n", true, "Fernwickhold"},
        {"[App]\r\nName=\r\n", false, ""},
        {"[Other]\r\nName=Fernwickhold\r\n", false, ""},
        {"[App]\r\nName=" + std::string(200, 'n') + "\r\n", true, std::string(123, 'n')},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        // The same file is overwritten for each row, so every call sees only that row's content.
        std::string log = scratch / "Uninst.ini";
        WriteFileText(log, c.content);
        lstrcpyA(ActiveLogPath, log.c_str());
        EXPECT_EQ(c.loaded, LoadAppName() != FALSE) << "row " << row;
        EXPECT_EQ(c.name, AppName) << "row " << row;
        // Caption is the name plus " Setup", so "Fernwickhold" gives "Fernwickhold Setup" and the
        // cut row gives 123 + 6 = 129 characters. When loading fails, Caption must stay empty.
        EXPECT_EQ(c.loaded ? c.name + " Setup" : "", Caption) << "row " << row;
    }
    lstrcpyA(ActiveLogPath, (scratch / "missing.ini").c_str());
    EXPECT_FALSE(LoadAppName());
}

// Checks where phase 1 puts its copies, what they hold, how they are recorded for removal at
// restart, and that DiscardTempCopies takes them away again.
TEST(RelocateToTemp, CopiesLogAndProgramIntoANewProtectedFolderInTheWindowsTemporaryFolder)
{
    ScratchFolder scratch("relocate");
    std::string log = scratch / "Uninst.ini";
    const std::string content = "[App]\r\nName=Fernwickhold\r\n";
    WriteFileText(log, content);
    lstrcpyA(ActiveLogPath, log.c_str());
    // This snapshot of the private folders that already exist lets the test show that the folder
    // made is new. It also shows that a failing call leaves no folder behind.
    std::vector<std::string> before = machine::PrivateFolders();
    // RelocateToTemp adds entries to this machine-wide value, so the test keeps it in a fixture
    // object for the length of the test.
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE,
                                         "System\\CurrentControlSet\\Control\\Session Manager",
                                         "PendingFileRenameOperations");
    ASSERT_EQ(ExitUninstalled, RelocateToTemp());

    // Directly in the Windows folder's temporary folder, never the user's,
    // under a name of 32 hexadecimal digits made for this run.
    std::string folder = PrivateFolder;
    std::string temp = machine::WindowsTempFolder();
    // The comparison ignores case and covers only the temporary folder's length, so the made
    // folder must start with it. The rest must be exactly 32 characters with no further level.
    ASSERT_EQ(0, _strnicmp(temp.c_str(), folder.c_str(), temp.size())) << folder;
    std::string name = folder.substr(temp.size());
    EXPECT_EQ(32u, name.size()) << folder;
    // Only lowercase hexadecimal digits pass; an uppercase A to F would make find_first_not_of
    // return a position.
    EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef")) << folder;
    EXPECT_EQ(before.end(), std::find(before.begin(), before.end(), folder)) << "not new";
    std::string userTemp = machine::TempFolder();
    // Starting with the user's own temporary folder would also fail, so the folder cannot sit
    // there.
    EXPECT_NE(0, _strnicmp(userTemp.c_str(), folder.c_str(), userTemp.size())) << folder;

    // The log is read from here on in its copy, which is the log unchanged.
    EXPECT_EQ(folder + "\\Uninst.ini", ActiveLogPath);
    // The copy must equal the original, and the original must be left unchanged beside it.
    EXPECT_EQ(content, ReadFileText(ActiveLogPath));
    EXPECT_EQ(content, ReadFileText(log));
    EXPECT_EQ(folder + "\\Uninst.exe", TempExePath);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(NULL, self, sizeof self);
    // The whole bytes of the running test program are compared, so TempExePath must be a copy of
    // whatever program called RelocateToTemp.
    EXPECT_TRUE(ReadFileText(self) == ReadFileText(TempExePath)) << "the program copy differs";

    // Recorded for the restart as they are made, the folder (made first)
    // again after its files, which the platform must remove before it: a
    // phase killed before it removed them leaves nothing for good.
    std::string renames = machine::ReadValue(HKEY_LOCAL_MACHINE,
                                             "System\\CurrentControlSet\\Control\\Session Manager",
                                             "PendingFileRenameOperations").data;
    // Entries in this value end with a zero byte. Searching with the terminator attached matches a
    // whole entry, never a longer path that begins with the same text.
    size_t programAt = renames.find(TempExePath + std::string(1, '\0'));
    size_t logAt = renames.find(std::string(ActiveLogPath) + '\0');
    // The folder must appear twice, so rfind finds its last entry here and find, further down,
    // finds its first.
    size_t folderAt = renames.rfind(folder + '\0');
    EXPECT_NE(std::string::npos, programAt);
    EXPECT_NE(std::string::npos, logAt);
    EXPECT_NE(std::string::npos, folderAt);
    // The last folder entry must come after both files, since a folder still holding them cannot
    // be removed first.
    EXPECT_LT(std::max(programAt, logAt), folderAt) << "the folder before its files";
    // The first folder entry must precede both files, which means it was recorded as soon as the
    // folder was made.
    EXPECT_LT(renames.find(folder + '\0'), std::min(programAt, logAt)) << "the folder only after its files";

    // This is the cleanup used when phase 1 ends early; the folder must be gone at once, not only
    // at restart.
    DiscardTempCopies();
    EXPECT_FALSE(Exists(folder)) << "the copies stay where phase 1 ends early";

    // A log that cannot be read: nothing to run on, and nothing left.
    lstrcpyA(ActiveLogPath, (scratch / "missing.ini").c_str());
    // With no log to read there is no copy to make. The discard afterwards must leave exactly the
    // private folders that existed before the test.
    EXPECT_EQ(ExitLogUnreadable, RelocateToTemp());
    DiscardTempCopies();
    EXPECT_EQ(before, machine::PrivateFolders());
}

// The answer must be FALSE both before and after relocation, because this program runs from its
// build folder, not from a folder made by phase 1.
TEST(RunsFromPrivateFolder, NotThisTestProgramWhateverTheLog)
{
    // The test program runs from its build folder: no log makes that a
    // folder of phase 1's making (the real phase 2 is shown end to end).
    ScratchFolder scratch("private");
    std::string log = scratch / "Uninst.ini";
    WriteFileText(log, "[App]\r\nName=Fernwickhold\r\n");
    lstrcpyA(ActiveLogPath, log.c_str());
    EXPECT_FALSE(RunsFromPrivateFolder());
    ASSERT_EQ(ExitUninstalled, RelocateToTemp());
    // Although ActiveLogPath now points into the new private folder, the answer stays FALSE, so
    // the log's location alone cannot make it TRUE.
    EXPECT_FALSE(RunsFromPrivateFolder()) << ActiveLogPath;
    DiscardTempCopies();
}

// A product of the tests' own, whose key under HKLM holds the log's digest.
const char kVouchedProduct[] = "WrenfieldVouchTest";

// The digest recorded under the product's HKLM key must match the log on disk exactly. The rows
// record it, then alter either the registry or the file.
TEST(IsActiveLogVouchedFor, OnlyTheLogWhoseDigestIsRecorded)
{
    ScratchFolder scratch("vouched");
    const std::string key = machine::ProductKey(kVouchedProduct);
    // Leftovers from an earlier run are removed so the first row starts without a key.
    machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
    const std::string log = scratch / "Uninst.ini";
    const std::string content = "[App]\r\nName=WrenfieldVouchTest\r\n[Folders.del]\r\nPath1=C:\\Vouch\r\n";
    struct {
        const char* what;
        std::string recorded;  // "-": no value; "--": no key
        std::string onDisk;
        bool vouched;
    } cases[] = {
        {"the log as recorded", "", content, true},
        {"no key", "--", content, false},
        {"a key without the digest", "-", content, false},
        {"one byte changed", "", content.substr(0, content.size() - 3) + "X\r\n", false},
        {"a row added", "", content + "Path2=C:\\Other\r\n", false},  // 5
        {"the digest in capitals", "upper", content, true},
        {"a digest cut short", "short", content, false},
        {"an empty log", "", "", false},
    };
    // AppName picks the product key whose digest is checked, and ActiveLogPath the file that is
    // hashed.
    Quiet = TRUE;  // no message box
    lstrcpyA(AppName, kVouchedProduct);
    lstrcpyA(ActiveLogPath, log.c_str());
    int row = 0;
    for (const auto& c : cases) {
        row++;
        // Each row starts from no key and the original content. The digest is recorded from that
        // content before any change is made.
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
        WriteFileText(log, content);
        if (c.recorded != "--")
            machine::VouchForLog(kVouchedProduct, log);
        if (c.recorded == "-")
            machine::DeleteValue(HKEY_LOCAL_MACHINE, key, "UninstallLogSHA256");
        std::string digest = machine::Sha256(log);
        // Capital hexadecimal digits must still be accepted. A digest of 63 of its 64 digits must
        // not be.
        if (c.recorded == "upper" || c.recorded == "short") {
            if (c.recorded == "upper")
                CharUpperA(&digest[0]);
            else
                digest.resize(63);
            HKEY handle;
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &handle);
            RegSetValueExA(handle, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)digest.c_str(),
                           (DWORD)digest.size() + 1);
            RegCloseKey(handle);
        }
        // The file is rewritten only after the digest has been taken, so a changed or empty onDisk
        // no longer matches what was recorded.
        WriteFileText(log, c.onDisk);
        EXPECT_EQ(c.vouched, IsActiveLogVouchedFor() != FALSE) << "row " << row << ": " << c.what;
    }
    Quiet = FALSE;
    machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
}

// This is the root of every key the registry cleanup tests make under HKEY_CURRENT_USER; SetUp and
// TearDown remove it whole.
const std::string kTestKey = "Software\\WrenfieldTest";

// RegCreateKeyExA also makes any missing keys above the one named, so a single call can build a
// deep path. The length passed includes the terminator. Return codes are not checked.
void SetValue(const std::string& key, const char* name, const char* text)
{
    HKEY handle;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle, NULL);
    RegSetValueExA(handle, name, 0, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1);
    RegCloseKey(handle);
}

bool Has(const std::string& key) { return machine::KeyExists(HKEY_CURRENT_USER, key); }
bool HasValue(const std::string& key, const char* name)
{
    return machine::ReadValue(HKEY_CURRENT_USER, key, name).present;
}

class RegistryCleanupTest : public ::testing::Test {
protected:
    // The test builds a nested tree under Tree, a key with two values and a subkey under Values,
    // and a sibling Other that no row may touch.
    void SetUp() override
    {
        machine::DeleteKeyTree(HKEY_CURRENT_USER, kTestKey);
        SetValue(kTestKey + "\\Tree\\A\\B\\C", "deep", "1");
        SetValue(kTestKey + "\\Tree\\A", "mid", "1");
        SetValue(kTestKey + "\\Tree\\D", "side", "1");
        SetValue(kTestKey + "\\Values", "gone", "1");
        SetValue(kTestKey + "\\Values", "kept", "1");
        SetValue(kTestKey + "\\Values\\Sub", "inner", "1");
        SetValue(kTestKey + "\\Other", "x", "1");
    }
    void TearDown() override
    {
        machine::DeleteKeyTree(HKEY_CURRENT_USER, kTestKey);
        DeleteFileA(log_.c_str());
    }
    // The log holds only a [Registry.del] section, so the rows are the entries alone.
    void Run(const std::string& entries)
    {
        WriteFileText(log_, "[Registry.del]\r\n" + entries);
        lstrcpyA(ActiveLogPath, log_.c_str());
        // The rows name the product's own key, Software\<name>.
        lstrcpyA(AppName, "WrenfieldTest");
        RegistryCleanup();
    }
    // The log lives in the user's temporary folder, and TearDown deletes it after each test.
    std::string log_ = machine::TempFolder() + "wrf-registry.ini";
};

// A row without a value removes the named key with everything below it. A row with a value removes
// only that value and leaves the key, its other values and its subkeys. The root is matched in any
// case, as "hkcu" shows.
TEST_F(RegistryCleanupTest, RemovesWholeTreesAndSingleValues)
{
    Run("Key1=HKCU\r\nSubKey1=" + kTestKey + "\\Tree\r\n"
        "Key2=hkcu\r\nSubKey2=" + kTestKey + "\\Values\r\nValue2=gone\r\n");
    EXPECT_FALSE(Has(kTestKey + "\\Tree"));
    EXPECT_TRUE(Has(kTestKey + "\\Values"));
    EXPECT_FALSE(HasValue(kTestKey + "\\Values", "gone"));
    EXPECT_TRUE(HasValue(kTestKey + "\\Values", "kept"));
    EXPECT_TRUE(Has(kTestKey + "\\Values\\Sub"));
    EXPECT_TRUE(Has(kTestKey + "\\Other"));

    // A second run finds nothing more to do.
    Run("Key1=HKCU\r\nSubKey1=" + kTestKey + "\\Tree\r\n"
        "Key2=hkcu\r\nSubKey2=" + kTestKey + "\\Values\r\nValue2=gone\r\n");
    EXPECT_TRUE(HasValue(kTestKey + "\\Values", "kept"));
    EXPECT_TRUE(Has(kTestKey + "\\Other"));
}

// The long root name HKEY_CURRENT_USER is not taken, so Other survives. An empty SubKey is skipped
// rather than read as the root itself. Key4 is absent, so the walk stops before Key5. Tree\D goes,
// but its sibling Tree\A keeps its subkeys.
TEST_F(RegistryCleanupTest, SkipsUnknownRootsAndEmptyKeysAndStopsAtTheFirstGap)
{
    Run("Key1=HKEY_CURRENT_USER\r\nSubKey1=" + kTestKey + "\\Other\r\n"
        "Key2=HKCU\r\nSubKey2=\r\n"
        "Key3=HKCU\r\nSubKey3=" + kTestKey + "\\Tree\\D\r\n"
        "Key5=HKCU\r\nSubKey5=" + kTestKey + "\\Values\r\n");
    EXPECT_TRUE(Has(kTestKey + "\\Other")) << "an unknown root was used";
    EXPECT_TRUE(Has("Software")) << "an empty key reached the root";
    EXPECT_FALSE(Has(kTestKey + "\\Tree\\D")) << "the entry after the skipped ones was not done";
    EXPECT_TRUE(Has(kTestKey + "\\Values")) << "the walk went past the missing Key4";
    EXPECT_TRUE(Has(kTestKey + "\\Tree\\A\\B\\C"));
}

TEST_F(RegistryCleanupTest, ACutNameIsNeverUsed)
{
    // 255 characters may be the cut front of a longer name: skipped.
    std::string longKey = kTestKey + "\\" + std::string(255 - kTestKey.size() - 1, 'k');
    // kTestKey is 22 characters, so the key is 22 + 1 + 232 = 255 characters. The log names it
    // with "tail" appended; a reading cut at 255 characters would name this very key, and the key
    // must survive.
    SetValue(longKey, "v", "1");
    Run("Key1=HKCU\r\nSubKey1=" + longKey + "tail\r\n");
    EXPECT_TRUE(Has(longKey));
}

TEST_F(RegistryCleanupTest, SkipsAChildWhosePathDoesNotFitAndKeepsItsParent)
{
    // The parent path is 22 + 1 + 218 = 241 characters. The child adds a separator and 30
    // characters, making 272 in all.
    std::string parent = kTestKey + "\\" + std::string(240 - kTestKey.size(), 'p');
    SetValue(parent, "v", "1");
    // Made relative to its parent: the whole path is too long to name at once.
    HKEY parentKey, childKey;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_ALL_ACCESS, &parentKey));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parentKey, std::string(30, 'c').c_str(), 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &childKey, NULL));
    RegCloseKey(childKey);
    RegCloseKey(parentKey);
    Run("Key1=HKCU\r\nSubKey1=" + parent + "\r\n");
    // When a child cannot be removed, its parent must stay, not only the child.
    EXPECT_TRUE(Has(parent)) << "the parent went although its child could not";
}

// RegistryCleanup must delete the product's HKCU key but keep the HKLM key that holds the log's
// digest, because phase 2 still reads it. RemoveProductKey removes that key afterwards.
TEST(RegistryCleanup, LeavesTheProductsOwnKeyToPhaseTwoWhichRemovesItLast)
{
    const std::string key = machine::ProductKey(kVouchedProduct);
    HKEY handle;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &handle, NULL));
    // Only the presence of this value is checked here, never its content. The length of 2 counts
    // "0" and its terminator.
    RegSetValueExA(handle, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)"0", 2);
    RegCloseKey(handle);
    const std::string own = std::string("Software\\") + kVouchedProduct;
    SetValue(own, "v", "1");
    ScratchFolder scratch("productkey");
    std::string log = scratch / "Uninst.ini";
    // As setup writes them: the product's key whole, after a key of its own.
    WriteFileText(log, "[Registry.del]\r\nKey1=HKCU\r\nSubKey1=" + own + "\r\nKey2=HKLM\r\nSubKey2=" + key + "\r\n");
    lstrcpyA(ActiveLogPath, log.c_str());
    lstrcpyA(AppName, kVouchedProduct);
    RegistryCleanup();
    EXPECT_FALSE(Has(own));
    EXPECT_TRUE(machine::ReadValue(HKEY_LOCAL_MACHINE, key, "UninstallLogSHA256").present)
        << "phase 2 could not check its log";

    RemoveProductKey();
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, key));
    // Cleanup should already have removed this key; deleting it again here leaves the registry
    // tidy however the checks went.
    machine::DeleteKeyTree(HKEY_CURRENT_USER, own);
}

// The rows use PathN and NukeN under [Folders.del]. Each test writes its trees inside its own
// scratch folder.
class FolderCleanupTest : public ::testing::Test {
protected:
    void TearDown() override { DeleteFileA(log_.c_str()); }
    void Run(const std::string& entries)
    {
        WriteFileText(log_, "[Folders.del]\r\n" + entries);
        lstrcpyA(ActiveLogPath, log_.c_str());
        FolderCleanup();
    }
    // A folder with a.txt, .profile and sub\b.txt.
    std::string Tree(const std::string& root)
    {
        // Because .profile begins with a dot, the files-only mode is shown to remove such names as
        // well.
        CreateDirectoryA(root.c_str(), NULL);
        WriteFileText(root + "\\a.txt", "a");
        WriteFileText(root + "\\.profile", "p");
        CreateDirectoryA((root + "\\sub").c_str(), NULL);
        WriteFileText(root + "\\sub\\b.txt", "b");
        return root;
    }
    std::string log_ = machine::TempFolder() + "wrf-folders.ini";
    ScratchFolder scratch_{"folders"};
};

// Nuke set to yes, in any case, removes the whole tree. Any other value, an empty value or no Nuke
// key removes only the files directly inside, so sub\b.txt stays.
TEST_F(FolderCleanupTest, RemovesTreesOrFilesAsTheModeSays)
{
    struct {
        const char* mode;  // null: no Nuke key at all
        bool tree;
    } cases[] = {{"yes", true}, {"YES", true}, {"no", false}, {"", false}, {nullptr, false}};
    int row = 0;
    for (const auto& c : cases) {
        row++;
        std::string root = Tree(scratch_ / ("T" + std::to_string(row)));
        // Odd rows end the path with a backslash, so rows 1, 3 and 5 show that a trailing
        // separator is accepted in each mode.
        Run("Path1=" + root + (row % 2 ? "\\" : "") + "\r\n" +
            (c.mode ? "Nuke1=" + std::string(c.mode) + "\r\n" : ""));
        EXPECT_FALSE(Exists(root + "\\a.txt")) << "row " << row;
        if (c.tree) {
            EXPECT_FALSE(Exists(root)) << "row " << row;
        } else {
            EXPECT_FALSE(Exists(root + "\\.profile")) << "row " << row;
            EXPECT_TRUE(Exists(root + "\\sub\\b.txt")) << "row " << row;
        }
    }
}

// A folder that does not exist is passed over and the walk goes on. An empty Path ends the walk,
// even when it is Path1.
TEST_F(FolderCleanupTest, GoesOnPastAMissingFolderAndStopsAtAnEmptyPath)
{
    std::string present = Tree(scratch_ / "present");
    std::string after = Tree(scratch_ / "after");
    Run("Path1=" + scratch_ / "missing" + "\r\nNuke1=yes\r\n"
        "Path2=" + present + "\r\nNuke2=yes\r\n"
        "Path3=\r\nNuke3=yes\r\n"
        "Path4=" + after + "\r\nNuke4=yes\r\n");
    EXPECT_FALSE(Exists(present + "\\sub"));
    EXPECT_TRUE(Exists(after + "\\sub")) << "the walk went past an empty Path3";

    Run("Path1=\r\nPath2=" + after + "\r\nNuke2=yes\r\n");
    EXPECT_TRUE(Exists(after + "\\sub")) << "an empty Path1 must end the walk";
}

// For each refused path, CheckFolder must not allow it, and a files-only cleanup must leave the
// canary written into the folder the path reaches. The current folder is the scratch folder, so
// the relative row resolves inside it.
TEST_F(FolderCleanupTest, NeverRemovesAFolderThatHoldsMoreThanTheProduct)
{
    using machine::SpecialFolder;
    std::string profile = SpecialFolder(CSIDL_PROFILE);
    // This sibling of the user's profile stands beside the real one as another user's profile
    // folder.
    std::string otherProfile = machine::Parent(profile) + "\\wrf-other-user";
    CreateDirectoryA(otherProfile.c_str(), NULL);
    CreateDirectoryA((scratch_ / "relative").c_str(), NULL);
    CreateDirectoryA((scratch_ / "relative\\folder").c_str(), NULL);
    // Each row names a folder in the log, with Nuke=no: a removal would take
    // the canary file in the folder that the name reaches.
    const struct {
        std::string path;
        std::string reaches;  // empty: path itself
    } refused[] = {
        {"relative\\folder", scratch_ / "relative\\folder"},
        {"C:\\", ""},
        {"C:\\windows", ""},
        {"C:\\Program Files", ""},
        {"C:\\users", ""},  // 5
        {profile, ""},
        {SpecialFolder(CSIDL_DESKTOPDIRECTORY), ""},
        {SpecialFolder(CSIDL_PERSONAL), ""},
        {machine::ProgramsFolder(), ""},
        {"C:\\Program Files\\..\\", "C:\\"},  // 10
        // Device and raw forms, administrative shares and streams. Wine has
        // no administrative shares, so there only the guard's verdict shows.
        {"\\\\.\\C:\\windows", "C:\\windows"},
        {"\\\\?\\C:\\windows", "C:\\windows"},
        {"\\\\?\\UNC\\localhost\\C$\\windows", "C:\\windows"},
        {"\\\\localhost\\C$\\windows", "C:\\windows"},
        {"\\\\.\\C:\\windows\\system32", "C:\\windows\\system32"},  // 15
        {"C:\\windows::$INDEX_ALLOCATION", "C:\\windows"},
        // The folders of all programs and all users
        {SpecialFolder(CSIDL_COMMON_APPDATA), ""},
        {SpecialFolder(CSIDL_PROGRAM_FILES_COMMON), ""},
        {SpecialFolder(CSIDL_PROGRAM_FILES_COMMONX86), ""},
        {machine::Parent(SpecialFolder(CSIDL_COMMON_DOCUMENTS)), ""},  // 20: Public
        {otherProfile, ""},
        {machine::TempFolder(), ""},
        {machine::Parent(machine::TempFolder()), ""},
        {SpecialFolder(CSIDL_APPDATA), ""},
        {SpecialFolder(CSIDL_LOCAL_APPDATA), ""},  // 25
        {SpecialFolder(CSIDL_FONTS), ""},
        {SpecialFolder(CSIDL_SYSTEM), ""},
        {SpecialFolder(CSIDL_STARTUP), ""},
        // The 64-bit Program Files, which a 32-bit uninstaller on 64-bit
        // Windows learns only from its environment.
        {machine::Environment("ProgramW6432", "C:\\Program Files"), ""},
        {machine::Environment("CommonProgramW6432", "C:\\Program Files\\Common Files"), ""},  // 30
    };
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(scratch_.path().c_str());
    int row = 0;
    for (const auto& r : refused) {
        row++;
        // The canary goes where the path leads, such as "C:\" for "C:\Program Files\..\", rather
        // than into the text of the path.
        std::string folder = r.reaches.empty() ? r.path : r.reaches;
        // A folder that already ends in a backslash, such as "C:\", gets no second one.
        std::string canary = folder + (folder.back() == '\\' ? "" : "\\") + "wrf-canary.txt";
        WriteFileText(canary, "c");
        EXPECT_TRUE(Exists(canary)) << "row " << row << ": no canary in " << folder;
        EXPECT_NE(FolderAllowed, CheckFolder(r.path.c_str())) << "row " << row << ": " << r.path;
        // Nuke=no removes files only, which would include the canary if the folder were accepted.
        Run("Path1=" + r.path + "\r\nNuke1=no\r\n");
        EXPECT_TRUE(Exists(canary)) << "row " << row << ": " << r.path;
        DeleteFileA(canary.c_str());
    }
    // The current folder is restored so later tests do not resolve relative paths inside the
    // scratch folder.
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(otherProfile.c_str());
}

// '@' comes just before 'A', '[' just after 'Z', '`' just before 'a' and '{' just after 'z'.
// These, a digit and two bytes above 0x7F must all give FolderNotFull, while C, c and Z are
// allowed.
TEST(CheckFolder, TakesOnlyAnAsciiLetterForADrive)
{
    // Neighbours of the letters in the character table, and a letter of the
    // ANSI code page beyond ASCII: no drive has such a name.
    const struct {
        const char* path;
        FolderVerdict verdict;
    } cases[] = {
        {"C:\\wrf-drive-letter", FolderAllowed},
        {"c:\\wrf-drive-letter", FolderAllowed},
        {"Z:\\wrf-drive-letter", FolderAllowed},
        {"@:\\wrf-drive-letter", FolderNotFull},
        {"[:\\wrf-drive-letter", FolderNotFull},  // 5
        {"`:\\wrf-drive-letter", FolderNotFull},
        {"{:\\wrf-drive-letter", FolderNotFull},
        {"1:\\wrf-drive-letter", FolderNotFull},
        {"\xC1:\\wrf-drive-letter", FolderNotFull},
        {"\xE9:\\wrf-drive-letter", FolderNotFull},  // 10
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        EXPECT_EQ(c.verdict, CheckFolder(c.path)) << "row " << row << ": " << c.path;
    }
}

// The WinInit.Ini edit on files the test prepares.
struct WinInitCase {
    // The fields are a description, whether the file is written before the call, its content then,
    // and the whole content expected after.
    const char* what;
    bool exists;
    std::string before;
    std::string after;
};

// With NULL as the target the line is "NUL=" followed by the file. It goes directly after an exact
// "[Rename]\r\n" header, ahead of the lines already there. A header in other case, one ending in a
// line feed alone, or one behind a zero byte is not matched, so a new header and line are
// appended. A final line without a break first gets "\r\n".
TEST(AddRenameLine, PutsTheLineFirstInTheRenameSection)
{
    const std::string line = "NUL=C:\\Temp\\osf1.exe\r\n";
    const std::string header = "[Rename]\r\n";
    // The zero byte stays inside the std::string, so the text written to the file holds it before
    // the header.
    std::string zeroFirst = std::string("[x]\r\n") + '\0' + header + "old=one\r\n";
    const WinInitCase cases[] = {
        {"missing", false, "", header + line},
        {"empty", true, "", header + line},
        {"header with lines", true, "[boot]\r\na=b\r\n" + header + "old=one\r\n[x]\r\n",
         "[boot]\r\na=b\r\n" + header + line + "old=one\r\n[x]\r\n"},
        {"header in another case", true, "[rename]\r\nold=one\r\n",
         "[rename]\r\nold=one\r\n" + header + line},
        {"header with a line feed only", true, "[Rename]\nold=one\r\n",
         "[Rename]\nold=one\r\n" + header + line},  // 5
        {"header behind a zero byte", true, zeroFirst, zeroFirst + header + line},
        {"no line break at the end", true, "[boot]\r\na=b", "[boot]\r\na=b\r\n" + header + line},
    };
    ScratchFolder scratch("wininit");
    int row = 0;
    for (const WinInitCase& c : cases) {
        row++;
        std::string path = scratch / "WinInit.Ini";
        // The file is deleted first so the "missing" row truly has no file and every row starts
        // fresh.
        DeleteFileA(path.c_str());
        if (c.exists)
            WriteFileText(path, c.before);
        EXPECT_TRUE(AddRenameLine(path.c_str(), "C:\\Temp\\osf1.exe", NULL)) << c.what;
        EXPECT_EQ(c.after, ReadFileText(path)) << "row " << row << ": " << c.what;
    }
}

TEST(AddRenameLine, TwoRequestsLeaveTheLaterFirstAndLongNamesAreRefused)
{
    ScratchFolder scratch("wininit2");
    std::string path = scratch / "WinInit.Ini";
    ASSERT_TRUE(AddRenameLine(path.c_str(), "C:\\a.exe", NULL));
    ASSERT_TRUE(AddRenameLine(path.c_str(), "C:\\b.exe", "C:\\c.exe"));
    // The later request sits above the earlier one, and the target stands left of the equals sign,
    // so "C:\b.exe" to "C:\c.exe" reads "C:\c.exe=C:\b.exe".
    EXPECT_EQ("[Rename]\r\nC:\\c.exe=C:\\b.exe\r\nNUL=C:\\a.exe\r\n", ReadFileText(path));

    std::string before = ReadFileText(path);
    // The name is 3 + 1020 = 1023 characters. The call must fail and leave the file byte for byte
    // as it was.
    std::string longName = "C:\\" + std::string(1020, 'l');
    EXPECT_FALSE(AddRenameLine(path.c_str(), longName.c_str(), NULL));
    EXPECT_EQ(before, ReadFileText(path));
}

// The request must land in PendingFileRenameOperations, and WinInit.Ini in the Windows folder must
// keep both its existence and its content.
TEST(MoveFileAtRestart, UsesThePlatformFirstAndLeavesWinInitAlone)
{
    const char* sessionKey = "System\\CurrentControlSet\\Control\\Session Manager";
    fixtures::SavedRegistryValue saved(HKEY_LOCAL_MACHINE, sessionKey, "PendingFileRenameOperations");
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string winInit = std::string(windows) + "\\WinInit.Ini";
    std::string winInitBefore = ReadFileText(winInit);
    bool winInitExisted = Exists(winInit);

    ScratchFolder scratch("restart");
    std::string file = scratch / "later.exe";
    WriteFileText(file, "x");
    EXPECT_TRUE(MoveFileAtRestart(file.c_str(), NULL));
    machine::RegistryValue pending =
        machine::ReadValue(HKEY_LOCAL_MACHINE, sessionKey, "PendingFileRenameOperations");
    // Searching for the file name alone does not depend on the form the full path takes inside the
    // entry.
    EXPECT_NE(std::string::npos, pending.data.find("later.exe"));
    EXPECT_EQ(winInitExisted, Exists(winInit));
    EXPECT_EQ(winInitBefore, ReadFileText(winInit));
}

}  // namespace
