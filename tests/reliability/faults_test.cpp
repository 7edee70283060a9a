// Faults around a run that must lose nothing: a full disk under the import
// file or the registry file, folders and names that cannot take the output,
// and a registry file that cannot be written or holds garbage. In every case
// the user is told what failed, and what was there before is still there.
#include "reliability_fixture.h"
#include "support/test_files.h"

#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace reliability {
namespace {

// These are the exact box messages the tests compare BoxMessage against, each including its
// trailing newline.
const std::string kStreamWriteError = "Stream write error.\n";
const std::string kCreateKeyError = "Failed to create key Import\\OV2021.\n";
const std::string kSetDataError = "Failed to set data for 'TextDirectory'\n";

// The import file that stood there before the run.
const std::string kEarlierImport = "earlier import\r\n";

// Groups the fault tests under the name Faults, with the fixture's data and config folders.
class Faults : public ReliabilityTest {};

// A configuration folder as it stands: its names and the registry file's
// bytes. A lock file beside the registry file is no change of content.
std::string Snapshot(const std::string& home)
{
    // A plain file in the place of the configuration folder is captured by its bytes, with a
    // prefix so it cannot match a listing.
    if (!fs::is_directory(home))
        return "file: " + ReadFile(home);
    std::string snapshot;
    std::istringstream listing(TreeListing(home));
    // Any listing line containing ".lock" is dropped, whatever else the name holds.
    for (std::string line; std::getline(listing, line);)
        if (line.find(".lock") == std::string::npos)
            snapshot += line + "\n";
    // The registry's bytes are added only when it is a regular file. A folder in its place shows
    // only through the listing.
    if (fs::is_regular_file(home + "/ORVANE/registry.ini"))
        snapshot += ReadFile(home + "/ORVANE/registry.ini");
    return snapshot;
}

TEST_F(Faults, AFullDiskWhileWritingTheImportFileKeepsTheEarlierOneAndTheRegistry)
{
    // About 14 MB of import lines: several buffers of the writer.
    const std::string extract = data + "/nec.txt";
    // Each case below caps the size of any file the run writes at its limit.
    WriteFile(extract, NecExtract(200000));
    struct Case {
        const char* what;
        rlim_t limit;
        bool earlierImport;
        bool registry; // a registry file stands before the run
    } cases[] = {
        {"room for 1 KB: not even the first buffer", 1024, true, true},
        {"room for 8 KB, no registry file yet", 8 * 1024, true, false},
        {"room for 64 KB", 64 * 1024, false, true},
        {"room for 3 MB: some buffers written", 3 * 1024 * 1024, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string import = data + "/2021DM_nec.txt";
        // The import is removed so that the case without an earlier import starts with none at
        // all.
        fs::remove(import);
        if (c.earlierImport)
            WriteFile(import, kEarlierImport);
        // The whole ORVANE folder is removed so the no-registry case has none. The other cases
        // reseed it.
        fs::remove_all(config + "/ORVANE");
        const std::string registry = c.registry ? SeedRegistry() : "";
        // The listing includes the import, so an import that appears where there was none counts
        // as a change, as in the 64 KB case.
        const std::string before = TreeListing(data);
        OvdmRun run = Convert(extract);
        run.fileSizeLimit = c.limit;
        const OvdmResult r = Run(run);
        EXPECT_EQ(r.exitCode, 3) << Describe(r);
        EXPECT_EQ(BoxMessage(r), kStreamWriteError);
        // "FILE:  " starts the instruction lines. A failed run must print none of them.
        EXPECT_EQ(r.out.find("FILE:  "), std::string::npos);
        EXPECT_EQ(TreeListing(data), before) << "a partial or temporary file was left";
        if (c.earlierImport) {
            EXPECT_EQ(ReadFile(import), kEarlierImport);
        }
        if (c.registry) {
            EXPECT_EQ(ReadFile(RegistryFile()), registry);
        } else {
            EXPECT_FALSE(fs::exists(RegistryFile())) << "a registry file was made for a failed run";
        }
    }
}

TEST_F(Faults, AFullDiskWhileWritingTheRegistryKeepsItsOtherSections)
{
    // Other keys of 40 KB, so that the rewritten registry file outgrows the
    // 16 KB limit while the import file of one record fits it.
    std::string others = kOtherSections;
    // Each added section is about 77 bytes while i has one digit, so several hundred sections are
    // added before the text passes 40 KB.
    for (int i = 0; others.size() < 40 * 1024; ++i)
        others += "[Other\\" + std::to_string(i) + "]\nValue=" + std::string(60, 'v') + "\n";
    SeedRegistry(others);
    const std::string extractBytes = NecExtract(1);
    const std::string expectedImport = ReferenceImport(extractBytes);
    WriteFile(data + "/nec.txt", extractBytes);
    OvdmRun run = Convert(data + "/nec.txt");
    run.fileSizeLimit = 16 * 1024;
    const OvdmResult r = Run(run);
    EXPECT_EQ(r.exitCode, 3) << Describe(r);
    EXPECT_EQ(BoxMessage(r), kSetDataError);
    EXPECT_EQ(r.out.find("FILE:  "), std::string::npos) << "no instructions after a failed registry write";
    // The registry is unchanged byte for byte, and the listing shows that no temporary registry
    // file was left.
    EXPECT_EQ(ReadFile(RegistryFile()), others);
    EXPECT_EQ(FolderListing(config + "/ORVANE"), "registry.ini registry.ini.lock");
    // The import file was saved before the registry was tried, and stays.
    EXPECT_EQ(ReadFile(data + "/2021DM_nec.txt"), expectedImport);
}

// The permission cases run as nobody, because root's writes are not refused by a 0555 folder.
TEST_F(Faults, AnImportFileThatCannotBeCreatedLeavesEverythingAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& folder, const std::string& import)> prepare;
        bool asNobody;
        const char* reason;
    } cases[] = {
        {"a folder the user may not write, with an earlier import file",
         [](const std::string& folder, const std::string& import) {
             WriteFile(import, kEarlierImport);
             ::chmod(folder.c_str(), 0555);
         },
         true, "Permission denied"},
        {"a folder the user may not write, without an import file",
         [](const std::string& folder, const std::string&) { ::chmod(folder.c_str(), 0555); }, true,
         "Permission denied"},
        {"the import file's name taken by an empty folder",
         [](const std::string&, const std::string& import) { fs::create_directory(import); }, false,
         "Is a directory"},
        {"the import file's name taken by a folder with a file in it",
         [](const std::string&, const std::string& import) {
             fs::create_directory(import);
             WriteFile(import + "/inside.txt", "inside\n");
         },
         false, "Is a directory"},
    };
    const std::string registry = SeedRegistry();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps one case's prepared state out of the next.
        const std::string folder = Folder("case" + std::to_string(++n), 0777);
        const std::string extract = folder + "/nec.txt";
        const std::string import = folder + "/2021DM_nec.txt";
        WriteFile(extract, NecExtract(3));
        ::chmod(extract.c_str(), 0644);
        c.prepare(folder, import);
        // The listing is taken after prepare, so the folder or earlier import that prepare made is
        // what must be kept.
        const std::string before = TreeListing(folder);
        OvdmRun run = Convert(extract);
        run.asNobody = c.asNobody;
        const OvdmResult r = Run(run);
        EXPECT_EQ(r.exitCode, 3) << Describe(r);
        // The reason is the error text of the failed create, followed by a period and a newline.
        EXPECT_EQ(BoxMessage(r), "Cannot create file \"" + import + "\". " + c.reason + ".\n");
        EXPECT_EQ(r.out.find("FILE:  "), std::string::npos);
        EXPECT_EQ(TreeListing(folder), before);
        // Only the first case has a regular earlier import. In the other cases the name is a
        // folder or absent.
        if (fs::is_regular_file(import)) {
            EXPECT_EQ(ReadFile(import), kEarlierImport);
        }
        EXPECT_EQ(ReadFile(RegistryFile()), registry);
        ::chmod(folder.c_str(), 0755);
    }
}

