// Every limit that a product manifest is held to, with what sets it. The
// checks use these names; docs/manifest.md's "Limits" table states the same
// numbers. Lengths of the user's machine are in the bytes that the programs
// hold: characters of printable ASCII, or a name's bytes in the manifest's
// code page (one a character in the single-byte ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace wrenfield::manifest {

// Texts that the programs hold in fixed buffers.
inline constexpr size_t kMaxProductName = 123;       // "Thank you for installing %s!" and friends
inline constexpr size_t kMaxShortName = 15;          // window title and class
// The proposed install folder, a name or "<Vendor>\<Product>", below this.
inline constexpr std::string_view kProposedRoot = "C:\\Program Files (x86)\\";
inline constexpr size_t kMaxProductFolder = 100;
inline constexpr size_t kMaxRegistryText = 255;      // the uninstaller reads 256-character fields
inline constexpr size_t kMaxLaunchParameters = 255;
inline constexpr size_t kMaxVersion = 31;
// Only Setup.exe's version record holds these: a bound of our choosing, in
// characters of any script (UTF-8 takes up to four bytes for one).
inline constexpr size_t kMaxCopyright = 255;
// The vendor's icon, embedded whole: every size up to 256 pixels in 32-bit
// colour, uncompressed, takes about 400 KB.
inline constexpr uint64_t kMaxIconSize = 1 << 20;
inline constexpr size_t kMaxPath = 259;              // MAX_PATH less the terminator
// The longest install folder setup accepts for any product (without a
// trailing backslash): its refusals name the folder and one above it in 512
// characters. A product's own limit is lower where its longest name needs
// it (InstallFolderLimitFor).
inline constexpr size_t kMaxInstallFolder = 190;
// Setup expands a file beside it under a name from GetTempFileNameA, which
// takes a folder of at most MAX_PATH - 14 characters, its backslash included.
inline constexpr size_t kMaxTempNameFolder = kMaxPath - 13;  // 246
// An installed name, below the shortest proposed install folder ("C:\Program
// Files (x86)\" and one character): the proposal of the product's own folder
// bounds it further.
inline constexpr size_t kShortestProposal = kProposedRoot.size() + 1;  // 24
inline constexpr size_t kMaxInstalledName = kMaxPath - kShortestProposal - 1;  // 234
inline constexpr size_t kMaxInstalledFolder = kMaxTempNameFolder - kShortestProposal - 2;  // 220
static_assert(kShortestProposal + kMaxProductFolder - 1 <= kMaxInstallFolder, "setup accepts every proposal");
// The longest install folder under which a name of length characters, the
// last backslash at slash (npos: none), still fits: the path within kMaxPath
// and the folder of its fresh name within kMaxTempNameFolder.
constexpr size_t InstallFolderLimitFor(size_t length, size_t slash) {
    size_t limit = kMaxPath - 1 - length;
    if (slash != size_t(-1) && kMaxTempNameFolder - 2 - slash < limit) limit = kMaxTempNameFolder - 2 - slash;
    return limit;
}
// A UTF-8 text takes at most three bytes for a byte of a code page (the euro
// sign, Thai); 65001 takes four for four.
inline constexpr size_t kMaxUtf8PerByte = 3;
inline constexpr size_t kProgramsFolderBudget = 128;  // the Start-menu Programs folder
inline constexpr std::string_view kLinkExtension = ".lnk";
// <Programs>\<product name>\<shortcut>.lnk within kMaxPath: 124 for a one-character name.
inline constexpr size_t kMaxShortcut = kMaxPath - kProgramsFolderBudget - 1 - 1 - 1 - kLinkExtension.size();
inline constexpr size_t kMaxPattern = kMaxPath;      // a folder row's pattern: no longer than a path

// Texts of the build machine: a path is at most PATH_MAX (4096) bytes with
// its terminator, a file name NAME_MAX (255).
inline constexpr size_t kMaxBuildPath = 4095;        // source, certificate, key; also timestamp_server
inline constexpr size_t kMaxBuiltName = 255;

// Resource ids: 16 bits, less those of the programs' own resources.
inline constexpr uint16_t kReservedIds[] = {1, 117, 287, 288, 292};
inline constexpr uint16_t kUninstallerId = 292;
inline constexpr uint16_t kMaxResourceId = 65535;
inline constexpr size_t kFreeResourceIds = kMaxResourceId - std::size(kReservedIds);  // 65,530

// Rows. Each payload file is a resource of its own, so the ids bound the
// payload; the setup program counts rows in an int and loops over all of them.
inline constexpr size_t kMaxPayloadRows = kFreeResourceIds;
// Names an earlier version may have installed: no more than it could install.
inline constexpr size_t kMaxObsoleteFiles = kMaxPayloadRows;
// Include and exclude entries of all folder rows together.
inline constexpr size_t kMaxPatterns = 1024;
// What one folder row's walk may meet, files and folders, excluded or not: links
// followed to folders elsewhere can multiply a tree past any payload.
inline constexpr size_t kMaxFolderEntries = size_t(1) << 20;
// A bound of our choosing: setup logs every registry row, and the uninstaller
// reads them back, through the profile functions, which rewrite the whole
// file on every write; 100 rows keep the longest log under 64 KiB.
inline constexpr size_t kMaxRegistryRows = 100;
inline constexpr size_t kMaxLogSize = 64 * 1024;

