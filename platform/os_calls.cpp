/*
 * Wraps the system calls whose form differs between Windows and POSIX systems behind one set of
 * functions. On Windows each UTF-8 string is turned into UTF-16 with WideFromUtf8 just before the
 * wide-character call, and results come back through Utf8FromWide. Calls that can fail return a
 * SystemResult. Its failure is built by LastSystemFailure from errno, with a fallback code chosen
 * per call, which is why each such function clears errno first. Every FILE* handed back belongs to
 * the caller.
 */
#include "platform/os_calls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#include <sys/stat.h>
#include <io.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ov {

std::filesystem::path PathOfText(std::string_view text)
{
    // Copying the bytes into a u8string makes path read them as UTF-8 rather than in the native
    // narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TextOfPath(const std::filesystem::path& path)
{
    // u8string yields UTF-8 bytes, which are copied one for one into the plain string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> ReadablePathOf(std::FILE* file)
{
#ifdef __linux__
    // The entry is a link to the open descriptor. Any failure of access, whatever its reason,
    // gives nullopt.
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
    if (::access(path.c_str(), R_OK) == 0)
        return path;
#else
    (void)file;
#endif
    return std::nullopt;
}

SystemFailure LastSystemFailure(int fallback)
{
    // A call can fail without setting errno. Example: OpenForReading clears errno, and if fopen
    // then fails silently the result is ENOENT with its strerror text.
    const int code = errno != 0 ? errno : fallback;
    return SystemFailure{code, std::strerror(code)};
}

#ifdef _WIN32

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    // Two passes: the first, with no buffer, returns the UTF-16 unit count, and the second fills a
    // string of exactly that size. Passing the length explicitly means no terminating NUL is
    // counted or written.
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The same two-pass measuring and filling as WideFromUtf8, in the other direction.
    const int size = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its pointer
    // through the buffer argument, hence the cast of &text.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // When the system has no wording for the code, the text becomes "Error " and the number, e.g.
    // "Error 123".
    std::string reason = text ? Utf8FromWide(text) : "Error " + std::to_string(code);
    LocalFree(text);
    // The loop strips every trailing CR, LF and full stop, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

SystemResult<std::FILE*> OpenForReading(const std::string& path)
{
    errno = 0;
    // The wide-name open lets a name outside the ANSI code page reach the file system unchanged.
    std::FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"rb");
    if (!file)
        return LastSystemFailure(ENOENT);
    return file;
}

SystemResult<FileStamp> StampOf(std::FILE* file)
{
    // MinGW's plain stat keeps the size in 32 bits.
    struct _stat64 st {};
    errno = 0;
    if (_fstat64(_fileno(file), &st) != 0)
        return LastSystemFailure(EIO);
    FileStamp stamp;
    stamp.size = st.st_size;
    // mtimeNsec and ctimeNsec keep their 0 defaults here, so two Windows stamps compare on size
    // and whole seconds only.
    stamp.mtimeSec = st.st_mtime;
    stamp.ctimeSec = st.st_ctime;
    return stamp;
}

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

SystemResult<std::FILE*> OpenSpoolFile()
{
    errno = 0;
    std::FILE* file = std::tmpfile();
    if (!file)
        return LastSystemFailure(EIO);
    return file;
}

bool IsFifo(const std::string&)
{
    // No file is ever treated as a FIFO here, and OpenFifoForReading below opens the path plainly
    // and ignores the wait.
    return false;
}

SystemResult<std::FILE*> OpenFifoForReading(const std::string& path, std::chrono::milliseconds)
{
    return OpenForReading(path);
}

PathKind KindOfPath(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::Other;
}

std::vector<std::string> ProgramArguments(int argc, const char* const argv[])
{
    int count = 0;
    // argc and argv are used only when parsing the wide command line fails.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(Utf8FromWide(wide[i]));
    // The array comes from CommandLineToArgvW and is freed only after every argument has been
    // copied.
    LocalFree(wide);
    return args;
}

namespace {

// The code page found at start, restored at exit. It is 0 when the process has no console.
UINT consoleOutputCodePage = 0;

void RestoreConsoleOutputCodePage()
{
    SetConsoleOutputCP(consoleOutputCodePage);
}

} // namespace

void PrepareConsoleForUtf8()
{
    // The code page belongs to the console, which outlives the program: the
    // user's own is given back at the end.
    consoleOutputCodePage = GetConsoleOutputCP();
    // The exit handler is registered only when this call actually switched the page, so the
    // restore only undoes a change made here.
    if (consoleOutputCodePage != 0 && consoleOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreConsoleOutputCodePage);
}

#else

SystemResult<std::FILE*> OpenForReading(const std::string& path)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return LastSystemFailure(ENOENT);
    return file;
}

SystemResult<FileStamp> StampOf(std::FILE* file)
{
    struct stat st {};
    errno = 0;
    if (::fstat(fileno(file), &st) != 0)
        return LastSystemFailure(EIO);
    FileStamp stamp;
    stamp.size = st.st_size;
    // Nanosecond parts let two changes within the same second give different stamps.
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    stamp.ctimeSec = st.st_ctim.tv_sec;
    stamp.ctimeNsec = st.st_ctim.tv_nsec;
    return stamp;
}

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(fileno(stream)) != 0;
}

SystemResult<std::FILE*> OpenSpoolFile()
{
    errno = 0;
#if defined(__linux__) && defined(O_TMPFILE)
    const char* folder = std::getenv("TMPDIR");
    // When TMPDIR is unset or empty, /tmp is used. If this open fails for any reason, the code
    // falls through to tmpfile.
    const int fd = ::open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (std::FILE* file = ::fdopen(fd, "w+b"))
            return file;
        // The failure is captured before close, which could overwrite errno.
        const SystemFailure failure = LastSystemFailure(EIO);
        ::close(fd);
        return failure;
    }
#endif
    // tmpfile removes the name it makes before it returns.
    std::FILE* file = std::tmpfile();
    if (!file)
        return LastSystemFailure(EIO);
    return file;
}

bool IsFifo(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a FIFO also counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

SystemResult<std::FILE*> OpenFifoForReading(const std::string& path, std::chrono::milliseconds wait)
{
    errno = 0;
    // A reader that opens without O_NONBLOCK waits in open() for a writer, without end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LastSystemFailure(ENOENT);
    // Linux reports neither data nor a hang-up until a writer has opened the FIFO.
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    // A signal restarts the poll with the full wait.
    do
        ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        // A zero return means the wait ran out; a negative one is a poll error described by errno.
        const SystemFailure failure = ready == 0 ? SystemFailure{ETIMEDOUT, std::strerror(ETIMEDOUT)}
                                                 : LastSystemFailure(EIO);
        ::close(fd);
        return failure;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK makes later reads block. On success fdopen takes ownership of fd.
    std::FILE* file = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "rb");
    if (!file) {
        const SystemFailure failure = LastSystemFailure(EIO);
        ::close(fd);
        return failure;
    }
    return file;
}

PathKind KindOfPath(const std::string& path)
{
    struct stat st {};
    // Any stat failure, including a permission error, reports Missing.
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

std::vector<std::string> ProgramArguments(int argc, const char* const argv[])
{
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsoleForUtf8() {}

#endif

int LocalYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    // tm_year counts years since 1900.
    return parts.tm_year + 1900;
}

} // namespace ov
