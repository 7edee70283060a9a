#include "extract/verification/verification.h"

#include "checks/text_primitives.h"
#include "extract/reading/extract_format.h"
#include "extract/problems/extract_messages.h"
#include "extract/problems/layout_details.h"
#include "extract/reading/line_rules.h"
#include "extract/verification/internal/data_block_scanner.h"
#include "extract/verification/internal/record_batches.h"
#include "schema/schema.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ov {

namespace {

// The line (from 1) at which a NUL byte ends the text of `source`, read
// again from its start; 0 when no NUL byte ends it. CR LF, CR and LF each
// end a line. Throws ReadFailure.
std::uint64_t NulLine(ByteSource& source)
{
    source.Rewind();
    std::vector<char> buffer(std::size_t{1} << 16);
    std::uint64_t line = 1;
    bool afterCr = false;
    for (std::size_t n; (n = source.Read(buffer.data(), buffer.size())) != 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\0')
                return line;
            if (c == '\r' || (c == '\n' && !afterCr))
                ++line;
            afterCr = c == '\r';
        }
    }
    return 0;
}

// Tells in `problem`'s explanation where a NUL byte ended the text, which
// the user may not expect of a file that is no text file. Never fails.
void AddNulEnd(Problem& problem, ByteSource* source) noexcept
{
    try {
        if (const std::uint64_t line = source ? NulLine(*source) : 0; line != 0)
            problem.explanation += "; a NUL byte at line " + std::to_string(line)
                                   + " ends the text here: is this a text file?";
    } catch (...) {
        // The explanation stays as it was: the fault itself is reported.
    }
}

// Lines 1 and 2 are kept by their start: it must hold a title as far as it
// is quoted, and "KEY ", the count and up to 999 flags.
constexpr std::size_t kKeyFlagsStart = kKeyPrefix.size() + kKeyCountDigits;
static_assert(LineReader::kPrefixLength >= kFormPrefix.size() + kLongestQuote + 1
              && LineReader::kPrefixLength >= kKeyFlagsStart + 999);

unsigned WorkerCount(const VerifySettings& settings)
{
    if (settings.workerThreads >= 0)
        return static_cast<unsigned>(settings.workerThreads);
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors : 0;
}

} // namespace

VerificationRun::VerificationRun(std::string extractFile, std::unique_ptr<ByteSource> source,
                                 std::size_t chunkSize)
    : extractFile_(std::move(extractFile)), chunkSize_(chunkSize), source_(std::move(source)),
      reader_(std::make_unique<LineReader>(*source_, chunkSize))
{
    LineReader::LineHead head;
    if (reader_->NextHead(head)) {
        line1_ = head;
        if (reader_->NextHead(head))
            line2_ = head;
    }
}

VerificationRun::VerificationRun(VerificationRun&&) noexcept = default;
VerificationRun& VerificationRun::operator=(VerificationRun&&) noexcept = default;
VerificationRun::~VerificationRun() = default;

VerificationRun VerificationRun::LoadFile(const std::string& extractFile, std::size_t chunkSize)
{
    try {
        return VerificationRun(extractFile, std::make_unique<FileByteSource>(extractFile), chunkSize);
    } catch (const ReadFailure& failure) {
        throw ExtractError(ExtractFault::CannotOpen, CannotOpenFileMessage(extractFile, failure.what()));
    }
}

VerificationRun VerificationRun::LoadSource(const std::string& extractFile, std::unique_ptr<ByteSource> source,
                                            std::size_t chunkSize)
{
    try {
        return VerificationRun(extractFile, std::move(source), chunkSize);
    } catch (const ReadFailure&) {
        throw ExtractError(ExtractFault::ReadError, StreamReadErrorMessage());
    }
}

VerificationRun VerificationRun::LoadText(const std::string& extractFile, std::string text,
                                          std::size_t chunkSize)
{
    return VerificationRun(extractFile, std::make_unique<TextByteSource>(std::move(text)), chunkSize);
}

