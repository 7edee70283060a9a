/*
 * Case-insensitive edit distance between two texts, and the choice of the candidate close enough
 * to be a likely slip. EditDistance keeps one row of the dynamic-programming table and rolls it
 * forward per byte of a. NearestText scores every candidate with it and keeps the best that passes
 * both limits.
 */
#include "checks/edit_distance.h"

#include <algorithm>
#include <vector>

namespace ov {

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // One row of the distance table at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j-1, which row[j-1] loses once it is
        // overwritten in this pass; row[0] becomes i, the cost of deleting i bytes.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitution = diagonal + (LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string_view NearestText(std::string_view word, std::span<const std::string_view> candidates)
{
    std::string_view nearest;
    // Starting at 3 lets only distances 0 to 2 win, and the strict < keeps the first candidate on
    // a tie. For example, "Wage" against "Wages" has distance 1 and 1*2 < 5, so it is taken; "ab"
    // against "xy" has distance 2 and 4 < 2 fails.
    std::size_t best = 3;
    for (const std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < best && distance * 2 < std::max(word.size(), candidate.size())) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

} // namespace ov
