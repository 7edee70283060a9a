// The error that ends a verification run: its what() is the complete message
// the user sees; the fault kind and, for a bad value, the details say what
// failed so that callers can report it in their own format.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ov {

enum class ExtractFault {
    CannotOpen,         // the extract file cannot be opened or its start not read
    ReadError,          // reading the extract failed part-way
    FormNotFound,       // line 1 does not begin with "FORM "
    FormUnknown,        // the title in line 1 names no offered form
    KeyNotFound,        // line 2 does not begin with "KEY "
    BadKey,             // line 2 shorter than 7 characters
    KeyChecksum,        // the count does not match the flags behind it
    KeyFormChecksum,    // the flags do not match the form's field count
    BeginNotFound,      // no "{BEGIN DATA}" line
    EndNotFound,        // no "{END DATA}" line
    EndBeforeBegin,     // "{END DATA}" stands before "{BEGIN DATA}"
    NoFieldsSelected,   // the KEY supplies no field
    FieldAllocation,    // the block's lines are no whole number of records
    BadValue,           // a supplied value fails its field's check
};

// Where a rejected value stands and what it is.
struct ValueFault {
    std::uint64_t record = 0;     // from 1
    int field = 0;                // place among the record's supplied fields, from 1
    int position = 0;             // the field's position in the form, from 1
    std::string label;
    char typeCode = '\0';
    std::string value;            // the extract's line as it stands, untrimmed (cut to kLongestQuote
                                  // bytes once an ExtractError carries it)
    std::uint64_t lineNumber = 0; // line of the extract file, from 1
};

// A stretch of a message's text, in bytes.
struct TextSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const TextSpan&) const = default;
};

class ExtractError : public std::runtime_error {
public:
    // `quoted` is the stretch of `message` that quotes bytes of the extract,
    // given by whoever composed the message.
    ExtractError(ExtractFault fault, const std::string& message,
                 std::optional<ValueFault> valueFault = std::nullopt, std::optional<TextSpan> quoted = std::nullopt)
        : std::runtime_error(message), fault_(fault), valueFault_(std::move(valueFault)), quoted_(quoted)
    {
    }

    [[nodiscard]] ExtractFault fault() const { return fault_; }
    // Set for BadValue only.
    [[nodiscard]] const std::optional<ValueFault>& valueFault() const { return valueFault_; }
    // The stretch of what() that quotes the extract's own bytes (a value, a
    // title), which may be in another character set than the rest of the
    // message (the system's text and file names); none when nothing is quoted.
    [[nodiscard]] const std::optional<TextSpan>& quotedSpan() const { return quoted_; }

private:
    ExtractFault fault_;
    std::optional<ValueFault> valueFault_;
    std::optional<TextSpan> quoted_;
};

} // namespace ov
