#include "platform/safe_file.h"

#include "platform/platform_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <fcntl.h>

#ifdef _WIN32
#include "platform/os_calls.h"

#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ov {

namespace {

#ifdef _WIN32
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
int OpenNew(const std::string& p, int)
{
    return _wopen(WideFromUtf8(p).c_str(), kCreateFlags, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* p, std::size_t n)
{
    // One call takes at most an unsigned int's worth of bytes.
    return _write(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int SyncFile(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
int ProcessId() { return _getpid(); }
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
#else
int OpenNew(const std::string& p, int mode)
{
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}
long WriteSome(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
int SyncFile(int fd) { return ::fdatasync(fd); }
int CloseFile(int fd) { return ::close(fd); }
int ProcessId() { return static_cast<int>(::getpid()); }
void RemoveFile(const std::string& p) { std::remove(p.c_str()); }
bool ReplaceFile(const std::string& from, const std::string& to, std::string& reason)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    reason = std::strerror(errno);
    return false;
}
bool IsSeparator(char c) { return c == '/'; }
#endif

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

SafeFileWriter::SafeFileWriter(std::string path, std::size_t bufferSize, int mode)
    : path_(std::move(path)), bufferSize_((std::max<std::size_t>(bufferSize, 1) + kBlock - 1) / kBlock * kBlock),
      directWritesLeft_(directWriteRefusal.load())
{
    std::size_t cut = path_.size();
    while (cut > 0 && !IsSeparator(path_[cut - 1]))
        --cut;
    const std::string folder = path_.substr(0, cut);
    const std::string stem = path_.substr(cut, kTempStemLength);
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = folder + "." + stem + "." + std::to_string(ProcessId()) + "." + std::to_string(attempt) + ".tmp";
        fd_ = OpenNew(tempPath_, mode);
        error = errno;
        if (fd_ < 0 && error != EEXIST)
            break;
    }
    if (fd_ < 0) {
        tempPath_.clear();
        throw PlatformError(PlatformFault::CannotCreateFile, CannotCreateFileMessage(path_, std::strerror(error)));
    }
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
    if (!tempPath_.empty()) {
        RemoveFile(tempPath_);
        tempPath_.clear();
    }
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
    const int synced = SyncFile(fd_);
    const int closed = CloseFile(fd_);
    fd_ = -1;
    if (synced != 0 || closed != 0)
        FailWrite();
    std::string reason;
    if (!ReplaceFile(tempPath_, path_, reason)) {
        Discard();
        throw PlatformError(PlatformFault::CannotCreateFile, CannotCreateFileMessage(path_, reason));
    }
    tempPath_.clear();
    for (Buffer& buffer : buffers_)
        buffer.reset();
    current_ = nullptr;
}

} // namespace ov
