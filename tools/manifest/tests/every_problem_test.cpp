// One manifest with several problems: the manifest tool reports them all.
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

const std::string kName2 = R"(name = 'docs\Notes.txt')";  // the second row's installed name

// One manifest with a problem in each of its parts: every one is reported, in
// the order of the file, each with its line, then their number; nothing is written.
TEST(ManifestRefusals, ReportsEveryProblemWithItsLineThenTheirNumber) {
    const std::string text =
        Edited({{R"(folder = "Quillmere")", "folder = \"" + std::string(16, 'F') + "\""},
                {R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Uninst.ini", "Old.txt", "nul"])"},
                {"id = 300", "id = 288"},
                {kName2, "name = 'CONOUT$.txt'"},
                {R"(shortcut = "Quillmere Help")", R"(shortcut = "QUILLMERE")"},
                {R"(root = "HKCU")", R"(root = "HKEY_CURRENT_USER")"}});
    const std::pair<long, std::string> expected[] = {
        {3, "[product] folder is 16 characters long; at most 15 fit (setup holds it in 16 characters)"},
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
        report += "wrenfield-manifest: " + manifest.string() + ":" + std::to_string(line) + ": " + reason + "\n";
    }
    report += "7 problems\n";
    for (const std::string command : {"check", "generate"}) {
        std::vector<std::string> args = {command, manifest.string()};
        if (command == "generate") args.push_back((dir.path() / "out").string());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(args, out, err), kExitRefused) << command;
        EXPECT_EQ(err.str(), report) << command;
        EXPECT_EQ(out.str(), "") << command;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out"));

    // The first of them is what a reader stopping there would report.
    Manifest m;
    Problem first;
    ASSERT_FALSE(Load(manifest, m, first));
    EXPECT_EQ(first.line, 3);
    EXPECT_EQ(first.reason, expected[0].second);
}

}  // namespace
}  // namespace wrenfield::manifest::test
