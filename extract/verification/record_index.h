// An index of the records of an extract's data block, for a program that
// shows them one screenful at a time: the byte offset of every
// kRecordsPerStep-th record, so that a record is found by a seek and a short
// read, and memory stays at a few bytes per record. The values of a record
// are read from the file when asked for, and judged by the rules of a
// verification run: a record shows the same errors and warnings that the
// problem report gives for it.
#pragma once

#include "extract/problems/problem_report.h"
#include "extract/verification/verification.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov {

class RecordBuilder;
struct RecordBatch;

// One supplied field of the extract's records.
struct SuppliedField {
    int position = 0; // its position on the form, from 1
    std::string label;
    char typeCode = '\0';
};

// What the rules say of one value of a record.
enum class ValueMark { None, Warning, Error };

// One record of the data block as the index reads it.
struct IndexedRecord {
    std::uint64_t record = 0;    // from 1
    std::uint64_t firstLine = 0; // extract line of its first value
    // Per supplied field, in field order:
    std::vector<std::string> written;  // the value line as it stands in the extract
    std::vector<std::string> imported; // the value the import file gets (what the rule made of a rejected one)
    std::vector<ValueMark> marks;      // the worst problem of the value
    // Every problem of the record in file order, as the problem report gives
    // them; a problem of the whole record (an empty record) has position 0.
    std::vector<Problem> problems;
    // The record's import line (comma text); empty when a value is rejected.
    std::string importLine;
};

class RecordIndex {
public:
    // Records between two offsets kept: the index costs 8 bytes per this many
    // records, and a read skips at most this many less one.
    static constexpr std::uint64_t kRecordsPerStep = 64;

    enum class Outcome { Built, Fault, Cancelled };
    struct BuildResult {
        Outcome outcome = Outcome::Built;
        std::unique_ptr<RecordIndex> index; // set when Built
        // Set on Fault: the extract cannot be opened or read, or its FORM,
        // KEY or data block layout fails, with the problem report's details.
        std::optional<Problem> fault;
    };

    // Indexes the extract `extractFile` (the path's bytes): reads its FORM and
    // KEY as a verification run does, then its data block, noting where
    // every kRecordsPerStep-th record starts. `settings.progress`, when set,
    // is told as the data block is read and may cancel; the index keeps the
    // other settings to judge records by. Values are not checked here. Never
    // throws for anything the file holds: a fault is a result. Throws
    // std::bad_alloc only.
    [[nodiscard]] static BuildResult Build(const std::string& extractFile, const VerifySettings& settings);

    ~RecordIndex();
    RecordIndex(const RecordIndex&) = delete;
    RecordIndex& operator=(const RecordIndex&) = delete;

    [[nodiscard]] const std::string& ExtractFile() const { return extractFile_; }
    [[nodiscard]] const std::string& FormName() const { return formName_; }
    // The number of records of the data block.
    [[nodiscard]] std::uint64_t RecordCount() const { return records_; }
    // The supplied fields, in field order (the values of a record).
    [[nodiscard]] const std::vector<SuppliedField>& Fields() const { return supplied_; }
    // Bytes the index itself holds (the offsets), for a caller that watches memory.
    [[nodiscard]] std::size_t IndexBytes() const { return starts_.capacity() * sizeof(std::uint64_t); }

    // Reads record `n` (from 0) from the file and judges its values under the
    // settings given to Build. Not for two threads at once. Returns nothing for a record past the end, or
    // when the file can no longer be read as it was indexed (it was changed
    // or removed meanwhile). Throws std::bad_alloc only.
    [[nodiscard]] std::optional<IndexedRecord> ReadRecord(std::uint64_t n) const;
    // Records `first` (from 0) onwards, at most `count` of them, read in one
    // go: a view shows a screenful. Fewer (none) past the end or as
    // ReadRecord fails. Throws std::bad_alloc only.
    [[nodiscard]] std::vector<IndexedRecord> ReadRecords(std::uint64_t first, std::uint64_t count) const;
    // The marks of record `n`'s values, one per supplied field, and the
    // explanation of each (empty for none; several joined by "; "). Empty
    // as ReadRecord fails.
    struct Judgement {
        std::vector<ValueMark> marks;
        std::vector<std::string> explanations;
    };
    [[nodiscard]] std::optional<Judgement> JudgeRecord(std::uint64_t n) const;

private:
    RecordIndex() = default;

    // Reads the FORM and KEY; the problem that ends the building, if any.
    std::optional<Problem> ReadSegments();
    // Reads the data block, noting where its steps start; a fault goes to
    // `fault`.
    Outcome ScanDataBlock(ReadProgress* progress, std::optional<Problem>& fault);
    // The record that `batch` holds, just verified by the builder.
    IndexedRecord JudgedRecord(RecordBatch& batch) const;

    // Reads the bytes of records `first` to `first` + `count` - 1, line ends
    // included, into `bytes`; `bounds` gets where each starts in them and,
    // last, their end. False when the file no longer holds them as indexed.
    bool ReadRecordBytes(std::uint64_t first, std::uint64_t count, std::string& bytes,
                         std::vector<std::size_t>& bounds) const;

    std::string extractFile_;
    VerifySettings settings_;
    std::string formName_;
    std::vector<std::string> formFields_;
    std::string keyFlags_;
    std::vector<SuppliedField> supplied_;
    std::uint64_t records_ = 0;
    std::uint64_t firstDataLine_ = 0; // extract line of the data block's first line
    std::uint64_t fileSize_ = 0;
    std::vector<std::uint64_t> starts_; // byte offset of records 0, kRecordsPerStep, 2 kRecordsPerStep, ...
    std::unique_ptr<RecordBuilder> builder_;
};

} // namespace ov
