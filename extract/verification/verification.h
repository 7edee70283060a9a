// A verification run: an extract taken from its file to import lines, in the
// stages the desktop program shows one at a time:
//   LoadFile (or LoadText) -> ReadFormSegment -> ReadKeySegment -> VerifyDataBlock.
// Each stage either completes or throws ExtractError carrying the complete
// message. The extract is read as a stream: memory does not grow with its size.
#pragma once

#include "checks/value_checks.h"
#include "extract/problems/extract_error.h"
#include "extract/reading/line_reader.h"
#include "extract/records/value_reading.h"
#include "extract/problems/problem_report.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// What the value checks depend on; the caller reads them from the system.
struct VerifySettings {
    RegionalSettings regional;
    int currentYear = 0;
    // Threads that verify records besides the caller's: -1 one per processor
    // (none on a single processor), 0 none.
    int workerThreads = -1;
    // Plain reads every value by the plainest reading of its rule, the
    // reference the fast paths are compared with.
    Reading reading = Reading::Fast;
    // Told how far the reading of the data block has come; it can stop the
    // run, which then throws ReadCancelled. Not owned; null: nobody.
    ReadProgress* progress = nullptr;
};

// Receives each finished import line (comma text, no line end), in record order.
class ImportLineSink {
public:
    virtual ~ImportLineSink() = default;
    virtual void AddImportLine(std::string_view line) = 0;
    // Several lines at once, each followed by CR LF. By default handed to
    // AddImportLine one by one.
    virtual void AddImportLines(std::string_view linesWithCrLf);
};

// Keeps the import lines in memory.
class ImportLineList : public ImportLineSink {
public:
    void AddImportLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Throws the lines away (verification only).
class DiscardImportLines : public ImportLineSink {
public:
    void AddImportLine(std::string_view) override {}
    void AddImportLines(std::string_view) override {}
};

class VerificationRun {
public:
    // Loads the extract named by `extractFile`: opens it and reads lines 1 and
    // 2. Throws ExtractError (CannotOpen) with "Cannot open file ..." and the
    // system's reason.
    [[nodiscard]] static VerificationRun LoadFile(const std::string& extractFile,
                                    std::size_t chunkSize = LineReader::kDefaultChunk);
    // The same for an extract held in memory; `extractFile` is the name quoted
    // in messages. Never fails. The extract is read, and its records handed
    // to the workers, in pieces of `chunkSize` bytes.
    [[nodiscard]] static VerificationRun LoadText(const std::string& extractFile, std::string text,
                                    std::size_t chunkSize = LineReader::kDefaultChunk);
    // The same for the bytes of `source` (a copy of a stream, say);
    // `extractFile` is the name quoted in messages. Throws ExtractError
    // (ReadError) when the source cannot be read.
    [[nodiscard]] static VerificationRun LoadSource(const std::string& extractFile,
                                                    std::unique_ptr<ByteSource> source,
                                                    std::size_t chunkSize = LineReader::kDefaultChunk);

    VerificationRun(VerificationRun&&) noexcept;
    VerificationRun& operator=(VerificationRun&&) noexcept;
    ~VerificationRun();

    // Reads line 1: the form it names becomes the run's form. Throws
    // ExtractError: FormNotFound, FormUnknown.
    void ReadFormSegment();
    // Reads line 2 against itself and the form. Throws ExtractError:
    // KeyNotFound, BadKey, KeyChecksum, KeyFormChecksum; std::logic_error when
    // ReadFormSegment has not succeeded.
    void ReadKeySegment();
    // Checks the data block's layout, then every supplied value by its field's
    // type code, and hands each record's import line to `sink`. Returns the
    // number of records. Throws ExtractError: a layout fault (BeginNotFound to
    // FieldAllocation), else BadValue for the first rejected value (the layout
    // is always decided first), or ReadError; std::logic_error when
    // ReadKeySegment has not succeeded or the data block was read already.
    // The extract is read once: a failed run may already have handed lines
    // to `sink`, which the caller then discards.
    // With `warnings` every warning on the records verified is handed there
    // as they are verified (before a fault raised later, layout faults
    // included); warnings change neither the result nor the import lines.
    std::uint64_t VerifyDataBlock(const VerifySettings& settings, ImportLineSink& sink,
                                  ProblemSink* warnings = nullptr);
    // Reads the data block as VerifyDataBlock does, making no import line, and
    // hands its problems to `problems` in file order: a fault of the block's
    // layout as one problem with its details (the values are then not
    // checked), else every rejected value and every warning. Memory does not
    // grow with the number of problems. Returns the number of records (0 after a layout
    // fault). Throws ExtractError (ReadError); std::logic_error as
    // VerifyDataBlock.
    // With `lines`, the import lines go there in record order from the same
    // reading, until the first rejected value: they are the extract's whole
    // import file exactly when no error was reported.
    std::uint64_t ReportDataBlockProblems(const VerifySettings& settings, ProblemSink& problems,
                                          ImportLineSink* lines = nullptr);
    // The problem of an ExtractError that ReadFormSegment or ReadKeySegment
    // raised on this run, with the facts of lines 1 and 2 as its
    // explanation. Never fails.
    [[nodiscard]] Problem SegmentProblem(const ExtractError& fault) const;
    // Lines 1 and 2 as read at load (fewer when the extract has fewer lines);
    // a line longer than the reader's buffer by its first bytes.
    [[nodiscard]] std::vector<std::string> ExtractLines() const;
    // Lets the extract go; only the segments' results stay. Never fails.
    void CloseExtract() noexcept;

    [[nodiscard]] const std::string& ExtractFile() const { return extractFile_; }
    // Set by ReadFormSegment: the title as read (upper-cased), its form index
    // and the form's field descriptors in field order.
    [[nodiscard]] const std::string& FormName() const { return formName_; }
    [[nodiscard]] int FormIndex() const { return formIndex_; }
    [[nodiscard]] const std::vector<std::string>& FormFields() const { return fields_; }
    // Set by ReadKeySegment: one flag per field; "1" means supplied.
    [[nodiscard]] const std::string& KeyFlags() const { return keyFlags_; }

private:
    VerificationRun(std::string extractFile, std::unique_ptr<ByteSource> source,
                    std::size_t chunkSize);
    // Marks the data block read; throws std::logic_error as VerifyDataBlock.
    void StartDataBlock();

    std::string extractFile_;
    std::size_t chunkSize_;
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<LineReader> reader_;
    // Lines 1 and 2 as far as the segments need them.
    std::optional<LineReader::LineHead> line1_;
    std::optional<LineReader::LineHead> line2_;
    std::string formName_;
    std::string titleRead_; // line 1's title as looked up, also when it names no form
    int formIndex_ = -1;
    std::vector<std::string> fields_;
    std::string keyFlags_;
    bool keyRead_ = false;
    bool dataRead_ = false;
};

} // namespace ov
