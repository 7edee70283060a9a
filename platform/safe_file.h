// Writing a file so that its old content survives every failure: the bytes go
// to a temporary file in the same folder, which replaces the file only once
// everything is written and on disk. A full disk or the file size limit shows
// as StreamWrite once the process has made PrepareProcessForFileOutput.
//
// The bytes are gathered in a few buffers of fixed size; a full buffer is
// written by a thread of the writer's own while the caller goes on filling the
// next, so that a large file costs the caller a copy into memory and the disk
// its own pace. On Linux whole buffers go to the disk by direct I/O, past the
// page cache, where the file system takes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ov {

class SafeFileWriter {
public:
    // Creates the temporary file in the folder of `path` with the permission
    // bits `mode` (less the umask; ignored on Windows). `bufferSize` is the
    // size of each of the writer's buffers, rounded up to whole 4096-byte
    // blocks; at most kBufferCount of them are held. Throws PlatformError
    // (CannotCreateFile) naming `path` with the system's reason.
    explicit SafeFileWriter(std::string path, std::size_t bufferSize = std::size_t(4) << 20, int mode = 0666);
    // Removes the temporary file unless Commit succeeded; waits for a write
    // in progress to end first.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Appends bytes; a full buffer is written while the caller goes on, and
    // the caller waits only while every buffer is being written. Throws
    // PlatformError (StreamWrite) when an earlier buffer could not be written
    // (e.g. a full disk) or after Commit, Discard or an earlier failure; the
    // temporary file is gone after such a throw.
    void Write(std::string_view bytes);
    // Writes out the buffers, forces the file to disk and renames it over
    // `path`. Throws PlatformError: StreamWrite when writing fails,
    // CannotCreateFile when the file cannot take the place of `path`. The
    // temporary file is gone afterwards in every case.
    void Commit();
    // Removes the temporary file; `path` is left as it was. Never fails.
    void Discard() noexcept;

    // Buffers one writer holds at most.
    static constexpr std::size_t kBufferCount = 3;

private:
    struct AlignedFree {
        void operator()(char* p) const noexcept;
    };
    using Buffer = std::unique_ptr<char[], AlignedFree>;

    // Waits until the buffer to fill next is written out; throws as Write.
    char* TakeBuffer();
    // Gives the full buffer to the writer thread, started on the first call.
    void HandOn();
    // Ends the writer thread once it has written what it was given, or once
    // its current write ends when `drop`.
    void StopWriting(bool drop) noexcept;
    void WriterLoop() noexcept;
    // Writes `count` bytes at the end of the file, by direct I/O while the
    // file system takes it; false on a failure (reason in errno).
    bool WriteOut(const char* bytes, std::size_t count) noexcept;
    // Discards the temporary file and throws StreamWrite.
    [[noreturn]] void FailWrite();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::size_t bufferSize_;
    Buffer buffers_[kBufferCount];
    std::size_t fills_[kBufferCount] = {};
    // The buffer the caller fills, the one of number handedOn_, and its bytes.
    char* current_ = nullptr;
    std::size_t fill_ = 0;
    // Bytes the file holds so far (writer thread, or the caller once the
    // thread has ended).
    long long fileSize_ = 0;
    bool direct_ = false;
    int directWritesLeft_ = -1;

    // Buffers are numbered in the order they are filled; buffer n lives in
    // buffers_[n % kBufferCount]. Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable handedOnSignal_, writtenSignal_;
    std::uint64_t handedOn_ = 0, written_ = 0;
    bool stop_ = false, drop_ = false;
    // Set by the first failed write; read by Write without the lock.
    std::atomic<bool> failed_{false};
    std::thread writer_;
};

// Makes SafeFileWriters created afterwards refuse direct I/O the way some
// file systems do, so that tests can reach the paths taken there without
// such a file system: `directWritesBeforeRefusal` direct writes succeed and
// the next fails with EINVAL (negative: never). Takes effect on Linux only.
void SetSafeFileDirectWriteRefusal(int directWritesBeforeRefusal);

} // namespace ov
