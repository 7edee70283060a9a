/*
 * Picks the delimiter of a sheet template, either from the decimal separator in use or from a word
 * that names it, and builds the template's CSV header row with that delimiter.
 */
#include "template_document/sheet_template.h"

#include <string_view>

namespace ov {

char SheetTemplateDelimiter(char decimalSeparator)
{
    return decimalSeparator == ',' ? ';' : ',';
}

std::optional<char> DelimiterFromWord(std::string_view word)
{
    if (word == "tab" || word == "\\t" || word == "\t")
        return '\t';
    if (word.size() == 1 && std::string_view(",;|").find(word[0]) != std::string_view::npos)
        return word[0];
    return std::nullopt;
}

std::string MakeSheetTemplate(const std::vector<std::string>& labels, char delimiter)
{
    std::string row;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i != 0)
            row += delimiter;
        const std::string& label = labels[i];
        // The set searched for holds four chars: the delimiter, a quote, CR and LF. With ',', the
        // labels Name and A"B give: Name,"A""B" followed by CR LF.
        const bool quoted = label.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos;
        if (!quoted) {
            row += label;
            continue;
        }
        row += '"';
        for (const char c : label) {
            if (c == '"')
                row += '"';
            row += c;
        }
        row += '"';
    }
    return row + "\r\n";
}

} // namespace ov
