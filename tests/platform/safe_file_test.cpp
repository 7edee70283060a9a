#include "platform/platform_error.h"
#include "platform/process_settings.h"
#include "platform/safe_file.h"

#include "support/test_files.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <chrono>
#include <thread>
#include <windows.h>
#else
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

TEST(SafeFile, CommitReplacesTheFileAndLeavesNothingElse)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    WriteFile(path, "old content\r\n");
    {
        ov::SafeFileWriter writer(path, 4); // a small buffer: several writes
        writer.Write("line one\r\n");
        writer.Write("");
        writer.Write("line two\r\n");
        EXPECT_EQ(ReadFile(path), "old content\r\n"); // untouched until Commit
        writer.Commit();
    }
    EXPECT_EQ(ReadFile(path), "line one\r\nline two\r\n");
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}

TEST(SafeFile, WithoutCommitTheOldFileStays)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    WriteFile(path, "old content\r\n");
    {
        ov::SafeFileWriter writer(path);
        writer.Write("new");
    }
    EXPECT_EQ(ReadFile(path), "old content\r\n");
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}

TEST(SafeFile, EmptyCommitGivesAnEmptyFile)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    ov::SafeFileWriter writer(path);
    writer.Commit();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(SafeFile, AMissingFolderCannotTakeTheFile)
{
    TestFolder folder;
    const std::string path = folder / "missing/2021DM_nec.txt";
    try {
        ov::SafeFileWriter writer(path);
        FAIL() << "created a file in a missing folder";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::CannotCreateFile);
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". No such file or directory");
    }
}

TEST(SafeFile, AFolderInThePlaceOfTheFileFailsAtCommit)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    std::filesystem::create_directory(path);
    ov::SafeFileWriter writer(path);
    writer.Write("x");
    try {
        writer.Commit();
        FAIL() << "replaced a folder";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::CannotCreateFile);
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". " + FolderInThePlaceReason());
    }
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}

// Makes the writers created while it lives refuse direct writes as some file
// systems do (see SetSafeFileDirectWriteRefusal).
class DirectWriteRefusal {
public:
    explicit DirectWriteRefusal(int directWritesBeforeRefusal)
    {
        ov::SetSafeFileDirectWriteRefusal(directWritesBeforeRefusal);
    }
    ~DirectWriteRefusal() { ov::SetSafeFileDirectWriteRefusal(-1); }
    DirectWriteRefusal(const DirectWriteRefusal&) = delete;
    DirectWriteRefusal& operator=(const DirectWriteRefusal&) = delete;
};

// The folders the writer is tried in: the temporary folder (a disk's file
// system, direct I/O on Linux) and, where there is one, a folder in memory
// (tmpfs), whose direct I/O differs.
std::vector<std::unique_ptr<TestFolder>> FoldersOfEveryKind()
{
    std::vector<std::unique_ptr<TestFolder>> folders;
    folders.push_back(std::make_unique<TestFolder>());
#ifndef _WIN32
    if (std::filesystem::is_directory("/dev/shm"))
        folders.push_back(std::make_unique<TestFolder>("/dev/shm"));
#endif
    return folders;
}

TEST(SafeFile, TheFileHoldsExactlyTheBytesWrittenInPiecesOfAnySize)
{
    constexpr std::size_t kMB = std::size_t(1) << 20;
    struct Case {
        const char* what;
        std::vector<std::size_t> pieces; // repeated until `total` bytes
        std::size_t total;
        std::size_t bufferSize;
    } cases[] = {
        {"nothing", {}, 0, 4 * kMB},
        {"one byte", {1}, 1, 4 * kMB},
        {"one byte at a time across buffers", {1}, 20000, 8192},
        {"a block less one", {4095}, 4095, 4 * kMB},
        {"one block", {4096}, 4096, 4 * kMB},
        {"a block and one byte", {4097}, 4097, 4 * kMB},
        {"pieces of 4095 across buffers", {4095}, 10 * 4095, 8192},
        {"pieces of 4097 across buffers", {4097}, 10 * 4097, 8192},
        {"pieces of 1 MB filling buffers exactly", {kMB}, 8 * kMB, 4 * kMB},
        {"one piece of 5 MB and 3 bytes", {5 * kMB + 3}, 5 * kMB + 3, 4 * kMB},
        {"mixed pieces, the last block partial", {1, 4095, 4096, 4097, kMB, 7}, 6 * kMB + 5, 4 * kMB},
        {"mixed pieces through small buffers", {1, 4095, 4096, 4097, 13}, 300000, 8192},
    };
    struct Refusal {
        const char* what;
        int directWritesBeforeRefusal;
    } refusals[] = {
        {"direct I/O as the file system takes it", -1},
        {"the first direct write refused", 0},
        {"the second direct write refused", 1},
    };
    const auto folders = FoldersOfEveryKind();
    for (const auto& folder : folders) {
        for (const Refusal& refusal : refusals) {
            const DirectWriteRefusal refused(refusal.directWritesBeforeRefusal);
            for (const Case& c : cases) {
                SCOPED_TRACE(folder->path().string() + ", " + refusal.what + ": " + c.what);
                const std::string path = *folder / "2021DM_nec.txt";
                const std::string expected = PseudoRandomBytes(c.total, static_cast<std::uint32_t>(c.total));
                {
                    ov::SafeFileWriter writer(path, c.bufferSize);
                    for (std::size_t at = 0, i = 0; at < expected.size(); ++i) {
                        const std::size_t n = std::min(c.pieces[i % c.pieces.size()], expected.size() - at);
                        writer.Write(std::string_view(expected).substr(at, n));
                        at += n;
                    }
                    writer.Commit();
                }
                const std::string written = ReadFile(path);
                EXPECT_EQ(written.size(), expected.size());
                EXPECT_TRUE(written == expected) << "the bytes differ";
                EXPECT_EQ(FolderListing(folder->path()), "2021DM_nec.txt");
            }
        }
    }
}