TEST_F(Faults, ARegistryThatCannotBeWrittenIsReportedAfterTheImportFileIsSaved)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& configHome)> prepare;
        bool asNobody;
        const std::string* error = nullptr; // nullptr: either registry failure
    } cases[] = {
        {"a registry file the user may not write",
         [](const std::string& home) {
             fs::create_directories(home + "/ORVANE");
             ::chmod((home + "/ORVANE").c_str(), 0777);
             // The ORVANE folder stays writable while the file is read-only, so only the file
             // itself refuses nobody.
             WriteFile(home + "/ORVANE/registry.ini", kOtherSections);
             ::chmod((home + "/ORVANE/registry.ini").c_str(), 0444);
         },
         true, &kSetDataError},
        {"a registry folder the user may not write",
         [](const std::string& home) {
             fs::create_directories(home + "/ORVANE");
             WriteFile(home + "/ORVANE/registry.ini", kOtherSections);
             ::chmod((home + "/ORVANE/registry.ini").c_str(), 0666);
             ::chmod((home + "/ORVANE").c_str(), 0555);
         },
         true},
        {"a folder in the place of the registry file",
         [](const std::string& home) { fs::create_directories(home + "/ORVANE/registry.ini"); }, false},
        {"a file in the place of the ORVANE folder", [](const std::string& home) { WriteFile(home + "/ORVANE", "x"); },
         false},
        {"a file in the place of the configuration folder",
         [](const std::string& home) {
             // The folder made by Folder is removed so that a plain file can take its path.
             fs::remove_all(home);
             WriteFile(home, "x");
         },
         false},
    };
    const std::string extractBytes = NecExtract(2);
    const std::string expectedImport = ReferenceImport(extractBytes);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own home and its own data folder, so no two cases share a registry.
        const std::string home = Folder("home" + std::to_string(++n), 0777);
        c.prepare(home);
        // The snapshot is taken after prepare, so the prepared state, lock lines aside, must be
        // exactly what remains after the failure.
        const std::string before = Snapshot(home);
        const std::string folder = Folder("data" + std::to_string(n), 0777);
        WriteFile(folder + "/nec.txt", extractBytes);
        ::chmod((folder + "/nec.txt").c_str(), 0644);
        OvdmRun run = Convert(folder + "/nec.txt");
        run.configHome = home;
        run.asNobody = c.asNobody;
        const OvdmResult r = Run(run);
        EXPECT_EQ(r.exitCode, 3) << Describe(r);
        if (c.error) {
            EXPECT_EQ(BoxMessage(r), *c.error);
        } else {
            EXPECT_TRUE(BoxMessage(r) == kCreateKeyError || BoxMessage(r) == kSetDataError) << r.out;
        }
        EXPECT_EQ(r.out.find("FILE:  "), std::string::npos);
        // The report line names the import file on disk, and the file and reason of the failure.
        const std::size_t reason = r.out.find("2021DM_nec.txt\" written, but the folder was not recorded: ");
        EXPECT_NE(reason, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(home, reason), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(folder + "/2021DM_nec.txt"), expectedImport);
        EXPECT_EQ(Snapshot(home), before);
        ::chmod((home + "/ORVANE").c_str(), 0755);
    }
}

