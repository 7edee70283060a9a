/*
 * Converts cell text among UTF-8, UTF-16 and Windows-1252, the extract's code. NextUtf8 and
 * AppendUtf8 are the shared decode and encode steps. kHighControls is the single table for the
 * bytes 0x80 to 0x9F: Windows1252ToUtf8 reads it one way, and Windows1252Byte and
 * Utf8ToWindows1252 read it the other. Utf16Decoder carries bytes between calls and is ended by
 * Finish. CellDecoder carries its verdict on an unmarked file from cell to cell, so earlier cells
 * decide how later ones are read.
 */
#include "sheet/text_encoding.h"

#include <algorithm>
#include <array>

namespace ov {

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where the byte has none.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

// Example: 0xE9 is under 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3 and then 0x80|(0xE9&0x3F) =
// 0xA9.
void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads one character at `at`, advancing it; kReplacement for a malformed one.
char32_t NextUtf8(std::string_view s, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(s[at++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t code = 0;
    char32_t least = 0;
    // The lead byte's high bits give the count of continuation bytes and the least code point that
    // length may carry; a stray continuation byte, or a lead of 0xF8 and above, falls to the else
    // and is malformed.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // A bad continuation byte is not consumed, so the next call starts at it instead of
        // swallowing it.
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 gives 0, under least 0x80), values beyond the Unicode
    // range, and surrogate code points.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    return code;
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char32_t code = byte;
        // Bytes the table leaves at 0 become kReplacement; every other byte is its own code point.
        if (byte >= 0x80 && byte < 0xA0)
            code = kHighControls[byte - 0x80] != 0 ? kHighControls[byte - 0x80] : kReplacement;
        AppendUtf8(code, out);
    }
    return out;
}

std::optional<unsigned char> Windows1252Byte(char32_t code)
{
    // Mirrors Windows1252ToUtf8: these code points are their own byte, and a table entry found at
    // index i is the byte 0x80 + i.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<unsigned char>(code);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == code)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string DescribeCharacter(char32_t code)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    // Hex digits are built from the lowest up and padded to at least four: 0x41 gives "0041",
    // while 0x1F600 gives "1F600".
    for (char32_t rest = code; rest != 0 || digits.size() < 4; rest >>= 4)
        digits.insert(digits.begin(), kHex[rest & 0xF]);
    std::string text = "U+" + digits;
    if (code >= 0x20 && code != kReplacement) {
        text += " (";
        AppendUtf8(code, text);
        text += ')';
    }
    return text;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        // Most cells are ASCII, which is UTF-8 as it is.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        // NextUtf8 also returns kReplacement for a well-formed encoding of that character, so the
        // consumed bytes are compared with that encoding before the text is called malformed.
        if (NextUtf8(bytes, at) == kReplacement && bytes.substr(start, at - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

std::optional<UnmappableCharacter> Utf8ToWindows1252(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // ASCII runs are the same bytes in both codes.
        const std::size_t ascii = at;
        while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80)
            ++at;
        out.append(utf8, ascii, at - ascii);
        if (at == utf8.size())
            break;
        const char32_t code = NextUtf8(utf8, at);
        const auto byte = Windows1252Byte(code);
        // Malformed input reaches here as kReplacement, which has no Windows-1252 byte, so it is
        // reported as an unmappable character.
        if (!byte)
            return UnmappableCharacter{code, DescribeCharacter(code)};
        out += static_cast<char>(*byte);
    }
    return std::nullopt;
}

void Utf16Decoder::Decode(std::string_view bytes, std::string& out)
{
    carry_.append(bytes);
    std::size_t at = 0;
    for (; at + 1 < carry_.size(); at += 2) {
        const auto b0 = static_cast<unsigned char>(carry_[at]);
        const auto b1 = static_cast<unsigned char>(carry_[at + 1]);
        const char32_t unit = bigEndian_ ? (char32_t(b0) << 8 | b1) : (char32_t(b1) << 8 | b0);
        if (highSurrogate_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // Joins the pair: high 0xD83D and low 0xDE00 give 0x10000 + (0x3D<<10) + 0x200 =
                // 0x1F600.
                AppendUtf8(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00), out);
                highSurrogate_ = 0;
                continue;
            }
            // The unpaired high surrogate becomes kReplacement, and the current unit is still read
            // below rather than dropped.
            AppendUtf8(kReplacement, out);
            highSurrogate_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            highSurrogate_ = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            AppendUtf8(kReplacement, out);
        else
            AppendUtf8(unit, out);
    }
    // An odd trailing byte stays in carry_ for the next call or for Finish.
    carry_.erase(0, at);
}

void Utf16Decoder::Finish(std::string& out)
{
    if (highSurrogate_ != 0 || !carry_.empty())
        AppendUtf8(kReplacement, out);
    highSurrogate_ = 0;
    carry_.clear();
}

ByteOrderMark DetectByteOrderMark(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, 3};
    if (head.starts_with("\xFF\xFE"))
        return {TextEncoding::Utf16LittleEndian, 2};
    if (head.starts_with("\xFE\xFF"))
        return {TextEncoding::Utf16BigEndian, 2};
    return {};
}

std::optional<std::string> CellDecoder::Decode(std::string_view bytes, std::string& out)
{
    out.clear();
    // Most cells are ASCII, the same bytes in every code read here.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(bytes);
        return std::nullopt;
    }
    // UTF-16 files reach the cells already turned into UTF-8.
    const bool utf8 = encoding_ != TextEncoding::Utf8OrWindows1252 || settledUtf8_;
    // Not yet bound to UTF-8: a file settled as Windows-1252, or a cell that is not UTF-8, is
    // copied byte for byte. The settling holds even if the byte check below reports a fault.
    if (!utf8 && (settled1252_ || !IsValidUtf8(bytes))) {
        settled1252_ = true;
        out.assign(bytes);
        for (const char c : out)
            if (const auto b = static_cast<unsigned char>(c); b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] == 0)
                return "the byte " + DescribeCharacter(b).substr(4, 2) + " is no character of Windows-1252";
        return std::nullopt;
    }
    if (!IsValidUtf8(bytes))
        return std::string("the text is not UTF-8, as the cells before it are");
    // The ASCII case returned early, so this valid cell holds a byte of 0x80 or more and settles
    // an unmarked file as UTF-8.
    if (encoding_ == TextEncoding::Utf8OrWindows1252 && !settledUtf8_)
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80)
                settledUtf8_ = true;
    if (const auto bad = Utf8ToWindows1252(bytes, out))
        return "the character " + bad->name + " has no place in Windows-1252, the code of the extract";
    return std::nullopt;
}

} // namespace ov
