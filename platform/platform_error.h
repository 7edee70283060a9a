// Errors of the platform services (files written, the registry), each carrying
// the complete message the user sees and, where the message alone does not
// say why, a detail a program may show beside it (a box's details, a line of
// a report); the message texts are kept here.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ov {

enum class PlatformFault {
    CannotCreateFile, // "Cannot create file "%s". %s"
    StreamWrite,      // "Stream write error"
    CreateKey,        // "Failed to create key %s"
    SetData,          // "Failed to set data for '%s'"
};

// The fault's name in reports: "CannotCreateFile", "StreamWrite", "CreateKey"
// or "SetData". Never fails.
[[nodiscard]] std::string_view PlatformFaultName(PlatformFault fault);

class PlatformError : public std::runtime_error {
public:
    PlatformError(PlatformFault fault, const std::string& message, std::string detail = {})
        : std::runtime_error(message), fault_(fault), detail_(std::move(detail))
    {
    }
    [[nodiscard]] PlatformFault fault() const { return fault_; }
    // Why it failed, in a sentence without a trailing full stop; empty when
    // the message says all there is.
    [[nodiscard]] const std::string& detail() const { return detail_; }
    // The same error with `more` added to its detail, after "; " when there
    // is one already.
    [[nodiscard]] PlatformError WithDetail(std::string_view more) const;

private:
    PlatformFault fault_;
    std::string detail_;
};

[[nodiscard]] std::string CannotCreateFileMessage(std::string_view path, std::string_view reason);
[[nodiscard]] std::string StreamWriteErrorMessage();
[[nodiscard]] std::string FailedToCreateKeyMessage(std::string_view keyPath);
[[nodiscard]] std::string FailedToSetDataMessage(std::string_view valueName);
// The detail of a lock file that another program held for longer than the
// writer waits for it.
[[nodiscard]] std::string LockHeldDetail(std::string_view lockFile);

} // namespace ov
