// Settings that hold for the whole process, made once by each program's main().
#pragma once

namespace ov {

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, which
// the file writers report, instead of ending the process with SIGXFSZ
// (nothing to do on Windows), and makes an interrupt remove the file writers'
// temporary files (RemoveTemporaryFilesOnInterrupt). Never fails.
void PrepareProcessForFileOutput();

} // namespace ov
