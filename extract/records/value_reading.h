// How values are read: the fast paths, or the plainest reading of each rule
// that the fast paths must match byte for byte.
#pragma once

namespace ov {

// Fast takes shortcuts for the common shapes of values (kept without a copy,
// amounts and indicators read without a std::string, the comma text copied
// in blocks, values whose shape rules out a warning not looked at again);
// Plain applies each field's rule to a copy of every value, looks for
// warnings on every value and writes the comma text without reading past a
// value.
enum class Reading { Fast, Plain };

} // namespace ov
