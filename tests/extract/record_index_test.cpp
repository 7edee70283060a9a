// The record index: records found across its sparse steps under every line
// end, their values as written and as imported, the marks of their values
// the same as the problem report's, a record past the end, and the faults
// of an extract that cannot be indexed.
#include "extract/verification/record_index.h"
#include "extract/verification/verification.h"
#include "schema/schema.h"
#include "support/problem_list.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ov::RecordIndex;
using ov::ValueMark;

// 1099-NEC with Name line 1 ($, field 1), USPS Delivery Point (u, field 8)
// and Nonemployee compensation (c, field 17) supplied.
constexpr int kNecFields = 28;
// Positions in the KEY count from 1, as the form's fields do; three supplied positions mean each
// record takes three lines of the data block.
const std::vector<int> kSupplied = {1, 8, 17};

// Builds "KEY 028" followed by kNecFields flags, all '0' but a '1' at each supplied position, so
// the count written in the key agrees with the 28 flags after it.
std::string NecKey()
{
    std::string flags(kNecFields, '0');
    // Position 1 is flag index 0, position 8 index 7 and position 17 index 16.
    for (const int position : kSupplied)
        flags[static_cast<std::size_t>(position - 1)] = '1';
    return "KEY 028" + flags;
}

// An extract of `records`, three values each, its lines ended by `eol`.
std::string NecExtract(const std::vector<std::vector<std::string>>& records, const std::string& eol)
{
    std::string text = "FORM 1099-NEC" + eol + NecKey() + eol + "{BEGIN DATA}" + eol;
    for (const auto& record : records)
        for (const std::string& value : record)
            text += value + eol;
    // The text after the end marker must not be taken for records, and it keeps the marker from
    // being the file's last line.
    return text + "{END DATA}" + eol + "instructions that follow the block" + eol;
}

// Record n (from 0): a name that tells its number, a delivery point, an amount.
std::vector<std::string> PlainRecord(std::size_t n)
{
    // For n = 4 this gives "PAYEE 5", "4" and "$4.50"; n % 100 keeps the delivery point to at most
    // two digits however large n grows.
    return {"PAYEE " + std::to_string(n + 1), std::to_string(n % 100), "$" + std::to_string(n) + ".50"};
}

// Index, ImportLinesOf and ReportOf all use these settings, so what the index gives can be set
// beside what a run gives for the same file.
ov::VerifySettings Settings()
{
    ov::VerifySettings settings;
    settings.currentYear = 2021;
    settings.workerThreads = 0;
    return settings;
}

// The import lines a verification run gives for `path`.
std::vector<std::string> ImportLinesOf(const std::string& path)
{
    // The stages are called in the order a run needs them: FORM, then KEY, then the data block.
    ov::VerificationRun run = ov::VerificationRun::LoadFile(path);
    run.ReadFormSegment();
    run.ReadKeySegment();
    // Only the collected lines matter here; the result of VerifyDataBlock is not used.
    ov::ImportLineList lines;
    (void)run.VerifyDataBlock(Settings(), lines);
    return lines.lines;
}

// The problems the problem report gives for `path`.
std::vector<ov::Problem> ReportOf(const std::string& path)
{
    ov::VerificationRun run = ov::VerificationRun::LoadFile(path);
    run.ReadFormSegment();
    run.ReadKeySegment();
    // The report call collects the problems of the data block into this list.
    ProblemList problems;
    (void)run.ReportDataBlockProblems(Settings(), problems);
    return problems.problems;
}

RecordIndex::BuildResult Index(const std::string& path)
{
    return RecordIndex::Build(path, Settings());
}

