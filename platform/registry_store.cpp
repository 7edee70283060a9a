/*
 * Stores named per-user string values under a key path. On Windows they go to the registry below a
 * fixed root key of HKEY_CURRENT_USER. Elsewhere they go to an INI file in the user's
 * configuration folder, with the key path as the section and the name as the entry. A POSIX write
 * takes a lock file with bounded polling, reads the whole file, edits the text with SetIniValue
 * and writes it back through SafeFileWriter, all while the lock is held. Failed writes throw
 * PlatformError with CreateKey or SetData; failed reads return nullopt.
 */
#include "platform/registry_store.h"

#include "platform/platform_error.h"

#ifdef _WIN32

#include "platform/os_calls.h"

#include <windows.h>

namespace ov {

namespace {

// Closes a key also when the operation that holds it fails.
struct KeyHolder {
    HKEY key = nullptr;
    // Closing in the destructor releases the key on both the normal and the throwing paths.
    ~KeyHolder()
    {
        if (key)
            RegCloseKey(key);
    }
};

constexpr std::string_view kRootKey = "ORVANE";

} // namespace

void WriteRegistryStringBelow(std::string_view rootKey, std::string_view keyPath, std::string_view name,
                              std::string_view value)
{
    const std::wstring root = WideFromUtf8(rootKey), path = WideFromUtf8(keyPath), valueName = WideFromUtf8(name),
                       data = WideFromUtf8(value);
    KeyHolder rootHolder, key;
    // Creates or opens the root key, then keyPath below it. A failure of either reports CreateKey,
    // and both holders close what was opened.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &rootHolder.key,
                        nullptr) != ERROR_SUCCESS
        || RegCreateKeyExW(rootHolder.key, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.key,
                           nullptr) != ERROR_SUCCESS)
        throw PlatformError(PlatformFault::CreateKey, FailedToCreateKeyMessage(keyPath));
    // REG_SZ takes its size in bytes including the terminating NUL: "abc" gives (3 + 1) * 2 = 8.
    if (RegSetValueExW(key.key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw PlatformError(PlatformFault::SetData, FailedToSetDataMessage(name));
}

std::optional<std::string> ReadRegistryStringBelow(std::string_view rootKey, std::string_view keyPath,
                                                   std::string_view name)
{
    // The backslash is the registry's path separator.
    const std::wstring path = WideFromUtf8(std::string(rootKey) + "\\" + std::string(keyPath));
    const std::wstring valueName = WideFromUtf8(name);
    DWORD size = 0;
    // The first call, with no buffer, asks only for the size in bytes. A missing key or value, or
    // one of another type, gives nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // One unit of spare room beyond the reported size: 8 bytes give 5 wide characters.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, data.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call sets size to the bytes written, including the NUL, which is then stripped.
    data.resize(size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0')
        data.pop_back();
    return Utf8FromWide(data);
}

void WriteUserRegistryString(std::string_view keyPath, std::string_view name, std::string_view value,
                             std::chrono::milliseconds)
{
    // The lock wait is not used on Windows.
    WriteRegistryStringBelow(kRootKey, keyPath, name, value);
}

std::optional<std::string> ReadUserRegistryString(std::string_view keyPath, std::string_view name)
{
    return ReadRegistryStringBelow(kRootKey, keyPath, name);
}

} // namespace ov

#else

#include "checks/ascii.h"
#include "platform/safe_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ov {

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A trailing CR is stripped too, so files with CRLF line ends parse the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> SplitIniLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        // A final line without LF is kept, and a trailing LF adds no empty line: "a\nb\n" gives
        // {"a","b"}, while "a\n\nb" gives {"a","","b"}.
        const std::size_t lf = text.find('\n');
        lines.emplace_back(text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    return lines;
}

// The section name of a "[...]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const std::string_view t = TrimBlanks(line);
    // "[]" counts as a header with an empty name.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return t.substr(1, t.size() - 2);
    return std::nullopt;
}

// The value of a "name=value" line whose name matches, letter case ignored.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view name)
{
    const std::string_view t = TrimBlanks(line);
    // The split is at the first "=". The value is not trimmed at its start, so "a = b" gives " b".
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || !EqualsIgnoringCase(TrimBlanks(t.substr(0, eq)), name))
        return std::nullopt;
    return t.substr(eq + 1);
}

