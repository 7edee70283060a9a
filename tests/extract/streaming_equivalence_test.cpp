// The streaming run, whatever the piece size and the number of workers, gives
// what the plain algorithm gives on the whole extract held as a list of
// lines: the same message, or the same import lines.
#include "checks/text_primitives.h"
#include "extract/problems/extract_messages.h"
#include "extract/reading/line_reader.h"
#include "extract/records/record_builder.h"
#include "extract/verification/verification.h"
#include "schema/schema.h"

#include "support/problem_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// LoadText takes the text from memory, so this path is never opened and only appears in messages.
const std::string kPath = "/in/memory/extract.txt";

// Year 2022 is also the year Reference gives its RecordBuilder, so both sides judge values by the
// same year.
ov::VerifySettings Settings(int workers)
{
    ov::VerifySettings settings;
    settings.currentYear = 2022;
    settings.workerThreads = workers;
    return settings;
}

// Two outcomes are equal only when both the failure flag and the text agree.
struct Outcome {
    bool failed = false;
    std::string text; // the message, or the import lines each followed by CR LF
    bool operator==(const Outcome&) const = default;
};

// The algorithm as written: every line in memory, markers searched from line 1.
Outcome Reference(const std::string& text)
{
    // fail wraps a message in a failed outcome.
    const auto fail = [](std::string message) { return Outcome{true, std::move(message)}; };
    const std::vector<std::string> lines = ov::SplitExtractLines(text);
    // Comparisons use an upper-cased copy, so "form 1099-nec " passes where " FORM 1099-NEC"
    // fails, its first five characters being " FORM".
    const std::string upper1 = lines.empty() ? "" : ov::UpperCaseAscii(lines[0]);
    if (lines.empty() || ov::LeftPart(upper1, 5) != "FORM ")
        return fail(ov::FormSegmentNotFoundMessage(kPath));
    const std::string trimmed1(ov::TrimControls(upper1));
    // The title is the trimmed line past "FORM ", empty when nothing follows it.
    const std::string title = trimmed1.size() > 5 ? trimmed1.substr(5) : "";
    // A negative index means the title names no known form.
    const int form = ov::FindFormIndex(title);
    if (form < 0)
        return fail(ov::FormNotFoundMessage(title, kPath));
    std::vector<std::string> fields;
    // fields receives the form's field list, whose size the KEY flags must match.
    ov::GetFormFields(static_cast<unsigned char>(form), fields);

    const std::string upper2 = lines.size() < 2 ? "" : ov::UpperCaseAscii(lines[1]);
    if (lines.size() < 2 || ov::LeftPart(upper2, 4) != "KEY ")
        return fail(ov::KeySegmentNotFoundMessage(kPath));
    const std::string trimmed2(ov::TrimControls(upper2));
    // A trimmed KEY line shorter than 7 characters, such as "KEY 02", has no room for its
    // three-digit count.
    if (trimmed2.size() < 7)
        return fail(ov::BadKeySegmentMessage(kPath));
    const std::string flags = trimmed2.substr(7);
    // Characters 4 to 6 hold the count of flags: "KEY 028" followed by 28 flags passes, while a
    // count that does not read as a number or differs from the flags' length is a checksum error.
    const auto count = ov::ReadInteger(trimmed2.substr(4, 3));
    if (!count || *count != static_cast<std::int64_t>(flags.size()))
        return fail(ov::KeyChecksumMessage(kPath));
    // A KEY that agrees with itself can still disagree with the form, as "KEY 027" with 27 flags
    // does against the 28 fields of 1099-NEC.
    if (flags.size() != fields.size())
        return fail(ov::FormKeyChecksumMessage(title, kPath));

    // lines.size() stands for "not found" for either marker.
    std::size_t b = lines.size(), e = lines.size();
    for (std::size_t i = 0; i < lines.size() && b == lines.size(); ++i)
        if (ov::EqualsIgnoringCase(lines[i], "{BEGIN DATA}"))
            b = i;
    for (std::size_t i = 0; i < lines.size() && e == lines.size(); ++i)
        if (ov::EqualsIgnoringCase(lines[i], "{END DATA}"))
            e = i;
    // The order of these checks sets the message: a missing start marker is reported before a
    // missing end marker, and both before the wrong order.
    if (b == lines.size())
        return fail(ov::BeginDataNotFoundMessage(kPath));
    if (e == lines.size())
        return fail(ov::EndDataNotFoundMessage(kPath));
    if (e < b)
        return fail(ov::EndPrecedesBeginMessage(kPath));
    ov::RecordBuilder record(fields, flags, ov::RegionalSettings{}, 2022);
    // k is the number of supplied fields, and so the number of lines per record.
    const std::size_t k = record.SuppliedCount();
    if (k == 0)
        return fail(ov::NoFieldsSelectedMessage(kPath));
    // The lines strictly between the markers: with b = 2 and e = 9 there are 6, which with k = 3
    // make 2 records.
    const std::size_t n = e - b - 1;
    if (n % k != 0)
        return fail(ov::FieldAllocationMessage(k, n, kPath));
    Outcome out;
    for (std::size_t r = 1; r <= n / k; ++r) {
        record.PrepareRecord();
        for (std::size_t j = 1; j <= k; ++j) {
            const std::string& line = lines[b + (r - 1) * k + j];
            // The first bad value ends the algorithm with its message and line, in the same form
            // Streamed builds from an error.
            if (!record.StoreValue(j - 1, line))
                return fail(ov::BadValueMessage(kPath, r, static_cast<int>(j), record.Label(j - 1),
                                                record.Fragment(j - 1), line)
                            + " at line " + std::to_string(b + (r - 1) * k + j + 1));
        }
        // Each import line is followed by CR LF, as Streamed and ReportedWithLines join theirs.
        out.text += std::string(record.ImportLine()) + "\r\n";
    }
    return out;
}

