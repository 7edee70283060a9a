// The line rules of a data extract, shared by everything that splits one:
// a line ends at CR LF, at a lone LF or at a lone CR (LF followed by CR is
// two line ends); a NUL byte ends the text; a last line without a line end is
// a line, but a line end at the very end adds no empty line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ov {

// The first NUL, LF or CR in [p, end), or end.
inline const char* FindLineEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, nul));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c <= '\r' && (c == '\n' || c == '\r' || c == '\0'))
            return p;
    }
    return end;
}

// The lines of a stretch [begin, end), one after another, by the line rules.
// The stretch is cut into 64-byte blocks, and each block into two masks with
// a bit per byte: where a line end starts (a NUL, a CR, or an LF that does
// not follow a CR) and where a CR is followed by an LF. The next line then
// costs a count of trailing zeros and a bit test instead of a search, and a
// block one vector compare per 16 bytes. No byte outside the stretch is read.
class LineCursor {
public:
    LineCursor(const char* begin, const char* end) : p_(begin), end_(end), next_(begin) {}

    // The next line, without its line end; false once the stretch is used up.
    bool Next(std::string_view& line)
    {
        if (p_ == end_)
            return false;
        while (ends_ == 0) {
            if (next_ == end_) {
                // The stretch ends inside a line that has no line end.
                line = std::string_view(p_, static_cast<std::size_t>(end_ - p_));
                p_ = end_;
                return true;
            }
            Load();
        }
        const unsigned at = LowestBit(ends_);
        ends_ &= ends_ - 1;
        const char* const lineEnd = block_ + at;
        line = std::string_view(p_, static_cast<std::size_t>(lineEnd - p_));
        p_ = lineEnd + 1 + ((crLf_ >> at) & 1);
        return true;
    }

    // True once every line has been given.
    bool AtEnd() const { return p_ == end_; }
    // The start of the next line (end once every line has been given).
    const char* Position() const { return p_; }

private:
    static unsigned LowestBit(std::uint64_t x)
    {
#if defined(__GNUC__) || defined(__clang__)
        return static_cast<unsigned>(__builtin_ctzll(x));
#else
        unsigned n = 0;
        while ((x & 1) == 0) {
            x >>= 1;
            ++n;
        }
        return n;
#endif
    }

    // Masks the block at next_: its NULs, CRs and LFs.
    void Load()
    {
        block_ = next_;
        const std::size_t n = end_ - block_ < 64 ? static_cast<std::size_t>(end_ - block_) : 64;
        next_ = block_ + n;
        std::uint64_t crs = 0, lfs = 0, nuls = 0;
#ifdef __SSE2__
        if (n == 64) {
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i nul = _mm_setzero_si128();
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + 16 * i));
                const auto mask = [&v](__m128i c) {
                    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))));
                };
                crs |= mask(cr) << (16 * i);
                lfs |= mask(lf) << (16 * i);
                nuls |= mask(nul) << (16 * i);
            }
        } else
#endif
        {
            for (std::size_t i = 0; i < n; ++i) {
                const char c = block_[i];
                crs |= std::uint64_t(c == '\r') << i;
                lfs |= std::uint64_t(c == '\n') << i;
                nuls |= std::uint64_t(c == '\0') << i;
            }
        }
        // An LF right behind a CR, in this block or at the end of the one
        // before, belongs to the CR's line end.
        const std::uint64_t lfAfterCr = lfs & ((crs << 1) | (crBefore_ ? 1u : 0u));
        ends_ = nuls | crs | (lfs & ~lfAfterCr);
        crLf_ = crs & (lfs >> 1);
        // A CR at the block's last byte: its LF, if any, opens the next block.
        const bool crLast = n == 64 && (crs >> 63) != 0;
        if (crLast && next_ != end_ && *next_ == '\n')
            crLf_ |= std::uint64_t(1) << 63;
        crBefore_ = crLast;
    }

    const char* p_;         // start of the next line
    const char* const end_;
    const char* next_;      // the block after the current one
    const char* block_ = nullptr;
    std::uint64_t ends_ = 0; // line ends of the block not yet given
    std::uint64_t crLf_ = 0; // CRs of the block followed by an LF
    bool crBefore_ = false;  // the block before ended with a CR
};

// True when the CR or LF at `p` is a CR whose line end may go on with an LF
// that is not yet in [p, end).
inline bool LineEndUndecided(const char* p, const char* end)
{
    return *p == '\r' && p + 1 == end;
}

// The length of the line end at `p`, a CR or LF before `end`: 2 for CR LF,
// otherwise 1.
inline std::size_t LineEndLength(const char* p, const char* end)
{
    return *p == '\r' && p + 1 != end && p[1] == '\n' ? 2 : 1;
}

// The number of bits set in a 64-bit mask (without relying on a processor
// instruction the build does not assume).
inline unsigned CountBits64(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

#ifdef __SSE2__
// One bit per byte of the 64 bytes at `p`: set where the byte equals `c`.
inline std::uint64_t ByteMask64(const char* p, __m128i c)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
                << (16 * i);
    }
    return mask;
}
#endif

// The number of line ends in [p, end), a stretch without NUL that does not
// end with a CR whose LF may still follow: every LF and every CR counts,
// except an LF right after a CR (CR LF is one line end). Sixty-four bytes
// are counted at a time.
inline std::size_t CountLineEnds(const char* p, const char* end)
{
    std::size_t count = 0;
    bool afterCr = false;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 64; p += 64) {
        const std::uint64_t lfs = ByteMask64(p, lf);
        const std::uint64_t crs = ByteMask64(p, cr);
        const std::uint64_t lfAfterCr = lfs & ((crs << 1) | (afterCr ? 1u : 0u));
        count += CountBits64((lfs | crs) & ~lfAfterCr);
        afterCr = (crs >> 63) != 0;
    }
#endif
    for (; p != end; ++p) {
        if (*p == '\r')
            ++count;
        else if (*p == '\n' && !afterCr)
            ++count;
        afterCr = *p == '\r';
    }
    return count;
}

// The start of the last `lines` lines of [begin, end), a stretch of whole
// lines each followed by its line end (lines at most their number).
inline const char* StartOfLastLines(const char* begin, const char* end, std::size_t lines)
{
    const char* p = end;
    for (; lines > 0; --lines) {
        p -= (p - begin >= 2 && p[-1] == '\n' && p[-2] == '\r') ? 2 : 1;
        while (p != begin && p[-1] != '\n' && p[-1] != '\r')
            --p;
    }
    return p;
}

} // namespace ov