// A replaced import file keeps the permissions its user gave it; one the user
// made read-only is not replaced, also for root, whose access() would allow it.
TEST_F(Faults, AReplacedImportFileKeepsItsModeAndAReadOnlyOneStays)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool asNobody;
        bool replaced;
    } cases[] = {
        {"readable by its owner only", 0600, false, true},
        {"writable by its group", 0664, false, true},
        {"read-only, run by root", 0444, false, false},
        {"read-only for its owner, run by root", 0400, false, false},
        {"read-only for the user nobody", 0644, true, false},
    };
    const std::string extractBytes = NecExtract(2);
    const std::string expectedImport = ReferenceImport(extractBytes);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder("case" + std::to_string(++n), 0777);
        const std::string extract = folder + "/nec.txt";
        const std::string import = folder + "/2021DM_nec.txt";
        WriteFile(extract, extractBytes);
        ::chmod(extract.c_str(), 0644);
        WriteFile(import, kEarlierImport);
        ::chmod(import.c_str(), c.mode);
        // The configuration folder, ORVANE and the registry are opened to everyone, so the nobody
        // case can fail only on the import and not on the registry.
        const std::string registry = SeedRegistry();
        ::chmod(config.c_str(), 0777);
        ::chmod((config + "/ORVANE").c_str(), 0777);
        ::chmod(RegistryFile().c_str(), 0666);
        OvdmRun run = Convert(extract);
        run.asNobody = c.asNobody;
        const OvdmResult r = Run(run);
        struct stat st {};
        ASSERT_EQ(::stat(import.c_str(), &st), 0);
        // The mode is checked in every case. A replaced file keeps its old mode, and a refused one
        // was not touched.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.replaced) {
            EXPECT_EQ(r.exitCode, 0) << Describe(r);
            EXPECT_EQ(ReadFile(import), expectedImport);
        } else {
            EXPECT_EQ(r.exitCode, 3) << Describe(r);
            EXPECT_EQ(BoxMessage(r), "Cannot create file \"" + import + "\". Permission denied.\n");
            EXPECT_EQ(ReadFile(import), kEarlierImport);
            EXPECT_EQ(ReadFile(RegistryFile()), registry);
        }
        // No temporary file is left whether the import was replaced or not.
        EXPECT_EQ(FolderListing(folder), "2021DM_nec.txt nec.txt");
    }
}

