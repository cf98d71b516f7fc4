// Writing the generated files' texts. They are plain text with fixed layouts,
// so that a change to a manifest shows up as a readable diff of its outputs.
#include "generate.h"

#include <algorithm>
#include <cstdio>

namespace wrenfield::manifest {

std::string CommentSafe(std::string_view text) {
    std::string out;
    for (unsigned char c : text) out += c >= 0x20 && c <= 0x7E ? char(c) : '_';
    return out;
}

namespace {


std::string Generated(const Manifest& m) { return "generated from " + CommentSafe(m.fileName) + ", do not edit."; }

std::string CString(std::string_view text) { return "\"" + EscapeC(text) + "\""; }

std::string CMakeString(std::string_view text) { return "\"" + EscapeCMake(text) + "\""; }

// Returns the definition of a static array of items, on one line when it fits, else
// one item per line.
std::string Array(const std::string& declaration, const std::vector<std::string>& items) {
    const std::string head = "static const " + declaration + "[] = {";
    std::string line = head;
    for (size_t i = 0; i < items.size(); ++i) line += (i ? ", " : "") + items[i];
    line += "};";
    if (line.size() <= kMaxLineWidth) return line + "\n";

    std::string out = head + "\n";
    for (const std::string& item : items) out += "    " + item + ",\n";
    return out + "};\n";
}

std::string Description(const Manifest& m) {
    // The programs take names as bytes of the code page.
    const auto name = [&](std::string_view text) { return CString(InCodePage(m, text)); };
    std::vector<std::string> ids, names, shortcuts, roots, keys, values, obsolete;
    for (const PayloadRow& row : m.files) {
        ids.push_back(std::to_string(row.id));
        names.push_back(name(row.name));
        shortcuts.push_back(name(row.shortcut));
    }
    for (const RegistryRow& row : m.registry) {
        roots.push_back(CString(row.root));
        keys.push_back(name(row.key));
        values.push_back(name(row.value));
    }
    for (const std::string& file : m.obsoleteFiles) obsolete.push_back(name(file));
    // C++ has no empty arrays: one empty name, not counted.
    if (obsolete.empty()) obsolete.push_back(CString(""));

    std::string out = "// The setup description of " + CommentSafe(m.name) + ": " + Generated(m) + "\n";
    out += "#include \"setup_description.h\"\n";
    out += "\n";
    out += "const int PayloadRowCount = " + std::to_string(m.files.size()) +
           ", RegistryRowCount = " + std::to_string(m.registry.size()) +
           ", ObsoleteFileCount = " + std::to_string(m.obsoleteFiles.size()) + ";\n";
    out += "\n";
    out += Array("unsigned short Ids", ids);
    out += Array("char* const FileNames", names);
    out += Array("char* const ShortcutNames", shortcuts);
    out += Array("char* const RootNames", roots);
    out += Array("char* const SubKeys", keys);
    out += Array("char* const ValueNames", values);
    out += Array("char* const ObsoleteFiles", obsolete);
    out += "\n";
    out += "const SetupDescription Description = {\n";
    out += "    " + name(m.name) + ",\n";
    out += "    " + name(m.folder) + ",\n";
    out += "    " + CString(m.windowTitle) + ",\n";
    out += "    " + CString(m.windowClass) + ",\n";
    out += "    {Ids, FileNames, ShortcutNames},\n";
    out += "    {RootNames, SubKeys, ValueNames},\n";
    out += "    ObsoleteFiles,\n";
    out += "    " + CString(m.launchParameters) + ",\n";
    out += "    " + std::to_string(m.mainFile) + ",\n";
    out += "    " + std::to_string(m.launchFile) + ",\n";
    out += "    " + CString(m.version) + ",\n";
    out += "    " + name(m.publisher) + ",\n";
    out += "    " + std::string(m.unattended ? "1" : "0") + ",\n";
    out += "    " + std::to_string(m.installFolderLimit) + ",\n";
    out += "    " + std::to_string(m.codePage) + ",\n";
    out += "};\n";
    return out;
}

std::string ResourceScript(const Manifest& m) {
    std::string out = "// The payload resources of " + m.name + ": " + Generated(m) + "\n";
    out += "LANGUAGE 9, 1\n";  // LANG_ENGLISH, SUBLANG_ENGLISH_US
    for (const PayloadRow& row : m.files) {
        out += std::to_string(row.id) + " FILES \"" + PackedName(row.name) + "\"\n";
    }
    const std::string uninstaller = std::to_string(kUninstallerId);
    out += uninstaller + " UNINST \"" + uninstaller + ".szdd\"\n";
    // Each file's size and SHA-1, in the rows' order (szdd compress-list
    // writes them beside the list): an upgrade leaves a file that has them.
    out += "1 DIGESTS \"payload.list.digests\"\n";
    return out;
}

// Returns set(NAME ...) of items, one per line when there are several.
std::string CMakeList(const std::string& name, const std::vector<std::string>& items) {
    if (items.size() < 2) return "set(" + name + (items.empty() ? "" : " " + items[0]) + ")\n";
    std::string out = "set(" + name + "\n";
    for (const std::string& item : items) out += "    " + item + "\n";
    return out + ")\n";
}

std::string BuildSettings(const Manifest& m) {
    std::string out = "# The payload of " + m.name + ": " + Generated(m) + "\n";
    out += "set(PRODUCT_KEY " + CMakeString(m.productKey) + ")\n";
    out += "set(PRODUCT_NAME " + CMakeString(m.name) + ")\n";
    out += "set(PRODUCT_VERSION " + CMakeString(m.version) + ")\n";
    out += "set(PRODUCT_PUBLISHER " + CMakeString(m.publisher) + ")\n";
    out += "set(SIGN_CERTIFICATE " + CMakeString(m.signingCertificate) + ")\n";
    out += "set(SIGN_KEY " + CMakeString(m.signingKey) + ")\n";
    out += "set(SIGN_TIMESTAMP_SERVER " + CMakeString(m.timestampServer) + ")\n";
    // Only when set: the build then watches the icon for changes.
    if (!m.setupIcon.empty()) out += "set(SETUP_ICON " + CMakeString(m.setupIcon) + ")\n";
    // The rows as columns, for CMake to take whole: ids with their packed
    // files (for tests that damage one), the sources to depend on, and the
    // files built in the product's build folder.
    std::vector<std::string> packed, sources, built;
    out += "set(PAYLOAD_IDS";
    for (const PayloadRow& row : m.files) out += " " + std::to_string(row.id);
    out += ")\n";
    for (const PayloadRow& row : m.files) {
        packed.push_back(CMakeString(PackedName(row.name)));
        if (row.built.empty()) sources.push_back(CMakeString(row.source));
        else built.push_back(CMakeString(row.built));
    }
    out += CMakeList("PAYLOAD_PACKED", packed);
    out += CMakeList("PAYLOAD_SOURCES", sources);
    out += CMakeList("PAYLOAD_BUILT", built);
    return out;
}

// The list of what szdd compress-list packs: source, packed file and the
// installed name's last character, which the SZDD header keeps.
std::string PayloadList(const Manifest& m, const Places& places) {
    const std::string outDir = places.outDir.empty() ? "" : places.outDir + "/";
    const std::string builtDir = places.builtDir.empty() ? "" : places.builtDir + "/";
    std::string out;
    for (const PayloadRow& row : m.files) {
        out += row.built.empty() ? row.source : builtDir + row.built;
        // SZDD keeps one byte; a name that ends in a character beyond ASCII keeps none.
        const char last = row.name.back();
        out += "\t" + outDir + PackedName(row.name) + "\t" + (uint8_t(last) < 0x80 ? std::string(1, last) : "") + "\n";
    }
    return out;
}

}  // namespace

std::string EscapeC(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || c == '"' || c == '?') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c <= 0x7E) {
            out += char(c);
        } else {
            // Always three digits, so that a following digit is not taken into the escape.
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out;
}

std::string EscapeCMake(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '$': out += "\\$"; break;
            case ';': out += "\\;"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string PackedName(std::string_view installedName) {
    std::string name(installedName);
    std::replace(name.begin(), name.end(), '\\', '|');
    return std::string(kPackedFolder) + "/" + name;
}

std::vector<GeneratedFile> Generate(const Manifest& manifest, const Places& places) {
    std::vector<GeneratedFile> files = {
        {kDescriptionName, Description(manifest)},
        {kResourceScriptName, ResourceScript(manifest)},
        {kBuildSettingsName, BuildSettings(manifest)},
        {kProductScriptName, ProductScript(manifest)},
        {kPayloadListName, PayloadList(manifest, places)},
    };
    // The bytes that were checked, so that the build embeds no other.
    if (!manifest.setupIcon.empty()) files.push_back({kProductIconName, manifest.setupIconData});
    return files;
}

}  // namespace wrenfield::manifest
