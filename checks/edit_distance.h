// Nearness of texts, for suggesting what the user probably meant.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ov {

// The number of single-byte insertions, deletions and substitutions that turn
// a into b, letters a-z and A-Z taken as the same. Never fails.
[[nodiscard]] std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word` by EditDistance (the first on a tie), when
// it is near enough to be a likely slip: at most 2 edits, and fewer edits than
// half of the longer text. Empty when none is. Never fails.
[[nodiscard]] std::string_view NearestText(std::string_view word, std::span<const std::string_view> candidates);

} // namespace ov
