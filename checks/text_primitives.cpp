/*
 * Slices, pads, trims and shortens single-byte texts by 1-based positions and counts, with no
 * shared state; MidPart builds its blank result through RepeatChar.
 */
#include "checks/text_primitives.h"

#include <cstddef>

namespace ov {

std::string RepeatChar(char ch, std::int32_t n)
{
    // Without this guard a negative n would become a huge size_t length.
    if (n <= 0)
        return {};
    return std::string(static_cast<std::size_t>(n), ch);
}

std::string LeftPart(std::string_view s, std::int32_t n)
{
    if (n <= 0)
        return {};
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string RightPart(std::string_view s, std::int32_t n)
{
    if (n <= 0)
        return {};
    const auto count = static_cast<std::size_t>(n);
    // Taking all of s here keeps s.size() - count from underflowing below.
    if (count >= s.size())
        return std::string(s);
    return std::string(s.substr(s.size() - count));
}

std::string MidPart(std::string_view s, std::int32_t p, std::int32_t n)
{
    // A stretch that runs past the end yields blanks, never a clipped piece.
    // 64-bit sums keep p + n - 1 from overflowing.
    const std::int64_t last = static_cast<std::int64_t>(p) + n - 1;
    // Example: s = "abc", p = 2, n = 3 gives last = 4 > 3, so three blanks. A negative n leaves
    // last below the size and returns empty.
    if (static_cast<std::int64_t>(s.size()) < last)
        return RepeatChar(' ', n);
    if (n <= 0)
        return {};
    const std::size_t start = p < 1 ? 0 : static_cast<std::size_t>(p) - 1;
    if (start >= s.size())
        return {};
    return std::string(s.substr(start, static_cast<std::size_t>(n)));
}

std::string ZeroPad(std::int32_t w, std::string_view s)
{
    if (w <= 0)
        return {};
    const auto width = static_cast<std::size_t>(w);
    // Keeps the rightmost w characters: ZeroPad(4, "123456") gives "3456".
    if (s.size() >= width)
        return std::string(s.substr(s.size() - width));
    std::string result(width - s.size(), '0');
    result.append(s);
    return result;
}

std::string_view TrimControls(std::string_view s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && IsControlOrBlank(s[begin]))
        ++begin;
    while (end > begin && IsControlOrBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

std::string CutForDisplay(std::string_view text, std::size_t longest)
{
    if (text.size() <= longest)
        return std::string(text);
    std::size_t cut = longest;
    // text[cut] exists because the size exceeds longest. Bytes 10xxxxxx continue a UTF-8
    // character, so the cut steps back to that character's lead byte.
    for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++k)
        --cut;
    std::string shown(text.substr(0, cut));
    shown += "...";
    return shown;
}

} // namespace ov
