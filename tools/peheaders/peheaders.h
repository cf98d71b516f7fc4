// Shorter headers for a linked Windows program (PE). The linker puts a
// 64-byte DOS program before the PE headers; with a few sections, those
// headers would fit the first 512-byte file sector without it, and take two
// sectors with it. Replaced by an 8-byte DOS program (it ends with exit code
// 1), the headers move down, every section's bytes move down by the sectors
// saved, and the header checksum is computed again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace peheaders {

// Reads a PE file's headers and sizes; the text of what is wrong, or "".
std::string Check(const std::vector<uint8_t>& file);

// Shortens file in place when that saves a file sector; false (and file
// untouched) when it would not. The file must pass Check.
bool Shorten(std::vector<uint8_t>& file);

// The PE header checksum of file, as the loader computes it for drivers
// and as image tools check it: its 16-bit words summed with the carry
// folded back, the checksum field itself left out, plus the file's size.
uint32_t Checksum(const std::vector<uint8_t>& file);

// The seal of a setup program: the SHA-256 of the whole file but the parts
// that Authenticode signing changes (the header checksum, the certificate
// table's entry, the certificate table appended at the end) and the seal
// itself, which fills the DOS header's reserved fields (e_res to e_res2, 32
// bytes that no loader reads). The setup program checks it before it
// changes anything. The file keeps its size.
constexpr size_t kSealField = 0x1C;
constexpr size_t kSealSize = 32;

// Seals a file that passes Check, whose size is a multiple of 8 (signing
// then adds no fill before its certificate table), and sets its checksum
// again; the text of what is wrong, or "" (file untouched then).
std::string Seal(std::vector<uint8_t>& file);

}  // namespace peheaders
