// The conversion service as both programs run it: the import file appears
// only on Commit, whole; Discard and every failure leave the folder as it was;
// the folder is recorded through the recorder the program passes in.
#include "conversion/conversion_service.h"

#include "extract/problems/extract_messages.h"
#include "platform/os_calls.h"
#include "platform/platform_error.h"
#include "support/problem_list.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The worked 1099-NEC example: fields 1, 8 and 17 supplied, two records.
const std::string kNec = ReadFile(OV_EXAMPLES_DIR "/1099-NEC_EXTRACT.txt");
// The import file kNec must give: one CRLF-ended line per record with every column of the form.
// The supplied fields 1, 8 and 17 carry the record's values, and the fixed fillers such as N/A and
// 0.00 sit in other columns. Record two's "+75" comes out as 75 and its empty field 8 as nothing.
const std::string kNecImport =
    "\"PAYEE ONE\",,,,,,,07,,,N/A,,,,,,950.50,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n"
    "\"PAYEE TWO\",,,,,,,,,,N/A,,,,,,75,,0.00,,0.00,0.00,,0.00,0.00,,,\r\n";

// Keeps each folder Commit asks it to record, in call order. When fail is set it throws the
// SetData PlatformError instead and keeps nothing, so tests can tell whether Commit recorded and
// with what.
class FakeRecorder : public ov::ImportFolderRecorder {
public:
    void RecordImportFolder(const std::string& folder) override
    {
        if (fail)
            throw ov::PlatformError(ov::PlatformFault::SetData, ov::FailedToSetDataMessage("TextDirectory"));
        folders.push_back(folder);
    }
    std::vector<std::string> folders;
    bool fail = false;
};

ov::VerifySettings Settings()
{
    ov::VerifySettings settings;
    // A fixed current year keeps year-dependent readings off the clock.
    settings.currentYear = 2022;
    return settings;
}

class ConversionServiceTest : public ::testing::Test {
protected:
    std::string WriteExtract(const std::string& bytes, const std::string& name = "nec.txt")
    {
        const std::string path = folder / name;
        // Binary mode keeps the bytes as given, CRLF included. The temporary stream is flushed and
        // closed at the end of the statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The names in the folder: a temporary file left behind shows here.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        // Only the folder's direct entries are listed, by file name.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Load, FORM, KEY and data block of `extract`.
    static ov::ConversionRun Verified(const std::string& extract)
    {
        // The steps run in this order, FORM before KEY before the data block; Commit may follow
        // only a verified run.
        ov::ConversionRun run = ov::ConversionRun::Load(extract);
        run.ReadFormSegment();
        run.ReadKeySegment();
        run.VerifyDataBlock(Settings());
        return run;
    }

    TestFolder folder;
    FakeRecorder recorder;
};

TEST_F(ConversionServiceTest, CommitPutsImportFileInPlaceAndRecordsItsFolder)
{
    const std::string extract = WriteExtract(kNec);
    ov::ConversionRun run = Verified(extract);
    EXPECT_EQ(run.Records(), 2u);
    // Verified but not committed: the lines wait in a temporary file, which
    // has no name where the file system offers that.
    EXPECT_FALSE(std::filesystem::exists(folder / "2021DM_nec.txt"));
    // At most nec.txt plus one temporary file; an unnamed temporary file adds nothing to the
    // count.
    EXPECT_LE(Names().size(), 2u);

    // Commit puts "2021DM_" plus the extract's name beside the extract, records the folder, and
    // returns the instruction lines to show.
    const std::vector<std::string> instructions = run.Commit(recorder);
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), kNecImport);
    // The recorded folder ends with the separator and is recorded exactly once.
    EXPECT_EQ(recorder.folders, std::vector<std::string>{folder.path().string() + FolderSeparator()});
    EXPECT_EQ(instructions, ov::InstructionsMessageLines(extract, folder / "2021DM_nec.txt", "1099-NEC"));
    EXPECT_EQ(Names(), (std::set<std::string>{"nec.txt", "2021DM_nec.txt"}));
    // A run commits once; a second Commit throws logic_error.
    EXPECT_THROW((void)run.Commit(recorder), std::logic_error);
}

