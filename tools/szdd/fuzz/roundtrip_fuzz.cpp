// Compresses arbitrary bytes and expands the result: it must give back the input,
// in a file no larger than all literals would make (the parse is optimal).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "szdd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packed = szdd::Compress(data, size, 'x');
    // Each literal costs 9 bits: 8 for the byte and one in a control byte.
    if (packed.size() > szdd::kHeaderSize + (9 * size + 7) / 8) std::abort();

    szdd::Info info;
    if (szdd::ReadInfo(packed.data(), packed.size(), info) != szdd::Error::Ok) std::abort();
    if (info.expandedSize != size || info.lastChar != 'x') std::abort();

    std::vector<uint8_t> out;
    if (szdd::Expand(packed.data(), packed.size(), out) != szdd::Error::Ok) std::abort();
    if (out != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
}
