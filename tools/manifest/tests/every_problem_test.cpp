// Manifests with several problems: the manifest tool reports them all in one run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "manifest.h"
#include "quillmere.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// The line of the second row as the base product manifest holds it, which the edit below swaps for
// a device name.
const std::string kName2 = R"(name = 'docs\Notes.txt')";  // the second row's installed name

// One manifest with a problem in each of its parts: every one is reported, in
// the order of the file, each with its line, then their number; nothing is written.
TEST(ManifestRefusals, ReportsEveryProblemWithItsLineThenTheirNumber) {
    // Six edits make seven problems: the obsolete_files edit adds two refused entries
    // ("Uninst.ini" and "nul") beside the accepted "Old.txt", and the folder is 101 characters,
    // one past the limit of 100.
    const std::string text =
        Edited({{R"(folder = "Quillmere")", "folder = \"" + std::string(101, 'F') + "\""},
                {R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Uninst.ini", "Old.txt", "nul"])"},
                {"id = 300", "id = 288"},
                {kName2, "name = 'CONOUT$.txt'"},
                {R"(shortcut = "Quillmere Help")", R"(shortcut = "QUILLMERE")"},
                {R"(root = "HKCU")", R"(root = "HKEY_CURRENT_USER")"}});
    const std::pair<long, std::string> expected[] = {
        {3, "[product] folder is 101 characters long; at most 100 fit (it is proposed below C:\\Program Files (x86)\\, "
            "and names below it need the rest of a path)"},
        {9, "[product] obsolete_files entry \"Uninst.ini\" is the name of the uninstall log (Uninst.ini), which "
            "setup writes in the install folder itself"},
        {9, "[product] obsolete_files entry \"nul\" names the device NUL on Windows"},
        {14, "[[file]] id 288 is one of the programs' own resource ids (1, 117, 287, 288, 292)"},
        {22, "[[file]] name \"CONOUT$.txt\" names the device CONOUT$ on Windows"},
        {28, "[[file]] shortcut \"QUILLMERE\" is already made by the row on line 17"},
        {31, "[[registry]] root \"HKEY_CURRENT_USER\" is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD (written "
             "exactly so)"},
    };
    TempDir dir;
    const fs::path manifest = WriteProduct(dir, text);
    std::string report;
    for (const auto& [line, reason] : expected) {
        // Each problem is one line: the tool's name, the manifest's path, the line, then the
        // reason.
        report += "wrenfield-manifest: " + manifest.string() + ":" + std::to_string(line) + ": " + reason + "\n";
    }
    // The count comes last, after every problem.
    report += "7 problems\n";
    // Both commands read the manifest the same way, so both must give the identical report;
    // generate also gets an output folder, which lets the test show that nothing is written.
    for (const std::string command : {"check", "generate"}) {
        std::vector<std::string> args = {command, manifest.string()};
        if (command == "generate") args.push_back((dir.path() / "out").string());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(args, out, err), kExitRefused) << command;
        EXPECT_EQ(err.str(), report) << command;
        EXPECT_EQ(out.str(), "") << command;
    }
    // Refused problems stop generate before it creates its output folder.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));

    // The first of them is what a reader stopping there would report.
    Manifest m;
    // Load fills a single Problem rather than a list, so it holds just the first one the read
    // meets.
    Problem first;
    ASSERT_FALSE(Load(manifest, m, first));
    EXPECT_EQ(first.line, 3);
    EXPECT_EQ(first.reason, expected[0].second);
}

// A vendor's tree with a problem of every kind below one folder row: each file
// and link is reported, in path order, with the line of the row's source.
TEST(ManifestRefusals, ReportsEveryProblemBelowAFolderRow) {
    TempDir dir;
    const fs::path folder = dir.path() / "vendor";
    WriteText(folder / "product.toml", R"([product]
name = "Vendor"
folder = "Vendor"
window_title = "Vendor"
window_class = "Vendor"
main_file = 0
launch_file = -1
[[file]]
source = "main.exe"
name = "Main.exe"
[[folder]]
source = "dist"
exclude = ["**/*.tmp", "cache"]
[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendor'
)");
    WriteText(folder / "main.exe", "MZ");
    const fs::path dist = folder / "dist";
    // Spaces are allowed in names, so this file adds nothing to the report.
    WriteText(dist / "Read Me.txt", "spaces are fine");
    // "Guide.txt" sorts before "guide.txt" in byte order ('G' is 0x47, 'g' is 0x67), so the
    // lower-case one is reported as the duplicate.
    WriteText(dist / "docs" / "Guide.txt", "upper");
    WriteText(dist / "docs" / "guide.txt", "lower");
    WriteText(dist / "bin" / "CONOUT$.txt", "console");
    WriteText(dist / "bin" / "r\xC3\xA9sum\xC3\xA9.txt", "not ASCII");
    WriteText(dist / "Uninst.exe", "setup's own");
    // Both links are reported: a folder row takes a link to neither a file nor a folder.
    fs::create_symlink("../main.exe", dist / "bin" / "main.exe");
    fs::create_directory_symlink("../docs", dist / "bin" / "docs");
    fs::create_directory_symlink("docs", dist / "cache");  // excluded

    const std::string at = "wrenfield-manifest: " + (folder / "product.toml").string() + ":12: ";
    const std::string link = ", a symbolic link or special file; a folder row takes only files and folders (exclude "
                             "it, or put a copy of what it names there)\n";
    // Problems come in byte order of their paths: "Uninst.exe" ('U' 0x55) before "bin/..." ('b'
    // 0x62) before "docs/..." ('d' 0x64). Inside bin, "CONOUT$" comes before "docs", then
    // "main.exe", then the non-ASCII name.
    const std::string report =
        at + "[[folder]] file \"Uninst.exe\": name \"Uninst.exe\" is the name of the uninstaller (Uninst.exe), which "
             "setup writes in the install folder itself\n" +
        at + "[[folder]] file \"bin/CONOUT$.txt\": name \"bin\\CONOUT$.txt\" names the device CONOUT$ on Windows\n" +
        at + "[[folder]] source \"dist\" holds \"bin/docs\"" + link +
        at + "[[folder]] source \"dist\" holds \"bin/main.exe\"" + link +
        at + "[[folder]] file \"bin/r\xC3\xA9sum\xC3\xA9.txt\" holds \"\xC3\xA9\" (U+00E9) at character 6: without a "
             "code page the programs take names of printable ASCII only. Set codepage in [product] to the Windows "
             "ANSI code page of the systems it is for (1252, 1250, 1254, 1256, 1257, 1258 or 936 hold all of it), or "
             "rename it\n" +
        at + "[[folder]] file \"docs/guide.txt\": name \"docs\\guide.txt\" is already installed by the [[folder]] row "
             "on line 12 (its file \"docs/Guide.txt\"); exclude it from the [[folder]] row\n" +
        "wrenfield-manifest: " + (folder / "product.toml").string() +
        ":13: [[folder]] exclude entry \"**/*.tmp\" matches nothing below \"dist\"\n" + "7 problems\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({"check", (folder / "product.toml").string()}, out, err), kExitRefused);
    EXPECT_EQ(err.str(), report);
}

}  // namespace
}  // namespace wrenfield::manifest::test
