// Texts quoted from an extract, made safe to print on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// The length of the well-formed UTF-8 sequence that starts at text[at]: 1
// for an ASCII byte, 2 to 4 for a multi-byte sequence, 0 when the bytes there
// are no such sequence (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short). `at` must be
// inside `text`.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// `text` as it may stand between double quotes on a terminal: no byte of it
// can move the cursor, change colours or hide what follows. Backslash and
// double quote become \\ and \"; tab, CR and LF become \t, \r and \n; the
// other control characters (codes 0-31 and 127, and the C1 controls 128-159
// whether written as UTF-8 or as single bytes) become \xNN for a byte and
// \u00NN for a UTF-8 character. Every other byte is kept. Never fails.
std::string EscapeForTerminal(std::string_view text);

// The same for a whole line that quotes values: only the control characters
// are escaped; backslashes and double quotes are kept. Never fails.
std::string EscapeControlCharacters(std::string_view text);

// `lines` joined by "\n" (none after the last) as they are printed where
// they may reach a terminal: when `terminal`, each line's control characters
// escaped as EscapeControlCharacters does (a line break inside a line too);
// otherwise the bytes as they are, for a file or a program that reads them.
// Never fails.
std::string TerminalLines(const std::vector<std::string>& lines, bool terminal);

} // namespace ov