TEST(RecordIndex, FindsEveryRecordAcrossItsStepsUnderEveryLineEnd)
{
    struct Case {
        const char* name;
        std::string eol;
        std::size_t records;
    };
    // Counts of 2 * step + 3 put records on both sides of two step edges and three past the last;
    // a count of exactly step ends on an edge, and 1 and 0 cover the smallest blocks.
    const std::size_t step = RecordIndex::kRecordsPerStep;
    const Case cases[] = {
        {"CR LF, two steps and a bit", "\r\n", 2 * step + 3},
        {"LF only", "\n", 2 * step + 3},
        {"CR only", "\r", 2 * step + 3},
        {"exactly one step", "\r\n", step},
        {"one record", "\n", 1},
        {"no record", "\r\n", 0},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> records;
        for (std::size_t n = 0; n < c.records; ++n)
            records.push_back(PlainRecord(n));
        // Every case writes the same path, and WriteFile replaces the text of the case before.
        const std::string path = (folder / "nec.txt");
        WriteFile(path, NecExtract(records, c.eol));
        const RecordIndex::BuildResult built = Index(path);
        ASSERT_EQ(built.outcome, RecordIndex::Outcome::Built);
        const RecordIndex& index = *built.index;
        EXPECT_EQ(index.FormName(), "1099-NEC");
        EXPECT_EQ(index.RecordCount(), c.records);
        // Fields lists only the supplied fields, three of the form's 28, in position order, so
        // index 2 is position 17.
        ASSERT_EQ(index.Fields().size(), 3u);
        EXPECT_EQ(index.Fields()[2].position, 17);
        EXPECT_EQ(index.Fields()[2].label, "Nonemployee compensation");
        EXPECT_EQ(index.Fields()[2].typeCode, 'c');
        const std::vector<std::string> importLines = ImportLinesOf(path);
        // The run writes one import line per record, which lets importLines[n] stand beside record
        // n.
        ASSERT_EQ(importLines.size(), c.records);
        // Each record, the ones at the edges of a step included, is the
        // one written there and imports as the run imports it.
        for (std::size_t n = 0; n < c.records; ++n) {
            SCOPED_TRACE("record " + std::to_string(n + 1));
            const auto record = index.ReadRecord(n);
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->record, n + 1);
            EXPECT_EQ(record->firstLine, 4 + 3 * n);
            EXPECT_EQ(record->written, PlainRecord(n));
            EXPECT_EQ(record->importLine, importLines[n]);
            EXPECT_EQ(record->marks, std::vector<ValueMark>(3, ValueMark::None));
        }
        // One past the last record gives no value; in the empty extract that is index 0.
        EXPECT_FALSE(index.ReadRecord(c.records).has_value());
    }
}

