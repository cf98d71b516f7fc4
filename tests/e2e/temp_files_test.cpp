// What the real programs do with the temporary folder and the expansion
// library: a long temporary folder, and a machine where LZ32 cannot load.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace {

// Runs the real setup and uninstaller under two hostile conditions. In the first, TMP and TEMP
// point at a 150-character folder while a full install and a two-phase uninstall complete. In the
// second, Wine's per-program overrides disable lz32 for Setup.exe, and setup must report the
// missing library and stop before changing anything. TemporaryFiles removes the install folder,
// the long temporary folder, the shortcuts and the registry entries before and after each test. It
// also remembers whether Wine's Setup.exe settings key existed beforehand.
const char kCaption[] = "Fernwickhold Setup";
const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kSessionKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// Wine's per-program settings for programs named Setup.exe.
const char kSetupSettings[] = "Software\\Wine\\AppDefaults\\Setup.exe";

class TemporaryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is recorded before anything runs, so that TearDown deletes the settings key only
        // when a test created it and leaves a key that was already there.
        settingsExisted_ = machine::KeyExists(HKEY_CURRENT_USER, kSetupSettings);
        CleanUp();
    }
    void TearDown() override
    {
        CleanUp();
        if (!settingsExisted_)
            machine::DeleteKeyTree(HKEY_CURRENT_USER, kSetupSettings);
    }
    void CleanUp()
    {
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        fixtures::RemoveTree(dir_);
        fixtures::RemoveTree(longTemp_);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Fernwickhold");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Fernwickhold");
        machine::DeleteValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold");
    }
    // Members are initialised before SetUp, so CleanUp can already remove this folder and the long
    // temporary one.
    const std::string dir_ = "C:\\FernTemp";
    // A temporary folder of 150 characters.
    const std::string longTemp_ = machine::TempFolder() + "wrf-long-" +
                                  std::string(150 - machine::TempFolder().size() - 9, 't');
    bool settingsExisted_ = false;
};

TEST_F(TemporaryFiles, InstallAndUninstallWorkWithATemporaryFolderOfMoreThan140Characters)
{
    // LZOpenFile refused every staged file once the temporary folder had 117
    // characters or more.
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey,
                                         "PendingFileRenameOperations");
    const std::string& longTemp = longTemp_;
    ASSERT_EQ(150u, longTemp.size());
    ASSERT_TRUE(CreateDirectoryA(longTemp.c_str(), NULL));
    {
        // The variables are set in this process's environment so that the started setup inherits
        // them, and they go back when the block ends.
        fixtures::SavedVariable tmp("TMP", longTemp);
        fixtures::SavedVariable temp("TEMP", longTemp);

        driver::Process setup = driver::Start(fixtures::SetupProgram());
        HWND dialog = driver::WaitForWindow("Setup", kCaption, setup.id);
        ASSERT_NE(nullptr, dialog);
        driver::SetItemText(dialog, 1007, dir_);
        driver::Command(dialog, IDOK);
        // A failed file would be named in a message box before the end.
        DWORD start = GetTickCount();
        // The loop polls every 100 ms until setup exits or kWait passes. Each message box is
        // recorded as a failure with its text and then dismissed, so setup does not wait on it
        // forever.
        while (WaitForSingleObject(setup.handle, 100) != WAIT_OBJECT_0 &&
               GetTickCount() - start < driver::kWait) {
            for (HWND box : driver::FindWindows("#32770", kCaption, setup.id)) {
                ADD_FAILURE() << driver::MessageBoxText(box);
                driver::Command(box, IDOK);
            }
        }
        EXPECT_EQ(0u, driver::WaitExit(setup));
        ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold")) << "not started";
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        // The installed files must match their build outputs byte for byte, which shows that
        // expansion through the long temporary folder produced whole files.
        EXPECT_EQ(fixtures::ReadFileText(fixtures::FromLinuxPath(WRENFIELD_PRODUCT_BINARY_DIR) +
                                         "\\Fernwickhold.exe"),
                  fixtures::ReadFileText(dir_ + "\\Fernwickhold.exe"));
        EXPECT_EQ(fixtures::ReadFileText(fixtures::FromLinuxPath(WRENFIELD_UNINST)),
                  fixtures::ReadFileText(dir_ + "\\Uninst.exe"));

        driver::Process phaseOne = driver::Start(dir_ + "\\Uninst.exe", dir_ + "\\Uninst.ini");
        HWND box = driver::WaitForMessageBox(kCaption, phaseOne.id);
        ASSERT_NE(nullptr, box);
        driver::Command(box, IDYES);
        EXPECT_EQ(0u, driver::WaitExit(phaseOne));
        // Phase two is another process whose id is not known, so its box is found by caption alone
        // and the process is found through OwnerOf.
        box = driver::WaitForMessageBox(kCaption);
        ASSERT_NE(nullptr, box) << "no restart question from phase 2";
        driver::Process phaseTwo = driver::OwnerOf(box);
        char image[MAX_PATH] = {};
        DWORD size = sizeof image;
        QueryFullProcessImageNameA(phaseTwo.handle, 0, image, &size);
        // Phase 2 runs from a folder of its own in the Windows folder's
        // temporary folder, whatever the user's is.
        EXPECT_EQ(0, _strnicmp(machine::WindowsTempFolder().c_str(), image,
                               machine::WindowsTempFolder().size()))
            << "phase 2 runs from " << image;
        // Answering No to the restart question lets phase two finish, and then the install folder
        // and uninstall key must both be gone.
        driver::Command(box, IDNO);
        EXPECT_EQ(0u, driver::WaitExit(phaseTwo));
        EXPECT_FALSE(Exists(dir_));
        EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
    }
}

TEST_F(TemporaryFiles, SetupWithoutLz32SaysSoAndEndsBeforeChangingAnything)
{
    // Wine's per-program switch turns the library off for programs named
    // Setup.exe (Wine reads WINEDLLOVERRIDES from the Linux environment
    // only); on Windows the library cannot be taken away.
    const std::string overrides = std::string(kSetupSettings) + "\\DllOverrides";
    {
        fixtures::SavedRegistryValue saved(HKEY_CURRENT_USER, overrides.c_str(), "lz32");
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, overrides.c_str(), 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL));
        // The size 1 writes just the terminating null, which gives an empty value.
        RegSetValueExA(key, "lz32", 0, REG_SZ, (const BYTE*)"", 1);  // "": disabled
        RegCloseKey(key);

        driver::Process setup = driver::Start(fixtures::SetupProgram());
        ASSERT_NE(nullptr, setup.handle);
        HWND box = driver::WaitForMessageBox(kCaption, setup.id);
        EXPECT_NE(nullptr, box) << "no message: the program did not start, or did not notice";
        if (box) {
            EXPECT_NE(std::string::npos, driver::MessageBoxText(box).find("lz32.dll"))
                << driver::MessageBoxText(box);
            // The library is checked before the dialog is created, so only the message box belongs
            // to the process.
            EXPECT_TRUE(driver::FindWindows("Setup", kCaption, setup.id).empty())
                << "the dialog opened";
            driver::Command(box, IDOK);
            // Dismissing the box must end setup with exit code 1.
            EXPECT_EQ(1u, driver::WaitExit(setup));
        }
        // Kill also covers the case where no box appeared and setup is still running.
        driver::Kill(setup);
    }
    EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Fernwickhold"));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
}

}  // namespace
