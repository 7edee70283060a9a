// ovdm's usage: what --quiet leaves, the summary of a convert, options that
// are mistyped or empty, and texts from an extract on a terminal.
#include "support/test_folder.h"
#include "cli_run.h"

#include "checks/value_explanations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// What convert and check print, by the report options; "{X}" stands for the extract's path.
TEST(CliUsage, QuietLeavesTheSummaryAndAConvertEndsWithIt)
{
    TestFolder folder;
    const std::string good = folder / "good.txt";
    const std::string warned = folder / "warned.txt";
    const std::string bad = folder / "bad.txt";
    // One record with amount 1, two records with negative amounts, and two with non-numeric
    // amounts; the summaries below count 2 warnings for the negatives and 2 errors for the
    // non-numbers.
    WriteFile(good, NecExtract("ONE\r\n7\r\n1\r\n"));
    WriteFile(warned, NecExtract("ONE\r\n7\r\n-1\r\nTWO\r\n7\r\n-2\r\n"));
    WriteFile(bad, NecExtract("ONE\r\n7\r\nx\r\nTWO\r\n7\r\ny\r\n"));
    struct Case {
        std::vector<std::string> args;
        std::string extract;
        int status;
        std::string lastLine; // the output's last line
        // Whether the convert instructions, found by "has been saved as", are printed.
        bool instructions;
        std::size_t lines;
    };
    // A good convert prints 17 lines and the warned one 19, one more per warning; --max-problems 1
    // lists one warning (18 lines) and adds the "listing stopped" note before the summary's final
    // newline, while --quiet leaves only the summary line and drops that note.
    const Case cases[] = {
        {{"convert"}, good, 0, Summary(good, "1 record, 0 errors, 0 warnings"), true, 17},
        {{"convert", "--quiet"}, good, 0, Summary(good, "1 record, 0 errors, 0 warnings"), false, 1},
        {{"convert"}, warned, 0, Summary(warned, "2 records, 0 errors, 2 warnings"), true, 19},
        {{"convert", "--quiet"}, warned, 0, Summary(warned, "2 records, 0 errors, 2 warnings"), false, 1},
        {{"convert", "--max-problems", "1"}, warned, 0,
         Summary(warned, "2 records, 0 errors, 2 warnings").insert(
             Summary(warned, "2 records, 0 errors, 2 warnings").size() - 1, "; listing stopped after 1 problem"),
         true, 18},
        {{"convert", "--quiet", "--max-problems", "1"}, warned, 0, Summary(warned, "2 records, 0 errors, 2 warnings"),
         false, 1},
        {{"check", "--quiet", "--max-problems", "1"}, bad, 1, Summary(bad, "2 records, 2 errors, 0 warnings"),
         false, 1},
        {{"convert", "--quiet", "--max-problems", "1"}, bad, 1, Summary(bad, "2 records, 2 errors, 0 warnings"),
         false, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(c.extract);
        SCOPED_TRACE(Joined(args));
        CliRunner cli;
        const CliResult r = cli.Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        ASSERT_FALSE(r.out.empty());
        // Searching back from size()-2 skips the output's own trailing newline and finds the break
        // before the last line; npos means the output is a single line, taken whole.
        const std::size_t lastStart = r.out.rfind('\n', r.out.size() - 2);
        EXPECT_EQ(r.out.substr(lastStart == std::string::npos ? 0 : lastStart + 1), c.lastLine) << r.out;
        EXPECT_EQ(r.out.find("has been saved as") != std::string::npos, c.instructions) << r.out;
        // Counting '\n' counts lines, given that each printed line ends with one.
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.lines) << r.out;
    }
}