Outcome Streamed(const std::string& text, std::size_t chunk, int workers)
{
    // Each stage runs in turn; an ExtractError becomes a failed outcome whose text is the error's
    // message, with " at line N" added for a bad value as Reference adds it.
    Outcome out;
    try {
        ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, text, chunk);
        run.ReadFormSegment();
        run.ReadKeySegment();
        ov::ImportLineList lines;
        // Only the collected lines and any ExtractError matter here; the call's result is not
        // used.
        run.VerifyDataBlock(Settings(workers), lines);
        for (const std::string& line : lines.lines)
            out.text += line + "\r\n";
    } catch (const ov::ExtractError& e) {
        out = {true, e.what()};
        if (e.valueFault())
            out.text += " at line " + std::to_string(e.valueFault()->lineNumber);
    }
    return out;
}

// The problem report with the import lines written in its reading: the
// lines when it reported no error, otherwise only that it failed.
Outcome ReportedWithLines(const std::string& text, std::size_t chunk, int workers)
{
    // A FORM or KEY segment that throws makes the outcome failed with no text.
    ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, text, chunk);
    ProblemList report;
    ov::ImportLineList lines;
    try {
        run.ReadFormSegment();
        run.ReadKeySegment();
    } catch (const ov::ExtractError&) {
        return {true, ""};
    }
    run.ReportDataBlockProblems(Settings(workers), report, &lines);
    // Any Error in the report counts as failure; warnings alone let the lines through.
    for (const ov::Problem& p : report.problems)
        if (p.kind == ov::ProblemKind::Error)
            return {true, ""};
    Outcome out;
    for (const std::string& line : lines.lines)
        out.text += line + "\r\n";
    return out;
}

// Random extracts for 1099-NEC that mostly pass their segments, with markers,
// free lines, good and bad values, odd line ends, NULs and long lines.
class ExtractGenerator {
public:
    // The fixed seed makes every run of the test see the same sequence of extracts.
    explicit ExtractGenerator(unsigned seed) : random_(seed) {}

    std::string Next()
    {
        std::string text;
        const auto add = [&](const std::string& line) { text += line + LineEnd(); };
        // Repeated entries make the plain FORM line the likeliest pick; the blank-led one puts "
        // FORM" in the first five characters and fails the FORM check.
        add(Pick({"FORM 1099-NEC", "form 1099-nec ", "FORM 1099-NEC", "FORM 1099-NEC", " FORM 1099-NEC", "FORM W-2G"}));
        std::string flags(28, '0');
        std::vector<int> supplied;
        // Each of the five positions is supplied with even odds, so records have from none to five
        // values.
        for (const int p : {1, 8, 11, 12, 17})
            if (Chance(50)) {
                flags[static_cast<std::size_t>(p - 1)] = '1';
                supplied.push_back(p);
            }
        // One extract in twenty supplies no field at all, reaching the NoFieldsSelected path.
        if (Chance(5)) {
            flags.assign(28, '0');
            supplied.clear();
        }
        // Six KEY lines in a hundred are broken: a count of 27 with 27 flags, which disagrees with
        // the form, a line too short to hold its count, or a count with a blank in it.
        add(Chance(94) ? "KEY 028" + flags : Pick({"KEY 027" + flags.substr(1), "KEY 02", "KEY  28" + flags}));
        // Up to two lines come before the start marker, a tenth of them an end marker, which can
        // put the end before the start.
        for (int i = Below(3); i > 0; --i)
            add(Chance(10) ? "{END DATA}" : Pick({"free", " {BEGIN DATA}", ""}));
        // One extract in twenty has no start marker of its own here, though a later line may still
        // hold one.
        if (Chance(95))
            add(Pick({"{BEGIN DATA}", "{begin data}"}));
        // Mostly whole records of mostly good values.
        for (int r = Below(12); r > 0; --r)
            for (const int p : supplied)
                add(Chance(2) ? Pick({"{BEGIN DATA}", "{END DATA}"}) : Chance(97) ? GoodValue(p) : Value());
        // A stray value after the records can leave a count of values that is no multiple of the
        // supplied fields.
        if (Chance(10))
            add(Value());
        // Without this end marker only the trailing lines follow, which can leave the block with
        // no end.
        if (Chance(90))
            add(Pick({"{END DATA}", "{End Data}"}));
        for (int i = Below(4); i > 0; --i)
            add(Pick({"after", "{BEGIN DATA}", "x"}));
        // One extract in twenty gets a NUL at any offset, the end of the text included, possibly
        // inside a marker line.
        if (Chance(5))
            text.insert(static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1)), 1, '\0');
        return text;
    }

