// The folder guard meets links: a link to the Windows folder is the Windows
// folder, however it is named. Wine cannot make a link from a Windows
// program, so tests/win/with-guard-links.sh lays out the fixture with Linux
// symbolic links (which Wine shows as reparse points) and passes its folder.
//
//   <fixture>\windows    -> the prefix's C:\windows
//   <fixture>\drive      -> the prefix's C:\
//   <fixture>\harmless   -> plain
//   <fixture>\plain
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "folder_guard.h"
#include "machine.h"
#include "uninstall.h"

#include <shlobj.h>

namespace {

std::string FixtureFolder()
{
    const char* folder = std::getenv("WRENFIELD_LINK_FIXTURE");
    return folder ? fixtures::FromLinuxPath(folder) : "";
}

TEST(CheckFolder, ALinkCountsAsTheFolderItLeadsTo)
{
    std::string fixture = FixtureFolder();
    ASSERT_FALSE(fixture.empty()) << "run through with-guard-links.sh";
    DWORD attributes = GetFileAttributesA((fixture + "\\windows").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        << "the platform does not show the link as a reparse point";
    const struct {
        std::string path;
        FolderVerdict verdict;
    } cases[] = {
        {fixture + "\\windows", FolderShared},
        {fixture + "\\windows\\", FolderShared},
        {fixture + "\\windows\\system32", FolderShared},  // a link on the way
        {fixture + "\\drive", FolderRoot},
        {fixture + "\\drive\\Program Files", FolderShared},  // 5
        {fixture + "\\harmless", FolderAllowed},
        {fixture + "\\plain", FolderAllowed},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        EXPECT_EQ(c.verdict, CheckFolder(c.path.c_str())) << "row " << row << ": " << c.path;
    }
}

TEST(FolderCleanup, NeverRemovesTheWindowsFolderThroughALink)
{
    std::string fixture = FixtureFolder();
    ASSERT_FALSE(fixture.empty()) << "run through with-guard-links.sh";
    std::string canary = machine::SpecialFolder(CSIDL_WINDOWS) + "\\wrf-canary.txt";
    fixtures::WriteFileText(canary, "c");
    ASSERT_TRUE(fixtures::Exists(canary));
    std::string log = machine::TempFolder() + "wrf-guard-links.ini";
    // Both reach the Windows folder through a link on the way, which the
    // walk does not look at: only the guard stops them. (A row naming the
    // link itself would be stopped by the walk, which never enters a link.)
    fixtures::WriteFileText(log, "[Folders.del]\r\nPath1=" + fixture + "\\drive\\windows\r\nNuke1=no\r\n"
                                 "Path2=" + fixture + "\\drive\\windows\\\r\nNuke2=no\r\n");
    lstrcpyA(ActiveLogPath, log.c_str());
    FolderCleanup();
    EXPECT_TRUE(fixtures::Exists(canary));
    DeleteFileA(canary.c_str());
    DeleteFileA(log.c_str());
}

}  // namespace
