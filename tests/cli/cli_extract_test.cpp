// ovdm convert and ovdm check in-process: the problem report, files written
// or not, exit statuses, standard input and --json.
#include "support/test_folder.h"
#include "cli_run.h"

#include "platform/platform_error.h"

#include <gtest/gtest.h>
#include <sstream>
#include <nlohmann/json.hpp>

namespace {

// The import file the worked example extract must produce: one comma-separated line per record,
// each ended by CR LF.
const std::string kWorkedImport =
    "\"PAYEE ONE\",,,,,,,07,,,N/A,,,,,,950.50,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n"
    "\"PAYEE TWO\",,,,,,,,,,N/A,,,,,,75,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n";

// Converting the worked example prints the file and folder names and the import steps. It writes
// the import file beside the extract under the "2021DM_" prefix and records that folder once.
TEST(CliConvert, WorkedExampleWritesTheImportFileAndPrintsTheInstructions)
{
    TestFolder folder;
    const std::string extract = folder / "1099-NEC_EXTRACT.txt";
    std::filesystem::copy_file(OV_EXAMPLES_DIR "/1099-NEC_EXTRACT.txt", extract);
    CliRunner cli;
    const CliResult r = cli.Run({"convert", extract});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Appending an empty part gives the folder with a trailing separator, as it is printed and
    // recorded.
    const std::string folderPart = (folder.path() / "").string(); // with the system's separator
    EXPECT_EQ(r.out, "Data Extract \"1099-NEC_EXTRACT.txt\" has been saved as\n"
                     "\n"
                     "FILE:  2021DM_1099-NEC_EXTRACT.txt\n"
                     "FOLDER:  " + folderPart + "\n"
                     "\n"
                     "This file is now ready for importing!\n"
                     "\n"
                     "In order to import this file\n"
                     "\n"
                     "- Start ORVANE.\n"
                     "- Open \"Client (Filer, Entity) Management\" from the \"Module\" menu.\n"
                     "- Double click the Client (Filer) to be used.\n"
                     "- Select Form \"1099-NEC\" from the \"Forms\" menu.\n"
                     "- Select \"Import ASCII Text File\" from the \"File\" menu.\n"
                     "- Browse to the FILE in the FOLDER shown above.\n"
                     "- Click the \"Open\" button.\n"
                     + Summary(extract, "2 records, 0 errors, 0 warnings"));
    EXPECT_EQ(ReadFile(folder / "2021DM_1099-NEC_EXTRACT.txt"), kWorkedImport);
    EXPECT_EQ(cli.recordedFolders, std::vector<std::string>{folderPart});
    // The folder holds only the extract and its import file, so nothing else is left behind.
    EXPECT_EQ(FolderListing(folder.path()), "1099-NEC_EXTRACT.txt 2021DM_1099-NEC_EXTRACT.txt");

    // A second run replaces the file with the same content.
    EXPECT_EQ(cli.Run({"convert", extract}).status, 0);
    EXPECT_EQ(ReadFile(folder / "2021DM_1099-NEC_EXTRACT.txt"), kWorkedImport);
}

// A data block with no records still yields an import file, and that file is empty.
TEST(CliConvert, EmptyDataBlockWritesAnEmptyFile)
{
    TestFolder folder;
    const std::string extract = folder / "empty.txt";
    WriteFile(extract, NecExtract(""));
    CliRunner cli;
    EXPECT_EQ(cli.Run({"convert", extract}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "2021DM_empty.txt"));
    EXPECT_EQ(ReadFile(folder / "2021DM_empty.txt"), "");
}

// A failed check prints the report, one line per problem and the summary,
// and writes nothing, not even over an earlier import file.
TEST(CliConvert, AFailedCheckWritesNothing)
{
    // name labels the trace. out is the report expected before the settings that end each summary
    // here.
    struct Case {
        const char* name;
        std::string extract;
        std::string out; // "{EXTRACT}" stands for the path
    };
    const Case cases[] = {
        {"bad value", NecExtract("ONE\r\n  100 \r\n1\r\n"),
         "{EXTRACT}:5: error: record 1, \"USPS Delivery Point\" (field 8, delivery point): \"100\" is outside 0 "
         "to 99; expected a number from 0 to 99 such as 07, or nothing (USPS DELIVERY POINT - Enter as 2 digits "
         "(00-99))\n"
         "{EXTRACT}: 1 record, 1 error, 0 warnings"},
        {"layout fault after a bad value", NecExtract("ONE\r\n100\r\n1\r\nTWO\r\n"),
         "{EXTRACT}:7: error: Field allocation error: the data block holds 4 lines, 3 per record: 1 whole record "
         "and 1 line left over; record 2, from line 7, has 1 of its 3 lines (a value line is missing or one too "
         "many somewhere in the data block)\n"
         "{EXTRACT}: 1 error, 0 warnings"},
        {"no FORM", "", "{EXTRACT}:1: error: FORM segment not found: the extract is empty; line 1 must begin with "
                        "\"FORM \" (the word and one blank, in any letter case)\n"
                        "{EXTRACT}: 1 error, 0 warnings"},
        {"no end marker", "FORM 1099-NEC\r\n" + kNecKey + "\r\n{BEGIN DATA}\r\n",
         "{EXTRACT}:4: error: {END DATA} not found: no line reads \"{END DATA}\"; it is expected at line 4\n"
         "{EXTRACT}: 1 error, 0 warnings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const std::string extract = folder / "nec.txt";
        WriteFile(extract, c.extract);
        // An earlier import file is planted first, to show that a failed check leaves it
        // unchanged.
        WriteFile(folder / "2021DM_nec.txt", "earlier import\r\n");
        CliRunner cli;
        const CliResult r = cli.Run({"convert", extract});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        std::string expected = c.out;
        // Replaces each "{EXTRACT}", nine characters long, with the real path.
        for (std::size_t at; (at = expected.find("{EXTRACT}")) != std::string::npos;)
            expected.replace(at, 9, extract);
        // Each summary ends with the decimal separator, date separator and date order the values
        // were read under.
        EXPECT_EQ(r.out, expected + "; decimal separator \".\", date separator \"/\", date order MDY\n");
        EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), "earlier import\r\n");
        EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt nec.txt");
        EXPECT_TRUE(cli.recordedFolders.empty());
    }
}

