#include "platform/safe_file.h"

#include "platform/platform_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>
#include <fcntl.h>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ov {

namespace {

#ifdef _WIN32
// The C runtime's errno for the system's codes that creating a file meets,
// so that the message reads as the runtime's own open would have it.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EACCES;
    }
}

// Shared for deletion, so that the console handler can remove the file while
// it is open.
int OpenNew(const std::string& p, int)
{
    const HANDLE handle = CreateFileW(WideFromUtf8(p).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(WideFromUtf8(p).c_str());
        errno = EMFILE;
    }
    return fd;
}
long WriteSome(int fd, const char* p, std::size_t n)
{
    // One call takes at most an unsigned int's worth of bytes.
    return _write(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int SyncFile(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
long long ProcessId() { return _getpid(); }
void RemoveFile(const std::string& p) { _wremove(WideFromUtf8(p).c_str()); }

// Another program (a virus scanner, an indexer, a concurrent run reading the
// old file) may hold the target open for a moment; such a refusal passes.
bool IsPassingRefusal(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string& reason)
{
    const std::wstring wideFrom = WideFromUtf8(from), wideTo = WideFromUtf8(to);
    constexpr int kAttempts = 40;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        error = GetLastError();
        // A folder in the file's place refuses for good.
        const DWORD attributes = GetFileAttributesW(wideTo.c_str());
        if (!IsPassingRefusal(error)
            || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
            break;
        Sleep(static_cast<DWORD>(5 + 5 * attempt));
    }
    reason = SystemErrorText(error);
    return false;
}
bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The system's reason when `path` is a file the user may not write, else "".
std::string ReadOnlyReason(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && (attributes & FILE_ATTRIBUTE_READONLY))
        return SystemErrorText(ERROR_ACCESS_DENIED);
    return {};
}

std::string SystemHostName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? Utf8FromWide(std::wstring_view(name, size)) : std::string();
}

bool ProcessRuns(long long pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER; // denied: it runs
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// Calls `visit` with every name in `folder` that starts as temporary names do.
template <class Visit>
void ForEachTemporaryName(const std::string& folder, Visit visit)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(WideFromUtf8(folder + ".ovdm~*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        visit(Utf8FromWide(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
}
#else
int OpenNew(const std::string& p, int)
{
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}
long WriteSome(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
int SyncFile(int fd) { return ::fdatasync(fd); }
int CloseFile(int fd) { return ::close(fd); }
long long ProcessId() { return static_cast<long long>(::getpid()); }
void RemoveFile(const std::string& p) { ::unlink(p.c_str()); }
bool ReplaceFile(const std::string& from, const std::string& to, std::string& reason)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    reason = std::strerror(errno);
    return false;
}
bool IsSeparator(char c) { return c == '/'; }

// Whether the user may write a file of `st` by its mode bits alone: root
// passes access() for any file, yet a file its owner made read-only is kept.
bool WritableByMode(const struct stat& st)
{
    const uid_t user = ::geteuid();
    if (user == 0)
        return (st.st_mode & 0222) != 0;
    if (st.st_uid == user)
        return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int count = ::getgroups(256, groups);
        for (int i = 0; i < count && !inGroup; ++i)
            inGroup = groups[i] == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

std::string ReadOnlyReason(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !WritableByMode(st))
        return std::strerror(EACCES);
    return {};
}

// The process's umask, read without changing it where the system tells
// (a umask() pair would change it for the other threads for a moment).
mode_t CurrentUmask()
{
#ifdef __linux__
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n > 0) {
            text[n] = '\0';
            if (const char* at = std::strstr(text, "\nUmask:"))
                return static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8)) & 0777;
        }
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string SystemHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool ProcessRuns(long long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

template <class Visit>
void ForEachTemporaryName(const std::string& folder, Visit visit)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, ".ovdm~", 6) == 0)
            visit(std::string(entry->d_name));
    ::closedir(dir);
}
#endif

#if defined(__linux__) && defined(O_TMPFILE)
std::atomic<bool> unnamedAllowed{true};

