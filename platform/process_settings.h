// Settings that hold for the whole process, made once by each program's main().
#pragma once

namespace ov {

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, which
// the file writers report, instead of ending the process with SIGXFSZ.
// Nothing to do on Windows. Never fails.
void PrepareProcessForFileOutput();

} // namespace ov
