// Folder rows and free resource ids: the patterns as a table; what a folder
// row takes, in which order and under which ids; and its refusals, each with
// the manifest line and the file it is about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "cli.h"
#include "manifest.h"
#include "patterns.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

struct PatternCase {
    const char* pattern;
    const char* path;
    bool matches;
};

const PatternCase kPatterns[] = {
    // 0: '*' and '?' stay within a name
    {"*.htm", "a.htm", true},
    {"*.htm", "sub/a.htm", false},
    {"sub/*.htm", "sub/a.htm", true},
    {"a?c.txt", "abc.txt", true},
    {"a?c.txt", "a/c.txt", false},
    // 5
    {"*", ".hidden", true},
    {"*", "a/b", false},
    {"*.HTM", "a.htm", false},  // case counts
    {"a.htm", "a.htm", true},
    {"a.htm", "xa.htm", false},
    // 10: '**' is any depth, none included
    {"**/*.htm", "a.htm", true},
    {"**/*.htm", "x/y/a.htm", true},
    {"**/*.htm", "x/y/a.htmx", false},
    {"**/a.htm", "xa.htm", false},  // "**/" ends at a name's start
    {"sub/**", "sub/a/b.txt", true},
    // 15
    {"sub/**", "subway/a.txt", false},
    {"sub/**/b.txt", "sub/b.txt", true},
    {"sub/**/b.txt", "sub/x/y/b.txt", true},
    {"**", "x/y/z", true},
    {"a**z", "a/b/z", true},
    // 20
    {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // quickly
    {"?", "", false},
    {"*", "", true},
    {"", "", true},
    {"", "a", false},
    // 25: '?' is one character of UTF-8, all its bytes
    {"caf?.txt", "caf\xC3\xA9.txt", true},
    {"caf??.txt", "caf\xC3\xA9.txt", false},
    {"?", "\xE2\x82\xAC", true},        // three bytes
    {"??", "\xF0\x9F\x93\x84", false},  // four bytes, one character
    {"?.txt", "\xE9.txt", true},          // a byte that starts no sequence is a character
    // 30
    {"**/?/?.htm", "x/\xC3\xA9/\xE2\x82\xAC.htm", true},
    {"*?", "\xC3\xA9", true},
    {"a?", "a\xC3", true},  // a sequence cut short: the byte alone
    {"**/a.htm", "a.htm", true},
    {"x**/a.htm", "xa.htm", false},
    // 35: fixed parts between the wildcards, in order
    {"**/file 1.*", "a/b/file 1.txt", true},
    {"**/file 1.*", "file 1.txt", true},
    {"**/x/**/y.*", "x/y.z", true},
    {"a*b?c*d", "aXbYcZd", true},
    {"a*c?b*d", "aXbYcZd", false},
    // 40
    {"*ab*ab*", "xabx", false},  // the parts do not overlap
};

// The compiled set takes a shortcut (literal patterns looked up, a path tried
// only against patterns whose fixed start and end it has): it must agree.
TEST(FolderPatterns, CompiledSetAgreesWithTheMatcher) {
    detail::PatternSet set;
    for (const PatternCase& c : kPatterns) set.Add(c.pattern);
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        std::vector<char> used(std::size(kPatterns), 0);
        bool any = false;
        for (const PatternCase& c : kPatterns) any |= MatchesPattern(c.pattern, kPatterns[i].path);
        EXPECT_EQ(set.Match(kPatterns[i].path, used), any) << "path of row " << i;
        // With nothing marked yet, every pattern that matches is marked.
        for (size_t k = 0; k < std::size(kPatterns); ++k) {
            EXPECT_EQ(bool(used[k]), MatchesPattern(kPatterns[k].pattern, kPatterns[i].path))
                << "pattern of row " << k << " on the path of row " << i;
        }
    }
}

TEST(FolderPatterns, MatchAsDocumented) {
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        const PatternCase& c = kPatterns[i];
        EXPECT_EQ(MatchesPattern(c.pattern, c.path), c.matches) << "row " << i << ": " << c.pattern << " on " << c.path;
    }
}

// Lines:
//   1 [product]         9 [[file]]         14 [[folder]]              20 [[file]]
//   2 name             10 id = 400         15 source = "dist"         21 source = "ink.txt"
//   3 folder           11 source           16 into = 'Help'           22 name = "Ink.txt"
//   4 window_title     12 name             17 include                 24 [[registry]]
//   5 window_class     13 shortcut         18 exclude                 25 root
//   6 main_file = 1                                                   26 key
//   7 launch_file = 0
const std::string kBase = R"([product]
name = "Inkwell"
folder = "Inkwell"
window_title = "Inkwell"
window_class = "Inkwell"
main_file = 1
launch_file = 0
obsolete_files = ["Old.txt"]
[[file]]
id = 400
source = "ink.exe"
name = "Ink.exe"
shortcut = "Inkwell"
[[folder]]
source = "dist"
into = 'Help'
include = ["**/*.htm", "*.css"]
exclude = ["**/*.bak.htm"]

