// The headers of a linked Windows program (PE) after the link: the header
// checksum, and the seal that the setup program checks. The linker's own
// layout stays as it is, with its standard DOS program ("This program cannot
// be run in DOS mode."): only the checksum and the seal's reserved bytes of
// the DOS header are ever written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace peheaders {

// Reads a PE file's headers, which must be those of a file not signed yet;
// the text of what is wrong, or "".
std::string Check(const std::vector<uint8_t>& file);

// Sets the header checksum of a file that passes Check when it is not the
// file's; false (and file untouched) when it was right already. ld computes
// it too; this keeps the programs' checksum from depending on its version.
bool SetChecksum(std::vector<uint8_t>& file);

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
