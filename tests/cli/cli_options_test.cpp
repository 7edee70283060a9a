// ovdm's options and edges: no arguments, unknown commands, the regional
// settings' options, the report options, several extracts, JSON usage errors.
#include "support/test_folder.h"
#include "cli_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// With no arguments the full help goes to standard error, nothing goes to standard output, and the
// status is 2, as for any other usage error.
TEST(CliEdges, NoArgumentsPrintsTheHelpAsAUsageError)
{
    CliRunner cli;
    const CliResult r = cli.Run({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Only checks that each command name and the exit-status section appear somewhere in the help
    // text, so the help can be reworded without breaking this test.
    for (const char* word : {"Usage: ovdm", "forms", "fields", "template", "convert", "check", "Exit status"})
        EXPECT_NE(r.err.find(word), std::string::npos) << word;
}

// Each unknown command gets exactly one stderr line and status 2. A near miss names the closest
// command; an argument far from every command lists all of them; an argument that looks like a
// path suggests `ovdm check` on it.
TEST(CliEdges, UnknownCommandSuggestsTheNearestOne)
{
#ifdef OV_WITH_SHEETS
    // Builds with OV_WITH_SHEETS also have from-sheet, so the listed commands, and the expected
    // message, depend on that flag.
    const std::string commands = "forms, fields, template, convert, check and from-sheet\n";
#else
    const std::string commands = "forms, fields, template, convert and check\n";
#endif
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The third case shows that a leading option is skipped when the command word is looked for.
    // The last case shows that an escape character in the argument is echoed as the text \x1b, not
    // as the raw byte, and that no command is suggested for it.
    const Case cases[] = {
        {{"chek", "x.txt"}, "ovdm: unknown command \"chek\"; did you mean \"check\"?\n"},
        {{"convet"}, "ovdm: unknown command \"convet\"; did you mean \"convert\"?\n"},
        {{"--date-order", "DMY", "feilds", "W-2"}, "ovdm: unknown command \"feilds\"; did you mean \"fields\"?\n"},
        {{"verify"}, "ovdm: unknown command \"verify\"; the commands are " + commands},
        {{"./extract.txt"}, "ovdm: unknown command \"./extract.txt\"; to verify an extract: ovdm check ./extract.txt\n"},
        {{"ch\x1b[2Jek"}, "ovdm: unknown command \"ch\\x1b[2Jek\"; the commands are " + commands},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// Naming a form with no field positions is refused as a usage error whose message points to the
// `fields` listing for that form. The form name is upper-cased in the message (w-2g becomes W-2G).
TEST(CliEdges, TemplateWithoutPositionsIsRefused)
{
    CliRunner cli;
    const CliResult r = cli.Run({"template", "w-2g"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ovdm: template W-2G names no field; give the positions of the fields the extract supplies, "
                     "as `ovdm fields W-2G` numbers them\n");
    // An unknown form is named first.
    EXPECT_NE(cli.Run({"template", "1099-NEX"}).err.find("did you mean 1099-NEC?"), std::string::npos);
}

// Each `fields` line is tab-separated: position, code letter, type name, field name, then the
// hint. The two expected lines are searched with their leading line end so that each one must
// start a line.
TEST(CliEdges, FieldsPrintTheTypeNameAndHintBesideTheCode)
{
    CliRunner cli;
    const CliResult r = cli.Run({"fields", "1099-NEC"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n17\tc\tcurrency\tNonemployee compensation\tCURRENCY - Cannot be negative\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n8\tu\tdelivery point\tUSPS Delivery Point\tUSPS DELIVERY POINT - Enter as 2 digits "
                         "(00-99)\n"),
              std::string::npos);
}

// The options beat what the locale gives, before the command or after it.
TEST(CliRegional, OptionsOverrideTheLocalesSettings)
{
    // The NEC extract holds the amount 950.50, which reads only when the decimal separator is a
    // period.
    TestFolder folder;
    const std::string nec = folder / "nec.txt";
    WriteFile(nec, NecExtract("PAYEE\r\n7\r\n950.50\r\n"));

    CliRunner cli;
    // The key line of a 1098-C template that supplies field 14 is taken from the template output,
    // so the dated extract below has a valid header.
    const std::string key = [&] {
        const CliResult t = cli.Run({"template", "1098-C", "14"});
        // Takes the second line of the output, from just after the first line end up to the next
        // one. For the output "A\nB\nC" this gives "B".
        return t.out.substr(t.out.find('\n') + 1, t.out.find('\n', t.out.find('\n') + 1) - t.out.find('\n') - 1);
    }();
    const std::string dated = folder / "dated.txt";
    // 31/12/2021 reads only with day-first order, because under MDY its month would be 31.
    WriteFile(dated, "FORM 1098-C\r\n" + key + "\r\n{BEGIN DATA}\r\n31/12/2021\r\n{END DATA}\r\n");

    ov::CliEnvironment german = cli.Environment();
    // Regional settings of the kind a German locale yields: a comma, a period and day-month-year
    // order. They are passed as the environment, not through options.
    german.settings.regional = {',', '.', ov::DateOrder::DayMonthYear};

    struct Case {
        std::vector<std::string> args;
        bool germanLocale;
        int status;
    };
    // Under the German settings 950.50 fails (status 1) unless --decimal-separator . is given,
    // either before or after the command. The same option set to a comma fails under the default
    // settings. The dated extract passes only when DMY comes from an option, and the German case
    // also gives "/" as the date separator.
    const Case cases[] = {
        {{"check", nec}, false, 0},
        {{"check", nec}, true, 1},
        {{"--decimal-separator", ".", "check", nec}, true, 0},
        {{"check", nec, "--decimal-separator", "."}, true, 0},
        {{"check", "--decimal-separator", ",", nec}, false, 1},
        {{"convert", "--decimal-separator=,", nec}, false, 1},
        {{"check", dated}, false, 1},
        {{"check", dated, "--date-order", "dmy"}, false, 0},
        {{"--date-order", "DMY", "--date-separator", "/", "check", dated}, true, 0},
        {{"check", dated, "--date-order", "YMD"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args) + (c.germanLocale ? " under de_DE" : ""));
        const CliResult r = c.germanLocale ? cli.Run(c.args, german) : cli.Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// Each bad option value must give status 2 and exactly one stderr line. A value must be a single
// punctuation character other than $, + and -. An empty value after = or as its own argument is
// refused. Unprintable characters are echoed escaped.
TEST(CliRegional, UnusableValuesAreUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* inErr;
    };
    const Case cases[] = {
        {{"--decimal-separator", "ab", "check", "x"}, "--decimal-separator takes one punctuation character"},
        {{"--decimal-separator", "5", "check", "x"}, "not \"5\""},
        {{"--decimal-separator", "-", "check", "x"}, "other than $, + and -"},
        {{"--decimal-separator", " ", "check", "x"}, "not \" \""},
        {{"--date-separator", "", "check", "x"}, "--date-separator takes one punctuation character"},
        {{"check", "x", "--decimal-separator="}, "--decimal-separator"},
        {{"check", "x", "--date-order", ""}, "--date-order takes MDY, DMY or YMD, not \"\""},
        {{"check", "x", "--date-separator", "x"}, "--date-separator takes one punctuation character"},
        {{"check", "x", "--date-order", "DM"}, "--date-order takes MDY, DMY or YMD, not \"DM\""},
        {{"check", "x", "--date-order", "\t"}, "not \"\\t\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// The report options are accepted by check and convert in any order among the paths. Their own
// values are checked: negative, non-numeric and overflowing counts give status 2. A missing count
// also gives 2, because the path is taken as the value. forms refuses them.
TEST(CliReportOptions, AreAcceptedOnCheckAndConvertAndCheckedThemselves)
{
    TestFolder folder;
    const std::string nec = folder / "nec.txt";
    WriteFile(nec, NecExtract("PAYEE\r\n7\r\n950.50\r\n"));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"check", "--max-problems", "3", "--quiet", "--no-warnings", "--box", nec}, 0},
        {{"check", "--max-problems=0", nec}, 0},
        {{"convert", "--max-problems", "1", "--no-warnings", nec}, 0},
        {{"check", "--max-problems", "-1", nec}, 2},
        {{"check", "--max-problems", "x", nec}, 2},
        {{"check", "--max-problems", "99999999999999999999", nec}, 2},
        {{"check", "--max-problems", nec}, 2},
        {{"forms", "--quiet"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// Every listed extract is checked even after a failure, and the status is the highest of the
// files' statuses. A missing file gives 2, outranks a bad value's 1, and prints no summary line.
TEST(CliCheck, SeveralExtractsAreCheckedInTurnAndTheWorstStatusWins)
{
    TestFolder folder;
    const std::string good = folder / "good.txt";
    const std::string bad = folder / "bad.txt";
    const std::string missing = folder / "missing.txt";
    WriteFile(good, NecExtract("PAYEE\r\n7\r\n950.50\r\n"));
    // "12O.00" holds a letter O instead of a zero, so it is not an amount.
    WriteFile(bad, NecExtract("PAYEE\r\n7\r\n12O.00\r\n"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::size_t summaries;
    };
    const Case cases[] = {
        {{"check", good, good}, 0, 2},
        {{"check", good, bad}, 1, 2},
        {{"check", bad, good}, 1, 2},
        {{"check", missing, bad, good}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        std::size_t summaries = 0;
        // Counts the occurrences of the summary fragment. Starting each search one past the last
        // hit keeps a match from being counted twice.
        for (std::size_t at = 0; (at = r.out.find(": 1 record, ", at)) != std::string::npos; ++at)
            ++summaries;
        EXPECT_EQ(summaries, c.summaries) << r.out;
    }
}

// With --json, usage errors are reported as a JSON object on standard output with status 2, and
// standard error stays empty. This holds for unknown commands, missing paths, unknown options, bad
// option values and surplus arguments.
TEST(CliJson, UsageErrorsAreJsonToo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"chek", "--json", "x"},
        {"check", "--json"},
        {"check", "--json", "--bogus", "x"},
        {"check", "--json", "--max-problems", "x", "y"},
        {"check", "--json", "--date-order", "XYZ", "y"},
        {"convert", "--json", "a", "b"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(Joined(args));
        CliRunner cli;
        const CliResult r = cli.Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "");
        // The non-throwing parse returns a discarded value on bad JSON, so the assertion below can
        // print the raw output instead of aborting.
        const auto report = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << r.out;
        EXPECT_EQ(report["version"], 1);
        EXPECT_EQ(report["status"], "usage-error");
        EXPECT_EQ(report["exitStatus"], 2);
        ASSERT_TRUE(report["usageError"]["message"].is_string());
        EXPECT_FALSE(report["usageError"]["message"].get<std::string>().empty());
    }
    CliRunner cli;
    // The unknown command yields the suggestion "check", and "command" is null because no command
    // was recognised.
    const auto report = nlohmann::json::parse(cli.Run({"chek", "--json", "x"}).out);
    EXPECT_EQ(report["usageError"]["suggestion"], "check");
    EXPECT_TRUE(report["command"].is_null());
}

} // namespace
