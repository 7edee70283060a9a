// The operating system calls that differ between Windows and POSIX systems,
// kept behind one set of functions. Paths and texts are byte strings: on
// Windows they are UTF-8 and are converted to and from UTF-16 here, at the
// edge, so that names outside the ANSI code page reach the system intact.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// Opens `path` for reading bytes, unbuffered by nothing of ours. Returns null
// and leaves the reason in errno when it cannot be opened.
std::FILE* OpenFileForReading(const std::string& path);

// The size and change times of an open file, 64 bits wide everywhere (a
// file of several gigabytes keeps its size). Where the system offers no
// nanoseconds they stay 0.
struct FileStamp {
    long long size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};
// Takes the stamp of `file`. Returns false and leaves the reason in errno
// when the system cannot tell.
bool StampOfOpenFile(std::FILE* file, FileStamp& stamp);

enum class PathKind { Missing, Folder, Other };
// What `path` names; Missing also when it cannot be examined.
PathKind KindOfPath(const std::string& path);

// The program's arguments as UTF-8 (argv[0] included). On Windows they are
// taken from the UTF-16 command line, since `argv` holds them only in the
// ANSI code page; elsewhere `argv` is returned as it is.
std::vector<std::string> ProgramArguments(int argc, const char* const argv[]);

// Lets a console show the UTF-8 bytes the programs write, until the program
// ends (Windows); does nothing elsewhere.
void PrepareConsoleForUtf8();

#ifdef _WIN32
// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The system's wording for an error code of GetLastError, without the
// trailing full stop and line break.
std::string SystemErrorText(unsigned long code);
#endif

} // namespace ov