void VerificationRun::ReadFormSegment()
{
    // A line that begins with "FORM " trims only at its end. Only the parts
    // that matter are upper-cased: a line may be very long.
    if (!line1_ || UpperCaseAscii(LeftPart(line1_->start, kFormPrefix.size())) != kFormPrefix)
        throw ExtractError(ExtractFault::FormNotFound, FormSegmentNotFoundMessage(extractFile_));
    const std::string_view start = line1_->start;
    const std::size_t trimmedEnd = static_cast<std::size_t>(std::min<std::uint64_t>(line1_->visibleEnd, start.size()));
    // A title longer than any form's is looked up, and quoted, by its start.
    const std::string_view title = trimmedEnd > kFormPrefix.size() ? start.substr(kFormPrefix.size(), trimmedEnd - kFormPrefix.size()) : std::string_view();
    const std::string titleAsRead = UpperCaseAscii(title.substr(0, kLongestQuote + 1));
    titleRead_ = titleAsRead;
    const int index = FindFormIndex(titleAsRead);
    if (index < 0)
        throw ExtractError(ExtractFault::FormUnknown, FormNotFoundMessage(titleAsRead, extractFile_), std::nullopt,
                           FormNotFoundQuotedSpan(titleAsRead));
    formName_ = titleAsRead;
    formIndex_ = index;
    fields_.clear();
    GetFormFields(static_cast<unsigned char>(index), fields_);
    keyFlags_.clear();
    keyRead_ = false;
}

void VerificationRun::ReadKeySegment()
{
    if (formIndex_ < 0)
        throw std::logic_error("ReadKeySegment before ReadFormSegment");
    if (!line2_ || UpperCaseAscii(LeftPart(line2_->start, kKeyPrefix.size())) != kKeyPrefix)
        throw ExtractError(ExtractFault::KeyNotFound, KeySegmentNotFoundMessage(extractFile_));
    // Trimmed, the line is "KEY ", three characters of count and the flags.
    const std::uint64_t trimmedLength = line2_->visibleEnd;
    if (trimmedLength < kKeyFlagsStart)
        throw ExtractError(ExtractFault::BadKey, BadKeySegmentMessage(extractFile_));
    const std::uint64_t flagCount = trimmedLength - kKeyFlagsStart;
    // Letter case changes neither how the count reads (hexadecimal digits
    // read in either case) nor which flags are "1".
    const auto count = ReadInteger(line2_->start.substr(kKeyPrefix.size(), kKeyCountDigits));
    if (!count || *count < 0 || static_cast<std::uint64_t>(*count) != flagCount)
        throw ExtractError(ExtractFault::KeyChecksum, KeyChecksumMessage(extractFile_));
    if (flagCount != fields_.size())
        throw ExtractError(ExtractFault::KeyFormChecksum, FormKeyChecksumMessage(formName_, extractFile_));
    // At most 999 flags: all of them are within the start of the line.
    keyFlags_ = UpperCaseAscii(std::string_view(line2_->start).substr(kKeyFlagsStart, flagCount));
    keyRead_ = true;
}

namespace {

std::uint64_t SuppliedCount(std::string_view keyFlags)
{
    std::uint64_t supplied = 0;
    for (const char flag : keyFlags)
        supplied += flag == kSuppliedFlag ? 1 : 0;
    return supplied;
}


// Runs `read` and returns its result; a failure to read the extract, or a
// change to it during the run, becomes the ExtractError (ReadError) that tells it.
template <typename Read>
std::uint64_t TranslatingReadFailures(const std::string& extractFile, Read&& read)
{
    try {
        return read();
    } catch (const SourceChanged&) {
        throw ExtractError(ExtractFault::ReadError, ExtractChangedMessage(extractFile));
    } catch (const ReadFailure&) {
        throw ExtractError(ExtractFault::ReadError, StreamReadErrorMessage());
    }
}

// Problems of a data block held until its layout is known; past this many
// the values are checked again in a second reading, handed on as they come.
constexpr std::size_t kHeldProblems = 4096;

// Hands the problems of a data block's batches to `problems` once the layout
// has passed: the first reading holds them; one with more than kHeldProblems
// stops holding, and the block is read again, its problems handed on as
// they come. The import lines, when wanted, go to `lines` as the batches
// come, each record's once over both readings, until a value is rejected.
class ProblemsAfterLayout {
public:
    ProblemsAfterLayout(ProblemSink& problems, ImportLineSink* lines) : problems_(problems), lines_(lines) {}

