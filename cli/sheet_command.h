// ovdm from-sheet: a CSV or XLSX sheet turned into a data extract, verified as
// check verifies one, and written only when every check passes.
#pragma once

#include "cli/cli.h"

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace ov {

struct SheetCommandOptions {
    std::string form;       // empty: the best-matching form
    std::string sheet;
    std::string output;     // empty: the sheet's name with ".txt"
    std::string mapFile;
    std::string sheetName;  // XLSX: the worksheet; empty: the first
    std::string delimiter;  // CSV: ",", ";", "tab" or "|"; empty: from the header row
    std::string maxProblems;
    bool force = false;
    bool convert = false;
    bool printMapping = false;
    bool noHeader = false;
    bool json = false;
    bool quiet = false;
    bool noWarnings = false;
};

// Adds the command to `app`; Run runs it once the arguments are parsed.
class SheetCommand {
public:
    explicit SheetCommand(CLI::App& app);
    [[nodiscard]] bool Parsed() const;
    // Returns the exit status as RunCli does: 0 written (warnings included),
    // 1 a fault of the sheet or a failed check, 2 a usage error, a sheet that
    // cannot be read or an extract that would be replaced without --force,
    // 3 output not written.
    int Run(std::ostream& out, std::ostream& err, const CliEnvironment& env);

private:
    CLI::App* command_;
    std::vector<std::string> arguments_;
    SheetCommandOptions options_;
};

} // namespace ov