// Another program holding the registry's lock for good: the run gives up
// after its wait (about five seconds) with the registry's box and a report
// line that names the lock file and says the import file is saved.
TEST_F(Faults, ARegistryLockHeldByAnotherProgramFailsAfterAWaitAndKeepsTheImportFile)
{
    const std::string registry = SeedRegistry();
    const std::string lockFile = RegistryFile() + ".lock";
    // O_CLOEXEC keeps the holder's descriptor out of the started run.
    const int holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    // The exclusive lock is taken before the run starts, so the run finds it held for its whole
    // wait.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const std::string extractBytes = NecExtract(2);
    const std::string expectedImport = ReferenceImport(extractBytes);
    const std::string extract = data + "/nec.txt";
    WriteFile(extract, extractBytes);
    // The timeout of 60 seconds lies well above the run's wait on the lock.
    const OvdmResult r = Run(Convert(extract), std::chrono::seconds(60));
    ::close(holder);
    EXPECT_EQ(r.exitCode, 3) << Describe(r);
    EXPECT_EQ(BoxMessage(r), kCreateKeyError);
    // Only the first output line is compared. It names the extract, the box text, the saved import
    // and the lock file.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              extract + ": error: Failed to create key Import\\OV2021: \"" + data
                  + "/2021DM_nec.txt\" written, but the folder was not recorded: another program holds the lock file \""
                  + lockFile + "\"");
    EXPECT_EQ(ReadFile(data + "/2021DM_nec.txt"), expectedImport);
    EXPECT_EQ(ReadFile(RegistryFile()), registry);
}

// This runs as nobody, because root can read a file of mode 0.
TEST_F(Faults, AnExtractThatCannotBeReadIsReportedAndNothingIsWritten)
{
    const std::string folder = Folder("unreadable", 0777);
    const std::string extract = folder + "/nec.txt";
    WriteFile(extract, NecExtract(1));
    ::chmod(extract.c_str(), 0);
    const std::string registry = SeedRegistry();
    OvdmRun run = Convert(extract);
    run.asNobody = true;
    const OvdmResult r = Run(run);
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(BoxMessage(r), "Cannot open file \"" + extract + "\". Permission denied.\n");
    // Only the extract stays in the folder, so no import or temporary file was made.
    EXPECT_EQ(FolderListing(folder), "nec.txt");
    EXPECT_EQ(ReadFile(RegistryFile()), registry);
}

