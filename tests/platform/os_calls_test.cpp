// The operating system seam: names outside ASCII, sizes beyond 32 bits, and
// what a path names.
#include "platform/os_calls.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace {

TEST(OsCalls, AFileWithANonAsciiNameOpensByItsUtf8Name)
{
    TestFolder folder;
    const std::string name = "M\xC3\xBCller \xE6\x97\xA5.txt";
    std::filesystem::create_directory(folder.path() / std::filesystem::path(u8"Daten \u00FC"));
    const std::string path = folder / ("Daten \xC3\xBC/" + name);
    // std::filesystem names files by their UTF-16 names on Windows.
    WriteFile(folder / "ascii.txt", "bytes");
    std::filesystem::copy_file(folder.path() / "ascii.txt", folder.path() / std::filesystem::path(u8"Daten \u00FC") /
                                                                 std::filesystem::path(u8"M\u00FCller \u65E5.txt"));
    std::FILE* file = ov::OpenFileForReading(path);
    ASSERT_NE(file, nullptr) << path;
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 5u);
    EXPECT_EQ(std::string(buffer), "bytes");
    std::fclose(file);
    EXPECT_EQ(ov::KindOfPath(folder / "Daten \xC3\xBC"), ov::PathKind::Folder);
    EXPECT_EQ(ov::KindOfPath(path), ov::PathKind::Other);
}

TEST(OsCalls, AMissingFileGivesNullAndItsReason)
{
    TestFolder folder;
    errno = 0;
    EXPECT_EQ(ov::OpenFileForReading(folder / "missing.txt"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ov::KindOfPath(folder / "missing.txt"), ov::PathKind::Missing);
}

TEST(OsCalls, TheStampKeepsASizeBeyondThirtyTwoBits)
{
    TestFolder folder;
    const std::string path = folder / "large.txt";
    WriteFile(path, "x");
    const std::uintmax_t size = (std::uintmax_t(5) << 30) + 7; // sparse where the file system allows
    std::filesystem::resize_file(path, size);
    std::FILE* file = ov::OpenFileForReading(path);
    ASSERT_NE(file, nullptr);
    ov::FileStamp stamp;
    EXPECT_TRUE(ov::StampOfOpenFile(file, stamp));
    std::fclose(file);
    EXPECT_EQ(stamp.size, static_cast<long long>(size));
}

} // namespace
