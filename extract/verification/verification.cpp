#include "extract/verification/verification.h"

#include "checks/text_primitives.h"
#include "extract/reading/extract_format.h"
#include "extract/problems/extract_messages.h"
#include "extract/problems/layout_details.h"
#include "extract/reading/line_rules.h"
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

// A marker is a whole line equal to it, letter case ignored; `length` is the
// line's full length, `line` may be only its first bytes.
bool IsMarker(std::string_view line, std::uint64_t length, std::string_view marker)
{
    return length == marker.size() && line.size() == marker.size() && EqualsIgnoringCase(line, marker);
}

// The first end marker line among the whole lines of [from, complete), each
// followed by its line end, or nullptr.
const char* FindEndMarker(const char* from, const char* complete)
{
    return FindWholeLine(from, complete, kEndDataLine.front(), kEndDataLine.size(),
                         [](std::string_view line) { return EqualsIgnoringCase(line, kEndDataLine); });
}

// Line numbers (from 1) of the first start and end markers; 0 when not found.
struct Markers {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    // Notes line `number`; true once both markers are known.
    bool See(std::string_view line, std::uint64_t length, std::uint64_t number)
    {
        if (begin == 0 && IsMarker(line, length, kBeginDataLine))
            begin = number;
        else if (end == 0 && IsMarker(line, length, kEndDataLine))
            end = number;
        return begin != 0 && end != 0;
    }
};

// Threads that verify records besides the caller's.
unsigned WorkerCount(const VerifySettings& settings)
{
    if (settings.workerThreads >= 0)
        return static_cast<unsigned>(settings.workerThreads);
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors : 0;
}

// Reads the data block of one run: finds its markers and hands the block's
// whole records to the pipeline in batches, counting the block's lines. The
// bytes of a batch are read straight from the source behind what the line
// reader had read ahead.
class DataBlockScanner {
public:
    // The scanner stops handing records to be verified once `stopped` is set.
    DataBlockScanner(LineReader& reader, ByteSource& source, BatchPipeline& pipeline,
                     std::uint64_t fieldsPerRecord, const bool& stopped)
        : reader_(reader), source_(source), pipeline_(pipeline), fieldsPerRecord_(fieldsPerRecord),
          stopped_(stopped)
    {
    }

    // Notes line `number`, of which `line` may be only the first bytes.
    void SeeLine(std::string_view line, std::uint64_t length, std::uint64_t number)
    {
        markers_.See(line, length, number);
    }

    // Reads the lines up to the first marker; true when it is the start
    // marker, so that the data block follows (an end marker before it is a
    // layout fault by itself).
    bool FindBegin()
    {
        std::string_view line;
        std::uint64_t length = 0;
        while (markers_.begin == 0 && reader_.NextPrefix(line, length))
            if (markers_.See(line, length, reader_.LineNumber()))
                break;
        return markers_.begin != 0 && markers_.end == 0;
    }

    // Reads the data block from the line behind the start marker up to the
    // end marker or the end of the text.
    void ScanBlock()
    {
        StartBatch();
        for (;;) {
            const char* const base = batch_->bytes.get();
            const char* const from = base + pos_;
            const char* const stop = base + batch_->used;
            // The text ends at a NUL, or where the source ends.
            const char* const nul =
                static_cast<const char*>(std::memchr(from, '\0', static_cast<std::size_t>(stop - from)));
            const char* const limit = nul ? nul : stop;
            const bool textEnds = nul || sourceDone_;
            const char* const complete = EndOfDecidedLines(from, limit, stop, textEnds);
            if (const char* marker = FindEndMarker(from, complete)) {
                dataLines_ += CountLineEnds(from, marker);
                EndBlock(static_cast<std::size_t>(marker - base));
                return;
            }
            TakeLines(from, complete);
            if (textEnds) {
                FinishAtTextEnd(complete, limit);
                return;
            }
            ReadOn();
        }
    }

