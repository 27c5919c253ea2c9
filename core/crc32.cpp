#include "core/crc32.h"

#include "core/processor_features.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOVRIN_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace tovrin {
namespace {

#ifdef TOVRIN_CRC_FOLDING

// Folding with carry-less multiplication: four 128-bit lanes of the message
// are carried forward across 64 bytes at a time, then folded into one lane,
// reduced to 64 and 32 bits, and the remainder taken by a Barrett reduction.
// The constants are powers of x modulo the (bit-reflected) CRC-32 polynomial:
// x^(4*128+32) and x^(4*128-32), x^(128+32) and x^(128-32), x^64, and the
// polynomial with its Barrett quotient.
constexpr long long kFold512High = 0x1c6e41596;
constexpr long long kFold512Low = 0x154442bd4;
constexpr long long kFold128High = 0x0ccaa009e;
constexpr long long kFold128Low = 0x1751997d0;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kBarrettQuotient = 0x1f7011641;
constexpr long long kPolynomial = 0x1db710641;

__attribute__((target("pclmul,sse4.1"))) inline __m128i foldInto(__m128i lane, __m128i constants, __m128i data) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// The CRC register (not complemented) after `length` bytes, a multiple of 16
// and at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldBlocks(std::uint32_t state, const unsigned char* p,
                                                                   std::size_t length) {
    auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    length -= 64;
    __m128i constants = _mm_set_epi64x(kFold512High, kFold512Low);
    while (length >= 64) {
        x1 = foldInto(x1, constants, load(p));
        x2 = foldInto(x2, constants, load(p + 16));
        x3 = foldInto(x3, constants, load(p + 32));
        x4 = foldInto(x4, constants, load(p + 48));
        p += 64;
        length -= 64;
    }
    constants = _mm_set_epi64x(kFold128High, kFold128Low);
    x1 = foldInto(x1, constants, x2);
    x1 = foldInto(x1, constants, x3);
    x1 = foldInto(x1, constants, x4);
    while (length >= 16) {
        x1 = foldInto(x1, constants, load(p));
        p += 16;
        length -= 16;
    }
    // 128 to 64 bits, appending the 32 zero bits the CRC's definition implies.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(constants, x1, 0x01));
    // 64 to 32 bits.
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i upper = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, kFold64), 0x00);
    x1 = _mm_xor_si128(x1, upper);
    // Barrett reduction to the 32-bit remainder.
    const __m128i polynomial = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
    upper = x1;
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polynomial, 0x00);
    x1 = _mm_xor_si128(x1, upper);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}


#endif

} // namespace

// zlib's CRC-32 is this very CRC and takes what is not folded above (short
// data, the last bytes, processors without carry-less multiplication). It
// takes the length as z_size_t (size_t).
std::uint32_t crc32(const void* bytes, std::size_t length, std::uint32_t previous) {
    if (length == 0) {
        return previous; // zlib answers 0 for a null buffer, whatever came before
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
#ifdef TOVRIN_CRC_FOLDING
    if (length >= 64 && processorHasCarrylessMultiply()) {
        const std::size_t folded = length & ~std::size_t(15);
        previous = ~foldBlocks(~previous, p, folded);
        p += folded;
        length -= folded;
        if (length == 0) {
            return previous;
        }
    }
#endif
    return static_cast<std::uint32_t>(::crc32_z(previous, p, length));
}

} // namespace tovrin
