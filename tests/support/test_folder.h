// A fresh temporary folder per test, removed afterwards, and the listing of a
// folder.
#pragma once

#include "support/test_files.h"

#include <filesystem>
#include <set>
#include <string>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <process.h>
#include <windows.h>
#else
#include <stdlib.h>
#endif

class TestFolder {
public:
    TestFolder() : TestFolder(std::filesystem::temp_directory_path()) {}
    // A fresh folder inside `base` (a file system of another kind).
    explicit TestFolder(const std::filesystem::path& base)
    {
#ifdef _WIN32
        // No mkdtemp: the process id and a counter make the name unique, and
        // create_directory refuses a name that is taken.
        static int counter = 0;
        do
            path_ = base / ("ovdm-test-" + std::to_string(_getpid()) + "-" + std::to_string(++counter));
        while (!std::filesystem::create_directory(path_));
#else
        std::string pattern = (base / "ovdm-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
#endif
    }
    ~TestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // Names are UTF-8 on every system; a path's plain strings are in the
    // ANSI code page on Windows.
    std::string operator/(const std::string& name) const
    {
        const std::u8string joined = (path_ / std::u8string(name.begin(), name.end())).u8string();
        return std::string(joined.begin(), joined.end());
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The names in a folder, sorted, joined by blanks.
inline std::string FolderListing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    std::string listing;
    for (const std::string& name : names)
        listing += (listing.empty() ? "" : " ") + name;
    return listing;
}

// The separator that ends a folder part on this system, as the import
// file's folder is recorded.
inline std::string FolderSeparator()
{
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
}

// The system's reason when a folder holds the name of a file to be replaced.
inline std::string FolderInThePlaceReason()
{
#ifdef _WIN32
    return ov::SystemErrorText(ERROR_ACCESS_DENIED);
#else
    return "Is a directory";
#endif
}
