// The Fast reading of amounts of the common shapes ("$12,345.67", "123.45",
// "+123", "-12.50": digits, the decimal separator and signs only, so that no
// exponent keeps a "-" and no blank is left): what the currency rule makes of
// them, without a std::string. Used by the record builder only.
#pragma once

#include "checks/ascii.h"
#include "checks/value_checks.h"
#include "extract/byte_masks/byte_masks.h"
#include "extract/records/internal/padded_words.h"
#include "extract/records/internal/reading_policy.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov {

// What an amount read by CommonAmountReader became.
struct AmountReading {
    std::string_view stored; // what the currency rule makes of it
    bool accepted = false;   // as the currency reading would say
    bool quiet = false;      // it can have no warning (see RecordBuilder::CannotWarn)
};

class CommonAmountReader {
public:
    // Never fails.
    explicit CommonAmountReader(const RegionalSettings& regional) : regional_(regional)
    {
        const char separator = regional.decimalSeparator;
        for (std::size_t c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            AmountChar kind = AmountChar::Unusual;
            if (IsAsciiDigit(ch) || ch == separator || ch == '-')
                kind = AmountChar::Kept;
            if (ch == '$' || ch == '+' || ch == ',')
                kind = AmountChar::Removed;
            signedChars_[c] = kind;
            unsignedChars_[c] = ch == '-' ? AmountChar::Removed : kind;
        }
    }

    // Reads `trimmed`, an amount of a field that removes "-" too when
    // `unsignedAmount`, writing what it keeps into `slot` (room for
    // `slotText` bytes and kBlock16 more) when it must; false, reading
    // nothing, for an amount of another shape.
    [[nodiscard]] bool Read(std::string_view trimmed, bool unsignedAmount, const ReadingPolicy& policy, char* slot,
                            std::size_t slotText, AmountReading& out) const
    {
        out.quiet = false;
        // One load gives every test of a short amount in a padded span.
        if (policy.CommonAmountsRead() && policy.Padded() && trimmed.size() <= kBlock16)
            return ReadBlock(trimmed, unsignedAmount, slot, out);
        if (policy.CommonAmountsRead() && trimmed.empty()) {
            out.stored = padded_words::kWordZero; // what the currency rule makes of nothing
            out.accepted = true;
            return true;
        }
        // A plain amount, in which the currency rule finds nothing to remove
        // unless the separator is one of the removed characters, is kept.
        if (policy.PlainAmountsKept() && ReadPlainAmount(trimmed, regional_.decimalSeparator)) {
            out.stored = trimmed;
            out.accepted = true;
            return true;
        }
        if (!policy.CommonAmountsRead() || trimmed.size() > slotText)
            return false;
        return ReadByTable(trimmed, unsignedAmount, slot, out);
    }

private:
    // What a character of an amount becomes.
    enum class AmountChar : unsigned char { Kept, Removed, Unusual };

    // What one 16-byte load tells of an amount of at most 16 bytes: bit i
    // stands for byte i, and only the amount's own bytes are set.
    struct AmountBits {
        unsigned bytes;      // the amount's bytes
        unsigned digits;     // 0 to 9
        unsigned separators; // the decimal separator
        unsigned removed;    // what the rule removes: "$", "+", ",", for an unsigned amount also "-"
        unsigned kept;       // digits, the separator and "-", unless removed
        unsigned minus;      // "-"
        unsigned commas;     // ","
    };

    AmountBits BitsOf16(const char* p, std::size_t size, bool unsignedAmount) const
    {
        using M = NativeMasks;
        const M::Block16 x = M::Load16(p);
        const unsigned minus = M::Equal16(x, '-');
        const unsigned commas = M::Equal16(x, ',');
        AmountBits a{};
        a.bytes = (1u << size) - 1;
        a.digits = M::InRange16(x, '0', '9') & a.bytes;
        a.separators = M::Equal16(x, regional_.decimalSeparator) & a.bytes;
        // Removal wins: a separator that is one of the removed characters goes too.
        const unsigned sign =
            M::Bits16(M::Or(M::EqualLanes16(x, '$'), M::Or(M::EqualLanes16(x, '+'), M::EqualLanes16(x, ','))));
        a.removed = (sign | (unsignedAmount ? minus : 0u)) & a.bytes;
        a.kept = (a.digits | a.separators | minus) & a.bytes & ~a.removed;
        a.minus = minus & a.bytes;
        a.commas = commas & a.bytes;
        return a;
    }

