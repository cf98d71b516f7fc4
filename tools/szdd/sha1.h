// SHA-1 (FIPS 180-4), for the digests that compress-list keeps of its
// inputs. Setup compares an installed file with them through the
// platform's CryptoAPI: SHA-1 is several times faster there than SHA-256,
// and what the comparison needs of it, that no other file can be made to
// match a given one, SHA-1 still gives (its known attacks make two new
// files that match each other).
#pragma once

#include <cstdint>

#include "block_hash.h"

namespace szdd {

// One 64-byte block into the five words of the state.
void Sha1Block(uint32_t* state, const uint8_t* block);

class Sha1 : public wrenfield::BlockHash<5, Sha1Block> {
public:
    Sha1();
};

}  // namespace szdd
