// The byte masks of the hot path: every version gives, for every byte of a
// block, what a plain test of that byte gives, and the counts agree with the
// standard library's.
#include "extract/byte_masks/byte_masks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Blocks whose bytes sit at the edges of the tests: 0, the values tested,
// their neighbours and high bytes.
const std::string kBlocks[] = {
    std::string(16, '\0'),
    std::string("0123456789abcdef"),
    std::string("\r\n\r\r\n\n\0\x1f !\"#,+-$", 16),
    std::string("\x7f\x80\x81\xfe\xff 9:/0\"\",,\t\x0b", 16),
    std::string("\xa0\xb0 \x20\x21\x1f\x2f\x30\x39\x3a\x2c\x2b\x24\x2d\x22\x0d", 16),
};

// Each entry checks one byte test in three ways. The plain and native functions each return a mask
// where bit i is set when byte i of a 16-byte block passes the test. The `byte` predicate is the
// reference that both masks must match.
struct Test16 {
    const char* name;
    std::uint32_t (*plain)(const ov::PlainMasks::Block16&);
    std::uint32_t (*native)(const ov::NativeMasks::Block16&);
    bool (*byte)(unsigned char);
};

// These wrappers fix the compared value so each mask method fits the function-pointer fields of
// Test16. Each is instantiated for both mask classes, so one table drives both versions.
template <class M> std::uint32_t EqualCr(const typename M::Block16& x) { return M::Equal16(x, '\r'); }
template <class M> std::uint32_t EqualNul(const typename M::Block16& x) { return M::Equal16(x, '\0'); }
template <class M> std::uint32_t EqualHigh(const typename M::Block16& x) { return M::Equal16(x, '\xff'); }
template <class M> std::uint32_t AtMost32(const typename M::Block16& x) { return M::AtMost16(x, 32); }
// The blocks hold 0x7F, 0x80 and 0x81, so the limit 128 sits where a byte's high bit turns on, and
// bytes on both sides of it are tested.
template <class M> std::uint32_t AtMost128(const typename M::Block16& x) { return M::AtMost16(x, 128); }
template <class M> std::uint32_t Digits(const typename M::Block16& x) { return M::InRange16(x, '0', '9'); }
template <class M> std::uint32_t QuoteOrComma(const typename M::Block16& x)
{
    // Two lane masks are joined with Or before Bits16 turns them into bits. This tests the
    // composed path rather than a single call.
    return M::Bits16(M::Or(M::EqualLanes16(x, '"'), M::EqualLanes16(x, ',')));
}

const Test16 kTests16[] = {
    {"equal to CR", EqualCr<ov::PlainMasks>, EqualCr<ov::NativeMasks>, [](unsigned char c) { return c == '\r'; }},
    {"equal to NUL", EqualNul<ov::PlainMasks>, EqualNul<ov::NativeMasks>, [](unsigned char c) { return c == 0; }},
    {"equal to 0xFF", EqualHigh<ov::PlainMasks>, EqualHigh<ov::NativeMasks>,
     [](unsigned char c) { return c == 0xFF; }},
    {"at most 32", AtMost32<ov::PlainMasks>, AtMost32<ov::NativeMasks>, [](unsigned char c) { return c <= 32; }},
    {"at most 128", AtMost128<ov::PlainMasks>, AtMost128<ov::NativeMasks>,
     [](unsigned char c) { return c <= 128; }},
    {"digits", Digits<ov::PlainMasks>, Digits<ov::NativeMasks>,
     [](unsigned char c) { return c >= '0' && c <= '9'; }},
    {"quote or comma", QuoteOrComma<ov::PlainMasks>, QuoteOrComma<ov::NativeMasks>,
     [](unsigned char c) { return c == '"' || c == ','; }},
};

// Writes each byte as its decimal code followed by a space, so high and control bytes read plainly
// in the failure trace.
std::string Hex(const std::string& block)
{
    std::string out;
    for (const char c : block)
        out += std::to_string(static_cast<unsigned char>(c)) + ' ';
    return out;
}