    void Deliver(RecordBatch& batch)
    {
        if (batch.failure)
            std::rethrow_exception(batch.failure);
        if (stopped)
            return;
        if (streaming_) {
            HandOnLines(batch);
            for (const Problem& problem : batch.problems)
                problems_.AddProblem(problem);
            return;
        }
        if (held_.size() + batch.problems.size() > kHeldProblems) {
            overflowed_ = true;
            stopped = true;
            std::vector<Problem>().swap(held_);
            return;
        }
        HandOnLines(batch);
        std::move(batch.problems.begin(), batch.problems.end(), std::back_inserter(held_));
    }

    // Hands on what the first reading held; true when the block must be
    // read again, whose problems then go straight on.
    bool HandOnHeld()
    {
        for (const Problem& problem : held_)
            problems_.AddProblem(problem);
        std::vector<Problem>().swap(held_);
        if (!overflowed_)
            return false;
        stopped = false;
        streaming_ = true;
        return true;
    }

    bool stopped = false; // the scanner's flag: no value is checked while set

private:
    // Every record up to the first rejected value has its line, so the
    // lines a second reading has handed on already are counted off.
    void HandOnLines(const RecordBatch& batch)
    {
        if (!lines_ || rejected_)
            return;
        if (std::any_of(batch.problems.begin(), batch.problems.end(),
                        [](const Problem& p) { return p.kind == ProblemKind::Error; })) {
            rejected_ = true;
            return;
        }
        std::string_view output = batch.output.View();
        for (std::uint64_t record = batch.firstRecord; record < linesFrom_ && !output.empty(); ++record) {
            const std::size_t end = output.find('\n');
            output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        }
        if (output.empty())
            return;
        lines_->AddImportLines(output);
        linesFrom_ += static_cast<std::uint64_t>(std::count(output.begin(), output.end(), '\n'));
    }

    ProblemSink& problems_;
    ImportLineSink* lines_;
    std::uint64_t linesFrom_ = 1; // the first record whose line was not handed on
    bool rejected_ = false;
    std::vector<Problem> held_;
    bool overflowed_ = false;
    bool streaming_ = false;
};

} // namespace

void VerificationRun::StartDataBlock()
{
    if (!keyRead_)
        throw std::logic_error("VerifyDataBlock before ReadKeySegment");
    if (dataRead_ || !reader_)
        throw std::logic_error("VerifyDataBlock called twice on one load");
    dataRead_ = true;
}

std::uint64_t VerificationRun::VerifyDataBlock(const VerifySettings& settings, ImportLineSink& sink,
                                               ProblemSink* warnings)
{
    StartDataBlock();
    source_->SetProgress(settings.progress);
    const std::uint64_t fieldsPerRecord = SuppliedCount(keyFlags_);
    BatchContext context = DataBlockContext(fields_, keyFlags_, settings, extractFile_);
    context.stopAtFirstFault = true;
    context.warnings = warnings != nullptr;

    // A rejected value is raised only once the layout has passed.
    std::optional<ExtractError> firstFault;
    bool stopped = false;
    const auto deliver = [&](RecordBatch& batch) {
        if (batch.failure)
            std::rethrow_exception(batch.failure);
        if (firstFault)
            return;
        if (!batch.output.Empty())
            sink.AddImportLines(batch.output.View());
        if (warnings)
            for (const Problem& warning : batch.problems)
                warnings->AddProblem(warning);
        if (!batch.faults.empty()) {
            firstFault.emplace(batch.faults.front());
            stopped = true;
        }
    };
    BatchPipeline pipeline(context, WorkerCount(settings), chunkSize_, deliver);
    DataBlockScanner scanner(*reader_, *source_, pipeline, fieldsPerRecord, stopped);

    return TranslatingReadFailures(extractFile_, [&] {
        // Lines 1 and 2 were read at load; they cannot be markers once the
        // segments passed, but the search starts at line 1 all the same.
        if (line1_)
            scanner.SeeLine(line1_->start, line1_->length, 1);
        if (line2_)
            scanner.SeeLine(line2_->start, line2_->length, 2);
        if (scanner.FindBegin())
            scanner.ScanBlock();
        const std::uint64_t records = scanner.CheckLayout(extractFile_);
        if (firstFault)
            throw *firstFault;
        source_->CheckUnchanged();
        return records;
    });
}

