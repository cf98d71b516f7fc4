// Links below a [[folder]] row's source: refused (the default), skipped, or
// followed, where a loop and a link that leads nowhere are refused with their
// paths. Small trees made in the test's own folder.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli.h"
#include "manifest.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// Lines: 11 [[folder]], 12 source = "dist", 13 links, 14 exclude.
const std::string kManifest = R"([product]
name = "Linkwell"
folder = "Linkwell"
window_title = "Linkwell"
window_class = "Linkwell"
main_file = 0
launch_file = -1
[[file]]
source = "main.exe"
name = "Main.exe"
[[folder]]
source = "dist"
LINKS
EXCLUDE
[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Linkwell'
)";

// Fills the LINKS and EXCLUDE markers of kManifest; the empty links text is the case of a row with
// no links key at all.
std::string Text(const std::string& links, const std::string& exclude = "") {
    return EditLines(kManifest, {{"LINKS", links}, {"EXCLUDE", exclude}});
}

// A product whose dist holds two files, a link to a file and a link to a
// folder, both outside dist, as vendor trees link to shared builds.
fs::path WriteLinkwell(const TempDir& dir, const std::string& manifest) {
    const fs::path folder = dir.path() / "linkwell";
    WriteText(folder / "product.toml", manifest);
    WriteText(folder / "main.exe", "MZ");
    WriteText(folder / "dist" / "readme.txt", "read me");
    WriteText(folder / "dist" / "docs" / "guide.txt", "guide");
    WriteText(folder / "shared" / "lib" / "core.dll", "core");
    WriteText(folder / "shared" / "lib" / "extra.dll", "extra");
    // A relative target is resolved from the link's own folder, dist, so "../shared/lib/core.dll"
    // reaches a file outside dist.
    fs::create_symlink("../shared/lib/core.dll", folder / "dist" / "core.dll");
    // A folder link: followed, its two files appear under lib; refused or skipped, it is dealt
    // with as one path, with nothing inside it listed.
    fs::create_directory_symlink("../shared/lib", folder / "dist" / "lib");
    return folder / "product.toml";
}

struct Result {
    int code;
    std::string err;
};

// Runs the check command in process and keeps only the exit code and standard error, where
// refusals are written.
Result Check(const fs::path& manifest) {
    std::ostringstream out, err;
    const int code = RunCommandLine({"check", manifest.string()}, out, err);
    return {code, err.str()};
}

// The installed names and the bytes each is taken from.
std::vector<std::pair<std::string, std::string>> Payload(const fs::path& manifest) {
    Manifest m;
    std::vector<Problem> problems;
    // Load must succeed here; if it fails, the first problem's message is shown so the failure
    // says why.
    EXPECT_TRUE(Load(manifest, m, problems)) << (problems.empty() ? "" : problems.front().Message());
    std::vector<std::pair<std::string, std::string>> files;
    // Reading row.source takes the bytes that a followed link leads to, so a followed core.dll
    // reads as "core", its target's text.
    for (const PayloadRow& row : m.files) files.emplace_back(row.name, ReadText(row.source));
    return files;
}

TEST(FolderLinks, RefusedByDefaultEachWithItsPath) {
    // A missing links key and an explicit "refuse" must give the very same two refusals.
    for (const std::string links : {"", "links = \"refuse\""}) {
        TempDir dir;
        const fs::path manifest = WriteLinkwell(dir, Text(links));
        const Result r = Check(manifest);
        const std::string where = "wrenfield-manifest: " + manifest.string() + ":12: [[folder]] source \"dist\" holds ";
        EXPECT_EQ(r.code, kExitRefused) << links;
        // Both links are refused in path order, core.dll before lib, followed by the count; lib is
        // reported once, and its files are never named.
        EXPECT_EQ(r.err, where + "\"core.dll\", a symbolic link or special file; a folder row takes only files and "
                                 "folders (exclude it, or put a copy of what it names there)\n" +
                             where + "\"lib\", a symbolic link or special file; a folder row takes only files and "
                                     "folders (exclude it, or put a copy of what it names there)\n2 problems\n")
            << links;
    }
}

