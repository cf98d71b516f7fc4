// The small product of the refusal tests, Quillmere: its manifest, which the
// tests edit line by line, and its files.
#pragma once

#include <sstream>
#include <string>

#include "test_util.h"

namespace wrenfield::manifest::test {

// Lines, for the expected line numbers:
//   1 [product]          13 [[file]]            24 [[file]]            30 [[registry]]
//   2 name               14 id = 300            25 id = 302            31 root = "HKCU"
//   3 folder             15 source              26 source              32 key
//   4 window_title       16 name                27 name                33 value
//   5 window_class       17 shortcut            28 shortcut            35 [[registry]]
//   6 main_file          19 [[file]]                                   36 root = "HKLM"
//   7 launch_file        20 id = 301                                   37 key (Add/Remove Programs)
//   8 launch_parameters  21 built
//   9 obsolete_files     22 name
//  10 version, 11 publisher, 12 copyright or setup_icon where a row adds it
inline const std::string kBase = R"([product]
name = "Quillmere"
folder = "Quillmere"
window_title = "Quillmere"
window_class = "QuillmereMain"
main_file = 0
launch_file = 1
launch_parameters = "-quiet"
obsolete_files = ["Old.txt"]
version = "2.1"
publisher = "Quill Works"

[[file]]
id = 300
source = "quill.exe"
name = "Quill.exe"
shortcut = "Quillmere"

[[file]]
id = 301
built = "notes.txt"
name = 'docs\Notes.txt'

[[file]]
id = 302
source = "help/quill.chm"
name = "Quill.chm"
shortcut = "Quillmere Help"

[[registry]]
root = "HKCU"
key = 'Software\Quillmere'
value = "Settings"

[[registry]]
root = "HKLM"
key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere'
)";

inline const std::string kArpLine = R"(key = 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere')";

// kBase with the lines edited (EditLines).
inline std::string Edited(std::initializer_list<std::pair<std::string, std::string>> edits) {
    return EditLines(kBase, edits);
}

// Returns kBase without lines first..last (1-based, inclusive).
inline std::string Cut(int first, int last) {
    std::istringstream in(kBase);
    std::string line, out;
    for (int n = 1; std::getline(in, line); ++n) {
        if (n < first || n > last) out += line + "\n";
    }
    return out;
}

// Writes the manifest with its files: a source file, one in a sub-folder, and the
// CMakeLists.txt that builds the "built" rows.
inline std::filesystem::path WriteProduct(const TempDir& dir, const std::string& manifest,
                                           bool withCMakeLists = true) {
    const std::filesystem::path folder = dir.path() / "quillmere";
    WriteText(folder / "product.toml", manifest);
    WriteText(folder / "quill.exe", "MZ");
    WriteText(folder / "help" / "quill.chm", "ITSF");
    WriteText(folder / "signing" / "cert.pem", "-----BEGIN CERTIFICATE-----\n");
    WriteText(folder / "signing" / "key.pem", "-----BEGIN PRIVATE KEY-----\n");
    if (withCMakeLists) WriteText(folder / "CMakeLists.txt", "# builds notes.txt\n");
    return folder / "product.toml";
}

}  // namespace wrenfield::manifest::test
