// What `generate` writes: a second, small product (one file from a sub-folder,
// nothing launched, no shortcut, no obsolete files) checked text by text; the
// escaping of C and CMake strings; and the command line run as a program.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "cli.h"
#include "generate.h"
#include "manifest.h"
#include "run_program.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// Texts that need escaping on purpose: quotes and '?' in the window title,
// backslashes in the parameters, '$' and ';' in the publisher, ';' in the
// time-stamp server.
const char kTallowmere[] = R"(# A second product, as small as a manifest gets.
[product]
name = "Tallowmere"
folder = "Tallow"
window_title = 'Say "hi"?'
window_class = "TallowFrame"
main_file = 0
launch_file = -1
launch_parameters = '/log C:\Temp\tallow.log'
obsolete_files = []
version = "0.9"
publisher = "Tallow $5; Ltd"

[[file]]
id = 500
source = "text/guide.txt"
name = 'docs\guide.txt'
shortcut = ""

[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowmere'

[signing]
certificate = "keys/tallow.crt"
key = "keys/tallow.key"
timestamp_server = "https://tsa.example/?q=1;2"
)";

// Writes the Tallowmere product into dir/tallowmere and returns its manifest's path.
fs::path WriteTallowmere(const TempDir& dir) {
    const fs::path folder = dir.path() / "tallowmere";
    WriteText(folder / "product.toml", kTallowmere);
    WriteText(folder / "text" / "guide.txt", "Open it, read it.\n");
    WriteText(folder / "keys" / "tallow.crt", "certificate\n");
    WriteText(folder / "keys" / "tallow.key", "key\n");
    return folder / "product.toml";
}

