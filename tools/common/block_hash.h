// What SHA-1 and SHA-256 (FIPS 180-4) share: 64-byte blocks, the input's
// length in bits after it, the state's words out most significant byte first.
// Each gives only its initial state and its block function.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define WRENFIELD_SHA_EXTENSIONS 1
#endif

namespace wrenfield {

#ifdef WRENFIELD_SHA_EXTENSIONS
// Whether the processor has the SHA extensions: hundreds of megabytes then
// hash in a fraction of a second, not seconds.
inline bool HasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}
#endif

// The 32-bit words of the big-endian block in w[0..15].
inline void LoadWords(const uint8_t* block, uint32_t* w) {
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               block[4 * i + 3];
}

template <int kWords, void (*kBlock)(uint32_t* state, const uint8_t* block)>
class BlockHash {
public:
    explicit BlockHash(const uint32_t (&initial)[kWords]) {
        for (int i = 0; i < kWords; i++) state_[i] = initial[i];
    }

    void Add(const uint8_t* bytes, size_t count) {
        length_ += count;
        while (count > 0) {
            // Whole blocks straight from the input: a setup program with its
            // payload may have hundreds of megabytes.
            if (buffered_ == 0 && count >= 64) {
                kBlock(state_, bytes);
                bytes += 64;
                count -= 64;
                continue;
            }
            size_t take = 64 - buffered_ < count ? 64 - buffered_ : count;
            for (size_t i = 0; i < take; i++) buffer_[buffered_ + i] = bytes[i];
            buffered_ += take;
            bytes += take;
            count -= take;
            if (buffered_ == 64) {
                kBlock(state_, buffer_);
                buffered_ = 0;
            }
        }
    }

    std::array<uint8_t, 4 * kWords> Finish() {
        uint64_t bits = length_ * 8;
        uint8_t pad = 0x80;
        Add(&pad, 1);
        pad = 0;
        while (buffered_ != 56) Add(&pad, 1);
        uint8_t size[8];
        for (int i = 0; i < 8; i++) size[i] = uint8_t(bits >> (56 - 8 * i));
        Add(size, 8);
        std::array<uint8_t, 4 * kWords> digest;
        for (int i = 0; i < 4 * kWords; i++) digest[i] = uint8_t(state_[i / 4] >> (24 - 8 * (i % 4)));
        return digest;
    }

private:
    uint32_t state_[kWords];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

}  // namespace wrenfield
