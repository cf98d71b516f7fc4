// The resource script of what in Setup.exe names the vendor: the icon
// (group 287) and the version record (1), which the UAC prompt and
// Explorer show. Both the setup program and the same program without its
// payload link it.
#include "generate.h"

#include <cstdio>

namespace wrenfield::manifest {
namespace {

// One VALUE line of the string table: the text as a wide literal.
std::string Value(const char* key, std::string_view text) {
    return "            VALUE \"" + std::string(key) + "\", L\"" + EscapeRc(text) + "\"\n";
}

std::string Numbers(const uint16_t (&parts)[4]) {
    return std::to_string(parts[0]) + ", " + std::to_string(parts[1]) + ", " + std::to_string(parts[2]) + ", " +
           std::to_string(parts[3]);
}

// Returns the code point that starts at text[at] and advances at past it;
// U+FFFD for what is not UTF-8 (the manifest reader lets none through).
uint32_t DecodeUtf8(std::string_view text, size_t& at) {
    const unsigned char lead = text[at++];
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || at + size_t(extra) > text.size()) return 0xFFFD;
    uint32_t c = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) c = c << 6 | (uint8_t(text[at++]) & 0x3F);
    return c <= 0x10FFFF ? c : 0xFFFD;
}

}  // namespace

std::string EscapeRc(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const uint32_t c = DecodeUtf8(text, at);
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7E && c != '?') {  // '?' as a unit: no trigraph warnings
            out += char(c);
        } else {
            // UTF-16 units, each as exactly four hex digits: windres takes no
            // more, so a digit that follows stays a character of its own.
            uint16_t units[2] = {uint16_t(c), 0};
            int count = 1;
            if (c > 0xFFFF) {
                units[0] = uint16_t(0xD800 + ((c - 0x10000) >> 10));
                units[1] = uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                count = 2;
            }
            for (int i = 0; i < count; ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%04X", units[i]);
                out += hex;
            }
        }
    }
    return out;
}

bool NumericVersion(std::string_view version, uint16_t (&parts)[4]) {
    uint16_t numbers[4] = {0, 0, 0, 0};
    size_t count = 0, at = 0;
    while (true) {
        const size_t begin = at;
        uint32_t value = 0;
        while (at < version.size() && version[at] >= '0' && version[at] <= '9' && at - begin < 6) {
            value = value * 10 + uint32_t(version[at++] - '0');
        }
        if (at == begin || value > 0xFFFF || count == 4) return false;
        numbers[count++] = uint16_t(value);
        if (at == version.size()) break;
        if (version[at++] != '.') return false;
    }
    for (size_t i = 0; i < 4; ++i) parts[i] = numbers[i];
    return true;
}

std::string ProductScript(const Manifest& m) {
    uint16_t numbers[4] = {0, 0, 0, 0};
    NumericVersion(m.version, numbers);

    std::string out = "// What names the vendor in the setup program of " + CommentSafe(m.name) + ": generated from " +
                      CommentSafe(m.fileName) + ", do not edit.\n";
    out += "LANGUAGE 9, 1\n";  // LANG_ENGLISH, SUBLANG_ENGLISH_US
    // Ours (resources/setup.ico, on the include path) unless the vendor's, copied beside this script.
    out += "287 ICON \"" + std::string(m.setupIcon.empty() ? kOwnIconName : kProductIconName) + "\"\n";
    out += "1 VERSIONINFO\n";
    out += "FILEVERSION " + Numbers(numbers) + "\n";
    out += "PRODUCTVERSION " + Numbers(numbers) + "\n";
    out += "FILEFLAGSMASK 0x3F\n";
    out += "FILEFLAGS 0x28  // VS_FF_PRIVATEBUILD | VS_FF_SPECIALBUILD\n";
    out += "FILEOS 0x4  // VOS__WINDOWS32\n";
    out += "FILETYPE 0x1  // VFT_APP\n";
    out += "FILESUBTYPE 0\n";
    out += "BEGIN\n";
    out += "    BLOCK \"StringFileInfo\"\n";
    out += "    BEGIN\n";
    out += "        BLOCK \"040904B0\"\n";
    out += "        BEGIN\n";
    // Keys whose value the manifest leaves out are left out too.
    out += Value("Comments", " ");
    if (!m.publisher.empty()) out += Value("CompanyName", m.publisher);
    out += Value("FileDescription", m.name + " Setup");
    if (!m.version.empty()) out += Value("FileVersion", m.version);
    out += Value("InternalName", "Setup");
    if (!m.copyright.empty()) out += Value("LegalCopyright", m.copyright);
    out += Value("LegalTrademarks", " ");
    out += Value("OriginalFilename", "Setup.exe");
    out += Value("PrivateBuild", " ");
    out += Value("ProductName", m.name);
    if (!m.version.empty()) out += Value("ProductVersion", m.version);
    out += Value("SpecialBuild", " ");
    out += "        END\n";
    out += "    END\n";
    out += "    BLOCK \"VarFileInfo\"\n";
    out += "    BEGIN\n";
    out += "        VALUE \"Translation\", 0x0409, 0x04B0\n";
    out += "    END\n";
    out += "END\n";
    return out;
}

}  // namespace wrenfield::manifest
