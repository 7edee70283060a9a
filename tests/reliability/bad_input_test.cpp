// Input no customer program should write, fed to the built ovdm: garbage,
// stray NUL and high bytes, odd line ends, an overlong KEY, values of a
// megabyte, lines of a gigabyte, ten million empty lines, paths that need care
// and a link where the import file goes. Each run ends with an answer: a
// whole import file, or a message naming the extract and nothing written.
#include "reliability_fixture.h"

#include "platform/registry_store.h"

#include <unistd.h>

namespace reliability {
namespace {

// Reads a stored sample extract from the folder the build names in OV_RELIABILITY_DATA.
std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(OV_RELIABILITY_DATA) + "/" + name);
}

// One 1099-NEC import line with fields 1, 8 and 17 as given and every other
// field at its default.
std::string NecImportLine(const std::string& name, const std::string& deliveryPoint, const std::string& amount)
{
    // Index i holds field i + 1; field 11 is "N/A", fields 19, 21, 22, 24 and 25 are "0.00", and
    // nothing is quoted here, so callers pass names already quoted as the import file shows them.
    std::vector<std::string> values(28);
    values[0] = name;
    values[7] = deliveryPoint;
    values[10] = "N/A";
    values[16] = amount;
    for (int p : {19, 21, 22, 24, 25})
        values[static_cast<std::size_t>(p - 1)] = "0.00";
    std::string line;
    // Commas go between the 28 values only, so a line whose last three fields are empty ends in
    // three commas before its CRLF.
    for (std::size_t i = 0; i < values.size(); ++i)
        line += (i ? "," : "") + values[i];
    return line + "\r\n";
}

// The message's first line, up to the terminal's line end.
std::string FirstLine(const std::string& err)
{
    // Without a line break find gives npos, and substr then keeps the whole message.
    return err.substr(0, err.find('\n'));
}

class BadExtracts : public ReliabilityTest {
protected:
    // A run that must fail a check: its message begins with `firstLine` and
    // names the extract, and nothing is written.
    void ExpectRejected(const std::string& extract, const std::string& firstLine, int exitCode = 1)
    {
        // The registry as seeded before the run; a rejected run must leave it byte for byte.
        const std::string registry = SeedRegistry();
        // Listing the extract's folder before and after shows any import file or temporary file a
        // failed run left.
        const std::string before = TreeListing(fs::path(extract).parent_path());
        const OvdmResult r = Run(Convert(extract));
        EXPECT_EQ(r.exitCode, exitCode) << Describe(r);
        // Only the first line's first firstLine.size() characters are compared, so a long line can
        // be checked by its prefix.
        EXPECT_EQ(FirstLine(BoxMessage(r)).substr(0, firstLine.size()), firstLine) << Describe(r);
        EXPECT_NE(BoxMessage(r).find("EXTRACT = " + extract), std::string::npos) << "the message names the extract";
        EXPECT_EQ(r.err, "");
        // The instructions start with "FILE:  "; none may follow a failed check.
        EXPECT_EQ(r.out.find("FILE:  "), std::string::npos) << "instructions after a failed check";
        EXPECT_EQ(TreeListing(fs::path(extract).parent_path()), before) << "something was written";
        EXPECT_EQ(ReadFile(RegistryFile()), registry);
    }

    // A run that must succeed, its instructions naming the import file;
    // returns the import file.
    std::string ExpectConverted(const std::string& extract, std::optional<rlim_t> memoryLimit = std::nullopt)
    {
        OvdmRun run = Convert(extract);
        run.memoryLimit = memoryLimit;
        const OvdmResult r = Run(run);
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.err, "");
        // The import goes beside the extract as "2021DM_" plus its name, and the registry must
        // hold that folder with a trailing slash: /d/nec.txt gives /d/2021DM_nec.txt and "/d/".
        const std::string folder = fs::path(extract).parent_path().string() + "/";
        const std::string importName = "2021DM_" + fs::path(extract).filename().string();
        EXPECT_NE(r.out.find("FILE:  " + importName + "\n"), std::string::npos) << Describe(r);
        // The registry is read from the INI file RegistryFile names.
        EXPECT_EQ(ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue), folder);
        return ReadFile(folder + importName);
    }
};

