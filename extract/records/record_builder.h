// Assembling one import record: the defaults of every field, each supplied
// value tested and normalised by its field's type code, and the comma text.
#pragma once

#include "checks/ascii.h"
#include "checks/text_primitives.h"
#include "checks/value_checks.h"
#include "extract/byte_masks/byte_masks.h"
#include "extract/records/byte_buffer.h"
#include "extract/records/internal/amount_reading.h"
#include "extract/records/internal/reading_policy.h"
#include "extract/records/value_reading.h"
#include "schema/schema.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

class RecordBuilder {
public:
    // `fields` are the form's descriptors, `keyFlags` one flag per field ("1"
    // = supplied). Both must outlive the builder. Throws std::bad_alloc only.
    RecordBuilder(const std::vector<std::string>& fields, std::string_view keyFlags,
                  const RegionalSettings& regional, int currentYear, Reading reading = Reading::Fast);

    // Promises that the value lines handed to StoreValue from now on lie in
    // `span` (and so have its padding behind); the Fast reading then copies
    // values into the comma text in whole blocks. Without it values are read
    // byte by byte. Never fails.
    void SetReadableSpan(PaddedSpan span) { policy_.PromiseSpan(span); }

    // Number of supplied fields (the fields per record).
    std::size_t SuppliedCount() const { return supplied_.size(); }
    // Position (from 0) of the j-th supplied field (j from 0).
    std::size_t SuppliedPosition(std::size_t j) const { return supplied_[j].position; }

    // Starts a record: every field holds its type's default; finds the TIN
    // type field.
    void PrepareRecord();
    // Tests the value line of the j-th supplied field (j from 0), trimmed, by
    // its type code and stores the result; for a TIN also its TIN type.
    // Returns false, storing nothing further, when the rule rejects it. A value
    // that needs no rewriting is not copied: `valueLine` must stay valid until
    // the record's values or import line have been taken.
    [[nodiscard]] bool StoreValue(std::size_t j, std::string_view valueLine)
    {
        assert(!policy_.Padded() || policy_.Span().Holds(valueLine));
        // Most values are kept as supplied: stored here, without a call.
        const Field& field = supplied_[j];
        if (field.keptAsSupplied) {
            values_[field.position] = Trimmed(valueLine);
            return true;
        }
        // Amounts are the next most common.
        if (field.commonAmount) {
            bool accepted = false;
            if (StoreCommonAmount(field, Trimmed(valueLine), accepted))
                return accepted;
        }
        return StoreOtherValue(field, valueLine);
    }
    // What the last StoreValue of the j-th supplied field stored: the value
    // for the import file, or what its rule made of a rejected one; valid
    // until the next PrepareRecord or StoreValue.
    std::string_view StoredValue(std::size_t j) const { return values_[supplied_[j].position]; }
    // True when the value the last StoreValue of the j-th supplied field
    // stored can have no warning: an amount the Fast reading took as digits
    // with at most two decimals, from which no minus and no "," that is the
    // decimal separator was removed. False says nothing.
    bool CannotWarn(std::size_t j) const { return quiet_[supplied_[j].position] != 0; }
    // The label, type code and message fragment of the j-th supplied field.
    std::string_view Label(std::size_t j) const { return supplied_[j].label; }
    char TypeCode(std::size_t j) const { return supplied_[j].code; }
    std::string_view Fragment(std::size_t j) const;

    // The record's values, one per field of the form; valid until the next call.
    const std::vector<std::string>& RecordValues() const;
    // Position of the form's TIN type field, or -1.
    std::int32_t TinTypeIndex() const { return tinTypeIndex_; }
    // The comma text of the record; valid until the next call.
    std::string_view ImportLine();
    // Appends the comma text of the record and CR LF to `out`. Throws
    // std::bad_alloc only.
    void AppendImportLine(ByteBuffer& out) const;

    // The value line without leading and trailing characters of codes 0 to
    // 32; most lines have none, and are taken as they are without a call.
    static std::string_view Trimmed(std::string_view line)
    {
        if (line.empty() || (!IsControlOrBlank(line.front()) && !IsControlOrBlank(line.back())))
            return line;
        return TrimControls(line);
    }

private:
    struct Field {
        std::size_t position;
        char code;
        std::string_view label;
        const TypeCodeInfo* info; // nullptr for a code without a rule
        bool keptAsSupplied;      // stored trimmed and unchanged (Fast only)
        bool commonAmount;        // "C" or "c", tried by StoreCommonAmount first (Fast only)
    };

    // StoreValue for a field whose value is not simply kept.
    [[nodiscard]] bool StoreOtherValue(const Field& field, std::string_view valueLine);
    // The Fast reading of an amount of the common shapes: stores what the
    // currency rule makes of `trimmed` and sets `accepted` as the currency
    // reading would; false, storing nothing, for any other value.
    [[nodiscard]] bool StoreCommonAmount(const Field& field, std::string_view trimmed, bool& accepted);
    // The Fast reading of an amount that the currency rule leaves as it is
    // (nothing to remove, not blank): stored where it lies, however long,
    // with `accepted` set; false, storing nothing, for any other value.
    [[nodiscard]] bool StoreUnchangedAmount(const Field& field, std::string_view trimmed, bool& accepted);
    // Stores what the field's rule makes of a copy of `trimmed`; returns
    // whether the rule accepts it.
    [[nodiscard]] bool StoreRewrittenValue(const Field& field, std::string_view trimmed);
    // Applies the field's rule to `v`, the trimmed value; false when it rejects it.
    [[nodiscard]] bool Rewrite(const Field& field, std::string& v);
    // The field's slot: room for kSlotText bytes and the comma text's padding.
    char* Slot(std::size_t position) { return slots_.get() + position * kSlotSize; }

    // Sets up defaults_, reset_ and tinTypeIndex_ for the form's fields.
    void SetUpDefaults(const std::vector<std::string>& fields);

    static constexpr std::size_t kSlotText = 32;
    static constexpr std::size_t kSlotSize = kSlotText + 32;

    RegionalSettings regional_;
    int currentYear_;
    ReadingPolicy policy_;
    CommonAmountReader amounts_;
    std::vector<Field> supplied_;
    // Fields that PrepareRecord must reset: the rest are supplied and always
    // overwritten by StoreValue before the record is used.
    std::vector<std::size_t> reset_;
    // The defaults, one after another and padded, and views of them.
    std::string defaultTexts_;
    std::vector<std::string_view> defaults_;
    // The record's values: a default, a value line as supplied (trimmed), a
    // word the rules write, or the field's rewritten value in its slot or in
    // rewritten_ (followed by padding).
    std::vector<std::string_view> values_;
    std::vector<std::string> rewritten_;
    std::unique_ptr<char[]> slots_;
    // Per field: CannotWarn of its last value.
    std::vector<char> quiet_;
    mutable std::vector<std::string> copies_; // for RecordValues
    std::int32_t tinTypeIndex_ = -1;
    std::string tinType_;
    std::string line_;
};

} // namespace ov