// A file without a name in `folder`, or -1 where the file system has none
// (the caller then makes a named one, whose failure is the one reported).
int OpenUnnamed(const std::string& folder)
{
    if (!unnamedAllowed.load())
        return -1;
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Gives the unnamed file `fd` the name `name`: through /proc, which any user
// may, else by AT_EMPTY_PATH, which needs a privilege.
bool LinkUnnamed(int fd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}
#else
int OpenUnnamed(const std::string&) { return -1; }
#ifndef _WIN32
bool LinkUnnamed(int, const std::string&)
{
    errno = ENOSYS;
    return false;
}
#endif
#endif

// The names the signal handler removes: fixed places of fixed size, since a
// handler may neither allocate nor lock. A place is free (0), being written
// (1, skipped by the handler) or holds a name (2).
constexpr std::size_t kCleanupSlots = 64;
constexpr std::size_t kCleanupPathSize = 4096;
struct CleanupSlot {
    std::atomic<int> state{0};
    char path[kCleanupPathSize];
};
CleanupSlot cleanupSlots[kCleanupSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

// Puts `path` in place `slot`, or in a free place when `slot` is -1; returns
// the place, -1 when there is none (more writers at once than places, or a
// path too long): that file is then left to RemoveStaleTemporaryFiles.
int HoldForCleanup(int slot, const std::string& path) noexcept
{
    if (path.size() >= kCleanupPathSize) {
        if (slot >= 0)
            cleanupSlots[slot].state.store(0);
        return -1;
    }
    if (slot < 0) {
        for (std::size_t i = 0; i < kCleanupSlots && slot < 0; ++i) {
            int expected = 0;
            if (cleanupSlots[i].state.compare_exchange_strong(expected, 1))
                slot = static_cast<int>(i);
        }
        if (slot < 0)
            return -1;
    } else {
        cleanupSlots[slot].state.store(1);
    }
    std::memcpy(cleanupSlots[slot].path, path.c_str(), path.size() + 1);
    cleanupSlots[slot].state.store(2);
    return slot;
}

void ReleaseCleanup(int& slot) noexcept
{
    if (slot >= 0)
        cleanupSlots[slot].state.store(0);
    slot = -1;
}

#ifdef _WIN32
BOOL WINAPI RemoveTemporaryFilesOnConsoleEvent(DWORD)
{
    // A thread of its own, not a signal: it may call anything. Files shared
    // for deletion go once the process has closed them.
    for (CleanupSlot& slot : cleanupSlots)
        if (slot.state.load() == 2)
            DeleteFileW(WideFromUtf8(slot.path).c_str());
    return FALSE; // the default handler ends the process
}
#else
extern "C" void RemoveTemporaryFilesOnSignal(int signal)
{
    // Only async-signal-safe calls: unlink, sigaction, raise.
    for (CleanupSlot& slot : cleanupSlots)
        if (slot.state.load() == 2)
            ::unlink(slot.path);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Delivered once the handler returns and the signal is unblocked, with
    // the default action: the parent sees the signal as the cause of the end.
    ::raise(signal);
}
#endif

std::string SanitizedHost(std::string_view host)
{
    std::string name(host.substr(0, 64));
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
              || c == '.'))
            c = '_';
    return name.empty() ? "localhost" : name;
}

// The process id and host of a temporary file's name, when it is one.
bool ParseTemporaryName(std::string_view name, long long& pid, std::string_view& host)
{
    constexpr std::string_view kPrefix = ".ovdm~", kSuffix = ".tmp";
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t tilde = name.find('~');
        if (tilde == std::string_view::npos || tilde == 0)
            return false;
        field = name.substr(0, tilde);
        name.remove_prefix(tilde + 1);
    }
    pid = 0;
    for (std::size_t i = 0; i < 2; ++i)
        for (const char c : fields[i])
            if (c < '0' || c > '9' || fields[i].size() > 18)
                return false;
    for (const char c : fields[0])
        pid = pid * 10 + (c - '0');
    host = fields[2];
    return true;
}

