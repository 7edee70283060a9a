// ovdm convert and ovdm check: a verification run from the command line.
#pragma once

#include "cli/cli.h"
#include "conversion/conversion_service.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ov {

struct ExtractCommandOptions {
    bool convert = false; // write the import file (convert) or only verify (check)
    bool allFaults = false; // check --all: accepted; every problem is reported anyway
    bool json = false;
    // The problem report's choices: at most maxProblems problems listed (0:
    // no limit), only the summary (quiet), warnings left out (withWarnings
    // false), the desktop program's box text printed for each error (box).
    std::uint64_t maxProblems = 0;
    bool quiet = false;
    bool withWarnings = true;
    bool box = false;
};

// Checks (or, with options.convert, converts) each of `files` in turn,
// printing the problem report on `out` (a failure to write it on `err`); "-" names standard input (check
// only). Returns the highest exit status of the extracts, as RunCli does.
int RunExtractCommands(const ExtractCommandOptions& options, const std::vector<std::string>& files,
                       std::ostream& out, std::ostream& err, const CliEnvironment& env);

// Flushes `out` and returns `status`; when the results could not be written,
// says so on `err` with the system's reason (nothing when the reader closed
// the pipe) and returns at least 3. Never fails.
int FinishOutput(int status, std::ostream& out, std::ostream& err, const CliEnvironment& env);

// Hands the import file's folder to the environment's recorder, or to the
// registry.
class EnvironmentImportFolder final : public ImportFolderRecorder {
public:
    explicit EnvironmentImportFolder(const CliEnvironment& env) : env_(env) {}
    // Throws PlatformError as the recorder does.
    void RecordImportFolder(const std::string& folder) override;

private:
    const CliEnvironment& env_;
    RegistryImportFolder registry_;
};

// The detail of a recording failure `e` after `importFile` was put in place:
// the file is there, the folder not recorded, and why. Never fails.
[[nodiscard]] std::string NotRecordedDetail(const PlatformError& e, const std::string& importFile);

// A text for JSON: kept when it is valid UTF-8, otherwise each byte taken as
// the character of the same code (ISO 8859-1), so no byte is lost.
std::string JsonText(std::string_view bytes);

} // namespace ov
