#include "extract/records/record_builder.h"

#include "checks/ascii.h"
#include "extract/records/internal/comma_text.h"
#include "extract/records/internal/padded_words.h"
#include "extract/reading/extract_format.h"
#include "extract/records/import_file.h"

#include <algorithm>

namespace ov {

namespace {

using namespace padded_words;

bool IsNineDigitsOrEmpty(const std::string& value)
{
    return value.empty() || (value.size() == 9 && IsAllDigits(value));
}

// The padded word for a TIN type NormalizeTin sets ("N/A", "EIN", "SSN").
std::string_view TinTypeWord(std::string_view type)
{
    if (type == kWordEIN)
        return kWordEIN;
    if (type == kWordSSN)
        return kWordSSN;
    return kWordNA;
}

// What NormalizeIndicator makes of the words it knows, "X" or empty: both
// accepted; nothing for any other value.
const std::string_view* IndicatorWord(std::string_view v)
{
    if (v.empty())
        return &kWordEmpty;
    const std::optional<bool> ticked = ReadIndicatorWord(v);
    if (!ticked)
        return nullptr;
    return *ticked ? &kWordX : &kWordEmpty;
}

// The Fast reading's shortcut for the common values of a field: stores them
// as the field's rule would, without a std::string (kept as they are, a word,
// or written into `slot`), and sets `accepted`. False, storing nothing, for
// the other values.
bool StoreFastValue(FastReading reading, std::string_view trimmed, char* slot, std::string_view& stored,
                    bool& accepted)
{
    switch (reading) {
    case FastReading::WithoutLowerCase:
        if (std::none_of(trimmed.begin(), trimmed.end(), IsAsciiLower)) {
            stored = trimmed;
            accepted = true;
            return true;
        }
        break;
    case FastReading::IndicatorWord:
        if (const std::string_view* word = IndicatorWord(trimmed)) {
            stored = *word;
            accepted = true;
            return true;
        }
        break;
    case FastReading::SsnDigits:
        if (trimmed.empty() || trimmed.size() == 9) {
            stored = trimmed;
            accepted = IsAllDigits(trimmed);
            return true;
        }
        if (trimmed.size() == 11 && !IsAsciiDigit(trimmed[3]) && !IsAsciiDigit(trimmed[6])) {
            std::copy_n(trimmed.data(), 3, slot);
            std::copy_n(trimmed.data() + 4, 2, slot + 3);
            std::copy_n(trimmed.data() + 7, 4, slot + 5);
            stored = std::string_view(slot, 9);
            accepted = IsAllDigits(stored);
            return true;
        }
        break;
    case FastReading::DeliveryPointDigits:
        // Two digits are their own zero-padded form.
        if (trimmed.empty() || (trimmed.size() == 2 && IsAllDigits(trimmed))) {
            stored = trimmed;
            accepted = true;
            return true;
        }
        if (trimmed.size() == 1 && IsAsciiDigit(trimmed[0])) {
            slot[0] = '0';
            slot[1] = trimmed[0];
            stored = std::string_view(slot, 2);
            accepted = true;
            return true;
        }
        break;
    case FastReading::None:
    case FastReading::AsSupplied:
    case FastReading::CommonAmount:
        break;
    }
    return false;
}

} // namespace

RecordBuilder::RecordBuilder(const std::vector<std::string>& fields, std::string_view keyFlags,
                             const RegionalSettings& regional, int currentYear, Reading reading)
    : regional_(regional), currentYear_(currentYear), policy_(reading, regional.decimalSeparator),
      amounts_(regional), values_(fields.size()), rewritten_(fields.size()),
      slots_(new char[fields.size() * kSlotSize + 1]()), quiet_(fields.size(), 0)
{
    static_assert(kSlotSize - kSlotText >= kCommaValuePadding);
    static_assert(kSlotText >= kBlock16, "a short amount is copied to its slot in one block");
    const bool fast = policy_.Fast();
    // A flag other than "1" means the field is not supplied.
    for (std::size_t i = 0; i < keyFlags.size() && i < fields.size(); ++i) {
        if (keyFlags[i] != kSuppliedFlag)
            continue;
        const FieldDescriptor d = SplitDescriptor(fields[i]);
        const TypeCodeInfo* info = FindTypeCode(d.typeCode);
        const bool kept = fast && info && info->fastReading == FastReading::AsSupplied;
        const bool amount = fast && info && info->fastReading == FastReading::CommonAmount;
        supplied_.push_back({i, d.typeCode, d.label, info, kept, amount});
    }
    SetUpDefaults(fields);
}

void RecordBuilder::SetUpDefaults(const std::vector<std::string>& fields)
{
    std::vector<bool> overwritten(fields.size(), false);
    for (const Field& f : supplied_)
        overwritten[f.position] = f.info != nullptr;
    std::vector<std::size_t> defaultStarts;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const char code = fields[i].empty() ? '\0' : fields[i][0];
        defaultStarts.push_back(defaultTexts_.size());
        defaultTexts_ += TypeDefault(code);
        if (const TypeCodeInfo* info = FindTypeCode(code); info && info->rule == TypeRule::TinType)
            tinTypeIndex_ = static_cast<std::int32_t>(i);
        if (!overwritten[i])
            reset_.push_back(i);
    }
    defaultTexts_.append(kCommaValuePadding, '\0');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t end =
            i + 1 < fields.size() ? defaultStarts[i + 1] : defaultTexts_.size() - kCommaValuePadding;
        defaults_.emplace_back(defaultTexts_.data() + defaultStarts[i], end - defaultStarts[i]);
    }
}