TEST_F(BadExtracts, GarbageAndStrayBytesAreRejectedByTheFirstCheckTheyBreak)
{
    std::string random(1 << 20, '\0');
    std::uint32_t seed = 7;
    for (char& c : random) {
        // A fixed multiply-add on a seed of 7 gives the same megabyte on every run.
        seed = seed * 1664525u + 1013904223u;
        // No byte that could start a marker or end the text early.
        c = static_cast<char>(((seed >> 24) % 200) + 40);
        if (c == '{' || c == '}')
            c = '#';
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* firstLine;
    } cases[] = {
        {"binary_garbage.bin", Fixture("binary_garbage.bin"), "FORM segment not found."},
        {"nul_in_data_block.txt", Fixture("nec_nul_in_data_block.txt"), "{END DATA} not found."},
        {"only_nul_bytes.txt", std::string(1 << 20, '\0'), "FORM segment not found."},
        {"nul_first.txt", std::string(1, '\0') + Fixture("nec_crlf.txt"), "FORM segment not found."},
        {"garbage_after_the_key.txt", kNecHead + random, "{BEGIN DATA} not found."},
        {"garbage_as_the_data_block.txt", kNecHead + "{BEGIN DATA}\r\n" + random, "{END DATA} not found."},
    };
    // Each case is rejected at the first marker it lacks; a NUL byte ends the text, so one inside
    // the data block hides its end marker and one at the start hides the FORM line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(data + "/" + c.name, c.bytes);
        ExpectRejected(data + "/" + c.name, c.firstLine);
    }
}

TEST_F(BadExtracts, HighBytesPassIntoTheImportFileAsTheyStand)
{
    WriteFile(data + "/high.txt", Fixture("nec_high_bytes.txt"));
    // Bytes above 127 are copied into the names unchanged, not converted or dropped.
    EXPECT_EQ(ExpectConverted(data + "/high.txt"),
              NecImportLine("\xC9MILE\xFF\x80", "07", "950.50") + NecImportLine("\"\xE9t\xE9 caf\xE9\"", "", "1"));
}

TEST_F(BadExtracts, EveryKindOfLineEndGivesTheSameImportFile)
{
    WriteFile(data + "/crlf.txt", Fixture("nec_crlf.txt"));
    const std::string expected = ExpectConverted(data + "/crlf.txt");
    EXPECT_EQ(expected, NecImportLine("\"PAYEE ONE\"", "07", "950.50") + NecImportLine("\"PAYEE TWO\"", "", "75") +
                            NecImportLine("\"SUITE 5, FLOOR 2\"", "07", "1000.00") +
                            NecImportLine("\"\"\"QUOTED\"\"\"", "00", "0"));
    std::string lf = Fixture("nec_crlf.txt");
    // Erases the CR of each CRLF, searching from the start each time, to make an LF-only copy of
    // the fixture.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    // Every variant must give the CRLF import byte for byte.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"cr_only.txt", Fixture("nec_cr_only.txt")},
             {"mixed.txt", Fixture("nec_mixed_line_ends.txt")},
             {"lf_only.txt", lf},
         }) {
        SCOPED_TRACE(name);
        WriteFile(data + "/" + name, bytes);
        EXPECT_EQ(ExpectConverted(data + "/" + name), expected);
    }
}

