// The scan of a data block: its markers found, its lines counted and its
// whole records handed to the verification's batches. Internal to the
// verification run.
#pragma once

#include "checks/text_primitives.h"
#include "extract/problems/extract_error.h"
#include "extract/problems/layout_details.h"
#include "extract/problems/problem_report.h"
#include "extract/reading/extract_format.h"
#include "extract/reading/line_reader.h"
#include "extract/reading/line_rules.h"
#include "extract/verification/internal/record_batches.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ov {

// A marker is a whole line equal to it, letter case ignored; `length` is the
// line's full length, `line` may be only its first bytes.
inline bool IsMarker(std::string_view line, std::uint64_t length, std::string_view marker)
{
    return length == marker.size() && line.size() == marker.size() && EqualsIgnoringCase(line, marker);
}

// The first end marker line among the whole lines of [from, complete), each
// followed by its line end, or nullptr.
inline const char* FindEndMarker(const char* from, const char* complete)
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

} // namespace ov
