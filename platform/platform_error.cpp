/*
 * Builds the texts of platform errors and the names of their fault kinds, and lets a PlatformError
 * gain detail while keeping its fault and message.
 */
#include "platform/platform_error.h"

namespace ov {

std::string_view PlatformFaultName(PlatformFault fault)
{
    switch (fault) {
    case PlatformFault::CannotCreateFile: return "CannotCreateFile";
    case PlatformFault::StreamWrite: return "StreamWrite";
    case PlatformFault::CreateKey: return "CreateKey";
    case PlatformFault::SetData: return "SetData";
    }
    // Reached only for a value outside the four enumerators, such as a cast integer.
    return "Unknown";
}

PlatformError PlatformError::WithDetail(std::string_view more) const
{
    std::string detail = detail_;
    // "; " is added only when both parts are non-empty: "a" plus "b" gives "a; b", and "" plus "b"
    // gives "b".
    if (!detail.empty() && !more.empty())
        detail += "; ";
    detail += more;
    // A new error is returned and this one stays unchanged.
    return PlatformError(fault_, what(), std::move(detail));
}

std::string CannotCreateFileMessage(std::string_view path, std::string_view reason)
{
    return "Cannot create file \"" + std::string(path) + "\". " + std::string(reason);
}

std::string StreamWriteErrorMessage()
{
    return "Stream write error";
}

std::string FailedToCreateKeyMessage(std::string_view keyPath)
{
    return "Failed to create key " + std::string(keyPath);
}

std::string FailedToSetDataMessage(std::string_view valueName)
{
    return "Failed to set data for '" + std::string(valueName) + "'";
}

std::string LockHeldDetail(std::string_view lockFile)
{
    return "another program holds the lock file \"" + std::string(lockFile) + "\"";
}

} // namespace ov
