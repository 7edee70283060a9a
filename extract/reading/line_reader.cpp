/*
 * Reads text line by line from a byte source without holding it whole. FileByteSource reads a file
 * unbuffered, reports progress, and can tell whether the file changed since it was opened;
 * TextByteSource serves a string. LineReader keeps one buffer whose unread bytes lie between pos_
 * and end_, with scanned_ marking how far the current line has been searched for its end. Next
 * returns whole lines and grows the buffer as needed; NextPrefix and NextHead, once a line
 * outgrows chunk_, keep at most kPrefixLength of its first bytes and still report its full length.
 */
#include "extract/reading/line_reader.h"

#include "checks/ascii.h"
#include "extract/reading/line_rules.h"
#include "platform/os_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ov {

namespace {

std::string SystemReason(int error)
{
    return std::strerror(error);
}

} // namespace

FileByteSource::FileByteSource(const std::string& path)
{
    SystemResult<std::FILE*> opened = OpenForReading(path);
    if (!opened)
        throw ReadFailure(opened.Failure().reason);
    file_ = opened.Value();
    // Reads go straight into the reader's buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // The stamp taken at opening is what CheckUnchanged compares with later, and its size is the
    // total given to ReportProgress.
    opened_ = TakeStamp();
}

FileStamp FileByteSource::TakeStamp() const
{
    SystemResult<FileStamp> stamp = StampOf(file_);
    if (!stamp)
        throw ReadFailure(stamp.Failure().reason);
    return stamp.Value();
}

void FileByteSource::CheckUnchanged() const
{
    // Any difference from the opening stamp throws SourceChanged, a different exception from
    // ReadFailure.
    if (!(TakeStamp() == opened_))
        throw SourceChanged();
}

FileByteSource::~FileByteSource()
{
    if (file_)
        std::fclose(file_);
}

std::size_t FileByteSource::Read(char* buffer, std::size_t capacity)
{
    // errno is cleared so that an earlier value is not reported; when fread fails without setting
    // it, EIO is reported instead.
    errno = 0;
    const std::size_t n = std::fread(buffer, 1, capacity, file_);
    // A short read is not an error in itself: only a zero-byte read with the error flag set
    // throws, and a zero-byte read at the end of the file returns 0.
    if (n == 0 && std::ferror(file_))
        throw ReadFailure(SystemReason(errno ? errno : EIO));
    done_ += n;
    ReportProgress(done_, static_cast<std::uint64_t>(opened_.size));
    return n;
}

void FileByteSource::Rewind()
{
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        throw ReadFailure(SystemReason(errno ? errno : EIO));
    std::clearerr(file_);
    done_ = 0;
}

std::size_t TextByteSource::Read(char* buffer, std::size_t capacity)
{
    // Copies at most `capacity` of the bytes left after offset_; it returns 0 once the text is
    // used up, which LineReader takes as the source's end.
    const std::size_t n = std::min(capacity, text_.size() - offset_);
    std::memcpy(buffer, text_.data() + offset_, n);
    offset_ += n;
    return n;
}

LineReader::LineReader(ByteSource& source, std::size_t chunkSize)
    : source_(source), chunk_(std::max<std::size_t>(chunkSize, 1)), capacity_(chunk_)
{
    GrowRawBytes(data_, capacity_);
}

void LineReader::Rewind()
{
    source_.Rewind();
    // All reading state is reset along with the source, lineNumber_ included, so the next line
    // read is numbered 1 again.
    pos_ = end_ = scanned_ = 0;
    eof_ = ended_ = skipLf_ = false;
    lineNumber_ = 0;
}

