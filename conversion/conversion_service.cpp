/*
 * ConversionRun wraps a VerificationRun and streams accepted import lines into an ImportFileSink,
 * whose temporary file only Commit puts in place. The free ReportExtract functions run one reading
 * that reports problems and writes nothing. That reading can come from a file, from text in
 * memory, or from a spooled FILE read through SpoolSource. A run holds output_ and verified_ only
 * after a data-block reading that passed. Commit consumes them, and Discard or the destructor
 * drops them. Each reading closes the extract afterwards, whether it returns or throws.
 */
#include "conversion/conversion_service.h"

#include "extract/problems/extract_messages.h"
#include "extract/records/import_file.h"
#include "platform/os_calls.h"
#include "platform/regional_settings.h"
#include "platform/registry_store.h"
#include "platform/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ov {

void RegistryImportFolder::RecordImportFolder(const std::string& folder)
{
    WriteUserRegistryString(kImportKeyPath, kTextDirectoryValue, folder);
}

VerifySettings SystemVerifySettings()
{
    VerifySettings settings;
    settings.regional = ReadRegionalSettings();
    settings.currentYear = LocalYear();
    return settings;
}

std::string ImportFileKeptDetail(std::string_view importFile)
{
    return "the import file \"" + std::string(importFile) + "\" is saved and stays in place";
}

bool ExtractFileExists(const std::string& path)
{
    return KindOfPath(path) == PathKind::Other;
}

// A creation failure is stored and writer_ stays null, so the verification still runs and its
// failed checks are reported before Commit raises the stored failure.
ImportFileSink::ImportFileSink(const std::string& importFile)
{
    try {
        writer_ = std::make_unique<SafeFileWriter>(importFile);
    } catch (const PlatformError& e) {
        failure_.emplace(e);
    }
}

ImportFileSink::~ImportFileSink() = default;

void ImportFileSink::AddImportLine(std::string_view line)
{
    Write(line);
    Write(kCrLf);
}

void ImportFileSink::AddImportLines(std::string_view linesWithCrLf)
{
    Write(linesWithCrLf);
}

// The writer is moved out before committing, so a second Commit throws logic_error even when this
// commit throws.
void ImportFileSink::Commit()
{
    if (failure_)
        throw *failure_;
    if (!writer_)
        throw std::logic_error("ImportFileSink committed twice");
    const std::unique_ptr<SafeFileWriter> writer = std::move(writer_);
    writer->Commit();
}

// After Commit or after a write failure writer_ is null and nothing is left to remove.
void ImportFileSink::Discard() noexcept
{
    if (writer_)
        writer_->Discard();
    writer_.reset();
}

// The first failure is kept and the writer dropped; every later write is skipped without error.
void ImportFileSink::Write(std::string_view bytes)
{
    if (failure_)
        return;
    try {
        writer_->Write(bytes);
    } catch (const PlatformError& e) {
        failure_.emplace(e);
        writer_.reset();
    }
}

namespace {

// A FORM or KEY fault becomes one problem and 0 records, and the data block is not read. Faults
// raised while reading the data block propagate.
std::uint64_t ReportProblems(VerificationRun& run, const VerifySettings& settings, ProblemSink& problems,
                             ImportLineSink* lines = nullptr)
{
    try {
        run.ReadFormSegment();
        run.ReadKeySegment();
    } catch (const ExtractError& fault) {
        problems.AddProblem(run.SegmentProblem(fault));
        return 0;
    }
    return run.ReportDataBlockProblems(settings, problems, lines);
}

// Hands the problems on, counting the errors among them.
class CountingErrors final : public ProblemSink {
public:
    // Counts errors but not warnings, so ReportProblemsAndWrite can keep the import file when
    // there are only warnings.
    explicit CountingErrors(ProblemSink& problems) : problems_(problems) {}
    void AddProblem(const Problem& problem) override
    {
        errors += problem.kind == ProblemKind::Error ? 1 : 0;
        problems_.AddProblem(problem);
    }
    std::uint64_t errors = 0;

private:
    ProblemSink& problems_;
};

} // namespace

std::uint64_t ReportExtractProblems(const std::string& extractFile, const VerifySettings& settings,
                                    ProblemSink& problems)
{
    VerificationRun run = VerificationRun::LoadFile(extractFile);
    return ReportProblems(run, settings, problems);
}

std::uint64_t ReportExtractTextProblems(const std::string& extractFile, std::string text,
                                        const VerifySettings& settings, ProblemSink& problems)
{
    VerificationRun run = VerificationRun::LoadText(extractFile, std::move(text));
    return ReportProblems(run, settings, problems);
}

namespace {

// The bytes of a file the caller keeps open; it does not change while read.
class SpoolSource final : public ByteSource {
public:
    explicit SpoolSource(std::FILE* file) : file_(file) {}
    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        const std::size_t n = std::fread(buffer, 1, capacity, file_);
        // A return of 0 without the error flag is end of file.
        if (n == 0 && std::ferror(file_))
            throw ReadFailure(LastSystemFailure(EIO).reason);
        return n;
    }
    void Rewind() override
    {
        // errno is cleared so the reason reported is that of this fseek. clearerr then resets end
        // of file so the next pass reads again.
        errno = 0;
        if (std::fseek(file_, 0, SEEK_SET) != 0)
            throw ReadFailure(LastSystemFailure(EIO).reason);
        std::clearerr(file_);
    }

private:
    std::FILE* file_;
};

} // namespace