[[file]]
source = "ink.txt"
name = "Ink.txt"

[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Inkwell'
)";

// kBase with the lines edited (EditLines).
std::string Edited(std::initializer_list<std::pair<std::string, std::string>> edits) {
    return EditLines(kBase, edits);
}

// Writes the manifest and its tree: dist holds pages at three depths, a style
// sheet, an excluded backup and a file no pattern takes.
fs::path WriteInkwell(const TempDir& dir, const std::string& manifest) {
    const fs::path folder = dir.path() / "inkwell";
    WriteText(folder / "product.toml", manifest);
    WriteText(folder / "ink.exe", "MZ");
    WriteText(folder / "ink.txt", "ink");
    WriteText(folder / "dist" / "index.htm", "index");
    WriteText(folder / "dist" / "site.css", "css");
    WriteText(folder / "dist" / "notes.txt", "not taken");
    WriteText(folder / "dist" / "b" / "page.htm", "b");
    WriteText(folder / "dist" / "b" / "page.bak.htm", "backup");
    WriteText(folder / "dist" / "a" / "deep" / "z.htm", "z");
    WriteText(folder / "dist" / "B" / "x.htm", "upper B");
    fs::create_directories(folder / "empty");
    WriteText(folder / "lone" / "lone.txt", "lone");
    return folder / "product.toml";
}

TEST(FolderRows, ExpandInByteOrderAtTheirPlaceWithFreeIds) {
    TempDir dir;
    const fs::path manifest = WriteInkwell(dir, kBase);
    Manifest m;
    Problem problem;
    ASSERT_TRUE(Load(manifest, m, problem)) << problem.Message();
    const fs::path dist = dir.path() / "inkwell" / "dist";
    struct Expected {
        uint16_t id;
        std::string name;
        fs::path source;
    };
    // Ids count up from 2: 1 is setup's own, 400 is given.
    const std::vector<Expected> expected = {
        {400, "Ink.exe", dir.path() / "inkwell" / "ink.exe"},
        {2, "Help\\B\\x.htm", dist / "B" / "x.htm"},  // 'B' sorts before 'a'
        {3, "Help\\a\\deep\\z.htm", dist / "a" / "deep" / "z.htm"},
        {4, "Help\\b\\page.htm", dist / "b" / "page.htm"},
        {5, "Help\\index.htm", dist / "index.htm"},
        {6, "Help\\site.css", dist / "site.css"},
        {7, "Ink.txt", dir.path() / "inkwell" / "ink.txt"},
    };
    ASSERT_EQ(m.files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m.files[i].id, expected[i].id) << "row " << i;
        EXPECT_EQ(m.files[i].name, expected[i].name) << "row " << i;
        EXPECT_EQ(m.files[i].source, expected[i].source.string()) << "row " << i;
        EXPECT_EQ(m.files[i].shortcut, i == 0 ? "Inkwell" : "") << "row " << i;
    }
    // main_file and launch_file count [[file]] rows only.
    EXPECT_EQ(m.mainFile, 6);
    EXPECT_EQ(m.launchFile, 0);
}

TEST(FolderRows, FreeIdsSkipTheProgramsOwnAndEveryGivenOne) {
    TempDir dir;
    // Given ids later in the file are skipped too; the sequence passes 117, 287, 288 and 292.
    std::string manifest = Edited({{"id = 400", "id = 3"}, {R"(source = "ink.txt")", "source = \"ink.txt\"\nid = 2"}});
    manifest = manifest.substr(0, manifest.find("[[registry]]"));
    for (int i = 0; i < 300; ++i) {
        manifest += "[[file]]\nsource = \"ink.txt\"\nname = 'more\\" + std::to_string(i) + ".txt'\n";
    }
    manifest += "[[registry]]\nroot = \"HKLM\"\nkey = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Inkwell'\n";
    const fs::path path = WriteInkwell(dir, manifest);
    Manifest m;
    Problem problem;
    ASSERT_TRUE(Load(path, m, problem)) << problem.Message();
    ASSERT_EQ(m.files.size(), 307u);
    EXPECT_EQ(m.files[0].id, 3);
    EXPECT_EQ(m.files[1].id, 4);  // the folder's first file: 1 is setup's, 2 and 3 are given
    EXPECT_EQ(m.files[6].id, 2);
    std::set<uint16_t> ids;
    for (const PayloadRow& row : m.files) {
        EXPECT_TRUE(ids.insert(row.id).second) << "id " << row.id << " twice";
        for (uint16_t reserved : kReservedIds) EXPECT_NE(row.id, reserved);
    }
    EXPECT_EQ(m.files.back().id, 307 + 5);  // 307 rows, 5 ids of the programs' own skipped
}