std::string_view RecordBuilder::Fragment(std::size_t j) const
{
    const TypeCodeInfo* info = supplied_[j].info;
    return info ? info->errorFragment : std::string_view();
}

void RecordBuilder::PrepareRecord()
{
    // Every field starts at its default; the TIN type field's position was
    // found once, as it is the same for every record of the form.
    for (const std::size_t i : reset_)
        values_[i] = defaults_[i];
}

const std::vector<std::string>& RecordBuilder::RecordValues() const
{
    copies_.assign(values_.begin(), values_.end());
    return copies_;
}

bool RecordBuilder::StoreCommonAmount(const Field& field, std::string_view trimmed, bool& accepted)
{
    const bool unsignedAmount = field.info->rule == TypeRule::NonNegativeCurrency;
    AmountReading amount;
    const bool read = amounts_.Read(trimmed, unsignedAmount, policy_, Slot(field.position), kSlotText, amount);
    quiet_[field.position] = amount.quiet ? 1 : 0;
    if (!read)
        return false;
    values_[field.position] = amount.stored;
    accepted = amount.accepted;
    return true;
}

bool RecordBuilder::StoreOtherValue(const Field& field, std::string_view valueLine)
{
    if (!field.info)
        return true; // a code without a rule keeps its default
    if (!policy_.Fast())
        return StoreRewrittenValue(field, TrimControls(valueLine));
    const std::string_view trimmed = Trimmed(valueLine);
    bool accepted = false;
    if (StoreFastValue(field.info->fastReading, trimmed, Slot(field.position), values_[field.position], accepted))
        return accepted;
    if (field.commonAmount && StoreUnchangedAmount(field, trimmed, accepted))
        return accepted;
    return StoreRewrittenValue(field, trimmed);
}

bool RecordBuilder::StoreUnchangedAmount(const Field& field, std::string_view trimmed, bool& accepted)
{
    const std::string_view removed = field.info->rule == TypeRule::NonNegativeCurrency ? "$+,-" : "$+,";
    if (trimmed.empty() || trimmed.find_first_of(removed) != std::string_view::npos)
        return false;
    // No copy: a value of any length costs nothing beyond the line it is in.
    values_[field.position] = trimmed;
    accepted = ReadCurrency(trimmed, regional_).has_value();
    return true;
}