TEST_F(BadExtracts, AKeyOfAThousandFlagsFailsItsChecksums)
{
    // Only the three-digit count that matches its flags, 999 of 999, passes the KEY segment's
    // checksum and reaches the form's own; a four-digit count fails there even when it matches.
    struct Case {
        const char* what;
        std::string key;
        const char* firstLine;
    } cases[] = {
        {"count 000 before 1000 flags", "KEY 000" + std::string(1000, '1'), "KEY segment checksum error."},
        {"count 999 before 999 flags", "KEY 999" + std::string(999, '1'),
         "1099-NEC (2021) checksum error in KEY segment."},
        {"count 1000 before 1000 flags", "KEY 1000" + std::string(1000, '0'), "KEY segment checksum error."},
        {"count 028 before 1000 flags", "KEY 028" + std::string(1000, '1'), "KEY segment checksum error."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string extract = data + "/key" + std::to_string(++n) + ".txt";
        // Each extract holds only the FORM line, the KEY and a one-line data block.
        WriteFile(extract, "FORM 1099-NEC\r\n" + c.key + "\r\n{BEGIN DATA}\r\nX\r\n{END DATA}\r\n");
        ExpectRejected(extract, c.firstLine);
    }
}

TEST_F(BadExtracts, ValuesOfAMegabyte)
{
    const std::size_t mb = 1 << 20;
    std::string withCommasAndQuotes;
    // Repeats "A, \"B\" " until at least a megabyte, ending in a blank.
    while (withCommasAndQuotes.size() < mb)
        withCommasAndQuotes += "A, \"B\" ";
    const std::string digits(mb, '9');
    const std::string zerosThenOne = std::string(mb, '0') + "1";
    const auto extract = [](const std::string& name, const std::string& dp, const std::string& amount) {
        return kNecHead + "{BEGIN DATA}\r\n" + name + "\r\n" + dp + "\r\n" + amount + "\r\n{END DATA}\r\n";
    };
    std::string quoted = "\"";
    // Quotes the name as the import file holds it: each quote doubled, the whole wrapped in
    // quotes.
    for (char c : withCommasAndQuotes)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted.pop_back(); // the trailing blank goes with the trimming
    quoted += "\"";

    WriteFile(data + "/name.txt", extract(withCommasAndQuotes, "7", "1"));
    EXPECT_EQ(ExpectConverted(data + "/name.txt"), NecImportLine(quoted, "07", "1"));
    WriteFile(data + "/zeros.txt", extract("X", "", zerosThenOne));
    // A megabyte of leading zeros stays in the amount as written.
    EXPECT_EQ(ExpectConverted(data + "/zeros.txt"), NecImportLine("X", "", zerosThenOne));
    // A megabyte of blanks before "5" and of tabs after it is trimmed away, and the delivery point
    // is padded to "05", as "7" becomes "07".
    WriteFile(data + "/blanks.txt", extract("X", std::string(mb, ' ') + "5" + std::string(mb, '\t'), "1"));
    EXPECT_EQ(ExpectConverted(data + "/blanks.txt"), NecImportLine("X", "05", "1"));

    WriteFile(data + "/amount.txt", extract("X", "7", digits));
    // A megabyte of nines is refused as an amount and as a delivery point; the message's first
    // line is the extract's name.
    ExpectRejected(data + "/amount.txt", "EXTRACT = " + data + "/amount.txt");
    WriteFile(data + "/dp.txt", extract("X", digits, "1"));
    ExpectRejected(data + "/dp.txt", "EXTRACT = " + data + "/dp.txt");
    WriteFile(data + "/title.txt", "FORM 1099-NEC" + std::string(mb, 'X') + "\r\n");
    // The title line is checked by its start alone: the title and its first hundred X's.
    ExpectRejected(data + "/title.txt", "FORM 1099-NEC" + std::string(100, 'X'));
}

TEST_F(BadExtracts, LinesOfAGigabyte)
{
    if (kSanitized)
        GTEST_SKIP() << "1 GB inputs take minutes under AddressSanitizer; the plain build runs them";
    constexpr std::uint64_t kGigabyte = std::uint64_t(1) << 30;
    // Pieces of 16 MB: call 0 writes head, calls 1 to 64 the gigabyte, call 65 tail, and call 66
    // ends the file.
    constexpr std::uint64_t kPiece = 1 << 24;
    const std::string record = "PAYEE ONE\r\n7\r\n950.50\r\n";
    const std::string expected = NecImportLine("\"PAYEE ONE\"", "07", "950.50");
    // head, then a gigabyte of `fill`, then tail.
    const auto write = [&](const std::string& path, const std::string& head, char fill, const std::string& tail) {
        WriteLarge(path, [&](std::uint64_t i, std::string& bytes) {
            if (i == 0)
                bytes = head;
            else if (i <= kGigabyte / kPiece)
                bytes.assign(kPiece, fill);
            else if (i == kGigabyte / kPiece + 1)
                bytes = tail;
            else
                return false;
            return true;
        });
    };

    // The gigabyte line lies between the head and the data block.
    write(data + "/free.txt", kNecHead, 'x', "\r\n{BEGIN DATA}\r\n" + record + "{END DATA}\r\n");
    // A line that is not looked at is not held: 512 MB of address space is plenty.
    EXPECT_EQ(ExpectConverted(data + "/free.txt", rlim_t(512) << 20), expected);
    fs::remove(data + "/free.txt");

    // Here it follows the data block.
    write(data + "/after.txt", kNecHead + "{BEGIN DATA}\r\n" + record + "{END DATA}\r\n", 'x', "\r\n");
    EXPECT_EQ(ExpectConverted(data + "/after.txt", rlim_t(512) << 20), expected);
    fs::remove(data + "/after.txt");

    // The gigabyte line is the one record's name, so the import holds it in full.
    write(data + "/value.txt", kNecHead + "{BEGIN DATA}\r\n", 'A', "\r\n7\r\n950.50\r\n{END DATA}\r\n");
    // With an empty name the rest of the import line starts with its first comma, so the A's
    // followed by this tail are the whole import.
    const std::string tail = NecImportLine("", "07", "950.50");
    {
        // Run directly: ExpectConverted would read the whole gigabyte import into one string.
        const OvdmResult r = Run(Convert(data + "/value.txt"));
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
    }
    fs::remove(data + "/value.txt");
    const std::string import = data + "/2021DM_value.txt";
    // 2^30 bytes of A's and the tail, so the name was neither cut nor quoted.
    ASSERT_EQ(fs::file_size(import), kGigabyte + tail.size());
    std::ifstream in(import, std::ios::binary);
    std::string piece(kPiece, '\0');
    // 64 reads of 16 MB check the name piece by piece.
    for (std::uint64_t i = 0; i < kGigabyte / kPiece; ++i) {
        in.read(piece.data(), static_cast<std::streamsize>(kPiece));
        ASSERT_EQ(piece.find_first_not_of('A'), std::string::npos) << "piece " << i;
    }
    std::string rest(tail.size(), '\0');
    in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    EXPECT_EQ(rest, tail);
}

TEST_F(BadExtracts, TenMillionEmptyLines)
{
    if (kSanitized)
        GTEST_SKIP() << "ten million lines take minutes under AddressSanitizer; the plain build runs them";
    constexpr std::uint64_t kLines = 10000000;
    const std::string record = "PAYEE ONE\r\n7\r\n950.50\r\n";
    const std::string expected = NecImportLine("\"PAYEE ONE\"", "07", "950.50");
    // Ten million LF bytes, each an empty line.
    const std::string empties(kLines, '\n');

    // Empty lines before and after the data block leave the import as one record.
    WriteFile(data + "/free.txt", kNecHead + empties + "{BEGIN DATA}\r\n" + record + "{END DATA}\r\n" + empties);
    EXPECT_EQ(ExpectConverted(data + "/free.txt"), expected);

    // Three fields per record: 9,999,999 empty lines are 3,333,333 empty records.
    WriteFile(data + "/block.txt", kNecHead + "{BEGIN DATA}\r\n" + std::string(kLines - 1, '\r') + "{END DATA}\r\n");
    const std::string import = ExpectConverted(data + "/block.txt");
    // An empty record gives an empty name and delivery point and an amount of "0".
    const std::string emptyRecord = NecImportLine("", "", "0");
    ASSERT_EQ(import.size(), emptyRecord.size() * ((kLines - 1) / 3));
    // Every record slot must match, so a line lost or doubled anywhere shows by its record number.
    for (std::size_t at = 0; at < import.size(); at += emptyRecord.size())
        ASSERT_EQ(import.compare(at, emptyRecord.size(), emptyRecord), 0) << "record " << at / emptyRecord.size() + 1;

    // Ten million lines are 3,333,333 records and one field over, so the block is refused.
    WriteFile(data + "/uneven.txt", kNecHead + "{BEGIN DATA}\r\n" + empties + "{END DATA}\r\n");
    ExpectRejected(data + "/uneven.txt", "Field allocation error.");
    // Run again to read the message, which reports the field count the check found.
    const OvdmResult r = Run(Convert(data + "/uneven.txt"));
    EXPECT_NE(BoxMessage(r).find("Total fields recorded in this extract = 10000000\n"), std::string::npos) << r.out;
}

TEST_F(BadExtracts, PathsWithBlanksQuotesNewlinesAndLeadingDashes)
{
    const std::string extractBytes = Fixture("nec_crlf.txt");
    // One expected import serves every case, since only the path changes.
    const std::string expected = ReferenceImport(extractBytes);
    struct Case {
        const char* folder;
        const char* name;
    } cases[] = {
        {"plain", "with blanks .txt"},
        {"plain", "\"double\" and 'single' quotes.txt"},
        {"plain", "new\nline.txt"},
        {"plain", "-leading dash.txt"},
        {"plain", "--.txt"},
        {"plain", "tab\tand \xE9 high byte.txt"},
        {"plain", "*?[glob] $HOME `x`.txt"},
        {" blank folder ", "a.txt"},
        {"-dash folder", "a.txt"},
        {"\"quoted\" folder", "a.txt"},
        {"odd 'folder' \"x\"", "-W2 \"Jan\" 'x'.txt"},
    };
    // Blanks, quotes, line breaks, tabs, leading dashes, glob and shell characters, in the file
    // name and in the folder name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        const std::string folder = Folder(c.folder, 0755);
        const std::string extract = folder + "/" + c.name;
        WriteFile(extract, extractBytes);
        EXPECT_EQ(ExpectConverted(extract), expected);
        // The registry file, made by the first run, holds the last folder alone.
        EXPECT_EQ(ReadFile(RegistryFile()), "[Import\\OV2021]\nTextDirectory=" + folder + "/\n");
    }

    // The registry cannot hold a folder with a line break: the import file is
    // saved, and the failure to record its folder is reported.
    const std::string registry = SeedRegistry();
    const std::string folder = Folder("new\nline folder", 0755);
    WriteFile(folder + "/a.txt", extractBytes);
    const OvdmResult r = Run(Convert(folder + "/a.txt"));
    // Exit code 3 reports the failed registry write, while the import itself is kept and the
    // registry keeps its seeded contents.
    EXPECT_EQ(r.exitCode, 3) << Describe(r);
    EXPECT_EQ(BoxMessage(r), "Failed to set data for 'TextDirectory'\n");
    EXPECT_EQ(ReadFile(folder + "/2021DM_a.txt"), expected);
    EXPECT_EQ(ReadFile(RegistryFile()), registry);

    // A leading dash without "--" is an option, not a path: nothing is written.
    const std::string plain = root / "plain";
    const std::string before = TreeListing(plain);
    OvdmRun dash = Convert("");
    dash.args = {"convert", "-leading dash.txt"};
    // Run from within plain, so the name would resolve there if it were taken as a path.
    dash.workDir = plain;
    const OvdmResult usage = Run(dash);
    EXPECT_EQ(usage.exitCode, 2) << Describe(usage);
    EXPECT_EQ(TreeListing(plain), before);
}

