// SHA-256 (FIPS 180-4), for the seal that the build appends to a setup
// program; the setup program checks it through the platform's CryptoAPI.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace peheaders {

class Sha256 {
public:
    Sha256();
    void Add(const uint8_t* bytes, size_t count);
    std::array<uint8_t, 32> Finish();

private:
    void Block(const uint8_t* block);
    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

}  // namespace peheaders