TEST(CliUsage, MistypedOptionsGetTheNearestOne)
{
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Close misspellings get a suggestion; "--max-problem=3" is named without its "=3";
    // "--frobnicate" is near nothing and points to --help; control bytes in an unknown option are
    // shown as \x escapes.
    const Case cases[] = {
        {{"check", "--jsn", "x.txt"}, "ovdm: unknown option \"--jsn\"; did you mean \"--json\"?\n"},
        {{"--versoin"}, "ovdm: unknown option \"--versoin\"; did you mean \"--version\"?\n"},
        {{"convert", "x.txt", "--quite"}, "ovdm: unknown option \"--quite\"; did you mean \"--quiet\"?\n"},
        {{"check", "--max-problem=3", "x.txt"}, "ovdm: unknown option \"--max-problem\"; did you mean "
                                                "\"--max-problems\"?\n"},
        {{"--date-ordr", "DMY", "check", "x.txt"}, "ovdm: unknown option \"--date-ordr\"; did you mean "
                                                   "\"--date-order\"?\n"},
        {{"check", "--frobnicate", "x.txt"}, "ovdm: unknown option \"--frobnicate\"; ovdm --help lists the options\n"},
        {{"check", "--\x1b]0;t\a", "x.txt"}, "ovdm: unknown option \"--\\x1b]0;t\\x07\"; ovdm --help lists the "
                                              "options\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // A value that looks like an option is still the option's value.
    CliRunner cli;
    // "-1" is consumed as the option's value rather than read as an option, and is then rejected
    // because it is below 0.
    EXPECT_EQ(cli.Run({"check", "--max-problems", "-1", "x.txt"}).err,
              "ovdm: --max-problems takes a whole number of 0 or more, not \"-1\"\n");
}

#ifndef _WIN32
// An extract's bytes reach a terminal escaped, and a file or a pipe as they
// are. (Windows allows no control character in a file name.)
TEST(CliUsage, TextsFromAnExtractAreEscapedOnATerminalOnly)
{
    TestFolder folder;
    // The name holds an escape byte and a newline, so the saved-as message carries control bytes
    // as well as the value does.
    const std::string name = "bad\x1b[31mred\nx.txt";
    const std::string extract = folder / name;
    WriteFile(extract, NecExtract("ONE\r\n7\r\n12\x1b]0;TITLE\a\x1b[2J34\r\n"));
    struct Case {
        std::vector<std::string> args;
        bool terminal;
        const char* mustHold;
        const char* mustLack;
    };
    const Case cases[] = {
        {{"check", "--box"}, true, "invalid currency value \"12\\x1b]0;TITLE\\x07\\x1b[2J34\"",
         "\x1b"},
        {{"check", "--box"}, false, "invalid currency value \"12\x1b]0;TITLE\a\x1b[2J34\"", nullptr},
        {{"convert"}, true, "Data Extract \"bad\\x1b[31mred\\nx.txt\" has been saved as", "\x1b"},
        {{"convert"}, false, "Data Extract \"bad\x1b[31mred\nx.txt\" has been saved as", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(extract);
        SCOPED_TRACE(Joined(args) + (c.terminal ? " on a terminal" : " into a file"));
        // Check cases run first and see the bad value; before each convert case the extract is
        // rewritten with a valid amount so convert reaches its saved-as message.
        if (c.args.front() == "convert")
            WriteFile(extract, NecExtract("ONE\r\n7\r\n1\r\n"));
        CliRunner cli;
        ov::CliEnvironment env = cli.Environment();
        // Only this flag differs between the paired cases, so it alone decides whether control
        // bytes are escaped.
        env.outputIsTerminal = c.terminal;
        const CliResult r = cli.Run(args, env);
        EXPECT_NE(r.out.find(c.mustHold), std::string::npos) << r.out;
        // A file or pipe gets raw bytes, so nothing must be absent there and mustLack is null.
        if (c.mustLack) {
            EXPECT_EQ(r.out.find(c.mustLack), std::string::npos) << r.out;
        }
    }
}
#endif

// A date's explanation gives the shape of the regional settings in force and
// marks the type's hint, which speaks of US dates, as the hint.
TEST(CliUsage, ADateExplanationGivesTheShapeOfTheRegionalSettings)
{
    TestFolder folder;
    CliRunner cli;
    const CliResult templ = cli.Run({"template", "1098-C", "14"});
    // Takes the template's second line, from after the first '\n' up to the '\r' that follows it,
    // and uses it as the extract's key line.
    const std::string key = templ.out.substr(templ.out.find('\n') + 1, templ.out.find('\r', templ.out.find('\n')) - templ.out.find('\n') - 1);
    const std::string extract = folder / "dated.txt";
    // 13/45/2021 has no month 13 and no day 45, so it fails as a date under each date order in the
    // cases.
    WriteFile(extract, "FORM 1098-C\r\n" + key + "\r\n{BEGIN DATA}\r\n13/45/2021\r\n{END DATA}\r\n");
    const std::string hint = "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)";
    struct Case {
        ov::RegionalSettings settings;
        std::string ends;
    };
    // The US setting ('/' with month-day-year) ends with the bare hint; every other setting names
    // its shape, with the separator and order shown in the sample, for example '.' with
    // day-month-year gives DD.MM.YYYY and 311221.
    const Case cases[] = {
        {{'.', '/', ov::DateOrder::MonthDayYear}, "or 123121 (" + hint + ")\n"},
        {{',', '.', ov::DateOrder::DayMonthYear}, "or 311221 (DD.MM.YYYY under these regional settings; hint: " + hint + ")\n"},
        {{'.', '-', ov::DateOrder::YearMonthDay}, "or 211231 (YYYY-MM-DD under these regional settings; hint: " + hint + ")\n"},
        {{'.', '.', ov::DateOrder::MonthDayYear}, "or 123121 (MM.DD.YYYY under these regional settings; hint: " + hint + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ov::DescribeRegionalSettings(c.settings));
        ov::CliEnvironment env = cli.Environment();
        env.settings.regional = c.settings;
        const CliResult r = cli.Run({"check", extract}, env);
        EXPECT_EQ(r.status, 1);
        // Only the first output line, the date's error, is checked.
        const std::string first = r.out.substr(0, r.out.find('\n') + 1);
        EXPECT_TRUE(first.ends_with(c.ends)) << first;
    }
}

// A NUL byte ends the text; the explanation of the fault that follows says
// where, and the result stays what the text before it gives.
TEST(CliUsage, ANulByteThatEndsTheTextIsNamedWithItsLine)
{
    using namespace std::string_literals;
    TestFolder folder;
    const std::string tail = " ends the text here: is this a text file?\n";
    struct Case {
        const char* what;
        std::string extract;
        int status;
        std::string firstLineEnd;
    };
    const Case cases[] = {
        {"NUL bytes only", std::string(64, '\0'), 1, "; a NUL byte at line 1" + tail},
        {"a NUL inside a value", NecExtract("ONE\r\n7\r\n1\0\r\n"s), 1, "; a NUL byte at line 6" + tail},
        {"a NUL in the KEY", "FORM 1099-NEC\nKEY 02\0" "81000000100000000100000000000\n"s, 1,
         "; a NUL byte at line 2" + tail},
        {"a NUL behind the end marker", NecExtract("ONE\r\n7\r\n1\r\n") + std::string(1, '\0'), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string extract = folder / "zero.txt";
        WriteFile(extract, c.extract);
        // Each case is read twice, once by path and once through "-", which reads
        // env.standardInput, so both readers must give the same status and text.
        for (const bool standardInput : {false, true}) {
            CliRunner cli;
            ov::CliEnvironment env = cli.Environment();
            std::istringstream input(c.extract);
            env.standardInput = &input;
            const CliResult r = cli.Run({"check", standardInput ? "-" : extract}, env);
            EXPECT_EQ(r.status, c.status);
            const std::string first = r.out.substr(0, r.out.find('\n') + 1);
            if (c.firstLineEnd.empty()) {
                EXPECT_EQ(r.out.find("NUL"), std::string::npos) << r.out;
            } else {
                EXPECT_TRUE(first.ends_with(c.firstLineEnd)) << first;
            }
        }
    }
}

#ifndef _WIN32
// A path that names no file says why, in the system's terms where they say more than "no such file".
TEST(CliUsage, APathThatCannotBeFollowedSaysWhy)
{
    TestFolder folder;
    // A relative symlink named "loop" that points at "loop" in the same folder, so following it
    // never ends.
    std::filesystem::create_symlink("loop", folder / "loop");
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {folder / "loop", "its symbolic links form a loop (too many levels of symbolic links)"},
        {folder / std::string(300, 'a'), "the name is longer than the system allows (file name too long)"},
        {folder / "missing.txt", "no such file"},
        {folder / "missing/x.txt", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CliRunner cli;
        const CliResult r = cli.Run({"check", c.path});
        EXPECT_EQ(r.status, 2);
        // A path that cannot be opened prints its error and a summary counting one error but no
        // records, with status 2.
        EXPECT_EQ(r.out, c.path + ": error: Failed to open data extract: " + c.why + "\n"
                             + Summary(c.path, "1 error, 0 warnings"));
    }
}

// A FIFO is read as a stream: its writer's extract is checked (never "changed
// while it was read"), and a FIFO that no program opens is told of after the wait.
TEST(CliUsage, AFifoIsReadAsAStreamAndAMissingWriterIsTold)
{
    TestFolder folder;
    const std::string fifo = folder / "extract.fifo";
    // Mode 0600 lets only the owner read and write the FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string extract; // written by a writer of its own; empty: no writer comes
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"a writer", NecExtract("ONE\r\n7\r\n1\r\nTWO\r\n7\r\nx\r\n"), {"check", "--no-warnings", fifo}, 1,
         fifo + ":9: error: record 2, \"Nonemployee compensation\" (field 17, currency): \"x\" is not an amount; "
                "expected an amount (a minus sign is dropped) such as 1234.56 or $1,234.56 (CURRENCY - Cannot be "
                "negative)\n" + Summary(fifo, "2 records, 1 error, 0 warnings")},
        {"no writer", "", {"check", fifo}, 2,
         fifo + ": error: Cannot open file \"" + fifo + "\": no program opened the FIFO for writing within 100 ms\n"
             + Summary(fifo, "1 error, 0 warnings")},
        {"convert", "", {"convert", fifo}, 2,
         fifo + ": error: Cannot open file \"" + fifo + "\": a FIFO is read by ovdm check; ovdm convert takes a "
                "file, beside which it writes the import file\n" + Summary(fifo, "1 error, 0 warnings")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer's open() waits for the reader, so the order of the two does not matter.
        std::thread writer;
        // Only a case with extract text starts a writer; an empty text leaves the FIFO without
        // one.
        if (!c.extract.empty())
            writer = std::thread([&] {
                std::ofstream out(fifo, std::ios::binary);
                out << c.extract;
            });
        CliRunner cli;
        ov::CliEnvironment env = cli.Environment();
        // 100 ms is the wait that the "no writer" message names; 60000 ms gives a real writer room
        // to start without failing the case.
        env.fifoWait = std::chrono::milliseconds(c.extract.empty() ? 100 : 60000);
        const CliResult r = cli.Run(c.args, env);
        // Joined before checking, so the writer has finished and the next case starts with no
        // writer left open.
        if (writer.joinable())
            writer.join();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Only the FIFO remains in the folder, so neither check nor the refused convert wrote an
        // import file beside it.
        EXPECT_EQ(FolderListing(folder.path()), "extract.fifo");
    }
}
#endif

} // namespace
