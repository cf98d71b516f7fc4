// Every refusal of the manifest tool, as one table: each row is the small
// manifest below with an edit or two, and either the fragment of the message
// it must be refused with and the line the message names, or nullptr where
// the edit stays just inside a limit and must be accepted. Each row also runs
// `generate`, which must write nothing at all on a refusal, and reports the
// row's problems, their number last.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "cli.h"
#include "quillmere.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// Returns kBase with a [signing] table of the given lines from line 39 on.
std::string Signed(const std::string& lines) { return kBase + "\n[signing]\n" + lines; }
const std::string kCertificate = "certificate = \"signing/cert.pem\"\n";
const std::string kKey = "key = \"signing/key.pem\"\n";

std::string Chars(size_t n, char c) { return std::string(n, c); }

std::string Repeat(size_t n, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
}

// kBase with a line of [product] added after the publisher, as line 12.
std::string Product(const std::string& line) {
    return EditLines(kBase, {{R"(publisher = "Quill Works")", "publisher = \"Quill Works\"\n" + line}});
}

// kBase with codepage = number as line 12, and the lines edited.
std::string CodePage(const std::string& number, std::initializer_list<std::pair<std::string, std::string>> edits) {
    return EditLines(Product("codepage = " + number), edits);
}

// A manifest line key = "text" with a literal (backslash-keeping) string.
std::string Literal(const std::string& key, const std::string& text) { return key + " = '" + text + "'"; }

struct Case {
    std::string manifest;
    const char* refusal;  // a fragment of the message; nullptr: accepted
    long line;            // the line the message names; 0: none
    bool withCMakeLists = true;
    size_t problems = 1;  // in all: where a mistake makes two true statements, both are made
};

const std::string kQuillKey = R"(key = 'Software\Quillmere')";  // the first registry row's key and value
const std::string kQuillValue = R"(value = "Settings")";

const std::string kName2 = R"(name = 'docs\Notes.txt')";  // the second row's installed name

