// The conversion service: one extract taken to its import file, in the steps
// both programs run and in this order:
//   Load -> ReadFormSegment -> ReadKeySegment -> VerifyDataBlock -> Commit or Discard.
// The import lines go to a temporary file beside the import file as they are
// verified, so memory does not grow with the extract; Commit puts that file
// in place and records its folder through the ImportFolderRecorder the
// program passes in. Texts are the extract's bytes: the programs convert them
// for display.
#pragma once

#include "extract/verification/verification.h"
#include "platform/platform_error.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

class SafeFileWriter;

// Where the folder of a written import file is recorded for the tax-forms
// product. The programs pass RegistryImportFolder; tests pass their own.
class ImportFolderRecorder {
public:
    virtual ~ImportFolderRecorder() = default;
    // Records `folder`. Throws PlatformError when it cannot be recorded.
    virtual void RecordImportFolder(const std::string& folder) = 0;
};

// Records the folder as the current user's registry value "TextDirectory"
// under "Import\OV2021".
class RegistryImportFolder final : public ImportFolderRecorder {
public:
    // Throws PlatformError (CreateKey or SetData).
    void RecordImportFolder(const std::string& folder) override;
};

// The settings a run starting now verifies with: the system's regional
// settings and the year of its clock, read through the platform layer, for a
// program to pass to the runs below. Never fails.
[[nodiscard]] VerifySettings SystemVerifySettings();

// The detail added to a recording failure once the import file is in place.
[[nodiscard]] std::string ImportFileKeptDetail(std::string_view importFile);

// True when something other than a folder exists at `path`; a run of any
// other path ends with the missing-file message. Never fails.
[[nodiscard]] bool ExtractFileExists(const std::string& path);

// Streams import lines to the temporary file beside `importFile`. A failure to
// create or write it is kept and raised by Commit only, so that a failed check
// of the extract is always reported before an output failure.
class ImportFileSink final : public ImportLineSink {
public:
    // Never fails: a file that cannot be created is reported by Commit.
    explicit ImportFileSink(const std::string& importFile);
    ~ImportFileSink() override;
    ImportFileSink(const ImportFileSink&) = delete;
    ImportFileSink& operator=(const ImportFileSink&) = delete;

    void AddImportLine(std::string_view line) override;
    void AddImportLines(std::string_view linesWithCrLf) override;

    // Puts the import file in place. Throws PlatformError: the kept failure,
    // or that of the commit itself (the temporary file is gone either way).
    void Commit();
    // Removes the temporary file; the import file stays as it was. Never fails.
    void Discard() noexcept;

private:
    void Write(std::string_view bytes);

    std::unique_ptr<SafeFileWriter> writer_;
    std::optional<PlatformError> failure_;
};

// The problem report of an extract: one reading that hands every problem to
// `problems` in file order. A fault of the FORM, the KEY or the data block's
// layout is one problem with its details, and the values are then not
// checked; otherwise every rejected value and every warning follows. Stops
// checking values once `problems` wants no more; memory does not grow with
// the number of problems. Returns the number of records (0 after a layout
// fault). Throws ExtractError only when the extract cannot be opened
// (CannotOpen) or read (ReadError).
std::uint64_t ReportExtractProblems(const std::string& extractFile, const VerifySettings& settings,
                                    ProblemSink& problems);
// The same for an extract held in memory (standard input); `extractFile` is
// the name messages quote. Throws ExtractError (ReadError never: the text is
// read already).
std::uint64_t ReportExtractTextProblems(const std::string& extractFile, std::string text,
                                        const VerifySettings& settings, ProblemSink& problems);
// The same for an extract copied into `spool`, an open file that the caller
// keeps and that nothing changes meanwhile (standard input or a FIFO, copied
// so that the report may read it twice); it is read from its start.
// `extractFile` is the name messages quote. Throws ExtractError (ReadError).
std::uint64_t ReportExtractSpoolProblems(const std::string& extractFile, std::FILE* spool,
                                         const VerifySettings& settings, ProblemSink& problems);

