// The operating system seam: names outside ASCII, sizes beyond 32 bits, and
// what a path names.
#include "platform/os_calls.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

// A pass shows OpenForReading turns a plain UTF-8 byte string into the same file name that
// std::filesystem made from the u8 path, and the file it opens holds exactly the five bytes
// "bytes".
TEST(OsCalls, AFileWithANonAsciiNameOpensByItsUtf8Name)
{
    TestFolder folder;
    const std::string name = "M\xC3\xBCller \xE6\x97\xA5.txt";
    std::filesystem::create_directory(folder.path() / std::filesystem::path(u8"Daten \u00FC"));
    // These byte strings must match the u8 names given to std::filesystem byte for byte; if they
    // differ, the open fails for a missing file and the name conversion is never tested.
    const std::string path = folder / ("Daten \xC3\xBC/" + name);
    // std::filesystem names files by their UTF-16 names on Windows.
    WriteFile(folder / "ascii.txt", "bytes");
    std::filesystem::copy_file(folder.path() / "ascii.txt", folder.path() / std::filesystem::path(u8"Daten \u00FC") /
                                                                 std::filesystem::path(u8"M\u00FCller \u65E5.txt"));
    const ov::SystemResult<std::FILE*> opened = ov::OpenForReading(path);
    ASSERT_TRUE(opened.Ok()) << path << ": " << opened.Failure().reason;
    std::FILE* file = opened.Value();
    // The buffer is zero-filled and larger than the five bytes read, so the std::string built from
    // it below ends at a zero byte.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 5u);
    EXPECT_EQ(std::string(buffer), "bytes");
    std::fclose(file);
    EXPECT_EQ(ov::KindOfPath(folder / "Daten \xC3\xBC"), ov::PathKind::Folder);
    // KindOfPath reports the regular file as PathKind::Other, apart from PathKind::Folder for the
    // folder that holds it.
    EXPECT_EQ(ov::KindOfPath(path), ov::PathKind::Other);
}

TEST(OsCalls, AFileThatCannotBeOpenedGivesTheSystemsReason)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    struct Case {
        const char* what;
        std::string path;
        int code;
    } cases[] = {
        {"a missing file", folder / "missing.txt", ENOENT},
        {"a file in a missing folder", folder / "missing/x.txt", ENOENT},
    };
    // Each case expects the error number in Failure().code and, as the reason, exactly the C
    // library's strerror text for that number. KindOfPath must report Missing for a missing file
    // and for a file whose parent folder is missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ov::SystemResult<std::FILE*> opened = ov::OpenForReading(c.path);
        ASSERT_FALSE(opened.Ok());
        EXPECT_EQ(opened.Failure().code, c.code);
        EXPECT_EQ(opened.Failure().reason, std::strerror(c.code));
        EXPECT_EQ(ov::KindOfPath(c.path), ov::PathKind::Missing);
    }
}

TEST(OsCalls, TheStampKeepsASizeBeyondThirtyTwoBits)
{
    TestFolder folder;
    const std::string path = folder / "large.txt";
    WriteFile(path, "x");
    // 5 << 30 is 5368709120, and adding 7 gives 5368709127. That is above 2^32 (4294967296), so a
    // size cut to 32 bits would read 1073741831 instead.
    const std::uintmax_t size = (std::uintmax_t(5) << 30) + 7; // sparse where the file system allows
    std::filesystem::resize_file(path, size);
    const ov::SystemResult<std::FILE*> opened = ov::OpenForReading(path);
    ASSERT_TRUE(opened.Ok()) << opened.Failure().reason;
    std::FILE* file = opened.Value();
    const ov::SystemResult<ov::FileStamp> stamp = ov::StampOf(file);
    // The stream is closed before the stamp is checked, so a failing ASSERT below cannot leave it
    // open.
    std::fclose(file);
    ASSERT_TRUE(stamp.Ok()) << stamp.Failure().reason;
    // The expected size is cast to long long for the comparison, so the stamp must carry all of
    // the 64-bit value.
    EXPECT_EQ(stamp.Value().size, static_cast<long long>(size));
}

} // namespace