std::vector<Case> Cases() {
    return {
        // 0: syntax and structure
        {Edited({{R"(name = "Quillmere")", R"(name = "Quillmere)"}}), "not valid TOML", 2},
        {Edited({{"[product]", "[produkt]"}}), "the manifest has an unknown key 'produkt'", 1, true, 2},  // no [product]
        {"product = 1\n" + Cut(1, 11), "product must be a table ([product]), not an integer", 1},
        {"file = 3\n" + Cut(13, 29), "file must be rows ([[file]]), not an integer", 1},
        {Cut(13, 29), "has no [[file]] rows", 0},
        // 5
        {Cut(30, 37), "has no [[registry]] rows", 0},
        {"registry = [1]\n" + Cut(30, 37), "registry rows must be tables, not an integer", 1},
        {Edited({{R"(window_title = "Quillmere")", R"(windw_title = "Quillmere")"}}),
         "[product] has an unknown key 'windw_title'", 4, true, 2},  // and none named window_title
        {Edited({{R"(shortcut = "Quillmere")", "shortcut = \"Quillmere\"\nicon = 2"}}),
         "[[file]] has an unknown key 'icon'", 18},
        {Edited({{R"(value = "Settings")", R"(valu = "Settings")"}}), "[[registry]] has an unknown key 'valu'", 33},
        // 10: missing keys name the table's header line
        {Edited({{R"(folder = "Quillmere")", ""}}), "[product] has no 'folder'", 1},
        {Edited({{"main_file = 0", ""}}), "[product] has no 'main_file'", 1},
        {Edited({{"launch_file = 1", ""}}), "[product] has no 'launch_file'", 1},
        {Edited({{"id = 301", ""}}), nullptr, 0},  // the row takes a free id
        {Edited({{kName2, ""}}), "[[file]] has no 'name'", 19},
        // 15
        {Edited({{R"(root = "HKCU")", ""}}), "[[registry]] has no 'root'", 30},
        {Edited({{R"(key = 'Software\Quillmere')", ""}}), "[[registry]] has no 'key'", 30},
        {Edited({{R"(launch_parameters = "-quiet")", ""}, {R"(obsolete_files = ["Old.txt"])", ""},
                 {R"(version = "2.1")", ""}, {R"(publisher = "Quill Works")", ""}}),
         nullptr, 0},
        // wrong types
        {Edited({{"main_file = 0", R"(main_file = "0")"}}), "[product] main_file must be an integer, not a string", 6},
        {Edited({{"id = 300", "id = 300.0"}}), "[[file]] id must be an integer, not a floating-point number", 14},
        // 20
        {Edited({{R"(name = "Quillmere")", "name = 5"}}), "[product] name must be a string, not an integer", 2},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = "Old.txt")"}}),
         "[product] obsolete_files must be an array, not a string", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", "obsolete_files = [3]"}}),
         "[product] obsolete_files entry must be a string, not an integer", 9},
        {Edited({{R"(shortcut = "Quillmere")", "shortcut = true"}}),
         "[[file]] shortcut must be a string, not a boolean", 17},
        // without a code page texts are printable ASCII: the programs use the ANSI code page
        {Edited({{R"(name = "Quillmere")", "name = \"Quillm\xC3\xA8re\""}}),
         "[product] name \"Quillm\xC3\xA8re\" holds \"\xC3\xA8\" (U+00E8) at character 7: without a code page the "
         "programs take names of printable ASCII only. Set codepage in [product]",
         2},
        // 25
        {Edited({{R"(window_title = "Quillmere")", R"(window_title = "Quill\tmere")"}}),
         "holds a control character (U+0009) at character 6: the programs take printable ASCII only here", 4},
        {Edited({{R"(publisher = "Quill Works")", "publisher = \"Quill W\xC3\xB6rks\""}}),
         "holds \"\xC3\xB6\" (U+00F6) at character 8: without a code page", 11},
        // lengths of the product's texts
        {Edited({{R"(name = "Quillmere")", R"(name = "")"}}), "[product] name is empty", 2},
        {Edited({{R"(name = "Quillmere")", "name = \"" + Chars(124, 'N') + "\""}}),
         "[product] name is 124 characters long; at most 123 fit", 2},
        {Edited({{R"(name = "Quillmere")", "name = \"" + Chars(123, 'N') + "\""},
                 {kQuillKey, Literal("key", "Software\\" + Chars(123, 'N'))},
                 {kArpLine, Literal("key", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Chars(123, 'N'))},
                 {R"(shortcut = "Quillmere")", R"(shortcut = "Q")"},
                 {R"(shortcut = "Quillmere Help")", R"(shortcut = "QH")"}}),
         nullptr, 0},
        // 30: with a 123-character product name a link name has 2 characters left
        {Edited({{R"(name = "Quillmere")", "name = \"" + Chars(123, 'N') + "\""},
                 {kQuillKey, Literal("key", "Software\\" + Chars(123, 'N'))},
                 {kArpLine, Literal("key", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Chars(123, 'N'))},
                 {R"(shortcut = "Quillmere")", R"(shortcut = "QHx")"}}),
         "[[file]] shortcut is 3 characters long; at most 2 fit", 17, true, 2},  // and "Quillmere Help" on line 28
        {Edited({{R"(shortcut = "Quillmere")", "shortcut = \"" + Chars(116, 'S') + "\""}}), nullptr, 0},
        {Edited({{R"(shortcut = "Quillmere")", "shortcut = \"" + Chars(117, 'S') + "\""}}),
         "[[file]] shortcut is 117 characters long; at most 116 fit", 17},
        {Edited({{R"(folder = "Quillmere")", "folder = \"" + Chars(100, 'F') + "\""}}), nullptr, 0},
        {Edited({{R"(folder = "Quillmere")", "folder = \"" + Chars(101, 'F') + "\""}}),
         "[product] folder is 101 characters long; at most 100 fit", 3},
        // 35
        {Edited({{R"(folder = "Quillmere")", R"(folder = "")"}}), "[product] folder is empty", 3},
        {Edited({{R"(window_title = "Quillmere")", "window_title = \"" + Chars(15, 'T') + "\""}}), nullptr, 0},
        {Edited({{R"(window_title = "Quillmere")", "window_title = \"" + Chars(16, 'T') + "\""}}),
         "[product] window_title is 16 characters long; at most 15 fit", 4},
        {Edited({{R"(window_class = "QuillmereMain")", "window_class = \"" + Chars(15, 'C') + "\""}}), nullptr, 0},
        {Edited({{R"(window_class = "QuillmereMain")", "window_class = \"" + Chars(16, 'C') + "\""}}),
         "[product] window_class is 16 characters long; at most 15 fit", 5},
        // 40
        {Edited({{R"(window_class = "QuillmereMain")", R"(window_class = "")"}}), "[product] window_class is empty", 5},
        {Edited({{R"(launch_parameters = "-quiet")", "launch_parameters = \"" + Chars(255, 'p') + "\""}}), nullptr, 0},
        {Edited({{R"(launch_parameters = "-quiet")", "launch_parameters = \"" + Chars(256, 'p') + "\""}}),
         "[product] launch_parameters is 256 characters long; at most 255 fit", 8},
        // the product name and the folder become folder names
        {Edited({{R"(folder = "Quillmere")", R"(folder = 'Quill\mere\Suite')"}}),
         "[product] folder \"Quill\\mere\\Suite\" must be a single name or two, as <Vendor>\\<Product>", 3},
        {Edited({{R"(name = "Quillmere")", R"(name = "Quill: Deluxe")"}}), "holds the character ':'", 2},
        // 45
        {Edited({{R"(folder = "Quillmere")", R"(folder = "Quillmere.")"}}), "ending in '.'", 3},
        {Edited({{R"(folder = "Quillmere")", R"(folder = "aux")"}}), "names the device AUX", 3},
        // payload file names
        {Edited({{kName2, "name = ''"}}), "[[file]] name is empty", 22},
        // the proposed C:\Program Files (x86)\Quillmere (32 characters) leaves 226 of a path
        {Edited({{kName2, Literal("name", "docs\\" + Chars(217, 'n') + ".txt")}}), nullptr, 0},
        {Edited({{kName2, Literal("name", "docs\\" + Chars(218, 'n') + ".txt")}}),
         "[[file]] name is 227 characters long; at most 226 fit (a path holds 259 with the proposed install folder "
         "C:\\Program Files (x86)\\Quillmere (32 characters) and a backslash)",
         22},
        // 50
        {Edited({{kName2, R"(name = 'C:\Quill\Notes.txt')"}}), "starts with a drive letter", 22},
        {Edited({{kName2, R"(name = '\docs\Notes.txt')"}}), "starts with a backslash", 22},
        {Edited({{kName2, R"(name = '..\Notes.txt')"}}), "has a '..' component", 22},
        {Edited({{kName2, R"(name = 'docs\..\..\Notes.txt')"}}), "has a '..' component", 22},
        {Edited({{kName2, R"(name = 'docs\\Notes.txt')"}}), "has an empty folder name", 22},
        // 55
        {Edited({{kName2, R"(name = 'docs\')"}}), "ends with a backslash", 22},
        {Edited({{kName2, R"(name = '.\Notes.txt')"}}), "has a '.' component", 22},
        {Edited({{kName2, R"(name = 'docs.\Notes.txt')"}}), "ending in '.'", 22},
        {Edited({{kName2, R"(name = 'docs\Notes.txt ')"}}), "ending in ' '", 22},
        {Edited({{kName2, R"(name = 'NUL.txt')"}}), "names the device NUL", 22},
        // 60
        {Edited({{kName2, R"(name = 'docs\com1')"}}), "names the device COM1", 22},
        {Edited({{kName2, R"(name = 'docs/Notes.txt')"}}), "holds the character '/'", 22},
        {Edited({{kName2, R"(name = 'Notes*.txt')"}}), "holds the character '*'", 22},
        {Edited({{kName2, R"(name = 'Notes?.txt')"}}), "holds the character '?'", 22},
        {Edited({{kName2, R"(name = 'Say"Notes.txt')"}}), "holds the character '\"'", 22},
        // 65
        {Edited({{kName2, R"(name = 'Notes<.txt')"}}), "holds the character '<'", 22},
        {Edited({{kName2, R"(name = 'Notes>.txt')"}}), "holds the character '>'", 22},
        {Edited({{kName2, R"(name = 'Notes|.txt')"}}), "holds the character '|'", 22},
        {Edited({{kName2, R"(name = 'docs:Notes.txt')"}}), "holds the character ':'", 22},
        {Edited({{kName2, R"(name = 'QUILL.EXE')"}}), "is already installed by the row on line 16", 22},
        // 70: shortcut names
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = 'Quill\mere')"}}), "holds the character '\\'", 17},
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = "Quill/mere")"}}), "holds the character '/'", 17},
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = "Quill?")"}}), "holds the character '?'", 17},
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = "con")"}}), "names the device CON", 17},
        {Edited({{R"(shortcut = "Quillmere Help")", R"(shortcut = "QUILLMERE")"}}),
         "is already made by the row on line 17", 28},
        // 75
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = "")"}}), nullptr, 0},
        // where the files come from
        {Edited({{R"(source = "quill.exe")", R"(source = "missing.exe")"}}), "no such file", 15},
        {Edited({{R"(source = "quill.exe")", R"(source = "help")"}}), "is a folder, not a file", 15},
        {Edited({{R"(source = "quill.exe")", R"(source = "/quill.exe")"}}), "must be relative to the manifest's folder", 15},
        {Edited({{R"(source = "help/quill.chm")", R"(source = 'help\quill.chm')"}}), "separate folders with '/'", 26},
        // 80
        {Edited({{R"(source = "quill.exe")", R"(source = "")"}}), "[[file]] source is empty", 15},
        {Edited({{R"(source = "quill.exe")", R"(source = "../quillmere/quill.exe")"}}), nullptr, 0},
        {Edited({{R"(source = "quill.exe")", "source = \"quill.exe\"\nbuilt = \"quill.exe\""}}),
         "has both 'source' and 'built'", 16},
        {Edited({{R"(source = "quill.exe")", ""}}), "has neither 'source' nor 'built'", 13},
        {Edited({{R"(built = "notes.txt")", R"(built = "out/notes.txt")"}}), "without folders", 21},
        // 85
        {kBase, "needs a CMakeLists.txt in the manifest's folder", 21, false},
        // resource ids
        {Edited({{"id = 300", "id = 0"}}), "[[file]] id 0 is not a resource id (1..65535)", 14},
        {Edited({{"id = 300", "id = 65536"}}), "[[file]] id 65536 is not a resource id (1..65535)", 14},
        {Edited({{"id = 300", "id = 65535"}}), nullptr, 0},
        {Edited({{"id = 300", "id = 1"}}), "id 1 is one of the programs' own resource ids", 14},
        // 90
        {Edited({{"id = 300", "id = 117"}}), "id 117 is one of the programs' own resource ids", 14},
        {Edited({{"id = 300", "id = 287"}}), "id 287 is one of the programs' own resource ids", 14},
        {Edited({{"id = 300", "id = 288"}}), "id 288 is one of the programs' own resource ids", 14},
        {Edited({{"id = 301", "id = 292"}}), "id 292 is one of the programs' own resource ids", 20},
        {Edited({{"id = 301", "id = 300"}}), "id 300 is already used on line 14", 20},
        // 95: registry roots, exactly as the uninstaller spells them
        {Edited({{R"(root = "HKCU")", R"(root = "HKEY_CURRENT_USER")"}}),
         "root \"HKEY_CURRENT_USER\" is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD", 31},
        {Edited({{R"(root = "HKCU")", R"(root = "hkcu")"}}), "root \"hkcu\" is not one of", 31},
        // the roots spelt right, each refused where the product has no place
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}}), R"(key "Software\Quillmere" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKU")"}}), "under HKU is not Quillmere's own", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKPD")"}}), "under HKPD is not Quillmere's own", 32},
        // 100
        {Edited({{R"(root = "HKCU")", R"(root = "HKCC")"}}), "under HKCC is not Quillmere's own", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HDD")"}}), "under HDD is not Quillmere's own", 32},
        // registry keys and values
        {Edited({{R"(key = 'Software\Quillmere')", "key = ''"}}), "[[registry]] key is empty", 32},
        {Edited({{R"(key = 'Software\Quillmere')", Literal("key", "Software\\Quillmere\\" + Chars(236, 'k'))}}), nullptr, 0},
        {Edited({{R"(key = 'Software\Quillmere')", Literal("key", "Software\\Quillmere\\" + Chars(237, 'k'))}}),
         "[[registry]] key is 256 characters long; at most 255 fit", 32},
        // 105
        {Edited({{R"(key = 'Software\Quillmere')", R"(key = '\Software\Quillmere')"}}),
         "must not start or end with a backslash", 32},
        {Edited({{R"(key = 'Software\Quillmere')", R"(key = 'Software\\Quillmere')"}}),
         "must not start or end with a backslash or double one", 32},
        {Edited({{R"(value = "Settings")", "value = \"" + Chars(255, 'v') + "\""}}), nullptr, 0},
        {Edited({{R"(value = "Settings")", "value = \"" + Chars(256, 'v') + "\""}}),
         "[[registry]] value is 256 characters long; at most 255 fit", 33},
        // the Add/Remove Programs row that setup writes
        {Edited({{kArpLine, R"(key = 'Software\Quillmere\Other')"}}),
         R"(lacks the Add/Remove Programs row that setup writes: root = "HKLM", key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere', no value)",
         0},
        // 110
        {Edited({{R"(root = "HKLM")", R"(root = "HKCU")"}}), "lacks the Add/Remove Programs row", 0},
        {Edited({{kArpLine, kArpLine + "\nvalue = \"DisplayName\""}}),
         "row of the Add/Remove Programs key must have no value", 38},
        {Edited({{kArpLine, R"(key = 'SOFTWARE\microsoft\Windows\CurrentVersion\Uninstall\quillMERE')"}}), nullptr, 0},
        // row indexes
        {Edited({{"main_file = 0", "main_file = 3"}}), "[product] main_file 3 is not a [[file]] row (0..2)", 6},
        {Edited({{"main_file = 0", "main_file = -1"}}), "[product] main_file -1 is not a [[file]] row", 6},
        // 115
        {Edited({{"main_file = 0", "main_file = 2"}}), nullptr, 0},
        {Edited({{"launch_file = 1", "launch_file = -2"}}),
         "[product] launch_file -2 is neither -1 nor a [[file]] row (0..2)", 7},
        {Edited({{"launch_file = 1", "launch_file = 3"}}), "[product] launch_file 3 is neither -1 nor a [[file]] row", 7},
        {Edited({{"launch_file = 1", "launch_file = -1"}}), nullptr, 0},
        // obsolete files follow the payload names' rules
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = [""])"}}),
         "[product] obsolete_files entry is empty", 9},
        // 120
        {Edited({{R"(obsolete_files = ["Old.txt"])", "obsolete_files = [\"" + Chars(226, 'o') + "\"]"}}), nullptr, 0},
        {Edited({{R"(obsolete_files = ["Old.txt"])", "obsolete_files = [\"" + Chars(227, 'o') + "\"]"}}),
         "[product] obsolete_files entry is 227 characters long; at most 226 fit", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ['..\Old.txt'])"}}), "has a '..' component", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Old|.txt"])"}}), "holds the character '|'", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Old.txt", "quill.EXE"])"}}),
         "\"quill.EXE\" is also installed by a [[file]] row", 9},
        // 125
        {Edited({{R"(obsolete_files = ["Old.txt"])", "obsolete_files = []"}}), nullptr, 0},
        // the Add/Remove Programs entry's texts
        {Edited({{R"(version = "2.1")", "version = \"" + Chars(31, 'v') + "\""},
                 {R"(publisher = "Quill Works")", "publisher = \"" + Chars(255, 'w') + "\""}}),
         nullptr, 0},
        {Edited({{R"(version = "2.1")", "version = \"" + Chars(32, 'v') + "\""}}),
         "[product] version is 32 characters long; at most 31 fit", 10},
        {Edited({{R"(publisher = "Quill Works")", "publisher = \"" + Chars(256, 'w') + "\""}}),
         "[product] publisher is 256 characters long; at most 255 fit", 11},
        // signing: files next to the manifest and a web time-stamp server
        {Signed(kCertificate + kKey), nullptr, 0},
        {Signed(kCertificate + kKey + "timestamp_server = \"http://timestamp.example/rfc3161\"\n"), nullptr, 0},
        {Signed(kCertificate), "[signing] has no 'key'", 39},
        {Signed("certificate = \"signing/none.pem\"\n" + kKey),
         "[signing] certificate \"signing/none.pem\": no such file", 40},
        {Signed("certificate = \"/etc/cert.pem\"\n" + kKey), "must be relative to the manifest's folder", 40},
        {Signed(kCertificate + "key = \"signing\"\n"), "[signing] key \"signing\" is a folder, not a file", 41},
        {Signed(kCertificate + kKey + "timestamp_server = \"ftp://timestamp.example\"\n"),
         "is not an http:// or https:// address", 42},
        {Signed(kCertificate + kKey + "password = \"secret\"\n"), "[signing] has an unknown key 'password'", 42},
        // only what is the product's own by its place: keys of Windows and other programs never
        {Edited({{kQuillKey, R"(key = 'Software\Microsoft\Windows\CurrentVersion\Run')"}, {kQuillValue, ""}}),
         R"([[registry]] key "Software\Microsoft\Windows\CurrentVersion\Run" under HKCU is not Quillmere's own: the uninstaller removes only a key at or below Software\Quillmere or Software\Quill Works\Quillmere (HKLM or HKCU), a value named as the product or its main file on ...\CurrentVersion\Run or RunOnce, a class Quillmere.<name> and the product's Add/Remove Programs key)",
         32},
        {Edited({{kQuillKey, R"(key = 'Software\Microsoft\Windows\CurrentVersion\Run')"}}),
         R"(value "Settings" of key "Software\Microsoft\Windows\CurrentVersion\Run" under HKCU is not Quillmere's own)", 32},
        {Edited({{kQuillKey, "key = 'Software'"}, {kQuillValue, ""}}), R"(key "Software" under HKCU is not Quillmere's own)", 32},
        // 140
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}, {kQuillKey, "key = '.quill'"}, {kQuillValue, ""}}),
         R"(key ".quill" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKU")"}, {kQuillKey, R"(key = '.DEFAULT\Software\Quillmere')"}, {kQuillValue, ""}}),
         R"(key ".DEFAULT\Software\Quillmere" under HKU is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"},
                 {kQuillKey, R"(key = 'SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall')"},
                 {kQuillValue, ""}}),
         "under HKLM is not Quillmere's own", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"}, {kQuillKey, R"(key = 'SYSTEM\ControlSet001\Services')"}, {kQuillValue, ""}}),
         R"(key "SYSTEM\ControlSet001\Services" under HKLM is not Quillmere's own)", 32},
        {Edited({{kQuillKey, R"(key = 'Software\Classes\.quill')"}, {kQuillValue, R"(value = "")"}}),
         R"(key "Software\Classes\.quill" under HKCU is not Quillmere's own)", 32},
        // 145
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}, {kQuillKey, "key = 'Quill.Document'"}, {kQuillValue, ""}}),
         R"(key "Quill.Document" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"}, {kQuillKey, R"(key = 'SYSTEM\CurrentControlSet\Services\Quill')"}, {kQuillValue, ""}}),
         "under HKLM is not Quillmere's own", 32},
        // the folder of a payload name: setup makes a fresh name beside the file in it
        {Edited({{kName2, Literal("name", Chars(212, 'd') + "\\" + Chars(13, 'n'))}}), nullptr, 0},
        {Edited({{kName2, Literal("name", Chars(213, 'd') + "\\n.txt")}}),
         "lies in a folder of 213 characters; at most 212 fit", 22},
        // the opt-in to unattended command lines is a boolean
        {Edited({{R"(publisher = "Quill Works")", "publisher = \"Quill Works\"\nunattended = \"yes\""}}),
         "[product] unattended must be a boolean, not a string", 12},
        // 150
        {Edited({{R"(publisher = "Quill Works")", "publisher = \"Quill Works\"\nunattended = true"}}), nullptr, 0},
        // names that Windows keeps for devices, in any case, with or without an extension
        {Edited({{kName2, "name = 'CONIN$'"}}), "[[file]] name \"CONIN$\" names the device CONIN$ on Windows", 22},
        {Edited({{kName2, R"(name = 'docs\conout$.txt')"}}), "names the device CONOUT$", 22},
        {Edited({{kName2, "name = 'Com0.log'"}}), "names the device COM0", 22},
        {Edited({{kName2, "name = 'lpt0'"}}), "names the device LPT0", 22},
        // 155: COM and LPT with a superscript digit, as UTF-8
        {Edited({{kName2, "name = 'COM\xC2\xB9.txt'"}}),
         "[[file]] name \"COM\xC2\xB9.txt\" names the device COM\xC2\xB9 on Windows", 22},
        {Edited({{kName2, "name = 'lpt\xC2\xB3\\Notes.txt'"}}), "names the device LPT\xC2\xB3", 22},
        {Edited({{R"(obsolete_files = ["Old.txt"])", "obsolete_files = [\"LPT\xC2\xB2.txt\"]"}}),
         "[product] obsolete_files entry \"LPT\xC2\xB2.txt\" names the device LPT\xC2\xB2 on Windows", 9},
        {Edited({{R"(shortcut = "Quillmere")", R"(shortcut = "conin$")"}}), "names the device CONIN$", 17},
        {Edited({{kName2, "name = 'COM10.txt'"}}), nullptr, 0},
        // 160
        {Edited({{kName2, "name = 'CONIN.txt'"}}), nullptr, 0},
        {Edited({{kName2, "name = 'COM\xC2\xB4.txt'"}}), "holds \"\xC2\xB4\" (U+00B4) at character 4", 22},  // an accent, not a digit
        // names that setup writes in the install folder itself
        {Edited({{kName2, "name = 'Uninst.exe'"}}),
         "[[file]] name \"Uninst.exe\" is the name of the uninstaller (Uninst.exe), which setup writes in the "
         "install folder itself",
         22},
        {Edited({{kName2, "name = 'UNINST.INI'"}}), "is the name of the uninstall log (Uninst.ini)", 22},
        {Edited({{kName2, "name = 'uninst.new'"}}),
         "is the name of the uninstall log as it is written, before it replaces Uninst.ini (Uninst.new)", 22},
        // 165
        {Edited({{kName2, R"(name = 'Uninst.ini\Notes.txt')"}}),
         "lies in a folder named like the uninstall log (Uninst.ini), which setup writes in the install folder itself",
         22},
        {Edited({{kName2, R"(name = 'docs\Uninst.exe')"}}), nullptr, 0},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Old.txt", "uninst.INI"])"}}),
         "[product] obsolete_files entry \"uninst.INI\" is the name of the uninstall log", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ["Uninst.exe"])"}}),
         "is the name of the uninstaller", 9},
        {Edited({{R"(obsolete_files = ["Old.txt"])", R"(obsolete_files = ['Old\Uninst.new'])"}}), nullptr, 0},
        // 170
        // Setup.exe's version record: the copyright in any script, on one line
        {Product(R"(copyright = "\u00A9 2026 Quill \"Works\" \\ \u2713 \U0001F56F")"), nullptr, 0},
        {Product("copyright = \"" + Repeat(255, "\u00E9") + "\""), nullptr, 0},  // characters, not bytes
        {Product("copyright = \"" + Repeat(256, "\u00E9") + "\""),
         "[product] copyright is 256 characters long; at most 255 fit", 12},
        {Product(R"(copyright = "Quill\tWorks")"), "holds the control character U+0009 at character 6", 12},
        // 174
        {Product(R"(copyright = "Quill\u0085Works")"), "holds the control character U+0085", 12},
        {Product(R"(copyright = "Quill\u007FWorks")"), "holds the control character U+007F", 12},
        {Product(R"(copyright = "Quill\u0000Works")"), "holds the control character U+0000", 12},
        {Product("copyright = 2026"), "[product] copyright must be a string, not an integer", 12},
        {Product(R"(copyright = "")"), nullptr, 0},
        // 179: the version goes there too, as printable ASCII
        {Edited({{R"(version = "2.1")", R"(version = '2.1 "beta" \x')"}}), nullptr, 0},
        {Edited({{R"(version = "2.1")", R"(version = "2.1\u00E9")"}}), "[product] version \"2.1\xC3\xA9\" holds \"\xC3\xA9\" (U+00E9) at character 4", 10},
        {Edited({{R"(version = "2.1")", R"(version = "2.1\n")"}}), "holds a control character (U+000A)", 10},
        // the icon that replaces ours: an icon file's directory and the images it lists
        {Product(R"(setup_icon = "art/quill.ico")"), nullptr, 0},
        {Product(R"(setup_icon = "art/png.ico")"), nullptr, 0},
        // 184
        {Product(R"(setup_icon = "art/limit.ico")"), nullptr, 0},
        {Product(R"(setup_icon = "art/over.ico")"),
         "[product] setup_icon \"art/over.ico\" is 1048577 bytes; at most 1048576 fit", 12},
        {Product(R"(setup_icon = "art/none.ico")"), "[product] setup_icon \"art/none.ico\": no such file", 12},
        {Product(R"(setup_icon = "art")"), "[product] setup_icon \"art\" is a folder, not a file", 12},
        {Product("setup_icon = 1"), "[product] setup_icon must be a string, not an integer", 12},
        // 189
        {Product(R"(setup_icon = "art/quill.cur")"), "is not an icon file: its header is not that of a .ico but of a cursor", 12},
        {Product(R"(setup_icon = "art/quill.png")"), "is not an icon file: its header is not that of a .ico", 12},
        {Product(R"(setup_icon = "art/short.ico")"), "is not an icon file: 5 bytes, shorter than its header", 12},
        {Product(R"(setup_icon = "art/empty.ico")"), "[product] setup_icon \"art/empty.ico\" holds no image", 12},
        {Product(R"(setup_icon = "art/cut.ico")"), "lists 20 images, whose entries run past its end (318 bytes)", 12},
        // 194
        {Product(R"(setup_icon = "art/past.ico")"),
         "image 1 of 1 (296 bytes at 22) runs past the file's end (317 bytes)", 12},
        {Product(R"(setup_icon = "art/far.ico")"), "image 1 of 1 (296 bytes at 4294967295) runs past", 12},
        {Product(R"(setup_icon = "art/inside.ico")"), "image 1 of 1 starts at 6, inside the list of images", 12},
        {Product(R"(setup_icon = "art/zero.ico")"), "image 1 of 1 is empty", 12},
        {Product(R"(setup_icon = "art/junk.ico")"), "image 1 of 1 is neither a bitmap nor a PNG image", 12},
        // the proposed folder may hold the vendor's folder and the product's below it
        {Edited({{R"(folder = "Quillmere")", R"(folder = 'Quill Works\Quillmere')"}}), nullptr, 0},
        {Edited({{R"(folder = "Quillmere")", R"(folder = '\Quillmere')"}}), "must be a single name or two", 3},
        {Edited({{R"(folder = "Quillmere")", R"(folder = 'Quill Works\')"}}), "must be a single name or two", 3},
        {Edited({{R"(folder = "Quillmere")", R"(folder = 'Quill Works\aux')"}}), "names the device AUX", 3},
        {Edited({{R"(folder = "Quillmere")", R"(folder = 'Quill:Works\Quillmere')"}}), "holds the character ':'", 3},
        // 204: names in a code page (line 12); its bytes count, not those of UTF-8
        {CodePage("1252", {{R"(name = "Quillmere")", "name = \"Quillm\xC3\xA8re\""},
                           {kQuillKey, "key = 'Software\\Quillm\xC3\xA8re'"},
                           {kArpLine, Literal("key", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillm\xC3\xA8re")},
                           {R"(folder = "Quillmere")", "folder = 'Quill W\xC3\xB6rks\\Quillm\xC3\xA8re'"},
                           {kName2, "name = 'docs\\Caf\xC3\xA9 \xC2\xA9 \xC3\xBC.txt'"},
                           {R"(shortcut = "Quillmere")", "shortcut = \"Quillm\xC3\xA8re \xE2\x82\xAC\""},
                           {R"(publisher = "Quill Works")", "publisher = \"Quill W\xC3\xB6rks\""}}),
         nullptr, 0},
        {CodePage("1252", {{kName2, "name = 'docs\\\xE5\xAD\x97.txt'"}}),
         "[[file]] name \"docs\\\xE5\xAD\x97.txt\" holds \"\xE5\xAD\x97\" (U+5B57) at character 6, which code page 1252 "
         "does not have (932, 936, 949 or 950 have it): one setup program takes one code page; rename it, or build "
         "for another code page",
         23},
        {CodePage("932", {{kName2, "name = 'docs\\\xE8\xA1\xA8.txt'"}}),
         "holds \"\xE8\xA1\xA8\" (U+8868) at character 6, which code page 932 stores with a byte '\\', where the "
         "programs would split the name; rename it",
         23},
        {CodePage("1234", {}),
         "[product] codepage 1234 is not a Windows ANSI code page that the build can convert names to (1252, 1250, "
         "1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950, 65001)",
         12},
        {CodePage("37", {}), "[product] codepage 37 is not a Windows ANSI code page", 12},  // EBCDIC
        // 209
        {CodePage("\"1252\"", {}), "[product] codepage must be an integer, not a string", 12},
        {CodePage("1252", {{kName2, "name = \"docs\\\\A\\u0085B.txt\""}}),
         "holds a control character (U+0085) at character 7, which Windows names cannot hold", 23},
        {CodePage("1252", {{kName2, Literal("name", "docs\\" + Repeat(217, "\xC3\xA9") + ".txt")}}), nullptr, 0},
        {CodePage("1252", {{kName2, Literal("name", "docs\\" + Repeat(218, "\xC3\xA9") + ".txt")}}),
         "[[file]] name is 227 characters long; at most 226 fit", 23},
        {CodePage("932", {{kName2, Literal("name", "docs\\" + Repeat(108, "\xE5\xAD\x97") + "x.txt")}}), nullptr, 0},
        // 214
        {CodePage("932", {{kName2, Literal("name", "docs\\" + Repeat(109, "\xE5\xAD\x97") + ".txt")}}),
         "[[file]] name is 227 characters long; at most 226 fit", 23},
        {CodePage("65001", {{kName2, "name = 'docs\\\xE5\xAD\x97 \xF0\x9F\x93\x9C.txt'"}}), nullptr, 0},
        // texts that are no names stay printable ASCII
        {CodePage("1252", {{R"(window_title = "Quillmere")", "window_title = \"Quillm\xC3\xA8re\""}}),
         "[product] window_title \"Quillm\xC3\xA8re\" holds \"\xC3\xA8\" (U+00E8) at character 7: the programs take "
         "printable ASCII only here",
         4},
        // Windows takes "\xC3\xA9" and "\xC3\x89" for one name, as it takes "a" and "A"
        {CodePage("1252", {{kName2, "name = 'caf\xC3\x89.txt'"}, {R"(name = "Quill.chm")", "name = 'CAF\xC3\xA9.txt'"}}),
         "[[file]] name \"CAF\xC3\xA9.txt\" is already installed by the row on line 23", 28},
        // the Add/Remove Programs row names the product's key in any case, as the registry takes it
        {CodePage("1252", {{R"(name = "Quillmere")", "name = \"Quillm\xC3\xA8re\""},
                           {kQuillKey, "key = 'Software\\Quillm\xC3\xA8re'"},
                           {kArpLine, Literal("key", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QUILLM\xC3\x88RE")}}),
         nullptr, 0},
        {CodePage("1251", {{kName2, "name = '\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0.txt'"},
                           {R"(name = "Quill.chm")", "name = '\xD0\xBA\xD0\xBD\xD0\x98\xD0\x93\xD0\xB0.txt'"}}),
         "is already installed by the row on line 23", 28},
        // what an uninstall once removed for a vendor's mistaken rows: each refused
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"},
                 {kQuillKey, R"(key = 'SYSTEM\CurrentControlSet\Services\EventLog\Application')"}, {kQuillValue, ""}}),
         R"(key "SYSTEM\CurrentControlSet\Services\EventLog\Application" under HKLM is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"},
                 {kQuillKey, R"(key = 'SYSTEM\CurrentControlSet\Services\Quillmere')"}, {kQuillValue, ""}}),
         R"(key "SYSTEM\CurrentControlSet\Services\Quillmere" under HKLM is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}, {kQuillKey, R"(key = '*\shellex\ContextMenuHandlers')"}, {kQuillValue, ""}}),
         R"(key "*\shellex\ContextMenuHandlers" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"},
                 {kQuillKey, R"(key = 'CLSID\{00021401-0000-0000-C000-000000000046}')"}, {kQuillValue, ""}}),
         "under HKCR is not Quillmere's own", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}, {kQuillKey, R"(key = 'exefile\shell')"}, {kQuillValue, ""}}),
         R"(key "exefile\shell" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKCR")"}, {kQuillKey, R"(key = 'Word.Document.12')"}, {kQuillValue, ""}}),
         R"(key "Word.Document.12" under HKCR is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"},
                 {kQuillKey, R"(key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillpad')"}, {kQuillValue, ""}}),
         R"(Uninstall\Quillpad" under HKLM is not Quillmere's own)", 32},
        {Edited({{kQuillKey, R"(key = 'Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders')"}, {kQuillValue, ""}}),
         R"(Shell Folders" under HKCU is not Quillmere's own)", 32},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"},
                 {kQuillKey, R"(key = 'SYSTEM\CurrentControlSet\Control\Session Manager\Environment')"},
                 {kQuillValue, R"(value = "Path")"}}),
         R"(value "Path" of key "SYSTEM\CurrentControlSet\Control\Session Manager\Environment" under HKLM is not Quillmere's own)", 32},
        // and what is the product's own: its keys, its Run value, its classes, its vendor's key for it
        {Edited({{kQuillKey, R"(key = 'Software\Quill Works\Quillmere\Recent')"}, {kQuillValue, ""}}), nullptr, 0},
        {Edited({{kQuillKey, R"(key = 'Software\Microsoft\Windows\CurrentVersion\RunOnce')"}, {kQuillValue, R"(value = "Quill.exe")"}}),
         nullptr, 0},
        {Edited({{R"(root = "HKCU")", R"(root = "HKLM")"}, {kQuillKey, R"(key = 'Software\Classes\Quillmere.Note')"}, {kQuillValue, ""}}),
         nullptr, 0},
        {Edited({{kQuillKey, R"(key = 'Software\Quill Works')"}, {kQuillValue, ""}}),
         R"(key "Software\Quill Works" under HKCU is not Quillmere's own)", 32},
    };
}