std::uint64_t VerificationRun::ReportDataBlockProblems(const VerifySettings& settings, ProblemSink& problems,
                                                       ImportLineSink* lines)
{
    StartDataBlock();
    source_->SetProgress(settings.progress);
    const std::uint64_t fieldsPerRecord = SuppliedCount(keyFlags_);
    BatchContext context = DataBlockContext(fields_, keyFlags_, settings, extractFile_);
    context.stopAtFirstFault = false;
    context.warnings = true;
    context.rejectedAsProblems = true;
    context.importLines = lines != nullptr;
    ProblemsAfterLayout delivery(problems, lines);
    const auto deliver = [&delivery](RecordBatch& batch) { delivery.Deliver(batch); };
    // The number of records, or none after a layout fault, which is then
    // the one problem reported.
    const auto readBlock = [&]() -> std::optional<std::uint64_t> {
        BatchPipeline pipeline(context, WorkerCount(settings), chunkSize_, deliver);
        DataBlockScanner scanner(*reader_, *source_, pipeline, fieldsPerRecord, delivery.stopped);
        if (scanner.FindBegin())
            scanner.ScanBlock();
        try {
            return scanner.CheckLayout(extractFile_);
        } catch (const ExtractError& fault) {
            Problem problem = scanner.LayoutProblem(fault, keyFlags_);
            AddNulEnd(problem, source_.get());
            problems.AddProblem(problem);
            return std::nullopt;
        }
    };

    return TranslatingReadFailures(extractFile_, [&]() -> std::uint64_t {
        const std::optional<std::uint64_t> records = readBlock();
        if (records && delivery.HandOnHeld()) {
            reader_->Rewind();
            (void)readBlock();
        }
        source_->CheckUnchanged();
        return records.value_or(0);
    });
}

Problem VerificationRun::SegmentProblem(const ExtractError& fault) const
{
    Problem p;
    p.fault = ExtractFaultName(fault.fault());
    p.message = fault.what();
    const std::string_view key = line2_ ? std::string_view(line2_->start) : std::string_view();
    const std::size_t keyEnd = line2_ ? static_cast<std::size_t>(std::min<std::uint64_t>(line2_->visibleEnd, key.size())) : 0;
    switch (fault.fault()) {
    case ExtractFault::FormNotFound:
        p.line = 1;
        p.explanation = SegmentNotFoundDetail(1, kFormPrefix, line1_ ? line1_->start : "", line1_.has_value());
        break;
    case ExtractFault::FormUnknown:
        p.line = 1;
        p.explanation = FormUnknownDetail(titleRead_);
        break;
    case ExtractFault::KeyNotFound:
        p.line = 2;
        p.explanation = SegmentNotFoundDetail(2, kKeyPrefix, key, line2_.has_value());
        break;
    case ExtractFault::BadKey:
        p.line = 2;
        p.explanation = BadKeyDetail(key.substr(0, keyEnd));
        break;
    case ExtractFault::KeyChecksum:
        p.line = 2;
        p.explanation = KeyChecksumDetail(key.substr(kKeyPrefix.size(), kKeyCountDigits),
                                          key.substr(0, keyEnd).substr(std::min(keyEnd, kKeyFlagsStart)));
        break;
    case ExtractFault::KeyFormChecksum:
        p.line = 2;
        p.explanation = KeyFormChecksumDetail(formName_, keyEnd - kKeyFlagsStart, fields_.size());
        break;
    default:
        p.explanation = p.message.substr(0, p.message.find('\r'));
        break;
    }
    AddNulEnd(p, source_.get());
    return p;
}

std::vector<std::string> VerificationRun::ExtractLines() const
{
    std::vector<std::string> lines;
    for (const auto* line : {&line1_, &line2_})
        if (*line)
            lines.push_back((*line)->start);
    return lines;
}

void VerificationRun::CloseExtract() noexcept
{
    reader_.reset();
    source_.reset();
}

void ImportLineSink::AddImportLines(std::string_view linesWithCrLf)
{
    while (!linesWithCrLf.empty()) {
        const std::size_t end = linesWithCrLf.find(kCrLf);
        AddImportLine(linesWithCrLf.substr(0, end));
        linesWithCrLf.remove_prefix(end == std::string_view::npos ? linesWithCrLf.size() : end + kCrLf.size());
    }
}

} // namespace ov
