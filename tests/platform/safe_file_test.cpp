#include "platform/platform_error.h"
#include "platform/process_settings.h"
#include "platform/safe_file.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <chrono>
#include <thread>
#include <windows.h>
#else
#include <sys/resource.h>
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
// programs prepare theirs: the write fails with "Stream write error" instead
// of ending the process, and the old file and the folder stay as they were.
TEST(SafeFile, AFullDiskGivesStreamWriteErrorAndKeepsTheOldFile)
{
    TestFolder folder;
    const std::string path = folder / "2021DM_nec.txt";
    WriteFile(path, "old content\r\n");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ov::PrepareProcessForFileOutput();
        rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ov::SafeFileWriter writer(path, 1024);
            for (int i = 0; i < 100; ++i)
                writer.Write(std::string(1000, 'x'));
            writer.Commit();
        } catch (const ov::PlatformError& e) {
            _exit(e.fault() == ov::PlatformFault::StreamWrite && std::string(e.what()) == "Stream write error" ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), "old content\r\n");
    EXPECT_EQ(FolderListing(folder.path()), "2021DM_nec.txt");
}

#endif

} // namespace