TEST(ManifestGenerate, SecondProductWritesWhatItShould) {
    TempDir dir;
    const fs::path manifest = WriteTallowmere(dir);
    const fs::path out = dir.path() / "gen" / "tallowmere";
    std::ostringstream so, se;
    ASSERT_EQ(RunCommandLine({"generate", manifest.string(), out.string()}, so, se), kExitOk) << se.str();
    EXPECT_EQ(Listing(out),
              (std::set<std::string>{"setup_description.cpp", "payload.rc", "payload.cmake", "product.rc", "payload.list"}));
    EXPECT_EQ(so.str(), manifest.string() + ": ok: Tallowmere: payload rows 1, registry rows 1, obsolete files 0\n");

    // No obsolete files: one empty name, for C++ has no empty arrays; the count says none.
    EXPECT_EQ(ReadText(out / "setup_description.cpp"),
              R"(// The setup description of Tallowmere: generated from product.toml, do not edit.
#include "setup_description.h"

const int PayloadRowCount = 1, RegistryRowCount = 1, ObsoleteFileCount = 0;

static const unsigned short Ids[] = {500};
static const char* const FileNames[] = {"docs\\guide.txt"};
static const char* const ShortcutNames[] = {""};
static const char* const RootNames[] = {"HKLM"};
static const char* const SubKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tallowmere",
};
static const char* const ValueNames[] = {""};
static const char* const ObsoleteFiles[] = {""};

const SetupDescription Description = {
    "Tallowmere",
    "Tallow",
    "Say \"hi\"\?",
    "TallowFrame",
    {Ids, FileNames, ShortcutNames},
    {RootNames, SubKeys, ValueNames},
    ObsoleteFiles,
    "/log C:\\Temp\\tallow.log",
    0,
    -1,
    "0.9",
    "Tallow $5; Ltd",
    1,
    190,
    0,
};
)");

    EXPECT_EQ(ReadText(out / "payload.rc"),
              "// The payload resources of Tallowmere: generated from product.toml, do not edit.\n"
              "LANGUAGE 9, 1\n"
              "500 FILES \"payload/docs|guide.txt\"\n"
              "292 UNINST \"292.szdd\"\n"
              "1 DIGESTS \"payload.list.digests\"\n");

    const std::string source = (dir.path() / "tallowmere" / "text" / "guide.txt").string();
    const std::string keys = (dir.path() / "tallowmere" / "keys").string() + "/";
    EXPECT_EQ(ReadText(out / "payload.cmake"),
              "# The payload of Tallowmere: generated from product.toml, do not edit.\n"
              "set(PRODUCT_KEY \"tallowmere\")\n"
              "set(PRODUCT_NAME \"Tallowmere\")\n"
              "set(PRODUCT_VERSION \"0.9\")\n"
              "set(PRODUCT_PUBLISHER \"Tallow \\$5\\; Ltd\")\n"
              "set(SIGN_CERTIFICATE \"" + EscapeCMake(keys + "tallow.crt") + "\")\n"
              "set(SIGN_KEY \"" + EscapeCMake(keys + "tallow.key") + "\")\n"
              "set(SIGN_TIMESTAMP_SERVER \"https://tsa.example/?q=1\\;2\")\n"
              "set(PAYLOAD_IDS 500)\n"
              "set(PAYLOAD_PACKED \"payload/docs|guide.txt\")\n"
              "set(PAYLOAD_SOURCES \"" + EscapeCMake(source) + "\")\n"
              "set(PAYLOAD_BUILT)\n");
    // Full paths: szdd runs in the build's folder, not here.
    EXPECT_EQ(ReadText(out / "payload.list"), source + "\t" + out.string() + "/payload/docs|guide.txt\tt\n");

    // Our icon; no copyright, so no legal notice; the version's numbers in the fixed part.
    EXPECT_EQ(ReadText(out / "product.rc"), R"(// What names the vendor in the setup program of Tallowmere: generated from product.toml, do not edit.
LANGUAGE 9, 1
287 ICON "setup.ico"
1 VERSIONINFO
FILEVERSION 0, 9, 0, 0
PRODUCTVERSION 0, 9, 0, 0
FILEFLAGSMASK 0x3F
FILEFLAGS 0x28  // VS_FF_PRIVATEBUILD | VS_FF_SPECIALBUILD
FILEOS 0x4  // VOS__WINDOWS32
FILETYPE 0x1  // VFT_APP
FILESUBTYPE 0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "Comments", L" "
            VALUE "CompanyName", L"Tallow $5; Ltd"
            VALUE "FileDescription", L"Tallowmere Setup"
            VALUE "FileVersion", L"0.9"
            VALUE "InternalName", L"Setup"
            VALUE "LegalTrademarks", L" "
            VALUE "OriginalFilename", L"Setup.exe"
            VALUE "PrivateBuild", L" "
            VALUE "ProductName", L"Tallowmere"
            VALUE "ProductVersion", L"0.9"
            VALUE "SpecialBuild", L" "
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0409, 0x04B0
    END
END
)");
}

// The vendor's copyright and icon: the copyright escaped into the version
// record, the icon copied as checked and named by the script, and its path
// handed to the build, which watches it.
TEST(ManifestGenerate, ProductScriptNamesTheVendor) {
    TempDir dir;
    const fs::path manifest = WriteTallowmere(dir);
    std::string text = kTallowmere;
    text.insert(text.find("\n[[file]]"),
                "\ncopyright = \"\\u00A92026 \\\"Tallow\\\" C:\\\\ \\U0001F56F\"\nsetup_icon = \"art/tallow icon.ico\"");
    WriteText(manifest, text);
    const std::string icon = SmallIcon();
    WriteText(manifest.parent_path() / "art" / "tallow icon.ico", icon);
    const fs::path out = dir.path() / "gen";
    std::ostringstream so, se;
    ASSERT_EQ(RunCommandLine({"generate", manifest.string(), out.string()}, so, se), kExitOk) << se.str();
    EXPECT_EQ(Listing(out), (std::set<std::string>{"setup_description.cpp", "payload.rc", "payload.cmake",
                                                   "product.rc", "product.ico", "payload.list"}));
    EXPECT_EQ(ReadText(out / "product.ico"), icon);

    const std::string script = ReadText(out / "product.rc");
    EXPECT_NE(script.find("\n287 ICON \"product.ico\"\n"), std::string::npos) << script;
    // A digit after an escape stays a character: windres takes four hex digits, no more.
    EXPECT_NE(script.find(R"(            VALUE "LegalCopyright", L"\x00A92026 ""Tallow"" C:\\ \xD83D\xDD6F")" "\n"),
              std::string::npos)
        << script;
    const std::string path = (manifest.parent_path() / "art" / "tallow icon.ico").string();
    const std::string settings = ReadText(out / "payload.cmake");
    EXPECT_NE(settings.find("\nset(SETUP_ICON \"" + EscapeCMake(path) + "\")\n"), std::string::npos) << settings;

    // Without version and publisher their keys are left out, and the fixed part's version is 0.
    text.replace(text.find("version = \"0.9\"\n"), 16, "");
    text.replace(text.find("publisher = \"Tallow $5; Ltd\"\n"), 28, "");
    WriteText(manifest, text);
    ASSERT_EQ(RunCommandLine({"generate", manifest.string(), out.string()}, so, se), kExitOk) << se.str();
    const std::string bare = ReadText(out / "product.rc");
    EXPECT_NE(bare.find("\nFILEVERSION 0, 0, 0, 0\nPRODUCTVERSION 0, 0, 0, 0\n"), std::string::npos) << bare;
    for (const char* key : {"CompanyName", "FileVersion", "ProductVersion"}) {
        EXPECT_EQ(bare.find(key), std::string::npos) << key;
    }
    EXPECT_NE(bare.find("LegalCopyright"), std::string::npos);
}