TEST(RecordIndex, MarksTheValuesAsTheProblemReportDoes)
{
    struct Case {
        const char* name;
        std::vector<std::string> values; // of record 70, behind the first step
        std::vector<ValueMark> marks;
        std::string imported; // what the amount imports as (the import line holds it so)
    };
    // An Error mark leaves no imported amount to check; a Warning still imports, here the amount
    // without its minus sign; blanks around values raise no mark at all.
    const Case cases[] = {
        {"an amount that is no amount", {"PAYEE", "7", "12O.00"}, {ValueMark::None, ValueMark::None, ValueMark::Error}, ""},
        {"a minus sign dropped", {"PAYEE", "7", "-5.00"}, {ValueMark::None, ValueMark::None, ValueMark::Warning}, "5.00"},
        {"a delivery point that is no number", {"PAYEE", "7X", "5"}, {ValueMark::None, ValueMark::Error, ValueMark::None}, "5"},
        {"nothing wrong, with blanks around", {" PAYEE ", "7", " 950.5 "}, {ValueMark::None, ValueMark::None, ValueMark::None}, "950.5"},
    };
    TestFolder folder;
    // Index 69 is record 70; with 80 records it has plain records on both sides of it.
    const std::size_t marked = 69;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> records;
        for (std::size_t n = 0; n < 80; ++n)
            records.push_back(n == marked ? c.values : PlainRecord(n));
        const std::string path = (folder / "nec.txt");
        WriteFile(path, NecExtract(records, "\r\n"));
        const RecordIndex::BuildResult built = Index(path);
        ASSERT_EQ(built.outcome, RecordIndex::Outcome::Built);
        const auto record = built.index->ReadRecord(marked);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->written, c.values);
        EXPECT_EQ(record->marks, c.marks);
        // An empty imported text means the case has no amount to check, as for the rejected
        // amount.
        if (!c.imported.empty()) {
            EXPECT_EQ(record->imported[2], c.imported);
        }
        // The record's problems are the report's problems of that record.
        std::vector<ov::Problem> reported;
        // The report numbers records from 1, hence marked + 1.
        for (const ov::Problem& p : ReportOf(path))
            if (p.record == marked + 1)
                reported.push_back(p);
        // The index must give the report's problems for that record, as many and in the same
        // order, compared field by field.
        ASSERT_EQ(record->problems.size(), reported.size());
        for (std::size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(record->problems[i].fault, reported[i].fault);
            EXPECT_EQ(record->problems[i].line, reported[i].line);
            EXPECT_EQ(record->problems[i].field, reported[i].field);
            EXPECT_EQ(record->problems[i].explanation, reported[i].explanation);
        }
        // A record counts as rejected when any of its marks is an Error, and a rejected record
        // must have no import line.
        const bool rejected = std::find(c.marks.begin(), c.marks.end(), ValueMark::Error) != c.marks.end();
        EXPECT_EQ(record->importLine.empty(), rejected);
        // JudgeRecord gives marks of its own, which must equal those ReadRecord gave.
        const auto judgement = built.index->JudgeRecord(marked);
        ASSERT_TRUE(judgement.has_value());
        EXPECT_EQ(judgement->marks, c.marks);
        // An explanation is present exactly where a value is marked: empty for None, filled for a
        // Warning or an Error.
        for (std::size_t j = 0; j < c.marks.size(); ++j)
            EXPECT_EQ(judgement->explanations[j].empty(), c.marks[j] == ValueMark::None) << "field " << j + 1;
        // The records around it are untouched.
        EXPECT_EQ(built.index->ReadRecord(marked - 1)->marks, std::vector<ValueMark>(3, ValueMark::None));
    }
}

TEST(RecordIndex, AnExtractThatCannotBeIndexedIsAFaultWithTheReportsDetails)
{
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // A valid FORM and KEY, so every case built on it gets past both segments and fails at the
    // data block.
    const std::string form = "FORM 1099-NEC\r\n" + NecKey() + "\r\n";
    // "FORMS" fails the FORM line; "KEY 0281001" counts 28 flags but carries 4; four values for
    // three supplied fields leave a record short; flags that are all '0' supply no field; the NUL
    // joins the end marker's line, which then is not the marker.
    const Case cases[] = {
        {"no FORM", "FORMS 1099-NEC\r\n", "FormNotFound"},
        {"a KEY cut short", "FORM 1099-NEC\r\nKEY 0281001\r\n{BEGIN DATA}\r\n{END DATA}\r\n", "KeyChecksum"},
        {"no start marker", form + "A\r\n7\r\n5\r\n{END DATA}\r\n", "BeginNotFound"},
        {"no end marker", form + "{BEGIN DATA}\r\nA\r\n7\r\n5\r\n", "EndNotFound"},
        {"end before begin", form + "{END DATA}\r\n{BEGIN DATA}\r\nA\r\n7\r\n5\r\n{END DATA}\r\n", "EndBeforeBegin"},
        {"a record cut short", form + "{BEGIN DATA}\r\nA\r\n7\r\n5\r\nB\r\n{END DATA}\r\n", "FieldAllocation"},
        {"no field supplied", "FORM 1099-NEC\r\nKEY 028" + std::string(28, '0') + "\r\n{BEGIN DATA}\r\n{END DATA}\r\n",
         "NoFieldsSelected"},
        {"a NUL before the end marker", form + "{BEGIN DATA}\r\nA\r\n7\r\n5\r\n" + std::string(1, '\0') + "{END DATA}\r\n",
         "EndNotFound"},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case.
        const std::string path = (folder / "bad.txt");
        WriteFile(path, c.text);
        const RecordIndex::BuildResult built = Index(path);
        ASSERT_EQ(built.outcome, RecordIndex::Outcome::Fault);
        EXPECT_EQ(built.index, nullptr);
        // The fault names the failed check, explains it, and carries a message that includes the
        // extract's path.
        ASSERT_TRUE(built.fault.has_value());
        EXPECT_EQ(built.fault->fault, c.fault);
        EXPECT_FALSE(built.fault->explanation.empty());
        EXPECT_NE(built.fault->message.find(path), std::string::npos);
    }
    // A path with no file behind it gives the CannotOpen fault.
    const RecordIndex::BuildResult missing = Index((folder / "missing.txt"));
    ASSERT_EQ(missing.outcome, RecordIndex::Outcome::Fault);
    EXPECT_EQ(missing.fault->fault, "CannotOpen");
}