// A writer given up while its thread writes: the thread ends before the
// writer does, the temporary file goes, and the old file stays.
TEST(SafeFile, AWriterGivenUpMidWriteLeavesTheOldFile)
{
    struct Case {
        const char* what;
        bool discard; // Discard first, else only the destructor
    } cases[] = {{"destroyed", false}, {"discarded, then destroyed", true}};
    const std::string bytes = PseudoRandomBytes(std::size_t(1) << 20, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::string path = folder / "2021DM_nec.txt";
        WriteFile(path, "old content\r\n");
        {
            ov::SafeFileWriter writer(path);
            for (int i = 0; i < 30; ++i)
                writer.Write(bytes);
            if (c.discard) {
                writer.Discard();
                EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
                EXPECT_THROW(writer.Write("x"), ov::PlatformError);
                EXPECT_THROW(writer.Commit(), ov::PlatformError);
            }
        }
        EXPECT_EQ(ReadFile(path), "old content\r\n");
        EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
    }
}

TEST(SafeFile, NothingIsWrittenAfterCommit)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    ov::SafeFileWriter writer(path, 4096);
    writer.Write(PseudoRandomBytes(10000, 3));
    writer.Commit();
    try {
        writer.Write("late");
        FAIL() << "wrote after Commit";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::StreamWrite);
    }
    EXPECT_EQ(ReadFile(path), PseudoRandomBytes(10000, 3));
}

#ifdef _WIN32
// Holds `path` open without letting others replace it, as a virus scanner
// or a reader of the old file does, for `holdFor`.
std::thread HoldOpen(const std::string& path, std::chrono::milliseconds holdFor)
{
    const HANDLE handle = CreateFileW(ov::WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    return std::thread([handle, holdFor] {
        std::this_thread::sleep_for(holdFor);
        CloseHandle(handle);
    });
}

TEST(SafeFile, AFileHeldOpenForAMomentIsReplacedOnceItIsFree)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    WriteFile(path, "old content\r\n");
    std::thread holder = HoldOpen(path, std::chrono::milliseconds(300));
    ov::SafeFileWriter writer(path);
    writer.Write("new content\r\n");
    EXPECT_NO_THROW(writer.Commit());
    holder.join();
    EXPECT_EQ(ReadFile(path), "new content\r\n");
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}

