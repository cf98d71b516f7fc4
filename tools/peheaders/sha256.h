// SHA-256 (FIPS 180-4), for the seal that the build appends to a setup
// program; the setup program checks it through the platform's CryptoAPI.
#pragma once

#include <cstdint>

#include "block_hash.h"

namespace peheaders {

// One 64-byte block into the eight words of the state.
void Sha256Block(uint32_t* state, const uint8_t* block);

class Sha256 : public wrenfield::BlockHash<8, Sha256Block> {
public:
    Sha256();
};

}  // namespace peheaders
