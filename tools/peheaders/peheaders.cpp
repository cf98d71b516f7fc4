// The checksum and the seal of a linked Windows program: see peheaders.h.
#include "peheaders.h"

#include "sha256.h"

namespace peheaders {
namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kPeOffsetField = 0x3C;        // e_lfanew
constexpr size_t kFileHeaderSize = 20;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kSecurityDirectory = 4;       // its address is a file offset

// No bounds checks here: each caller keeps at+1 (at+3 for the 32-bit forms) inside b.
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

// Where the parts of the headers stand (file offsets).
struct Layout {
    size_t pe = 0;              // "PE\0\0"
    size_t optional = 0;        // the optional header
    size_t optionalSize = 0;
    size_t directories = 0;
    size_t directoryCount = 0;
    // The checksum is at offset 64 of the optional header in both PE32 and PE32+.
    size_t checksumField() const { return optional + 64; }
};

// Reads the layout; the text of what is wrong, or "".
std::string Read(const std::vector<uint8_t>& f, Layout& l) {
    if (f.size() < kDosHeaderSize) return "too short for a DOS header";
    if (f[0] != 'M' || f[1] != 'Z') return "no DOS header (MZ)";
    l.pe = Get32(f, kPeOffsetField);
    // The PE header must start past the 64-byte DOS header and leave room for the signature and
    // the 20-byte file header. The subtraction runs only after l.pe <= size has been checked, so
    // it cannot wrap.
    if (l.pe < kDosHeaderSize || l.pe > f.size() || f.size() - l.pe < 4 + kFileHeaderSize)
        return "the PE header's offset " + std::to_string(l.pe) + " lies outside the file";
    if (f[l.pe] != 'P' || f[l.pe + 1] != 'E' || f[l.pe + 2] != 0 || f[l.pe + 3] != 0) return "no PE signature";
    size_t file = l.pe + 4;
    // SizeOfOptionalHeader sits at offset 16 of the file header.
    l.optionalSize = Get16(f, file + 16);
    l.optional = file + kFileHeaderSize;
    // At least 2 bytes are needed so that the magic is read from inside the header. l.optional is
    // at most f.size() after the check above, so the subtraction cannot wrap.
    if (l.optionalSize < 2 || f.size() - l.optional < l.optionalSize) return "the optional header runs off the file";
    uint16_t magic = Get16(f, l.optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) return "neither a 32-bit nor a 64-bit optional header";
    // The data directories start at 96 (PE32) or 112 (PE32+), and their count is the 32-bit field
    // just before them.
    l.directories = l.optional + (magic == kPe32Magic ? 96 : 112);
    if (l.directories > l.optional + l.optionalSize) return "the optional header is too short";
    l.directoryCount = Get32(f, l.directories - 4);
    // The count is compared with room divided by 8, rather than count times 8, so a huge count
    // cannot overflow. Example: a 224-byte PE32 header has room for (224-96)/8 = 16 entries.
    if (l.directoryCount > (l.optional + l.optionalSize - l.directories) / 8)
        return "the data directories run off the optional header";
    return "";
}

// Reads the layout of a file that may be sealed or have its checksum set:
// one not signed yet. The text of what is wrong, or "".
std::string ReadUnsigned(const std::vector<uint8_t>& f, Layout& l) {
    std::string error = Read(f, l);
    // Either word of entry 4 being non-zero counts as signed. A file with 4 or fewer entries has
    // no such entry and passes.
    if (error.empty() && l.directoryCount > kSecurityDirectory &&
        (Get32(f, l.directories + 8 * kSecurityDirectory) || Get32(f, l.directories + 8 * kSecurityDirectory + 4)))
        error = "it is signed: its checksum and seal come before signing";
    return error;
}

}  // namespace

std::string Check(const std::vector<uint8_t>& file) {
    Layout l;
    return ReadUnsigned(file, l);
}

bool SetChecksum(std::vector<uint8_t>& f) {
    Layout l;
    if (!ReadUnsigned(f, l).empty()) return false;
    uint32_t sum = Checksum(f);
    // When the checksum is already right the file is left untouched and false is returned.
    if (Get32(f, l.checksumField()) == sum) return false;
    Put32(f, l.checksumField(), sum);
    return true;
}

std::string Seal(std::vector<uint8_t>& f) {
    Layout l;
    std::string error = ReadUnsigned(f, l);
    if (!error.empty()) return error;
    if (f.size() % 8 != 0) return "its size is not a multiple of 8";
    if (l.directoryCount <= kSecurityDirectory) return "it has no entry for a certificate table";
    size_t checksum = l.checksumField(), security = l.directories + 8 * kSecurityDirectory;
    Sha256 hash;
    // Hashes four ranges: everything before the seal, then the gaps between the seal and the
    // checksum, between the checksum and the certificate entry, and from that entry to the end.
    // Because the seal ends at 0x3C, before the PE header, and the entry lies after the checksum,
    // no length can wrap.
    hash.Add(f.data(), kSealField);
    hash.Add(f.data() + kSealField + kSealSize, checksum - kSealField - kSealSize);
    hash.Add(f.data() + checksum + 4, security - checksum - 4);
    hash.Add(f.data() + security + 8, f.size() - security - 8);
    std::array<uint8_t, kSealSize> seal = hash.Finish();
    std::copy(seal.begin(), seal.end(), f.begin() + kSealField);
    // The checksum covers the seal bytes, so it must be set after they are written.
    Put32(f, checksum, Checksum(f));
    return "";
}

uint32_t Checksum(const std::vector<uint8_t>& f) {
    Layout l;
    // When the headers cannot be read, skip is past the end and every word is summed.
    size_t skip = Read(f, l).empty() ? l.checksumField() : f.size();
    uint64_t sum = 0;
    for (size_t i = 0; i < f.size(); i += 2) {
        if (i == skip || i == skip + 2) continue;
        // An odd last byte is added on its own, as a low byte.
        sum += i + 1 < f.size() ? Get16(f, i) : f[i];
        // The carry is folded back on every step, so the sum stays below 0x20000. Example: 0xFFFF
        // + 0x0002 = 0x10001, which folds to 0x0002.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The file size is added after the final fold, into the 32-bit result.
    return uint32_t(sum + f.size());
}

}  // namespace peheaders
