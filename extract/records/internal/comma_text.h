// One value of the comma text of an import line: written bare, or between
// double quotes with inner double quotes doubled when it holds a character of
// code 0 to 32, a double quote or a comma. High characters never count.
//
// Two ways of writing it: WriteCommaValue reads nothing outside the value;
// WritePaddedCommaValue reads and writes whole blocks past its end, for values
// that lie in memory readable kCommaValuePadding bytes behind their end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ov {

// Bytes behind a value's end that WritePaddedCommaValue may read, and that it
// may write behind what it returns.
inline constexpr std::size_t kCommaValuePadding = 32;

namespace comma_text {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

// True for a character that makes a value go between double quotes.
inline constexpr bool IsQuoteTrigger(char c)
{
    return static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',';
}

// The high bit of each byte of x that equals zero, or that is below 33. Exact
// per byte: no sum carries into the next byte, so bytes past a value cannot
// mark those inside it.
inline constexpr std::uint64_t ZeroBytes(std::uint64_t x)
{
    return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}
inline constexpr std::uint64_t BytesBelow33(std::uint64_t x)
{
    return ~(((x & kLowBits) + kOnes * (0x80 - 33)) | x) & kHighBits;
}
// The high bit of each byte of x that makes a value go between double quotes.
inline constexpr std::uint64_t QuoteTriggerBytes(std::uint64_t x)
{
    return BytesBelow33(x) | ZeroBytes(x ^ (kOnes * '"')) | ZeroBytes(x ^ (kOnes * ','));
}

// All bits of the first k bytes of a word loaded from memory (k at most 8).
inline constexpr std::uint64_t FirstBytes(std::size_t k)
{
    if (k >= 8)
        return ~0ull;
    if constexpr (std::endian::native == std::endian::little)
        return (1ull << (8 * k)) - 1;
    else
        return k == 0 ? 0 : ~0ull << (8 * (8 - k));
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

// The padded writers below exploit the padding: every value, however short,
// is copied in whole blocks (8 or 16 bytes) without a loop over its bytes or a
// call, and only the bits of its own bytes decide the quoting. A quoted value
// without inner double quotes (a name with a blank, an address with a comma)
// is copied by blocks once more, one byte further on.

// Portable blocks of 8 bytes.
inline char* WritePaddedCommaValueWords(char* out, std::string_view v)
{
    const char* p = v.data();
    const std::size_t n = v.size();
    std::uint64_t triggers = 0;
    for (std::size_t i = 0;; i += 8) {
        const auto x = LoadWord(p + i);
        StoreWord(out + i, x);
        if (n - i <= 8) {
            triggers |= QuoteTriggerBytes(x) & FirstBytes(n - i);
            break;
        }
        triggers |= QuoteTriggerBytes(x);
    }
    if (triggers == 0)
        return out + n;
    std::uint64_t quotes = 0;
    for (std::size_t i = 0; i < n; i += 8) {
        const auto x = LoadWord(p + i);
        StoreWord(out + 1 + i, x);
        quotes |= ZeroBytes(x ^ (kOnes * '"')) & FirstBytes(n - i);
    }
    if (quotes != 0)
        return WriteQuoted(out, v);
    out[0] = '"';
    out[n + 1] = '"';
    return out + n + 2;
}

#ifdef __SSE2__
// The bits of the 16 bytes of x that make a value go between double quotes.
inline std::uint32_t QuoteTriggerBits(__m128i x)
{
    // Unsigned x <= 32 where min(x, 32) == x.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(32)), x);
    const __m128i quote = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
    const __m128i comma = _mm_cmpeq_epi8(x, _mm_set1_epi8(','));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, comma))));
}

// Bits of the first k of 16 bytes (k at most 16).
inline std::uint32_t FirstBits(std::size_t k)
{
    return (1u << k) - 1;
}

// Blocks of 16 bytes.
inline char* WritePaddedCommaValueSse2(char* out, std::string_view v)
{
    const char* p = v.data();
    const std::size_t n = v.size();
    std::uint32_t triggers = 0;
    for (std::size_t i = 0;; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        if (n - i <= 16) {
            triggers |= QuoteTriggerBits(x) & FirstBits(n - i);
            break;
        }
        triggers |= QuoteTriggerBits(x);
    }
    if (triggers == 0)
        return out + n;
    std::uint32_t quotes = 0;
    for (std::size_t i = 0; i < n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i), x);
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('"'))));
        quotes |= bits & FirstBits(n - i < 16 ? n - i : 16);
    }
    if (quotes != 0)
        return WriteQuoted(out, v);
    out[0] = '"';
    out[n + 1] = '"';
    return out + n + 2;
}
#endif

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
#ifdef __SSE2__
    return comma_text::WritePaddedCommaValueSse2(out, v);
#else
    return comma_text::WritePaddedCommaValueWords(out, v);
#endif
}

} // namespace ov