private:
    // Below(n) gives 0 to n - 1, so n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Below(100) < percent; }
    std::string Pick(std::initializer_list<std::string> options)
    {
        return *(options.begin() + Below(static_cast<int>(options.size())));
    }
    // CR LF is twice as likely as LF or CR alone, and one line end in a hundred is LF CR.
    std::string LineEnd() { return Chance(1) ? "\n\r" : Pick({"\r\n", "\r\n", "\n", "\r"}); }
    // Delivery points, positions 11 and 12 and amounts each draw from their own list; any other
    // position draws text with commas, quotes, bytes above 127 or a tab.
    std::string GoodValue(int position)
    {
        switch (position) {
        case 8: return Pick({"7", " 5 ", "", "99", "00"});
        case 11: return Pick({"", "1", "2", "EIN"});
        case 12: return Pick({"", "12-3456789", "123-45-6789", "123456789"});
        case 17: return Pick({"$950.50", "+75", "", "-12.50", "1,000", "1e3"});
        default: return Pick({"PAYEE ONE", "x,y", "\"q\"", "\xE9\xFF", "\t", ""});
        }
    }
    std::string Value()
    {
        // Three values in a hundred are one letter repeated 50 to 249 times.
        if (Chance(3))
            return std::string(static_cast<std::size_t>(50 + Below(200)), static_cast<char>('a' + Below(26)));
        return Pick({"PAYEE ONE", "7", "  5 ", "100", "A", "", "$950.50", "+75", "abc", "12-3456789", "123-45-6789",
                     "123456789", "1", "2", "SSN", "x,y", "\"q\"", "\xE9\xFF", "-12.50", "1e3", "\t"});
    }

    std::mt19937 random_;
};

TEST(StreamingEquivalence, RandomExtractsMatchThePlainAlgorithm)
{
    ExtractGenerator generator(2021);
    int failures = 0, successes = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string text = generator.Next();
        // Reference gives the expected outcome once; every piece size and worker count below must
        // give it again.
        const Outcome expected = Reference(text);
        (expected.failed ? failures : successes)++;
        for (const auto& [chunk, workers] :
             {std::pair<std::size_t, int>{1, 0}, {2, 2}, {7, 1}, {16, 3}, {64, 2}, {1 << 20, 0}, {1 << 20, 2}}) {
            SCOPED_TRACE("extract #" + std::to_string(i) + ", pieces of " + std::to_string(chunk) + ", "
                         + std::to_string(workers) + " workers");
            const Outcome got = Streamed(text, chunk, workers);
            EXPECT_EQ(got.failed, expected.failed);
            EXPECT_EQ(got.text, expected.text);
            const Outcome reported = ReportedWithLines(text, chunk, workers);
            EXPECT_EQ(reported.failed, expected.failed);
            // On failure ReportedWithLines gives no text, so lines are compared only for
            // successes.
            if (!expected.failed) {
                EXPECT_EQ(reported.text, expected.text);
            }
        }
        // The first extract that goes wrong ends the test, so its traces are not buried under
        // later ones.
        if (HasFailure())
            return;
    }
    // The generator must reach both outcomes often enough to mean something.
    EXPECT_GT(failures, 100);
    EXPECT_GT(successes, 80);
}

