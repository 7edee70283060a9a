#include "extract/verification/internal/record_batches.h"

#include "checks/ascii.h"
#include "checks/text_primitives.h"
#include "extract/byte_masks/byte_masks.h"
#include "extract/problems/extract_messages.h"
#include "extract/reading/line_rules.h"
#include "extract/records/record_builder.h"

#include <algorithm>
#include <system_error>

namespace ov {

void RecordBatch::Reserve(std::size_t n)
{
    if (n <= capacity)
        return;
    // The lines are read as a PaddedSpan: its padding lies behind them.
    GrowRawBytes(bytes, n + kReadPadding);
    capacity = n;
}

void RecordBatch::Clear()
{
    used = 0;
    output.Clear();
    faults.clear();
    problems.clear();
    failure = nullptr;
}

namespace {

// Where a value of a batch stands, for its warnings.
Problem ValuePlace(const RecordBuilder& builder, std::size_t j, std::uint64_t record, std::uint64_t lineNumber,
                   std::string_view line)
{
    Problem where;
    where.line = lineNumber;
    where.record = record;
    where.position = static_cast<int>(builder.SuppliedPosition(j) + 1);
    where.field = static_cast<int>(j + 1);
    where.label = builder.Label(j);
    where.typeCode = builder.TypeCode(j);
    where.value = CutForDisplay(line, kDisplayedValueBytes);
    return where;
}

// `tin` is what the record's TIN type field declares, when it is supplied
// before the j-th field (in every form it comes before the taxpayer id).
void AddValueWarnings(RecordBatch& batch, const RecordBuilder& builder, const BatchContext& context, std::size_t j,
                      std::uint64_t record, std::uint64_t lineNumber, std::string_view line, DeclaredTin tin)
{
    const char code = builder.TypeCode(j);
    const std::string_view stored = builder.StoredValue(j);
    const std::string_view supplied = RecordBuilder::Trimmed(line);
    if (context.reading == Reading::Fast && !MayWarn(code, supplied, stored, context.regional, tin))
        return;
    for (const ValueWarning& w :
         FindValueWarnings(code, supplied, stored, context.regional, context.currentYear, tin))
        batch.problems.push_back(WarningProblem(w, ValuePlace(builder, j, record, lineNumber, line)));
}

// Records the rejected value of the j-th supplied field, as a fault or, for a
// problem report, as a problem.
void AddRejectedValue(RecordBatch& batch, const RecordBuilder& builder, const BatchContext& context,
                      std::size_t j, std::uint64_t record, std::uint64_t lineNumber, std::string_view line)
{
    ValueFault fault;
    fault.record = record;
    fault.field = static_cast<int>(j + 1);
    fault.position = static_cast<int>(builder.SuppliedPosition(j) + 1);
    fault.label = builder.Label(j);
    fault.typeCode = builder.TypeCode(j);
    fault.lineNumber = lineNumber;
    if (context.rejectedAsProblems) {
        // The whole line, so the explanation quotes what the rule read; given
        // as it lies in the batch, as a copy of a huge line would double it.
        std::string message =
            BadValueMessage(context.extractFile, fault.record, fault.field, fault.label, builder.Fragment(j), line);
        batch.problems.push_back(
            ValueErrorProblem(fault, line, builder.StoredValue(j), std::move(message), context.regional));
    } else {
        batch.faults.push_back(BadValueError(context.extractFile, std::move(fault), line, builder.Fragment(j)));
    }
}

// The warning of a record whose lines, [recordStart, recordEnd) with their
// line ends, hold nothing, if it has one, put before the record's other
// problems (from index `firstOfRecord` on), as it stands at its first line.
// The line ends are of codes 0 to 32 too: every line of the record is empty
// exactly when its whole stretch is, so one view stands for them.
void AddEmptyRecordWarning(RecordBatch& batch, const char* recordStart, const char* recordEnd,
                           std::uint64_t record, std::uint64_t firstLine, std::size_t firstOfRecord)
{
    const std::string_view stretch(recordStart, static_cast<std::size_t>(recordEnd - recordStart));
    if (const auto w = FindEmptyRecordWarning(std::span(&stretch, 1))) {
        Problem where;
        where.line = firstLine;
        where.record = record;
        batch.problems.insert(batch.problems.begin() + static_cast<std::ptrdiff_t>(firstOfRecord),
                              WarningProblem(*w, std::move(where)));
    }
}

// The supplied index of the form's TIN type field; SuppliedCount() when it is
// not supplied.
std::size_t SuppliedTinTypeIndex(const RecordBuilder& builder)
{
    const std::size_t k = builder.SuppliedCount();
    for (std::size_t j = 0; j < k; ++j)
        if (builder.TinTypeIndex() >= 0 && builder.SuppliedPosition(j) == static_cast<std::size_t>(builder.TinTypeIndex()))
            return j;
    return k;
}

// What the values of one record came to.
struct RecordValues {
    std::size_t lines = 0; // value lines read: fewer than the supplied fields at the end of the bytes
    bool bad = false;      // a value was rejected
    bool stopped = false;  // a rejected value ends the batch
};

// Stores the values of the record at `lines` in `builder`, one line per
// supplied field, and adds its rejected values and warnings to the batch.
RecordValues StoreRecordValues(RecordBatch& batch, RecordBuilder& builder, const BatchContext& context,
                               LineCursor& lines, const std::vector<char>& valueWarnings, std::size_t tinType,
                               std::uint64_t record, std::uint64_t lineNumber)
{
    // The plain reading looks at every value for warnings, so that the
    // shortcuts that skip a value are compared with it.
    const bool plain = context.reading == Reading::Plain;
    const std::size_t k = builder.SuppliedCount();
    RecordValues values;
    std::size_t& j = values.lines;
    for (std::string_view line; j < k && lines.Next(line); ++j) {
        if (!builder.StoreValue(j, line)) {
            values.bad = true;
            AddRejectedValue(batch, builder, context, j, record, lineNumber + j, line);
            if (context.stopAtFirstFault) {
                values.stopped = true;
                return values;
            }
        } else if (valueWarnings[j] != 0 && (plain || !builder.CannotWarn(j))) {
            const DeclaredTin tin = tinType < j ? DeclaredTinOf(builder.StoredValue(tinType)) : DeclaredTin::Unknown;
            AddValueWarnings(batch, builder, context, j, record, lineNumber + j, line, tin);
        }
    }
    return values;
}

} // namespace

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

void VerifyBatch(RecordBatch& batch, RecordBuilder& builder, const BatchContext& context)
{
    const std::size_t k = builder.SuppliedCount();
    if (k == 0)
        return;
    LineCursor lines(batch.bytes.get(), batch.bytes.get() + batch.used);
    const bool warnings = context.warnings;
    const bool importLines = context.importLines;
    // Per supplied field: whether its accepted values are looked at again
    // for warnings, decided once instead of per value.
    std::vector<char> valueWarnings(k);
    for (std::size_t j = 0; j < k; ++j)
        valueWarnings[j] = static_cast<char>(warnings && TypeCodeMayWarn(builder.TypeCode(j)));
    const std::size_t tinType = SuppliedTinTypeIndex(builder);
    std::uint64_t record = batch.firstRecord;
    std::uint64_t lineNumber = batch.firstLine;
    builder.SetReadableSpan(PaddedSpan(batch.bytes.get(), batch.bytes.get() + batch.used));
    // A record at a time: the batch holds whole records, except perhaps the
    // last of the block, which ends where the bytes end.
    while (!lines.AtEnd()) {
        builder.PrepareRecord();
        const char* const recordStart = lines.Position();
        const std::size_t firstProblem = batch.problems.size();
        const RecordValues values =
            StoreRecordValues(batch, builder, context, lines, valueWarnings, tinType, record, lineNumber);
        if (values.stopped)
            return;
        const bool bad = values.bad;
        const std::size_t j = values.lines;
        lineNumber += j;
        if (j < k)
            return;
        // Most records show a character above 32 at their first byte. An
        // empty record is told so even when an empty value is also an error:
        // the emptiness is the likelier fault.
        if (warnings && IsControlOrBlank(*recordStart))
            AddEmptyRecordWarning(batch, recordStart, lines.Position(), record, lineNumber - k, firstProblem);
        ++record;
        if (!bad && importLines)
            builder.AppendImportLine(batch.output);
    }
}

BatchPipeline::BatchPipeline(const BatchContext& context, unsigned workers, std::size_t batchBytes,
                             Delivery deliver)
    : context_(context), deliver_(std::move(deliver)), maxInFlight_(2 * static_cast<std::size_t>(workers) + 2)
{
    batchBytes_ = batchBytes == 0 ? 1 : batchBytes;
    current_ = FreshBatch(batchBytes_);
    if (workers == 0) {
        inlineBuilder_ = std::make_unique<RecordBuilder>(*context.fields, context.keyFlags, context.regional,
                                                         context.currentYear, context.reading);
        return;
    }
    // A thread the system refuses leaves the work to those started, or to
    // the caller's thread alone: a thread left unjoined would end the process.
    try {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        if (threads_.empty())
            inlineBuilder_ = std::make_unique<RecordBuilder>(*context.fields, context.keyFlags, context.regional,
                                                             context.currentYear, context.reading);
    }
}

BatchPipeline::~BatchPipeline()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::unique_ptr<RecordBatch> BatchPipeline::FreshBatch(std::size_t capacity)
{
    std::unique_ptr<RecordBatch> batch;
    if (spare_.empty()) {
        batch = std::make_unique<RecordBatch>();
    } else {
        batch = std::move(spare_.back());
        spare_.pop_back();
        batch->Clear();
    }
    batch->Reserve(capacity);
    return batch;
}

void BatchPipeline::Recycle(std::unique_ptr<RecordBatch> batch)
{
    // A batch grown for a huge record gives its memory back.
    if (batch->capacity <= 4 * batchBytes_)
        spare_.push_back(std::move(batch));
}

void BatchPipeline::Work()
{
    // Whatever fails on this thread goes to the caller with the batch: an
    // exception leaving a thread would end the process.
    std::unique_ptr<RecordBuilder> builder;
    std::exception_ptr builderFailure;
    try {
        builder = std::make_unique<RecordBuilder>(*context_.fields, context_.keyFlags, context_.regional,
                                                  context_.currentYear, context_.reading);
    } catch (...) {
        builderFailure = std::current_exception();
    }
    for (;;) {
        RecordBatch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            workReady_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_)
                return;
            batch = pending_.front();
            pending_.pop_front();
        }
        try {
            if (!builder)
                std::rethrow_exception(builderFailure);
            VerifyBatch(*batch, *builder, context_);
        } catch (...) {
            batch->failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            for (Slot& slot : inFlight_)
                if (slot.batch.get() == batch)
                    slot.done = true;
        }
        batchDone_.notify_all();
    }
}