TEST(SafeFile, AFileHeldOpenLongerGivesTheSystemsReasonAndStays)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    WriteFile(path, "old content\r\n");
    std::thread holder = HoldOpen(path, std::chrono::seconds(8));
    ov::SafeFileWriter writer(path);
    writer.Write("new content\r\n");
    try {
        writer.Commit();
        ADD_FAILURE() << "replaced a file held open";
    } catch (const ov::PlatformError& e) {
        EXPECT_EQ(e.fault(), ov::PlatformFault::CannotCreateFile);
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + path + "\". ", 0), 0u) << e.what();
    }
    holder.join();
    EXPECT_EQ(ReadFile(path), "old content\r\n");
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}
#else
// A full disk, made by a file size limit in a child process prepared as the
// programs prepare theirs, met at every stage of writing: by the writer thread
// while the caller goes on (raised by a later Write or by Commit), by the last
// partial block at Commit, and inside a block, where the limit cuts a direct
// write short and the file system refuses it. Every case gives "Stream write
// error" once instead of ending the process, refuses later writes, and leaves
// the old file and nothing else.
TEST(SafeFile, AFullDiskAtAnyStageGivesStreamWriteErrorAndKeepsTheOldFile)
{
    constexpr std::size_t kMB = std::size_t(1) << 20;
    struct Case {
        const char* what;
        rlim_t limit;
        std::size_t bufferSize, piece, total;
        int directWritesBeforeRefusal;
    } cases[] = {
        {"with buffers of 1 KB", 8192, 1024, 1000, 100000, -1},
        {"inside the last partial block, found at Commit", 1000, 4 * kMB, 3000, 3000, -1},
        {"at a block's end, found by the writer thread", 8192, 4096, 1000, 100000, -1},
        {"inside a block: a direct write cut short", 8192 + 100, 8192, 1000, 100000, -1},
        {"after some buffers of 4 MB, nothing left for Commit", 9 * kMB, 4 * kMB, kMB, 20 * kMB, -1},
        {"at a block's end, nothing left for Commit", 8192, 4096, 1024, 64 * 1024, -1},
        {"after a direct write was refused", 3 * 8192 + 5, 8192, 5000, 200000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::string path = folder / "2021DM_nec.txt";
        WriteFile(path, "old content\r\n");
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ov::PrepareProcessForFileOutput();
            ov::SetSafeFileDirectWriteRefusal(c.directWritesBeforeRefusal);
            rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            const std::string piece(c.piece, 'x');
            int status = 1; // nothing raised
            try {
                ov::SafeFileWriter writer(path, c.bufferSize);
                try {
                    for (std::size_t at = 0; at < c.total; at += c.piece)
                        writer.Write(piece);
                    writer.Commit();
                } catch (const ov::PlatformError& e) {
                    status = e.fault() == ov::PlatformFault::StreamWrite && std::string(e.what()) == "Stream write error"
                                 ? 0
                                 : 2;
                }
                try {
                    writer.Write("x");
                    status = 3; // written after the failure
                } catch (const ov::PlatformError&) {
                }
            } catch (const ov::PlatformError&) {
                status = 4; // the temporary file could not be made
            }
            _exit(status);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: nothing raised, 2: another error, 3: written after the failure";
        const std::string after = ReadFile(path);
        EXPECT_TRUE(after == "old content\r\n") << "the file holds " << after.size() << " other bytes";
        EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
    }
}


mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process's umask while it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

// Makes the writers created while it lives do without unnamed temporary files.
class NamedTemporaryFiles {
public:
    NamedTemporaryFiles() { ov::SetSafeFileUnnamedTemporaryFiles(false); }
    ~NamedTemporaryFiles() { ov::SetSafeFileUnnamedTemporaryFiles(true); }
    NamedTemporaryFiles(const NamedTemporaryFiles&) = delete;
    NamedTemporaryFiles& operator=(const NamedTemporaryFiles&) = delete;
};

// The file a writer replaces keeps its permission bits; a new one gets what
// the umask leaves; the temporary file is its owner's alone meanwhile.
TEST(SafeFile, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    const Umask mask(027);
    struct Case {
        const char* what;
        int earlierMode; // -1: no file before
        int requested;
        mode_t expected;
    } cases[] = {
        {"a new file", -1, 0666, 0640},
        {"a new file asked for 0600", -1, 0600, 0600},
        {"a file readable by everybody", 0644, 0666, 0644},
        {"a file its owner alone may read", 0600, 0666, 0600},
        {"a file the group may write", 0664, 0666, 0664},
        {"an executable file", 0755, 0666, 0755},
    };
    for (const bool named : {false, true}) {
        std::optional<NamedTemporaryFiles> namedFiles;
        if (named)
            namedFiles.emplace();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(named ? "named temporary file, " : "") + c.what);
            TestFolder folder;
            const std::string path = folder / "2021DM_nec.txt";
            if (c.earlierMode >= 0) {
                WriteFile(path, "old\r\n");
                ::chmod(path.c_str(), static_cast<mode_t>(c.earlierMode));
            }
            ov::SafeFileWriter writer(path, 4096, c.requested);
            writer.Write("new\r\n");
            for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                if (entry.path().filename() != "2021DM_nec.txt") {
                    EXPECT_EQ(ModeOf(entry.path().string()), 0600u) << entry.path();
                }
            }
            writer.Commit();
            EXPECT_EQ(ReadFile(path), "new\r\n");
            EXPECT_EQ(ModeOf(path), c.expected);
            EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
        }
    }
}