#if defined(__linux__) && defined(O_DIRECT)
// Starts writing the `count` bytes before `end` to disk without waiting, so
// that the sync in Commit has little left to do for a large file. A failure
// here shows in that sync, which is what decides.
void StartWriteBack(int fd, long long end, std::size_t count)
{
    if (count > 0 && end >= static_cast<long long>(count))
        ::sync_file_range(fd, static_cast<off_t>(end) - static_cast<off_t>(count), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE);
}
// The file is opened without O_DIRECT and given it afterwards: an open with
// O_CREAT | O_DIRECT on a file system without direct I/O creates the name
// before it refuses, which would leave a stray temporary file.
bool SetDirect(int fd, bool on)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}
#else
void StartWriteBack(int, long long, std::size_t) {}
bool SetDirect(int, bool on) { return !on; }
#endif

// Direct I/O takes whole blocks from memory aligned to them; 4096 covers the
// logical block size of the disks in use.
constexpr std::size_t kBlock = 4096;

std::atomic<int> directWriteRefusal{-1};

// The temporary file's name stays well below the file system's name limit
// even when the target's own name is near it.
constexpr std::size_t kTempStemLength = 100;

} // namespace

void SetSafeFileDirectWriteRefusal(int directWritesBeforeRefusal)
{
    directWriteRefusal.store(directWritesBeforeRefusal);
}

void SafeFileWriter::AlignedFree::operator()(char* p) const noexcept
{
    ::operator delete(p, std::align_val_t(kBlock));
}

std::string TemporaryFileName(std::string_view stem, std::string_view host, long long processId, int attempt)
{
    return ".ovdm~" + std::to_string(processId) + "~" + std::to_string(attempt) + "~" + SanitizedHost(host) + "~"
           + std::string(stem) + ".tmp";
}

const std::string& ThisHostName()
{
    static const std::string host = SanitizedHost(SystemHostName());
    return host;
}

std::size_t RemoveStaleTemporaryFiles(const std::string& folder) noexcept
{
    std::size_t removed = 0;
    try {
        const std::string& host = ThisHostName();
        const long long self = ProcessId();
        std::vector<std::string> stale;
        ForEachTemporaryName(folder, [&](const std::string& name) {
            long long pid = 0;
            std::string_view itsHost;
            if (ParseTemporaryName(name, pid, itsHost) && itsHost == host && pid != self && !ProcessRuns(pid))
                stale.push_back(name);
        });
        for (const std::string& name : stale) {
            const std::string path = folder + name;
            RemoveFile(path);
            ++removed;
        }
    } catch (...) {
        // Out of memory while listing: the files stay for a later run.
    }
    return removed;
}

void RemoveTemporaryFilesOnInterrupt() noexcept
{
#ifdef _WIN32
    SetConsoleCtrlHandler(RemoveTemporaryFilesOnConsoleEvent, TRUE);
#else
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction remove {};
        remove.sa_handler = RemoveTemporaryFilesOnSignal;
        sigemptyset(&remove.sa_mask);
        sigaddset(&remove.sa_mask, SIGINT);
        sigaddset(&remove.sa_mask, SIGTERM);
        ::sigaction(signal, &remove, nullptr);
    }
#endif
}

void SetSafeFileUnnamedTemporaryFiles(bool allowed)
{
#if defined(__linux__) && defined(O_TMPFILE)
    unnamedAllowed.store(allowed);
#else
    (void)allowed;
#endif
}

SafeFileWriter::SafeFileWriter(std::string path, std::size_t bufferSize, int mode)
    : path_(std::move(path)), mode_(mode),
      bufferSize_((std::max<std::size_t>(bufferSize, 1) + kBlock - 1) / kBlock * kBlock),
      directWritesLeft_(directWriteRefusal.load())
{
    std::size_t cut = path_.size();
    while (cut > 0 && !IsSeparator(path_[cut - 1]))
        --cut;
    folder_ = path_.substr(0, cut);
    stem_ = path_.substr(cut, kTempStemLength);
    if (const std::string reason = ReadOnlyReason(path_); !reason.empty())
        throw PlatformError(PlatformFault::CannotCreateFile, CannotCreateFileMessage(path_, reason));
    RemoveStaleTemporaryFiles(folder_);
    fd_ = OpenUnnamed(folder_);
    unnamed_ = fd_ >= 0;
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = folder_ + TemporaryFileName(stem_, ThisHostName(), ProcessId(), attempt);
        // Held for the signal handler before the name exists, so that no
        // moment leaves it behind.
        cleanupSlot_ = HoldForCleanup(cleanupSlot_, tempPath_);
        fd_ = OpenNew(tempPath_, 0600);
        error = errno;
        if (fd_ < 0 && error != EEXIST)
            break;
    }
    if (fd_ < 0) {
        ReleaseCleanup(cleanupSlot_);
        tempPath_.clear();
        throw PlatformError(PlatformFault::CannotCreateFile, CannotCreateFileMessage(path_, std::strerror(error)));
    }
    named_ = !unnamed_;
    direct_ = SetDirect(fd_, true);
}

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