    // The number of records; throws ExtractError for the first fault of the
    // block's layout.
    [[nodiscard]] std::uint64_t CheckLayout(const std::string& extractFile) const
    {
        if (markers_.begin == 0)
            throw ExtractError(ExtractFault::BeginNotFound, BeginDataNotFoundMessage(extractFile));
        if (markers_.end == 0)
            throw ExtractError(ExtractFault::EndNotFound, EndDataNotFoundMessage(extractFile));
        if (markers_.end < markers_.begin)
            throw ExtractError(ExtractFault::EndBeforeBegin, EndPrecedesBeginMessage(extractFile));
        if (fieldsPerRecord_ == 0)
            throw ExtractError(ExtractFault::NoFieldsSelected, NoFieldsSelectedMessage(extractFile));
        const std::uint64_t lines = markers_.end - markers_.begin - 1;
        if (lines % fieldsPerRecord_ != 0)
            throw ExtractError(ExtractFault::FieldAllocation,
                               FieldAllocationMessage(fieldsPerRecord_, lines, extractFile));
        return lines / fieldsPerRecord_;
    }

    // The problem of `fault`, a fault of CheckLayout, with its details; reads
    // the extract again for a marker that is missing. Throws ReadFailure.
    Problem LayoutProblem(const ExtractError& fault, std::string_view keyFlags)
    {
        Problem p;
        p.fault = ExtractFaultName(fault.fault());
        p.message = fault.what();
        switch (fault.fault()) {
        case ExtractFault::BeginNotFound:
        case ExtractFault::EndNotFound: {
            const bool begin = fault.fault() == ExtractFault::BeginNotFound;
            const std::string_view marker = begin ? kBeginDataLine : kEndDataLine;
            std::uint64_t nearMiss = 0;
            std::string nearMissText;
            reader_.Rewind();
            std::string_view line;
            std::uint64_t length = 0;
            while (reader_.NextPrefix(line, length))
                if (nearMiss == 0 && reader_.LineNumber() > 2 && IsNearMissMarker(line, marker)) {
                    nearMiss = reader_.LineNumber();
                    nearMissText = line;
                }
            p.line = nearMiss != 0 ? nearMiss : begin ? 3 : reader_.LineNumber() + 1;
            p.explanation = MarkerNotFoundDetail(marker, p.line, nearMiss, nearMissText);
            break;
        }
        case ExtractFault::EndBeforeBegin:
            p.line = markers_.end;
            p.explanation = EndBeforeBeginDetail(markers_.end, markers_.begin);
            break;
        case ExtractFault::NoFieldsSelected:
            p.line = 2;
            p.explanation = NoFieldsSelectedDetail(keyFlags);
            break;
        default: {
            const std::uint64_t lines = markers_.end - markers_.begin - 1;
            p.line = markers_.begin + 1 + lines / fieldsPerRecord_ * fieldsPerRecord_;
            p.explanation = FieldAllocationDetail(fieldsPerRecord_, lines, markers_.begin + 1);
            break;
        }
        }
        return p;
    }

private:
    // The first batch holds what the line reader had read ahead.
    void StartBatch()
    {
        const LineReader::Remainder rest = reader_.TakeRemainder();
        sourceDone_ = rest.sourceDone || rest.textEnded;
        batch_ = &pipeline_.Current();
        batch_->Reserve(rest.bytes.size());
        std::copy(rest.bytes.begin(), rest.bytes.end(), batch_->bytes.get());
        batch_->used = rest.bytes.size();
        batch_->firstLine = markers_.begin + 1;
        batch_->firstRecord = 1;
        pos_ = 0;
        cut_ = 0;
        lineInRecord_ = 0;
    }

    // Counts the whole lines of [from, complete) into the block and notes
    // where the last whole record among them ends: the batch may be cut there.
    void TakeLines(const char* from, const char* complete)
    {
        const std::size_t lines = CountLineEnds(from, complete);
        dataLines_ += lines;
        pos_ = static_cast<std::size_t>(complete - batch_->bytes.get());
        if (!Verifying()) {
            cut_ = pos_;
        } else if (lineInRecord_ + lines >= fieldsPerRecord_) {
            lineInRecord_ = (lineInRecord_ + lines) % fieldsPerRecord_;
            cut_ = static_cast<std::size_t>(StartOfLastLines(from, complete, lineInRecord_) - batch_->bytes.get());
        } else {
            lineInRecord_ += lines;
        }
    }

