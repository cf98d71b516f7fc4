// [[file]] rows: one payload file each, with its id, installed name and shortcut.
#include "read.h"

#include <algorithm>
#include <iterator>

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

namespace {

// Reads a [[file]] row's given resource id into row.
void ReadId(const Section& s, PayloadRow& row, Seen& seen) {
    // ReadInteger looks the key up as required, but the caller only reaches here when "id" exists.
    // The range test comes before the cast at 332, so a value such as 65536 is refused rather than
    // truncated to 0.
    Integer id = ReadInteger(s, "id");
    if (id.value < 1 || id.value > kMaxResourceId) {
        Refuse(id.node, "[[file]] id " + std::to_string(id.value) + " is not a resource id (1..65535)");
    }
    // The reserved check throws before the id is entered in seen, so a refused id never makes a
    // later row report a duplicate.
    if (std::find(std::begin(kReservedIds), std::end(kReservedIds), id.value) != std::end(kReservedIds)) {
        Refuse(id.node, "[[file]] id " + std::to_string(id.value) +
                            " is one of the programs' own resource ids (1, 117, 287, 288, 292)");
    }
    row.id = uint16_t(id.value);
    // emplace leaves an existing entry untouched, so at->second is the line of the first row that
    // took this id.
    if (auto [at, fresh] = seen.ids.emplace(row.id, LineOf(id.node)); !fresh) {
        Refuse(id.node, "[[file]] id " + std::to_string(row.id) + " is already used on line " + std::to_string(at->second));
    }
}

}  // namespace

// Reads one [[file]] row, as far as it can be read (its problems noted).
PayloadRow ReadPayloadRow(const toml::table& table, const fs::path& folder, const Manifest& m, Seen& seen) {
    Section s{table, "[[file]]"};
    // Unknown keys are only noted, so the rest of the row is still read.
    CheckKeys(s, {"id", "source", "built", "name", "shortcut"});
    PayloadRow row;

    // Without an id the row takes the lowest free one once all given ids are known.
    if (s.table.get("id")) Keep([&] { ReadId(s, row, seen); });

    // Each Keep group is read on its own, as product.cpp's [product] says: a refusal about the
    // file's origin still leaves the name and shortcut to check.
    Keep([&] {
        const toml::node* source = Find(s, "source", false);
        const toml::node* built = Find(s, "built", false);
        if (source && built) Refuse(built, "[[file]] has both 'source' and 'built'; give one");
        // Refuse throws, so with neither key present, execution never reaches the dereference of
        // built below.
        if (!source && !built) Refuse(&table, "[[file]] has neither 'source' nor 'built'; give one");
        if (source) {
            row.source = ReadFilePath(s, "source", *source, folder);
            return;
        }
        RequireType(s, "built", *built, toml::node_type::string);
        const std::string& text = built->as_string()->get();
        const std::string field = "[[file]] built " + Show(text);
        // The length is counted in bytes (text.size()), which matches NAME_MAX on the build
        // machine.
        CheckLength(built, "[[file]] built", text, 1, kMaxBuiltName,
                    "a file name of the build machine: NAME_MAX, 255 bytes");
        // Without '/', '\\', "." or "..", the name cannot point outside the product's build
        // folder.
        if (text.find_first_of("/\\") != std::string::npos || text == "." || text == "..") {
            Refuse(built, field + " must be a file name in the product's build folder, without folders");
        }
        // Bytes are read as unsigned, so UTF-8 bytes (0x80 and up) pass and only C0 controls and
        // DEL are refused.
        for (unsigned char c : text) {
            if (c < 0x20 || c == 0x7F) Refuse(built, field + " holds a control character");
        }
        std::error_code ec;
        // The error_code overload does not throw; a failed status counts as no CMakeLists.txt.
        if (!fs::is_regular_file(folder / "CMakeLists.txt", ec)) {
            Refuse(built, field + " needs a CMakeLists.txt in the manifest's folder to build it, and there is none");
        }
        row.built = text;
    });

    Keep([&] {
        // A string's device names are checked before ReadName reads it; a non-string is left for
        // ReadName to refuse by type.
        if (const toml::node* raw = s.table.get("name"); raw && raw->is_string()) {
            CheckNoDevice(raw, "[[file]] name", raw->as_string()->get());
        }
        Text name = ReadName(s, "name", true);
        CheckInstalledName(name.node, "[[file]] name", name.value);
        CheckInstalledFolder(name.node, "[[file]] name", name.value);
        // The name is claimed in seen, so later rows' names are checked against this one.
        ClaimName(name.node, "[[file]] name", name.value,
                  {false, "the row on line " + std::to_string(LineOf(name.node))}, seen);
        row.name = name.value;
    });

    Keep([&] {
        Text shortcut = ReadName(s, "shortcut", false);
        if (!shortcut.value.empty()) {
            // The link goes to <Programs>\<product name>\<shortcut>.lnk.
            const size_t fixed = kProgramsFolderBudget + 1 + Ansi(m.name).size() + 1 + kLinkExtension.size();
            // With a product name of 7 ANSI bytes, fixed is kProgramsFolderBudget + 13. If fixed
            // reaches kMaxPath, max falls to 0 instead of wrapping, and since min is 1, any
            // shortcut is refused.
            const size_t max = kMaxPath > fixed ? kMaxPath - fixed : 0;
            // The ANSI form is measured, since that is what the link path holds.
            CheckLength(shortcut.node, "[[file]] shortcut", shortcut.ansi, 1, max,
                        "the link path, with the Programs folder budgeted at " +
                            std::to_string(kProgramsFolderBudget) +
                            " characters, the product name and \".lnk\", must fit " + std::to_string(kMaxPath));
            CheckChars(shortcut.node, "[[file]] shortcut", shortcut.value, kBadSingleNameChars);
            CheckNotDevice(shortcut.node, "[[file]] shortcut", shortcut.value, shortcut.value);
            // The key is upper-cased, so "Tool" and "TOOL" collide; the first row's line is kept
            // for the message.
            if (auto [at, fresh] = seen.shortcuts.emplace(Upper(shortcut.value), LineOf(shortcut.node)); !fresh) {
                Refuse(shortcut.node, "[[file]] shortcut " + Show(shortcut.value) +
                                          " is already made by the row on line " + std::to_string(at->second));
            }
        }
        // An empty string means the row makes no shortcut.
        row.shortcut = shortcut.value;
    });
    // The row is returned even when parts were refused; those fields keep their defaults.
    return row;
}

