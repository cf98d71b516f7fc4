// Setup on a drive that fills up (tests/small_drive/with-small-drive.sh
// mounts it as S:). Whatever room is left, setup never leaves an install that
// the uninstaller cannot remove: it ends with a code (before the product's
// files when the log or the entry cannot be written), setup run again once
// there is room completes, and the uninstaller then leaves nothing.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace {

const char kFolder[] = "S:\\Tinkerbox";
const char kFiller[] = "S:\\filler.bin";
const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);

ULONGLONG FreeBytes()
{
    ULARGE_INTEGER free = {};
    GetDiskFreeSpaceExA("S:\\", &free, NULL, NULL);
    return free.QuadPart;
}

// Fills the drive until no more than room bytes are free.
void LeaveRoom(ULONGLONG room)
{
    HANDLE file = CreateFileA(kFiller, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    static char block[4096];
    for (ULONGLONG free = FreeBytes(); free > room; free = FreeBytes()) {
        DWORD written = 0;
        if (!WriteFile(file, block, sizeof block, &written, NULL) || written == 0)
            break;
        FlushFileBuffers(file);
    }
    CloseHandle(file);
}

DWORD RunToItsEnd(const std::string& commandLine)
{
    driver::Process process = driver::StartCommandLine(commandLine);
    DWORD code = driver::WaitExit(process, 120000);
    driver::Kill(process);
    return code;
}

class SmallDrive : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }
    static void CleanUp()
    {
        DeleteFileA(kFiller);
        fixtures::RemoveTree(kFolder);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Tinkerbox");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, machine::ProductKey("Tinkerbox"));
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Tinkerbox");
    }
};

TEST_F(SmallDrive, SetupStopsWithACodeAndTheNextRunCompletes)
{
    ASSERT_TRUE(Exists("S:\\")) << "no drive S:";
    const std::string setup = "\"" + kTinkerbox + "\" /S /D=" + kFolder;
    const std::string uninstall =
        "\"" + std::string(kFolder) + "\\Uninst.exe\" /S " + std::string(kFolder) + "\\Uninst.ini";
    for (ULONGLONG room : {0ull, 4096ull, 8192ull, 16384ull, 32768ull, 65536ull}) {
        const std::string row = "room " + std::to_string(room);
        LeaveRoom(room);
        DWORD code = RunToItsEnd(setup);
        std::cout << row << ": exit code " << code << std::endl;
        EXPECT_TRUE(code == 0 || code == 6 || code == 7) << row << ": exit code " << code;
        if (code == 7)
            EXPECT_FALSE(Exists(std::string(kFolder) + "\\tinker.txt")) << row << ": files after exit code 7";

        // With room again: setup completes, and the uninstaller removes all.
        DeleteFileA(kFiller);
        EXPECT_EQ(0u, RunToItsEnd(setup)) << row;
        EXPECT_TRUE(Exists(std::string(kFolder) + "\\tinker.txt")) << row;
        EXPECT_EQ(0u, RunToItsEnd(uninstall)) << row;
        EXPECT_TRUE(fixtures::WaitUntil([&] { return !Exists(kFolder); })) << row << ": the folder stays";
        EXPECT_TRUE(fixtures::WaitUntil(
            [&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, machine::ProductKey("Tinkerbox")); }))
            << row << ": the entry stays";
        EXPECT_FALSE(Exists(machine::ProgramsFolder() + "\\Tinkerbox")) << row;
    }
}

}  // namespace