void SafeFileWriter::Discard() noexcept
{
    StopWriting(true);
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    if (named_) {
        RemoveFile(tempPath_);
        named_ = false;
    }
    tempPath_.clear();
    ReleaseCleanup(cleanupSlot_);
    for (Buffer& buffer : buffers_)
        buffer.reset();
    current_ = nullptr;
    fill_ = 0;
}

void SafeFileWriter::FailWrite()
{
    Discard();
    throw PlatformError(PlatformFault::StreamWrite, StreamWriteErrorMessage());
}

void SafeFileWriter::FailCreate(const std::string& reason)
{
    Discard();
    throw PlatformError(PlatformFault::CannotCreateFile, CannotCreateFileMessage(path_, reason));
}

void SafeFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0 || failed_.load(std::memory_order_relaxed))
        FailWrite();
    // Most calls copy into the buffer at hand and return without a lock.
    while (!bytes.empty()) {
        if (!current_)
            current_ = TakeBuffer();
        const std::size_t n = std::min(bufferSize_ - fill_, bytes.size());
        std::memcpy(current_ + fill_, bytes.data(), n);
        fill_ += n;
        bytes.remove_prefix(n);
        if (fill_ == bufferSize_)
            HandOn();
    }
}

char* SafeFileWriter::TakeBuffer()
{
    const std::size_t slot = static_cast<std::size_t>(handedOn_ % kBufferCount);
    {
        std::unique_lock lock(mutex_);
        writtenSignal_.wait(lock, [this] { return handedOn_ - written_ < kBufferCount || failed_; });
    }
    if (failed_)
        FailWrite();
    if (!buffers_[slot])
        buffers_[slot] = Buffer(static_cast<char*>(::operator new(bufferSize_, std::align_val_t(kBlock))));
    return buffers_[slot].get();
}

void SafeFileWriter::HandOn()
{
    const std::size_t slot = static_cast<std::size_t>(handedOn_ % kBufferCount);
    fills_[slot] = fill_;
    fill_ = 0;
    current_ = nullptr;
    {
        const std::lock_guard lock(mutex_);
        ++handedOn_;
    }
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread(&SafeFileWriter::WriterLoop, this);
        } catch (const std::system_error&) {
            // Without a thread of its own the caller writes the buffer.
            const bool ok = WriteOut(buffers_[slot].get(), fills_[slot]);
            const std::lock_guard lock(mutex_);
            ++written_;
            if (!ok)
                failed_ = true;
            return;
        }
    }
    handedOnSignal_.notify_one();
}

void SafeFileWriter::WriterLoop() noexcept
{
    try {
        std::unique_lock lock(mutex_);
        for (;;) {
            handedOnSignal_.wait(lock, [this] { return written_ < handedOn_ || stop_; });
            if (written_ == handedOn_)
                return;
            const std::size_t slot = static_cast<std::size_t>(written_ % kBufferCount);
            const bool skip = drop_ || failed_;
            lock.unlock();
            const bool ok = skip || WriteOut(buffers_[slot].get(), fills_[slot]);
            if (ok && !skip && !direct_)
                StartWriteBack(fd_, fileSize_, fills_[slot]);
            lock.lock();
            if (!ok)
                failed_ = true;
            ++written_;
            writtenSignal_.notify_one();
        }
    } catch (...) {
        // Only the lock can throw here; the caller must still wake and fail.
        try {
            const std::lock_guard lock(mutex_);
            failed_ = true;
        } catch (...) {
            failed_ = true;
        }
        writtenSignal_.notify_all();
    }
}