// A missing file, a folder, and a path inside a missing folder all give status 2 and the
// missing-file message, for both commands. Of the three, only the folder exists, and it is
// reported as a folder.
TEST(CliConvert, APathNamingNoFileGivesTheMissingFileMessage)
{
    TestFolder folder;
    for (const std::string command : {"convert", "check"}) {
        // A path that begins with "/" is no Windows-style option on any system.
        for (const std::string& path :
             {folder / "missing.txt", folder.path().string(), std::string("/no such folder/missing.txt")}) {
            SCOPED_TRACE(command + " " + path);
            CliRunner cli;
            const CliResult r = cli.Run({command, path});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "");
            const std::string why = path == folder.path().string() ? "the path names a folder" : "no such file";
            EXPECT_EQ(r.out, path + ": error: Failed to open data extract: " + why + "\n"
                                 + Summary(path, "1 error, 0 warnings"));
            // The box's text is still there.
            const CliResult box = cli.Run({command, "--box", path});
            EXPECT_NE(box.out.find("Failed to open data extract:\n\n" + path + "\n\nUsage: ovdm " + command
                                   + " \"File specification\"\n\n"
                                     "\"File specification\" = fully qualified file name of your data extract!\n"),
                      std::string::npos)
                << box.out;
        }
    }
}