TEST(ManifestGenerate, EscapesRcStrings) {
    struct {
        std::string text, escaped;
    } const cases[] = {
        {"plain text", "plain text"},
        {R"(say "hi")", R"(say ""hi"")"},
        {R"(C:\Setup\n)", R"(C:\\Setup\\n)"},
        {"\xC2\xA9 2026", R"(\x00A9 2026)"},
        {"\xC2\xA9" "2026", R"(\x00A92026)"},
        // 5
        {"\xE2\x84\xA2", R"(\x2122)"},            // three bytes of UTF-8, one unit
        {"\xF0\x9F\x95\xAF", R"(\xD83D\xDD6F)"},  // beyond 16 bits: a surrogate pair
        {"?" "?/ ' % # //", R"(\x003F\x003F/ ' % # //)"},  // no trigraph; nothing else is special
        {"", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(EscapeRc(cases[i].text), cases[i].escaped) << "row " << i;
    }
}

// The fixed part's numbers: one to four dot-separated numbers of 16 bits, else zeros.
TEST(ManifestGenerate, NumericVersionTakesOnlyWhatTheFixedPartHolds) {
    struct {
        const char* version;
        bool numeric;
        uint16_t parts[4];
    } const cases[] = {
        {"1.0.5", true, {1, 0, 5, 0}},
        {"1.05", true, {1, 5, 0, 0}},
        {"7", true, {7, 0, 0, 0}},
        {"65535.0.0.65535", true, {65535, 0, 0, 65535}},
        {"2026.12.13.4", true, {2026, 12, 13, 4}},
        // 5
        {"65536", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2 beta", false, {}},
        {"1.2.", false, {}},
        {".1", false, {}},
        // 10
        {"1..2", false, {}},
        {"v1.2", false, {}},
        {"", false, {}},
        {"0000001", false, {}},
        {"-1", false, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        uint16_t parts[4] = {9, 9, 9, 9};
        EXPECT_EQ(NumericVersion(cases[i].version, parts), cases[i].numeric) << "row " << i;
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(parts[p], cases[i].numeric ? cases[i].parts[p] : 9) << "row " << i << " part " << p;
        }
    }
}

// The last initializers: the opt-in (quiet installs unless refused), the longest install folder that the
// longest name leaves (a path of 259 and a fresh name's folder of 246), the
// code page.
TEST(ManifestGenerate, TheLastFieldsAreTheOptInTheFolderLimitAndTheCodePage) {
    const struct {
        const char* product;  // lines added to [product]
        const char* name;     // the installed name
        const char* tail;
    } cases[] = {
        {"unattended = true\n", "docs\\guide.txt", "    1,\n    190,\n    0,\n};\n"},
        {"unattended = false\n", "docs\\guide.txt", "    0,\n    190,\n    0,\n};\n"},
        // "C:\\Program Files (x86)\\Tallow" is 29 characters: it leaves 229 of a path
        {"", "d\\", "    1,\n    29,\n    0,\n};\n"},
        {"", "deep\\", "    1,\n    30,\n    0,\n};\n"},
        // the folder part alone: its fresh name's folder takes 246 - 2 - 215
        {"", "f\\", "    1,\n    29,\n    0,\n};\n"},
        // 5
        {"codepage = 1252\n", "docs\\guide.txt", "    1,\n    190,\n    1252,\n};\n"},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        TempDir dir;
        const fs::path manifest = WriteTallowmere(dir);
        std::string text = kTallowmere;
        text.insert(text.find("\n[[file]]"), std::string("\n") + cases[row].product);
        std::string name = cases[row].name;
        // Rows 2..4: a name at the limit of the proposal, "C:\Program Files (x86)\Tallow".
        if (name == "d\\") name = std::string(229, 'n');
        if (name == "deep\\") name = "deep\\" + std::string(223, 'n');
        if (name == "f\\") name = std::string(215, 'f') + "\\n.txt";
        text.replace(text.find("name = 'docs\\guide.txt'"), 23, "name = '" + name + "'");
        WriteText(manifest, text);
        const fs::path out = dir.path() / "gen";
        std::ostringstream so, se;
        ASSERT_EQ(RunCommandLine({"generate", manifest.string(), out.string()}, so, se), kExitOk)
            << "row " << row << ": " << se.str();
        const std::string tail = cases[row].tail;
        const std::string description = ReadText(out / "setup_description.cpp");
        EXPECT_EQ(description.substr(description.size() - tail.size()), tail) << "row " << row;
    }
}

// With a code page, what the programs read is in it: the product's name, folder
// and publisher, the installed names and shortcuts, registry keys; what stays on
// the build machine (packed files, lists) stays UTF-8, and the version record
// is UTF-16.
TEST(ManifestGenerate, NamesAreWrittenInTheCodePage) {
    TempDir dir;
    const fs::path folder = dir.path() / "tallowmere";
    WriteText(folder / "text" / "guide.txt", "Open it, read it.\n");
    WriteText(folder / "product.toml", R"([product]
name = "Tallowm\u00E8re"
folder = "Tall\u00F6w"
window_title = "Tallow"
window_class = "TallowFrame"
main_file = 0
launch_file = -1
obsolete_files = ["alt\\R\u00E9sum\u00E9.txt"]
publisher = "\u00A9 Tallow"
codepage = 1252

[[file]]
source = "text/guide.txt"
name = "docs\\Caf\u00E9 \u00A9 \u00FC.txt"
shortcut = "Gu\u00EFde"

[[registry]]
root = "HKLM"
key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tallowm\u00E8re"
)");
    const fs::path out = dir.path() / "gen";
    std::ostringstream so, se;
    ASSERT_EQ(RunCommandLine({"generate", (folder / "product.toml").string(), out.string()}, so, se), kExitOk)
        << se.str();
    const std::string description = ReadText(out / "setup_description.cpp");
    for (const char* expected : {
             R"(static const char* const FileNames[] = {"docs\\Caf\351 \251 \374.txt"};)",
             R"(static const char* const ShortcutNames[] = {"Gu\357de"};)",
             R"("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tallowm\350re",)",
             R"(static const char* const ObsoleteFiles[] = {"alt\\R\351sum\351.txt"};)",
             "\n    \"Tallowm\\350re\",\n    \"Tall\\366w\",\n",
             "\n    \"\\251 Tallow\",\n    1,\n    190,\n    1252,\n};\n",
         }) {
        EXPECT_NE(description.find(expected), std::string::npos) << expected << "\nin\n" << description;
    }
    // Only ASCII in the generated comment.
    EXPECT_EQ(description.rfind("// The setup description of Tallowm__re: ", 0), 0u) << description;
    EXPECT_NE(ReadText(out / "payload.rc").find("FILES \"payload/docs|Caf\xC3\xA9 \xC2\xA9 \xC3\xBC.txt\""),
              std::string::npos);
    EXPECT_NE(ReadText(out / "payload.list").find("payload/docs|Caf\xC3\xA9 \xC2\xA9 \xC3\xBC.txt\tt\n"),
              std::string::npos);
    EXPECT_NE(ReadText(out / "product.rc").find(R"(VALUE "ProductName", L"Tallowm\x00E8re")"), std::string::npos)
        << ReadText(out / "product.rc");
}

TEST(ManifestGenerate, LoadKeepsRowsInFileOrder) {
    TempDir dir;
    const fs::path folder = dir.path() / "p";
    WriteText(folder / "a", "a");
    WriteText(folder / "product.toml", R"([product]
name = "P"
folder = "P"
window_title = "P"
window_class = "P"
main_file = 2
launch_file = 1

[[file]]
id = 900
source = "a"
name = "c.txt"

[[file]]
id = 20
source = "a"
name = "b.txt"

[[file]]
id = 400
source = "./a"
name = "a.txt"

[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\P'

[[registry]]
root = "HKCU"
key = 'Software\P'
value = "P"
)");
    Manifest m;
    Problem problem;
    ASSERT_TRUE(Load(folder / "product.toml", m, problem)) << problem.Message();
    ASSERT_EQ(m.files.size(), 3u);
    EXPECT_EQ(m.files[0].id, 900);
    EXPECT_EQ(m.files[1].id, 20);
    EXPECT_EQ(m.files[2].id, 400);
    EXPECT_EQ(m.files[2].source, (folder / "a").string());  // "./a" comes out plain
    ASSERT_EQ(m.registry.size(), 2u);
    EXPECT_EQ(m.registry[1].value, "P");
    EXPECT_EQ(m.mainFile, 2);
    EXPECT_EQ(m.launchFile, 1);
    EXPECT_TRUE(m.version.empty());
    EXPECT_TRUE(m.obsoleteFiles.empty());
    EXPECT_EQ(m.productKey, "p");
}

TEST(ManifestGenerate, LongColumnsPutOneTextPerLine) {
    Manifest m;
    m.fileName = "product.toml";
    m.name = "Wide";
    for (int i = 0; i < 8; ++i) m.files.push_back({uint16_t(1000 + i), "/x", "", "file" + std::to_string(i) + ".txt", ""});
    m.registry.push_back({"HKLM", std::string(kUninstallKeyPrefix) + "Wide", ""});
    const std::string text = Generate(m)[0].text;
    // 8 ids fit on a line; 8 names of 9 characters and their quotes and commas do not.
    EXPECT_NE(text.find("static const unsigned short Ids[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("static const char* const FileNames[] = {\n    \"file0.txt\",\n    \"file1.txt\",\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("    \"file7.txt\",\n};\n"), std::string::npos) << text;
    for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        EXPECT_LE(end - begin, kMaxLineWidth) << text.substr(begin, end - begin);
    }
}

TEST(ManifestGenerate, EscapesCStrings) {
    struct {
        std::string text, escaped;
    } const cases[] = {
        {"plain text", "plain text"},
        {R"(Software\Run)", R"(Software\\Run)"},
        {R"(say "hi")", R"(say \"hi\")"},
        {"?" "?=", R"(\?\?=)"},  // never a trigraph
        {"tab\there", R"(tab\011here)"},
        // 5
        {std::string("nul\0" "1", 5), R"(nul\0001)"},  // three digits: the 1 is not taken in
        {"\x7F\xC3\xA8", R"(\177\303\250)"},
        {"", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(EscapeC(cases[i].text), cases[i].escaped) << "row " << i;
    }
}

TEST(ManifestGenerate, EscapesCMakeStrings) {
    struct {
        std::string text, escaped;
    } const cases[] = {
        {"plain text", "plain text"},
        {R"(docs\guide.txt)", R"(docs\\guide.txt)"},
        {R"(a "b")", R"(a \"b\")"},
        {"${HOME}", R"(\${HOME})"},
        {"a;b", R"(a\;b)"},
        // 5
        {"line\nnext\r\tx", R"(line\nnext\r\tx)"},
        {"@VAR@ #x (y)", "@VAR@ #x (y)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(EscapeCMake(cases[i].text), cases[i].escaped) << "row " << i;
    }
}

// CMake itself reads the escaped values back as written, one list element each.
TEST(ManifestGenerate, CMakeReadsEscapedValuesBack) {
    TempDir dir;
    const std::string values[] = {R"(C:\a "b" ${c} ;d;)", "x;y", R"(\)", "$"};
    std::string script;
    for (size_t i = 0; i < std::size(values); ++i) {
        script += "set(V \"" + EscapeCMake(values[i]) + "\")\n";
        script += "list(LENGTH V n)\nforeach(item ${V})\n  file(APPEND \"${OUT}\" \"[${item}]${n}\\n\")\nendforeach()\n";
    }
    WriteText(dir.path() / "read.cmake", script);
    const std::string result = (dir.path() / "result.txt").string();
    const std::string command = std::string("\"") + CMAKE_COMMAND + "\" -DOUT=\"" + result + "\" -P \"" +
                                (dir.path() / "read.cmake").string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string expected;
    for (const std::string& v : values) expected += "[" + v + "]1\n";
    EXPECT_EQ(ReadText(result), expected);
}

using wrenfield::test::RunResult;

// Runs the wrenfield-manifest program with args, capturing its output.
RunResult RunProgram(const TempDir& dir, const std::vector<std::string>& args) {
    return wrenfield::test::RunProgram(MANIFEST_CLI, dir.path(), args);
}

TEST(ManifestProgram, ChecksGeneratesAndRefuses) {
    TempDir dir;
    const fs::path manifest = WriteTallowmere(dir);
    const fs::path out = dir.path() / "out";

    RunResult r = RunProgram(dir, {"check", manifest.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, manifest.string() + ": ok: Tallowmere: payload rows 1, registry rows 1, obsolete files 0\n");

    // A second run replaces the files and leaves no temporary file behind.
    for (int run = 0; run < 2; ++run) {
        r = RunProgram(dir, {"generate", manifest.string(), out.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, manifest.string() + ": ok: Tallowmere: payload rows 1, registry rows 1, obsolete files 0\n");
        EXPECT_EQ(Listing(out),
                  (std::set<std::string>{"setup_description.cpp", "payload.rc", "payload.cmake", "product.rc", "payload.list"}));
    }

    // A refusal: exit 1, a line naming the file and the line, the count, the earlier output untouched.
    const std::string before = ReadText(out / "setup_description.cpp");
    std::string text = kTallowmere;
    text.replace(text.find("id = 500"), 8, "id = 288");
    WriteText(manifest, text);
    r = RunProgram(dir, {"generate", manifest.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "wrenfield-manifest: " + manifest.string() +
                         ":15: [[file]] id 288 is one of the programs' own resource ids (1, 117, 287, 288, 292)\n"
                         "1 problem\n");
    EXPECT_EQ(ReadText(out / "setup_description.cpp"), before);
    EXPECT_EQ(Listing(out).size(), 5u);

    r = RunProgram(dir, {"check", manifest.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
}

// Sets the modification time of every file in folder to one long ago; returns
// the texts, by name.
std::map<std::string, std::string> AgeFiles(const fs::path& folder) {
    std::map<std::string, std::string> texts;
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string& name : Listing(folder)) {
        EXPECT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0) << name;
        texts[name] = ReadText(folder / name);
    }
    return texts;
}

TEST(ManifestProgram, GenerateWritesOnlyTheFilesThatChange) {
    TempDir dir;
    const fs::path manifest = WriteTallowmere(dir);
    const fs::path out = dir.path() / "out";
    ASSERT_EQ(RunProgram(dir, {"generate", manifest.string(), out.string()}).exitCode, 0);
    const auto longAgo = fs::last_write_time(out / "payload.rc");
    const auto unchanged = AgeFiles(out);
    const auto aged = fs::last_write_time(out / "payload.rc");
    ASSERT_NE(aged, longAgo);

    // The same manifest again: nothing is written, every time stamp stays.
    ASSERT_EQ(RunProgram(dir, {"generate", manifest.string(), out.string()}).exitCode, 0);
    for (const auto& [name, text] : unchanged) EXPECT_EQ(fs::last_write_time(out / name), aged) << name;

    // A new publisher changes the description, the build settings and the version record only.
    std::string text = kTallowmere;
    text.replace(text.find("Tallow $5; Ltd"), 14, "Tallow Ltd");
    WriteText(manifest, text);
    ASSERT_EQ(RunProgram(dir, {"generate", manifest.string(), out.string()}).exitCode, 0);
    for (const auto& [name, old] : unchanged) {
        const bool changed = ReadText(out / name) != old;
        EXPECT_EQ(changed, name == "setup_description.cpp" || name == "payload.cmake" || name == "product.rc") << name;
        EXPECT_EQ(fs::last_write_time(out / name) != aged, changed) << name;
    }
    EXPECT_EQ(Listing(out),
              (std::set<std::string>{"setup_description.cpp", "payload.rc", "payload.cmake", "product.rc", "payload.list"}));
}

TEST(ManifestProgram, RefusesWhatItCannotReadOrWrite) {
    TempDir dir;
    const fs::path manifest = WriteTallowmere(dir);
    WriteText(dir.path() / "file", "not a folder");
    // Sizes at the limit and one past it, away from the folder listed below: sparse
    // files of zeros, which the reader takes in and the parser refuses at once.
    TempDir sizes;
    WriteText(sizes.path() / "limit.toml", "");
    fs::resize_file(sizes.path() / "limit.toml", kMaxManifestSize);
    WriteText(sizes.path() / "over.toml", "");
    fs::resize_file(sizes.path() / "over.toml", kMaxManifestSize + 1);
    struct {
        std::vector<std::string> args;
        int exitCode;
        std::string fragment;
    } const cases[] = {
        {{}, 2, "no command given"},
        {{"check"}, 2, "check takes one manifest"},
        {{"generate", manifest.string()}, 2, "generate takes a manifest and an output folder"},
        {{"compile", manifest.string()}, 2, "unknown command 'compile'"},
        {{"check", (dir.path() / "none.toml").string()}, 1, "none.toml: cannot open: No such file or directory"},
        // 5
        {{"check", dir.path().string()}, 1, ": is a folder, not a manifest file"},
        {{"generate", manifest.string(), (dir.path() / "file").string()}, 1, "file: cannot create the folder"},
        {{"generate", manifest.string(), (dir.path() / "file" / "sub").string()}, 1, "sub: cannot create the folder"},
        // a device would feed the reader without end
        {{"check", "/dev/zero"}, 1, "/dev/zero: is not a regular file"},
        {{"check", (sizes.path() / "limit.toml").string()}, 1, "limit.toml:1:1: not valid TOML"},
        // 10
        {{"check", (sizes.path() / "over.toml").string()}, 1,
         "over.toml: is larger than " + std::to_string(kMaxManifestSize) + " bytes (372 MiB)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RunResult r = RunProgram(dir, cases[i].args);
        EXPECT_EQ(r.exitCode, cases[i].exitCode) << "row " << i << ": " << r.err;
        EXPECT_NE(r.err.find(cases[i].fragment), std::string::npos) << "row " << i << ": " << r.err;
    }
    EXPECT_EQ(ReadText(dir.path() / "file"), "not a folder");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"tallowmere", "file"}));
}

TEST(ManifestProgram, SyntaxErrorsGiveLineAndColumn) {
    TempDir dir;
    const fs::path manifest = dir.path() / "broken" / "product.toml";
    WriteText(manifest, "[product]\nname = \"A\"\nfolder = = \"A\"\n");
    RunResult r = RunProgram(dir, {"check", manifest.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("wrenfield-manifest: " + manifest.string() + ":3:10: not valid TOML: ", 0), 0u) << r.err;
}

}  // namespace
}  // namespace wrenfield::manifest::test