void SafeFileWriter::StopWriting(bool drop) noexcept
{
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        drop_ = drop_ || drop;
    }
    handedOnSignal_.notify_one();
    writer_.join();
}

bool SafeFileWriter::WriteOut(const char* p, std::size_t count) noexcept
{
    while (count > 0) {
        long n = -1;
        if (direct_ && directWritesLeft_ == 0) {
            errno = EINVAL;
        } else {
            n = WriteSome(fd_, p, count);
            if (direct_ && directWritesLeft_ > 0 && n > 0)
                --directWritesLeft_;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && direct_) {
            // The file system took O_DIRECT but refuses this write (it wants
            // larger blocks, or the file size limit cut the write short):
            // the same bytes at the same offset go through the page cache.
            if (!SetDirect(fd_, false))
                return false;
            direct_ = false;
            continue;
        }
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<std::size_t>(n);
        fileSize_ += n;
    }
    return true;
}

void SafeFileWriter::Commit()
{
    if (fd_ < 0)
        FailWrite();
    StopWriting(false);
    if (failed_)
        FailWrite();
    // The last buffer's whole blocks go as the others did; its last partial
    // block, which direct I/O cannot take, through the page cache.
    const std::size_t whole = direct_ ? fill_ / kBlock * kBlock : fill_;
    if (whole > 0 && !WriteOut(current_, whole))
        FailWrite();
    if (whole < fill_) {
        if (direct_ && SetDirect(fd_, false))
            direct_ = false;
        if (!WriteOut(current_ + whole, fill_ - whole))
            FailWrite();
    }
    fill_ = 0;
    if (SyncFile(fd_) != 0)
        FailWrite();
    PutInPlace();
    for (Buffer& buffer : buffers_)
        buffer.reset();
    current_ = nullptr;
}

#ifdef _WIN32
void SafeFileWriter::PutInPlace()
{
    const int closed = CloseFile(fd_);
    fd_ = -1;
    if (closed != 0)
        FailWrite();
    // Made read-only while it was written: kept, as at the start.
    if (const std::string reason = ReadOnlyReason(path_); !reason.empty())
        FailCreate(reason);
    std::string reason;
    if (!ReplaceFile(tempPath_, path_, reason))
        FailCreate(reason);
    named_ = false;
    tempPath_.clear();
    ReleaseCleanup(cleanupSlot_);
}
#else
void SafeFileWriter::PutInPlace()
{
    // The file takes the place of the one it replaces with that one's mode,
    // owner and group; a new file gets what the umask leaves of mode_. A
    // link in the place is replaced, not followed.
    struct stat old {};
    const bool replaces = ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replaces && !WritableByMode(old))
        FailCreate(std::strerror(EACCES));
    mode_t mode = static_cast<mode_t>(mode_) & ~CurrentUmask() & 07777;
    if (replaces) {
        mode = old.st_mode & 07777;
        // Where the process may not give the owner, the group may still be
        // given; neither failure stops the run, the mode is what counts.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd_, old.st_uid, old.st_gid) != 0
            && ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
    }
    if (::fchmod(fd_, mode) != 0)
        FailCreate(std::strerror(errno));
    if (unnamed_) {
        for (int attempt = 0; !named_; ++attempt) {
            tempPath_ = folder_ + TemporaryFileName(stem_, ThisHostName(), ProcessId(), attempt);
            cleanupSlot_ = HoldForCleanup(cleanupSlot_, tempPath_);
            if (LinkUnnamed(fd_, tempPath_))
                named_ = true;
            else if (errno != EEXIST || attempt >= 100)
                FailCreate(std::strerror(errno));
        }
    }
    const int closed = CloseFile(fd_);
    fd_ = -1;
    if (closed != 0)
        FailWrite();
    std::string reason;
    if (!ReplaceFile(tempPath_, path_, reason))
        FailCreate(reason);
    named_ = false;
    tempPath_.clear();
    ReleaseCleanup(cleanupSlot_);
}
#endif

} // namespace ov