// Output failures come only after the checks passed, with status 3.
TEST(CliConvert, OutputThatCannotBeWrittenGivesStatusThree)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    WriteFile(extract, NecExtract("ONE\r\n7\r\n1\r\n"));
    // A folder bearing the import file's name makes the write fail, but only after the checks
    // pass.
    std::filesystem::create_directory(folder / "2021DM_nec.txt"); // the import file cannot take its place
    CliRunner cli;
    CliResult r = cli.Run({"convert", extract});
    // Status 3 marks an output failure, apart from 1 for failed checks and 2 for a missing file.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, extract + ": error: Cannot create file \"" + (folder / "2021DM_nec.txt")
                         + "\": " + FolderInThePlaceReason() + "\n" + Summary(extract, "1 record, 1 error, 0 warnings"));
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt nec.txt");
    EXPECT_TRUE(cli.recordedFolders.empty());

    // A check failure is still reported first.
    WriteFile(extract, NecExtract("ONE\r\nA\r\n1\r\n"));
    // The checks run before anything is written, so the bad value gives status 1 even with the
    // folder in the way.
    r = cli.Run({"convert", extract});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(extract + ":5: error: record 1, \"USPS Delivery Point\""), std::string::npos) << r.out;
}

// The folder is recorded only after the file is written, so a failure there leaves the import file
// on disk and still gives status 3.
TEST(CliConvert, ARegistryFailureKeepsTheImportFile)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    WriteFile(extract, NecExtract("ONE\r\n7\r\n1\r\n"));
    CliRunner cli;
    ov::CliEnvironment env = cli.Environment();
    // Replaces the recording step with one that always throws the platform error.
    env.recordImportFolder = [](const std::string&) {
        throw ov::PlatformError(ov::PlatformFault::SetData, ov::FailedToSetDataMessage("TextDirectory"));
    };
    const CliResult r = cli.Run({"convert", extract}, env);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
    // The box's text stays; the report line says that the import file is there.
    EXPECT_EQ(r.out, extract + ": error: Failed to set data for 'TextDirectory': \"" + (folder / "2021DM_nec.txt")
                         + "\" written, but the folder was not recorded\n"
                         + Summary(extract, "1 record, 1 error, 0 warnings"));
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"),
              "ONE,,,,,,,07,,,N/A,,,,,,1,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n");

    // The JSON names the import file that is on disk, and the reason the registry gave.
    env.recordImportFolder = [](const std::string&) {
        // The third argument is the detail the platform gave; the JSON explanation appends it
        // after a colon.
        throw ov::PlatformError(ov::PlatformFault::CreateKey, ov::FailedToCreateKeyMessage("Import\\OV2021"),
                                "/home/u/.config/ORVANE/registry.ini: Is a directory");
    };
    const CliResult json = cli.Run({"convert", "--json", extract}, env);
    EXPECT_EQ(json.status, 3);
    const auto report = nlohmann::json::parse(json.out);
    const auto& x = report["extracts"][0];
    EXPECT_EQ(x["status"], "output-failed");
    // The entry names the import file even though the run failed, because the file was written.
    EXPECT_EQ(x["importFile"], folder / "2021DM_nec.txt");
    ASSERT_EQ(x["problems"].size(), 1u);
    EXPECT_EQ(x["problems"][0]["explanation"],
              "\"" + (folder / "2021DM_nec.txt")
                  + "\" written, but the folder was not recorded: /home/u/.config/ORVANE/registry.ini: Is a directory");
}

// check reads and judges the extract but writes no import file and records no folder.
TEST(CliCheck, PrintsTheSummaryAndWritesNothing)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    WriteFile(extract, NecExtract("ONE\r\n7\r\n1\r\nTWO\r\n\r\n2\r\n"));
    CliRunner cli;
    const CliResult r = cli.Run({"check", extract});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Summary(extract, "2 records, 0 errors, 0 warnings"));
    EXPECT_EQ(FolderListing(folder.path()), "nec.txt");
    EXPECT_TRUE(cli.recordedFolders.empty());
}

