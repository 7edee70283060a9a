// Which shortcuts a record builder takes: decided once, from the reading it
// was asked for, the decimal separator and the span its values lie in.
#pragma once

#include "checks/ascii.h"
#include "extract/byte_masks/byte_masks.h"
#include "extract/records/value_reading.h"

#include <string_view>

namespace ov {

class ReadingPolicy {
public:
    // Never fails.
    ReadingPolicy(Reading reading, char decimalSeparator)
        : fast_(reading == Reading::Fast),
          plainAmountsKept_(std::string_view("$+,-").find(decimalSeparator) == std::string_view::npos),
          // A blank separator could leave a blank amount (made "0"); behind
          // an exponent letter a "-" is kept.
          commonAmountsRead_(!IsControlOrBlank(decimalSeparator) && decimalSeparator != 'E'
                             && decimalSeparator != 'e')
    {
    }

    // Values from now on lie in `span`: the Fast reading then copies them
    // into the comma text in whole blocks.
    void PromiseSpan(PaddedSpan span)
    {
        span_ = span;
        padded_ = fast_;
    }

    // The Fast reading's shortcuts are taken.
    [[nodiscard]] bool Fast() const { return fast_; }
    // Every value stored lies in memory readable kReadPadding bytes behind
    // its end: a value line in the promised span, or a text of the builder
    // (a default, a word, a slot, a rewritten value), all of them padded.
    [[nodiscard]] bool Padded() const { return padded_; }
    // The promised span (empty until one is promised).
    [[nodiscard]] const PaddedSpan& Span() const { return span_; }
    // The decimal separator is none of the characters the currency rule
    // removes: plain amounts are kept as they are.
    [[nodiscard]] bool PlainAmountsKept() const { return plainAmountsKept_; }
    // The decimal separator lets the common amounts be read without the
    // rule: it is no blank and no exponent letter.
    [[nodiscard]] bool CommonAmountsRead() const { return commonAmountsRead_; }

private:
    bool fast_;
    bool plainAmountsKept_;
    bool commonAmountsRead_;
    bool padded_ = false;
    PaddedSpan span_;
};

} // namespace ov
