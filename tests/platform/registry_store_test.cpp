/*
 * Tests WriteIniString and ReadIniString, which keep named values in sections of an INI file;
 * kImportKeyPath gives the section header and kTextDirectoryValue the value name seen in the
 * expected texts. A write creates missing folders and the file, changes only its own value line or
 * adds it, and serializes writers through a sibling ".lock" file with a bounded wait. A failure
 * throws PlatformError carrying a PlatformFault and a registry-style message, and leaves an
 * existing file unchanged. Other tests cover writing through a symbolic link, the file's mode
 * under a strict umask, and how UserRegistryFile picks its path from XDG_CONFIG_HOME and HOME.
 */
#include "platform/platform_error.h"
#include "platform/registry_store.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

const std::string kKey(ov::kImportKeyPath);
const std::string kName(ov::kTextDirectoryValue);

// The first write must create both nested folders and a file holding just the one section. The
// listing shows the lock file stays beside the INI file afterwards.
TEST(RegistryStore, FirstWriteCreatesTheFolderAndTheSection)
{
    TestFolder folder;
    const std::string ini = folder / "config/ORVANE/registry.ini";
    ov::WriteIniString(ini, kKey, kName, "/the/extract/folder/");
    EXPECT_EQ(ReadFile(ini), "[Import\\OV2021]\nTextDirectory=/the/extract/folder/\n");
    EXPECT_EQ(ov::ReadIniString(ini, kKey, kName), "/the/extract/folder/");
    EXPECT_EQ(FolderListing(folder / "config/ORVANE"), "registry.ini registry.ini.lock");
}

// The cases show the rules. A replaced value keeps its place, the comment, the blank lines and
// every other line. An added value goes at the end of its section, before the blank line. A file
// with no final newline gets one, plus a blank line, before a new section. Names match regardless
// of case and surrounding spaces, and the matched line is rewritten as "TextDirectory=/new/\n"
// while the header keeps its "\r\n".
TEST(RegistryStore, WritingKeepsEveryOtherSectionAndValue)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"value replaced in place",
         "; settings\n[Other]\nA=1\n\n[Import\\OV2021]\nBefore=x\nTextDirectory=/old/\nAfter=y\n\n[Last]\nB=2\n",
         "; settings\n[Other]\nA=1\n\n[Import\\OV2021]\nBefore=x\nTextDirectory=/new/\nAfter=y\n\n[Last]\nB=2\n"},
        {"value added to its section",
         "[Import\\OV2021]\nBefore=x\n\n[Last]\nB=2\n",
         "[Import\\OV2021]\nBefore=x\nTextDirectory=/new/\n\n[Last]\nB=2\n"},
        {"section added at the end",
         "[Other]\nA=1",
         "[Other]\nA=1\n\n[Import\\OV2021]\nTextDirectory=/new/\n"},
        {"names compared without letter case",
         "[import\\ov2021]\r\n textdirectory = /old/\r\n",
         "[import\\ov2021]\r\nTextDirectory=/new/\n"},
        {"a value of the same name in another section is left alone",
         "[Other]\nTextDirectory=/keep/\n",
         "[Other]\nTextDirectory=/keep/\n\n[Import\\OV2021]\nTextDirectory=/new/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const std::string ini = folder / "registry.ini";
        WriteFile(ini, c.before);
        ov::WriteIniString(ini, kKey, kName, "/new/");
        EXPECT_EQ(ReadFile(ini), c.after);
        EXPECT_EQ(ov::ReadIniString(ini, kKey, kName), "/new/");
    }
}

// Six threads each write 15 distinct names into one section, 90 in all. Every one must read back
// afterwards, so no writer's read-modify-write may overwrite another's change. The listing also
// shows no leftover files besides the INI file and its lock.
TEST(RegistryStore, ConcurrentWritersLoseNothing)
{
    TestFolder folder;
    const std::string ini = folder / "ORVANE/registry.ini";
    constexpr int kWriters = 6, kWrites = 15;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWrites; ++i)
                ov::WriteIniString(ini, kKey, "V" + std::to_string(w) + "_" + std::to_string(i), std::to_string(i));
        });
    for (std::thread& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(ov::ReadIniString(ini, kKey, "V" + std::to_string(w) + "_" + std::to_string(i)),
                      std::to_string(i));
    EXPECT_EQ(FolderListing(folder / "ORVANE"), "registry.ini registry.ini.lock");
}

