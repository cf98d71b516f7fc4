// Product manifests: the TOML file that describes what one product's setup
// program installs. Reading one validates it completely, so that everything
// generated from it fits the fixed buffers of the setup program and the
// uninstaller.
//
//   [product]     name, folder, window_title, window_class, main_file,
//                 launch_file (required); launch_parameters, obsolete_files,
//                 version, publisher, copyright, setup_icon, codepage (optional)
//   [[file]]      source or built, name (required); id, shortcut (optional)
//   [[folder]]    source (required); into, include, exclude, links (optional):
//                 one payload row per file below source, sorted by path
//   [[registry]]  root, key (required); value (optional; empty: the whole key,
//                 which must not be one shared with Windows or other programs)
//   [signing]     certificate, key (required); timestamp_server (optional)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "manifest_limits.h"

namespace wrenfield::manifest {

// The registry roots the uninstaller knows.
inline constexpr std::string_view kRegistryRoots[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HDD"};

// Setup registers the uninstaller under this key plus the product name.
inline constexpr std::string_view kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// One file that setup installs.
struct PayloadRow {
    uint16_t id = 0;        // resource id of the compressed file (given, or the lowest free one)
    std::string source;     // absolute path of the file; empty for a built file
    std::string built;      // file name in the product's build folder; empty for a source file
    std::string name;       // installed name, relative to the install folder
    std::string shortcut;   // Start-menu link name without ".lnk"; empty: none
};

// Registry data that the uninstaller removes.
struct RegistryRow {
    std::string root;
    std::string key;
    std::string value;  // empty: the whole key
};

struct Manifest {
    std::string fileName;    // the manifest's own file name, without its folder
    std::string productKey;  // the name of the manifest's folder
    std::string name;
    std::string folder;
    std::string windowTitle;
    std::string windowClass;
    int mainFile = 0;     // index into files (the manifest counts [[file]] rows only)
    int launchFile = -1;  // likewise; -1: start nothing
    std::string launchParameters;
    std::vector<std::string> obsoleteFiles;
    std::string version;
    std::string publisher;
    std::string copyright;      // UTF-8, for the version record only; empty: none
    std::string setupIcon;      // absolute path of the vendor's icon; empty: ours
    std::string setupIconData;  // its bytes, as checked
    bool unattended = true;   // setup reads /S (and /D=); false: /S is refused with an exit code
    int codePage = 0;         // the Windows ANSI code page of the names; 0: they are printable ASCII
    // The longest install folder setup accepts: what its longest installed name leaves of a path.
    size_t installFolderLimit = kMaxInstallFolder;
    std::vector<PayloadRow> files;  // [[file]] rows and the files of [[folder]] rows, in manifest order
    std::vector<RegistryRow> registry;
    std::string signingCertificate;  // absolute paths; empty: not signed
    std::string signingKey;
    std::string timestampServer;     // empty: no time stamp
};

// Why a manifest was refused.
struct Problem {
    std::string file;  // the manifest's path as given
    long line = 0;     // 0: no line
    long column = 0;   // 0: no column
    std::string reason;

    // "file:line:column: reason", leaving out what is not known.
    std::string Message() const;
};

// Returns whether a '/'-separated relative path matches a folder row's pattern:
// '*' is any run of characters within a name, '?' one character of a name (of
// UTF-8: "caf?.txt" takes "caf\xC3\xA9.txt"), '**' any run of characters across
// names ("**/" also none: "**/*.htm" takes "a.htm"); the rest matches itself,
// byte for byte (case counts).
bool MatchesPattern(std::string_view pattern, std::string_view path);

// Returns text in the manifest's code page, as the programs hold it: the
// product's names, each of which the reading checked (text itself without
// a code page).
std::string InCodePage(const Manifest& manifest, std::string_view text);

// Reads and validates the manifest at path. On refusal returns false and sets
// problems to every problem found, in the order found (the first is the one
// that a reader stopping there would report).
bool Load(const std::filesystem::path& path, Manifest& manifest, std::vector<Problem>& problems);

// Validates manifest text as if it had been read from path: source files are
// looked up in path's folder. On refusal returns false and sets problems.
bool Parse(std::string_view text, const std::filesystem::path& path, Manifest& manifest,
           std::vector<Problem>& problems);

// The same, setting problem to the first problem found.
bool Load(const std::filesystem::path& path, Manifest& manifest, Problem& problem);
bool Parse(std::string_view text, const std::filesystem::path& path, Manifest& manifest, Problem& problem);

}  // namespace wrenfield::manifest