TEST_F(BadExtracts, ANameTooLongForTheImportFileLeavesNothingBehind)
{
    const std::string name = std::string(250, 'n') + ".txt"; // 254 bytes; the import file's would be 261
    WriteFile(data + "/" + name, Fixture("nec_crlf.txt"));
    const std::string registry = SeedRegistry();
    const OvdmResult r = Run(Convert(data + "/" + name));
    EXPECT_EQ(r.exitCode, 3) << Describe(r);
    EXPECT_EQ(BoxMessage(r), "Cannot create file \"" + data + "/2021DM_" + name + "\". File name too long.\n");
    // Exit code 3, and the folder holds the extract alone: no import and no temporary file.
    EXPECT_EQ(FolderListing(data), name);
    EXPECT_EQ(ReadFile(RegistryFile()), registry);
}

TEST_F(BadExtracts, ALinkWhereTheImportFileGoesIsReplacedNotFollowed)
{
    const std::string extractBytes = Fixture("nec_crlf.txt");
    const std::string expected = ReferenceImport(extractBytes, "nec.txt");
    const std::string elsewhere = Folder("elsewhere", 0755);
    WriteFile(elsewhere + "/precious.txt", "precious\r\n");
    struct Case {
        const char* what;
        std::string target;
    } cases[] = {
        {"a link to a file in another folder", elsewhere + "/precious.txt"},
        {"a link to a folder", elsewhere},
        {"a link to nothing", elsewhere + "/missing.txt"},
        {"a link to the extract itself", "nec.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder("case" + std::to_string(++n), 0755);
        WriteFile(folder + "/nec.txt", extractBytes);
        const std::string import = folder + "/2021DM_nec.txt";
        // The link is made at the import's path before the run; it must be replaced by a regular
        // file, its target left as it was.
        fs::create_symlink(c.target, import);
        const std::string elsewhereBefore = TreeListing(elsewhere);
        EXPECT_EQ(ExpectConverted(folder + "/nec.txt"), expected);
        EXPECT_FALSE(fs::is_symlink(import)) << "the link is still there";
        // The extract is untouched even when the link pointed at it.
        EXPECT_EQ(ReadFile(folder + "/nec.txt"), extractBytes);
        EXPECT_EQ(TreeListing(elsewhere), elsewhereBefore);
        EXPECT_EQ(ReadFile(elsewhere + "/precious.txt"), "precious\r\n");
    }
}

} // namespace
} // namespace reliability

