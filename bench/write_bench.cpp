// The cost of writing a large import file: the bytes of INPUT are read in
// pieces of 0.8 MB, as the conversion hands them on, and written to a file in
// FOLDER three ways in one run: not at all (the reading alone), by a plain
// loop of write() ending in fdatasync, and through SafeFileWriter. Each line
// gives wall time and the process's CPU time (all threads) from getrusage.
//   write_bench INPUT [FOLDER]
//   INPUT   a large file, an import file of bench/run_bench.sh for one (only read)
//   FOLDER  default $TMPDIR or /tmp; the files written there are removed
#include "platform/platform_error.h"
#include "platform/process_settings.h"
#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::size_t kPiece = 800 * 1024;

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Reads `input` in pieces and hands each to `sink`; false when it cannot be read.
bool ReadPieces(const std::string& input, const std::function<void(const char*, std::size_t)>& sink)
{
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string piece(kPiece, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        sink(piece.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void Measure(const char* what, double megabytes, const std::function<void()>& run)
{
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::getrusage(RUSAGE_SELF, &after);
    const double user = Seconds(after.ru_utime) - Seconds(before.ru_utime);
    const double sys = Seconds(after.ru_stime) - Seconds(before.ru_stime);
    std::printf("%-34s %8.3f %8.3f %8.3f %8.3f %9.0f\n", what, wall, user, sys, user + sys, megabytes / wall);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "write_bench: %s\n", why.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_bench INPUT [FOLDER]\n");
        return 2;
    }
    ov::PrepareProcessForFileOutput();
    const std::string input = argv[1];
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 2 ? argv[2] : (tmp && *tmp ? tmp : "/tmp");
    const std::string plainOut = folder + "/write_bench_plain." + std::to_string(::getpid());
    const std::string safeOut = folder + "/write_bench_safe." + std::to_string(::getpid());
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0)
        Fail("cannot read " + input);
    const double megabytes = static_cast<double>(st.st_size) / 1e6;
    std::printf("%.1f MB from %s in pieces of %zu bytes, written to %s\n", megabytes, input.c_str(), kPiece,
                folder.c_str());
    std::printf("%-34s %8s %8s %8s %8s %9s\n", "", "wall s", "user s", "sys s", "cpu s", "MB/s");

    // Once unmeasured, so that every way reads from the page cache.
    if (!ReadPieces(input, [](const char*, std::size_t) {}))
        Fail("cannot read " + input);

    Measure("reading alone", megabytes, [&] {
        if (!ReadPieces(input, [](const char*, std::size_t) {}))
            Fail("cannot read " + input);
    });

    Measure("plain write() loop, fdatasync", megabytes, [&] {
        const int fd = ::open(plainOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail("cannot create " + plainOut);
        const bool read = ReadPieces(input, [&](const char* p, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, p, n);
                if (w <= 0)
                    Fail("cannot write " + plainOut);
                p += w;
                n -= static_cast<std::size_t>(w);
            }
        });
        if (!read || ::fdatasync(fd) != 0 || ::close(fd) != 0)
            Fail("cannot write " + plainOut);
    });
    ::unlink(plainOut.c_str());

    Measure("SafeFileWriter", megabytes, [&] {
        try {
            ov::SafeFileWriter writer(safeOut);
            if (!ReadPieces(input, [&](const char* p, std::size_t n) { writer.Write(std::string_view(p, n)); }))
                Fail("cannot read " + input);
            writer.Commit();
        } catch (const ov::PlatformError& e) {
            Fail(e.what());
        }
    });
    struct stat written {};
    const bool whole = ::stat(safeOut.c_str(), &written) == 0 && written.st_size == st.st_size;
    ::unlink(safeOut.c_str());
    if (!whole)
        Fail("SafeFileWriter wrote a file of another size");
    return 0;
}