TEST_F(ConversionServiceTest, DiscardLeavesEarlierImportFileAsItWas)
{
    const std::string extract = WriteExtract(kNec);
    // An import file from an earlier run already holds "earlier". Discard must leave it unchanged
    // and record nothing.
    std::ofstream(folder / "2021DM_nec.txt", std::ios::binary) << "earlier";
    ov::ConversionRun run = Verified(extract);
    run.Discard();
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), "earlier");
    EXPECT_EQ(Names(), (std::set<std::string>{"nec.txt", "2021DM_nec.txt"}));
    EXPECT_TRUE(recorder.folders.empty());
    EXPECT_THROW((void)run.Commit(recorder), std::logic_error);
}

TEST_F(ConversionServiceTest, RunLeftWithoutCommitLeavesNoTemporaryFile)
{
    const std::string extract = WriteExtract(kNec);
    { const ov::ConversionRun run = Verified(extract); }
    // Destroying a verified, uncommitted run removes its temporary file.
    EXPECT_EQ(Names(), std::set<std::string>{"nec.txt"});
}

TEST_F(ConversionServiceTest, FailedDataBlockLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::string extract;
        ov::ExtractFault fault;
    };
    const Case cases[] = {
        {"bad value in the last record", std::string(kNec).replace(kNec.find("+75"), 3, "7.5.0"),
         ov::ExtractFault::BadValue},
        {"lines no whole number of records", std::string(kNec).erase(kNec.find("+75\r\n"), 5),
         ov::ExtractFault::FieldAllocation},
        {"no end marker", kNec.substr(0, kNec.find("{END DATA}")), ov::ExtractFault::EndNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extract = WriteExtract(c.extract);
        ov::ConversionRun run = ov::ConversionRun::Load(extract);
        run.ReadFormSegment();
        run.ReadKeySegment();
        try {
            // A failed data block throws ExtractError. Afterwards the folder holds only the
            // extract and Commit still refuses.
            run.VerifyDataBlock(Settings());
            ADD_FAILURE() << "no error";
        } catch (const ov::ExtractError& e) {
            EXPECT_EQ(e.fault(), c.fault);
        }
        EXPECT_EQ(Names(), std::set<std::string>{"nec.txt"});
        EXPECT_THROW((void)run.Commit(recorder), std::logic_error);
        EXPECT_TRUE(recorder.folders.empty());
    }
}

TEST_F(ConversionServiceTest, FolderNotRecordedLeavesImportFileInPlace)
{
    const std::string extract = WriteExtract(kNec);
    ov::ConversionRun run = Verified(extract);
    // The recorder fails only after the import file is in place. The file is left there, not taken
    // back.
    recorder.fail = true;
    try {
        (void)run.Commit(recorder);
        ADD_FAILURE() << "no error";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::SetData);
    }
    EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), kNecImport);
}

TEST_F(ConversionServiceTest, ImportFileThatCannotBeCreatedIsReportedOnCommit)
{
    const std::string extract = WriteExtract(kNec);
    // A folder with the import file's name blocks creation. Verifying still passes with 2 records,
    // because the file is made only on Commit, which then throws CannotCreateFile before recording
    // anything.
    std::filesystem::create_directory(folder / "2021DM_nec.txt");
    ov::ConversionRun run = Verified(extract);
    EXPECT_EQ(run.Records(), 2u);
    try {
        (void)run.Commit(recorder);
        ADD_FAILURE() << "no error";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::CannotCreateFile);
    }
    EXPECT_TRUE(recorder.folders.empty());
    EXPECT_EQ(Names(), (std::set<std::string>{"nec.txt", "2021DM_nec.txt"}));
}