std::uint64_t ReportExtractSpoolProblems(const std::string& extractFile, std::FILE* spool,
                                         const VerifySettings& settings, ProblemSink& problems)
{
    // The caller's copy may have left the position at the end, so the spool is rewound to be read
    // from its start.
    std::rewind(spool);
    VerificationRun run = VerificationRun::LoadSource(extractFile, std::make_unique<SpoolSource>(spool));
    return ReportProblems(run, settings, problems);
}

ConversionRun ConversionRun::LoadSpool(const std::string& extractFile, std::FILE* spool)
{
    std::rewind(spool);
    return ConversionRun(VerificationRun::LoadSource(extractFile, std::make_unique<SpoolSource>(spool)));
}

template <typename Read>
std::uint64_t ConversionRun::ReadIntoImportFile(Read&& read)
{
    // Drops any earlier temporary file, so each reading starts a fresh one.
    Discard();
    auto output = std::make_unique<ImportFileSink>(importFile_);
    bool passed = false;
    try {
        passed = read(*output);
    } catch (...) {
        verification_->CloseExtract();
        output->Discard();
        throw;
    }
    verification_->CloseExtract();
    // A failed reading still returns its record count, but verified_ stays false, so Commit would
    // throw logic_error.
    if (!passed) {
        output->Discard();
        return records_;
    }
    output_ = std::move(output);
    verified_ = true;
    return records_;
}

std::uint64_t ConversionRun::ReportProblemsAndWrite(const VerifySettings& settings, ProblemSink& problems)
{
    CountingErrors counted(problems);
    return ReadIntoImportFile([&](ImportFileSink& output) {
        // ov:: selects the free function, which this member's own name would otherwise hide.
        records_ = ov::ReportProblems(*verification_, settings, counted, &output);
        return counted.errors == 0;
    });
}

std::uint64_t ConversionRun::ReportProblems(const VerifySettings& settings, ProblemSink& problems)
{
    // Any pending import file is dropped, so a Commit after this throws logic_error.
    Discard();
    try {
        records_ = ov::ReportProblems(*verification_, settings, problems);
    } catch (...) {
        verification_->CloseExtract();
        throw;
    }
    verification_->CloseExtract();
    return records_;
}

ConversionRun::ConversionRun(VerificationRun verification)
    : extractFile_(verification.ExtractFile()), importFile_(ImportFilePath(extractFile_)),
      extractLines_(verification.ExtractLines()),
      verification_(std::make_unique<VerificationRun>(std::move(verification)))
{
}

ConversionRun::ConversionRun(ConversionRun&&) noexcept = default;
ConversionRun& ConversionRun::operator=(ConversionRun&&) noexcept = default;

// A moved-from run has null pointers, and Discard handles that.
ConversionRun::~ConversionRun()
{
    Discard();
}

ConversionRun ConversionRun::Load(const std::string& extractFile)
{
    return ConversionRun(VerificationRun::LoadFile(extractFile));
}

void ConversionRun::ReadFormSegment()
{
    verification_->ReadFormSegment();
}

void ConversionRun::ReadKeySegment()
{
    verification_->ReadKeySegment();
}

std::uint64_t ConversionRun::VerifyDataBlock(const VerifySettings& settings, ProblemSink* warnings)
{
    return ReadIntoImportFile([&](ImportFileSink& output) {
        records_ = verification_->VerifyDataBlock(settings, output, warnings);
        // Always true: a failing data block throws from VerifyDataBlock, and ReadIntoImportFile
        // then removes the file.
        return true;
    });
}

std::vector<std::string> ConversionRun::Commit(ImportFolderRecorder& recorder, FolderForm folder)
{
    if (!verified_ || !output_)
        throw std::logic_error("Commit without a verified data block");
    // output_ and verified_ are cleared before committing, so one verification commits at most
    // once, even when committing throws.
    const std::unique_ptr<ImportFileSink> output = std::move(output_);
    verified_ = false;
    output->Commit();
    std::string importFile = importFile_;
    // For example, with the current folder "/w", an import file "a/../b.txt" becomes "/w/b.txt".
    // If absolute() fails, the path stays as named.
    if (folder == FolderForm::Absolute) {
        std::error_code error;
        const std::filesystem::path given = PathOfText(importFile_);
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        if (!error)
            importFile = TextOfPath(absolute.lexically_normal());
    }
    // The file is already in place here. The rethrown error names importFile_ as named, not the
    // absolute form.
    try {
        recorder.RecordImportFolder(std::string(FolderPart(importFile)));
    } catch (const PlatformError& e) {
        // The box keeps its text; a program that shows details can say the
        // import file is there.
        throw e.WithDetail(ImportFileKeptDetail(importFile_));
    }
    return InstructionsMessageLines(extractFile_, importFile, FormName());
}

void ConversionRun::Discard() noexcept
{
    verified_ = false;
    if (output_)
        output_->Discard();
    output_.reset();
}

const std::string& ConversionRun::FormName() const
{
    return verification_->FormName();
}

const std::vector<std::string>& ConversionRun::FormFields() const
{
    return verification_->FormFields();
}

const std::string& ConversionRun::KeyFlags() const
{
    return verification_->KeyFlags();
}

std::vector<std::string> ConversionRun::SummaryLines() const
{
    return SummaryMessageLines(extractFile_, FormName(), records_);
}

} // namespace ov
