// ovdm forms, fields, template, --help, --version and usage errors.
#include "cli_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "extract/reading/line_reader.h"
#include "support/test_files.h"

#include <algorithm>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

// Splits at each '\n' with getline, which drops the newline, so "a\nb\n" gives two lines rather
// than three, an empty text gives none, and any '\r' stays on its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Cli, FormsListsTheOfferedFormsInComboOrder)
{
    CliRunner cli;
    const CliResult r = cli.Run({"forms"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = Lines(r.out);
    // Each line is a form name, a tab and a number; 1099-NEC's 28 and W-2G's 32 match the field
    // counts that the fields test below expects, and indexes 20 and 33 pin the order between the
    // two ends.
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines.front(), "1094\t72");
    EXPECT_EQ(lines[20], "1099-NEC\t28");
    EXPECT_EQ(lines[33], "W-2C\t98");
    EXPECT_EQ(lines.back(), "W-2G\t32");
    // Counts lines that begin with "ALE"; zero means no such entry is offered, which agrees with
    // "fields ALE Group" being a usage error below.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("ALE") == 0; }), 0);
}

TEST(Cli, FieldsListsAFormsFieldsInAnyLetterCase)
{
    // index is zero-based into the listing while the line's first column is the one-based
    // position, so index 62 of W-2's 63 lines reads "63".
    struct Case {
        const char* form;
        std::size_t count;
        std::size_t index;
        const char* line;
    };
    // "W-2" and "w-2" give the same 63 lines and "1095-b ci" is matched too, so the form lookup
    // ignores letter case.
    const Case cases[] = {
        {"W-2", 63, 0, "1\t$\ttext\tFile (Control) number\tSTRING DATA - No special formatting required"},
        {"w-2", 63, 62, "63\t$\ttext\tClient ID\tSTRING DATA - No special formatting required"},
        {"1099-nec", 28, 16, "17\tc\tcurrency\tNonemployee compensation\tCURRENCY - Cannot be negative"},
        {"1095-b ci", 22, 21, "22\t$\ttext\tClient ID\tSTRING DATA - No special formatting required"},
        {"W-2G", 32, 15,
         "16\tg\twager code\tType of wager code (1-9)\t1=Horses, 2=Dogs, 3=Jai-alai, 4=Lottery, 5=Keno, 6=Bingo, "
         "7=Slots, 8=Poker, 9=Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        CliRunner cli;
        const CliResult r = cli.Run({"fields", c.form});
        EXPECT_EQ(r.status, 0);
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(lines[c.index], c.line);
    }
}

// The JSON listing says what the tab-separated one says, field for field.
TEST(Cli, FieldsAsJsonAgreeWithTheListing)
{
    for (const char* form : {"W-2", "1099-NEC", "1098", "W-2G"}) {
        SCOPED_TRACE(form);
        CliRunner cli;
        const CliResult plain = cli.Run({"fields", form});
        // The same runner serves both runs, so the plain and JSON listings come from one setup.
        const CliResult json = cli.Run({"fields", form, "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        const auto j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j["version"], 1);
        EXPECT_EQ(j["form"], form);
        const auto lines = Lines(plain.out);
        // Sizes are compared first and asserted, so the loop below never indexes past either list.
        ASSERT_EQ(j["fields"].size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& f = j["fields"][i];
            // Rebuilds a tab-separated line from the five JSON members in listing order; any
            // member that differs from its plain counterpart makes the rebuilt line differ.
            const std::string line = std::to_string(f["position"].get<int>()) + "\t" + f["typeCode"].get<std::string>()
                                     + "\t" + f["typeName"].get<std::string>() + "\t" + f["label"].get<std::string>()
                                     + "\t" + f["hint"].get<std::string>();
            EXPECT_EQ(line, lines[i]);
        }
    }
}

TEST(Cli, TemplateAsAnEmptySheet)
{
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // Positions after the form set the column order (1 17 vs 17 1); a "," decimal separator
    // switches the delimiter to ';' wherever the options stand; "tab" names the tab character;
    // field 10's label holds commas, so it is quoted with ',' and bare with ';'.
    const Case cases[] = {
        {{"template", "--csv", "1099-NEC", "1", "17"}, "Name line 1,Nonemployee compensation\r\n"},
        {{"template", "--csv", "1099-NEC", "17", "1"}, "Nonemployee compensation,Name line 1\r\n"},
        {{"--decimal-separator", ",", "template", "--csv", "1099-NEC", "1", "17"},
         "Name line 1;Nonemployee compensation\r\n"},
        {{"template", "1099-NEC", "1", "17", "--csv", "--decimal-separator", ","},
         "Name line 1;Nonemployee compensation\r\n"},
        {{"template", "--csv", "--delimiter", "tab", "1099-NEC", "1", "17"}, "Name line 1\tNonemployee compensation\r\n"},
        {{"template", "--csv", "1098", "10", "12"}, "\"Foreign city, province, postal code\",TIN Type\r\n"},
        {{"template", "--csv", "--delimiter", ";", "1098", "10", "12"}, "Foreign city, province, postal code;TIN Type\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        CliRunner cli;
        const CliResult r = cli.Run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    CliRunner cli;
    const CliResult every = cli.Run({"template", "--csv", "W-2"});
    // With no positions every field is a column: W-2's 63 fields give 62 separating commas.
    EXPECT_EQ(std::count(every.out.begin(), every.out.end(), ','), 62) << every.out;
}

TEST(Cli, TemplateIsTheDocumentTheDesktopProgramShows)
{
    std::string expected;
    // Each golden line gets its '\n' back, so the output must end every line, the last included,
    // with a line feed.
    for (const std::string& line : ReadLines(OV_TEMPLATE_GOLDEN))
        expected += line + "\n";
    // An empty golden text would let an empty output pass, so it is refused first.
    ASSERT_FALSE(expected.empty());
    CliRunner cli;
    const CliResult r = cli.Run({"template", "1098-e", "15", "1", "12"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

TEST(Cli, UsageErrorsGiveOneLineAndStatusTwo)
{
    // Among these, "template W-2" fails without positions while "template --csv W-2" succeeds
    // above; 0 and 64 fall outside W-2's positions 1 to 63; and --delimiter without --csv is
    // refused.
    const std::vector<std::vector<std::string>> cases = {
        {"bogus"},
        {"template", "W-2"},
        {"fields"},
        {"fields", "XYZ"},
        {"fields", "ALE Group"},
        {"fields", "Clients"},
        {"template", "W-2", "0"},
        {"template", "W-2", "64"},
        {"template", "W-2", "x"},
        {"template", "NOPE", "1"},
        {"template", "--csv", "W-2", "64"},
        {"template", "--csv", "--delimiter", "x", "W-2"},
        {"template", "--delimiter", ";", "W-2", "1"},
        {"convert"},
        {"convert", "a", "b"},
        {"check", "--bogus", "x"},
        {"convert", "-x.txt"},
        {"--bogus"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(Joined(args));
        CliRunner cli;
        const CliResult r = cli.Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // rfind with start 0 can only match at the beginning, so this checks that the message
        // starts with "ovdm: ".
        EXPECT_EQ(r.err.rfind("ovdm: ", 0), 0u) << r.err;
        // Exactly one '\n', and the check below puts it at the end: one line and nothing after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    }
}

TEST(Cli, HelpAndVersion)
{
    CliRunner cli;
    CliResult r = cli.Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ovdm 2021.1.0\n");

    r = cli.Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Only presence is checked, so the help text may order or phrase these freely.
    for (const char* word : {"forms", "fields", "template", "convert", "check", "Exit status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;

    r = cli.Run({"check", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--all"), std::string::npos);
}

// What escapes a run ends ovdm with a status and a line, not with std::terminate.
TEST(Cli, AFailureThatEscapesARunGivesAStatusAndAMessage)
{
    struct Case {
        const char* what;
        std::exception_ptr failure;
        int status;
        std::string message;
    } cases[] = {
        {"the extract cannot be read", std::make_exception_ptr(ov::ReadFailure("Input/output error")), 2,
         "ovdm: cannot read the extract: Input/output error\n"},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), 3, "ovdm: out of memory\n"},
        {"any other exception", std::make_exception_ptr(std::runtime_error("registry gone")), 3,
         "ovdm: registry gone\n"},
        {"not an exception class", std::make_exception_ptr(42), 3, "ovdm: unexpected failure\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream err;
        // A ReadFailure maps to status 2 with a "cannot read the extract" prefix, other std
        // exceptions (bad_alloc included) map to 3, and a thrown int gets the generic "unexpected
        // failure" text.
        EXPECT_EQ(ov::ReportEscapedFailure(c.failure, err), c.status);
        EXPECT_EQ(err.str(), c.message);
    }
}

} // namespace