    // What is left up to the end of the text is the block's last line, or
    // its end marker.
    void FinishAtTextEnd(const char* complete, const char* limit)
    {
        const std::string_view last(complete, static_cast<std::size_t>(limit - complete));
        if (IsMarker(last, last.size(), kEndDataLine)) {
            EndBlock(pos_);
            return;
        }
        if (!last.empty())
            ++dataLines_;
        pipeline_.Finish(static_cast<std::size_t>(limit - batch_->bytes.get()), Verifying());
    }

    // The end marker stands behind the block's lines, at `length` in the batch.
    void EndBlock(std::size_t length)
    {
        markers_.end = markers_.begin + 1 + dataLines_;
        pipeline_.Finish(length, Verifying());
    }

    // The line goes on behind what has been read: a full batch is handed on
    // up to its last whole record, one holding less than a record grows.
    void ReadOn()
    {
        if (batch_->used == batch_->capacity && cut_ > 0)
            HandOn();
        if (batch_->used == batch_->capacity)
            batch_->Reserve(batch_->capacity * 2);
        const std::size_t n = source_.Read(batch_->bytes.get() + batch_->used, batch_->capacity - batch_->used);
        batch_->used += n;
        sourceDone_ = n == 0;
    }

    void HandOn()
    {
        const std::uint64_t linesHandedOn = dataLines_ - lineInRecord_;
        const std::uint64_t records = fieldsPerRecord_ == 0 ? 0 : linesHandedOn / fieldsPerRecord_;
        // With nothing (more) to verify the bytes are let go.
        pipeline_.Submit(cut_, Verifying(), records + 1, markers_.begin + 1 + linesHandedOn);
        batch_ = &pipeline_.Current();
        pos_ -= cut_;
        cut_ = 0;
    }

    [[nodiscard]] bool Verifying() const { return fieldsPerRecord_ != 0 && !stopped_; }

    LineReader& reader_;
    ByteSource& source_;
    BatchPipeline& pipeline_;
    const std::uint64_t fieldsPerRecord_;
    const bool& stopped_;
    Markers markers_;
    std::uint64_t dataLines_ = 0; // lines of the block read so far
    // The batch being filled.
    RecordBatch* batch_ = nullptr;
    bool sourceDone_ = false;
    std::size_t pos_ = 0;            // start of the next line in the batch
    std::size_t cut_ = 0;            // end of the last whole record in the batch
    std::uint64_t lineInRecord_ = 0; // place of the next line in its record
};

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

BatchContext DataBlockContext(const std::vector<std::string>& fields, std::string_view keyFlags,
                              const VerifySettings& settings, std::string_view extractFile)
{
    BatchContext context;
    context.fields = &fields;
    context.keyFlags = keyFlags;
    context.regional = settings.regional;
    context.currentYear = settings.currentYear;
    context.extractFile = extractFile;
    context.reading = settings.reading;
    return context;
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
// they come.
class ProblemsAfterLayout {
public:
    explicit ProblemsAfterLayout(ProblemSink& problems) : problems_(problems) {}

    void Deliver(RecordBatch& batch)
    {
        if (batch.failure)
            std::rethrow_exception(batch.failure);
        if (stopped)
            return;
        if (streaming_) {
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
    ProblemSink& problems_;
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

std::uint64_t VerificationRun::ReportDataBlockProblems(const VerifySettings& settings, ProblemSink& problems)
{
    StartDataBlock();
    const std::uint64_t fieldsPerRecord = SuppliedCount(keyFlags_);
    BatchContext context = DataBlockContext(fields_, keyFlags_, settings, extractFile_);
    context.stopAtFirstFault = false;
    context.warnings = true;
    context.problemsOnly = true;
    ProblemsAfterLayout delivery(problems);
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