void BatchPipeline::DeliverFinished(bool wait)
{
    for (;;) {
        std::unique_ptr<RecordBatch> batch;
        {
            std::unique_lock lock(mutex_);
            if (inFlight_.empty())
                return;
            if (wait)
                batchDone_.wait(lock, [this] { return inFlight_.front().done; });
            else if (!inFlight_.front().done)
                return;
            batch = std::move(inFlight_.front().batch);
            inFlight_.pop_front();
        }
        deliver_(*batch);
        Recycle(std::move(batch));
        std::lock_guard lock(mutex_);
        wait = wait && inFlight_.size() >= maxInFlight_;
    }
}

void BatchPipeline::Submit(std::size_t length, bool verify, std::uint64_t nextRecord, std::uint64_t nextLine)
{
    std::unique_ptr<RecordBatch> batch = std::move(current_);
    // The bytes behind the handed-on part start the new batch.
    const std::size_t rest = batch->used - length;
    current_ = FreshBatch(std::max(batchBytes_, rest));
    current_->firstRecord = nextRecord;
    current_->firstLine = nextLine;
    std::copy_n(batch->bytes.get() + length, rest, current_->bytes.get());
    current_->used = rest;
    batch->used = length;
    if (length == 0 || !verify) {
        Recycle(std::move(batch));
        return;
    }
    if (inlineBuilder_) {
        VerifyBatch(*batch, *inlineBuilder_, context_);
        deliver_(*batch);
        Recycle(std::move(batch));
        return;
    }
    bool full;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(batch.get());
        inFlight_.push_back({std::move(batch), false});
        full = inFlight_.size() >= maxInFlight_;
    }
    workReady_.notify_one();
    DeliverFinished(full);
}

void BatchPipeline::Finish(std::size_t length, bool verify)
{
    Submit(length, verify, 0, 0);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (inFlight_.empty())
                return;
        }
        DeliverFinished(true);
    }
}

} // namespace ov
