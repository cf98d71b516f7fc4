// The files generated from a manifest for the Windows build of its setup program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "manifest.h"

namespace wrenfield::manifest {

inline constexpr char kDescriptionName[] = "setup_description.cpp";      // the Description record
inline constexpr char kResourceScriptName[] = "payload.rc";              // the payload resources
inline constexpr char kBuildSettingsName[] = "payload.cmake";            // what the build reads
inline constexpr char kProductScriptName[] = "product.rc";               // icon and version record
inline constexpr char kProductIconName[] = "product.ico";                // the vendor's icon, when it has one
inline constexpr char kOwnIconName[] = "setup.ico";                      // ours, found on the include path
inline constexpr char kPayloadListName[] = "payload.list";               // what szdd compress-list packs

// The folder of the packed payload files, in the output folder.
inline constexpr char kPackedFolder[] = "payload";

// The longest line the generated C++ keeps a table column on before it puts one text per line.
inline constexpr size_t kMaxLineWidth = 100;

struct GeneratedFile {
    std::string name;  // file name in the output folder
    std::string text;
};

// Where the paths in the payload list start: the output folder, and the
// product's build folder that holds its built files. Empty: relative paths.
struct Places {
    std::string outDir;
    std::string builtDir;
};

// Returns the generated files of a validated manifest, in the order listed
// above; the vendor's icon only when the manifest names one.
std::vector<GeneratedFile> Generate(const Manifest& manifest, const Places& places = {});

// Returns the path, relative to the output folder, of the packed form of the
// payload file with this installed name: named by the name, so that it stays
// while other rows come and go, with '|' for '\\' (no Windows name holds '|').
std::string PackedName(std::string_view installedName);

// Returns the manifest's file name as it may appear inside a generated comment.
std::string CommentSafe(std::string_view text);

// Returns the resource script of Setup.exe's icon and version record.
std::string ProductScript(const Manifest& manifest);

// Returns UTF-8 text as the inside of a windres wide string literal (L"..."):
// quote doubled, backslash escaped, '?' and anything outside printable ASCII
// as UTF-16 units of four hex digits each.
std::string EscapeRc(std::string_view text);

// Reads a version of one to four dot-separated numbers, each 0..65535, into
// parts (missing ones 0). Returns false, leaving parts alone, for any other text.
bool NumericVersion(std::string_view version, uint16_t (&parts)[4]);

// Returns text as the inside of a C string literal: backslash, quote and '?' (no
// trigraphs) escaped, any byte outside printable ASCII as a three-digit octal escape.
std::string EscapeC(std::string_view text);

// Returns text as the inside of a CMake quoted argument holding one list element:
// backslash, quote, '$' and ';' escaped, so it reads back as written and never splits.
std::string EscapeCMake(std::string_view text);

}  // namespace wrenfield::manifest
