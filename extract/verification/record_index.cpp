#include "extract/verification/record_index.h"

#include "checks/text_primitives.h"
#include "extract/problems/extract_messages.h"
#include "extract/reading/extract_format.h"
#include "extract/reading/line_rules.h"
#include "extract/records/record_builder.h"
#include "extract/verification/internal/data_block_scanner.h"
#include "extract/verification/internal/record_batches.h"
#include "schema/schema.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

namespace ov {

namespace {

// Bytes read at a time while indexing, and at first for one record.
constexpr std::size_t kIndexChunk = std::size_t(1) << 20;
constexpr std::size_t kRecordChunk = std::size_t(1) << 16;

// An extract file opened for reading, closed however the reading ends.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~OpenFile()
    {
        if (file_ != nullptr)
            (void)std::fclose(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    [[nodiscard]] bool IsOpen() const { return file_ != nullptr; }
    [[nodiscard]] bool Seek(std::uint64_t offset)
    {
#ifdef _WIN32
        return _fseeki64(file_, static_cast<long long>(offset), SEEK_SET) == 0;
#else
        return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    }
    // Appends up to `n` bytes to `bytes`; false on a read error.
    [[nodiscard]] bool ReadMore(std::string& bytes, std::size_t n, bool& atEnd)
    {
        const std::size_t before = bytes.size();
        bytes.resize(before + n);
        const std::size_t got = std::fread(bytes.data() + before, 1, n, file_);
        bytes.resize(before + got);
        atEnd = got < n;
        return std::ferror(file_) == 0;
    }

private:
    std::FILE* file_;
};

std::uint64_t FileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// A fault the index met itself (the file could not be read), worded as the
// problem report words a fault without details: its message's first line.
Problem FaultOf(const ExtractError& error)
{
    Problem p;
    p.fault = ExtractFaultName(error.fault());
    p.message = error.what();
    p.explanation = p.message.substr(0, p.message.find('\r'));
    return p;
}

// The problem the report gives for the data block's layout of
// `extractFile`, read once more: the one place that words layout faults.
// The index calls it only once its own scan found the layout faulty.
Problem LayoutFault(const std::string& extractFile, const VerifySettings& settings)
{
    try {
        VerificationRun run = VerificationRun::LoadFile(extractFile);
        run.ReadFormSegment();
        run.ReadKeySegment();
        ProblemHolder problems(1);
        (void)run.ReportDataBlockProblems(settings, problems);
        for (const Problem& p : problems.Listed())
            if (p.kind == ProblemKind::Error && p.record == 0)
                return p;
        // The file changed between the two readings.
        throw ExtractError(ExtractFault::ReadError, ExtractChangedMessage(extractFile));
    } catch (const ExtractError& error) {
        return FaultOf(error);
    }
}

// The lines of an extract read from its start, each with its byte offset,
// by the extract's line rules. Lines are whole, however long.
class OffsetLines {
public:
    // `file` is read on from `offset`, the offset the lines are counted from.
    OffsetLines(OpenFile& file, std::size_t chunk, std::uint64_t offset = 0)
        : file_(file), chunk_(chunk), offset_(offset)
    {
    }

    // Calls `see(line, offset)` for each line until it returns false or the
    // text ends; `done(bytes)` after each read, which may stop the reading
    // (returning false). Returns false on a read error.
    template <class See, class Done>
    bool ForEach(See&& see, Done&& done)
    {
        std::string buffer;
        std::uint64_t base = offset_; // file offset of buffer[0]
        std::size_t want = chunk_;
        bool atEnd = false;
        for (;;) {
            if (!atEnd && !file_.ReadMore(buffer, want - buffer.size(), atEnd))
                return false;
            if (!done(base + buffer.size()))
                return true;
            const char* const b = buffer.data();
            const char* const stop = b + buffer.size();
            const auto* nul = static_cast<const char*>(std::memchr(b, '\0', buffer.size()));
            const char* const limit = nul ? nul : stop;
            const bool textEnds = nul != nullptr || atEnd;
            const char* const complete = EndOfDecidedLines(b, limit, stop, textEnds);
            LineCursor lines(b, complete);
            for (std::string_view line; lines.Next(line);)
                if (!see(line, base + static_cast<std::uint64_t>(line.data() - b)))
                    return true;
            if (textEnds) {
                if (complete != limit)
                    (void)see(std::string_view(complete, static_cast<std::size_t>(limit - complete)),
                              base + static_cast<std::uint64_t>(complete - b));
                return true;
            }
            if (complete == b) {
                // A line longer than what is read at a time.
                want = std::max(want, buffer.size()) * 2;
                continue;
            }
            base += static_cast<std::uint64_t>(complete - b);
            buffer.erase(0, static_cast<std::size_t>(complete - b));
            want = chunk_;
        }
    }

private:
    OpenFile& file_;
    std::size_t chunk_;
    std::uint64_t offset_;
};

} // namespace

RecordIndex::~RecordIndex() = default;

RecordIndex::BuildResult RecordIndex::Build(const std::string& extractFile, const VerifySettings& settings)
{
    BuildResult result;
    std::unique_ptr<RecordIndex> index(new RecordIndex);
    index->extractFile_ = extractFile;
    index->settings_ = settings;
    // The progress is told while indexing only: it lives no longer.
    index->settings_.progress = nullptr;
    std::optional<Problem> fault = index->ReadSegments();
    if (!fault) {
        result.outcome = index->ScanDataBlock(settings.progress, fault);
        if (result.outcome == Outcome::Built) {
            index->builder_ = std::make_unique<RecordBuilder>(index->formFields_, index->keyFlags_, settings.regional,
                                                              settings.currentYear, settings.reading);
            result.index = std::move(index);
        }
    }
    if (fault) {
        result.outcome = Outcome::Fault;
        result.fault = std::move(fault);
    }
    return result;
}

std::optional<Problem> RecordIndex::ReadSegments()
{
    // The segments as a run reads them, with the report's details of a fault.
    try {
        VerificationRun run = VerificationRun::LoadFile(extractFile_);
        try {
            run.ReadFormSegment();
            run.ReadKeySegment();
        } catch (const ExtractError& error) {
            return run.SegmentProblem(error);
        }
        formName_ = run.FormName();
        formFields_ = run.FormFields();
        keyFlags_ = run.KeyFlags();
    } catch (const ExtractError& error) {
        return FaultOf(error);
    }
    for (std::size_t i = 0; i < keyFlags_.size() && i < formFields_.size(); ++i)
        if (keyFlags_[i] == kSuppliedFlag) {
            const FieldDescriptor field = SplitDescriptor(formFields_[i]);
            supplied_.push_back({static_cast<int>(i + 1), std::string(field.label), field.typeCode});
        }
    return std::nullopt;
}

RecordIndex::Outcome RecordIndex::ScanDataBlock(ReadProgress* progress, std::optional<Problem>& fault)
{
    const std::uint64_t k = supplied_.size();
    OpenFile file(extractFile_);
    fileSize_ = FileSizeOf(extractFile_);
    Markers markers;
    std::uint64_t lineNumber = 0;
    std::uint64_t dataLines = 0;
    const std::uint64_t linesPerStep = k * kRecordsPerStep;
    bool cancelled = false;
    const auto see = [&](std::string_view line, std::uint64_t offset) {
        ++lineNumber;
        if (markers.begin == 0) {
            // The free lines before the data block: an end marker here is
            // a fault of its own, but the start marker is still looked for.
            markers.See(line, line.size(), lineNumber);
            return markers.begin == 0 || markers.end == 0;
        }
        if (IsMarker(line, line.size(), kEndDataLine)) {
            markers.end = lineNumber;
            return false;
        }
        if (linesPerStep != 0 && dataLines % linesPerStep == 0)
            starts_.push_back(offset);
        ++dataLines;
        return true;
    };
    const auto done = [&](std::uint64_t bytes) {
        cancelled = progress != nullptr && !progress->Progressed(std::min(bytes, fileSize_), fileSize_);
        return !cancelled;
    };
    if (!file.IsOpen() || !OffsetLines(file, kIndexChunk).ForEach(see, done)) {
        fault = FaultOf(ExtractError(ExtractFault::ReadError, StreamReadErrorMessage()));
        return Outcome::Fault;
    }
    if (cancelled)
        return Outcome::Cancelled;
    // Any fault of the layout is worded by the problem report.
    if (markers.begin == 0 || markers.end == 0 || markers.end < markers.begin || k == 0 || dataLines % k != 0) {
        fault = LayoutFault(extractFile_, settings_);
        return Outcome::Fault;
    }
    records_ = dataLines / k;
    firstDataLine_ = markers.begin + 1;
    starts_.shrink_to_fit();
    return Outcome::Built;
}

bool RecordIndex::ReadRecordBytes(std::uint64_t first, std::uint64_t count, std::string& bytes,
                                  std::vector<std::size_t>& bounds) const
{
    const std::uint64_t k = supplied_.size();
    const std::size_t step = static_cast<std::size_t>(first / kRecordsPerStep);
    if (k == 0 || step >= starts_.size() || FileSizeOf(extractFile_) != fileSize_)
        return false;
    OpenFile file(extractFile_);
    if (!file.IsOpen() || !file.Seek(starts_[step]))
        return false;
    // Where each record starts, from the step's first record on, and where
    // the line behind the last one starts: the end marker at the latest.
    const std::uint64_t skip = (first % kRecordsPerStep) * k;
    const std::uint64_t last = skip + count * k;
    std::vector<std::uint64_t> starts;
    std::uint64_t line = 0;
    const auto see = [&](std::string_view, std::uint64_t offset) {
        if (line >= skip && (line - skip) % k == 0)
            starts.push_back(offset);
        return line++ < last;
    };
    if (!OffsetLines(file, kRecordChunk, starts_[step]).ForEach(see, [](std::uint64_t) { return true; })
        || starts.size() != count + 1)
        return false;
    // The records' bytes with the line end of each value, as a batch holds
    // every record.
    if (!file.Seek(starts.front()))
        return false;
    bytes.clear();
    bool atEnd = false;
    const auto size = static_cast<std::size_t>(starts.back() - starts.front());
    if (!file.ReadMore(bytes, size, atEnd) || bytes.size() != size)
        return false;
    bounds.clear();
    for (const std::uint64_t start : starts)
        bounds.push_back(static_cast<std::size_t>(start - starts.front()));
    return true;
}

std::optional<IndexedRecord> RecordIndex::ReadRecord(std::uint64_t n) const
{
    std::vector<IndexedRecord> records = ReadRecords(n, 1);
    if (records.empty())
        return std::nullopt;
    return std::move(records.front());
}

std::vector<IndexedRecord> RecordIndex::ReadRecords(std::uint64_t first, std::uint64_t count) const
{
    std::vector<IndexedRecord> records;
    if (first >= records_ || !builder_)
        return records;
    count = std::min(count, records_ - first);
    std::string bytes;
    std::vector<std::size_t> bounds;
    if (count == 0 || !ReadRecordBytes(first, count, bytes, bounds))
        return records;
    const std::size_t k = supplied_.size();
    BatchContext context = DataBlockContext(formFields_, keyFlags_, settings_, extractFile_);
    // Judged as the problem report judges every record.
    context.stopAtFirstFault = false;
    context.warnings = true;
    context.rejectedAsProblems = true;
    context.importLines = false;
    RecordBatch batch;
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // One record a batch: the builder then holds its values afterwards.
        const std::string_view recordBytes(bytes.data() + bounds[i], bounds[i + 1] - bounds[i]);
        batch.Clear();
        batch.firstRecord = first + i + 1;
        batch.firstLine = firstDataLine_ + (first + i) * k;
        batch.Reserve(recordBytes.size());
        std::copy(recordBytes.begin(), recordBytes.end(), batch.bytes.get());
        batch.used = recordBytes.size();
        VerifyBatch(batch, *builder_, context);
        records.push_back(JudgedRecord(batch));
    }
    return records;
}

IndexedRecord RecordIndex::JudgedRecord(RecordBatch& batch) const
{
    const std::size_t k = supplied_.size();
    IndexedRecord record;
    record.record = batch.firstRecord;
    record.firstLine = batch.firstLine;
    record.marks.assign(k, ValueMark::None);
    record.written.reserve(k);
    record.imported.reserve(k);
    LineCursor lines(batch.bytes.get(), batch.bytes.get() + batch.used);
    std::string_view line;
    for (std::size_t j = 0; j < k && lines.Next(line); ++j) {
        record.written.emplace_back(line);
        record.imported.emplace_back(builder_->StoredValue(j));
    }
    bool rejected = false;
    for (const Problem& p : batch.problems) {
        if (p.field <= 0 || static_cast<std::size_t>(p.field) > k)
            continue;
        ValueMark& mark = record.marks[static_cast<std::size_t>(p.field - 1)];
        if (p.kind == ProblemKind::Error) {
            mark = ValueMark::Error;
            rejected = true;
        } else if (mark == ValueMark::None) {
            mark = ValueMark::Warning;
        }
    }
    if (!rejected)
        record.importLine = std::string(builder_->ImportLine());
    record.problems = std::move(batch.problems);
    batch.problems = {};
    return record;
}

std::optional<RecordIndex::Judgement> RecordIndex::JudgeRecord(std::uint64_t n) const
{
    std::optional<IndexedRecord> record = ReadRecord(n);
    if (!record)
        return std::nullopt;
    Judgement judgement;
    judgement.marks = record->marks;
    judgement.explanations.resize(record->marks.size());
    for (const Problem& p : record->problems) {
        if (p.field <= 0 || static_cast<std::size_t>(p.field) > judgement.explanations.size())
            continue;
        std::string& text = judgement.explanations[static_cast<std::size_t>(p.field - 1)];
        text += (text.empty() ? "" : "; ") + p.explanation;
    }
    return judgement;
}

} // namespace ov
