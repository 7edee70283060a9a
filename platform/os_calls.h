// The operating system calls that differ between Windows and POSIX systems,
// kept behind one set of functions. Paths and texts are byte strings: on
// Windows they are UTF-8 and are converted to and from UTF-16 here, at the
// edge, so that names outside the ANSI code page reach the system intact.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov {

// Why a system call failed: the system's error code (errno; on Windows the
// C runtime's errno for its calls) and the system's wording of it, without a
// trailing full stop.
struct SystemFailure {
    int code = 0;
    std::string reason;
};

// The failure of the last C library call, taken from errno (`fallback` when
// errno is 0).
[[nodiscard]] SystemFailure LastSystemFailure(int fallback);

// What a system call gives: its value, or the failure that stopped it.
template <class T>
class SystemResult {
public:
    SystemResult(T value) : value_(std::move(value)) {}
    SystemResult(SystemFailure failure) : failure_(std::move(failure)), ok_(false) {}

    [[nodiscard]] bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // The value; meaningful only when Ok().
    [[nodiscard]] const T& Value() const { return value_; }
    // The failure; meaningful only when !Ok().
    [[nodiscard]] const SystemFailure& Failure() const { return failure_; }

private:
    T value_{};
    SystemFailure failure_;
    bool ok_ = true;
};

// Opens `path` for reading bytes, unbuffered by nothing of ours. Returns the
// open file (the caller closes it) or the system's reason it cannot be
// opened.
[[nodiscard]] SystemResult<std::FILE*> OpenForReading(const std::string& path);

// The size and change times of an open file, 64 bits wide everywhere (a
// file of several gigabytes keeps its size). Where the system offers no
// nanoseconds they stay 0.
struct FileStamp {
    long long size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of `file`, or the system's reason it cannot tell.
[[nodiscard]] SystemResult<FileStamp> StampOf(std::FILE* file);

// The path a program's text names: its bytes are UTF-8 on Windows (the
// programs pass paths so) and taken as they are elsewhere. A plain
// std::filesystem::path of a std::string would read them in the ANSI code
// page on Windows. Never fails.
[[nodiscard]] std::filesystem::path PathOfText(std::string_view text);
// The inverse: a path as such a text. Never fails.
[[nodiscard]] std::string TextOfPath(const std::filesystem::path& path);

// An unnamed temporary file open for writing and reading, in the system's
// temporary folder (TMPDIR), gone when it is closed or the process ends:
// without a name at all where the system offers that (O_TMPFILE), else
// removed at once. Returns the open file (the caller closes it) or the
// system's reason.
[[nodiscard]] SystemResult<std::FILE*> OpenSpoolFile();

// A path by which another reader can open `file` (a spool file, which has
// no name of its own) while it stays open: its entry under /proc/self/fd on
// Linux; nullopt where the system offers none. Never fails.
[[nodiscard]] std::optional<std::string> ReadablePathOf(std::FILE* file);

// True when `path` names a FIFO (a named pipe), which is read as a stream.
// Never fails; false on Windows.
[[nodiscard]] bool IsFifo(const std::string& path);

// Opens the FIFO `path` for reading without hanging on a missing writer:
// waits at most `wait` for a program to open it for writing, then reads
// block as on any pipe. Returns the open file (the caller closes it), or the
// failure: ETIMEDOUT when no writer came within `wait`, else the system's.
[[nodiscard]] SystemResult<std::FILE*> OpenFifoForReading(const std::string& path, std::chrono::milliseconds wait);

// True when `stream` writes to a terminal (a console on Windows). Never fails.
[[nodiscard]] bool IsTerminal(std::FILE* stream);

enum class PathKind { Missing, Folder, Other };
// What `path` names; Missing also when it cannot be examined.
[[nodiscard]] PathKind KindOfPath(const std::string& path);

// The program's arguments as UTF-8 (argv[0] included). On Windows they are
// taken from the UTF-16 command line, since `argv` holds them only in the
// ANSI code page; elsewhere `argv` is returned as it is.
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, const char* const argv[]);

// Lets a console show the UTF-8 bytes the programs write, until the program
// ends (Windows); does nothing elsewhere.
void PrepareConsoleForUtf8();

// The year of the system's clock in the local time zone. Never fails.
[[nodiscard]] int LocalYear();

#ifdef _WIN32
// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);
// The system's wording for an error code of GetLastError, without the
// trailing full stop and line break.
[[nodiscard]] std::string SystemErrorText(unsigned long code);
#endif

} // namespace ov