TEST_F(Faults, AGarbledRegistryFileIsRewrittenWithoutLosingWhatItHeld)
{
    const std::string keep = "[Keep]\nKept=1\n";
    const std::string keepToo = "[Keep too]\nAlso=2\n";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"binary garbage between two sections", keep + PseudoRandomBytes(4096, 1) + "\n" + keepToo},
        {"NUL bytes only", std::string(1000, '\0')},
        {"an unterminated section header", keep + "[Import\\OV2021\nTextDirectory=/x/\n" + keepToo},
        {"CR line ends only", "[Keep]\rKept=1\r[Import\\OV2021]\rTextDirectory=/old/\r"},
        {"a line of 1 MB without a line end", keep + std::string(1 << 20, 'z')},
        {"the module's section twice", keep + "[Import\\OV2021]\nTextDirectory=/a/\n[import\\ov2021]\nTextDirectory=/b/\n" +
                                           keepToo},
        {"a value line without a name", "[Import\\OV2021]\n=\n==\nTextDirectory\n" + keepToo},
        {"an empty file", ""},
        {"high bytes and a byte order mark", "\xEF\xBB\xBF" + keep + "[\xE9t\xE9]\nN\xE4me=\xFF\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder("case" + std::to_string(++n), 0755);
        WriteFile(folder + "/nec.txt", NecExtract(1));
        // The case's bytes become the whole registry file before the run.
        SeedRegistry(c.bytes);
        const OvdmResult r = Run(Convert(folder + "/nec.txt"));
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.err, "");
        const std::string after = ReadFile(RegistryFile());
        // The module's value now names the case's folder, whatever the file held before.
        EXPECT_EQ(ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue), folder + "/");
        // Every line the file held is still in it, in its order; only the
        // module's own value may have been replaced.
        const auto lines = [](const std::string& text) {
            std::vector<std::string> out;
            std::istringstream in(text);
            // getline splits only at '\n'. The CR-only case is therefore one long line, and the
            // NUL case one line of 1000 NUL bytes.
            for (std::string line; std::getline(in, line);)
                out.push_back(line);
            return out;
        };
        const std::vector<std::string> newLines = lines(after);
        // at is the index just past the last matched line. Each old line is searched from there
        // on, so old lines must appear in their order. For the lines [Keep] and Kept=1 found at 0
        // and 1, at becomes 2. A line that is not found leaves at where it was, and is allowed
        // only if it starts with "TextDirectory=".
        std::size_t at = 0;
        for (const std::string& line : lines(c.bytes)) {
            const auto found = std::find(newLines.begin() + static_cast<std::ptrdiff_t>(at), newLines.end(), line);
            if (found != newLines.end())
                at = static_cast<std::size_t>(found - newLines.begin()) + 1;
            else
                EXPECT_EQ(line.rfind("TextDirectory=", 0), 0u) << "lost the line \"" << line.substr(0, 80) << "\"";
        }
    }
}

} // namespace
} // namespace reliability

namespace reliability {
namespace {

// Standard output that cannot take the results: the run says why on standard
// error and ends with status 3, whatever the command and however much it printed.
TEST_F(Faults, AStandardOutputThatCannotBeWrittenIsNamedWithItsReason)
{
    const std::string folder = Folder("stdout", 0755);
    WriteFile(folder + "/nec.txt", NecExtract(2));
    // Two thousand report lines: the writes fail while the run goes on.
    std::string bad = NecExtract(2000);
    // Every $950.50 becomes "x", giving check 2000 records to report. The loop ends because "x"
    // never holds the pattern.
    for (std::size_t at; (at = bad.find("$950.50")) != std::string::npos;)
        bad.replace(at, 7, "x");
    WriteFile(folder + "/bad.txt", bad);
    struct Case {
        std::vector<std::string> args;
    };
    // Every command is covered, including ones that print little, such as --version.
    const Case cases[] = {
        {{"forms"}},
        {{"fields", "W-2"}},
        {{"check", folder + "/nec.txt"}},
        {{"check", "--json", folder + "/nec.txt"}},
        {{"check", folder + "/bad.txt"}},
        {{"check", "--json", folder + "/bad.txt"}},
        {{"convert", folder + "/nec.txt"}},
        {{"--version"}},
    };
    for (const Case& c : cases) {
        OvdmRun run;
        run.args = c.args;
        run.configHome = config;
        // Writes to /dev/full fail with "No space left on device", the reason the expected message
        // names.
        run.standardOutput = "/dev/full";
        // The trace joins the first and last argument. A one-word command shows twice, as in
        // "forms forms".
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const OvdmResult r = Run(run);
        EXPECT_EQ(r.exitCode, 3) << Describe(r);
        // The whole of standard error is compared, so nothing else may be printed there.
        EXPECT_EQ(r.err, "ovdm: cannot write to standard output: No space left on device\n") << Describe(r);
    }
}

} // namespace
} // namespace reliability