    // The plain amount grammar (1 to 14 digits, perhaps the separator and up
    // to four digits, nothing else) on the kept bytes, taken in order: what
    // the rule leaves is read without loading it again. Returns the number of
    // digits behind the separator, or -1 for an amount of another shape.
    static int PlainAmountDecimals(const AmountBits& a)
    {
        const unsigned digits = a.kept & a.digits;
        const unsigned others = a.kept & ~a.digits;
        const unsigned count = PopCount16(digits);
        if (others == 0)
            return count >= 1 && count <= 14 ? 0 : -1;
        // One other byte, the separator, with 1 to 14 digits before it and up to four behind.
        if ((others & (others - 1)) != 0 || (others & a.separators) == 0)
            return -1;
        const unsigned before = PopCount16(digits & (others - 1));
        return before >= 1 && before <= 14 && count - before <= 4 ? static_cast<int>(count - before) : -1;
    }

    // Copies the bytes of p not marked in `removed` to `slot`, a block per
    // run between removed bytes; returns how many.
    static std::size_t CopyUnremovedOf16(const char* p, std::size_t size, unsigned removed, char* slot)
    {
        using M = NativeMasks;
        std::size_t start = 0;
        std::size_t n = 0;
        for (unsigned r = removed; r != 0; r &= r - 1) {
            const std::size_t at = TrailingZeros(r);
            M::Store16(slot + n, M::Load16(p + start));
            n += at - start;
            start = at + 1;
        }
        M::Store16(slot + n, M::Load16(p + start));
        return n + size - start;
    }

    // An amount of at most 16 bytes with kReadPadding readable bytes behind:
    // it is copied to the slot whatever was removed, so that no branch
    // depends on which of the common shapes it has.
    bool ReadBlock(std::string_view trimmed, bool unsignedAmount, char* slot, AmountReading& out) const
    {
        static_assert(2 * kBlock16 <= kReadPadding, "a copy loads up to two blocks from the amount's start");
        const AmountBits a = BitsOf16(trimmed.data(), trimmed.size(), unsignedAmount);
        if ((a.kept | a.removed) != a.bytes)
            return false;
        const std::size_t n = CopyUnremovedOf16(trimmed.data(), trimmed.size(), a.removed, slot);
        // Nothing left is made "0".
        out.stored = n == 0 ? padded_words::kWordZero : std::string_view(slot, n);
        const int decimals = PlainAmountDecimals(a);
        out.accepted = n == 0 || decimals >= 0 || ReadCurrency(out.stored, regional_).has_value();
        // Digits with at most two decimals hold no exponent and no extra
        // decimal; what was removed warns only when it held a minus, or a ","
        // that is the decimal separator.
        out.quiet = decimals >= 0 && decimals <= 2 && (a.removed & a.minus) == 0
                    && (regional_.decimalSeparator != ',' || a.commas == 0);
        return true;
    }

    // Any amount that fits the slot, a character at a time: every character
    // is copied and only the kept ones advance, without a branch.
    bool ReadByTable(std::string_view trimmed, bool unsignedAmount, char* slot, AmountReading& out) const
    {
        const AmountChar* kinds = unsignedAmount ? unsignedChars_ : signedChars_;
        std::size_t n = 0;
        bool unusual = false;
        for (const char c : trimmed) {
            const AmountChar kind = kinds[static_cast<unsigned char>(c)];
            slot[n] = c;
            n += kind == AmountChar::Kept;
            unusual |= kind == AmountChar::Unusual;
        }
        if (unusual)
            return false;
        if (n == 0) {
            out.stored = padded_words::kWordZero;
            out.accepted = true;
            return true;
        }
        out.stored = std::string_view(slot, n);
        out.accepted = ReadCurrency(out.stored, regional_).has_value();
        return true;
    }

    RegionalSettings regional_;
    // Per character code, for a signed and for an unsigned amount (which also removes "-").
    AmountChar signedChars_[256] = {};
    AmountChar unsignedChars_[256] = {};
};

} // namespace ov
