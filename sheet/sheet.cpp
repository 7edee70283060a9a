/*
 * Converts between column letters and zero-based indexes.
 */
#include "sheet/sheet.h"

namespace ov {

std::string ColumnLetters(std::size_t index)
{
    std::string letters;
    // Bijective base 26: index 27 gives n = 28, then 'B' and n = 1, then 'A', so "AB".
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

long ColumnIndex(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return -1;
    long n = 0;
    for (const char c : letters) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            return -1;
        // "AB" gives 1 × 26 + 2 = 28, minus one is 27.
        n = n * 26 + (upper - 'A' + 1);
    }
    return n - 1;
}

} // namespace ov
