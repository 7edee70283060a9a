// Standard output as ovdm writes it: through a buffer of its own that keeps
// the system's reason when a write fails, so that the failure can be told.
#pragma once

#include "platform/os_calls.h"

#include <cstdio>
#include <streambuf>
#include <vector>

namespace ov {

class FileOutputBuffer final : public std::streambuf {
public:
    // Writes to `file`, which stays open and is flushed with every sync.
    explicit FileOutputBuffer(std::FILE* file);
    ~FileOutputBuffer() override;
    FileOutputBuffer(const FileOutputBuffer&) = delete;
    FileOutputBuffer& operator=(const FileOutputBuffer&) = delete;

    // Why the first failed write failed; code 0 while none has.
    [[nodiscard]] const SystemFailure& Failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Hands what is buffered to the file; false once a write has failed.
    bool Drain();

    std::FILE* file_;
    std::vector<char> buffer_;
    SystemFailure failure_;
};

} // namespace ov
