// Texts of a sheet turned into Windows-1252, the single-byte code of the
// extract.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

// A character that Windows-1252 has not; `name` describes it as "U+0141 (Ł)".
struct UnmappableCharacter {
    char32_t code = 0;
    std::string name;
};

// The Windows-1252 byte of a Unicode character, or nullopt when it has none.
[[nodiscard]] std::optional<unsigned char> Windows1252Byte(char32_t code);

// "U+0141" followed by the character itself in UTF-8 in brackets. Never fails.
[[nodiscard]] std::string DescribeCharacter(char32_t code);

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates).
[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// Turns well-formed UTF-8 into Windows-1252. Returns the first character it
// has not; `out` then holds the bytes before it. Malformed UTF-8 is reported
// as the character U+FFFD.
[[nodiscard]] std::optional<UnmappableCharacter> Utf8ToWindows1252(std::string_view utf8, std::string& out);

// Turns Windows-1252 into UTF-8; a byte Windows-1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) becomes U+FFFD. Never fails.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view bytes);

// Appends the UTF-8 of UTF-16 code units to `out`, keeping an incomplete
// unit or a lone high surrogate in `carry` for the next call. A lone low
// surrogate or an unpaired high one becomes U+FFFD. Never fails.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
    void Decode(std::string_view bytes, std::string& out);
    // Flushes what is left; an odd byte or a lone surrogate becomes U+FFFD.
    void Finish(std::string& out);

private:
    bool bigEndian_;
    std::string carry_;
    char32_t highSurrogate_ = 0;
};

// How the cells of a CSV file are encoded.
enum class TextEncoding {
    Utf8OrWindows1252, // no byte-order mark: UTF-8 while every cell is UTF-8, else Windows-1252
    Utf8,              // a UTF-8 byte-order mark
    Utf16LittleEndian,
    Utf16BigEndian,
};

// The encoding a byte-order mark at the start of `head` names, and its length.
struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::Utf8OrWindows1252;
    std::size_t length = 0;
};
[[nodiscard]] ByteOrderMark DetectByteOrderMark(std::string_view head);

// Turns the cells of a file without byte-order mark into Windows-1252: a
// cell that is not UTF-8 settles the file as Windows-1252, and a cell with a
// character beyond ASCII that is UTF-8 settles it as UTF-8, after which a
// cell that is not UTF-8 is a fault.
class CellDecoder {
public:
    explicit CellDecoder(TextEncoding encoding) : encoding_(encoding) {}
    // Decodes one cell into `out`; on a fault returns its reason.
    [[nodiscard]] std::optional<std::string> Decode(std::string_view bytes, std::string& out);

private:
    TextEncoding encoding_;
    bool settledUtf8_ = false;
    bool settled1252_ = false;
};

} // namespace ov