namespace reliability {
namespace {

// Standard input is copied as it comes, in memory that does not grow with
// it: endless NUL bytes under a memory limit still give one JSON object,
// whose extract is empty (a NUL byte ends the text), and a large extract
// passes through a limit smaller than itself.
TEST_F(BadExtracts, StandardInputStreamsUnderAMemoryLimit)
{
    if (kSanitized)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit; the plain build runs it";
    const std::string large = Folder("stdin", 0755) + "/large.txt";
    WriteFile(large, NecExtract(6000000)); // about 130 MB, more than the limit
    struct Case {
        std::string input;
        std::vector<std::string> args;
        int exitCode;
        const char* inOut;
    };
    // The "-" argument reads the extract from standard input; endless NUL bytes must end in a
    // FormNotFound fault with exit code 1, the large extract in a summary of 6000000 records
    // without errors.
    const Case cases[] = {
        {"/dev/zero", {"check", "--json", "-"}, 1, "\"fault\": \"FormNotFound\""},
        {large, {"check", "--quiet", "-"}, 0, "<stdin>: 6000000 records, 0 errors, 0 warnings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // No Convert here: arguments, configuration folder and standard input are set by hand.
        OvdmRun run;
        run.args = c.args;
        run.configHome = config;
        run.standardInput = c.input;
        // 100 MB, less than the 130 MB extract, so the input cannot be held whole.
        run.memoryLimit = rlim_t{100} << 20;
        const OvdmResult r = Run(run, std::chrono::seconds(120));
        EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << Describe(r);
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
} // namespace reliability