struct Case {
    std::string manifest;
    std::string refusal;  // a fragment of the message; empty: accepted
    long line;
};

const std::string kSource = R"(source = "dist")";
const std::string kInto = R"(into = 'Help')";
const std::string kInclude = R"(include = ["**/*.htm", "*.css"])";
const std::string kExclude = R"(exclude = ["**/*.bak.htm"])";

std::vector<Case> Cases() {
    return {
        // 0: the row's own keys
        {Edited({{kInto, ""}, {kInclude, ""}, {kExclude, ""}}), "", 0},  // everything, into InstallDir
        {Edited({{kInto, "into = ''"}}), "", 0},
        {Edited({{kInto, "shortcut = \"Help\""}}), "[[folder]] has an unknown key 'shortcut'", 16},
        {Edited({{kInto, "id = 500"}}), "[[folder]] has an unknown key 'id'", 16},
        {Edited({{kSource, ""}}), "[[folder]] has no 'source'", 14},
        // 5: the source
        {Edited({{kSource, R"(source = "missing")"}}), "[[folder]] source \"missing\": no such folder", 15},
        {Edited({{kSource, R"(source = "ink.txt")"}}), "is not a folder (a single file takes a [[file]] row)", 15},
        {Edited({{kSource, R"(source = "dist/*")"}}), "no such folder", 15},
        {Edited({{kSource, R"(source = 'dist\b')"}}), "holds '\\'; separate folders with '/'", 15},
        {Edited({{kSource, R"(source = "/tmp")"}}), "must be relative to the manifest's folder", 15},
        // 10
        {Edited({{kSource, R"(source = "empty")"}, {kInclude, ""}, {kExclude, ""}}),
         "[[folder]] source \"empty\" holds no files", 15},
        {Edited({{kSource, R"(source = "dist/b")"}, {kInclude, ""}, {kExclude, ""}}), "", 0},
        {Edited({{kSource, R"(source = "../inkwell/dist")"}}), "", 0},
        // into
        {Edited({{kInto, "into = 'Help/en'"}}), "[[folder]] into \"Help/en\" holds the character '/'", 16},
        {Edited({{kInto, R"(into = '..\Help')"}}), "has a '..' component", 16},
        // 15
        {Edited({{kInto, R"(into = '\Help')"}}), "starts with a backslash", 16},
        {Edited({{kInto, R"(into = 'Help\')"}}), "ends with a backslash", 16},
        {Edited({{kInto, "into = 'AUX'"}}), "names the device AUX", 16},
        {Edited({{kInto, "into = 3"}}), "[[folder]] into must be a string, not an integer", 16},
        {Edited({{kInto, "into = '" + std::string(214, 'h') + "'"}, {kSource, R"(source = "dist/b")"}, {kExclude, ""},
                 {kInclude, R"(include = ["p*"])"}}),
         "", 0},  // below C:\Program Files (x86)\Inkwell: a folder of 214 characters, names up to 228
        // 20
        {Edited({{kInto, "into = '" + std::string(215, 'h') + "'"}}),
         "[[folder]] into is 215 characters long; at most 214 fit", 16},
        // patterns
        {Edited({{kInclude, R"(include = ["**/*.chm"])"}}),
         "[[folder]] include entry \"**/*.chm\" matches nothing below \"dist\"", 17},
        {Edited({{kExclude, R"(exclude = ["**/*.old"])"}}),
         "[[folder]] exclude entry \"**/*.old\" matches nothing below \"dist\"", 18},
        {Edited({{kInclude, "include = []"}}), "[[folder]] include is empty; leave it out to take every file", 17},
        {Edited({{kExclude, "exclude = []"}}), "[[folder]] exclude is empty; leave it out to exclude nothing", 18},
        // 25
        {Edited({{kInclude, R"(include = ['**\*.htm'])"}}), "holds '\\'; separate folders with '/'", 17},
        {Edited({{kInclude, R"(include = ["/index.htm"])"}}), "starts with '/'", 17},
        {Edited({{kInclude, R"(include = [""])"}}), "[[folder]] include entry is empty", 17},
        {Edited({{kInclude, "include = [1]"}}), "[[folder]] include entry must be a string, not an integer", 17},
        {Edited({{kInclude, R"(include = "*.htm")"}}), "[[folder]] include must be an array, not a string", 17},
        // 30
        {Edited({{kInclude, R"(include = ["*.HTM"])"}}), "matches nothing", 17},  // case counts
        {Edited({{kInclude, R"(include = ["b/*.bak.htm"])"}}),
         "[[folder]] source \"dist\": include and exclude leave no file to install", 15},
        // names: the checks of a [[file]] row's name, naming the line of source and the file
        {Edited({{R"(name = "Ink.txt")", R"(name = 'Help\index.htm')"}}),
         "[[file]] name \"Help\\index.htm\" is already installed by the [[folder]] row on line 15 (its file "
         "\"index.htm\"); exclude it from the [[folder]] row",
         22},
        {Edited({{R"(name = "Ink.exe")", R"(name = 'HELP\Site.css')"}}),
         "[[folder]] file \"site.css\": name \"Help\\site.css\" is already installed by the row on line 12; exclude "
         "it from the [[folder]] row",
         15},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ['help\INDEX.htm'])"}}),
         "is also installed by the [[folder]] row on line 15 (its file \"index.htm\")", 8},
        // 35: row indexes count [[file]] rows
        {Edited({{"main_file = 1", "main_file = 2"}}), "[product] main_file 2 is not a [[file]] row (0..1)", 6},
        {Edited({{"launch_file = 0", "launch_file = 2"}}), "is neither -1 nor a [[file]] row (0..1)", 7},
        {"folder = 1\n" + Edited({{"[[folder]]", ""}, {kSource, ""}, {kInto, ""}, {kInclude, ""}, {kExclude, ""}}),
         "folder must be rows ([[folder]]), not an integer", 1},
        {Edited({{"[[folder]]", ""}, {kSource, ""}, {kInto, ""}, {kInclude, ""}, {kExclude, ""}}), "", 0},
    };
}

// Adds what only a file system can show: names Windows cannot take, links.
void Plant(const fs::path& folder, size_t row) {
    const fs::path dist = folder / "dist";
    switch (row) {
        case 100: WriteText(dist / "NUL.htm", "device"); break;
        case 101: WriteText(dist / "a" / "name.htm", "lower"); WriteText(dist / "A" / "NAME.htm", "upper"); break;
        case 102: WriteText(dist / "caf\xC3\xA9.htm", "e acute"); break;
        case 103: WriteText(dist / "a\\b.htm", "backslash"); break;
        case 104: WriteText(dist / "colon:.htm", "colon"); break;
        case 105: WriteText(dist / "trailing.htm.", "dot"); break;
        case 106: WriteText(dist / std::string(215, 'd') / "n.htm", "deep"); break;
        case 107: fs::create_symlink(folder / "ink.exe", dist / "link.htm"); break;
        case 108: fs::create_directory_symlink(folder / "lone", dist / "elsewhere"); break;
        case 109: fs::create_directory_symlink(dist, dist / "b" / "loop"); break;
        case 110: fs::create_symlink(folder / "ink.exe", dist / "link.htm"); break;
        case 111: ::mkfifo((dist / "pipe.htm").c_str(), 0600); break;
        case 112: WriteText(dist / "b" / "CONIN$.htm", "console"); break;
        case 113: WriteText(dist / "com\xC2\xB3.htm", "superscript three"); break;
        case 114:
        case 115: WriteText(dist / "caf\xC3\xA9.htm", "e acute"); break;
        case 116: WriteText(dist / "Uninst.exe" / "x.htm", "setup's own"); break;
        case 117: WriteText(dist / "caf\xC3\xA9.htm", "e acute"); break;
        case 118: WriteText(dist / "\xE5\xAD\x97.htm", "a character of 932"); break;
        case 119: WriteText(dist / "caf\xE9.htm", "Latin-1, not UTF-8"); break;
        default: break;
    }
}

std::vector<Case> PlantedCases() {
    return {
        // 100
        {kBase, "[[folder]] file \"NUL.htm\": name \"Help\\NUL.htm\" names the device NUL on Windows", 15},
        {Edited({{kInclude, R"(include = ["**/*.htm"])"}}),
         "[[folder]] file \"a/name.htm\": name \"Help\\a\\name.htm\" is already installed by the [[folder]] row on "
         "line 15 (its file \"A/NAME.htm\")",
         15},
        {kBase, "[[folder]] file \"caf\xC3\xA9.htm\" holds \"\xC3\xA9\" (U+00E9) at character 4: without a code page", 15},
        {kBase, "[[folder]] file \"a\\b.htm\" holds '\\', which Windows takes for a folder separator", 15},
        {kBase, "[[folder]] file \"colon:.htm\": name \"Help\\colon:.htm\" holds the character ':'", 15},
        // 105
        {Edited({{kInclude, ""}, {kExclude, R"(exclude = ["notes.txt", "**/*.bak.htm"])"}}),
         "name \"Help\\trailing.htm.\" has a name ending in '.'", 15},
        {Edited({{kInto, ""}}),
         "[[folder]] file \"" + std::string(215, 'd') + "/n.htm\": name \"" + std::string(215, 'd') +
             "\\n.htm\" lies in a folder of 215 characters; at most 214 fit",
         15},
        // links are never followed, wherever they lead
        {kBase, "[[folder]] source \"dist\" holds \"link.htm\", a symbolic link or special file", 15},
        {kBase, "holds \"elsewhere\", a symbolic link", 15},
        {kBase, "holds \"b/loop\", a symbolic link", 15},
        // 110: unless excluded by their own path
        {Edited({{kExclude, R"(exclude = ["**/*.bak.htm", "link.htm"])"}}), "", 0},
        {kBase, "holds \"pipe.htm\", a symbolic link or special file", 15},
        {kBase, "[[folder]] file \"b/CONIN$.htm\": name \"Help\\b\\CONIN$.htm\" names the device CONIN$ on Windows", 15},
        {kBase,
         "[[folder]] file \"com\xC2\xB3.htm\": name \"Help\\com\xC2\xB3.htm\" names the device COM\xC2\xB3 on "
         "Windows",
         15},
        // a name that setup cannot take is left out by a pattern; '?' stands for its one character
        {Edited({{kExclude, R"(exclude = ["**/*.bak.htm", "caf?.htm"])"}}), "", 0},
        // 115
        {Edited({{kExclude, R"(exclude = ["**/*.bak.htm", "caf??.htm"])"}}), "holds \"\xC3\xA9\" (U+00E9)", 15},
        {Edited({{kInto, ""}}), "name \"Uninst.exe\\x.htm\" lies in a folder named like the uninstaller", 15},
        // with a code page, a folder's names beyond ASCII are names like any other, or refused by their character
        {Edited({{"launch_file = 0", "launch_file = 0\ncodepage = 1252"}}), "", 0},
        {Edited({{"launch_file = 0", "launch_file = 0\ncodepage = 1252"}}),
         "[[folder]] file \"\xE5\xAD\x97.htm\" holds \"\xE5\xAD\x97\" (U+5B57) at character 1, which code page 1252 does "
         "not have",
         16},
        {Edited({{"launch_file = 0", "launch_file = 0\ncodepage = 1252"}}),
         "[[folder]] file \"caf\\xE9.htm\" holds byte 0xE9 at character 4, which does not begin a character of UTF-8",
         16},
    };
}

void Check(const Case& c, size_t row) {
    TempDir dir;
    const fs::path manifest = WriteInkwell(dir, c.manifest);
    Plant(manifest.parent_path(), row);
    const fs::path out = dir.path() / "out";
    std::ostringstream so, se;
    const int code = RunCommandLine({"generate", manifest.string(), out.string()}, so, se);
    const std::string message = se.str();
    if (c.refusal.empty()) {
        EXPECT_EQ(code, kExitOk) << "row " << row << ": refused: " << message;
        return;
    }
    const std::string where =
        "wrenfield-manifest: " + manifest.string() + (c.line ? ":" + std::to_string(c.line) + ":" : ": ");
    EXPECT_EQ(code, kExitRefused) << "row " << row;
    EXPECT_EQ(message.rfind(where, 0), 0u) << "row " << row << ": got " << message << "expected it to begin " << where;
    EXPECT_NE(message.find(c.refusal), std::string::npos)
        << "row " << row << ": got " << message << "expected to find " << c.refusal;
    EXPECT_FALSE(fs::exists(out)) << "row " << row;
}

TEST(FolderRows, RefusalsNameTheLineAndTheFile) {
    const std::vector<Case> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) Check(cases[i], i);
    const std::vector<Case> planted = PlantedCases();
    for (size_t i = 0; i < planted.size(); ++i) Check(planted[i], 100 + i);
}

}  // namespace
}  // namespace wrenfield::manifest::test
