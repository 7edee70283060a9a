// The command-line tool ovdm, as a library that main() and the tests call.
#pragma once

#include "extract/verification/verification.h"

#include "platform/os_calls.h"

#include <chrono>
#include <exception>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ov {

// What a run takes from the system, passed in so tests can fix it.
struct CliEnvironment {
    VerifySettings settings;
    // Records the folder of a written import file for Orvane; when empty, the
    // current user's registry value "TextDirectory" is written. Throws
    // PlatformError when it cannot be recorded.
    std::function<void(const std::string& folder)> recordImportFolder;
    // Where the extract named "-" is read from; none when null.
    std::istream* standardInput = nullptr;
    // How long a FIFO named as an extract may go without a program opening
    // it for writing before the run says so: long enough for a writer
    // started beside ovdm, short enough that a forgotten one does not hang
    // a script.
    std::chrono::milliseconds fifoWait{10000};
    // True when the results go to a terminal: texts from an extract then
    // have their control characters escaped wherever they appear.
    bool outputIsTerminal = false;
    // Why writing the results failed, asked once their stream has failed;
    // when null, or when it answers code 0, the reason is not known.
    std::function<SystemFailure()> outputFailure;
};

// The regional settings' options as given; an option not given is nullopt.
struct RegionalOptions {
    std::optional<std::string> decimalSeparator;
    std::optional<std::string> dateSeparator;
    std::optional<std::string> dateOrder;
};

// The regional settings as ovdm's options give them: one character for each
// separator and "MDY", "DMY" or "YMD" (any letter case) for the date order;
// an option not given leaves that setting as it is. Returns an empty text, or
// a one-line reason why an option's value cannot be used, an empty value
// included (then `settings` may be partly changed).
[[nodiscard]] std::string ApplyRegionalOptions(const RegionalOptions& options, RegionalSettings& settings);

// The words ovdm's command line takes, for its manual and its completion.
struct CliOptionWords {
    std::string name;                // "--date-order"
    std::vector<std::string> values; // the values it takes, when they are a fixed few
    bool takesValue = false;
};
struct CliCommandWords {
    std::string name;                    // empty for the options before any command
    std::vector<CliOptionWords> options; // --help included
    bool takesProgramOptions = false;    // the options before any command may follow it
};
// The commands and their options as the command line defines them. Never
// fails but for lack of memory.
[[nodiscard]] std::vector<CliCommandWords> CommandLineWords();

// The user's regional settings and the local clock's year; the registry.
CliEnvironment SystemCliEnvironment();

// Runs ovdm with `argv` (argv[0] is the program). Writes results to `out`,
// messages to `err`; returns the exit status: 0 success, 1 a failed check,
// 2 a usage error or an extract that cannot be read, 3 output not written.
int RunCli(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
           const CliEnvironment& env);

// For main(): reports a failure that escaped RunCli on `err` as "ovdm: " and
// its reason, and returns the exit status for it: 2 when the extract could
// not be read (ReadFailure), 3 for any other, out of memory included, as what
// the run should have written is then not known to be written. Never fails.
int ReportEscapedFailure(std::exception_ptr failure, std::ostream& err) noexcept;

} // namespace ov
