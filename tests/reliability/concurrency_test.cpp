// Runs disturbed from outside: the extract deleted, cut short or rewritten
// while it is read, the process killed at any moment, and eight runs of the
// same extract at once. The import file is always either what stood there
// before or the whole new file, and the registry file is never torn.
#include "reliability_fixture.h"

#include "platform/registry_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace reliability {
namespace {

// The bytes of an import file that stands before a run; a run that fails or is killed must leave
// exactly these bytes.
const std::string kEarlierImport = "earlier import\r\n";

// The records of the large extracts: about 26 MB, an import file of 74 MB.
constexpr std::uint64_t kLargeRecords = 1000000;

// WriteLarge calls the lambda with piece numbers 0, 1, 2 and so on until it returns false. Piece 0
// is the head of a zero-record extract cut just before its end marker. Pieces 1 to 100 hold 10000
// records each. Piece 101 has first = 1000000 and writes the end marker. Piece 102 has first =
// 1010000, which equals kLargeRecords + kPerPiece, so it returns false and ends the file.
void WriteLargeNecExtract(const std::string& path, const std::string& name)
{
    const std::string head = NecExtract(0, name);
    // When the head holds no "{END DATA}", find gives npos and substr keeps the whole head.
    const std::string begin = head.substr(0, head.find("{END DATA}"));
    WriteLarge(path, [&](std::uint64_t i, std::string& bytes) {
        constexpr std::uint64_t kPerPiece = 10000;
        if (i == 0) {
            bytes = begin;
            return true;
        }
        const std::uint64_t first = (i - 1) * kPerPiece;
        if (first >= kLargeRecords) {
            if (first >= kLargeRecords + kPerPiece)
                return false;
            bytes = "{END DATA}\r\n";
            return true;
        }
        // The r < kLargeRecords bound cuts the last piece short when kLargeRecords is no multiple
        // of kPerPiece. Each record is three CRLF lines: the name with its number, 7, and $950.50.
        for (std::uint64_t r = first; r < first + kPerPiece && r < kLargeRecords; ++r)
            bytes += name + " " + std::to_string(r) + "\r\n7\r\n$950.50\r\n";
        return true;
    });
}

// Waits until a name other than `known` appears in `folder` (the run's
// temporary import file) with at least `minSize` bytes, while the run lasts.
// Returns its path, or empty when the run ended first.
std::string WaitForTemporaryFile(const std::string& folder, const std::set<std::string>& known,
                                 std::uintmax_t minSize, OvdmProcess& process)
{
    // Ended() is checked only between passes, so a file found during the last pass is still
    // returned.
    while (!process.Ended()) {
        std::error_code ec;
        // With the error_code overload, a failing directory_iterator is the end iterator, so the
        // pass finds nothing and the loop retries after the sleep.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            // The !ec check must follow file_size: a file that vanishes between listing and stat
            // makes file_size return the largest uintmax_t, which passes any minSize and would
            // otherwise be taken.
            if (known.count(entry.path().filename().string()) == 0 && entry.file_size(ec) >= minSize && !ec)
                return entry.path().string();
        }
        // A short poll keeps the gap small between the temporary file appearing and the caller
        // acting on it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return {};
}

class Disturbed : public ReliabilityTest {};

TEST_F(Disturbed, AnExtractChangedWhileItIsReadGivesAWholeImportFileOrNone)
{
    const std::string extract = data + "/big.txt";
    const std::string import = data + "/2021DM_big.txt";
    WriteLargeNecExtract(extract, "PAYEE");
    const std::string original = ReadFile(extract);
    // Both references use the extract name big.txt, because the rewritten records are read under
    // that same name.
    const std::string expected = ReferenceImport(original, "big.txt");
    WriteLargeNecExtract(data + "/other.txt", "OTHER");
    const std::string other = ReadFile(data + "/other.txt");
    const std::string expectedOther = ReferenceImport(other, "big.txt");
    // Removing other.txt leaves only the extract and the import in the folder, which is what the
    // listing check at the end of each case expects.
    fs::remove(data + "/other.txt");

    struct Case {
        const char* what;
        std::function<void()> change;
        // Only the in-place rewrite may produce the import of the new records. The other changes
        // leave no whole extract to convert.
        bool otherAllowed;
    } cases[] = {
        {"deleted", [&] { fs::remove(extract); }, false},
        {"cut to half its size", [&] { fs::resize_file(extract, original.size() / 2); }, false},
        {"cut to nothing", [&] { fs::resize_file(extract, 0); }, false},
        {"rewritten in place with other records of the same size",
         [&] {
             // As a program that writes its extract again does: truncate, then write.
             const int fd = ::open(extract.c_str(), O_WRONLY | O_TRUNC);
             // ASSERT in this void lambda returns only from the lambda, so a failed open skips the
             // write but the case still runs on.
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
             ::close(fd);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the extract and the earlier import, because the previous case
        // deleted, cut or rewrote them.
        WriteFile(extract, original);
        WriteFile(import, kEarlierImport);
        const std::string registry = SeedRegistry();
        OvdmProcess process(Convert(extract), NextOutputStem());
        // Every name outside the known set is taken to be the run's temporary file. A minSize of 0
        // returns as soon as it appears.
        const std::string temporary = WaitForTemporaryFile(data, {"big.txt", "2021DM_big.txt"}, 0, process);
        // This is only recorded. The checks below hold whether or not the change landed while the
        // run was going.
        const bool changedWhileRunning = !temporary.empty();
        c.change();
        const OvdmResult r = process.Wait();
        RecordProperty(c.what, changedWhileRunning ? "changed while running" : "run ended before the change");
        ASSERT_FALSE(r.timedOut);
        ASSERT_EQ(r.signal, 0) << Describe(r);
        // A successful run must have written a whole import and recorded the extract's folder. A
        // failing run must leave both files exactly as they were.
        if (r.exitCode == 0) {
            const std::string written = ReadFile(import);
            const bool whole = written == expected || (c.otherAllowed && written == expectedOther);
            // This counts lines that start with a quote and the name: each CRLF followed by them,
            // plus one when the file itself starts that way. For a file starting with two PAYEE
            // lines, that is one match from find plus one from the start, so 2. It is used only in
            // the failure message.
            const auto count = [&](const std::string& name) {
                std::size_t lines = 0;
                for (std::size_t at = 0; (at = written.find("\r\n\"" + name, at)) != std::string::npos; ++at)
                    ++lines;
                return lines + (written.rfind("\"" + name, 0) == 0 ? 1 : 0);
            };
            EXPECT_TRUE(whole) << "the import file is neither the old nor the new extract's: " << count("PAYEE")
                               << " records of the old and " << count("OTHER") << " of the new";
            EXPECT_EQ(ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue), data + "/");
        } else {
            // Exit codes 1 and 2 are both accepted, because which one a run gives depends on where
            // in the read the change hit.
            EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << Describe(r);
            EXPECT_NE(BoxMessage(r).find(extract), std::string::npos) << "the message names the extract: " << r.out;
            EXPECT_EQ(ReadFile(import), kEarlierImport);
            EXPECT_EQ(ReadFile(RegistryFile()), registry);
        }
        // big.txt is erased from the set because the delete case removes it. That way the expected
        // set is the same in every case, and any extra name is a left-over temporary file.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(data))
            names.insert(entry.path().filename().string());
        names.erase("big.txt");
        EXPECT_EQ(names, std::set<std::string>{"2021DM_big.txt"}) << "a temporary file was left";
    }
}

TEST_F(Disturbed, KilledAtAnyMomentTheImportFileIsTheEarlierOneOrTheWholeNewOne)
{
    const std::string extract = data + "/big.txt";
    const std::string import = data + "/2021DM_big.txt";
    WriteLargeNecExtract(extract, "PAYEE");
    const std::string expected = ReferenceImport(ReadFile(extract), "big.txt");

    struct Case {
        const char* what;
        std::uintmax_t writtenBeforeKill; // bytes in the temporary import file
        int delayMs;                      // after that
    } cases[] = {
        {"as soon as the temporary file appears", 0, 0},
        {"after its first megabyte", 1 << 20, 0},
        {"after 20 MB", 20 << 20, 0},
        {"after 20 MB and 30 ms more", 20 << 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier import is rewritten because the previous case's second run replaced it with
        // the expected import.
        WriteFile(import, kEarlierImport);
        const std::string registry = SeedRegistry();
        OvdmProcess process(Convert(extract), NextOutputStem());
        // If the run ends before the file reaches writtenBeforeKill bytes, temporary is empty and
        // the kill reaches a finished process. The else branch below covers that.
        const std::string temporary =
            WaitForTemporaryFile(data, {"big.txt", "2021DM_big.txt"}, c.writtenBeforeKill, process);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
        process.Kill(SIGKILL);
        const OvdmResult r = process.Wait();
        const std::string written = ReadFile(import);
        // The registry is compared only when the earlier import survived. A run killed after
        // replacing the import may or may not have recorded its folder.
        if (r.signal == SIGKILL) {
            EXPECT_TRUE(written == kEarlierImport || written == expected)
                << "a partial import file: " << written.size() << " bytes";
            if (written == kEarlierImport) {
                EXPECT_EQ(ReadFile(RegistryFile()), registry);
            }
        } else {
            // The run was quicker than the kill.
            EXPECT_EQ(r.exitCode, 0) << Describe(r);
            EXPECT_EQ(written, expected);
        }
        // The registry file is whole whatever happened.
        const auto folder = ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue);
        // The folder is either the seeded "/earlier/" or the data folder. Keep/Kept=1 is a key the
        // run never writes, so its presence shows the file was not cut short.
        EXPECT_TRUE(folder == "/earlier/" || folder == data + "/") << folder.value_or("(none)");
        EXPECT_EQ(ov::ReadIniString(RegistryFile(), "Keep", "Kept"), "1");
        // A temporary file that a killed run leaves behind is no import file,
        // and the next run is not disturbed by it.
        const OvdmResult again = Run(Convert(extract));
        // The second run must succeed and replace the import in full, even with a killed run's
        // temporary file beside it.
        EXPECT_EQ(again.exitCode, 0) << Describe(again);
        EXPECT_EQ(ReadFile(import), expected);
        // A left-over file is removed because its name is outside the known set, so the next
        // case's WaitForTemporaryFile would return it at once.
        if (!temporary.empty() && fs::exists(temporary)) {
            RecordProperty(std::string(c.what) + " left", temporary);
            fs::remove(temporary);
        }
    }
}

// Checks, over and over while runs go on, that the import file and the
// registry file are each always whole.
class Watcher {
public:
    // thread_ is declared last, so import_, the lists and stop_ are all built before Watch starts
    // on the new thread.
    Watcher(std::string import, std::vector<std::string> wholeImports, std::string registry,
            std::vector<std::string> folders)
        : import_(std::move(import)), wholeImports_(std::move(wholeImports)), registry_(std::move(registry)),
          folders_(std::move(folders)), thread_([this] { Watch(); })
    {
    }
    // Stopping in the destructor joins the thread when an ASSERT leaves the test early. A joinable
    // std::thread that is destroyed calls std::terminate.
    ~Watcher() { Stop(); }

    // Calling Stop a second time finds the thread no longer joinable and does nothing.
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // The watching thread writes looks and faults without a lock. Read them only after Stop has
    // joined that thread.
    int looks = 0;
    std::vector<std::string> faults;

private:
    void Watch()
    {
        while (!stop_) {
            ++looks;
            // An empty import_ names no file, so only the registry is watched, as in the
            // eight-folder test.
            if (fs::exists(import_)) {
                const std::string bytes = ReadFile(import_);
                // Any bytes that are not exactly one of the whole versions are a fault. Only the
                // size is kept, to keep the message short.
                if (std::find(wholeImports_.begin(), wholeImports_.end(), bytes) == wholeImports_.end())
                    faults.push_back("import file of " + std::to_string(bytes.size()) + " bytes");
            }
            const auto folder = ov::ReadIniString(registry_, ov::kImportKeyPath, ov::kTextDirectoryValue);
            // A missing value and a value outside the expected folders are both faults.
            if (!folder || std::find(folders_.begin(), folders_.end(), *folder) == folders_.end())
                faults.push_back("registry value " + folder.value_or("(none)"));
            if (ov::ReadIniString(registry_, "Keep", "Kept") != "1")
                faults.push_back("registry file without its other keys");
        }
    }

    std::string import_;
    std::vector<std::string> wholeImports_;
    std::string registry_;
    std::vector<std::string> folders_;
    // This is atomic because Stop sets it on the test's thread while Watch reads it on its own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(Disturbed, EightRunsOfTheSameExtractAtOnceWriteOneWholeFile)
{
    const std::string extract = data + "/nec.txt";
    const std::string import = data + "/2021DM_nec.txt";
    const std::string extractBytes = NecExtract(60000);
    const std::string expected = ReferenceImport(extractBytes, "nec.txt");
    WriteFile(extract, extractBytes);
    // The registry is seeded once. After round 1 it names the data folder, which is why both
    // folders are allowed to the watcher.
    SeedRegistry();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFile(import, kEarlierImport);
        Watcher watcher(import, {kEarlierImport, expected}, RegistryFile(), {"/earlier/", data + "/"});
        std::vector<std::unique_ptr<OvdmProcess>> runs;
        // All eight runs start before any is waited on, so they overlap on the same extract,
        // import and registry.
        for (int i = 0; i < 8; ++i)
            runs.push_back(std::make_unique<OvdmProcess>(Convert(extract), NextOutputStem()));
        for (auto& run : runs) {
            const OvdmResult r = run->Wait();
            EXPECT_EQ(r.exitCode, 0) << Describe(r);
            EXPECT_EQ(r.err, "");
        }
        watcher.Stop();
        EXPECT_EQ(watcher.faults, std::vector<std::string>{}) << "after " << watcher.looks << " looks";
        EXPECT_EQ(ReadFile(import), expected);
        EXPECT_EQ(FolderListing(data), "2021DM_nec.txt nec.txt");
        // The configuration folder holds only the registry and its lock file, with no temporary
        // registry left behind.
        EXPECT_EQ(FolderListing(config + "/ORVANE"), "registry.ini registry.ini.lock");
        EXPECT_EQ(ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue), data + "/");
    }
}

TEST_F(Disturbed, EightRunsFromEightFoldersAtOnceLeaveOneWholeRegistryFile)
{
    const std::string registry = SeedRegistry();
    std::vector<std::string> folders{"/earlier/"};
    std::vector<std::string> extracts;
    for (int i = 0; i < 8; ++i) {
        // Each run gets its own folder, so the eight runs write eight different values into the
        // one registry file.
        const std::string folder = Folder("folder " + std::to_string(i), 0755);
        WriteFile(folder + "/nec.txt", NecExtract(20000));
        folders.push_back(folder + "/");
        extracts.push_back(folder + "/nec.txt");
    }
    Watcher watcher("", {}, RegistryFile(), folders);
    std::vector<std::unique_ptr<OvdmProcess>> runs;
    for (const std::string& extract : extracts)
        runs.push_back(std::make_unique<OvdmProcess>(Convert(extract), NextOutputStem()));
    for (auto& run : runs) {
        const OvdmResult r = run->Wait();
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
    }
    watcher.Stop();
    EXPECT_EQ(watcher.faults, std::vector<std::string>{}) << "after " << watcher.looks << " looks";
    const std::string after = ReadFile(RegistryFile());
    // The earlier text with its value replaced by one of the eight folders.
    const auto folder = ov::ReadIniString(RegistryFile(), ov::kImportKeyPath, ov::kTextDirectoryValue);
    ASSERT_TRUE(folder.has_value());
    std::string expected = registry;
    // The 9 characters replaced are "/earlier/". Apart from that value, the file must match the
    // seed byte for byte, whichever of the eight folders ended up recorded.
    expected.replace(expected.find("/earlier/"), 9, *folder);
    EXPECT_EQ(after, expected);
}

} // namespace
} // namespace reliability