// Icon files for setup_icon: good ones and each fault, made from one good icon.
void WriteIcons(const fs::path& folder) {
    const std::string good = SmallIcon();
    WriteText(folder / "quill.ico", good);
    std::string png = good;
    png.replace(22, 8, "\x89PNG\r\n\x1A\n");
    WriteText(folder / "png.ico", png);
    WriteText(folder / "limit.ico", good);
    fs::resize_file(folder / "limit.ico", 1 << 20);  // zeros after the image
    WriteText(folder / "over.ico", good);
    fs::resize_file(folder / "over.ico", (1 << 20) + 1);
    std::string cursor = good;
    PutWord(cursor, 2, 2);
    WriteText(folder / "quill.cur", cursor);
    WriteText(folder / "quill.png", png.substr(22));
    WriteText(folder / "short.ico", good.substr(0, 5));
    std::string empty = good;
    PutWord(empty, 4, 0);
    WriteText(folder / "empty.ico", empty);
    std::string cut = good;
    PutWord(cut, 4, 20);  // 20 entries take 326 bytes
    WriteText(folder / "cut.ico", cut);
    WriteText(folder / "past.ico", good.substr(0, good.size() - 1));
    std::string far = good;
    PutDword(far, 18, 0xFFFFFFFF);
    WriteText(folder / "far.ico", far);
    std::string inside = good;
    PutDword(inside, 18, 6);
    WriteText(folder / "inside.ico", inside);
    std::string zero = good;
    PutDword(zero, 14, 0);
    WriteText(folder / "zero.ico", zero);
    std::string junk = good;
    PutDword(junk, 22, 12);  // an OS/2 bitmap header, which icons never hold
    WriteText(folder / "junk.ico", junk);
}

