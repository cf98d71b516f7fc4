// Shorter headers for a linked Windows program: see peheaders.h.
#include "peheaders.h"

#include "sha256.h"

namespace peheaders {
namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kPeOffsetField = 0x3C;        // e_lfanew
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kSecurityDirectory = 4;       // its address is a file offset
constexpr size_t kDebugDirectory = 6;          // it holds file offsets
// mov ax, 4C01h; int 21h: under DOS the program ends at once with code 1.
constexpr uint8_t kDosProgram[8] = {0xB8, 0x01, 0x4C, 0xCD, 0x21, 0, 0, 0};

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | uint32_t(Get16(b, at + 2)) << 16; }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v));
    Put16(b, at + 2, uint16_t(v >> 16));
}

// Where the parts of the headers stand (file offsets) and what they say.
struct Layout {
    size_t pe = 0;              // "PE\0\0"
    size_t optional = 0;        // the optional header
    size_t optionalSize = 0;
    size_t sections = 0;        // the section table
    size_t sectionCount = 0;
    size_t directories = 0;
    size_t directoryCount = 0;
    uint32_t fileAlignment = 0;
    uint32_t headersSize = 0;   // SizeOfHeaders
    size_t checksumField() const { return optional + 64; }
    size_t headersSizeField() const { return optional + 60; }
    size_t headersEnd() const { return sections + sectionCount * kSectionHeaderSize; }
};

// Reads the layout; the text of what is wrong, or "".
std::string Read(const std::vector<uint8_t>& f, Layout& l) {
    if (f.size() < kDosHeaderSize) return "too short for a DOS header";
    if (f[0] != 'M' || f[1] != 'Z') return "no DOS header (MZ)";
    l.pe = Get32(f, kPeOffsetField);
    if (l.pe < kDosHeaderSize || l.pe > f.size() || f.size() - l.pe < 4 + kFileHeaderSize)
        return "the PE header's offset " + std::to_string(l.pe) + " lies outside the file";
    if (f[l.pe] != 'P' || f[l.pe + 1] != 'E' || f[l.pe + 2] != 0 || f[l.pe + 3] != 0) return "no PE signature";
    size_t file = l.pe + 4;
    l.sectionCount = Get16(f, file + 2);
    uint32_t symbols = Get32(f, file + 8);
    l.optionalSize = Get16(f, file + 16);
    l.optional = file + kFileHeaderSize;
    if (l.optionalSize < 2 || f.size() - l.optional < l.optionalSize) return "the optional header runs off the file";
    uint16_t magic = Get16(f, l.optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return "neither a 32-bit nor a 64-bit optional header";
    l.directories = l.optional + (magic == kPe32Magic ? 96 : 112);
    if (l.directories > l.optional + l.optionalSize) return "the optional header is too short";
    l.directoryCount = Get32(f, l.directories - 4);
    if (l.directoryCount > (l.optional + l.optionalSize - l.directories) / 8)
        return "the data directories run off the optional header";
    l.fileAlignment = Get32(f, l.optional + 36);
    l.headersSize = Get32(f, l.headersSizeField());
    l.sections = l.optional + l.optionalSize;

    if (l.fileAlignment < 512 || l.fileAlignment > 65536 || (l.fileAlignment & (l.fileAlignment - 1)))
        return "the file alignment " + std::to_string(l.fileAlignment) + " is not a power of two from 512 to 64 KiB";
    if (symbols != 0) return "it has a COFF symbol table (strip the program first)";
    if (l.headersSize % l.fileAlignment != 0 || l.headersSize > f.size() || l.headersEnd() > l.headersSize)
        return "the section table does not fit the headers' " + std::to_string(l.headersSize) + " bytes";
    for (size_t d = 0; d < l.directoryCount; d++) {
        uint32_t address = Get32(f, l.directories + 8 * d), size = Get32(f, l.directories + 8 * d + 4);
        if (d == kSecurityDirectory && (address || size)) return "it is signed: shorten its headers before signing";
        if (d == kDebugDirectory && (address || size)) return "it has a debug directory, which holds file offsets";
        if (address != 0 && address < l.headersSize)
            return "data directory " + std::to_string(d) + " points into the headers";
    }
    for (size_t s = 0; s < l.sectionCount; s++) {
        size_t h = l.sections + s * kSectionHeaderSize;
        uint32_t rawSize = Get32(f, h + 16), raw = Get32(f, h + 20);
        std::string name = "section " + std::to_string(s + 1);
        if (Get32(f, h + 24) != 0 || Get32(f, h + 28) != 0)
            return name + " holds file offsets of relocations or line numbers";
        if (rawSize == 0) continue;
        if (raw < l.headersSize || raw % l.fileAlignment != 0 || raw > f.size() || f.size() - raw < rawSize)
            return name + ": its bytes lie outside the file or inside the headers";
    }
    return "";
}

}  // namespace

