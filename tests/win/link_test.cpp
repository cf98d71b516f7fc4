// The folder removals meet links to folders. Wine cannot make a link from a
// Windows program, so tests/win/with-links.sh lays out the fixtures with Linux
// symbolic links (which Wine shows as reparse points) and passes their folder.
// One copy for each row of the table, numbered from 1:
//
//   <fixture>\<row>\outside\precious.txt
//   <fixture>\<row>\tree\a.txt
//   <fixture>\<row>\tree\link        -> ..\outside
//   <fixture>\<row>\tree\sub\link    -> ..\..\outside
//   <fixture>\<row>\toplink          -> outside
//
// and the race of its own, whose watcher swaps tree\zz for a link to outside
// as soon as the walk deletes the first file in tree\a:
//
//   <fixture>\race\tree\a\f0001 ... f1000
//   <fixture>\race\tree\zz\keep.txt   (moved to moved\zz by the watcher)
//   <fixture>\race\outside\canary.txt
//   <fixture>\race\status             (the watcher's state)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "folder_removal.h"
#include "paths.h"
#include "uninstall.h"

using fixtures::Exists;

namespace {

std::string FixtureFolder()
{
    const char* folder = std::getenv("WRENFIELD_LINK_FIXTURE");
    return folder ? fixtures::FromLinuxPath(folder) : "";
}

// Windows removes a link to a folder with RemoveDirectory; Wine 8 cannot
// remove one at all, so there the links, and the folders above them, stay.
bool IsWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL;
}

enum Call { Tree, Files, CleanupYes, CleanupNo };

// Runs the folder cleanup on a log that names folder in the given mode.
void Cleanup(const std::string& copy, const std::string& folder, const char* mode)
{
    std::string log = copy + "\\log.ini";
    fixtures::WriteFileText(log, "[Folders.del]\r\nPath1=" + folder + "\r\nNuke1=" + mode + "\r\n");
    lstrcpyA(ActiveLogPath, log.c_str());
    FolderCleanup();
    DeleteFileA(log.c_str());
}

struct LinkCase {
    Call call;
    const char* name;  // within the row's copy
};

TEST(RemoveFolderTree, NeverFollowsALinkWithOrWithoutTrailingBackslash)
{
    std::string fixture = FixtureFolder();
    ASSERT_FALSE(fixture.empty()) << "run through with-links.sh";
    const LinkCase cases[] = {
        {Tree, "toplink"},
        {Tree, "toplink\\"},
        {Tree, "tree"},
        {Tree, "tree\\"},
        {Files, "toplink"},  // 5
        {Files, "toplink\\"},
        {Files, "tree\\"},
        {CleanupYes, "toplink"},
        {CleanupYes, "toplink\\"},
        {CleanupYes, "tree"},  // 10
        {CleanupYes, "tree\\"},
        {CleanupNo, "toplink"},
        {CleanupNo, "toplink\\"},
        {CleanupNo, "tree\\"},
    };
    bool wine = IsWine();
    int row = 0;
    for (const LinkCase& c : cases) {
        row++;
        std::string copy = fixture + "\\" + std::to_string(row);
        std::string precious = copy + "\\outside\\precious.txt";
        ASSERT_TRUE(Exists(precious)) << "row " << row << ": with-links.sh made too few copies";
        DWORD attributes = GetFileAttributesA((copy + "\\toplink").c_str());
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            << "row " << row << ": the platform does not show the link as a reparse point";

        std::string folder = copy + "\\" + c.name;
        switch (c.call) {
        case Tree: RemoveFolderTree(folder.c_str()); break;
        case Files: RemoveFolderFiles(folder.c_str()); break;
        case CleanupYes: Cleanup(copy, folder, "yes"); break;
        case CleanupNo: Cleanup(copy, folder, "no"); break;
        }

        EXPECT_TRUE(Exists(precious)) << "row " << row << ": the removal went through a link";
        bool removesLinks = (c.call == Tree || c.call == CleanupYes) && !wine;
        if (std::string(c.name).rfind("tree", 0) == 0) {
            EXPECT_FALSE(Exists(copy + "\\tree\\a.txt")) << "row " << row;
            EXPECT_EQ(!removesLinks, Exists(copy + "\\tree\\link")) << "row " << row;
            EXPECT_EQ(!removesLinks, Exists(copy + "\\tree\\sub\\link")) << "row " << row;
        } else {
            EXPECT_EQ(!removesLinks, Exists(copy + "\\toplink")) << "row " << row;
        }
    }
}

// The status the watcher has come to once it is no longer "ready".
std::string FinalStatus(const std::string& status)
{
    std::string text = fixtures::ReadFileText(status);
    for (int waited = 0; text == "ready" && waited < 300; waited++) {
        Sleep(100);
        text = fixtures::ReadFileText(status);
    }
    return text;
}

TEST(RemoveFolderTree, NeverFollowsAFolderSwappedForALinkDuringTheWalk)
{
    std::string fixture = FixtureFolder();
    ASSERT_FALSE(fixture.empty()) << "run through with-links.sh";
    std::string race = fixture + "\\race";
    ASSERT_EQ("ready", fixtures::ReadFileText(race + "\\status")) << "the swap watcher is not waiting";

    RemoveFolderTree((race + "\\tree").c_str());

    ASSERT_EQ("swapped", FinalStatus(race + "\\status")) << "the watcher never swapped: nothing was tested";
    ASSERT_TRUE(Exists(race + "\\moved\\zz\\keep.txt"))
        << "the walk got to zz before the watcher swapped it: nothing was tested";
    EXPECT_FALSE(Exists(race + "\\tree\\a")) << "the walk did not run";
    EXPECT_TRUE(Exists(race + "\\outside\\canary.txt")) << "the walk followed the swapped-in link";
    // The swapped-in link stays under Wine, which cannot remove it.
    EXPECT_EQ(IsWine(), Exists(race + "\\tree\\zz"));
}

}  // namespace