// Every problem in file order, one line each, then the summary; the report's
// options choose what is listed, never what is counted.
TEST(CliCheck, ReportsEveryProblemThenTheSummary)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    WriteFile(extract, NecExtract("ONE\r\n100\r\n-1\r\nTWO\r\n7\r\nabc\r\nTHREE\r\n7\r\n1\r\n"));
    const std::string lines[] = {
        extract + ":5: error: record 1, \"USPS Delivery Point\" (field 8, delivery point): \"100\" is outside 0 to "
                  "99; expected a number from 0 to 99 such as 07, or nothing (USPS DELIVERY POINT - Enter as 2 "
                  "digits (00-99))\n",
        extract + ":6: warning: record 1, \"Nonemployee compensation\" (field 17, currency): \"-1\" read as \"1\": "
                  "this amount cannot be negative, so its minus sign is dropped\n",
        extract + ":9: error: record 2, \"Nonemployee compensation\" (field 17, currency): \"abc\" is not an "
                  "amount; expected an amount (a minus sign is dropped) such as 1234.56 or $1,234.56 (CURRENCY - "
                  "Cannot be negative)\n",
    };
    // The counts stay at 2 errors and 1 warning whatever the options choose to list.
    const std::string summary = Summary(extract, "3 records, 2 errors, 1 warning");
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    // --max-problems stops the listing after that many lines and notes it at the end of the
    // summary, before its newline.
    const Case cases[] = {
        {{}, lines[0] + lines[1] + lines[2] + summary},
        {{"--all"}, lines[0] + lines[1] + lines[2] + summary},
        {{"--no-warnings"}, lines[0] + lines[2] + summary},
        {{"--quiet"}, summary},
        {{"--max-problems", "2"}, lines[0] + lines[1] + summary.substr(0, summary.size() - 1)
                                      + "; listing stopped after 2 problems\n"},
        {{"--max-problems", "1", "--no-warnings"}, lines[0] + summary.substr(0, summary.size() - 1)
                                                       + "; listing stopped after 1 problem\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(extract);
        SCOPED_TRACE(Joined(args));
        CliRunner cli;
        const CliResult r = cli.Run(args);
        // Errors remain, so every option set still ends with status 1.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }

    // --box adds the desktop program's box text behind each error's line.
    CliRunner cli;
    // Field # counts the value's line within its record, while the report line names the template
    // position, 8 or 17.
    const CliResult box = cli.Run({"check", "--box", "--no-warnings", extract});
    EXPECT_EQ(box.out, lines[0] + "EXTRACT = " + extract + "\n\nRecord # 1, Field # 2\n"
                       "Destination field \"USPS Delivery Point\" maps to an invalid USPS Delivery Point \"100\"\n\n"
                       + lines[2] + "EXTRACT = " + extract + "\n\nRecord # 2, Field # 3\n"
                       "Destination field \"Nonemployee compensation\" maps to an invalid currency value \"abc\"\n\n"
                       + summary);

    // Warnings alone pass.
    WriteFile(extract, NecExtract("ONE\r\n7\r\n-1\r\n"));
    // With only a warning left, the check passes with status 0.
    const CliResult warned = cli.Run({"check", "--quiet", extract});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, Summary(extract, "1 record, 0 errors, 1 warning"));
}

// Control characters of a value cannot reach the terminal as they are.
TEST(CliCheck, ControlCharactersInValuesAreEscaped)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    // The third value ends in an escape sequence that would clear a terminal.
    WriteFile(extract, NecExtract("ONE\r\n7\r\n1\x1B[2J\r\n"));
    CliRunner cli;
    const CliResult r = cli.Run({"check", "--no-warnings", extract});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    // The escape byte is shown as \x1b, so the sequence reaches the output as plain text.
    EXPECT_NE(r.out.find("\"1\\x1b[2J\" is not an amount"), std::string::npos) << r.out;
}

