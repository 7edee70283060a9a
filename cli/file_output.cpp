/*
 * Gathers output in a 64 KiB put area and hands it to a C FILE with fwrite and fflush when the
 * area fills, on sync and on destruction. The first failed write keeps its system reason in
 * failure_, and every later drain then writes nothing and reports failure.
 */
#include "cli/file_output.h"

#include <cerrno>

namespace ov {

FileOutputBuffer::FileOutputBuffer(std::FILE* file) : file_(file), buffer_(std::size_t{64} * 1024)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FileOutputBuffer::~FileOutputBuffer()
{
    Drain();
}

bool FileOutputBuffer::Drain()
{
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    // The area is emptied even when nothing will be written, so output after a failure is dropped
    // rather than kept.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (failure_.code != 0)
        return false;
    errno = 0;
    if ((size != 0 && std::fwrite(buffer_.data(), 1, size, file_) != size) || std::fflush(file_) != 0) {
        failure_ = LastSystemFailure(EIO);
        return false;
    }
    return true;
}

FileOutputBuffer::int_type FileOutputBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FileOutputBuffer::sync()
{
    return Drain() ? 0 : -1;
}

} // namespace ov