std::string Check(const std::vector<uint8_t>& file) {
    Layout l;
    return Read(file, l);
}

bool Shorten(std::vector<uint8_t>& f) {
    Layout l;
    if (!Read(f, l).empty()) return false;
    size_t newPe = kDosHeaderSize + sizeof kDosProgram;
    size_t headers = l.headersEnd() - l.pe;  // signature, file, optional and section headers
    size_t newSize = (newPe + headers + l.fileAlignment - 1) / l.fileAlignment * l.fileAlignment;
    if (newSize >= l.headersSize) return false;
    uint32_t saved = uint32_t(l.headersSize - newSize);

    std::vector<uint8_t> out(f.begin(), f.begin() + kDosHeaderSize);
    // The DOS header describes the DOS program that follows it: 8 bytes
    // after a 64-byte header (4 paragraphs), no relocations, started at its
    // first byte. The stack and memory fields stay as the linker set them.
    Put16(out, 0x02, uint16_t(newPe));  // bytes in the last (only) 512-byte page
    Put16(out, 0x04, 1);                // pages
    Put16(out, 0x06, 0);                // relocations
    Put16(out, 0x08, kDosHeaderSize / 16);
    Put16(out, 0x14, 0);                // IP
    Put16(out, 0x16, 0);                // CS
    Put32(out, kPeOffsetField, uint32_t(newPe));
    out.insert(out.end(), kDosProgram, kDosProgram + sizeof kDosProgram);
    out.insert(out.end(), f.begin() + l.pe, f.begin() + l.headersEnd());
    out.resize(newSize, 0);
    out.insert(out.end(), f.begin() + l.headersSize, f.end());

    size_t moved = l.pe - newPe;
    Put32(out, l.headersSizeField() - moved, uint32_t(newSize));
    for (size_t s = 0; s < l.sectionCount; s++) {
        size_t h = l.sections - moved + s * kSectionHeaderSize;
        if (Get32(out, h + 16) != 0) Put32(out, h + 20, Get32(out, h + 20) - saved);
    }
    Put32(out, l.checksumField() - moved, Checksum(out));
    f.swap(out);
    return true;
}

std::string Seal(std::vector<uint8_t>& f) {
    Layout l;
    std::string error = Read(f, l);
    if (!error.empty()) return error;
    if (f.size() % 8 != 0) return "its size is not a multiple of 8";
    if (l.directoryCount <= kSecurityDirectory) return "it has no entry for a certificate table";
    size_t checksum = l.checksumField(), security = l.directories + 8 * kSecurityDirectory;
    Sha256 hash;
    hash.Add(f.data(), kSealField);
    hash.Add(f.data() + kSealField + kSealSize, checksum - kSealField - kSealSize);
    hash.Add(f.data() + checksum + 4, security - checksum - 4);
    hash.Add(f.data() + security + 8, f.size() - security - 8);
    std::array<uint8_t, kSealSize> seal = hash.Finish();
    std::copy(seal.begin(), seal.end(), f.begin() + kSealField);
    Put32(f, checksum, Checksum(f));
    return "";
}

uint32_t Checksum(const std::vector<uint8_t>& f) {
    Layout l;
    size_t skip = Read(f, l).empty() ? l.checksumField() : f.size();
    uint64_t sum = 0;
    for (size_t i = 0; i < f.size(); i += 2) {
        if (i == skip || i == skip + 2) continue;
        sum += i + 1 < f.size() ? Get16(f, i) : f[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + f.size());
}

}  // namespace peheaders
