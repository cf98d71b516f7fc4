// Names beyond ASCII and long names, end to end: Glyphbøx, built for code
// page 1252, installs é, ü, © and ø in its names and a name of 204
// characters, which leaves an install folder of 54; Cyrilbox, built for 1251,
// is refused on this system before anything changes. (Wine gives its
// programs the code page of the Unix locale it started with, 1252 for an
// English one or none; a program started from a Windows program keeps it, so
// the other side of a mismatch is a product of another code page.)
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;
using fixtures::ReadFileText;

namespace {

const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
enum : DWORD { kDone = 0, kFolderRefused = 3, kOtherCodePage = 17 };

const std::string kGlyphbox = fixtures::FromLinuxPath(WRENFIELD_GLYPHBOX_SETUP);
const std::string kCyrilbox = fixtures::FromLinuxPath(WRENFIELD_CYRILBOX_SETUP);

// The product's names as the programs hold them: bytes of code page 1252.
const std::string kName = "Glyphb\xF8x";
const std::string kCafe = "Caf\xE9 \xA9 \xFC.txt";
const std::string kNaive = "\xDC" "ber\\Na\xEFve.txt";
const std::string kLong = "long\\" + std::string(195, 'l') + ".txt";  // 204 characters

std::string Source(const char* product, const char* file)
{
    return fixtures::FromLinuxPath(WRENFIELD_SOURCE_DIR) + "\\tests\\products\\" + product + "\\" + file;
}

// A folder of length characters below C:\.
std::string FolderOf(size_t length)
{
    return "C:\\Glyph" + std::string(length - 8, 'g');
}

std::string TooLong(int limit)
{
    return "The directory you entered is too long. Please choose one of at most " + std::to_string(limit) +
           " characters.";
}

class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wine's English locale; the rows below depend on it.
        ASSERT_EQ(1252u, GetACP()) << "the tests of code pages need a system of code page 1252";
        CleanUp();
    }
    void TearDown() override { CleanUp(); }

    void CleanUp()
    {
        for (size_t length : {54, 55})
            fixtures::RemoveTree(FolderOf(length));
        for (const std::string& product : {kName, std::string("Cyrilbox")}) {
            fixtures::RemoveTree(machine::ProgramsFolder() + "\\" + product);
            machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey + product);
            machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\" + product);
        }
    }

    // What an install into dir leaves, named in code page 1252 throughout.
    void ExpectInstalled(const std::string& dir)
    {
        EXPECT_EQ(ReadFileText(Source("glyphbox", "cafe.txt")), ReadFileText(dir + "\\" + kCafe));
        EXPECT_EQ(ReadFileText(Source("glyphbox", "naive.txt")), ReadFileText(dir + "\\" + kNaive));
        const std::string longPath = dir + "\\" + kLong;
        EXPECT_EQ(259u, longPath.size());
        EXPECT_EQ(ReadFileText(Source("glyphbox", "long.txt")), ReadFileText(longPath)) << longPath;
        EXPECT_TRUE(Exists(machine::ProgramsFolder() + "\\" + kName + "\\Caf\xE9.lnk"));
        const std::string arp = kArpKey + kName;
        EXPECT_EQ(kName + '\0', machine::ReadValue(HKEY_LOCAL_MACHINE, arp, "DisplayName").data);
        EXPECT_EQ(std::string("Gl\xFFph W\xF6rks") + '\0', machine::ReadValue(HKEY_LOCAL_MACHINE, arp, "Publisher").data);
        char logged[64] = {};
        GetPrivateProfileStringA("App", "Name", "", logged, sizeof logged, (dir + "\\Uninst.ini").c_str());
        EXPECT_EQ(kName, logged);
    }

    // Uninstalls quietly through the entry's command, and checks that all is gone.
    void UninstallAndExpectNothingLeft(const std::string& dir)
    {
        const std::string arp = kArpKey + kName;
        std::string quiet = machine::ReadValue(HKEY_LOCAL_MACHINE, arp, "QuietUninstallString").data;
        ASSERT_FALSE(quiet.empty());
        quiet.pop_back();
        EXPECT_EQ(kDone, driver::RunWithoutWindows(quiet));
        EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(dir); })) << "the folder stays";
        EXPECT_TRUE(fixtures::WaitUntil([&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, arp); }))
            << "the entry stays";
        EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\" + kName));
        EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\" + kName));
    }
};

TEST_F(Names, TheDialogRefusesAFolderTooLongForTheLongestNameAndInstallsAtTheLimit)
{
    const std::string caption = kName + " Setup";
    driver::Process setup = driver::Start(kGlyphbox);
    HWND dialog = driver::WaitForWindow("Setup", caption.c_str(), setup.id);
    ASSERT_NE(nullptr, dialog) << "no setup dialog";
    // The proposal fits: C:\Program Files (x86)\Glyphbøx, 31 characters.
    EXPECT_NE(std::string::npos, driver::ItemText(dialog, 1007).find(kName));

    driver::SetItemText(dialog, 1007, FolderOf(55));
    driver::Command(dialog, IDOK);
    HWND box = driver::WaitForMessageBox(caption.c_str(), setup.id);
    ASSERT_NE(nullptr, box) << "no refusal of a folder of 55 characters";
    EXPECT_EQ(TooLong(54), driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    ASSERT_TRUE(driver::WaitGone(box));
    EXPECT_FALSE(Exists(FolderOf(55)));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey + kName));

    // 54 characters and the 204 of the longest name make a path of 259.
    driver::SetItemText(dialog, 1007, FolderOf(54));
    driver::Command(dialog, IDOK);
    EXPECT_EQ(kDone, driver::WaitExit(setup));
    driver::Kill(setup);
    ExpectInstalled(FolderOf(54));
    UninstallAndExpectNothingLeft(FolderOf(54));
}

TEST_F(Names, UnattendedRefusesAFolderTooLongForTheLongestNameAndInstallsAtTheLimit)
{
    EXPECT_EQ(kFolderRefused, driver::RunWithoutWindows("\"" + kGlyphbox + "\" /S /D=" + FolderOf(55)));
    EXPECT_FALSE(Exists(FolderOf(55)));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey + kName));

    ASSERT_EQ(kDone, driver::RunWithoutWindows("\"" + kGlyphbox + "\" /S /D=" + FolderOf(54)));
    ExpectInstalled(FolderOf(54));
    UninstallAndExpectNothingLeft(FolderOf(54));
}

TEST_F(Names, AnotherCodePageIsRefusedBeforeAnythingChanges)
{
    const std::string message =
        "This setup program needs Windows code page 1251, and this system uses 1252. Please choose a "
        "language for non-Unicode programs that uses 1251.";
    driver::Process setup = driver::Start(kCyrilbox);
    HWND box = driver::WaitForMessageBox("Setup", setup.id);
    ASSERT_NE(nullptr, box) << "no refusal of another code page";
    EXPECT_EQ(message, driver::MessageBoxText(box));
    EXPECT_TRUE(driver::FindWindows("Setup", "Cyrilbox Setup").empty()) << "the dialog came first";
    driver::Command(box, IDOK);
    EXPECT_EQ(kOtherCodePage, driver::WaitExit(setup));
    driver::Kill(setup);

    EXPECT_EQ(kOtherCodePage, driver::RunWithoutWindows("\"" + kCyrilbox + "\" /S /D=C:\\Cyrilbox"));
    EXPECT_FALSE(Exists("C:\\Cyrilbox"));
    EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Cyrilbox"));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Cyrilbox"));
}

}  // namespace
