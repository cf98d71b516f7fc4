// Yes to the uninstaller's restart question. Run only in a Wine prefix of its
// own (tests/restart/in-own-prefix.sh): under Wine the restart request ends
// every program that owns a window in the prefix, carries out the pending
// renames and deletions, and keeps the prefix's server running; programs
// without windows, such as this test, survive it.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

namespace {

TEST(Restart, YesRestartsTheMachineAfterTheCleanup)
{
    const std::string folder = "C:\\Restartbox";
    fixtures::RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), NULL);
    fixtures::WriteFileText(folder + "\\data.txt", "d");

    // What phase 1 would leave: the copies of the uninstaller and the log in
    // a new folder of the Windows folder's temporary folder, recorded for
    // deletion at the restart (the folder after them), and the log vouched
    // for under HKLM, as setup vouches for it.
    const std::string privateFolder = machine::WindowsTempFolder() + "0123456789abcdef0123456789abcdef";
    fixtures::RemoveTree(privateFolder);
    ASSERT_TRUE(CreateDirectoryA(privateFolder.c_str(), NULL));
    std::string copy = privateFolder + "\\Uninst.exe";
    std::string log = privateFolder + "\\Uninst.ini";
    ASSERT_TRUE(CopyFileA(fixtures::FromLinuxPath(WRENFIELD_UNINST).c_str(), copy.c_str(), FALSE));
    fixtures::WriteFileText(log, "[Folders.del]\r\nPath1=" + folder + "\r\nNuke1=yes\r\n"
                                 "[App]\r\nName=Restartbox\r\n");
    machine::VouchForLog("Restartbox", log);
    for (const std::string& path : {copy, log, privateFolder})
        ASSERT_TRUE(MoveFileExA(path.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) << path;

    // A program with a window, which the restart must end.
    driver::Process bystander = driver::Start(
        fixtures::FromLinuxPath(WRENFIELD_PRODUCT_BINARY_DIR) + "\\Fernwickhold.exe");
    ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold", bystander.id));

    driver::Process phaseTwo = driver::Start(copy, "/x:" + log);
    HWND box = driver::WaitForMessageBox("Restartbox Setup", phaseTwo.id);
    ASSERT_NE(nullptr, box) << "no restart question";
    EXPECT_FALSE(fixtures::Exists(folder)) << "the cleanup comes before the question";
    EXPECT_FALSE(fixtures::Exists(log)) << "the copied log goes before the question";
    driver::Command(box, IDYES);

    EXPECT_NE((DWORD)STILL_ACTIVE, driver::WaitExit(phaseTwo, 120000)) << "the uninstaller runs on";
    EXPECT_NE((DWORD)STILL_ACTIVE, driver::WaitExit(bystander, 120000))
        << "the program with a window was not ended: no restart";
    // The pending deletion of the uninstaller's copy was carried out.
    DWORD start = GetTickCount();
    while (fixtures::Exists(copy) && GetTickCount() - start < driver::kWait)
        Sleep(100);
    EXPECT_FALSE(fixtures::Exists(copy)) << "the copy was not deleted at the restart";
    // Then its folder, and the record of the log went before the question.
    EXPECT_FALSE(fixtures::Exists(privateFolder)) << "the copy's folder was not removed at the restart";
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, machine::ProductKey("Restartbox")));
    machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, machine::ProductKey("Restartbox"));
}

}  // namespace
