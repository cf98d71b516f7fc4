// The vendor's identity in Setup.exe: the copyright text of its version
// record and the icon that replaces ours. Both go only into resources, so the
// copyright may be any text of one line, and the icon must be one that
// windres embeds as it is: an icon file's directory and the images it names.
#include "read.h"

#include <cstdio>
#include <fstream>

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

namespace {

// An icon file: a directory of 6 bytes, an entry of 16 per image, then the images.
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconEntrySize = 16;
constexpr uint16_t kIconType = 1;    // 2 is a cursor file
constexpr uint32_t kDibHeaderSize = 40;  // BITMAPINFOHEADER, which every bitmap image of an icon starts with
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint16_t Word(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

uint32_t Dword(const std::string& bytes, size_t at) {
    return uint32_t(Word(bytes, at)) | uint32_t(Word(bytes, at + 2)) << 16;
}

// Returns the code point that starts at text[at] and advances at past it, or
// -1 for bytes that are not UTF-8 (the parser lets none through).
long NextCodePoint(std::string_view text, size_t& at) {
    const unsigned char lead = text[at];
    int extra = -1;
    if (lead < 0x80) extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
    if (extra < 0 || at + size_t(extra) >= text.size()) return -1;
    long c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = text[at + size_t(i)];
        if ((next & 0xC0) != 0x80) return -1;
        c = c << 6 | (next & 0x3F);
    }
    static const long kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    at += size_t(extra) + 1;
    return c;
}

}  // namespace

// Reads [product] copyright: one line of text in any script, which the
// version record stores as UTF-16.
std::string ReadCopyright(const Section& s) {
    const toml::node* node = Find(s, "copyright", false);
    if (!node) return "";
    RequireType(s, "copyright", *node, toml::node_type::string);
    const std::string& text = node->as_string()->get();
    const std::string field = "[product] copyright";
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++characters) {
        const long c = NextCodePoint(text, at);
        if (c < 0) Refuse(node, field + " " + Show(text) + " is not UTF-8 text");
        // C0 and C1 controls and DEL: a tab or line break has no place in the
        // one line that Explorer shows, and a zero would end the text early.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            char detail[80];
            std::snprintf(detail, sizeof detail, "the control character U+%04lX at character %zu", c, characters + 1);
            Refuse(node, field + " " + Show(text) + " holds " + detail + ": it must be one line of text");
        }
    }
    if (characters > kMaxCopyright) {
        Refuse(node, field + " is " + std::to_string(characters) + " characters long; at most " +
                         std::to_string(kMaxCopyright) + " fit (Setup.exe's version record)");
    }
    return text;
}

// Reads [product] setup_icon: an icon file next to the manifest, checked as
// windres will read it. Sets m.setupIcon and m.setupIconData.
void ReadSetupIcon(const Section& s, const fs::path& folder, Manifest& m) {
    const toml::node* node = Find(s, "setup_icon", false);
    if (!node) return;
    const std::string path = ReadFilePath(s, "setup_icon", *node, folder);
    const std::string field = "[product] setup_icon " + Show(node->as_string()->get());

    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) Refuse(node, field + ": cannot read: " + ec.message());
    if (size > kMaxIconSize) {
        Refuse(node, field + " is " + std::to_string(size) + " bytes; at most " + std::to_string(kMaxIconSize) +
                         " fit (1 MiB, more than an icon of every size up to 256 pixels takes)");
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size_t(size) + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad() || size_t(in.gcount()) != size) Refuse(node, field + ": cannot read it whole");
    bytes.resize(size_t(size));

    const std::string length = std::to_string(size) + " bytes";
    if (size < kIconDirSize) Refuse(node, field + " is not an icon file: " + length + ", shorter than its header");
    if (Word(bytes, 0) != 0 || Word(bytes, 2) != kIconType) {
        Refuse(node, field + " is not an icon file: its header is not that of a .ico" +
                         (Word(bytes, 0) == 0 && Word(bytes, 2) == 2 ? " but of a cursor" : std::string()));
    }
    const size_t count = Word(bytes, 4);
    if (count == 0) Refuse(node, field + " holds no image");
    const size_t images = kIconDirSize + count * kIconEntrySize;
    if (images > size) {
        Refuse(node, field + " lists " + std::to_string(count) + " images, whose entries run past its end (" +
                         length + ")");
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = kIconDirSize + i * kIconEntrySize;
        const uint64_t bytesInRes = Dword(bytes, entry + 8), offset = Dword(bytes, entry + 12);
        const std::string image = field + " image " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (bytesInRes == 0) Refuse(node, image + " is empty");
        if (offset < images) Refuse(node, image + " starts at " + std::to_string(offset) + ", inside the list of images");
        if (offset + bytesInRes > size) {
            Refuse(node, image + " (" + std::to_string(bytesInRes) + " bytes at " + std::to_string(offset) +
                             ") runs past the file's end (" + length + ")");
        }
        const std::string_view data(bytes.data() + offset, size_t(bytesInRes));
        const bool png = data.size() >= sizeof kPngSignature &&
                         data.compare(0, sizeof kPngSignature,
                                      std::string_view(reinterpret_cast<const char*>(kPngSignature),
                                                       sizeof kPngSignature)) == 0;
        const bool dib = data.size() >= kDibHeaderSize && Dword(bytes, size_t(offset)) == kDibHeaderSize;
        if (!png && !dib) Refuse(node, image + " is neither a bitmap nor a PNG image");
    }
    m.setupIcon = path;
    m.setupIconData = std::move(bytes);
}

}  // namespace wrenfield::manifest::detail