// For the CR test on the block starting "\r\n\r\r", bytes 0, 2 and 3 match, so the expected mask
// is 1 + 4 + 8 = 13. Both the plain and the native versions must give exactly that.
TEST(ByteMasks, EveryVersionMarksTheBytesAPlainTestMarks)
{
    for (const Test16& test : kTests16) {
        for (const std::string& block : kBlocks) {
            SCOPED_TRACE(std::string(test.name) + " on " + Hex(block));
            std::uint32_t expected = 0;
            for (unsigned i = 0; i < 16; ++i)
                expected |= std::uint32_t(test.byte(static_cast<unsigned char>(block[i]))) << i;
            EXPECT_EQ(test.plain(ov::PlainMasks::Load16(block.data())), expected);
            EXPECT_EQ(test.native(ov::NativeMasks::Load16(block.data())), expected);
        }
    }
}

// The five 16-byte blocks join into 80 bytes, so the 64-byte windows start at offsets 0 and 16.
// Each window crosses four block boundaries. Its mask must equal the byte-by-byte result of
// EqualBytes, so every 16-byte group must land in its own 16 bits, in order.
TEST(ByteMasks, SixtyFourByteMasksJoinTheirBlocksInOrder)
{
    std::string bytes;
    for (const std::string& block : kBlocks)
        bytes += block;
    for (const char c : {'\r', '\n', '\0', '"'}) {
        for (std::size_t at = 0; at + 64 <= bytes.size(); at += 16) {
            SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c)) + " from " + std::to_string(at));
            const std::uint64_t expected = ov::EqualBytes(bytes.data() + at, 64, c);
            EXPECT_EQ(ov::PlainMasks::Equal64(ov::PlainMasks::Load64(bytes.data() + at), c), expected);
            EXPECT_EQ(ov::NativeMasks::Equal64(ov::NativeMasks::Load64(bytes.data() + at), c), expected);
        }
    }
}

// Word masks mark each matching byte by bit 7 of that byte's lane, and set no other bit.
TEST(ByteMasks, WordMasksMarkTheHighBitOfTheirBytes)
{
    for (const std::string& block : kBlocks) {
        for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
            SCOPED_TRACE(Hex(block.substr(at, 8)));
            std::uint64_t word = 0;
            // memcpy loads the 8 bytes in native order, so the lane of byte i depends on
            // endianness. On little-endian byte 0 is the low lane, so its marker is bit 7. On
            // big-endian byte 0 is the top lane, so its marker is bit 63.
            std::memcpy(&word, block.data() + at, 8);
            std::uint64_t equalQuote = 0;
            std::uint64_t below33 = 0;
            for (unsigned i = 0; i < 8; ++i) {
                const auto c = static_cast<unsigned char>(block[at + i]);
                const unsigned shift = std::endian::native == std::endian::little ? 8 * i + 7 : 8 * (7 - i) + 7;
                equalQuote |= std::uint64_t(c == '"') << shift;
                // The test is "below 33", so byte 32 (space) is marked and byte 33 ('!') is not.
                below33 |= std::uint64_t(c < 33) << shift;
            }
            EXPECT_EQ(ov::WordBytesEqual(word, '"'), equalQuote);
            EXPECT_EQ(ov::WordBytesBelow(word, 33), below33);
        }
    }
}

// Each mask is checked against std::popcount and std::countr_zero. PopCount16 is given only the
// low 16 bits, widened to 32.
TEST(ByteMasks, CountsAgreeWithTheStandardLibrary)
{
    const std::uint64_t masks[] = {1, 0x8000000000000000ull, 0xFFFF, 0x00F0F0F0F0F0F000ull, ~0ull, 0x1234567890ABCDEFull};
    for (const std::uint64_t m : masks) {
        SCOPED_TRACE(std::to_string(m));
        EXPECT_EQ(ov::PopCount64(m), static_cast<unsigned>(std::popcount(m)));
        EXPECT_EQ(ov::PopCount16(static_cast<std::uint32_t>(m & 0xFFFF)),
                  static_cast<unsigned>(std::popcount(m & 0xFFFF)));
        EXPECT_EQ(ov::TrailingZeros(m), static_cast<unsigned>(std::countr_zero(m)));
    }
}

} // namespace
