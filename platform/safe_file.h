// Writing a file so that its old content survives every failure: the bytes go
// to a temporary file in the same folder, which replaces the file only once
// everything is written and on disk. A full disk or the file size limit shows
// as StreamWrite once the process has made PrepareProcessForFileOutput.
//
// The file may hold what must not linger (social security numbers), so no copy
// outlives the writer: on Linux, where the file system offers it, the
// temporary file has no name (O_TMPFILE) until Commit links it under a name
// of ours and renames that over the file; elsewhere its name carries the host
// and the process id, the signals PrepareProcessForFileOutput names remove it,
// and every writer removes, in the folder it writes, the temporary files of
// processes of this host that no longer run (a killed run's). The temporary
// file is its owner's alone until Commit gives it the mode, and where the
// process may the owner and group, of the file it replaces.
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
    // Removes the stale temporary files of the folder of `path` and creates
    // the temporary file there, readable and writable by its owner only.
    // `mode` is the permission bits a new file gets (less the umask; ignored
    // on Windows); a file that is replaced keeps its own. `bufferSize` is the
    // size of each of the writer's buffers, rounded up to whole 4096-byte
    // blocks; at most kBufferCount of them are held. Throws PlatformError
    // (CannotCreateFile) naming `path` with the system's reason, also when
    // `path` is a file without write permission for the user (even for
    // root: its mode bits decide), which is never replaced.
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
    // Writes out the buffers, forces the file to disk, gives it its mode
    // (and owner) and renames it over `path`. Throws PlatformError:
    // StreamWrite when writing fails, CannotCreateFile when the file cannot
    // take the place of `path` (a folder there, a file made read-only
    // meanwhile). The temporary file is gone afterwards in every case.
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
    // Discards the temporary file and throws CannotCreateFile with `reason`.
    [[noreturn]] void FailCreate(const std::string& reason);
    // Gives the written file the place of path_ (the file is closed after).
    void PutInPlace();

    std::string path_;
    std::string folder_; // path_'s folder part, "" for a name alone
    std::string stem_;   // path_'s name, cut to the length temporary names take
    int mode_;
    // The temporary file's name; it exists on disk while named_.
    std::string tempPath_;
    bool named_ = false;
    // The place of tempPath_ among the names the signal handler removes, -1
    // while it holds none.
    int cleanupSlot_ = -1;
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
    bool unnamed_ = false; // the temporary file has no name until Commit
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

// The name, in its folder, of a temporary file of the writer of the file
// named `stem`: ".ovdm~PID~ATTEMPT~HOST~STEM.tmp", the host name's bytes other
// than ASCII letters, digits, "-", "_" and "." replaced by "_".
[[nodiscard]] std::string TemporaryFileName(std::string_view stem, std::string_view host, long long processId,
                                            int attempt);
// This machine's host name as TemporaryFileName writes it; "localhost" when
// the system gives none.
[[nodiscard]] const std::string& ThisHostName();
// Removes from `folder` ("" for the current one) the temporary files named by
// TemporaryFileName for this host whose process no longer runs; other hosts'
// are left alone, since the folder may be shared. Returns how many were
// removed. Never fails: what cannot be removed stays.
std::size_t RemoveStaleTemporaryFiles(const std::string& folder) noexcept;

// Makes SIGINT and SIGTERM (on Windows Ctrl-C, Ctrl-Break and a closed
// console) remove the temporary files of the writers in progress before the
// process ends as the signal would end it. Left alone where the program has
// set a signal's action itself. Called by PrepareProcessForFileOutput; never
// fails.
void RemoveTemporaryFilesOnInterrupt() noexcept;

// Makes SafeFileWriters created afterwards do without unnamed temporary files
// (false), as on a file system without them, or use them where the file
// system offers them (true, the default). Takes effect on Linux only.
void SetSafeFileUnnamedTemporaryFiles(bool allowed);

// Makes SafeFileWriters created afterwards refuse direct I/O the way some
// file systems do, so that tests can reach the paths taken there without
// such a file system: `directWritesBeforeRefusal` direct writes succeed and
// the next fails with EINVAL (negative: never). Takes effect on Linux only.
void SetSafeFileDirectWriteRefusal(int directWritesBeforeRefusal);

} // namespace ov