// "-" reads the extract from standard input.
TEST(CliCheck, StandardInputIsReadForADash)
{
    CliRunner cli;
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good);
        std::istringstream input(NecExtract(good ? "ONE\r\n7\r\n1\r\n" : "ONE\r\n7\r\nx\r\n"));
        ov::CliEnvironment env = cli.Environment();
        // The run reads from this stream instead of the process's standard input.
        env.standardInput = &input;
        const CliResult r = cli.Run({"check", "--quiet", "-"}, env);
        EXPECT_EQ(r.status, good ? 0 : 1);
        // Standard input is named "<stdin>" in the summary, and the status follows the single
        // value's result.
        EXPECT_EQ(r.out, Summary("<stdin>", good ? "1 record, 0 errors, 0 warnings" : "1 record, 1 error, 0 warnings"));
    }
}

// convert has no standard input: its import file goes beside the extract.
TEST(CliConvert, ADashIsAUsageError)
{
    CliRunner cli;
    std::istringstream input(NecExtract("ONE\r\n7\r\n1\r\n"));
    ov::CliEnvironment env = cli.Environment();
    env.standardInput = &input;
    // convert writes its import file beside the extract, so "-" is refused with status 2, a
    // message on the error stream and nothing on standard output.
    const CliResult r = cli.Run({"convert", "-"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("takes a file, not \"-\""), std::string::npos) << r.err;
    EXPECT_TRUE(cli.recordedFolders.empty());
}

// A relative path records the import file's folder as an absolute one.
TEST(CliConvert, RelativePathRecordsAnAbsoluteFolder)
{
    TestFolder folder;
    WriteFile(folder / "nec.txt", NecExtract("ONE\r\n7\r\n1\r\n"));
    const auto previous = std::filesystem::current_path();
    // The working directory is restored right after the run, so a failing check below cannot leave
    // later tests inside the test folder.
    std::filesystem::current_path(folder.path());
    CliRunner cli;
    const CliResult r = cli.Run({"convert", "nec.txt"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(r.status, 0);
    // canonical gives the absolute folder with any symbolic links resolved, and both the recorded
    // folder and the printed one must match it.
    const std::string absolute = std::filesystem::canonical(folder.path()).string() + FolderSeparator();
    EXPECT_EQ(cli.recordedFolders, std::vector<std::string>{absolute});
    EXPECT_NE(r.out.find("\nFOLDER:  " + absolute + "\n"), std::string::npos) << r.out;
}

// With --json, convert prints a single JSON object in format version 1. It carries one extract
// entry with the form, the record count and the import file, and the file itself is still written.
TEST(CliJson, ConvertReportsOneObjectOnly)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    std::filesystem::copy_file(OV_EXAMPLES_DIR "/1099-NEC_EXTRACT.txt", extract);
    CliRunner cli;
    const CliResult r = cli.Run({"convert", "--json", extract});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["command"], "convert");
    EXPECT_EQ(json["status"], "ok");
    EXPECT_EQ(json["exitStatus"], 0);
    ASSERT_EQ(json["extracts"].size(), 1u);
    const auto& x = json["extracts"][0];
    EXPECT_EQ(x["path"], extract);
    EXPECT_EQ(x["form"], "1099-NEC");
    EXPECT_EQ(x["records"], 2);
    EXPECT_EQ(x["importFile"], folder / "2021DM_nec.txt");
    EXPECT_TRUE(x["problems"].empty());
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), kWorkedImport);
}