TEST_F(ConversionServiceTest, ReportingProblemsWritesNothing)
{
    const std::string extract = WriteExtract(std::string(kNec).replace(kNec.find("+75"), 3, "7.5.0"));
    ov::ConversionRun run = ov::ConversionRun::Load(extract);
    ProblemList problems;
    // ReportProblems returns the record count, here 2, and lists problems instead of throwing. It
    // writes no file and leaves the run unable to commit.
    EXPECT_EQ(run.ReportProblems(Settings(), problems), 2u);
    std::vector<std::uint64_t> badRecords;
    for (const ov::Problem& p : problems.problems)
        if (p.kind == ov::ProblemKind::Error)
            badRecords.push_back(p.record);
    EXPECT_EQ(badRecords, std::vector<std::uint64_t>{2});
    EXPECT_EQ(Names(), std::set<std::string>{"nec.txt"});
    EXPECT_THROW((void)run.Commit(recorder), std::logic_error);
}

// The report that writes the import file in its own reading: a passing
// extract, loaded from a spool, commits the import file the verifying road
// writes, beside the path it is named by; a failing one has all its problems
// and leaves nothing.
TEST_F(ConversionServiceTest, TheReportThatWritesCommitsOnlyAPassingExtract)
{
    struct Case {
        const char* name;
        std::string extract;
        std::vector<std::uint64_t> badRecords;
    };
    std::string twoBad = kNec;
    twoBad.replace(twoBad.find("+75"), 3, "7.5.0");
    twoBad.replace(twoBad.find("950.50"), 6, "9x");
    const Case cases[] = {
        {"passing", kNec, {}},
        {"bad values in both records", twoBad, {1, 2}},
        {"no end marker", kNec.substr(0, kNec.find("{END DATA}")), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spool stands in for a file on disk. The extract is written and flushed into it, and
        // LoadSpool reads it while naming a path in the folder where nothing exists.
        const ov::SystemResult<std::FILE*> opened = ov::OpenSpoolFile();
        ASSERT_TRUE(opened);
        std::FILE* spool = opened.Value();
        std::fwrite(c.extract.data(), 1, c.extract.size(), spool);
        std::fflush(spool);
        const std::string extract = folder / "nec.txt";
        ov::ConversionRun run = ov::ConversionRun::LoadSpool(extract, spool);
        ProblemList problems;
        run.ReportProblemsAndWrite(Settings(), problems);
        std::vector<std::uint64_t> badRecords;
        for (const ov::Problem& p : problems.problems)
            if (p.kind == ov::ProblemKind::Error)
                badRecords.push_back(p.record);
        EXPECT_EQ(badRecords, c.badRecords);
        if (c.badRecords.empty()) {
            // The passing case's import file is removed so that the check below sees an empty
            // folder and the next case starts clean.
            EXPECT_EQ(run.Commit(recorder), ov::InstructionsMessageLines(extract, folder / "2021DM_nec.txt", "1099-NEC"));
            EXPECT_EQ(ReadFile(folder / "2021DM_nec.txt"), kNecImport);
            std::filesystem::remove(folder / "2021DM_nec.txt");
        } else {
            EXPECT_THROW((void)run.Commit(recorder), std::logic_error);
        }
        // The spool puts nothing in the folder, and failing extracts write nothing.
        EXPECT_TRUE(Names().empty());
        std::fclose(spool);
    }
}

TEST_F(ConversionServiceTest, ExtractLinesComeFromTheLoad)
{
    struct Case {
        const char* name;
        std::string extract;
        std::vector<std::string> lines;
    };
    const std::string longTitle = "FORM " + std::string(1500, 'X');
    const Case cases[] = {
        {"two lines and more", kNec, {"FORM 1099-NEC", "KEY 0281000000100000000100000000000"}},
        {"one line", "FORM W-2", {"FORM W-2"}},
        {"empty", "", {}},
        {"long line 1 whole", longTitle + "\nKEY 000\n", {longTitle, "KEY 000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ov::ConversionRun run = ov::ConversionRun::Load(WriteExtract(c.extract));
        EXPECT_EQ(run.ExtractLines(), c.lines);
    }
}

TEST_F(ConversionServiceTest, ExtractFileExistsOnlyForFiles)
{
    WriteExtract(kNec);
    std::filesystem::create_directory(folder / "folder.txt");
    // True only for an existing file; a folder, a missing name and an empty path all give false.
    EXPECT_TRUE(ov::ExtractFileExists(folder / "nec.txt"));
    EXPECT_FALSE(ov::ExtractFileExists(folder / "folder.txt"));
    EXPECT_FALSE(ov::ExtractFileExists(folder / "missing.txt"));
    EXPECT_FALSE(ov::ExtractFileExists(""));
}

} // namespace

// A program shows how far a long run has come, and the person waiting may
// stop it: the run then ends as a discarded one, with nothing left behind.
TEST_F(ConversionServiceTest, ProgressIsToldAndCanStopTheRun)
{
    struct Progress final : ov::ReadProgress {
        bool Progressed(std::uint64_t done, std::uint64_t total) override
        {
            seen.emplace_back(done, total);
            // Returning false once stopAt calls have been seen asks the run to stop; SIZE_MAX
            // never stops it.
            return seen.size() < stopAt;
        }
        std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::size_t stopAt = SIZE_MAX;
    };
    // About 3.5 MB: the data block is read in pieces of 1 MB.
    std::string big = kNec.substr(0, kNec.find("{END DATA}"));
    // 7 << 19 is 3,670,016 bytes. Each added record is three lines, one each for the supplied
    // fields 1, 8 and 17.
    while (big.size() < (std::size_t(7) << 19))
        big += "PAYEE\r\n07\r\n950.50\r\n";
    big += "{END DATA}\r\n";
    const std::string extract = WriteExtract(big);

    const struct {
        const char* name;
        std::size_t stopAt;
        bool report; // the problem report instead of the conversion
    } cases[] = {
        {"conversion, to the end", SIZE_MAX, false},
        {"report, to the end", SIZE_MAX, true},
        {"conversion, stopped", 2, false},
        {"report, stopped", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Progress progress;
        progress.stopAt = c.stopAt;
        ov::VerifySettings settings = Settings();
        settings.progress = &progress;
        const auto run = [&] {
            if (c.report) {
                ProblemList problems;
                ov::ReportExtractProblems(extract, settings, problems);
                return;
            }
            ov::ConversionRun conversion = ov::ConversionRun::Load(extract);
            conversion.ReadFormSegment();
            conversion.ReadKeySegment();
            conversion.VerifyDataBlock(settings);
            EXPECT_FALSE(conversion.Commit(recorder).empty());
        };
        if (c.stopAt == SIZE_MAX) {
            run();
            // A file of about 3.5 MB read in 1 MB pieces gives at least 4 calls. Done rises
            // strictly, and the last call has both done and total equal to the file size.
            ASSERT_GE(progress.seen.size(), 4U);
            for (std::size_t i = 1; i < progress.seen.size(); ++i)
                EXPECT_GT(progress.seen[i].first, progress.seen[i - 1].first);
            EXPECT_EQ(progress.seen.back().first, big.size());
            EXPECT_EQ(progress.seen.back().second, big.size());
        } else {
            // The committed run of the first case left its import file; removing it lets the
            // stopped cases be checked against a folder holding only nec.txt.
            std::filesystem::remove(folder.path() / "2021DM_nec.txt");
            // Stopping throws ReadCancelled after exactly stopAt calls and leaves no import or
            // temporary file.
            EXPECT_THROW(run(), ov::ReadCancelled);
            EXPECT_EQ(progress.seen.size(), c.stopAt);
            EXPECT_EQ(Names(), std::set<std::string>{"nec.txt"});
        }
    }
}
