// The line rules of a data extract, shared by everything that splits one:
// a line ends at CR LF, at a lone LF or at a lone CR (LF followed by CR is
// two line ends); a NUL byte ends the text; a last line without a line end is
// a line, but a line end at the very end adds no empty line.
#pragma once

#include "extract/byte_masks/byte_masks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ov {

// The first NUL, LF or CR in [p, end), or end.
[[nodiscard]] inline const char* FindLineEnd(const char* p, const char* end)
{
    using M = NativeMasks;
    for (; end - p >= 16; p += 16) {
        const M::Block16 v = M::Load16(p);
        const M::Lanes16 ends = M::Or(M::EqualLanes16(v, '\n'), M::Or(M::EqualLanes16(v, '\r'), M::EqualLanes16(v, '\0')));
        if (const std::uint32_t mask = M::Bits16(ends))
            return p + TrailingZeros(mask);
    }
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
        const unsigned at = TrailingZeros(ends_);
        ends_ &= ends_ - 1;
        const char* const lineEnd = block_ + at;
        line = std::string_view(p_, static_cast<std::size_t>(lineEnd - p_));
        p_ = lineEnd + 1 + ((crLf_ >> at) & 1);
        return true;
    }

    // True once every line has been given.
    [[nodiscard]] bool AtEnd() const { return p_ == end_; }
    // The start of the next line (end once every line has been given).
    [[nodiscard]] const char* Position() const { return p_; }

private:
    // Masks the block at next_: its NULs, CRs and LFs.
    void Load()
    {
        block_ = next_;
        const std::size_t n = end_ - block_ < 64 ? static_cast<std::size_t>(end_ - block_) : 64;
        next_ = block_ + n;
        std::uint64_t crs = 0;
        std::uint64_t lfs = 0;
        std::uint64_t nuls = 0;
        if (n == 64) {
            using M = NativeMasks;
            const M::Block64 v = M::Load64(block_);
            crs = M::Equal64(v, '\r');
            lfs = M::Equal64(v, '\n');
            nuls = M::Equal64(v, '\0');
        } else {
            crs = EqualBytes(block_, n, '\r');
            lfs = EqualBytes(block_, n, '\n');
            nuls = EqualBytes(block_, n, '\0');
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

// True for the bytes that make line ends (a NUL ends the text instead).
[[nodiscard]] constexpr bool IsLineEndByte(char c)
{
    return c == '\n' || c == '\r';
}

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

// The number of line ends in [p, end), a stretch without NUL that does not
// end with a CR whose LF may still follow: every LF and every CR counts,
// except an LF right after a CR (CR LF is one line end). Sixty-four bytes
// are counted at a time.
inline std::size_t CountLineEnds(const char* p, const char* end)
{
    std::size_t count = 0;
    bool afterCr = false;
    using M = NativeMasks;
    for (; end - p >= 64; p += 64) {
        const M::Block64 v = M::Load64(p);
        const std::uint64_t lfs = M::Equal64(v, '\n');
        const std::uint64_t crs = M::Equal64(v, '\r');
        const std::uint64_t lfAfterCr = lfs & ((crs << 1) | (afterCr ? 1u : 0u));
        count += PopCount64((lfs | crs) & ~lfAfterCr);
        afterCr = (crs >> 63) != 0;
    }
    for (; p != end; ++p) {
        count += *p == '\r' || (*p == '\n' && !afterCr) ? 1 : 0;
        afterCr = *p == '\r';
    }
    return count;
}

// The end of the whole lines of [from, limit), a stretch without NUL whose
// bytes were read up to `stop` (limit at most stop): just past its last line
// end that is decided, or `from` when there is none. A CR as the last byte
// read may yet be followed by an LF, unless the text ends there (`textEnds`).
[[nodiscard]] inline const char* EndOfDecidedLines(const char* from, const char* limit, const char* stop,
                                                   bool textEnds)
{
    const char* complete = limit;
    while (complete != from && !IsLineEndByte(complete[-1]))
        --complete;
    if (!textEnds && complete == stop && complete != from && LineEndUndecided(complete - 1, stop)) {
        --complete;
        while (complete != from && !IsLineEndByte(complete[-1]))
            --complete;
    }
    return complete;
}

// The first of the whole lines of [from, complete), each followed by its line
// end, that is `size` bytes long, starts with `first` and that `same`
// accepts (given the line's bytes); nullptr when none is.
template <class Same>
[[nodiscard]] const char* FindWholeLine(const char* from, const char* complete, char first, std::size_t size,
                                        Same same)
{
    for (const char* p = from; p != complete; ++p) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(complete - p)));
        if (!p)
            return nullptr;
        const bool startsLine = p == from || IsLineEndByte(p[-1]);
        if (startsLine && static_cast<std::size_t>(complete - p) > size && IsLineEndByte(p[size])
            && same(std::string_view(p, size)))
            return p;
    }
    return nullptr;
}

// The start of the last `lines` lines of [begin, end), a stretch of whole
// lines each followed by its line end (lines at most their number).
inline const char* StartOfLastLines(const char* begin, const char* end, std::size_t lines)
{
    const char* p = end;
    for (; lines > 0; --lines) {
        p -= (p - begin >= 2 && p[-1] == '\n' && p[-2] == '\r') ? 2 : 1;
        while (p != begin && !IsLineEndByte(p[-1]))
            --p;
    }
    return p;
}

} // namespace ov