TEST(FolderLinks, SkippedLeavesThemOutAndExcludesStillSeeThem) {
    TempDir dir;
    const fs::path manifest = WriteLinkwell(dir, Text("links = \"skip\""));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Main.exe", "MZ"}, {"docs\\guide.txt", "guide"}, {"readme.txt", "read me"}};
    // Skipped, core.dll and lib simply vanish; the names are in byte order, with folders joined by
    // a backslash.
    EXPECT_EQ(Payload(manifest), expected);

    // An exclude entry written for a link while links were refused stays valid.
    TempDir again;
    // lib would be left out anyway, but the exclude entry still matches its path, so it raises no
    // "matches nothing" problem.
    EXPECT_EQ(Payload(WriteLinkwell(again, Text("links = \"skip\"", "exclude = [\"lib\"]"))), expected);
}

TEST(FolderLinks, FollowedTakesTheTargetsBytesAndWalksLinkedFolders) {
    TempDir dir;
    const fs::path manifest = WriteLinkwell(dir, Text("links = \"follow\""));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Main.exe", "MZ"},           {"core.dll", "core"},        {"docs\\guide.txt", "guide"},
        {"lib\\core.dll", "core"},    {"lib\\extra.dll", "extra"}, {"readme.txt", "read me"}};
    // Followed, core.dll appears both at the top and inside lib, each read from the same shared
    // file.
    EXPECT_EQ(Payload(manifest), expected);
}

TEST(FolderLinks, FollowedRefusesLoopsAndLinksThatLeadNowhereAllAtOnce) {
    TempDir dir;
    const fs::path manifest = WriteLinkwell(dir, Text("links = \"follow\""));
    const fs::path folder = manifest.parent_path();
    // From docs, ".." is dist itself, a folder that holds this link, so walking it would reach
    // docs/up again without end.
    fs::create_directory_symlink("..", folder / "dist" / "docs" / "up");           // back to dist
    fs::create_symlink("self", folder / "dist" / "self");                          // to itself
    fs::create_symlink("missing.txt", folder / "dist" / "gone.txt");               // to nothing
    // back is reached only through the followed lib link, so a loop must be found even when it
    // passes outside dist.
    fs::create_directory_symlink("../../dist", folder / "shared" / "lib" / "back");  // lib, then back to dist
    const Result r = Check(manifest);
    const std::string where = "wrenfield-manifest: " + manifest.string() + ":12: [[folder]] source \"dist\" holds ";
    EXPECT_EQ(r.code, kExitRefused);
    // All four are refused in one run, in path order, so a single check lists every bad link.
    EXPECT_EQ(r.err, where + "\"docs/up\", a link to \"..\", a folder that holds the link: following it would never end\n" +
                         where + "\"gone.txt\", a link to \"missing.txt\", which does not exist\n" + where +
                         "\"lib/back\", a link to \"../../dist\", a folder that holds the link: following it would never "
                         "end\n" +
                         where + "\"self\", a link to \"self\" that leads round a loop of links\n4 problems\n");

    // Excluded, they are left alone like any other path.
    WriteText(manifest, Text("links = \"follow\"", R"(exclude = ["docs/up", "gone.txt", "lib/back", "self"])"));
    // Each link is excluded by its own path, so the walk leaves them alone and the manifest is
    // accepted.
    const Result excluded = Check(manifest);
    EXPECT_EQ(excluded.code, kExitOk) << excluded.err;
}

TEST(FolderLinks, AnUnknownRuleIsOneProblem) {
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"links = \"copy\"", "[[folder]] links \"copy\" is not one of \"refuse\", \"skip\", \"follow\""},
        {"links = true", "[[folder]] links must be a string, not a boolean"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path manifest = WriteLinkwell(dir, Text(c.line));
        const Result r = Check(manifest);
        EXPECT_EQ(r.code, kExitRefused);
        EXPECT_EQ(r.err, "wrenfield-manifest: " + manifest.string() + ":13: " + c.message + "\n1 problem\n");
    }
}

}  // namespace
}  // namespace wrenfield::manifest::test
