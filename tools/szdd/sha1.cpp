// SHA-1 as FIPS 180-4 gives it: see sha1.h.
#include "sha1.h"

#ifdef WRENFIELD_SHA_EXTENSIONS
#include <immintrin.h>
#endif

namespace szdd {
namespace {

constexpr uint32_t kInitial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

// Callers pass only 1, 5 and 30; n must stay within 1 to 31, since shifting a 32-bit value by 32
// is undefined.
uint32_t Rotate(uint32_t x, int n) { return x << n | x >> (32 - n); }

#ifdef WRENFIELD_SHA_EXTENSIONS
// Evaluated once at static initialisation, so each block only tests a bool.
const bool kShaExtensions = wrenfield::HasShaExtensions();

// Four rounds of the function that rounds first to last of the step use.
template <int kFunction>
__attribute__((target("sha,sse4.1,ssse3"))) __m128i Rounds(__m128i abcd, __m128i e) {
    // The round function is an immediate operand of the instruction, hence a template parameter
    // chosen by the switch below.
    return _mm_sha1rnds4_epu32(abcd, e, kFunction);
}

// One block through the SHA extensions, four rounds a step.
__attribute__((target("sha,sse4.1,ssse3"))) void BlockWithExtensions(uint32_t* state, const uint8_t* block) {
    // Reverses the 16 bytes of each load, turning the block's big-endian words into the lane order
    // the instructions expect.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    // Reversing the four lanes puts a in the top lane; e is likewise kept in the top lane of its
    // register.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    const __m128i abcdBefore = abcd, eBefore = _mm_set_epi32(int(state[4]), 0, 0, 0);
    __m128i w[20], e = eBefore, last = abcd;
    for (int i = 0; i < 20; i++) {
        if (i < 4) {
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byteOrder);
        } else {
            // Derives the next four schedule words from the previous sixteen, four at a time.
            w[i] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[i - 4], w[i - 3]), w[i - 2]), w[i - 1]);
        }
        // The first step adds e to its words directly; later ones derive e from the abcd of the
        // step before.
        e = i == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(last, w[i]);
        last = abcd;
        // Twenty steps of four rounds: steps 0 to 4 cover rounds 0 to 19 with the first function,
        // and so on.
        switch (i / 5) {
        case 0: abcd = Rounds<0>(abcd, e); break;
        case 1: abcd = Rounds<1>(abcd, e); break;
        case 2: abcd = Rounds<2>(abcd, e); break;
        default: abcd = Rounds<3>(abcd, e); break;
        }
    }
    // Adds the block's starting e to the final e, as the scalar path does with state[4].
    e = _mm_sha1nexte_epu32(last, eBefore);
    abcd = _mm_add_epi32(abcd, abcdBefore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e, 3));
}
#endif

}  // namespace

Sha1::Sha1() : BlockHash(kInitial) {}

void Sha1Block(uint32_t* state, const uint8_t* block) {
#ifdef WRENFIELD_SHA_EXTENSIONS
    if (kShaExtensions) {
        BlockWithExtensions(state, block);
        return;
    }
#endif
    uint32_t w[80];
    wrenfield::LoadWords(block, w);
    // Expands the first sixteen words to eighty.
    for (int i = 16; i < 80; i++) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; i++) {
        uint32_t f, k;
        // The third function is the bitwise majority of b, c and d.
        if (i < 20) f = (b & c) | (~b & d), k = 0x5a827999;
        else if (i < 40) f = b ^ c ^ d, k = 0x6ed9eba1;
        else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8f1bbcdc;
        else f = b ^ c ^ d, k = 0xca62c1d6;
        uint32_t t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    // Each block's result is added to the state it started from.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace szdd