bool RecordBuilder::StoreRewrittenValue(const Field& field, std::string_view trimmed)
{
    // The rewritten value is followed by padding for the comma text. Room for
    // both is made first, so that a huge value is copied once, not again
    // when the padding outgrows the copy.
    std::string& v = rewritten_[field.position];
    v.reserve(trimmed.size() + kCommaValuePadding);
    v.assign(trimmed);
    const bool accepted = Rewrite(field, v);
    const std::size_t n = v.size();
    v.append(kCommaValuePadding, '\0');
    values_[field.position] = std::string_view(v.data(), n);
    return accepted;
}

bool RecordBuilder::Rewrite(const Field& field, std::string& v)
{
    switch (field.info->rule) {
    case TypeRule::Keep:
    case TypeRule::EventCode:
        return true;
    case TypeRule::UpperCase:
        UpperCaseAsciiInPlace(v);
        return true;
    case TypeRule::TinType:
        NormalizeTinType(v);
        return true;
    case TypeRule::Indicator:
        NormalizeIndicator(v);
        return v.empty() || v == "X";
    case TypeRule::Currency:
    case TypeRule::NonNegativeCurrency:
        NormalizeCurrency(v, field.code);
        return ReadCurrency(v, regional_).has_value();
    case TypeRule::WholeNumber:
        NormalizeWholeNumber(v, regional_);
        return ReadInteger(v).has_value();
    case TypeRule::Float:
        NormalizeFloat(v);
        return ReadDecimal(v, regional_).has_value();
    case TypeRule::Ssn:
        NormalizeSsn(v);
        return IsNineDigitsOrEmpty(v);
    case TypeRule::Tin:
        NormalizeTin(v, tinType_);
        if (!IsNineDigitsOrEmpty(v))
            return false;
        if (!tinType_.empty() && tinTypeIndex_ != -1)
            values_[static_cast<std::size_t>(tinTypeIndex_)] = TinTypeWord(tinType_);
        return true;
    case TypeRule::RequiredYear:
        NormalizeYear(v);
        return !v.empty();
    case TypeRule::OptionalYear:
        NormalizeYear(v);
        return true;
    case TypeRule::RequiredDate:
        NormalizeDate(v, regional_, currentYear_);
        return !v.empty();
    case TypeRule::OptionalDate:
        NormalizeDate(v, regional_, currentYear_);
        return true;
    case TypeRule::DeliveryPoint: {
        if (v.empty())
            return true;
        const auto n = ReadInteger(v);
        if (!n || *n < 0 || *n > 99)
            return false;
        v = ZeroPad(2, std::to_string(*n));
        return true;
    }
    case TypeRule::WagerCode:
        return v.size() == 1 && v[0] >= '1' && v[0] <= '9';
    }
    return true;
}

std::string_view RecordBuilder::ImportLine()
{
    line_.clear();
    AppendCommaText(line_, values_);
    return line_;
}

void RecordBuilder::AppendImportLine(ByteBuffer& out) const
{
    if (!policy_.Padded()) {
        char* end = WriteCommaText(out.Reserve(CommaTextBound(values_) + 2), values_);
        *end++ = '\r';
        *end++ = '\n';
        out.Commit(end);
        return;
    }
    // The room is checked value by value rather than summed over the record
    // first; a grown buffer keeps what was written but not yet committed.
    constexpr std::size_t kLineRoom = 4096;
    std::size_t room = kLineRoom;
    char* base = out.Reserve(room);
    char* o = base;
    // Held in locals: the stores through `o` could otherwise alias them.
    const std::string_view* const values = values_.data();
    const std::size_t count = values_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view v = values[i];
        const std::size_t need = 2 * v.size() + 3 + kCommaValuePadding;
        if (static_cast<std::size_t>(base + room - o) < need) {
            const auto written = static_cast<std::size_t>(o - base);
            room = 2 * (written + need);
            base = out.Reserve(room);
            o = base + written;
        }
        // The first value overwrites the comma.
        *o = ',';
        o += i != 0;
        o = WritePaddedCommaValue(o, v);
    }
    *o++ = '\r';
    *o++ = '\n';
    out.Commit(o);
}

} // namespace ov
