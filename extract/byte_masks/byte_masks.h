// Byte masks for the hot path: one bit per byte of a 16- or 64-byte block,
// set where the byte equals a value or is at most a value, with the bit
// counts that read them. Both the line rules (reading) and the comma text and
// amount reading (records) use them, so they live below both rather than in
// either one's internal folder.
//
// Each operation has a plain version (PlainMasks, any processor) and, where
// the build's instruction set allows, a vector one; NativeMasks names the one
// the build uses. A version for another instruction set (ARM NEON, say) is one
// more struct with the same members, chosen in the one place marked below.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ov {

// Bytes that may be read behind the end of a PaddedSpan. The 16-byte loads
// below read at most 15 bytes past the last byte they need; the amount
// reading loads up to two blocks from a value's start.
inline constexpr std::size_t kReadPadding = 64;
inline constexpr std::size_t kBlock16 = 16;
static_assert(kReadPadding >= 2 * kBlock16);

// A stretch of bytes [begin, end) behind which kReadPadding more bytes may be
// read, whatever they hold. Who makes one promises that padding.
class PaddedSpan {
public:
    constexpr PaddedSpan() = default;
    constexpr PaddedSpan(const char* begin, const char* end) : begin_(begin), end_(end) {}

    [[nodiscard]] constexpr const char* begin() const { return begin_; }
    [[nodiscard]] constexpr const char* end() const { return end_; }
    // True when `v` lies within the span.
    [[nodiscard]] bool Holds(std::string_view v) const
    {
        return v.data() >= begin_ && v.data() + v.size() <= end_;
    }

private:
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
};

namespace byte_masks {

// How many bits of a byte are set, for the table-read counts.
inline constexpr auto kBitsInByte = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned i = 0; i < t.size(); ++i)
        t[i] = static_cast<unsigned char>((i & 1) + t[i / 2]);
    return t;
}();

} // namespace byte_masks

// How many bits of a 16-bit mask are set. Without a population count
// instruction in the build, two table reads: a library call costs more.
[[nodiscard]] inline unsigned PopCount16(std::uint32_t x)
{
#ifdef __POPCNT__
    return static_cast<unsigned>(std::popcount(x & 0xFFFFu));
#else
    return byte_masks::kBitsInByte[x & 0xFFu] + byte_masks::kBitsInByte[(x >> 8) & 0xFFu];
#endif
}

// How many bits of a 64-bit mask are set; without the instruction, by
// adding bit fields in place.
[[nodiscard]] inline unsigned PopCount64(std::uint64_t x)
{
#ifdef __POPCNT__
    return static_cast<unsigned>(std::popcount(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
#endif
}

// The number of zero bits below the lowest set bit of `x`, which is not 0.
[[nodiscard]] inline unsigned TrailingZeros(std::uint64_t x)
{
#if (defined(__GNUC__) || defined(__clang__)) && !defined(__BMI__)
    // Without TZCNT, std::countr_zero adds a test for 0 that callers never need.
    return static_cast<unsigned>(__builtin_ctzll(x));
#else
    return static_cast<unsigned>(std::countr_zero(x));
#endif
}

// Masks over the 8 bytes of a word loaded from memory, for reading a value
// without a byte past its end: the high bit of each byte that is set.
// Exact per byte: no sum carries into the next byte, so bytes past a value
// cannot mark those inside it.
namespace byte_masks {
inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
} // namespace byte_masks

// The bytes of x that are 0.
[[nodiscard]] inline constexpr std::uint64_t WordBytesZero(std::uint64_t x)
{
    using namespace byte_masks;
    return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}
// The bytes of x equal to c.
[[nodiscard]] inline constexpr std::uint64_t WordBytesEqual(std::uint64_t x, char c)
{
    return WordBytesZero(x ^ (byte_masks::kOnes * static_cast<unsigned char>(c)));
}
// The bytes of x below `limit` (1 to 128).
[[nodiscard]] inline constexpr std::uint64_t WordBytesBelow(std::uint64_t x, unsigned char limit)
{
    using namespace byte_masks;
    return ~(((x & kLowBits) + kOnes * (0x80u - limit)) | x) & kHighBits;
}

// The masks of the first `n` (at most 64) bytes at `p`, a byte at a time:
// bit i is set where byte i equals `c`. Reads nothing past p + n.
[[nodiscard]] inline std::uint64_t EqualBytes(const char* p, std::size_t n, char c)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i)
        mask |= std::uint64_t(p[i] == c) << i;
    return mask;
}