// lines[i] is the line of files[i]. Rows without a source are built, so they have no size to check
// yet.
void CheckPayloadSizes(const std::vector<PayloadRow>& files, const std::vector<long>& lines) {
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].source.empty()) continue;
        std::error_code ec;
        const uint64_t size = fs::file_size(files[i].source, ec);
        // A size that cannot be read is noted, and the check goes on with the next file.
        if (ec) {
            Note({lines[i], "cannot read the size of " + files[i].source + ": " + ec.message()});
            continue;
        }
        const std::string file = "the file " + Show(files[i].name) + " (" + files[i].source + ") is ";
        // An oversized file is noted but still added to the total.
        if (size > kMaxFileSize) {
            Note({lines[i], file + std::to_string(size) + " bytes; at most " + std::to_string(kMaxFileSize) +
                                " (4 GiB - 1) fit: SZDD stores a file's size in 32 bits"});
        }
        // within is taken before adding. With a limit of L, totals going L-10 then L+10 note once;
        // the next file starts past L, so it notes nothing more.
        const bool within = total <= kMaxPayloadSize;
        total += size;
        if (within && total > kMaxPayloadSize) {  // once, at the file that takes it past
            Note({lines[i], file + std::to_string(size) + " bytes, which takes the payload to " +
                                std::to_string(total) + "; at most " + std::to_string(kMaxPayloadSize) +
                                " bytes (1 GiB) fit: setup carries them compressed in its own image, "
                                "which a 32-bit process maps whole"});
        }
    }
}

}  // namespace wrenfield::manifest::detail