void LineReader::Fill()
{
    // The unread bytes move to the buffer start to make room for the read; any view handed out
    // earlier no longer holds its text after this.
    if (pos_ > 0) {
        std::memmove(data_.get(), data_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // A line that fills the whole buffer doubles it: a chunk of 4 and a 10-byte line read whole
    // grow the buffer to 8 and then to 16.
    if (end_ == capacity_) {
        // A line longer than the buffer, asked for whole.
        GrowRawBytes(data_, capacity_ * 2);
        capacity_ *= 2;
    }
    const std::size_t n = source_.Read(data_.get() + end_, capacity_ - end_);
    // A zero-byte read marks the source's end, and NextLine then finishes the last line.
    if (n == 0)
        eof_ = true;
    end_ += n;
}

namespace {

// The offset just past the last character above code 32 in [p, p + n), or 0.
std::size_t VisibleEnd(const char* p, std::size_t n)
{
    // Example: "AB \t" gives 2, and a line of blanks gives 0.
    while (n > 0 && IsControlOrBlank(p[n - 1]))
        --n;
    return n;
}

} // namespace

bool LineReader::Next(std::string_view& line)
{
    // Next reads whole lines, so the buffer grows as needed, and the length and visible end are
    // not passed on.
    std::uint64_t length = 0, visibleEnd = 0;
    return NextLine(line, length, visibleEnd, true);
}

bool LineReader::NextPrefix(std::string_view& line, std::uint64_t& length)
{
    std::uint64_t visibleEnd = 0;
    return NextLine(line, length, visibleEnd, false);
}

bool LineReader::NextHead(LineHead& head)
{
    std::string_view start;
    if (!NextLine(start, head.length, head.visibleEnd, false))
        return false;
    // The view is copied because it points into the buffer or prefix_, which the next read
    // overwrites.
    head.start.assign(start);
    return true;
}

void LineReader::SkipLfOfCrLf()
{
    if (!skipLf_)
        return;
    // The LF may still be unread when a CR was the last byte buffered, so a fill fetches it.
    if (pos_ == end_ && !eof_)
        Fill();
    // Only an LF right after the CR is dropped; any other byte starts the next line.
    if (pos_ != end_ && data_[pos_] == '\n')
        ++pos_;
    skipLf_ = false;
}

void LineReader::FinishLine(LineInProgress& piece, std::size_t lineLength, std::string_view& line,
                            std::uint64_t& length)
{
    ++lineNumber_;
    // visibleEnd counts from the line's real start by adding the dropped bytes; a last piece of
    // only blanks and controls keeps the value from earlier pieces.
    if (const std::size_t end = VisibleEnd(data_.get() + pos_, lineLength))
        piece.visibleEnd = piece.dropped + end;
    if (piece.dropped == 0) {
        line = std::string_view(data_.get() + pos_, lineLength);
    } else {
        // After a drop, the line is given from prefix_, topped up with this last piece to at most
        // kPrefixLength bytes, while length still counts every byte.
        const std::size_t more = std::min(kPrefixLength - piece.prefixLength, lineLength);
        std::memcpy(prefix_ + piece.prefixLength, data_.get() + pos_, more);
        line = std::string_view(prefix_, piece.prefixLength + more);
    }
    length = piece.dropped + lineLength;
}

void LineReader::DropLineStart(LineInProgress& piece)
{
    const char* begin = data_.get() + pos_;
    // Example: with a chunk of 4, a 10-byte line read by prefix drops two 4-byte pieces (dropped
    // 8), and the final 2 bytes give length 10.
    const std::size_t more = std::min(kPrefixLength - piece.prefixLength, scanned_);
    std::memcpy(prefix_ + piece.prefixLength, begin, more);
    piece.prefixLength += more;
    if (const std::size_t end = VisibleEnd(begin, scanned_))
        piece.visibleEnd = piece.dropped + end;
    piece.dropped += scanned_;
    // The buffered bytes are given up, so Fill compacts to nothing and the buffer does not grow
    // for this line.
    pos_ = end_;
    scanned_ = 0;
}

bool LineReader::NextLine(std::string_view& line, std::uint64_t& length, std::uint64_t& visibleEnd, bool whole)
{
    if (ended_)
        return false;
    SkipLfOfCrLf();
    visibleEnd = 0;
    LineInProgress piece; // what was let go of a line that outgrows the buffer
    for (;;) {
        const char* begin = data_.get() + pos_;
        const char* stop = data_.get() + end_;
        // The search resumes at scanned_, so bytes checked before a fill are not searched again.
        const char* p = FindLineEnd(begin + scanned_, stop);
        if (p != stop) {
            const auto lineLength = static_cast<std::size_t>(p - begin);
            scanned_ = 0;
            // A NUL found as the line end ends the text: nothing after it is read, and an empty
            // last piece yields no line.
            if (*p == '\0') {
                ended_ = true;
                if (lineLength == 0 && piece.dropped == 0)
                    return false;
            }
            FinishLine(piece, lineLength, line, length);
            visibleEnd = piece.visibleEnd;
            if (*p == '\0')
                return true;
            // The LF of a CR LF may come with the next read.
            skipLf_ = LineEndUndecided(p, stop);
            // When the CR is the last byte buffered, only the CR is consumed now and skipLf_ lets
            // the next call drop a following LF; otherwise the whole line end, one or two bytes,
            // is consumed.
            pos_ += lineLength + (skipLf_ ? 1 : LineEndLength(p, stop));
            return true;
        }
        scanned_ = end_ - pos_;
        if (eof_)
            return FinishAtSourceEnd(piece, line, length, visibleEnd);
        // In prefix mode the line start is dropped once it fills chunk_ bytes, so the buffer stays
        // at chunk_ however long the line is.
        if (!whole && scanned_ >= chunk_)
            DropLineStart(piece); // keep only the first bytes of a line that outgrows the buffer
        Fill();
    }
}

bool LineReader::FinishAtSourceEnd(LineInProgress& piece, std::string_view& line, std::uint64_t& length,
                                   std::uint64_t& visibleEnd)
{
    ended_ = true;
    // A source that ends right after a line end gives no extra empty line.
    if (scanned_ == 0 && piece.dropped == 0)
        return false;
    FinishLine(piece, scanned_, line, length);
    visibleEnd = piece.visibleEnd;
    pos_ = end_;
    scanned_ = 0;
    return true;
}

LineReader::Remainder LineReader::TakeRemainder()
{
    // Once the text has ended no bytes follow it, so no pending LF is looked for.
    if (ended_)
        skipLf_ = false;
    SkipLfOfCrLf();
    Remainder rest;
    rest.textEnded = ended_;
    rest.sourceDone = eof_;
    if (!ended_)
        rest.bytes = std::string_view(data_.get() + pos_, end_ - pos_);
    pos_ = end_;
    scanned_ = 0;
    ended_ = true;
    return rest;
}

std::vector<std::string> SplitExtractLines(std::string_view text)
{
    TextByteSource source{std::string(text)};
    LineReader reader(source);
    std::vector<std::string> lines;
    // Each line is copied because its view is only good until the next call.
    for (std::string_view line; reader.Next(line);)
        lines.emplace_back(line);
    return lines;
}

} // namespace ov
