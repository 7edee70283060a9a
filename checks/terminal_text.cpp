/*
 * Checks UTF-8 sequences and rewrites text so that no control byte reaches a terminal raw. Escape
 * walks the text once: ASCII bytes are kept or escaped in place, and each non-ASCII position goes
 * to AppendNonAscii, which uses Utf8SequenceLength to tell a well-formed character from a lone
 * byte. The two public escapers differ only in whether backslash and double quote are escaped, and
 * TerminalLines applies the lighter one per line.
 */
#include "checks/terminal_text.h"

#include <cstdint>

namespace ov {

namespace {

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

void AppendHex(std::string& out, std::string_view prefix, unsigned value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return 1;
    std::size_t length;
    std::uint32_t cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; lead bytes
    // above 0xF4 would give code points past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut short at the end of text
    // returns 0 instead of reading past it.
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto d = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuation(d))
            return 0;
        cp = (cp << 6) | (d & 0x3Fu);
    }
    // Rejects overlong three- and four-byte forms, values past U+10FFFF and surrogates. For
    // example, E0 80 80 decodes to 0, below 0x800, so it yields 0.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

namespace {

// Appends the byte or UTF-8 character at text[i], which is not ASCII, with
// a C1 control escaped; returns its length.
std::size_t AppendNonAscii(std::string& out, std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (const std::size_t length = Utf8SequenceLength(text, i); length != 0) {
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && second <= 0x9F)
            AppendHex(out, "\\u00", second);
        else
            out.append(text.substr(i, length));
        return length;
    }
    // A byte that starts no valid sequence and lies in 0x80 to 0x9F is a C1 control as a single
    // byte and becomes \xNN; bytes from 0xA0 up are kept as they are.
    if (c <= 0x9F)
        AppendHex(out, "\\x", c);
    else
        out += static_cast<char>(c);
    return 1;
}

std::string Escape(std::string_view text, bool quotes)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i += AppendNonAscii(out, text, i);
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            if (quotes && (c == '\\' || c == '"'))
                out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t' || c == '\r' || c == '\n') {
            // Only tab, CR and LF get named escapes; the other bytes below 0x20 and 0x7F become
            // \xNN with lowercase digits, for example ESC (0x1B) becomes \x1b.
            out += c == '\t' ? "\\t" : c == '\r' ? "\\r" : "\\n";
        } else {
            AppendHex(out, "\\x", c);
        }
        ++i;
    }
    return out;
}

} // namespace

std::string EscapeForTerminal(std::string_view text)
{
    return Escape(text, true);
}

std::string EscapeControlCharacters(std::string_view text)
{
    return Escape(text, false);
}

std::string TerminalLines(const std::vector<std::string>& lines, bool terminal)
{
    std::string out;
    for (const std::string& line : lines) {
        // Comparing addresses rather than texts puts a line break before every line but the first,
        // even when lines repeat the same text.
        if (&line != &lines.front())
            out += '\n';
        out += terminal ? EscapeControlCharacters(line) : line;
    }
    return out;
}

} // namespace ov