// A file without write permission for the user is not replaced, even by root,
// whether it was read-only from the start or became so during the write.
TEST(SafeFile, AReadOnlyFileIsNotReplaced)
{
    for (const bool duringTheWrite : {false, true}) {
        SCOPED_TRACE(duringTheWrite ? "made read-only during the write" : "read-only from the start");
        TestFolder folder;
        const std::string path = folder / "2021DM_nec.txt";
        WriteFile(path, "old\r\n");
        if (!duringTheWrite)
            ::chmod(path.c_str(), 0444);
        try {
            ov::SafeFileWriter writer(path);
            writer.Write("new\r\n");
            ::chmod(path.c_str(), 0444);
            writer.Commit();
            ADD_FAILURE() << "replaced a read-only file";
        } catch (const ov::PlatformError& e) {
            EXPECT_EQ(e.fault(), ov::PlatformFault::CannotCreateFile);
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". Permission denied");
        }
        EXPECT_EQ(ReadFile(path), "old\r\n");
        EXPECT_EQ(ModeOf(path), 0444u);
        EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
    }
}

// Where the file system offers it, the bytes being written have no name that
// a killed process could leave behind.
TEST(SafeFile, WhileWritingNoTemporaryNameExistsWhereTheFileSystemOffersIt)
{
    const auto folders = FoldersOfEveryKind();
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder->path().string());
        const std::string path = *folder / "2021DM_nec.txt";
        WriteFile(path, "old\r\n");
        ov::SafeFileWriter writer(path, 8192);
        writer.Write(PseudoRandomBytes(100000, 5));
        EXPECT_EQ(FolderListing(folder->path()), "2021DM_nec.txt");
        writer.Commit();
        EXPECT_EQ(ReadFile(path), PseudoRandomBytes(100000, 5));
        EXPECT_EQ(FolderListing(folder->path()), "2021DM_nec.txt");
    }
}

// A process of this host that is gone leaves its temporary file to the next
// writer in the folder; a live process's and another host's are kept.
TEST(SafeFile, AWriterRemovesTheTemporaryFilesOfEndedProcessesOfThisHost)
{
    TestFolder folder;
    // A child that has ended and been reaped: its id names no process.
    const pid_t ended = fork();
    ASSERT_NE(ended, -1);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string host = ov::ThisHostName();
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    } cases[] = {
        {"an ended process of this host", ov::TemporaryFileName("2021DM_nec.txt", host, ended, 0), true},
        {"an ended process's other file", ov::TemporaryFileName("registry.ini", host, ended, 3), true},
        {"a running process of this host", ov::TemporaryFileName("2021DM_nec.txt", host, getppid(), 0), false},
        {"another host's", ov::TemporaryFileName("2021DM_nec.txt", host + "-other", ended, 0), false},
        {"a name of the user's like ours", ".ovdm~notes.tmp", false},
        {"a file of the user's", "2021DM_old.txt", false},
    };
    for (const Case& c : cases)
        WriteFile(folder / c.name, "stale SSN 123-45-6789\r\n");
    EXPECT_EQ(ov::RemoveStaleTemporaryFiles(folder.path().string() + "/"), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed);
    }
    // A writer does the same in its own folder.
    WriteFile(folder / cases[0].name, "stale\r\n");
    ov::SafeFileWriter writer(folder / "2021DM_nec.txt");
    EXPECT_FALSE(std::filesystem::exists(folder / cases[0].name));
}

// SIGINT and SIGTERM end a process writing a file as they would, and remove
// its temporary file first; the old file stays.
TEST(SafeFile, AnInterruptRemovesTheTemporaryFileAndEndsTheProcessByTheSignal)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (named ? ", named temporary file" : ""));
            TestFolder folder;
            const std::string path = folder / "2021DM_nec.txt";
            WriteFile(path, "old content\r\n");
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                ov::PrepareProcessForFileOutput();
                ov::SetSafeFileUnnamedTemporaryFiles(!named);
                ov::SafeFileWriter writer(path, 4096);
                writer.Write(PseudoRandomBytes(50000, 9));
                if (write(ready[1], "r", 1) != 1)
                    _exit(2);
                for (;;)
                    pause();
            }
            close(ready[1]);
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            close(ready[0]);
            EXPECT_EQ(FolderListing(folder.path()) == "2021DM_nec.txt", !named) << "a temporary name while writing";
            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_EQ(ReadFile(path), "old content\r\n");
            EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
        }
    }
}
#endif

} // namespace