TEST(RecordIndex, ProgressCountsTheBytesAndCanCancel)
{
    TestFolder folder;
    std::vector<std::vector<std::string>> records;
    // 100000 records make a file large enough for progress to be reported more than once, which
    // the case that cancels on the second call needs.
    for (std::size_t n = 0; n < 100000; ++n)
        records.push_back(PlainRecord(n));
    const std::string path = (folder / "nec.txt");
    const std::string text = NecExtract(records, "\r\n");
    WriteFile(path, text);
    struct Case {
        const char* name;
        int cancelAtCall; // 0: never
        RecordIndex::Outcome outcome;
    };
    const Case cases[] = {
        {"read to the end", 0, RecordIndex::Outcome::Built},
        {"cancelled at once", 1, RecordIndex::Outcome::Cancelled},
        {"cancelled on the way", 2, RecordIndex::Outcome::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Progress counts its calls, checks that the bytes done never go back, and returns false
        // on the cancelAtCall-th call, which asks the build to stop.
        struct Progress : ov::ReadProgress {
            int cancelAtCall = 0;
            int calls = 0;
            std::uint64_t lastDone = 0;
            std::uint64_t total = 0;
            bool Progressed(std::uint64_t done, std::uint64_t all) override
            {
                ++calls;
                EXPECT_GE(done, lastDone);
                lastDone = done;
                total = all;
                // calls is 1 on the first call, so cancelAtCall 0 never matches and the reading
                // runs to the end.
                return calls != cancelAtCall;
            }
        } progress;
        progress.cancelAtCall = c.cancelAtCall;
        ov::VerifySettings settings = Settings();
        settings.progress = &progress;
        const RecordIndex::BuildResult built = RecordIndex::Build(path, settings);
        EXPECT_EQ(built.outcome, c.outcome);
        // The total passed to the calls is the file's size in bytes, whether or not the build was
        // cancelled.
        EXPECT_EQ(progress.total, text.size());
        if (c.outcome == RecordIndex::Outcome::Built) {
            EXPECT_EQ(progress.lastDone, text.size());
            EXPECT_EQ(built.index->RecordCount(), records.size());
            // The index may hold at most 8 bytes per step: with steps of S records, 8 * (100000 /
            // S + 1) bytes, so it grows with the steps and not with the records.
            EXPECT_LE(built.index->IndexBytes(), 8 * (records.size() / RecordIndex::kRecordsPerStep + 1));
        } else {
            // No progress call comes after the one that cancelled, and a cancelled build gives no
            // index.
            EXPECT_EQ(progress.calls, c.cancelAtCall);
            EXPECT_EQ(built.index, nullptr);
        }
    }
}

TEST(RecordIndex, ARecordIsNotReadFromAFileChangedSinceIndexing)
{
    TestFolder folder;
    const std::string path = (folder / "nec.txt");
    WriteFile(path, NecExtract({PlainRecord(0), PlainRecord(1)}, "\r\n"));
    const RecordIndex::BuildResult built = Index(path);
    ASSERT_EQ(built.outcome, RecordIndex::Outcome::Built);
    // After the index was built, the file is cut down to its FORM line.
    WriteFile(path, "FORM 1099-NEC\r\n");
    // The index must not give record 2 from the changed file, though it counted two records when
    // built.
    EXPECT_FALSE(built.index->ReadRecord(1).has_value());
}

} // namespace