TEST(ManifestRefusals, EachNamesFileLineAndReasonAndGenerateWritesNothing) {
    const std::vector<Case> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        TempDir dir;
        const fs::path manifest = WriteProduct(dir, c.manifest, c.withCMakeLists);
        WriteIcons(manifest.parent_path() / "art");
        const fs::path existing = dir.path() / "out", fresh = dir.path() / "fresh";
        fs::create_directory(existing);

        std::ostringstream out, err, out2, err2;
        int code = RunCommandLine({"generate", manifest.string(), existing.string()}, out, err);
        int code2 = RunCommandLine({"generate", manifest.string(), fresh.string()}, out2, err2);
        const std::string message = err.str();

        if (!c.refusal) {
            EXPECT_EQ(code, kExitOk) << "row " << i << ": refused: " << message;
            // product.ico beside the others when the manifest names an icon.
            const bool icon = c.manifest.find("setup_icon") != std::string::npos;
            EXPECT_EQ(Listing(existing).size(), icon ? 6u : 5u) << "row " << i;
            continue;
        }
        const std::string where =
            "wrenfield-manifest: " + manifest.string() + (c.line ? ":" + std::to_string(c.line) + ":" : ": ");
        EXPECT_EQ(code, kExitRefused) << "row " << i;
        EXPECT_EQ(message.rfind(where, 0), 0u) << "row " << i << ": got " << message << "expected it to begin " << where;
        EXPECT_NE(message.find(c.refusal), std::string::npos)
            << "row " << i << ": got " << message << "expected to find " << c.refusal;
        // The problems the row makes, and no other that follows from them.
        const std::string count = std::to_string(c.problems) + (c.problems == 1 ? " problem\n" : " problems\n");
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), long(c.problems) + 1) << "row " << i << ": " << message;
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), count.size())), count)
            << "row " << i << ": " << message;
        EXPECT_EQ(code2, kExitRefused) << "row " << i;
        EXPECT_EQ(err2.str(), message) << "row " << i;
        EXPECT_TRUE(Listing(existing).empty()) << "row " << i << ": files left in the output folder";
        EXPECT_FALSE(fs::exists(fresh)) << "row " << i << ": the output folder was created";
    }
}

}  // namespace
}  // namespace wrenfield::manifest::test
