#include "extract/records/record_builder.h"

#include "checks/ascii.h"
#include "extract/records/internal/comma_text.h"
#include "extract/reading/extract_format.h"
#include "extract/records/import_file.h"

#include <algorithm>
#include <array>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ov {

namespace {

bool IsNineDigitsOrEmpty(const std::string& value)
{
    return value.empty() || (value.size() == 9 && IsAllDigits(value));
}

// The words the rules write, one after another, with the comma text's padding
// behind the last.
alignas(16) constexpr char kWordBytes[16 + kCommaValuePadding] = "XN/AEINSSN0";
constexpr std::string_view kWordX(kWordBytes, 1);
constexpr std::string_view kWordNA(kWordBytes + 1, 3);
constexpr std::string_view kWordEIN(kWordBytes + 4, 3);
constexpr std::string_view kWordSSN(kWordBytes + 7, 3);
constexpr std::string_view kWordZero(kWordBytes + 10, 1);
constexpr std::string_view kWordEmpty(kWordBytes + 11, 0);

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

#ifdef __SSE2__
// What one 16-byte load tells of an amount of at most 16 bytes (16 readable
// bytes from its start): bit i stands for byte i, and only the amount's own
// bytes are set.
struct AmountBits {
    unsigned bytes;      // the amount's bytes
    unsigned digits;     // 0 to 9
    unsigned separators; // the decimal separator
    unsigned removed;    // what NormalizeCurrency removes: "$", "+", ",", for "c" also "-"
    unsigned kept;       // digits, the separator and "-", unless removed
    unsigned minus;      // "-"
    unsigned commas;     // ","
};

AmountBits AmountBitsOf16(const char* p, std::size_t size, char separator, bool unsignedAmount)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('$')),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')),
                                                   _mm_cmpeq_epi8(x, _mm_set1_epi8(','))));
    const __m128i separators = _mm_cmpeq_epi8(x, _mm_set1_epi8(separator));
    const auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    AmountBits a;
    a.bytes = (1u << size) - 1;
    a.digits = bits(digit) & a.bytes;
    a.separators = bits(separators) & a.bytes;
    // Removal wins: a separator that is one of the removed characters goes too.
    a.removed = (bits(sign) | (unsignedAmount ? bits(minus) : 0u)) & a.bytes;
    a.kept = (a.digits | a.separators | bits(minus)) & a.bytes & ~a.removed;
    a.minus = bits(minus) & a.bytes;
    a.commas = bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(','))) & a.bytes;
    return a;
}

// How many bits of a byte are set, for BitCount16.
constexpr auto kBitsInByte = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned i = 0; i < t.size(); ++i)
        t[i] = static_cast<unsigned char>((i & 1) + t[i / 2]);
    return t;
}();

// How many bits of a 16-bit mask are set: two table reads, as the build
// assumes no population count instruction and a library call costs more.
unsigned BitCount16(unsigned x)
{
    return kBitsInByte[x & 0xFFu] + kBitsInByte[(x >> 8) & 0xFFu];
}

// ReadPlainAmount's grammar (1 to 14 digits, perhaps the separator and up to
// four digits, nothing else) on the kept bytes of an amount, taken in order:
// what NormalizeCurrency leaves is read without loading it again. Returns the
// number of digits behind the separator, or -1 for an amount of another shape.
int PlainAmountDecimals(const AmountBits& a)
{
    const unsigned digits = a.kept & a.digits;
    const unsigned others = a.kept & ~a.digits;
    const unsigned count = BitCount16(digits);
    if (others == 0)
        return count >= 1 && count <= 14 ? 0 : -1;
    // One other byte, the separator, with 1 to 14 digits before it and up to four behind.
    if ((others & (others - 1)) != 0 || (others & a.separators) == 0)
        return -1;
    const unsigned before = BitCount16(digits & (others - 1));
    return before >= 1 && before <= 14 && count - before <= 4 ? static_cast<int>(count - before) : -1;
}

// Copies the bytes of p not marked in `removed` to `slot` (room for 32
// bytes), a block per run between removed bytes; returns how many.
std::size_t CopyUnremovedOf16(const char* p, std::size_t size, unsigned removed, char* slot)
{
    std::size_t start = 0;
    std::size_t n = 0;
    for (unsigned r = removed; r != 0; r &= r - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + n),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + start)));
        n += at - start;
        start = at + 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slot + n),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + start)));
    return n + size - start;
}
#endif

} // namespace