// A file where the folder should be, or a folder where the file should be, gives CreateKey. A
// value holding a line break gives SetData.
TEST(RegistryStore, FailuresGiveTheRegistrysMessagesAndChangeNothing)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*prepare)(const TestFolder&);
        std::string value;
        ov::PlatformFault fault;
        const char* message;
    };
    const Case cases[] = {
        {"the ORVANE folder is a file",
         [](const TestFolder& f) { WriteFile(f / "ORVANE", "x"); }, "/x/", ov::PlatformFault::CreateKey,
         "Failed to create key Import\\OV2021"},
        {"the INI file is a folder",
         [](const TestFolder& f) { std::filesystem::create_directories(f / "ORVANE/registry.ini"); }, "/x/",
         ov::PlatformFault::CreateKey, "Failed to create key Import\\OV2021"},
        {"a value with a line break",
         [](const TestFolder& f) {
             std::filesystem::create_directories(f / "ORVANE");
             WriteFile(f / "ORVANE/registry.ini", "[Import\\OV2021]\nTextDirectory=/old/\n");
         },
         "/a\nb/", ov::PlatformFault::SetData, "Failed to set data for 'TextDirectory'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        c.prepare(folder);
        const std::string ini = folder / "ORVANE/registry.ini";
        // Only the case with a line break starts with a regular file, so only there is the content
        // compared after the failure.
        const bool hadFile = std::filesystem::is_regular_file(ini);
        const std::string before = hadFile ? ReadFile(ini) : "";
        try {
            ov::WriteIniString(ini, kKey, kName, c.value);
            ADD_FAILURE() << "the write succeeded";
        } catch (const ov::PlatformError& e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_STREQ(e.what(), c.message);
        }
        if (hadFile) {
            EXPECT_EQ(ReadFile(ini), before);
        }
    }
}

// After the write the link must still be a link, the target must hold the new text, and the target
// must keep mode 0640. Replacing the link path with a new file would break all three.
TEST(RegistryStore, ALinkedFileIsWrittenThroughTheLinkWithItsPermissions)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "ORVANE");
    std::filesystem::create_directories(folder / "dotfiles");
    const std::string target = folder / "dotfiles/registry.ini";
    WriteFile(target, "[Other]\nA=1\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, folder / "ORVANE/registry.ini");

    ov::WriteIniString(folder / "ORVANE/registry.ini", kKey, kName, "/new/");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "ORVANE/registry.ini"));
    EXPECT_EQ(ReadFile(target), "[Other]\nA=1\n\n[Import\\OV2021]\nTextDirectory=/new/\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another program holding the lock for good makes the writer give up after
// the wait, with the registry's message and a detail naming the lock file;
// once the lock is free the same write succeeds.
TEST(RegistryStore, ALockHeldByAnotherProgramFailsAfterTheWait)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "ORVANE");
    const std::string ini = folder / "ORVANE/registry.ini";
    WriteFile(ini, "[Other]\nA=1\n");
    // The lock file is the INI path with ".lock" added, the same name the error detail must give.
    const std::string lockFile = ini + ".lock";
    // Another open file description conflicts as another process's would.
    const int holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The write must fail both with a zero wait and after a 100 ms wait, each time with the same
    // fault, message and detail.
    for (const int waitMs : {0, 100}) {
        SCOPED_TRACE("wait " + std::to_string(waitMs) + " ms");
        try {
            ov::WriteIniString(ini, kKey, kName, "/new/", std::chrono::milliseconds(waitMs));
            ADD_FAILURE() << "wrote without the lock";
        } catch (const ov::PlatformError& e) {
            EXPECT_EQ(e.fault(), ov::PlatformFault::CreateKey);
            EXPECT_STREQ(e.what(), "Failed to create key Import\\OV2021");
            EXPECT_EQ(e.detail(), "another program holds the lock file \"" + lockFile + "\"");
        }
        // Each failed attempt must leave the INI file exactly as it was.
        EXPECT_EQ(ReadFile(ini), "[Other]\nA=1\n");
    }
    ::close(holder);
    // Closing the holder's descriptor releases its flock, so even a zero wait now succeeds.
    ov::WriteIniString(ini, kKey, kName, "/new/", std::chrono::milliseconds(0));
    EXPECT_EQ(ov::ReadIniString(ini, kKey, kName), "/new/");
}

// The registry file keeps the mode its user gave it, whatever the umask; a
// new one is its owner's alone.
TEST(RegistryStore, TheFileKeepsItsMode)
{
    // umask 077 would strip group and other bits from any newly created file. The cases show that
    // existing modes 0644 and 0660 survive the write, while a new file gets 0600. The old mask is
    // put back after the loop.
    const mode_t savedMask = ::umask(077);
    struct Case {
        const char* what;
        int mode; // -1: no file yet
        mode_t expected;
    } cases[] = {{"a new file", -1, 0600}, {"a file others may read", 0644, 0644}, {"a group's file", 0660, 0660}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::string ini = folder / "registry.ini";
        if (c.mode >= 0) {
            WriteFile(ini, "[Other]\nA=1\n");
            ::chmod(ini.c_str(), static_cast<mode_t>(c.mode));
        }
        ov::WriteIniString(ini, kKey, kName, "/new/");
        struct stat st {};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
    ::umask(savedMask);
}

// XDG_CONFIG_HOME is used only when it is an absolute path. If it is unset, empty or relative, the
// file goes under HOME/.config, with the application folder and registry.ini added in both cases.
TEST(RegistryStore, TheUsersFileFollowsXdgConfigHomeThenHome)
{
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied into strings before the loop, because setenv and unsetenv may
    // invalidate the pointers getenv returned.
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    struct Case {
        const char* xdg; // nullptr: unset
        const char* home;
        const char* file;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/ORVANE/registry.ini"},
        {nullptr, "/home/u", "/home/u/.config/ORVANE/registry.ini"},
        {"", "/home/u", "/home/u/.config/ORVANE/registry.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/ORVANE/registry.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)"));
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(ov::UserRegistryFile(), c.file);
    }
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
}

} // namespace