// The report's rejected values are those that the plain algorithm rejects
// record by record, in order, however the block is cut and shared.
TEST(StreamingEquivalence, TheReportGivesEachBadValueInOrder)
{
    const std::string text = "FORM 1099-NEC\r\nKEY 028" "1000000100000000100000000000" "\r\n{BEGIN DATA}\r\n"
                             "ONE\r\n100\r\n1\r\n"   // record 1: bad USPS
                             "TWO\r\nA\r\nabc\r\n"   // record 2: two bad values
                             "THREE\r\n7\r\n2\r\n"   // record 3: good
                             "{END DATA}\r\n";
    for (const auto& [chunk, workers] : {std::pair<std::size_t, int>{1, 0}, {5, 2}, {1 << 20, 2}}) {
        SCOPED_TRACE("pieces of " + std::to_string(chunk) + ", " + std::to_string(workers) + " workers");
        ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, text, chunk);
        run.ReadFormSegment();
        run.ReadKeySegment();
        ProblemList report;
        // The expected 3 is the number of bad values in the block.
        EXPECT_EQ(run.ReportDataBlockProblems(Settings(workers), report), 3u);
        std::vector<ov::Problem> faults;
        for (const ov::Problem& p : report.problems)
            if (p.kind == ov::ProblemKind::Error)
                faults.push_back(p);
        // Only Error problems are kept: one from record 1, two from record 2, none from record 3.
        ASSERT_EQ(faults.size(), 3u);
        EXPECT_EQ(faults[0].record, 1u);
        EXPECT_EQ(faults[0].field, 2);
        EXPECT_EQ(faults[0].position, 8);
        EXPECT_EQ(faults[0].value, "100");
        EXPECT_EQ(faults[0].line, 5u);
        EXPECT_EQ(faults[0].typeCode, 'u');
        EXPECT_EQ(faults[0].label, "USPS Delivery Point");
        EXPECT_EQ(faults[1].record, 2u);
        EXPECT_EQ(faults[1].field, 2);
        EXPECT_EQ(faults[2].record, 2u);
        EXPECT_EQ(faults[2].field, 3);
        EXPECT_EQ(faults[2].line, 9u);
    }
}

// More warnings than the report holds make it read the block twice: each
// record's import line is still written once, in order.
TEST(StreamingEquivalence, TheReportsImportLinesSurviveASecondReading)
{
    // The flags supply positions 1 and 17, two lines per record.
    std::string text = "FORM 1099-NEC\r\nKEY 028" "1000000000000000100000000000" "\r\n{BEGIN DATA}\r\n";
    for (int r = 1; r <= 5000; ++r) {
        // "-5" in a field that cannot be negative warns and imports as 5.
        text += "PAYEE " + std::to_string(r) + "\r\n-5\r\n";
    }
    text += "{END DATA}\r\n";
    // One piece and no workers give the lines the report must reproduce.
    const Outcome plain = Streamed(text, 1 << 20, 0);
    ASSERT_FALSE(plain.failed) << plain.text;
    for (const auto& [chunk, workers] : {std::pair<std::size_t, int>{64, 0}, {4096, 2}, {1 << 20, 2}}) {
        SCOPED_TRACE("pieces of " + std::to_string(chunk) + ", " + std::to_string(workers) + " workers");
        ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, text, chunk);
        run.ReadFormSegment();
        run.ReadKeySegment();
        ProblemList report;
        ov::ImportLineList lines;
        // Each of the 5000 records gives one warning, and all 5000 are listed.
        EXPECT_EQ(run.ReportDataBlockProblems(Settings(workers), report, &lines), 5000u);
        EXPECT_EQ(report.problems.size(), 5000u);
        std::string got;
        for (const std::string& line : lines.lines)
            got += line + "\r\n";
        // Each record's line appears once and in order, despite the second reading.
        EXPECT_EQ(got, plain.text);
    }
}

TEST(StreamingEquivalence, ALayoutFaultIsReportedWithoutTheBadValues)
{
    // Four values for three supplied fields: the block cannot be divided into records.
    const std::string text = "FORM 1099-NEC\r\nKEY 028" "1000000100000000100000000000" "\r\n{BEGIN DATA}\r\n"
                             "ONE\r\n100\r\n1\r\nTWO\r\n{END DATA}\r\n";
    ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, text);
    run.ReadFormSegment();
    run.ReadKeySegment();
    ProblemList report;
    EXPECT_EQ(run.ReportDataBlockProblems(Settings(0), report), 0u);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].fault, "FieldAllocation");
}

TEST(StreamingEquivalence, StagesRunInOrderOnly)
{
    ov::VerificationRun run = ov::VerificationRun::LoadText(kPath, "FORM 1099-NEC\r\n");
    ov::DiscardImportLines sink;
    // Reading the KEY before the FORM is a std::logic_error, not an extract error.
    EXPECT_THROW(run.ReadKeySegment(), std::logic_error);
    run.ReadFormSegment();
    EXPECT_EQ(run.FormName(), "1099-NEC");
    // After the FORM read, all 28 fields of 1099-NEC are known.
    EXPECT_EQ(run.FormFields().size(), 28u);
    // The data block still needs the KEY, which was never read.
    EXPECT_THROW(run.VerifyDataBlock(Settings(0), sink), std::logic_error);
}

} // namespace