RecordBuilder::RecordBuilder(const std::vector<std::string>& fields, std::string_view keyFlags,
                             const RegionalSettings& regional, int currentYear, Reading reading)
    : regional_(regional), currentYear_(currentYear), reading_(reading), fast_(reading == Reading::Fast),
      values_(fields.size()), rewritten_(fields.size()), slots_(new char[fields.size() * kSlotSize + 1]()),
      quiet_(fields.size(), 0)
{
    static_assert(kSlotSize - kSlotText >= kCommaValuePadding);
    const char separator = regional.decimalSeparator;
    const std::string_view removedFromAmounts = "$+,-";
    plainAmountsKept_ = removedFromAmounts.find(separator) == std::string_view::npos;
    // A blank separator could leave a blank amount (made "0"); behind an
    // exponent letter a "-" is kept.
    commonAmountsRead_ = !IsControlOrBlank(separator) && separator != 'E' && separator != 'e';
    for (std::size_t c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        AmountChar kind = AmountChar::Unusual;
        if (IsAsciiDigit(ch) || ch == separator || ch == '-')
            kind = AmountChar::Kept;
        if (ch == '$' || ch == '+' || ch == ',')
            kind = AmountChar::Removed;
        signedAmountChars_[c] = kind;
        unsignedAmountChars_[c] = ch == '-' ? AmountChar::Removed : kind;
    }
    // A flag other than "1" means the field is not supplied.
    for (std::size_t i = 0; i < keyFlags.size() && i < fields.size(); ++i) {
        if (keyFlags[i] != kSuppliedFlag)
            continue;
        const FieldDescriptor d = SplitDescriptor(fields[i]);
        const TypeCodeInfo* info = FindTypeCode(d.typeCode);
        const bool kept = fast_ && info && info->fastReading == FastReading::AsSupplied;
        const bool amount = fast_ && info && info->fastReading == FastReading::CommonAmount;
        supplied_.push_back({i, d.typeCode, d.label, info, kept, amount});
    }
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
    quiet_[field.position] = false;
    std::string_view& stored = values_[field.position];
    const char separator = regional_.decimalSeparator;
    const std::size_t size = trimmed.size();
    const bool unsignedAmount = field.info->rule == TypeRule::NonNegativeCurrency;
    // "$12,345.67", "123.45", "+123", "-12.50": digits, the separator and
    // signs only, so that no exponent keeps a "-" and no blank is left.
#ifdef __SSE2__
    // One load gives every test: the shape, what goes and what is plain. The
    // amount is copied to the slot whatever was removed, so that no branch
    // depends on which of the common shapes it has.
    if (commonAmountsRead_ && padded_ && size <= 16) {
        const AmountBits a = AmountBitsOf16(trimmed.data(), size, separator, unsignedAmount);
        if ((a.kept | a.removed) != a.bytes)
            return false;
        char* slot = Slot(field.position);
        const std::size_t n = CopyUnremovedOf16(trimmed.data(), size, a.removed, slot);
        // Nothing left is made "0".
        stored = n == 0 ? kWordZero : std::string_view(slot, n);
        const int decimals = PlainAmountDecimals(a);
        accepted = n == 0 || decimals >= 0 || ReadCurrency(stored, regional_).has_value();
        // Digits with at most two decimals hold no exponent and no extra
        // decimal; what was removed warns only when it held a minus, or a ","
        // that is the decimal separator.
        quiet_[field.position] = decimals >= 0 && decimals <= 2 && (a.removed & a.minus) == 0
                                 && (separator != ',' || a.commas == 0);
        return true;
    }
#endif
    if (commonAmountsRead_ && size == 0) {
        stored = kWordZero; // what NormalizeCurrency makes of nothing
        accepted = true;
        return true;
    }
    // A plain amount, in which the currency rule finds nothing to remove
    // unless the separator is one of the removed characters, is kept as it is.
    if (plainAmountsKept_ && ReadPlainAmount(trimmed, separator)) {
        stored = trimmed;
        accepted = true;
        return true;
    }
    if (!commonAmountsRead_ || size > kSlotText)
        return false;
    // Every character is copied and only the kept ones advance, without a branch.
    const AmountChar* kinds = unsignedAmount ? unsignedAmountChars_ : signedAmountChars_;
    char* slot = Slot(field.position);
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
        stored = kWordZero;
        accepted = true;
        return true;
    }
    stored = std::string_view(slot, n);
    accepted = ReadCurrency(stored, regional_).has_value();
    return true;
}

bool RecordBuilder::StoreOtherValue(const Field& field, std::string_view valueLine)
{
    if (!field.info)
        return true; // a code without a rule keeps its default
    const std::string_view trimmed = fast_ ? Trimmed(valueLine) : TrimControls(valueLine);
    std::string_view& stored = values_[field.position];
    bool accepted = false;
    if (fast_ && StoreFastValue(field.info->fastReading, trimmed, Slot(field.position), stored, accepted))
        return accepted;
    // The other values are rewritten in the field's own text, padded behind
    // for the comma text.
    std::string& v = rewritten_[field.position];
    v.assign(trimmed);
    accepted = Rewrite(field, v);
    const std::size_t n = v.size();
    v.append(kCommaValuePadding, '\0');
    stored = std::string_view(v.data(), n);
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
    if (!padded_) {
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
