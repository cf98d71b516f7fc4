// SHA-1 (FIPS 180-4), for the digests that compress-list keeps of its
// inputs. Setup compares an installed file with them through the
// platform's CryptoAPI: SHA-1 is several times faster there than SHA-256,
// and what the comparison needs of it, that no other file can be made to
// match a given one, SHA-1 still gives (its known attacks make two new
// files that match each other).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace szdd {

class Sha1 {
public:
    Sha1();
    void Add(const uint8_t* bytes, size_t count);
    std::array<uint8_t, 20> Finish();

private:
    void Block(const uint8_t* block);
    uint32_t state_[5];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

}  // namespace szdd