// The INI text with `name` set in section `section`; every other line kept.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view name,
                        std::string_view value)
{
    std::vector<std::string> lines = SplitIniLines(text);
    const std::string entry = std::string(name) + "=" + std::string(value);
    // Before: the section is not yet found. Inside: within it. After: past its end, which stops
    // the scan. Only the first section with a matching name is ever edited.
    enum { Before, Inside, After } state = Before;
    std::size_t lastInSection = 0;
    bool done = false;
    for (std::size_t i = 0; i < lines.size() && !done && state != After; ++i) {
        if (const auto header = SectionName(lines[i])) {
            if (state == Inside)
                state = After;
            else if (EqualsIgnoringCase(*header, section)) {
                state = Inside;
                // Starting at the header puts a new entry right after it when the section is
                // empty.
                lastInSection = i;
            }
            continue;
        }
        if (state != Inside)
            continue;
        // Blank lines do not move the insertion point, so a new entry lands after the section's
        // last non-blank line, ahead of any blank lines before the next header.
        if (!TrimBlanks(lines[i]).empty())
            lastInSection = i;
        if (ValueOf(lines[i], name)) {
            // Only the first matching line is replaced, and the name is written in the caller's
            // letter case.
            lines[i] = entry;
            done = true;
        }
    }
    // Example: in {"[A]","x=1","","[B]"}, setting y in A gives lastInSection 1, so "y=2" is
    // inserted at index 2, before the blank line.
    if (!done && state != Before) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastInSection + 1), entry);
    } else if (!done) {
        // With no such section, a blank separator line is added unless the text is empty or
        // already ends blank; then the header and the entry follow.
        if (!lines.empty() && !TrimBlanks(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
    std::string out;
    // Every line gets an LF, so the output always ends with one. Lines keep any CR they had.
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

std::optional<std::string> GetIniValue(std::string_view text, std::string_view section, std::string_view name)
{
    bool inside = false;
    for (const std::string& line : SplitIniLines(text)) {
        if (const auto header = SectionName(line)) {
            // Reading stops at the header after the first matching section, the same section
            // SetIniValue edits.
            if (inside)
                return std::nullopt;
            inside = EqualsIgnoringCase(*header, section);
            continue;
        }
        if (inside)
            if (const auto v = ValueOf(line, name))
                return std::string(*v);
    }
    return std::nullopt;
}

// Creates `folder` and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder)
{
    // Each prefix ending before a "/", and then the whole path, is created in turn: "/a/b" tries
    // "/a", then "/a/b". Starting at 1 skips an empty prefix for an absolute path. EEXIST is
    // accepted; the final stat then decides.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i != folder.size() && folder[i] != '/')
            continue;
        const std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        errno = ENOTDIR;
    return S_ISDIR(st.st_mode);
}

// The whole file; an absent file reads as empty. False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, bool& exists)
{
    text.clear();
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as success, with exists left false.
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Holds an exclusive lock on a lock file for as long as it lives. Another
// program may hold the lock for good (a hung run, an editor): the lock is
// asked for without blocking, every kLockPoll, until `wait` has passed.
class FileLock {
public:
    static constexpr std::chrono::milliseconds kLockPoll{25};

    FileLock(const std::string& path, std::chrono::milliseconds wait)
    {
        // O_CREAT makes the lock file exist. The lock itself is flock on it, and it is released
        // when fd_ is closed.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            failure_ = "cannot open the lock file \"" + path + "\": " + std::strerror(errno);
            return;
        }
        // Counted polls rather than a clock: the wait is as long as the sleeps.
        const long long polls = wait.count() / kLockPoll.count();
        for (long long poll = 0;; ++poll) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            const int error = errno;
            // EINTR retries without counting a poll.
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || poll >= polls) {
                // A lock still busy after the last poll gives LockHeldDetail; any other error
                // gives its strerror text. The descriptor is closed and set to -1 so that Held()
                // reports false.
                failure_ = error == EWOULDBLOCK ? LockHeldDetail(path)
                                                : "cannot lock \"" + path + "\": " + std::strerror(error);
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    [[nodiscard]] bool Held() const { return fd_ >= 0; }
    // Why the lock is not held.
    [[nodiscard]] const std::string& Failure() const { return failure_; }

private:
    int fd_ = -1;
    std::string failure_;
};

bool HoldsLineBreakOrNul(std::string_view s)
{
    // The explicit length of 3 keeps the NUL inside the set, since a plain literal would end
    // before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string UserRegistryFile()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME is used only when it is absolute. Otherwise the code falls back to HOME,
    // then the password entry's home folder, and gives an empty result when none is known.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home)
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/ORVANE/registry.ini";
}

void WriteIniString(const std::string& iniFile, std::string_view keyPath, std::string_view name,
                    std::string_view value, std::chrono::milliseconds lockWait)
{
    // The file and the system's reason, taken from errno where the call failed.
    const auto why = [](const std::string& file) { return "\"" + file + "\": " + std::strerror(errno ? errno : EIO); };
    const auto createKeyFailed = [&](const std::string& detail) {
        return PlatformError(PlatformFault::CreateKey, FailedToCreateKeyMessage(keyPath), detail);
    };
    const auto setDataFailed = [&](const std::string& detail) {
        return PlatformError(PlatformFault::SetData, FailedToSetDataMessage(name), detail);
    };
    const std::size_t slash = iniFile.rfind('/');
    // errno is cleared so that why() reports EIO when MakeFolders fails without setting it. slash
    // > 0 avoids creating "/", and a bare file name creates no folders.
    errno = 0;
    if (iniFile.empty() || (slash != std::string::npos && slash > 0 && !MakeFolders(iniFile.substr(0, slash))))
        throw createKeyFailed(why(iniFile.substr(0, slash)));
    // The lock covers reading, editing and replacing the file, so two writers cannot each rewrite
    // the text the other read and lose a value.
    const FileLock lock(iniFile + ".lock", lockWait);
    if (!lock.Held())
        throw PlatformError(PlatformFault::CreateKey, FailedToCreateKeyMessage(keyPath), lock.Failure());

    // A symbolic link stays in place; the file it points to is replaced.
    std::string target = iniFile;
    struct stat st {};
    // realpath resolves the whole link chain, so the writer replaces the final file while the link
    // itself stays.
    if (::lstat(iniFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(iniFile.c_str(), resolved))
            throw setDataFailed(why(iniFile));
        target = resolved;
    }
    std::string text;
    bool exists = false;
    errno = 0;
    // An absent file reads as empty text; any other read failure reports CreateKey.
    if (!ReadWholeFile(target, text, exists))
        throw createKeyFailed(why(target));
    // A line break would split the entry across INI lines, and a NUL is rejected as well, so
    // nothing is written.
    if (HoldsLineBreakOrNul(value) || HoldsLineBreakOrNul(keyPath) || HoldsLineBreakOrNul(name))
        throw setDataFailed("a line break or NUL byte cannot be kept in \"" + target + "\"");
    int mode = 0600;
    if (exists) {
        if (::access(target.c_str(), W_OK) != 0 || ::stat(target.c_str(), &st) != 0)
            throw setDataFailed(why(target));
        // An existing file keeps its permission bits; a new file gets 0600.
        mode = static_cast<int>(st.st_mode & 07777);
    }
    try {
        // A PlatformError from writing or committing is rethrown as SetData, with its message as
        // the detail.
        SafeFileWriter writer(target, 65536, mode);
        writer.Write(SetIniValue(text, keyPath, name, value));
        writer.Commit();
    } catch (const PlatformError& e) {
        throw PlatformError(PlatformFault::SetData, FailedToSetDataMessage(name), e.what());
    }
}

std::optional<std::string> ReadIniString(const std::string& iniFile, std::string_view keyPath,
                                         std::string_view name)
{
    std::string text;
    bool exists = false;
    // No lock is taken. An unreadable file reads the same as an unset value.
    if (!ReadWholeFile(iniFile, text, exists) || !exists)
        return std::nullopt;
    return GetIniValue(text, keyPath, name);
}

void WriteUserRegistryString(std::string_view keyPath, std::string_view name, std::string_view value,
                             std::chrono::milliseconds lockWait)
{
    const std::string file = UserRegistryFile();
    // Without a folder for the file the write cannot proceed, and the detail says which variables
    // were missing.
    if (file.empty())
        throw PlatformError(PlatformFault::CreateKey, FailedToCreateKeyMessage(keyPath),
                            "neither XDG_CONFIG_HOME nor HOME names a folder");
    WriteIniString(file, keyPath, name, value, lockWait);
}

std::optional<std::string> ReadUserRegistryString(std::string_view keyPath, std::string_view name)
{
    const std::string file = UserRegistryFile();
    // The read side reports the same case simply as no value.
    if (file.empty())
        return std::nullopt;
    return ReadIniString(file, keyPath, name);
}

} // namespace ov

#endif