class ConversionRun {
public:
    // Opens `extractFile` and reads its lines 1 and 2. Throws ExtractError
    // (CannotOpen) with "Cannot open file ..." and the system's reason.
    [[nodiscard]] static ConversionRun Load(const std::string& extractFile);
    // The same for an extract copied into `spool`, an open file the caller
    // keeps and nothing changes meanwhile, read from its start; `extractFile`
    // is the name messages quote and the import file is named after. Throws
    // ExtractError (ReadError).
    [[nodiscard]] static ConversionRun LoadSpool(const std::string& extractFile, std::FILE* spool);
    // Reads the FORM, the KEY and the data block for the problem report, as
    // ReportExtractProblems does, and writes nothing. Returns the number of
    // records (0 after a layout fault); FormName() is set once line 1 named
    // a form. Throws ExtractError (ReadError).
    std::uint64_t ReportProblems(const VerifySettings& settings, ProblemSink& problems);
    // Reads as ReportProblems does and, in the same reading, writes the
    // import lines to the temporary import file: when no error was reported
    // Commit may follow, as after VerifyDataBlock; otherwise the temporary
    // file is gone. Returns the number of records. Throws ExtractError
    // (ReadError; the temporary file is then removed). A temporary file that
    // could not be created or written is reported by Commit.
    std::uint64_t ReportProblemsAndWrite(const VerifySettings& settings, ProblemSink& problems);

    ConversionRun(ConversionRun&&) noexcept;
    ConversionRun& operator=(ConversionRun&&) noexcept;
    // Discards what Commit has not put in place.
    ~ConversionRun();

    // Reads line 1 and then line 2 as VerificationRun does; throws its
    // ExtractError.
    void ReadFormSegment();
    void ReadKeySegment();
    // Verifies the data block and writes each accepted record's import line
    // to the temporary import file; returns the number of records. Throws the
    // ExtractError of VerificationRun::VerifyDataBlock (the temporary file is
    // then removed). A temporary file that could not be created or written
    // is reported by Commit. The extract is closed afterwards.
    // With `warnings` every warning on the records verified is handed there
    // on the way; warnings neither fail the run nor change the import file.
    std::uint64_t VerifyDataBlock(const VerifySettings& settings, ProblemSink* warnings = nullptr);
    // How Commit names the import file's folder, in the record and on the
    // instructions' FOLDER line: as the extract's path names it (empty for a
    // file name alone), or made absolute against the current folder.
    enum class FolderForm { AsNamed, Absolute };
    // Puts the import file in place, then records its folder through
    // `recorder`; returns the lines of the import instructions. Throws
    // PlatformError (an import file put in place stays when recording
    // fails, and the recorder's error then carries ImportFileKeptDetail in
    // its detail); std::logic_error unless VerifyDataBlock has succeeded.
    [[nodiscard]] std::vector<std::string> Commit(ImportFolderRecorder& recorder,
                                                  FolderForm folder = FolderForm::AsNamed);
    // Removes the temporary import file, if any. Never fails.
    void Discard() noexcept;

    [[nodiscard]] const std::string& ExtractFile() const { return extractFile_; }
    // The import file beside the extract.
    [[nodiscard]] const std::string& ImportFile() const { return importFile_; }
    // Lines 1 and 2 as read at load (fewer when the extract has fewer); a
    // line longer than the reader's buffer by its start.
    [[nodiscard]] const std::vector<std::string>& ExtractLines() const { return extractLines_; }
    // Set by the segments: the form name as read, the form's field
    // descriptors and the KEY's flags.
    [[nodiscard]] const std::string& FormName() const;
    [[nodiscard]] const std::vector<std::string>& FormFields() const;
    [[nodiscard]] const std::string& KeyFlags() const;
    // The records verified by the last successful data block run.
    [[nodiscard]] std::uint64_t Records() const { return records_; }
    // The lines of the button run's summary for this run.
    [[nodiscard]] std::vector<std::string> SummaryLines() const;

private:
    explicit ConversionRun(VerificationRun verification);
    // Runs `read` (bool(ImportFileSink&)), which reads the data block into a
    // fresh temporary import file; keeps the file for Commit when it returns
    // true, removes it otherwise and when it throws. The extract is closed
    // afterwards. Returns records_.
    template <typename Read>
    std::uint64_t ReadIntoImportFile(Read&& read);

    std::string extractFile_;
    std::string importFile_;
    std::vector<std::string> extractLines_;
    std::unique_ptr<VerificationRun> verification_;
    std::unique_ptr<ImportFileSink> output_;
    std::uint64_t records_ = 0;
    bool verified_ = false;
};

} // namespace ov