// The longest log: its sections, "Path1", "Path2" of up to 259 characters with
// "Nuke1", "Nuke2" = "yes", "WaitFor" in [Uninstall] and (in the uninstaller's
// copy) [Nuke], the product name, then per registry row "Key%d", "SubKey%d" and
// "Value%d" with a number of three digits; a blank line before each section.
inline constexpr size_t kLongestLogHead = (2 + 15) + 2 * (6 + kMaxPath + 2) + 2 * (11)  // [Folders.del]
                                          + (2 + 13) + (8 + kMaxPath + 2)             // [Uninstall]
                                          + (2 + 7) + (5 + kMaxProductName + 2)       // [App]
                                          + (2 + 16)                                  // [Registry.del]
                                          + (2 + 8) + (8 + kMaxPath + 2);             // [Nuke]
inline constexpr size_t kLongestLogRow = (3 + 3 + 1 + 4 + 2) + (6 + 3 + 1 + kMaxRegistryText + 2) +
                                         (5 + 3 + 1 + kMaxRegistryText + 2);
static_assert(kMaxRegistryRows <= 999, "the log rows above are counted with three-digit numbers");
static_assert(kLongestLogHead + kMaxRegistryRows * kLongestLogRow <= kMaxLogSize, "the log must fit 64 KiB");

// File sizes. SZDD stores the expanded size in 32 bits.
inline constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;  // 4 GiB - 1
// The payload's files together. The setup program carries them, compressed, as
// resources of its own image, which the loader maps whole into a 32-bit process
// of 2 GiB of address space, from 0x400000 up, below the system's libraries.
// SZDD output is at most 9/8 of its input plus a header of 14 bytes: 1 GiB of
// files makes at most 1.125 GiB of resources (plus 22 bytes of header and
// alignment per file: 1.4 MiB for a full payload), so the image ends below
// 0x4A000000, far below the 0x68000000 up to which Wine keeps room for a
// program's image, and below where Windows places its libraries in a 32-bit process.
inline constexpr uint64_t kMaxPayloadSize = uint64_t(1) << 30;  // 1 GiB

// The manifest itself. The TOML parser nests one table per part of a dotted
// key, recursively: a manifest needs two.
inline constexpr size_t kMaxKeyParts = 64;

// The longest manifest within the limits above, written one key a line with
// literal strings: each row and text at its longest. A [[folder]] row without
// patterns is shorter than a [[file]] row; patterns count on their own.
inline constexpr size_t kLongestProduct = 10 + (8 + kMaxUtf8PerByte * kMaxProductName + 3) +
                                          (10 + kMaxUtf8PerByte * kMaxProductFolder + 3) + 17 +
                                          2 * (16 + kMaxShortName + 3) + 2 * (14 + 6) + (21 + kMaxLaunchParameters + 3) +
                                          (11 + 3 + kMaxVersion + 3) + (13 + kMaxUtf8PerByte * kMaxRegistryText + 3) + 19 +
                                          (13 + 4 * kMaxCopyright + 3) + (14 + kMaxBuildPath + 3) +
                                          (19 + kMaxObsoleteFiles * (kMaxUtf8PerByte * kMaxInstalledName + 4));
inline constexpr size_t kLongestFileRow = 1 + 9 + 11 + (10 + kMaxBuildPath + 2) +
                                          (8 + kMaxUtf8PerByte * kMaxInstalledName + 2) +
                                          (12 + kMaxUtf8PerByte * kMaxShortcut + 2);
inline constexpr size_t kLongestFolderRow = 1 + 11 + (10 + kMaxBuildPath + 2) +
                                            (8 + kMaxUtf8PerByte * kMaxInstalledFolder + 2) + 2 * 13 + 17;
static_assert(kLongestFolderRow <= kLongestFileRow, "a folder row counts as a file row");
inline constexpr size_t kLongestRegistryRow = 1 + 13 + 14 + (7 + kMaxUtf8PerByte * kMaxRegistryText + 2) +
                                              (9 + kMaxUtf8PerByte * kMaxRegistryText + 2);
inline constexpr size_t kLongestSigning = 1 + 10 + 3 * (22 + kMaxBuildPath + 3);
inline constexpr size_t kLongestManifest = kLongestProduct + kMaxPayloadRows * kLongestFileRow +
                                           kMaxPatterns * (kMaxPattern + 4) +
                                           kMaxRegistryRows * kLongestRegistryRow + kLongestSigning;
// That, rounded up to whole MiB: 286 MiB.
inline constexpr size_t kMaxManifestSize = (kLongestManifest + (1 << 20) - 1) & ~size_t((1 << 20) - 1);

}  // namespace wrenfield::manifest