// The plain version: blocks are bytes in memory, masks are built a byte at a
// time (compilers vectorise the loops where they can).
//
// Every version has the same members. A Lanes16 holds the result of a test
// per byte; Or joins two, Bits16 turns one into a bit per byte. Tests joined
// as lanes cost one Bits16, the same tests as bits one each.
struct PlainMasks {
    struct Block16 {
        unsigned char b[kBlock16];
    };
    struct Block64 {
        Block16 part[4];
    };
    using Lanes16 = std::uint32_t;

    static Block16 Load16(const char* p)
    {
        Block16 x;
        std::memcpy(x.b, p, kBlock16);
        return x;
    }
    static void Store16(char* p, const Block16& x) { std::memcpy(p, x.b, kBlock16); }

    // Lanes of the bytes equal to c.
    static Lanes16 EqualLanes16(const Block16& x, char c)
    {
        Lanes16 m = 0;
        for (unsigned i = 0; i < kBlock16; ++i)
            m |= Lanes16(x.b[i] == static_cast<unsigned char>(c)) << i;
        return m;
    }
    // Lanes of the bytes, unsigned, at most c.
    static Lanes16 AtMostLanes16(const Block16& x, unsigned char c)
    {
        Lanes16 m = 0;
        for (unsigned i = 0; i < kBlock16; ++i)
            m |= Lanes16(x.b[i] <= c) << i;
        return m;
    }
    // Lanes of the bytes, unsigned, in [low, high].
    static Lanes16 InRangeLanes16(const Block16& x, unsigned char low, unsigned char high)
    {
        Lanes16 m = 0;
        for (unsigned i = 0; i < kBlock16; ++i)
            m |= Lanes16(x.b[i] >= low && x.b[i] <= high) << i;
        return m;
    }
    static Lanes16 Or(Lanes16 a, Lanes16 b) { return a | b; }
    static std::uint32_t Bits16(Lanes16 m) { return m; }

    static std::uint32_t Equal16(const Block16& x, char c) { return Bits16(EqualLanes16(x, c)); }
    static std::uint32_t AtMost16(const Block16& x, unsigned char c) { return Bits16(AtMostLanes16(x, c)); }
    static std::uint32_t InRange16(const Block16& x, unsigned char low, unsigned char high)
    {
        return Bits16(InRangeLanes16(x, low, high));
    }

    static Block64 Load64(const char* p)
    {
        return {{Load16(p), Load16(p + 16), Load16(p + 32), Load16(p + 48)}};
    }
    static std::uint64_t Equal64(const Block64& x, char c)
    {
        std::uint64_t m = 0;
        for (unsigned i = 0; i < 4; ++i)
            m |= std::uint64_t(Equal16(x.part[i], c)) << (16 * i);
        return m;
    }
};

#ifdef __SSE2__
// SSE2, which every x86-64 processor has.
struct Sse2Masks {
    using Block16 = __m128i;
    struct Block64 {
        __m128i part[4];
    };
    using Lanes16 = __m128i;

    static Block16 Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store16(char* p, Block16 x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }

    static Lanes16 EqualLanes16(Block16 x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }
    static Lanes16 AtMostLanes16(Block16 x, unsigned char c)
    {
        // Unsigned x <= c where min(x, c) == x.
        return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(c))), x);
    }
    static Lanes16 InRangeLanes16(Block16 x, unsigned char low, unsigned char high)
    {
        return AtMostLanes16(_mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(low))),
                             static_cast<unsigned char>(high - low));
    }
    static Lanes16 Or(Lanes16 a, Lanes16 b) { return _mm_or_si128(a, b); }
    static std::uint32_t Bits16(Lanes16 m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); }

    static std::uint32_t Equal16(Block16 x, char c) { return Bits16(EqualLanes16(x, c)); }
    static std::uint32_t AtMost16(Block16 x, unsigned char c) { return Bits16(AtMostLanes16(x, c)); }
    static std::uint32_t InRange16(Block16 x, unsigned char low, unsigned char high)
    {
        return Bits16(InRangeLanes16(x, low, high));
    }

    static Block64 Load64(const char* p)
    {
        return {{Load16(p), Load16(p + 16), Load16(p + 32), Load16(p + 48)}};
    }
    static std::uint64_t Equal64(const Block64& x, char c)
    {
        const __m128i v = _mm_set1_epi8(c);
        std::uint64_t m = 0;
        for (unsigned i = 0; i < 4; ++i)
            m |= std::uint64_t(Bits16(_mm_cmpeq_epi8(x.part[i], v))) << (16 * i);
        return m;
    }
};
#endif

// The one place that chooses the build's version: a NEON struct would be
// chosen here under __ARM_NEON.
#ifdef __SSE2__
using NativeMasks = Sse2Masks;
#else
using NativeMasks = PlainMasks;
#endif

} // namespace ov
