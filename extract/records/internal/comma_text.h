// One value of the comma text of an import line: written bare, or between
// double quotes with inner double quotes doubled when it holds a character of
// code 0 to 32, a double quote or a comma. High characters never count.
//
// Two ways of writing it: WriteCommaValue reads nothing outside the value;
// WritePaddedCommaValue reads and writes whole blocks past its end, for values
// that lie in memory readable kCommaValuePadding bytes behind their end.
#pragma once

#include "extract/byte_masks/byte_masks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ov {

// Bytes behind a value's end that WritePaddedCommaValue may read, and that it
// may write behind what it returns.
inline constexpr std::size_t kCommaValuePadding = 32;
// A value's last block is loaded whole and may be written one byte further
// on; a value in a PaddedSpan has the padding it needs.
static_assert(kCommaValuePadding >= kBlock16 + 1);
static_assert(kCommaValuePadding <= kReadPadding);

namespace comma_text {

// True for a character that makes a value go between double quotes.
inline constexpr bool IsQuoteTrigger(char c)
{
    return static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',';
}

// The high bit of each byte of x that makes a value go between double quotes.
inline constexpr std::uint64_t QuoteTriggerBytes(std::uint64_t x)
{
    return WordBytesBelow(x, 33) | WordBytesEqual(x, '"') | WordBytesEqual(x, ',');
}

inline std::uint64_t LoadWord(const char* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

inline void StoreWord(char* p, std::uint64_t x)
{
    std::memcpy(p, &x, sizeof x);
}

// Writes v between double quotes, doubling the ones inside. Returns the end.
inline char* WriteQuoted(char* out, std::string_view v)
{
    *out++ = '"';
    for (const char c : v) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// Copies v to out and tells whether it needs quotes, reading and writing
// nothing outside it. Values are short, so it goes without a library call: a
// short one byte by byte, a longer one by words, the last word overlapping the
// one before.
inline bool CopyTestingQuotes(char* out, std::string_view v)
{
    const char* p = v.data();
    const std::size_t n = v.size();
    if (n < 8) {
        bool quote = false;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = p[i];
            quote |= IsQuoteTrigger(p[i]);
        }
        return quote;
    }
    std::uint64_t triggers = 0;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        const auto x = LoadWord(p + i);
        StoreWord(out + i, x);
        triggers |= QuoteTriggerBytes(x);
    }
    const auto last = LoadWord(p + n - 8);
    StoreWord(out + n - 8, last);
    return (triggers | QuoteTriggerBytes(last)) != 0;
}

// The padded writer below exploits the padding: every value, however short,
// is copied in whole 16-byte blocks without a loop over its bytes or a call,
// and only the bits of its own bytes decide the quoting. A quoted value
// without inner double quotes (a name with a blank, an address with a comma)
// is copied by blocks once more, one byte further on.

// The bits of the 16 bytes of x that make a value go between double quotes.
template <class M>
inline std::uint32_t QuoteTriggerBits(const typename M::Block16& x)
{
    return M::Bits16(M::Or(M::AtMostLanes16(x, 32), M::Or(M::EqualLanes16(x, '"'), M::EqualLanes16(x, ','))));
}

// Bits of the first k of 16 bytes (k at most 16).
inline std::uint32_t FirstBits(std::size_t k)
{
    return (1u << k) - 1;
}

// WritePaddedCommaValue by the masks M (NativeMasks, PlainMasks...).
template <class M>
inline char* WritePaddedCommaValueBy(char* out, std::string_view v)
{
    const char* p = v.data();
    const std::size_t n = v.size();
    std::uint32_t triggers = 0;
    for (std::size_t i = 0;; i += kBlock16) {
        const typename M::Block16 x = M::Load16(p + i);
        M::Store16(out + i, x);
        if (n - i <= kBlock16) {
            triggers |= QuoteTriggerBits<M>(x) & FirstBits(n - i);
            break;
        }
        triggers |= QuoteTriggerBits<M>(x);
    }
    if (triggers == 0)
        return out + n;
    std::uint32_t quotes = 0;
    for (std::size_t i = 0; i < n; i += kBlock16) {
        const typename M::Block16 x = M::Load16(p + i);
        M::Store16(out + 1 + i, x);
        quotes |= M::Equal16(x, '"') & FirstBits(n - i < kBlock16 ? n - i : kBlock16);
    }
    if (quotes != 0)
        return WriteQuoted(out, v);
    out[0] = '"';
    out[n + 1] = '"';
    return out + n + 2;
}

} // namespace comma_text

// Writes the comma text of v at out, which has room for 2 * v.size() + 2
// bytes, reading nothing outside v; returns the end of what was written.
// Never fails.
inline char* WriteCommaValue(char* out, std::string_view v)
{
    if (!comma_text::CopyTestingQuotes(out, v))
        return out + v.size();
    return comma_text::WriteQuoted(out, v);
}

// WriteCommaValue for a value (its data never null) with kCommaValuePadding
// readable bytes behind its end, at an out with room for 2 * v.size() + 2 +
// kCommaValuePadding bytes: the same bytes up to the end it returns, and
// perhaps any bytes behind it. Never fails.
inline char* WritePaddedCommaValue(char* out, std::string_view v)
{
    return comma_text::WritePaddedCommaValueBy<NativeMasks>(out, v);
}

} // namespace ov