TEST(CliJson, CheckReportsWhereEachProblemIs)
{
    TestFolder folder;
    const std::string extract = folder / "nec.txt";
    // The second value holds bytes that are not UTF-8.
    WriteFile(extract, NecExtract("ONE\r\n\xE9\xFF\r\n-1\r\n"));
    CliRunner cli;
    // The bad value's bytes must come out in the JSON as the characters shown below, not as raw
    // bytes.
    const CliResult r = cli.Run({"check", "--json", extract});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["status"], "invalid");
    EXPECT_EQ(json["summary"]["errors"], 1);
    EXPECT_EQ(json["summary"]["warnings"], 1);
    const auto& x = json["extracts"][0];
    EXPECT_EQ(x["records"], 1);
    EXPECT_TRUE(x["importFile"].is_null());
    ASSERT_EQ(x["problems"].size(), 2u);
    // field 2 is the value's place within its record; position 8 is its field in the template.
    const auto& e = x["problems"][0];
    EXPECT_EQ(e["kind"], "error");
    EXPECT_EQ(e["fault"], "BadValue");
    EXPECT_EQ(e["record"], 1);
    EXPECT_EQ(e["field"], 2);
    EXPECT_EQ(e["position"], 8);
    EXPECT_EQ(e["label"], "USPS Delivery Point");
    EXPECT_EQ(e["typeCode"], "u");
    EXPECT_EQ(e["value"], "\xC3\xA9\xC3\xBF"); // each byte as its ISO 8859-1 character
    EXPECT_EQ(e["line"], 5);
    EXPECT_EQ(e["message"], nlohmann::json::array({"EXTRACT = " + extract, "", "Record # 1, Field # 2",
                                                   "Destination field \"USPS Delivery Point\" maps to an invalid "
                                                   "USPS Delivery Point \"\xC3\xA9\xC3\xBF\""}));
    // The warning follows the error in file order, on the next line.
    EXPECT_EQ(x["problems"][1]["kind"], "warning");
    EXPECT_EQ(x["problems"][1]["fault"], "MinusDropped");
    EXPECT_EQ(x["problems"][1]["line"], 6);
}

// Faults found before any value is read leave the record count and the problem's record null. They
// still carry the box message and an explanation. An unknown form gives status 1; a missing file
// gives 2.
TEST(CliJson, FailuresBeforeTheValuesCarryTheirMessageAndFacts)
{
    TestFolder folder;
    struct Case {
        std::string path;
        int status;
        const char* statusName;
        const char* fault;
    };
    const std::string extract = folder / "nec.txt";
    WriteFile(extract, "FORM 1099-XYZ\r\n");
    const Case cases[] = {
        {extract, 1, "invalid", "FormUnknown"},
        {folder / "missing.txt", 2, "missing", "MissingFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CliRunner cli;
        const CliResult r = cli.Run({"convert", "--json", c.path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        const auto json = nlohmann::json::parse(r.out);
        EXPECT_EQ(json["status"], c.statusName);
        const auto& x = json["extracts"][0];
        EXPECT_TRUE(x["records"].is_null());
        ASSERT_EQ(x["problems"].size(), 1u);
        EXPECT_EQ(x["problems"][0]["fault"], c.fault);
        EXPECT_TRUE(x["problems"][0]["record"].is_null());
        EXPECT_FALSE(x["problems"][0]["message"].empty());
        EXPECT_FALSE(x["problems"][0]["explanation"].get<std::string>().empty());
    }
}

// Two million empty lines follow the key, and the summary expects one record for each.
TEST(CliConvert, MillionsOfEmptyValuesStreamThrough)
{
    TestFolder folder;
    const std::string extract = folder / "empty_values.txt";
    {
        // Binary mode writes the bare LF endings unchanged on every system.
        std::ofstream out(extract, std::ios::binary);
        out << "FORM 1099-NEC\nKEY 028" << std::string(27, '0') << "1\n{BEGIN DATA}\n";
        out << std::string(2000000, '\n') << "{END DATA}\n";
    }
    CliRunner cli;
    // Every record is empty: each has its warning, counted but not printed.
    const CliResult r = cli.Run({"check", "--quiet", extract});
    // Warnings alone keep the status at 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Summary(extract, "2000000 records, 0 errors, 2000000 warnings"));
}

} // namespace
